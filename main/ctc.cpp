// TC-MAIN: start-up and its resume rules, the main menu with its clock, transfer and quit dialog.
#include "main/ctc.h"

#include <algorithm>
#include <cstdio>

#include "common/datafile.h"
#include "main/attention.h"
#include "main/dblist.h"
#include "main/errtrap.h"
#include "main/maintenance.h"
#include "main/open.h"
#include "main/session.h"
#include "ui/allsubs.h"
#include "ui/getinkey.h"
#include "ui/keys.h"
#include "ui/program-start.h"

namespace tc {

namespace {

// Box-drawing characters of the menu cards.
constexpr char kTL = '\xDA', kH = '\xC4', kTR = '\xBF', kV = '\xB3', kTee = '\xC1', kBL = '\xC0',
               kLeftTee = '\xB4', kBR = '\xD9', kFull = '\xDB', kUpper = '\xDF';

struct MenuRow {
  const char* label;
};
constexpr MenuRow kRows[9] = {{"Open a Database"}, {"Add New Records"},     {"Find Records"},
                              {"Sort the Index"},  {"Report Writer"},       {"Label Printing"},
                              {"Maintenance"},     {"Import/Export/Clone"}, {"Quit - Exit to DOS"}};

std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// The card lines, built once the way the cascade repeats them.
struct CardLines {
  std::string row3, row4, row5;
};
CardLines card_lines() {
  CardLines l;
  l.row3 = std::string(1, kV) + "   " + kTL + rep(kH, 20) + kTee + rep(kH, 3) + kTR;
  l.row4 = std::string(1, kV) + "   " + kV + rep(' ', 24) + kV;
  l.row5 = std::string(1, kV) + "   " + l.row3;
  return l;
}

void draw_sort_notice(Ui& ui) {
  BOX(ui, 3, 20, 25, 13, ui.ho.FRAMECOLOR, true);
  const int blink = ui.ho.MENUCOLOR | 0x80;
  print_at(ui, 4, 22, "4)", blink);
  print_at(ui, 4, 25, "Sort Index", blink);
  print_at(ui, 6, 22, "The Index for this", ui.ho.MENUCOLOR);
  print_at(ui, 7, 22, "database must be sorted", ui.ho.MENUCOLOR);
  print_at(ui, 8, 22, "before proceeding.", ui.ho.MENUCOLOR);
}

std::string two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

void draw_clock_box(Ui& ui, MainState& st) {
  BOX(ui, 2, 58, 18, 5, ui.ho.CLOCKCOLOR, true);
  print_at(ui, 3, 60, ui.ho.TITLELINE, ui.ho.CLOCKCOLOR);
  DateTime t = ui.con.clock().now();
  print_at(ui, 4, 60, "Date: " + two(t.month) + "-" + two(t.day) + "-" + std::to_string(t.year),
           ui.ho.CLOCKCOLOR);
  st.shown_time.clear();
  show_clock(ui, st);
}

void draw_status_lines(Ui& ui) {
  const HANDOVER& h = ui.ho;
  print_at(ui, 19, 4, "Database : ", h.LABELCOLOR);
  PRINT_VALUE(ui, h.DBNAME);
  print_at(ui, 21, 4, "Records  :", h.LABELCOLOR);
  PRINT_VALUE(ui, " " + count_text(h.RECCOUNT));
  if (h.LASTSORTFIELD >= 0 && h.LASTSORTFIELD < FIELDSLOTS) {
    print_at(ui, 23, 4, "Last Sort: ", h.LABELCOLOR);
    const char dir = (h.LASTSORTDIR == 1) ? 'A' : 'D';
    PRINT_VALUE(ui, RTRIM(h.FT.FNAME[h.LASTSORTFIELD]) + " /" + dir);
  }
}

// The row a choice character selects, with SUBFUNC set on the way.
int row_for_choice(HANDOVER& h, char c) {
  static const std::string kLetters = "OoAaFfSsRrLlMmIiQq";
  if (c == 'O' || c == 'o' || c == '1') return 1;
  if (c == 'I' || c == 'i') {
    h.SUBFUNC = h.SUBF_IMPORT;
    return 8;
  }
  if (c == 'E' || c == 'e') {
    h.SUBFUNC = h.SUBF_EXPORT;
    return 8;
  }
  if (c == 'C' || c == 'c') {
    h.SUBFUNC = h.SUBF_CLONE;
    return 8;
  }
  h.SUBFUNC = 0;
  size_t pos = kLetters.find(c);
  if (c != '\0' && pos != std::string::npos) return static_cast<int>((pos + 2) / 2);
  if (c >= '0' && c <= '9') return c - '0';
  return 0;
}

// Runs a row's action; MainMenu when the menu goes on, else the place the action leads to.
Place run_row(Ui& ui, MainState& st, int row) {
  HANDOVER& h = ui.ho;
  if (row_changes_database(row) && !may_change(ui, st)) return Place::MainMenu;
  switch (row) {
    case 1:
      return Place::DatabaseList;
    case 2:
      if (h.REINDEX) break;
      return add_records(ui, st);
    case 3:
      return find_menu(ui, st);
    case 4:
      if (h.RECCOUNT == 0) break;
      h.RETURNPROG = "TC-MAIN.EXE";
      transfer(ui, st, "Sort ", "TC-SORT");
      break;
    case 5:
      if (h.REINDEX) break;
      transfer(ui, st, "Report ", "TC-RPT");
      break;
    case 6:
      if (h.REINDEX) break;
      transfer(ui, st, "Mailing Labels ", "TC-LBL");
      break;
    case 7:
      maintenance_menu(ui, st);
      break;
    case 8:
      if (h.REINDEX) break;
      transfer(ui, st, "Import / Export ", "TC-EXP");
      break;
    case 9:
      quit_dialog(ui, st);
      break;
  }
  return Place::MainMenu;
}

// A choice that skips drawing the menu (a returning program asks for a row again), or 0.
char shortcut_choice(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  if (h.REPEATCHOICE && h.CHOICEKEY.size() == 1 &&
      std::string("2345678").find(h.CHOICEKEY[0]) != std::string::npos) {
    h.REPEATCHOICE = false;
    return h.CHOICEKEY[0];
  }
  if (h.FINDREQ) return '3';
  if (st.ADDREQ) {
    st.ADDREQ = false;
    return '2';
  }
  return 0;
}

}  // namespace

std::string clock_text(int hour, int minute) {
  const std::string mm = two(minute);
  if (hour >= 13) return std::to_string(hour - 12) + ":" + mm + " PM ";
  if (hour == 12) return "12:" + mm + " PM";
  if (hour == 0) return "12:" + mm + " AM";
  return two(hour) + ":" + mm + " AM";
}

// The clock shows minutes only, so an idle menu need not wake before the next one.
int ms_to_next_minute(const DateTime& t) {
  return std::max(1, 60000 - t.second * 1000 - t.centisecond * 10);
}

void show_clock(Ui& ui, MainState& st) {
  DateTime t = ui.con.clock().now();
  const std::string hhmm = two(t.hour) + ":" + two(t.minute);
  if (hhmm == st.shown_time) return;
  const Pos keep = ui.scr().cursor;
  const bool visible = ui.scr().cursor_visible;
  cursor_show(ui, false);
  print_at(ui, 5, 60, "Time: " + clock_text(t.hour, t.minute), ui.ho.CLOCKCOLOR);
  st.shown_time = hhmm;
  ui.scr().cursor = keep;
  cursor_show(ui, visible);
}

void draw_menu_screen(Ui& ui) {
  const HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  const CardLines l = card_lines();
  const int fc = h.FRAMECOLOR;
  print_at(ui, 1, 8, std::string(1, kTL) + rep(kH, 24) + kTR, fc);
  print_at(ui, 2, 8, std::string(1, kV) + rep(' ', 24) + kV, fc);
  print_at(ui, 3, 8, l.row3, fc);
  print_at(ui, 4, 8, l.row4, fc);
  print_at(ui, 5, 8, l.row5, fc);
  print_at(ui, 6, 8, std::string(1, kV) + "   " + l.row4, fc);
  for (int i = 0; i < 6; ++i) {
    const int col = 8 + 4 * i;
    print_at(ui, 7 + 2 * i, col, std::string(1, kV) + "   " + l.row5, fc);
    print_at(ui, 8 + 2 * i, col, std::string(1, kBL) + rep(kH, 3) + kLeftTee + "   " + l.row4, fc);
  }
  print_at(ui, 19, 32, std::string(1, kV) + "   " + kV + "   " + kV + rep(' ', 24) + kV, fc);
  print_at(ui, 20, 32, std::string(1, kBL) + rep(kH, 3) + kLeftTee + "   " + kV + rep(' ', 24) + kV,
           fc);
  print_at(ui, 21, 36, std::string(1, kV) + "   " + kV + rep(' ', 24) + kV, fc);
  print_at(ui, 22, 36, std::string(1, kBL) + rep(kH, 3) + kLeftTee + rep(' ', 24) + kV, fc);
  print_at(ui, 23, 40, std::string(1, kV) + rep(' ', 24) + kV, fc);
  print_at(ui, 24, 40, std::string(1, kBL) + rep(kH, 24) + kBR, fc);

  if (h.SHADOWON) {
    const int sc = h.SHADOWCOLOR;
    for (int i = 0; i < 8; ++i) {
      print_at(ui, 2 + 2 * i, 34 + 4 * i, std::string(1, kFull), sc);
      print_at(ui, 9 + 2 * i, 9 + 4 * i, rep(kUpper, 3), sc);
    }
    for (int r = 18; r <= 24; ++r) print_at(ui, r, 66, std::string(1, kFull), sc);
    print_at(ui, 25, 41, rep(kUpper, 26), sc);
  }
  for (int k = 1; k <= 9; ++k) {
    print_at(ui, 2 * k, 4 * k + 5, " " + std::to_string(k) + ")", h.MENUCOLOR);
    print_at(ui, 2 * k, 4 * k + 9, kRows[k - 1].label, h.MENUCOLOR);
  }
  static const std::string kTitle = "MAIN MENU";
  for (int i = 0; i < 9; ++i) print_at(ui, 5 + i, 50 + 2 * i, kTitle.substr(i, 1), h.VALUECOLOR);
}

Place main_menu(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  for (;;) {
    // A fresh pass.
    if (st.header_rejected) h.REPEATCHOICE = false;

    char choice = shortcut_choice(ui, st);
    if (choice == 0) {
      draw_menu_screen(ui);
      draw_clock_box(ui, st);
      draw_status_lines(ui);
      if (h.REINDEX && h.DBOPEN) draw_sort_notice(ui);
      print_at(ui, 25, 5, "Please make Selection ", h.VALUECOLOR);
    }
    bool redraw = false;
    while (!redraw) {
      int row = 0;
      if (choice == 0) {
        // Files stay closed while the menu waits: every handler opens what it needs.
        st.close_files();
        // Wait for a choice, keeping the clock up to date.
        SETCURSOR(ui, 25, 27);
        cursor_show(ui, true);
        int k = 0;
        while ((k = GETINKEY(ui)) == 0) {
          show_clock(ui, st);
          ui.con.wait_input(ms_to_next_minute(ui.con.clock().now()));
        }
        h.KEYCODE = static_cast<int16_t>(k);
        if (k == key::ESC) {
          quit_dialog(ui, st);
          break;  // a fresh pass, the menu drawn again
        }
        st.shown_time.clear();
        if (k < 255) {
          h.CHOICEKEY = std::string(1, static_cast<char>(k));
        } else {
          // Extended keys choose nothing: re-running the last row on a stray arrow key would
          // surprise. Alt-N still flips the sound; the beep then confirms it is on, and a notice
          // says which way it went, since silence alone says nothing.
          if (k == key::ALT_N) h.SOUNDON = !h.SOUNDON;
          error_beep(ui);
          if (k == key::ALT_N) brief_notice(ui, h.SOUNDON ? "Sound on" : "Sound off");
          continue;
        }
        choice = h.CHOICEKEY[0];
      }
      row = row_for_choice(h, choice);
      choice = 0;
      if (row < 1 || row > 9) {
        error_beep(ui);
        continue;  // wait again without redrawing
      }
      click(ui);
      const Place next = run_row(ui, st, row);
      if (next != Place::MainMenu) return next;
      // Alt-C in the action asked for another data drive.
      if (h.KEYCODE == key::ALT_C) {
        st.FROMLIST = false;
        return Place::DataDriveDialog;
      }
      redraw = true;
    }
  }
}

void transfer(Ui& ui, MainState& st, const std::string& title, const std::string& program) {
  if (!start_next_program(ui, st, centred_transfer(ui.ho, "Transferring to " + title + "section"),
                          program))
    ui.ho.DBOPEN = false;
}

void quit_dialog(Ui& ui, MainState& st) {
  if (quit_confirmed(ui, st, true)) throw EndProgram{0, true};
}

namespace {

Place run_place(Ui& ui, MainState& st, Place p) {
  switch (p) {
    case Place::MainMenu:
      return main_menu(ui, st);
    case Place::DatabaseList:
      return database_list(ui, st);
    case Place::DataDriveDialog:
      return data_drive_dialog(ui, st);
    case Place::OpenDatabase:
      return open_database(ui, st);
    case Place::ResumeDatabase:
      return resume_database(ui, st);
    case Place::CreateRequested:
      return create_requested(ui, st);
  }
  return Place::MainMenu;
}

// Where a resume place of the trap leads from the place that failed. The main menu needs a
// database in hand: a failure while one is being chosen goes back to where it was chosen.
Place resume_place(Resume r, Place from) {
  switch (r) {
    case Resume::DatabaseList:
      return Place::DatabaseList;
    case Resume::DataDriveDialog:
      return Place::DataDriveDialog;
    case Resume::MainMenu:
      if (from == Place::DatabaseList || from == Place::DataDriveDialog) return from;
      if (from == Place::CreateRequested) return Place::DatabaseList;
      return Place::MainMenu;
    case Resume::Retry:
    case Resume::Continue:
    case Resume::EndProgram:
      break;
  }
  return from;
}

}  // namespace

MainState::MainState() {
  close_files = [this] { close_database_files(*this); };
}

void run_places(Ui& ui, MainState& st, Place first) {
  Place p = first;
  for (;;) {
    try {
      p = run_place(ui, st, p);
    } catch (const ResumeAt& r) {
      p = resume_place(r.where, p);
    } catch (const TcError& e) {
      // A failure no screen took up itself: the trap still decides where to go on.
      const Resume r = error_trap(ui, st, e, op_for(e, Op::Other));
      if (r == Resume::EndProgram) throw EndProgram{1, false};
      p = resume_place(r, p);
    }
  }
}

void start(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  h.RETURNPROG = "TC-MAIN.EXE";
  st.cursor.entry = 1;
  st.FOP = 1;
  h.MACROCOUNT = MACROSLOTS;
  if (!h.STARTMARK) throw EndProgram{0, false};
  Place first = Place::DataDriveDialog;
  st.FROMLIST = false;
  if (h.DBOPEN)
    first = Place::ResumeDatabase;
  else if (h.CREATEREQ)
    first = Place::CreateRequested;
  else if (h.LISTREQ)
    first = Place::DatabaseList;
  run_places(ui, st, first);
}

}  // namespace tc
