// Print database format: the listing of the field table, sent to LPT1.
#include "main/printformat.h"

#include <algorithm>
#include <vector>

#include "main/ctc.h"
#include "main/open.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/printer.h"

namespace tc {

namespace {

constexpr int kLpt1 = 0;

// A number as the listing writes it: a blank where a minus sign would stand.
std::string number(int v) { return v < 0 ? std::to_string(v) : " " + std::to_string(v); }

void pad_to(std::string& s, size_t col) {
  if (s.size() < col) s.append(col - s.size(), ' ');
}

char type_letter(int type) {
  constexpr char kLetters[] = "CTDUNF";
  return type >= TYPE_C && type <= TYPE_F ? kLetters[type - 1] : '?';
}

std::vector<std::string> format_listing(const HANDOVER& h) {
  const FIELDTABLE& ft = h.FT;
  const std::string rule(34, ' ');
  std::vector<std::string> lines = {
      std::string(35, ' ') + h.DATAPATH + h.DBNAME + ".DTA",
      "",
      std::string(10, ' ') + " #  Field name   type  length  decimals  index",
      std::string(10, ' ') + "--- ------------  -     ---       -       --",
  };
  // A damaged count must not walk past the table.
  const int n = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
  for (int i = 1; i <= n; ++i) {
    std::string line = std::string(9, ' ') + number(i);
    pad_to(line, 14);
    std::string name = ft.FNAME[i];
    name.resize(12, ' ');
    line += name;
    pad_to(line, 28);
    line += type_letter(ft.FTYPE[i]);
    line += std::string(5, ' ') + number(ft.FLEN[i]);
    pad_to(line, 43);
    line += number(ft.FDEC[i]);
    pad_to(line, 51);
    line += number(ft.FIDXLEN[i]);
    lines.push_back(line);
    if (ft.FTYPE[i] == TYPE_F || ft.FTYPE[i] == TYPE_T)
      lines.push_back(std::string(14, ' ') + ft.FMASK[i]);
  }
  const std::string indent(11, ' ');
  lines.push_back(rule + "---");
  lines.push_back(indent + "Total field lengths   " + number(ft.RECLEN - 1));
  lines.push_back(indent + "Overhead per record      1");
  lines.push_back(rule + "---");
  lines.push_back(indent + "Total record length   " + number(ft.RECLEN));
  return lines;
}

}  // namespace

void send_printer_line(Ui& ui, const std::string& line, int port) {
  print_text(ui, line, port);
  PRINTCHAR(ui, 13, port);
  if (!ui.ho.PRNAUTOLF) PRINTCHAR(ui, 10, port);
}

void print_database_format(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  print_at(ui, 8, 30, "Print Database Format", h.VALUECOLOR);
  print_at(ui, 10, 22, "When printer is ready" + h.MSGSUFFIX, h.VALUECOLOR);
  if (WAITKEY(ui) == key::ESC) return;

  begin_print_job(ui, kLpt1);
  for (const std::string& line : format_listing(h)) send_printer_line(ui, line, kLpt1);
  // The sink runs only now, so a printer that cannot take the job is reported here.
  if (!guarded(ui, st, Op::PrinterOutput, [&] { end_print_job(ui, kLpt1); })) return;
  // A printer on the desk would show it came out; a file or a spooler needs saying where.
  const size_t room = 79 - std::min<size_t>(h.MSGSUFFIX.size(), 79);
  message_line(ui, printed_message("LPT1", sink_name(h, kLpt1), room) + h.MSGSUFFIX, 24,
               h.VALUECOLOR);
}

}  // namespace tc
