// Output Options: where a run's output goes (the screen, a printer port, a file with the overwrite
// question), the printer initialization string, and the rows a program adds of its own, in the
// box of the label program's screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "screens/file_question.h"
#include "ui/ui.h"

namespace tc {

// A destination that writes a file: its letter, the label of its name's row, the name chosen.
struct OutputFile {
  char letter = 'D';
  std::string label = "Name for OUTPUT FILE:";
  std::string name;     // the DOS path; empty until one is chosen
  std::string offered;  // the name offered when asked for one
};

// A row of a program's own. `edit` returns the key that ended it: Esc goes back, F10 starts the
// run, Up goes to the field above, any other key to the field below.
struct OutputRow {
  std::function<void()> draw;  // its prompt and value as the screen opens
  std::function<int()> edit;
};

struct OutputSettings {
  std::string dest_prompt = "Write to <S>creen, <P>rinter, or <D>isk";
  std::string letters = "SPD";  // the destinations a key may choose; 'P' asks for the port
  char dest = 'P';              // in: the one offered; out: the one chosen
  std::vector<OutputFile> files;
  int box_height = 14;
  int init_row = 12;  // the initialization string's prompt; the string is on the row below
  int legend_row = 16;
  // The program's rows in field order; the first `init_at` of them come before the
  // initialization string, the rest after it.
  std::vector<OutputRow> rows;
  size_t init_at = 0;
  // Looks for an output file; the program's error trap wraps it here (empty: find_file).
  std::function<FileFound(const std::string& dos_path)> find;
};

// Draws the screen and edits it until F10 with an output in place (true) or Esc (false). The
// port and the initialization string are kept in the hand-over (PRNPORT, PRNINITTEXT, PRNINIT).
bool edit_output_options(Ui& ui, OutputSettings& s);

// For a program's rows: the value column, and the row helpers of the screen's own fields.
constexpr int kOutputPromptCol = 14;
constexpr int kOutputValueCol = 66;
// The row as the box left it.
void output_blank_row(Ui& ui, int row);
// A prompt with its keys marked, at the prompt column.
void output_prompt(Ui& ui, int row, const std::string& text);
// A value at the value column.
void output_value(Ui& ui, int row, const std::string& text);

}  // namespace tc
