// Designing a report: the screens that fill in a report format, and saving it as NAME.RPT.
#pragma once

#include <functional>
#include <string>

#include "common/files.h"
#include "report/report.h"
#include "ui/ui.h"

namespace tc {

enum class DesignEnd {
  Menu,   // Esc, or the design saved (or not) and the user goes back to the menu
  Print,  // the user asked to print the report now
};

// Writes a format to a host path (save_report_format unless a caller lends another).
using SaveReport =
    std::function<void(FileSystem& fs, const std::string& host_path, const ReportFormat& f)>;

// Edits f (a new report starts from a default ReportFormat) on the design screens, warns when it
// is wider than its page, and offers to save it (f.name set when saved). Esc leaves f as it was.
DesignEnd design_report(Ui& ui, ReportFormat& f);
DesignEnd design_report(Ui& ui, ReportFormat& f, const SaveReport& save);

}  // namespace tc
