// Where a report run's lines go: the screen (kept, then shown in the viewer), the printer (one job
// per run) and the disk file (written beside its place, renamed over it when complete).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "report/program.h"
#include "report/run.h"

namespace tc {

// Collects the lines for the viewer; page_starts holds the first line of every page (0 first).
class ScreenOutput : public ReportSink {
 public:
  void line(std::string_view text) override;
  void page_end() override;
  std::vector<std::string> lines;
  std::vector<size_t> page_starts{0};

 private:
  bool page_ended_ = false;
};

// The printer job on PRNPORT: set-up strings as they are, lines in the sink's character set with
// CR LF (CR alone with PRNAUTOLF), a form feed at each page's end. close() sends the job, also
// after a run stopped by Esc; a job dropped unclosed sends nothing, as the label program's.
class PrinterOutput : public ReportSink {
 public:
  PrinterOutput(Ui& ui, RptState& st);
  ~PrinterOutput() override;
  void setup(std::string_view bytes);
  void line(std::string_view text) override;
  void page_end() override;
  // Sends the job; a printer not ready may be corrected and the whole job is sent again (Esc
  // throws BackToRptMenu).
  void close();

 private:
  Ui& ui_;
  RptState& st_;
  int port_;
  std::string end_;
  bool open_ = true;
};

// The disk file st.output.file: text lines as UTF-8 with CR LF, a form feed between pages.
class DiskOutput : public ReportSink {
 public:
  DiskOutput(Ui& ui, RptState& st, const std::string& dos_path);
  ~DiskOutput() override;
  void line(std::string_view text) override;
  void page_end() override;
  // Text that carries its own line ends (the CSV of the detail lines).
  void bytes(std::string_view text);
  // Puts the finished file in its place.
  void close();
  // Drops the file begun; an earlier file of the name stays whole, and the user is told so.
  void abandon();

 private:
  void flush();
  void step(const std::function<void()>& fn);
  void discard();
  Ui& ui_;
  RptState& st_;
  std::string name_;    // as the user typed it
  std::string target_;  // host path
  std::string temp_;
  std::unique_ptr<File> file_;
  std::string pending_;
  uint64_t written_ = 0;
  bool earlier_ = false;
  bool page_ended_ = false;
  bool open_ = false;
};

// The set-up strings a report sends before its first line: PRNINIT, and the compressed print
// string for a 132-column page.
void send_report_setup(Ui& ui, const ReportFormat& f, PrinterOutput& out);

// The screen viewer: rows 2-24 show the lines, row 1 the report's name and "Page n of m" for the
// top line, row 25 the keys. PgDn/PgUp move a screenful, Up/Down a line, Home/End to the start
// and the end, Left/Right 10 columns across a wide report; Esc returns.
void view_report(Ui& ui, const std::string& name, const std::vector<std::string>& lines,
                 const std::vector<size_t>& page_starts);

}  // namespace tc
