// The two screens of the report design and what they share: the width line and the messages.
#pragma once

#include <string>

#include "report/report.h"
#include "ui/ui.h"

namespace tc {

enum class FormEnd { Finished, Back };  // F10, Esc

// The columns with the field list panel beside them. Esc: Back, f holding what was accepted.
FormEnd design_columns(Ui& ui, ReportFormat& f);
// Title, breaks, order, records, summary, page and chart. Esc: Back to the columns.
FormEnd design_options(Ui& ui, ReportFormat& f);

// f without the rows whose field or formula was left blank: what is saved and measured.
ReportFormat without_blank_columns(const ReportFormat& f);
// "The report is N characters wide, wider than the page (M)", or "" when it fits.
std::string width_warning(const ReportFormat& f, const FIELDTABLE& ft);
// Row 24 tells the line's width against the page's; row 25 carries the warning while it holds,
// without waiting for a key.
void show_width(Ui& ui, const ReportFormat& f);
// A refusal or notice on row 25, with MSGSUFFIX, waited on; the width line is shown again after.
void design_message(Ui& ui, const ReportFormat& f, const std::string& text);

}  // namespace tc
