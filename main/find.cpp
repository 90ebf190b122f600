// The Find Records menu, the criteria screen of Find a Record, and the requests that lead from it
// to a record or a search.
#include "main/find.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "common/datafile.h"
#include "common/indexfile.h"
#include "common/letters.h"
#include "engine/record_filter.h"
#include "main/ctc.h"
#include "main/errtrap.h"
#include "main/open.h"
#include "main/quickscan.h"
#include "main/search.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"

namespace tc {

namespace {

// The criteria line.
constexpr int kCriteriaRow = 24, kCriteriaCol = 30;
constexpr int kCriteriaMax = 250, kCriteriaWidth = 47;

constexpr const char* kFindRecordTitle = "Find a Record";
constexpr const char* kRecordNumberTitle = "Search by Record Number";
constexpr const char* kFieldContentsTitle = "Search by Field Contents";
constexpr const char* kNoMatches = "No MATCHING RECORDS found";

// The Find Records menu.
struct MenuLine {
  int row;
  const char* text;
};
constexpr std::array<MenuLine, 6> kMenuLines = {{
    {8, "1 - Find a Record"},
    {10, "2 - Quick Scan Mode"},
    {14, "3 - Search and Replace"},
    {16, "4 - Search and Delete"},
    {18, "5 - Find duplicates in 1 database"},
    {20, "6 - Find duplicates in 2 databases"},
}};
constexpr int kMenuLineCol = 25;

// The transfer titles of rows 3 to 6.
constexpr std::array<const char*, 4> kSearchTitles = {"Search ", "Search ", "Find duplicates ",
                                                      "Find duplicates "};

void draw_find_menu(Ui& ui) {
  HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  BOX(ui, 6, 20, 40, 17, h.BOXCOLOR, true);
  BOX(ui, 2, 30, 20, 3, h.CLOCKCOLOR, true);
  print_at(ui, 3, 35, "Find Records", h.CLOCKCOLOR);
  for (const MenuLine& l : kMenuLines) print_at(ui, l.row, kMenuLineCol, l.text, h.PROMPTCOLOR);
  BOX(ui, 22, 55, 20, 3, h.FRAMECOLOR, true);
  print_at(ui, 23, 57, "<Esc> to Main Menu", h.FRAMECOLOR);
  print_at(ui, 24, 35, "Selection ", h.VALUECOLOR);
  cursor_show(ui, true);
}

// The row a menu key (upper-cased) selects, 0 for none.
int menu_row(int k) {
  if (key::extended(k) || k <= 0) return 0;
  static constexpr std::string_view kLetters = "FQRD";
  const char c = static_cast<char>(k);
  if (const size_t pos = kLetters.find(c); pos != std::string_view::npos)
    return static_cast<int>(pos) + 1;
  return (c >= '1' && c <= '6') ? c - '0' : 0;
}

// Data and index files open under the error trap; false when a step was given up.
bool open_files(Ui& ui, MainState& st) {
  return guarded(ui, st, Op::Other, [&] { open_data(ui, st); }) &&
         guarded(ui, st, Op::IndexRead, [&] { open_index(ui, st); });
}

BrowseEnd run_browse(Ui& ui, MainState& st) {
  return st.find.run_browse ? st.find.run_browse(ui, st) : browse(ui, st);
}

BrowseEnd run_search(Ui& ui, MainState& st) {
  return st.find.run_search ? st.find.run_search(ui, st) : start_search(ui, st);
}

BrowseEnd run_walk(Ui& ui, MainState& st) {
  return st.find.run_walk ? st.find.run_walk(ui, st) : search_walk(ui, st);
}

// The find key pressed while adding: the walk through all records from the last entry of the
// index, the start entry left at 1. A deleted last entry would make the walk wrap onto the start
// entry at once and report no records, so it starts from the last live entry instead.
BrowseEnd browse_from_last_entry(Ui& ui, MainState& st) {
  SearchState& s = st.search;
  s.mode = BrowseMode::AllRecords;
  s.STARTENTRY = 1;
  for (int64_t e = whole_count(ui.ho.RECCOUNT); e >= 1; --e) {
    IndexEntry entry;
    if (!guarded(ui, st, Op::IndexRead, [&] { entry = st.idx->read_entry(e); }))
      return BrowseEnd::FindScreen;
    if (entry.deleted()) continue;
    st.cursor.entry = e;
    return run_walk(ui, st);
  }
  browse_message(ui, kNoMatches);
  return BrowseEnd::FindScreen;
}

// Clears the screen for a record or a search and names it; the record screen keeps the title.
void show_title(Ui& ui, MainState& st, const std::string& title) {
  CLEARSCREEN(ui);
  st.entry.SCREENTITLE = title;
  print_at(ui, 2, centre_col(static_cast<int>(title.size())), title, ui.ho.STATUSCOLOR);
}

std::string criteria_chars(const HANDOVER& h) {
  return h.LETTERS + h.DIGITS + h.PUNCTUATION + ",\\ ~\"" + THROUGH_CHAR + IGNORED_CHAR;
}

// The criteria screen; false on Esc, else the entered text trimmed.
bool enter_criteria(Ui& ui, MainState& st, std::string& text) {
  HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  print_at(ui, 1, centre_col(static_cast<int>(std::string_view(kFindRecordTitle).size())),
           kFindRecordTitle, h.VALUECOLOR);
  draw_field_list_panel(ui, h.FT, h.DTAFILE, 0);
  print_at(ui, kCriteriaRow, 2, "Find all the records where:", h.LABELCOLOR);

  EditorHooks pages;
  pages.page_count = field_panel_pages(h.FT);
  pages.current_page = 1;
  pages.show_page = [&](int page) {
    draw_field_list_panel(ui, h.FT, h.DTAFILE, (page - 1) * FIELDPANELROWS);
  };

  LineField f;
  f.row = kCriteriaRow;
  f.col = kCriteriaCol;
  f.max = kCriteriaMax;
  f.width = kCriteriaWidth;
  f.allowed = criteria_chars(h);
  f.paging = true;
  f.hooks = &pages;
  // The cursor starts on the first character, so typing replaces the text offered.
  f.text = st.find.LASTCRITERIA.empty() ? "ALL" : st.find.LASTCRITERIA;
  const EditResult r = edit_line(ui, f);
  if (r.key == key::ESC) return false;
  text = TRIM(r.text);
  return true;
}

// A text that reads back identically when its number is written out.
bool is_plain_number(const std::string& t) {
  return !t.empty() && number_string(text_value(t)) == t;
}

// "#" and a whole number from 1 to RECCOUNT: that number, else 0.
int64_t requested_record(const std::string& t, float RECCOUNT) {
  if (t.size() < 2 || t[0] != '#') return 0;
  const std::string digits = TRIM(t.substr(1));
  if (digits.empty() || digits.size() > 10 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  const int64_t n = std::stoll(digits);
  return (n >= 1 && n <= whole_count(RECCOUNT)) ? n : 0;
}

// Compiles the criteria and checks them on a blank record, as a search would start; a refusal
// shows its message and gives false.
bool criteria_accepted(Ui& ui, MainState& st, const std::string& criteria) {
  HANDOVER& h = ui.ho;
  SearchState& s = st.search;
  if (s.filter.select(criteria, h.FT, ui.con.clock().now(), h.DELMARK) &&
      s.filter.blank_accepted())
    return true;
  const std::string& message = s.filter.message();
  std::string m = message.empty() ? " Error found in formula" : " " + message;
  m += h.MSGSUFFIX;
  if (m.size() > 79) m.resize(79);
  message_line(ui, m, 25, h.NOTICECOLOR);
  return false;
}

// Record n in record-number view.
BrowseEnd show_record(Ui& ui, MainState& st, int64_t n) {
  SearchState& s = st.search;
  show_title(ui, st, kRecordNumberTitle);
  if (!guarded(ui, st, Op::RecordRead, [&] { st.dta->read_record(n); }))
    return BrowseEnd::FindScreen;
  s.mode = BrowseMode::RecordNumber;
  st.cursor.to_record(n);
  st.cursor.deleted = st.dta->is_deleted(ui.ho.DELMARK);
  return run_browse(ui, st);
}

// The search of all records or by the criteria, from the start entry.
BrowseEnd search_records(Ui& ui, MainState& st, const std::string& criteria) {
  FindState& f = st.find;
  SearchState& s = st.search;
  s.mode = f.FINDALL ? BrowseMode::AllRecords : BrowseMode::Criteria;
  s.criteria = criteria;
  s.FIRSTSEARCH = true;
  if (f.FINDALL) s.STARTENTRY = f.FINDSTART;
  // An entry beyond the index (the count shrank meanwhile) would never be come back to.
  if (s.STARTENTRY < 1 || s.STARTENTRY > whole_count(ui.ho.RECCOUNT)) s.STARTENTRY = 1;
  f.FINDSTART = s.STARTENTRY;
  show_title(ui, st, kFieldContentsTitle);
  return run_search(ui, st);
}

}  // namespace

FindEnd find_a_record(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  FindState& f = st.find;
  if (!open_files(ui, st)) return FindEnd::MainMenu;
  for (;;) {
    std::string text;
    if (!enter_criteria(ui, st, text)) return FindEnd::FindMenu;
    f.LASTCRITERIA = text;
    std::string criteria = text;
    const std::string request = ascii_upper(text);
    bool record_view = false;
    BrowseEnd end = BrowseEnd::FindScreen;
    if (request == "ALL") {
      f.FINDALL = true;
      f.FINDSTART = 1;
      end = search_records(ui, st, criteria);
    } else {
      f.FINDALL = false;
      if (request == "LAST") criteria = "#" + count_text(h.RECCOUNT);
      // A bare number asks for that record; out of range it is compiled as it was typed.
      const std::string asked = is_plain_number(criteria) ? "#" + criteria : criteria;
      if (const int64_t n = requested_record(asked, h.RECCOUNT); n > 0) {
        record_view = true;
        end = show_record(ui, st, n);
      } else if (criteria_accepted(ui, st, criteria)) {
        end = search_records(ui, st, criteria);
      } else {
        continue;
      }
    }
    switch (end) {
      case BrowseEnd::Research:
        continue;
      case BrowseEnd::FindScreen:
        return FindEnd::FindMenu;
      case BrowseEnd::MainMenu:
        // Alt-A after a search only keeps the record for Ctrl-R; adding goes on from a record
        // shown by its number.
        if (st.ADDREQ && !h.REINDEX && !record_view) {
          st.ADDREQ = false;
          return FindEnd::FindMenu;
        }
        return FindEnd::MainMenu;
    }
  }
}

Place find_menu(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  for (;;) {
    st.entry.ADDMODE = false;
    st.search.STARTENTRY = 1;
    // A find request left standing would bring the main menu straight back here.
    if (st.ADDREQ) {
      h.FINDREQ = false;
      return Place::MainMenu;
    }
    st.search.mode = BrowseMode::Criteria;
    st.find.FINDALL = false;
    if (!open_files(ui, st) || h.REINDEX) {
      h.FINDREQ = false;
      return Place::MainMenu;
    }
    if (h.FINDREQ) {
      h.FINDREQ = false;
      browse_from_last_entry(ui, st);
      continue;
    }
    for (bool redraw = true;;) {
      if (redraw) draw_find_menu(ui);
      redraw = false;
      const int k = WAITKEYUP(ui);
      if (k == key::ESC) return Place::MainMenu;
      const int row = menu_row(k);
      if (row == 0) {
        error_beep(ui);
        continue;
      }
      click(ui);
      if (row == 1) {
        if (find_a_record(ui, st) == FindEnd::MainMenu) return Place::MainMenu;
      } else if (row == 2) {
        const Place next =
            st.find.run_quick_scan ? st.find.run_quick_scan(ui, st) : quick_scan(ui, st);
        if (next != Place::MainMenu) return next;
        if (st.scan.leave_to_main_menu || st.ADDREQ || h.REINDEX) return Place::MainMenu;
      } else {
        h.SUBFUNC = h.SUBF_SEARCH[static_cast<size_t>(row - 3)];
        transfer(ui, st, kSearchTitles[static_cast<size_t>(row - 3)], "TC-SRCH");
        // Back here only when the user gave up on a missing TC-SRCH.
        return Place::MainMenu;
      }
      redraw = true;
    }
  }
}

}  // namespace tc
