// Placeholder until the reader and writer land.
#include "report/format_file.h"

namespace tc {

std::string format_report_file(const ReportFormat&) { return {}; }
LoadedReport parse_report_file(std::string_view) { return {false, {}, "Not ready"}; }
void save_report_format(FileSystem&, const std::string&, const ReportFormat&) {}
LoadedReport load_report_format(FileSystem&, const std::string&) { return {false, {}, "Not ready"}; }

}  // namespace tc
