// Quick labels: the one-line label formats of a database (its .QLB file), printing one for the
// record on the screen, and the Quick Label Setup screen.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace tc {

struct MainState;

// The .QLB file: one format per line, as typed, each ended by CR LF, slots 1 to QLCOUNT.
constexpr int QLSLOTS = 9;
constexpr int QLTEXTMAX = 500;  // the longest format the setup screen enters
constexpr int QLLITERALS = 20;  // literal texts one format may hold
constexpr size_t QLBFILEMAX = 64 * 1024;
constexpr int QLPORT_SERIAL = 3;

// Print codes of a parsed format.
constexpr int QL_SPACES = 400;   // + n blanks
constexpr int QL_LITERAL = 600;  // + text number (1..20)
constexpr int QL_WAIT = 700;     // + n seconds
constexpr int QL_CR = 1001;      // end of line; 1002..1009 also k empty lines after it

// The parsed form of one format.
struct QuickLabel {
  int QLPORT = 0;  // 0..2 LPT1..LPT3, 3 a serial device
  std::string QLDEVICE;
  int QLMARGIN = 0;
  std::vector<int> QLCODES;
  std::array<std::string, QLLITERALS + 1> QLTEXTS{};  // 1..20
};

// Reads a format for a database of NFIELDS fields into ql. Returns -1 when the format is sound,
// otherwise the 0-based offset where reading stopped.
int parse_quick_label(std::string_view text, int NFIELDS, QuickLabel& ql);

// The formats in the bytes of a .QLB file. Lines end at LF, a CR just before it dropped; a last
// line without its end still counts. At most QLSLOTS lines are kept; `bad` is set when a line
// does not parse, is longer than QLTEXTMAX or lies beyond the ninth.
std::vector<std::string> parse_quick_label_file(std::string_view bytes, int NFIELDS, bool& bad);

// Fills QUICKLABELS from the .QLB file of the current database (none when it is missing or
// cannot be read) and says so when a line was bad.
void load_quick_labels(Ui& ui, MainState& st);

// Prints a quick label for the record in the data file's buffer (choosing the format when there
// are several), from the record screen and the browse.
void print_quick_label(Ui& ui, MainState& st);

// The Quick Label Setup screen (Maintenance row 2).
void quick_label_setup(Ui& ui, MainState& st);

}  // namespace tc
