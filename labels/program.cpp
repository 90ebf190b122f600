// TC-LBL's start-up, the Mailing Label Menu, the format list, transfers and the quit dialog.
#include <functional>

#include "common/convert.h"
#include "common/dospath.h"
#include "labels/lbl.h"
#include "screens/format_list.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/program-start.h"

namespace tc {

namespace {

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

const FormatListTexts kLabelFormats{
    ".LBL", "Select a Label", "Enter Number of Label to load or press <Enter> to define new Label",
    "There are no label formats on this disk", "Enter name of Label design"};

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
  const FormatPick pick = choose_format(ui, kLabelFormats, st.formats,
                                        [&](FormatListOp op, const std::function<void()>& fn) {
                                          lbl_guard(ui, st,
                                                    op == FormatListOp::Directory ? LblOp::Directory
                                                    : op == FormatListOp::Erase   ? LblOp::Erase
                                                                                  : LblOp::Rename,
                                                    fn);
                                        });
  if (pick.kind == FormatPick::Kind::Back) return LblScreen::Menu;
  st.fmt.FORMATNAME = pick.name;
  if (pick.kind == FormatPick::Kind::Existing) return load_label_format(ui, st, pick.name);
  return LblScreen::NewDesign;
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
