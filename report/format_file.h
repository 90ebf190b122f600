// NAME.RPT: a report format kept beside the database as CR LF text lines.
#pragma once

#include <string>
#include <string_view>

#include "common/files.h"
#include "report/report.h"

namespace tc {

struct LoadedReport {
  bool ok = false;
  ReportFormat format;  // the format read (name left empty: it is the file's name)
  std::string problem;  // why the file was refused, short enough for the message line
};

// The file's bytes.
std::string format_report_file(const ReportFormat& f);
// Reads a file's bytes, every value checked. Never throws, for any bytes.
LoadedReport parse_report_file(std::string_view bytes);

// Writes host_path through a temporary file beside it, synced and renamed over: a failure (a
// TcError, rethrown) leaves an earlier file whole.
void save_report_format(FileSystem& fs, const std::string& host_path, const ReportFormat& f);
// Reads host_path: a missing or unreadable file throws TcError; a damaged one is refused.
LoadedReport load_report_format(FileSystem& fs, const std::string& host_path);

}  // namespace tc
