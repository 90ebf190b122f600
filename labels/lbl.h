// TC-LBL: the mailing-label program. It designs label layouts, keeps them in .LBL format files
// beside the database, and prints labels up to five across from the database or a mail-merge
// file, to the printer, a disk file or the screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "common/merge.h"
#include "common/session_lock.h"
#include "screens/record_selection.h"
#include "ui/editor.h"
#include "ui/program-flow.h"
#include "ui/readdir.h"
#include "ui/ui.h"

namespace tc {

// ---- Layout item codes.
constexpr int16_t ENDLINE = 500;
constexpr int16_t ENDLAYOUT = 2000;
constexpr int16_t TEXTBASE = 1000;  // 1000 + slot: the literal text of LABELTEXTS slot
constexpr int LAYOUTMAX = 99;       // entries of LAYOUT, ENDLAYOUT included
constexpr int TEXTSLOTS = 100;      // LABELTEXTS slots 1..100; the designer fills 1..99
constexpr int MAXLABELLINES = 17;
constexpr int FORMATLISTMAX = 90;
constexpr char LABEL_SIGNATURE[] = "TALLYCRAFTER 4.0 LABEL FORMAT";

// The current label format (there is only ever one).
struct LABELFORMAT {
  // Item codes in print order and their fixed columns (0 none), 0-based; the last is ENDLAYOUT.
  std::vector<int16_t> LAYOUT;
  std::vector<int16_t> FIXEDCOL;
  std::array<std::string, TEXTSLOTS + 1> LABELTEXTS{};  // slots 1..100, [0] unused
  int16_t TEXTNEXT = 1;
  int16_t SPACING = 1;  // 1 automatic (one blank after each item), 0 manual
  int16_t PITCH = 1;    // 0 none, 1 regular, 2 twelve, 3 compressed
  int16_t LPI = 6;
  int16_t CONTINUOUS = -1, PAGING = 0, TITLEON = -1, PAGENUMON = -1, DATEON = -1;
  int16_t ROWSPERPAGE = 0;
  int16_t NOBLANKS = -1;
  std::string CRITERIA = "ALL";
  std::string TITLE;
  std::string FORMATNAME;

  bool uses_record_number() const;
  std::string separator() const { return SPACING != 0 ? " " : ""; }
};

// The six label sizes as a format file holds them (HANDOVER keeps the live ones).
struct LabelSizes {
  int16_t ACROSS = 1, LABELWIDTH = 35, LINESDOWN = 6, LABELSPARE = 1, LABELLINES = 5, TABPOS = 0;
};
LabelSizes sizes_of(const HANDOVER& h);
void set_sizes(HANDOVER& h, const LabelSizes& s);

enum class OutDest { Screen, Printer, Disk };

// What the print set-up screens choose; kept between runs.
struct RunOptions {
  OutDest OUTDEST = OutDest::Printer;
  std::string OUTFILE;  // DOS path of the disk output file
  int16_t LABELSPERREC = 1;
  bool MERGEMODE = false;
  std::string MERGEFILE;  // as typed (DOS path)
  SelMode SELMODE = SelMode::All;
  int64_t SELRECNO = 0;
};

// ---- The format file (labels/format.cpp): pure text in, text out.

// The file as written: CR LF lines in the order of the format table. The sizes and TOPMARGIN come
// from their own arguments.
std::string format_label_file(const LABELFORMAT& f, const LabelSizes& sizes, int16_t TOPMARGIN);

// What reading a format file gives before the preview accepts it.
struct LoadedFormat {
  bool signature_ok = false;
  LABELFORMAT format;  // layout, texts and options taken over (PITCH not yet: held_pitch)
  int16_t held_pitch = 1;
  LabelSizes held_sizes;  // not yet the shared sizes
  int16_t TOPMARGIN = 0;  // goes straight into HANDOVER
  bool has_lpi = false;   // the file had the final LPI line
  int layout_lines = 0;   // ENDLINE and ENDLAYOUT codes counted
  std::string problem;    // set when the file cannot be used (what is wrong), signature aside
};

// Parses a format file's bytes. `current` supplies what the file does not (LPI without its line;
// FORMATNAME, CRITERIA ... are overwritten from the file). Never throws, for any bytes.
LoadedFormat parse_label_file(std::string_view bytes, const LABELFORMAT& current);

// ---- Program state.

// Where the program is: each screen returns the next one, and the program's loop runs them, so
// moving between screens never deepens the stack.
enum class LblScreen {
  Menu,         // the Mailing Label Menu
  NewDesign,    // label sizes, then the designer
  EditSpacing,  // label sizes, then Record Selection
  FormatList,   // the list of .LBL files
  Designer,     // the layout designer (sizes already done)
  RecordSelection,
  Paging,        // the paging options
  SaveQuestion,  // "Save this Label Layout <Y>es or <N>o? "
  OutputOptions,
  PrintRun,
};

// How the label sizes screen ended.
enum class SizesEnd {
  Done,        // the test question answered No (or the test printed and No followed)
  PrinterEsc,  // Esc at "When printer is ready": the preview takes it as "go back"
  Menu,        // Esc on a field: the label menu
};

// The operations the error trap tells apart; the number is also shown by the generic message.
enum class LblOp : int {
  Other = 1,
  WriteCheck = 2,  // existence check of a file about to be written
  MergeOpen = 3,
  ProgramCheck = 4,
  OutputWrite = 5,  // a line to the disk output file
  RecordRead = 6,   // a record or index entry during printing
  FormatRead = 7,
  FormatWrite = 8,
  Directory = 9,
  Erase = 10,
  Rename = 11,
  Printer = 12,
  Open = 13,  // opening the data and index files at start-up
};

// Thrown to leave whatever runs for the label menu (Esc at a retry question, the trap's cases that
// end at the menu).
struct BackToMenu {};

// Thrown to end TC-LBL with an exit status (no STARTMARK, the quit dialog, a transfer).
struct EndLabels {
  int status = 0;
  bool normal_termination = false;  // the quit dialog's farewell, repeated after the terminal
};

// close_files closes the database's two files (they stay ready to be opened again).
struct LblState : ProgramSeams {
  LblState();
  LblState(const LblState&) = delete;
  LblState& operator=(const LblState&) = delete;

  LABELFORMAT fmt;
  RunOptions run;
  bool FORMATUSED = false;

  // The record-number item: "REC.#", 5 long with a 2-byte index pointer, else 8.
  int RECNOLEN = 5;
  // The text width L: LABELWIDTH with one across, LABELWIDTH - 3 otherwise (recomputed when the
  // sizes screen finishes and at start).
  int TEXTWIDTH = 35;
  std::string LINEEND = "\r\n";  // CR alone when PRNAUTOLF

  // The database, opened at start for reading only.
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;

  // Format names of the list (no extension), sorted.
  std::vector<std::string> formats;

  // The database's session lock, held on from TC-MAIN and handed back: labels only read, but
  // sorting the index is a change.
  SessionLock lock;
};

// ---- Shared helpers (labels/common.cpp).

// DATAPATH + name + ".LBL"
std::string format_file_name(const HANDOVER& h, const std::string& name);
// Field names and lengths with the record-number item as field 0.
std::string item_name(const Ui& ui, const LblState& st, int field);
int item_length(const Ui& ui, const LblState& st, int field);
// The derived sizes: one across caps LABELWIDTH at 75; TEXTWIDTH from the sizes.
void compute_derived_sizes(Ui& ui, LblState& st);
// The message line: row cleared (79 blanks), text at 41 - L/2 rounded to nearest, in attr; waits
// for a key (upper-cased) and clears the row again. Returns the key code.
int lbl_message(Ui& ui, int row, const std::string& text, int attr);
// One-key Y/N question: y/Y yes, n/N no, Enter/F10/Up/Down the default, Esc -> Esc (ending_key,
// when given, says which key ended it), others beep and wait again. The cursor is where the
// caller put it.
enum class YesNo { Yes, No, Esc };
YesNo yes_no(Ui& ui, bool default_yes, int* ending_key = nullptr);

// Runs fn; a TcError is handled by the trap for op: "disk not ready" cases ask to correct and
// retry (Esc throws BackToMenu), the rest show their message and throw BackToMenu.
void lbl_guard(Ui& ui, LblState& st, LblOp op, const std::function<void()>& fn);

// ---- The program and its menu (labels/program.cpp).

// Start-up steps and the screen loop; ends only by throwing EndLabels (a transfer ends by the
// start_program seam, which does not return in the real program).
[[noreturn]] void run_label_program(Ui& ui, LblState& st);
LblScreen label_menu(Ui& ui, LblState& st);
LblScreen format_list(Ui& ui, LblState& st);
// The trap's reaction to an error that reached the screen loop; returns when the menu follows.
void label_error_trap(Ui& ui, LblState& st, const TcError& e, LblOp op);

// ---- The designer, the save question, loading and the preview (labels/designer.cpp).

LblScreen design_layout(Ui& ui, LblState& st);
LblScreen save_question(Ui& ui, LblState& st);
// Loads DATAPATH + name + ".LBL", previews it, runs the sizes screen on acceptance: returns
// RecordSelection, FormatList (refused or not a format), or Menu (Esc in the sizes screen).
LblScreen load_label_format(Ui& ui, LblState& st, const std::string& name);

// ---- Label sizes (labels/sizes.cpp).

SizesEnd set_label_sizes(Ui& ui, LblState& st);
// The test pattern: set-up strings then two rows of dummy labels, to the printer only.
void print_test_pattern(Ui& ui, LblState& st);

// ---- The print set-up screens (labels/setup.cpp; Output Options in labels/outopts.cpp).

LblScreen record_selection(Ui& ui, LblState& st);
LblScreen paging_options(Ui& ui, LblState& st);
LblScreen output_options(Ui& ui, LblState& st);

// ---- The printing run (labels/run.cpp; the merge file is read by common/merge.h).

// HEADERWIDTH: (ACROSS - 1) * LABELWIDTH + L.
int header_width(const HANDOVER& h);

// The single path by which every piece of a run's output leaves the program (labels/output.cpp).
// The printer gets one job per run (sent by close); a disk file is written line by line.
class LabelOutput {
 public:
  // echo: show printer and disk lines on the screen (off for the test pattern).
  LabelOutput(Ui& ui, LblState& st, OutDest dest, bool echo);
  // An unclosed output drops its printer job, and the disk file it began: OUTFILE is written
  // beside its place and takes it only at close, so a run that fails leaves an earlier file whole.
  ~LabelOutput();
  // Starts the printer job on PRNPORT, or the new disk file for OUTFILE (LblOp::OutputWrite).
  void open();
  // One line: printer (trailing blanks cut, cut to PRNWIDTH, LINEEND; nothing for an empty
  // result; NUL sent as blank), disk (the text, CR LF), screen (scrolls rows 1-24).
  void line(const std::string& text);
  // A set-up string: to the printer without a line ending, to disk as a line of its own,
  // nothing to the screen.
  void setup_string(const std::string& bytes);
  // Sends the printer job, or puts the finished disk file in OUTFILE's place.
  void close();
  // For a run given up on the way: drops the disk file begun and, when writing it failed or
  // labels had gone into it, says on row 25 that OUTFILE is left as it was (or was not written).
  void abandon();
  // Draws the lines shown since the last call: the screen is brought up to date in batches, so
  // call it before anything waits or presents the screen (close does it too).
  void show();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The set-up strings of a run or test print: PRNINIT, the pitch code, the line-spacing code (the
// configured codes converted from their key-name form).
void send_setup_strings(Ui& ui, LblState& st, LabelOutput& out);

// The run from Output Options' F10; always ends at the label menu.
LblScreen print_run(Ui& ui, LblState& st);

}  // namespace tc
