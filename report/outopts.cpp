// Output Options for a report: the screen, a printer port, a disk file or a CSV file of the
// detail lines, on the label program's screen.
#include "common/handover.h"
#include "report/program.h"
#include "screens/output_options.h"

namespace tc {

bool output_options(Ui& ui, RptState& st) {
  RptOutput& out = st.output;
  static constexpr RptDest kDests[] = {RptDest::Screen, RptDest::Printer, RptDest::Disk,
                                       RptDest::Csv};
  static constexpr char kLetters[] = "SPDC";
  OutputSettings s;
  s.dest_prompt = "Write to <S>creen, <P>rinter, <D>isk or <C>SV file";
  s.letters = kLetters;
  for (size_t i = 0; i < 4; ++i)
    if (kDests[i] == out.dest) s.dest = kLetters[i];
  OutputFile disk, csv;
  disk.name = out.file;
  csv.letter = 'C';
  csv.label = "Name for CSV FILE:";
  csv.name = out.csv_file;
  s.files = {disk, csv};
  s.find = [&ui, &st](const std::string& path) {
    FileFound found = FileFound::No;
    rpt_guard(ui, st, RptOp::WriteCheck, [&] { found = find_file(ui, path); });
    return found;
  };
  // What was chosen stays chosen also when the screen is left by the error trap's way out.
  const auto keep = [&] {
    out.dest = kDests[s.letters.find(s.dest)];
    out.file = s.files[0].name;
    out.csv_file = s.files[1].name;
  };
  bool started = false;
  try {
    started = edit_output_options(ui, s);
  } catch (...) {
    keep();
    throw;
  }
  keep();
  return started;
}

}  // namespace tc
