// Designing a report: the screens that fill in a report format, and saving it as NAME.RPT.
#pragma once

#include "report/report.h"
#include "ui/ui.h"

namespace tc {

enum class DesignEnd {
  Menu,   // Esc, or the design saved (or not) and the user goes back to the menu
  Print,  // the user asked to print the report now
};

// Edits f (a new report starts from a default ReportFormat) on the design screens, warns when it
// is wider than its page, and offers to save it (f.name set when saved).
DesignEnd design_report(Ui& ui, ReportFormat& f);

}  // namespace tc
