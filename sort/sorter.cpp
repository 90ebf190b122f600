// TC-SORT: the field list and questions, the sort with its progress line, failures, the way back.
#include "sort/sorter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/convert.h"
#include "common/datafile.h"
#include "common/dospath.h"
#include "common/indexfile.h"
#include "common/letters.h"
#include "sort/reindex.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// The field list panel: a box at row 4, column 3, and ten field rows from row 7.
constexpr int PANELTOP = 4, PANELLEFT = 3, PANELWIDTH = 26, PANELHEIGHT = 14;
// Rows 7 to 16 hold the LISTROWS field rows inside the box, which spans rows 4 to 17.
constexpr int FIRSTLISTROW = 7;
constexpr int NUMCOL = 5, NAMECOL = 9, TYPECOL = 23, LENCOL = 26;

// The questions and the progress line, right of the panel.
constexpr int INFOCOL = 34;
constexpr int FIELDROW = 10, DIRROW = 12, PROGRESSROW = 15;
// Three digits can be typed; typed_field still rejects numbers past the field count.
constexpr int FIELDDIGITS = 3;

constexpr uint8_t kSepLeft = 199, kSepLine = 196, kSepRight = 182;

// Indexed by the type value itself. Position 0 stands for any type outside TYPE_C..TYPE_F, as
// draw_field_list maps it.
constexpr const char* kTypeLetters = "?CTDUNF";

std::string right_aligned(int value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

int field_count(const FIELDTABLE& ft) { return std::clamp<int>(ft.NFIELDS, 0, FIELDMAX); }

std::string field_prompt(const FIELDTABLE& ft) {
  return "Sort on which field number (1-" + std::to_string(field_count(ft)) + ")? ";
}

// The last-sort line appears only for a field number within the table. LASTSORTDIR 1 shows "/A";
// any other value shows "/D".
void draw_database_lines(Ui& ui) {
  const HANDOVER& h = ui.ho;
  print_at(ui, 5, INFOCOL, "Database : ", h.LABELCOLOR);
  PRINT_VALUE(ui, h.DBNAME);
  print_at(ui, 6, INFOCOL, "Records  : ", h.LABELCOLOR);
  PRINT_VALUE(ui, count_text(h.RECCOUNT));
  if (h.LASTSORTFIELD >= 1 && h.LASTSORTFIELD <= field_count(h.FT)) {
    print_at(ui, 7, INFOCOL, "Last Sort: ", h.LABELCOLOR);
    PRINT_VALUE(ui, RTRIM(h.FT.FNAME[h.LASTSORTFIELD]) + " /" + (h.LASTSORTDIR == 1 ? "A" : "D"));
  }
}

// The digits typed, as a field number; 0 for anything that is not one.
int typed_field(const std::string& text, const FIELDTABLE& ft) {
  const std::string t = TRIM(text);
  int n = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) return 0;
  return (n >= 1 && n <= field_count(ft)) ? n : 0;
}

// A definition change left half done: the field table received need not describe the data.
// TC-MAIN, which may change the files, settles it when it takes the database up again.
bool change_unfinished(Ui& ui) {
  const HANDOVER& h = ui.ho;
  try {
    return unfinished_change(ui.fs, host_path(ui, h.DTAFILE), host_path(ui, h.HDRFILE)) !=
           UnfinishedChange::None;
  } catch (const TcError&) {
    return false;  // the sort reports what it cannot read
  }
}

}  // namespace

int field_list_pages(const FIELDTABLE& ft) {
  const int n = field_count(ft);
  // With 11 fields, (11 - 1) / 10 + 1 = 2 pages; 10 fields give 1. No fields still gives 1, so
  // page clamping always has a valid range.
  return n < 1 ? 1 : (n - 1) / LISTROWS + 1;
}

void draw_field_list(Ui& ui, int page) {
  HANDOVER& h = ui.ho;
  const FIELDTABLE& ft = h.FT;
  BOX(ui, PANELTOP, PANELLEFT, PANELWIDTH, PANELHEIGHT, h.FRAMECOLOR, true);
  // Only the last 30 characters of a long path fit the title row.
  const std::string name =
      h.DTAFILE.size() > 30 ? h.DTAFILE.substr(h.DTAFILE.size() - 30) : h.DTAFILE;
  print_at(ui, 3, 1, std::string(80, ' '), h.LABELCOLOR);
  print_at(ui, 3, centre_col(static_cast<int>(name.size())), name, h.VALUECOLOR);
  print_at(ui, PANELTOP + 1, NUMCOL + 2, "# field name  type len", h.FRAMECOLOR);
  print_at(ui, PANELTOP + 2, PANELLEFT,
           std::string(1, static_cast<char>(kSepLeft)) +
               std::string(PANELWIDTH, static_cast<char>(kSepLine)) +
               std::string(1, static_cast<char>(kSepRight)),
           h.FRAMECOLOR);
  // The page is clamped to 1..pages. Page 2 gives offset 10, so row 7 shows field 11.
  const int offset = (std::clamp(page, 1, field_list_pages(ft)) - 1) * LISTROWS;
  for (int i = 0; i < LISTROWS; ++i) {
    const int row = FIRSTLISTROW + i;
    const int f = offset + i + 1;
    // Every row is blanked first, so a short last page leaves no fields of the previous one.
    print_at(ui, row, PANELLEFT + 1, std::string(PANELWIDTH, ' '), h.FRAMECOLOR);
    if (f > field_count(ft)) continue;
    const int type = (ft.FTYPE[f] >= TYPE_C && ft.FTYPE[f] <= TYPE_F) ? ft.FTYPE[f] : 0;
    std::string fname = ft.FNAME[f];
    fname.resize(12, ' ');
    print_at(ui, row, NUMCOL, right_aligned(f, 3), h.VALUECOLOR);
    print_at(ui, row, NAMECOL, fname, h.MENUCOLOR);
    print_at(ui, row, TYPECOL, std::string(1, kTypeLetters[type]), h.MENUCOLOR);
    print_at(ui, row, LENCOL, right_aligned(ft.FLEN[f], 3), h.MENUCOLOR);
  }
  if (field_list_pages(ft) > 1) {
    const std::string hint = " PgUp and PgDn ";
    // Centred in the box's bottom border: row 4 + 14 - 1 = 17, column 3 + (28 - 15) / 2 = 9.
    print_at(ui, PANELTOP + PANELHEIGHT - 1,
             PANELLEFT + (PANELWIDTH + 2 - static_cast<int>(hint.size())) / 2, hint, h.FRAMECOLOR);
  }
}

void draw_sort_screen(Ui& ui, SorterState& st) {
  const HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  const std::string title = "Sort the Index";
  print_at(ui, 1, centre_col(static_cast<int>(title.size())), title, h.VALUECOLOR);
  draw_field_list(ui, st.page);
  draw_database_lines(ui);
  PRINTKEYS(ui, "<Esc> Return without sorting", 25, 2, h.LABELCOLOR, h.VALUECOLOR);
  if (field_list_pages(h.FT) > 1)
    PRINTKEYS(ui, "<PgUp> <PgDn> More fields", 25, 50, h.LABELCOLOR, h.VALUECOLOR);
}

int ask_sort_field(Ui& ui, SorterState& st) {
  const HANDOVER& h = ui.ho;
  const std::string prompt = field_prompt(h.FT);
  print_at(ui, FIELDROW, INFOCOL, prompt, h.LABELCOLOR);
  // The hooks let edit_line page the list. show_page stores the page in st, so a later
  // draw_sort_screen shows the same page.
  EditorHooks pages;
  pages.page_count = field_list_pages(h.FT);
  pages.current_page = st.page;
  pages.show_page = [&ui, &st](int page) {
    st.page = page;
    draw_field_list(ui, page);
  };
  LineField f;
  f.row = FIELDROW;
  f.col = INFOCOL + static_cast<int>(prompt.size());
  f.max = f.width = FIELDDIGITS;
  f.allowed = "0123456789";
  f.paging = true;
  f.hooks = &pages;
  f.offered = false;
  for (;;) {
    const EditResult r = edit_line(ui, f);
    if (r.key == key::ESC) return 0;
    if (r.key != key::ENTER && r.key != key::F10) {
      // A key that only ends editing: the typed digits stay.
      f.offered = true;
      f.text = r.text;
      f.pos = static_cast<int>(r.text.size());
      continue;
    }
    if (const int field = typed_field(r.text, h.FT); field > 0) return field;
    // An invalid number beeps and editing starts again; the loop ends only on Esc or a valid
    // field.
    error_beep(ui);
    f.offered = false;
  }
}

int ask_sort_direction(Ui& ui) {
  const HANDOVER& h = ui.ho;
  const std::string prompt = "<A>scending or <D>escending? ";
  PRINTKEYS(ui, prompt, DIRROW, INFOCOL, h.LABELCOLOR, h.VALUECOLOR);
  const int answer_col = INFOCOL + static_cast<int>(prompt.size());
  // "A" is shown as the default that Enter accepts.
  print_at(ui, DIRROW, answer_col, "A", h.ANSWERCOLOR);
  SETCURSOR(ui, DIRROW, answer_col);
  cursor_show(ui, true);
  for (;;) {
    const int k = WAITKEYUP(ui);
    if (k == key::ESC) return -1;
    // Only upper-case letters are compared. The tests type a lower-case d and get descending, so
    // WAITKEYUP hands keys over upper-cased.
    if (k == key::ENTER || k == 'A') return 1;
    if (k == 'D') {
      print_at(ui, DIRROW, answer_col, "D", h.ANSWERCOLOR);
      return 0;
    }
    error_beep(ui);
  }
}

bool sort_database(Ui& ui, const SortChoice& choice) {
  cursor_show(ui, false);
  // done and total come from reindex. The trailing blanks clear digits left by a longer earlier
  // line, and present() shows each update at once.
  const auto progress = [&ui](int64_t done, int64_t total) {
    print_at(ui, PROGRESSROW, INFOCOL,
             "Sorting record " + std::to_string(done) + " of " + std::to_string(total) + "  ",
             ui.ho.VALUECOLOR);
    ui.con.present();
  };
  try {
    reindex(ui.fs, ui.ho, choice, progress);
    return true;
  } catch (const TcError& e) {
    show_sort_failure(ui, e);
    return false;
  }
}

void show_sort_failure(Ui& ui, const TcError& e) {
  const HANDOVER& h = ui.ho;
  error_beep(ui);
  // A full disk gets its own screen and waits for a key, without the bottom message line.
  if (e.number() == ERR_DISK_FULL) {
    CLEARSCREEN(ui);
    print_at(ui, 12, 14, " Sorry, the disk is full. Can't save" + h.MSGSUFFIX, h.NOTICECOLOR);
    WAITKEY(ui);
    return;
  }
  std::string text;
  // An index-pointer overflow suggests the Large index size only when the small pointers are in
  // use.
  if (e.number() == ERR_OVERFLOW && e.operation() == OP_INDEX_POINTER)
    text = h.FT.IDXPTRSIZE == LARGEPTRSIZE ? " Too many records to index"
                                           : " Over 32767 records: change index size to Large";
  else
    text = " Error " + std::to_string(e.number()) + " has occurred while sorting";
  message_line(ui, text + h.MSGSUFFIX, 25, h.NOTICECOLOR);
}

std::string return_program(const std::string& RETURNPROG) {
  // Only a trimmed, case-insensitive TC-LBL.EXE selects the label program. Any other text, a path
  // included, gives tc-main, so RETURNPROG never names the executable directly.
  return ascii_upper(TRIM(RETURNPROG)) == "TC-LBL.EXE" ? "tc-lbl" : "tc-main";
}

void return_to_caller(Ui& ui, SorterState& st) {
  const std::string exe = return_program(ui.ho.RETURNPROG);
  const std::string msg =
      exe == "tc-lbl" ? "Transferring to Mailing Labels section" : "Transferring to Main Menu";
  // If start_next_program returns false, the program ends through EndSorter with status 1.
  if (!start_next_program(ui, st, centred_transfer(ui.ho, msg), ascii_upper(exe)))
    throw EndSorter{1};
}

void run_sorter(Ui& ui, SorterState& st) {
  HANDOVER& h = ui.ho;
  if (h.DBOPEN && !h.DBNAME.empty()) {
    try {
      // The lock is taken only for an open, named database; a failure to take it is left for the
      // checks below.
      st.lock.take(ui.fs, host_path(ui, h.HDRFILE));
    } catch (const TcError&) {
      // No place for the database at all: the sort reports what it cannot read.
    }
  }
  // The checks run in order: lock, then unfinished definition change, then the questions; only the
  // last branch sorts.
  if (!st.lock.may_change()) {
    error_beep(ui);
    message_line(ui, open_elsewhere(h.DBNAME) + h.MSGSUFFIX, 25, h.NOTICECOLOR);
  } else if (h.DBOPEN && !h.DBNAME.empty() && change_unfinished(ui)) {
    error_beep(ui);
    message_line(ui, h.DBNAME + " has an unfinished definition change: not sorted" + h.MSGSUFFIX,
                 25, h.NOTICECOLOR);
  } else if (h.DBOPEN && !h.DBNAME.empty()) {
    draw_sort_screen(ui, st);
    const int field = ask_sort_field(ui, st);
    const int direction = field > 0 ? ask_sort_direction(ui) : -1;
    // sort_database's result is not needed: a failure was already shown, and the return follows
    // either way.
    if (direction >= 0) sort_database(ui, SortChoice{field, direction == 1});
  }
  return_to_caller(ui, st);
}

}  // namespace tc
