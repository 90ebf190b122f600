// The data drive dialog, the database list and what it does to databases: create, destroy, rename.
#include "main/dblist.h"

#include <algorithm>
#include <array>

#include "common/dospath.h"
#include "common/letters.h"
#include "main/errtrap.h"
#include "main/open.h"
#include "main/session.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/name_list.h"
#include "ui/readdir.h"

namespace tc {

namespace {

constexpr int kPathWidth = 30;
constexpr int kNameWidth = 8;
constexpr int kNumberWidth = 2;

// The line editor at (row, col) for up to max characters of allowed, starting with `start` (shown,
// the cursor after it) or empty.
EditResult edit_entry(Ui& ui, int row, int col, int max, const std::string& allowed, bool numeric,
                      const std::string& start = {}) {
  LineField f;
  f.row = row;
  f.col = col;
  f.max = f.width = max;
  f.offered = !start.empty();
  f.text = start;
  f.pos = static_cast<int>(start.size());
  f.allowed = allowed;
  f.numeric = numeric;
  f.mark_color = ui.ho.LABELCOLOR;
  return edit_line(ui, f);
}

std::string name_chars(const HANDOVER& h) { return name_letters(h) + h.DIGITS + h.NAMECHARS; }

// A typed name entered with Enter; empty after Esc. Other keys that end the editor beep and the
// entry starts over.
std::string read_name(Ui& ui, int row, int col) {
  for (;;) {
    const EditResult r = edit_entry(ui, row, col, kNameWidth, name_chars(ui.ho), false);
    if (r.key == key::ESC) return {};
    if (r.key == key::ENTER) return RTRIM(r.text);
    error_beep(ui);
  }
}

// A database number 1..count entered with Enter; 0 after Esc. Anything else beeps and asks again.
int read_number(Ui& ui, int row, int col, int count) {
  for (;;) {
    const EditResult r = edit_entry(ui, row, col, kNumberWidth, ui.ho.DIGITS, true);
    if (r.key == key::ESC) return 0;
    const double n = r.value;
    if (r.key == key::ENTER && n >= 1 && n <= count) return static_cast<int>(n);
    error_beep(ui);
  }
}

// Rows 20 and 23 of the list become the lines around a one-line prompt.
void prompt_lines(Ui& ui) {
  const std::string line(76, static_cast<char>(ui.ho.LINECHAR));
  print_at(ui, 20, 2, line, ui.ho.VALUECOLOR);
  print_at(ui, 23, 2, line, ui.ho.VALUECOLOR);
}

void draw_list_screen(Ui& ui, const std::vector<std::string>& names) {
  const HANDOVER& h = ui.ho;
  draw_list_frame(ui);
  if (names.empty()) {
    print_at(ui, 12, 8, "There are no Database files on this disk...Please start a new one",
             h.VALUECOLOR);
    return;
  }
  const std::string drive = "Drive: " + h.DATAPATH;
  print_at(ui, 2, 40 - static_cast<int>(drive.size()) / 2, drive, h.VALUECOLOR);
  draw_numbered_names(ui, names);
}

// Below the list, or on an empty list's screen: the name of a new database. Esc or nothing typed
// leads to the data drive dialog.
Place new_name_prompt(Ui& ui, MainState& st, const std::vector<std::string>& names) {
  prompt_lines(ui);
  print_at(ui, 21, 24, "Enter name of new database", ui.ho.VALUECOLOR);
  const std::string typed = read_name(ui, 21, 51);
  if (typed.empty()) return Place::DataDriveDialog;
  return create_database(ui, st, typed, names);
}

// Asks for the drive letter; 0 after Esc.
char read_drive_letter(Ui& ui, char proposal) {
  for (;;) {
    const int k = WAITKEYUP(ui);
    if (k == key::ESC) return 0;
    if (k == key::ENTER && proposal != '?') return proposal;
    const char c = static_cast<char>(k);
    if (!key::extended(k) && k != key::ENTER && c >= 'A' && c <= 'Z' &&
        ui.ho.LETTERS.find(c) != std::string::npos) {
      click(ui);
      return c;
    }
    error_beep(ui);
  }
}

// The path entry below the drive; false after Esc. It starts with the drive's current directory.
bool read_path(Ui& ui, char letter, std::string& path) {
  const HANDOVER& h = ui.ho;
  int drive = letter - 'A' + 1;
  std::string buffer(65, '\0');
  int result = 0;
  GETCURDIR(ui, drive, buffer, result);
  const std::string current = buffer.substr(0, buffer.find('\0'));
  const std::string start = current.empty() ? std::string() : "\\" + current;
  for (;;) {
    const EditResult r = edit_entry(ui, 19, 26, kPathWidth, name_chars(h) + ".\\", false, start);
    if (r.key == key::ESC) return false;
    if (r.key == key::ENTER) {
      path = r.text;
      return true;
    }
    error_beep(ui);
  }
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

char proposed_drive(int drive) {
  if (drive == 1) return 'B';
  if (drive == 2) return 'A';
  if (drive >= 3 && drive <= 26) return static_cast<char>('A' + drive - 1);
  return '?';
}

void sort_names(std::vector<std::string>& names) {
  const size_t count = names.size();
  for (size_t pass = 1; pass < count; ++pass)
    for (size_t i = 0; i + pass < count; ++i)
      if (names[i + 1] < names[i]) std::swap(names[i], names[i + 1]);
}

std::vector<std::string> list_databases(Ui& ui) {
  std::array<std::string, MAXNAMES + 1> found;
  int count = 0;
  READDIR(ui, ui.ho.DATAPATH + "*.HDR", found, count, ".HDR");
  std::vector<std::string> names(found.begin() + 1, found.begin() + 1 + count);
  sort_names(names);
  return names;
}

Place data_drive_dialog(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  for (;;) {
    CLEARSCREEN(ui);
    BOX(ui, 10, 10, 60, 3, h.FRAMECOLOR, true);
    int drive = 0;
    std::string buffer(65, '\0');
    int result = 0;
    GETCURDIR(ui, drive, buffer, result);
    const char proposal = proposed_drive(drive);
    print_at(ui, 11, 20, "Indicate the drive to be used for Data", h.MENUCOLOR);
    print_at(ui, 11, 61, std::string(1, proposal), h.ANSWERCOLOR);
    SETCURSOR(ui, 11, 61);
    cursor_show(ui, true);
    const char letter = read_drive_letter(ui, proposal);
    if (letter == 0) {
      if (st.FROMLIST) return Place::DatabaseList;
      quit_dialog(ui, st);
      continue;
    }
    h.DATAPATH = std::string(1, letter) + ":";
    print_at(ui, 11, 61, h.DATAPATH, h.ANSWERCOLOR);
    drive_check(ui, st);

    BOX(ui, 16, 10, 60, 7, h.BOXCOLOR, true);
    print_at(ui, 17, 14, "Indicate path to data (optional)   Example: \\TC\\DATA", h.PROMPTCOLOR);
    print_at(ui, 21, 14, "Press <Enter> to keep data in the current directory", h.PROMPTCOLOR);
    std::string path;
    if (!read_path(ui, letter, path)) continue;
    if (path.empty()) return Place::DatabaseList;
    h.DATAPATH += path;
    if (h.DATAPATH.back() != '\\') h.DATAPATH += '\\';
    path_probe(ui, st);
    return Place::DatabaseList;
  }
}

void drive_check(Ui& ui, MainState& st) {
  guarded(ui, st, Op::DriveCheck, [&] { drives_of(ui.ho).resolve_dir(ui.fs, ui.ho.DATAPATH); });
}

void path_probe(Ui& ui, MainState& st) {
  guarded(ui, st, Op::PathProbe, [&] {
    const std::string probe = host_path(ui, ui.ho.DATAPATH + "pathtest");
    ui.fs.open(probe, OpenMode::Create).reset();
    ui.fs.open(probe, OpenMode::Read).reset();
  });
}

Place database_list(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  for (;;) {
    st.close_files();
    release_session_lock(st);
    h.REINDEX = false;
    h.DBOPEN = false;
    st.header_rejected = false;
    const std::vector<std::string> names = list_databases(ui);
    draw_list_screen(ui, names);
    if (names.empty()) return new_name_prompt(ui, st, names);
    PRINTKEYS(ui, "Enter number of database or press <Enter> to create a new database", 23, 5,
              h.LABELCOLOR, h.VALUECOLOR);
    PRINTKEYS(ui, "<Alt-E>rase database  <Alt-R>ename database  <Alt-C>hange Data Drive  <Esc>", 25,
              2, h.LABELCOLOR, h.VALUECOLOR);
    const int count = static_cast<int>(names.size());
    for (bool again = false; !again;) {
      const EditResult r = edit_entry(ui, 23, 74, kNumberWidth, h.DIGITS, true);
      switch (r.key) {
        case key::ESC:
          quit_dialog(ui, st);
          again = true;
          break;
        case key::ALT_E:
          destroy(ui, st, names);
          again = true;
          break;
        case key::ALT_R:
          rename(ui, st, names);
          again = true;
          break;
        case key::ALT_C:
          st.FROMLIST = true;
          return Place::DataDriveDialog;
        case key::ENTER: {
          if (r.text.empty()) return new_name_prompt(ui, st, names);
          const double n = r.value;
          if (n < 1 || n > count) {
            error_beep(ui);
            break;
          }
          h.DBNAME = RTRIM(names[static_cast<size_t>(n) - 1]);
          rebuild_file_names(h);
          return Place::OpenDatabase;
        }
        default:
          error_beep(ui);
          break;
      }
    }
  }
}

Place create_database(Ui& ui, MainState& st, const std::string& typed,
                      const std::vector<std::string>& names) {
  HANDOVER& h = ui.ho;
  const std::string name = ascii_upper(RTRIM(typed));
  h.DBNAME = name;
  h.CREATENAME = name;
  rebuild_file_names(h);
  if (contains(names, name)) return Place::OpenDatabase;
  h.SUBFUNC = 0;
  transfer(ui, st, "Define ", "TC-DEF");
  // Nothing was defined, so there is no database for the main menu to work on.
  return Place::DatabaseList;
}

Place create_requested(Ui& ui, MainState& st) {
  return create_database(ui, st, ui.ho.CREATENAME, list_databases(ui));
}

void destroy(Ui& ui, MainState& st, const std::vector<std::string>& names) {
  HANDOVER& h = ui.ho;
  prompt_lines(ui);
  print_at(ui, 21, 22, "Enter number of database to DESTROY", h.VALUECOLOR);
  const int n = read_number(ui, 21, 59, static_cast<int>(names.size()));
  if (n == 0) return;
  const Pos p = name_list_position(n);
  print_at(ui, p.row, p.col + 3, names[static_cast<size_t>(n - 1)], h.WARNCOLOR);
  print_at(ui, 23, 28, "Delete this database ", h.LABELCOLOR);
  PRINT_VALUE(ui, "(Y/N)?");
  cursor_show(ui, true);
  if (WAITKEYUP(ui) != 'Y') return;
  h.DBNAME = RTRIM(names[static_cast<size_t>(n - 1)]);
  rebuild_file_names(h);
  destroy_database_files(ui, st);
}

void destroy_database_files(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  // Never the files of a database another session has open. The list lets the lock go as it
  // starts again, with the files gone.
  if (!lock_for_list_change(ui, st.lock, h.DBNAME)) return;
  // The step before the deletes: the data directory has to be there.
  if (!guarded(ui, st, Op::BeforeDelete, [&] { drives_of(h).resolve_dir(ui.fs, h.DATAPATH); }))
    return;
  for (const std::string* file : {&h.HDRFILE, &h.DTAFILE, &h.IDXFILE, &h.SRTFILE, &h.KEYFILE})
    guarded(ui, st, Op::Delete, [&] { ui.fs.remove(host_path(ui, *file)); });
}

void rename(Ui& ui, MainState& st, const std::vector<std::string>& names) {
  HANDOVER& h = ui.ho;
  prompt_lines(ui);
  print_at(ui, 21, 18, "Enter the number of the database to RENAME", h.VALUECOLOR);
  const int n = read_number(ui, 21, 62, static_cast<int>(names.size()));
  if (n == 0) return;
  print_at(ui, 21, 18, "Enter the NEW NAME for this database  ", h.VALUECOLOR);
  const std::string to = read_name(ui, 21, 56);
  if (to.empty()) return;
  rename_database_files(ui, st, names[static_cast<size_t>(n - 1)], ascii_upper(to));
}

void rename_database_files(Ui& ui, MainState& st, const std::string& from, const std::string& to) {
  const HANDOVER& h = ui.ho;
  // Neither a database another session has open nor a name another session is defining.
  SessionLock target;
  if (!lock_for_list_change(ui, st.lock, from) || !lock_for_list_change(ui, target, to)) return;
  struct Move {
    std::string from, to, shown;
  };
  std::vector<Move> moves;
  const auto add = [&](const std::string& dir, const char* ext) {
    moves.push_back({dir + from + ext, dir + to + ext, to + ext});
  };
  for (const char* ext : {".DTA", ".HDR", ".IDX", ".SRT", ".KEY", ".QLB"}) {
    add(h.DATAPATH, ext);
    // An index kept apart goes along under the new name, or the database would lose it.
    if (std::string(ext) == ".IDX" && !h.IDXPATH.empty()) add(h.IDXPATH, ext);
  }
  // Every file of the new name is checked first: a database half under another's name would mix
  // the two.
  std::string taken;
  if (!guarded(ui, st, Op::Rename, [&] {
        for (Move& m : moves) {
          m.from = host_path(ui, m.from);
          m.to = host_path(ui, m.to);
          if (taken.empty() && ui.fs.exists(m.to)) taken = m.shown;
        }
      }))
    return;
  if (!taken.empty()) {
    error_beep(ui);
    message_line(ui, taken + " already exists: nothing was renamed" + h.MSGSUFFIX, 24,
                 h.VALUECOLOR);
    return;
  }
  std::vector<const Move*> done;
  try {
    for (const Move& m : moves) {
      // A file the database does not have (no macro keys yet) is no reason to stop.
      if (!ui.fs.exists(m.from)) continue;
      ui.fs.rename(m.from, m.to);
      done.push_back(&m);
    }
  } catch (const TcError& e) {
    // All or none: the files moved so far go back under the old name.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      try {
        ui.fs.rename((*it)->to, (*it)->from);
      } catch (const TcError&) {
        // Nothing better can be done here than leave it where it is.
      }
    }
    error_beep(ui);
    message_line(ui,
                 "Error " + std::to_string(e.number()) + " while renaming: nothing was renamed" +
                     h.MSGSUFFIX,
                 24, h.VALUECOLOR);
  }
}

}  // namespace tc
