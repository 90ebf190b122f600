// TC-LBL's start-up, the Mailing Label Menu, the format list, transfers and the quit dialog.
#include <algorithm>
#include <array>

#include "common/convert.h"
#include "common/dospath.h"
#include "common/letters.h"
#include "labels/lbl.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/name_list.h"
#include "ui/program-start.h"
#include "ui/readdir.h"

namespace tc {

namespace {

constexpr int kNameWidth = 8;
constexpr int kNumberWidth = 2;

std::string rep(char c, int n) { return std::string(static_cast<size_t>(std::max(n, 0)), c); }

// TC-LBL only reads: both files must already be there, and a write-protected database prints.
// `failing` names the file being opened when it throws.
void open_database_files(Ui& ui, LblState& st, std::string& failing) {
  const HANDOVER& h = ui.ho;
  failing = h.DTAFILE;
  if (!st.dta) st.dta = std::make_unique<DataFile>(ui.fs, h.FT, host_path(ui, h.DTAFILE));
  st.dta->open_data_file(OpenMode::Read);
  failing = h.IDXFILE;
  if (!st.idx) st.idx = std::make_unique<IndexFile>(ui.fs, h.FT, host_path(ui, h.IDXFILE));
  st.idx->open_index_file(OpenMode::Read);
}

// Ends TC-LBL by starting the program; returns, with the files closed, when it is missing and
// the user gave up (Esc).
void transfer(Ui& ui, LblState& st, const std::string& title, const std::string& program) {
  const HANDOVER& h = ui.ho;
  const TransferScreen screen{.text = "Transferring to " + title + "section",
                              .row = 11,
                              .col = 20,
                              .width = 40,
                              .text_col = 25,
                              .box_colour = h.FRAMECOLOR,
                              .text_colour = h.MENUCOLOR,
                              .park_cursor = false,
                              .message_row = 24};
  // Closed whether or not the program is there: the menu reopens them when the user gives up.
  st.close_files();
  start_next_program(ui, st, screen, program);
}

// Returns when the user declines; quitting ends the suite.
void quit_dialog(Ui& ui, LblState& st) {
  if (quit_confirmed(ui, st, false)) throw EndLabels{0, true};
}

// Without its database TC-LBL has nothing to work on: the failure is shown and TC-MAIN takes
// over again (or, with TC-MAIN missing too, the program ends).
[[noreturn]] void database_missing(Ui& ui, LblState& st, const TcError& e,
                                   const std::string& failing) {
  const HANDOVER& h = ui.ho;
  st.close_files();
  if (e.number() == ERR_FILE_NOT_FOUND || e.number() == ERR_PATH_NOT_FOUND) {
    CLEARSCREEN(ui);
    error_beep(ui);
    lbl_message(ui, 25, "File not found: " + failing + h.MSGSUFFIX, h.NOTICECOLOR);
  } else {
    label_error_trap(ui, st, e, LblOp::Open);
  }
  transfer(ui, st, "Main Menu ", "TC-MAIN.EXE");
  throw EndLabels{1};
}

// A definition change left half done: the field table received need not describe the data.
// TC-MAIN, which may change the files, settles it when it takes the database up again.
[[noreturn]] void change_unfinished(Ui& ui, LblState& st) {
  const HANDOVER& h = ui.ho;
  st.close_files();
  CLEARSCREEN(ui);
  error_beep(ui);
  lbl_message(ui, 25, h.DBNAME + " has an unfinished definition change" + h.MSGSUFFIX,
              h.NOTICECOLOR);
  transfer(ui, st, "Main Menu ", "TC-MAIN.EXE");
  throw EndLabels{1};
}

void reopen_database(Ui& ui, LblState& st) {
  const HANDOVER& h = ui.ho;
  std::string failing;
  bool unfinished = false;
  try {
    failing = h.HDRFILE;
    unfinished = unfinished_change(ui.fs, host_path(ui, h.DTAFILE), host_path(ui, h.HDRFILE)) !=
                 UnfinishedChange::None;
    if (!unfinished) open_database_files(ui, st, failing);
  } catch (const TcError& e) {
    database_missing(ui, st, e, failing);
  }
  if (unfinished) change_unfinished(ui, st);
}

void draw_menu(Ui& ui, const LblState& st) {
  HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  BOX(ui, 1, 23, 31, 3, h.FRAMECOLOR, h.BOXFRAME);
  print_at(ui, 2, 30, "Mailing Label Menu", h.MENUCOLOR);
  BOX(ui, 5, 19, 39, 18, h.BOXCOLOR, h.BOXFRAME);
  print_at(ui, 7, 25, "1 - Design a new Label", h.PROMPTCOLOR);
  print_at(ui, 9, 25, "2 - Choose an existing Label", h.PROMPTCOLOR);
  if (st.FORMATUSED) {
    print_at(ui, 11, 25, "3 - Edit Label Spacing", h.PROMPTCOLOR);
    print_at(ui, 13, 25, "4 - Print Labels again", h.PROMPTCOLOR);
  }
  print_at(ui, 15, 25, "5 - Sort the Index", h.PROMPTCOLOR);
  print_at(ui, 17, 25, "0 - Quit all processing", h.PROMPTCOLOR);
  BOX(ui, 22, 55, 20, 3, h.FRAMECOLOR, h.BOXFRAME);
  PRINTKEYS(ui, "<Esc> to Main Menu", 23, 57, h.LABELCOLOR, h.VALUECOLOR);
  print_at(ui, 24, 34, "Selection  ", h.VALUECOLOR);
  cursor_show(ui, true);
}

// ---- The format list.

std::string name_chars(const HANDOVER& h) { return name_letters(h) + h.DIGITS + h.NAMECHARS; }

void exchange_sort(std::vector<std::string>& names) {
  const size_t count = names.size();
  for (size_t pass = 1; pass < count; ++pass)
    for (size_t i = 0; i + pass < count; ++i)
      if (names[i + 1] < names[i]) std::swap(names[i], names[i + 1]);
}

int list_index(const std::vector<std::string>& names, const std::string& name) {
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? 0 : static_cast<int>(it - names.begin()) + 1;
}

void draw_list(Ui& ui, const std::vector<std::string>& names) {
  const HANDOVER& h = ui.ho;
  draw_numbered_names(ui, names);
  print_at(ui, 2, 32, "Select a Label", h.VALUECOLOR);
  PRINTKEYS(ui, "<Alt-E>rase format  <Alt-R>ename format  <Esc>", 25, 15, h.LABELCOLOR,
            h.VALUECOLOR);
}

void number_prompt(Ui& ui) {
  print_at(ui, 23, 5, "Enter Number of Label to load or press <Enter> to define new Label",
           ui.ho.VALUECOLOR);
}

// Rows 20 and 23 become the lines around a one-line prompt at row 21.
void prompt_lines(Ui& ui) {
  const char line = static_cast<char>(ui.ho.LINECHAR);
  print_at(ui, 20, 2, rep(line, 76), ui.ho.LABELCOLOR);
  print_at(ui, 23, 2, rep(line, 77), ui.ho.LABELCOLOR);
}

EditResult edit_number(Ui& ui, int row, int col) {
  LineField f;
  f.row = row;
  f.col = col;
  f.max = kNumberWidth;
  f.allowed = ui.ho.DIGITS;
  f.numeric = true;
  return edit_line(ui, f);
}

// The name entry; `text` is offered again (the cursor after it) and gets the result.
int edit_name(Ui& ui, int row, int col, std::string& text) {
  LineField f;
  f.row = row;
  f.col = col;
  f.max = kNameWidth;
  f.allowed = name_chars(ui.ho);
  f.text = text;
  f.pos = static_cast<int>(text.size());
  EditResult r = edit_line(ui, f);
  text = std::move(r.text);
  return r.key;
}

// A list number for erase and rename: 1..count, or 0 after Esc.
int read_list_number(Ui& ui, int row, int col, int count) {
  for (;;) {
    const EditResult r = edit_number(ui, row, col);
    if (r.key == key::ESC) return 0;
    const double n = r.value;
    if (n >= 1 && n <= count) return static_cast<int>(n);
    error_beep(ui);
  }
}

void erase_format(Ui& ui, LblState& st) {
  const HANDOVER& h = ui.ho;
  prompt_lines(ui);
  print_at(ui, 21, 24, "Enter number of format to ERASE", h.VALUECOLOR);
  const int n = read_list_number(ui, 21, 59, static_cast<int>(st.formats.size()));
  if (n == 0) return;
  const std::string name = st.formats[static_cast<size_t>(n - 1)];
  const Pos p = name_list_position(n);
  print_at(ui, p.row, p.col + 3, name, h.WARNCOLOR);
  print_at(ui, 23, 29, "Delete this format ", h.LABELCOLOR);
  print_at(ui, 23, 48, "(Y/N)?", h.VALUECOLOR);
  cursor_show(ui, true);
  if (WAITKEYUP(ui) != 'Y') return;
  lbl_guard(ui, st, LblOp::Erase, [&] { ui.fs.remove(host_path(ui, format_file_name(h, name))); });
}

void rename_format(Ui& ui, LblState& st) {
  const HANDOVER& h = ui.ho;
  prompt_lines(ui);
  print_at(ui, 21, 18, "Enter the number of the format to RENAME", h.VALUECOLOR);
  const int n = read_list_number(ui, 21, 62, static_cast<int>(st.formats.size()));
  if (n == 0) return;
  const std::string old_name = st.formats[static_cast<size_t>(n - 1)];
  print_at(ui, 21, 18, "Enter the NEW NAME for this format    ", h.VALUECOLOR);
  std::string typed;
  if (edit_name(ui, 21, 56, typed) == key::ESC) return;
  const std::string new_name = ascii_upper(TRIM(typed));
  // Never to no name at all.
  if (new_name.empty()) {
    error_beep(ui);
    return;
  }
  // Never onto another format's name, shown in the list or not.
  bool taken = list_index(st.formats, new_name) != 0;
  if (!taken)
    lbl_guard(ui, st, LblOp::Rename, [&] {
      try {
        ui.fs.rename(host_path(ui, format_file_name(h, old_name)),
                     host_path(ui, format_file_name(h, new_name)));
      } catch (const TcError& e) {
        if (e.number() != ERR_FILE_EXISTS) throw;
        taken = true;
      }
    });
  if (taken) {
    error_beep(ui);
    lbl_message(ui, 24, new_name + ".LBL already exists: the format was not renamed" + h.MSGSUFFIX,
                h.VALUECOLOR);
  }
}

void read_format_names(Ui& ui, LblState& st) {
  std::array<std::string, MAXNAMES + 1> found;
  int count = 0;
  lbl_guard(ui, st, LblOp::Directory,
            [&] { READDIR(ui, ui.ho.DATAPATH + "*.LBL", found, count, ".LBL"); });
  st.formats.assign(found.begin() + 1, found.begin() + 1 + count);
  exchange_sort(st.formats);
}

}  // namespace

LblScreen label_menu(Ui& ui, LblState& st) {
  HANDOVER& h = ui.ho;
  for (;;) {
    st.run.MERGEMODE = false;
    st.fmt.FORMATNAME.clear();
    draw_menu(ui, st);
    for (bool redraw = false; !redraw;) {
      SETCURSOR(ui, 24, 45);
      const int k = WAITKEYUP(ui);
      if (k == key::ENTER) continue;
      const char c = key::extended(k) ? '\0' : static_cast<char>(k);
      if (k == key::ESC || c == 'M') {
        transfer(ui, st, "Main Menu ", "TC-MAIN.EXE");
        reopen_database(ui, st);
        redraw = true;
        continue;
      }
      switch (c) {
        case '1':
        case 'D':
          return LblScreen::NewDesign;
        case '2':
        case 'C':
          return LblScreen::FormatList;
        case '3':
        case 'E':
          if (st.FORMATUSED) return LblScreen::EditSpacing;
          break;
        case '4':
        case 'P':
          if (st.FORMATUSED) return LblScreen::OutputOptions;
          break;
        case '5':
        case 'S':
          if (!st.lock.may_change()) {
            error_beep(ui);
            lbl_message(ui, 25, open_elsewhere(h.DBNAME) + h.MSGSUFFIX, h.NOTICECOLOR);
            continue;
          }
          h.RETURNPROG = "TC-LBL.EXE";
          transfer(ui, st, "Sort ", "TC-SORT.EXE");
          reopen_database(ui, st);
          redraw = true;
          continue;
        case '0':
        case 'Q':
          quit_dialog(ui, st);
          redraw = true;
          continue;
        default:
          break;
      }
      error_beep(ui);
    }
  }
}

LblScreen format_list(Ui& ui, LblState& st) {
  HANDOVER& h = ui.ho;
  for (;;) {
    read_format_names(ui, st);
    draw_list_frame(ui);
    if (st.formats.empty()) {
      print_at(ui, 12, 13, "There are no label formats on this disk" + h.MSGSUFFIX, h.VALUECOLOR);
      WAITKEY(ui);
      return LblScreen::Menu;
    }
    draw_list(ui, st.formats);
    number_prompt(ui);
    const int count = static_cast<int>(st.formats.size());
    for (bool again = true; again;) {
      const EditResult number = edit_number(ui, 23, 74);
      const std::string& text = number.text;
      const int k = number.key;
      if (k == key::ESC) return LblScreen::Menu;
      if (k == key::ALT_E) {
        erase_format(ui, st);
        again = false;
        continue;
      }
      if (k == key::ALT_R) {
        rename_format(ui, st);
        again = false;
        continue;
      }
      if (k != key::ENTER) continue;
      if (TRIM(text).empty()) {
        print_at(ui, 23, 5, rep(' ', 74), h.LABELCOLOR);
        print_at(ui, 23, 27, "Enter name of Label design", h.VALUECOLOR);
        std::string typed;
        int nk = 0;
        do {
          nk = edit_name(ui, 22, 37, typed);
        } while (nk != key::ESC && nk != key::ENTER);
        if (nk == key::ESC) {
          print_at(ui, 22, 37, rep(' ', kNameWidth), h.LABELCOLOR);
          print_at(ui, 23, 7, rep(' ', 72), h.LABELCOLOR);
          number_prompt(ui);
          continue;
        }
        const std::string name = ascii_upper(TRIM(typed));
        st.fmt.FORMATNAME = name;
        if (list_index(st.formats, name) != 0) return load_label_format(ui, st, name);
        return LblScreen::NewDesign;
      }
      const double n = number.value;
      if (n >= 1 && n <= count) {
        const std::string& name = st.formats[static_cast<size_t>(n) - 1];
        st.fmt.FORMATNAME = name;
        return load_label_format(ui, st, name);
      }
    }
  }
}

namespace {

LblScreen run_screen(Ui& ui, LblState& st, LblScreen s) {
  switch (s) {
    case LblScreen::Menu:
      return label_menu(ui, st);
    case LblScreen::NewDesign:
      return set_label_sizes(ui, st) == SizesEnd::Menu ? LblScreen::Menu : LblScreen::Designer;
    case LblScreen::EditSpacing:
      return set_label_sizes(ui, st) == SizesEnd::Menu ? LblScreen::Menu
                                                       : LblScreen::RecordSelection;
    case LblScreen::FormatList:
      return format_list(ui, st);
    case LblScreen::Designer:
      return design_layout(ui, st);
    case LblScreen::RecordSelection:
      return record_selection(ui, st);
    case LblScreen::Paging:
      return paging_options(ui, st);
    case LblScreen::SaveQuestion:
      return save_question(ui, st);
    case LblScreen::OutputOptions:
      return output_options(ui, st);
    case LblScreen::PrintRun:
      return print_run(ui, st);
  }
  return LblScreen::Menu;
}

}  // namespace

void run_label_program(Ui& ui, LblState& st) {
  HANDOVER& h = ui.ho;
  if (!h.STARTMARK) throw EndLabels{0};
  CLEARSCREEN(ui);
  st.RECNOLEN = h.FT.IDXPTRSIZE == SMALLPTRSIZE ? 5 : 8;
  st.LINEEND = h.PRNAUTOLF ? "\r" : "\r\n";
  compute_derived_sizes(ui, st);
  // Taken over from TC-MAIN, so that it goes back with the database.
  try {
    st.lock.take(ui.fs, host_path(ui, h.HDRFILE));
  } catch (const TcError&) {
    // A database that is not there has no lock; reopen_database reports it.
  }
  reopen_database(ui, st);
  LblScreen s = LblScreen::Menu;
  for (;;) {
    try {
      s = run_screen(ui, st, s);
    } catch (const BackToMenu&) {
      s = LblScreen::Menu;
    } catch (const TcError& e) {
      label_error_trap(ui, st, e, LblOp::Other);
      s = LblScreen::Menu;
    }
  }
}

}  // namespace tc
