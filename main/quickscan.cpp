// Quick scan: choosing the columns, the table of twenty index entries a screen, its keys.
#include "main/quickscan.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/datafile.h"
#include "common/indexfile.h"
#include "common/record_window.h"
#include "main/ctc.h"
#include "main/find.h"
#include "main/open.h"
#include "main/search.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr int kTableRows = 20;
constexpr int kMaxColumns = 8;
constexpr int kRowWidth = 79;
constexpr int kPanelFields = 10;  // fields on one page of the field list panel
constexpr int kHundred = 100;
constexpr int kThousand = 1000;
constexpr char kBar = '\xB3', kRule = '\xC4', kCross = '\xC5';
const std::string kTitle = "Quick Scan Mode";

int64_t record_count(const Ui& ui) { return whole_count(ui.ho.RECCOUNT); }

// Rows on the screen that starts after entry top: 20, or what remains.
int rows_from(int64_t count, int64_t top) {
  return static_cast<int>(std::clamp<int64_t>(count - top, 0, kTableRows));
}

// Appends text, stopping at the right edge of the table.
void append_cut(std::string& line, const std::string& text) {
  if (line.size() >= kRowWidth) return;
  line.append(text, 0, kRowWidth - line.size());
}

std::string fitted(const std::string& text, int width) {
  std::string s = text.substr(0, static_cast<size_t>(width));
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

std::string right_aligned(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

int number_width(const Ui& ui) { return ui.ho.FT.IDXPTRSIZE == LARGEPTRSIZE ? 9 : 6; }

// Keys typed ahead are dropped after a refused move, so a held-down PgDn stops at the end; a macro
// being played back is not typing and stays queued.
void discard_typeahead(Ui& ui) {
  ui.kb.typeahead.clear();
  RawKey raw;
  while (ui.con.read_key(raw)) {
  }
}

// The rows of the table for entries first..first+rows-1: the entries read in one piece, the
// records they show fetched together, whatever order the index is in.
std::vector<std::string> table_rows(Ui& ui, MainState& st, int64_t first, int rows) {
  const HANDOVER& h = ui.ho;
  const FIELDTABLE& ft = h.FT;
  if (rows < 1) return {};
  std::string bytes;
  int64_t whole = 0;
  // Entries not read (the trap let the screen go on without them) are entries without a record.
  guarded(ui, st, Op::IndexRead, [&] { whole = st.idx->read_entries(first, rows, bytes); });
  const auto len = static_cast<size_t>(st.idx->entry_length());
  const auto keylen = static_cast<size_t>(st.idx->key_length());
  constexpr size_t kNone = SIZE_MAX;
  std::vector<IndexEntry> entries(static_cast<size_t>(rows));
  std::vector<size_t> slots(static_cast<size_t>(rows), kNone);
  RecordWindow window(st.dta->file(), static_cast<size_t>(st.dta->reclen()), OP_RECORD_READ);
  for (size_t i = 0; i < entries.size(); ++i) {
    IndexEntry& entry = entries[i];
    if (static_cast<int64_t>(i) < whole)
      entry.pointer =
          decode_pointer(std::string_view(bytes).substr(i * len + keylen, len - keylen));
    within_records(entry, ui.ho);
    // An entry without a record (pointer 0) has nothing to read: its columns stay dashes.
    if (entry.record() >= 1 && !(entry.pointer < 0 && !st.scan.SCANSHOWDEL))
      slots[i] = window.add(entry.record());
  }
  // Not fetched: the rows show the buffer as it was, as a record read skipped left it.
  bool fetched = false;
  if (window.size() > 0)
    guarded(ui, st, Op::RecordRead, [&] {
      window.fetch();
      fetched = true;
    });
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& entry = entries[i];
    bool dashes = slots[i] == kNone;
    if (!dashes) {
      if (fetched) st.dta->set_record(window.record(slots[i]));
      const bool deleted = entry.pointer < 0 || st.dta->is_deleted(h.DELMARK);
      dashes = deleted && !st.scan.SCANSHOWDEL;
    }
    std::string line = right_aligned(std::to_string(entry.record()), number_width(ui)) + kBar;
    for (int f : st.scan.SCANFIELDS) {
      if (line.size() >= kRowWidth) break;
      append_cut(line,
                 dashes ? std::string(static_cast<size_t>(ft.FLEN[f]), '-') : st.dta->field(f));
      append_cut(line, std::string(1, kBar));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void clamp_row(Ui& ui, ScanState& sc) {
  const int rows = rows_from(record_count(ui), sc.SCANTOP);
  sc.SCANROW = std::clamp(sc.SCANROW, 1, std::max(rows, 1));
}

void go_home(ScanState& sc) {
  sc.SCANTOP = 0;
  sc.SCANROW = 1;
}

void go_end(Ui& ui, ScanState& sc) {
  const int64_t count = record_count(ui);
  const int64_t rest = count % kTableRows;
  // An empty database has no last screen: the table stays at the start.
  sc.SCANTOP = static_cast<int>(std::max<int64_t>(0, count - (rest != 0 ? rest : kTableRows)));
  sc.SCANROW = std::max(rows_from(count, sc.SCANTOP), 1);
}

// SCANTOP moved by delta when the new top still lies inside the database; otherwise nothing
// moves and the keys typed ahead are discarded.
void move_top(Ui& ui, ScanState& sc, int delta) {
  const int64_t top = static_cast<int64_t>(sc.SCANTOP) + delta;
  if (top >= 0 && top < record_count(ui)) {
    sc.SCANTOP = static_cast<int>(top);
    clamp_row(ui, sc);
  } else {
    discard_typeahead(ui);
  }
}

// Shows the record of the highlighted row in full, in the browse's record-number view.
BrowseEnd show_highlighted(Ui& ui, MainState& st) {
  ScanState& sc = st.scan;
  const int64_t count = record_count(ui);
  if (rows_from(count, sc.SCANTOP) < 1) {
    error_beep(ui);
    return BrowseEnd::FindScreen;
  }
  const int64_t e = static_cast<int64_t>(sc.SCANTOP) + sc.SCANROW;
  IndexEntry entry;
  guarded(ui, st, Op::IndexRead, [&] { entry = st.idx->read_entry(e); });
  within_records(entry, ui.ho);
  const int64_t rec = entry.record();
  if (rec < 1) {
    // An entry that holds no record has nothing to show.
    error_beep(ui);
    return BrowseEnd::FindScreen;
  }
  guarded(ui, st, Op::RecordRead, [&] { st.dta->read_record(rec); });
  st.cursor.to_entry(e, entry);
  st.entry.ADDMODE = false;
  st.entry.PAGE = 1;
  st.entry.OFFSET = 0;
  st.entry.SCREENTITLE = "Search by Record Number";
  st.search.mode = BrowseMode::RecordNumber;
  st.cursor.deleted = !st.cursor.entry_live || st.dta->is_deleted(ui.ho.DELMARK);
  CLEARSCREEN(ui);
  return st.scan.browse ? st.scan.browse(ui, st) : browse(ui, st);
}

}  // namespace

bool choose_scan_fields(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  ScanState& sc = st.scan;
  const int nfields = h.FT.NFIELDS;
  sc.SCANFIELDS.clear();
  CLEARSCREEN(ui);
  print_at(ui, 1, 33, kTitle, h.VALUECOLOR);
  draw_field_list_panel(ui, h.FT, h.DTAFILE, 0);
  print_at(ui, 21, 25, "Enter up to 8 fields to display", h.LABELCOLOR);

  // The editor pages the field list while the numbers are typed.
  EditorHooks pages;
  pages.page_count = field_panel_pages(h.FT);
  pages.show_page = [&](int page) {
    draw_field_list_panel(ui, h.FT, h.DTAFILE, (page - 1) * kPanelFields);
  };
  LineField f;
  f.row = 21;
  f.col = 70;
  f.max = 3;
  f.allowed = h.DIGITS;
  f.offered = false;
  f.mark_color = h.LABELCOLOR;
  f.paging = true;
  f.hooks = &pages;

  bool escaped = false;
  while (static_cast<int>(sc.SCANFIELDS.size()) < kMaxColumns) {
    const EditResult r = edit_line(ui, f);
    if (r.key == key::ESC) {
      escaped = true;
      break;
    }
    const std::string& text = r.text;
    if (text.empty()) break;
    // The editor also lets a "~" in after the first position: only digits make a number.
    const bool digits =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int n = digits ? std::stoi(text) : 0;
    if (n < 1 || n > nfields) {
      error_beep(ui);
      continue;
    }
    sc.SCANFIELDS.push_back(n);
    std::string list = "/";
    for (int f : sc.SCANFIELDS) list += std::to_string(f) + "/";
    print_at(ui, 20, centre_col(static_cast<int>(list.size())), list, h.VALUECOLOR);
  }

  if (escaped) return false;
  if (sc.SCANFIELDS.empty())
    for (int f = 1; f <= std::min(nfields, kMaxColumns); ++f) sc.SCANFIELDS.push_back(f);
  return true;
}

void draw_scan_table(Ui& ui, MainState& st) {
  const HANDOVER& h = ui.ho;
  const FIELDTABLE& ft = h.FT;
  ScanState& sc = st.scan;
  const int64_t count = record_count(ui);
  const int rows = rows_from(count, sc.SCANTOP);

  CLEARSCREEN(ui);
  cursor_show(ui, false);
  print_at(ui, 1, 1, std::string(80, ' '), h.STATUSCOLOR);
  print_at(ui, 1, centre_col(static_cast<int>(kTitle.size())), kTitle, h.STATUSCOLOR);
  print_at(ui, 1, 1, " " + std::to_string(sc.SCANTOP + rows) + std::string(8, ' '), h.STATUSCOLOR);

  const int width = number_width(ui);
  std::string heading = fitted("Rec #", width) + kBar;
  std::string rule = std::string(static_cast<size_t>(width), kRule) + kCross;
  for (int f : sc.SCANFIELDS) {
    const int len = ft.FLEN[f];
    append_cut(heading, fitted(ft.FNAME[f], len) + kBar);
    append_cut(rule, std::string(static_cast<size_t>(len), kRule) + kCross);
  }
  print_at(ui, 2, 1, heading.substr(0, kRowWidth), h.VALUECOLOR);
  print_at(ui, 3, 1, rule.substr(0, kRowWidth), h.VALUECOLOR);

  const std::vector<std::string> lines =
      table_rows(ui, st, static_cast<int64_t>(sc.SCANTOP) + 1, rows);
  for (int r = 1; r <= rows; ++r)
    print_at(ui, 3 + r, 1, lines[static_cast<size_t>(r - 1)],
             r == sc.SCANROW ? h.STATUSCOLOR : h.LABELCOLOR);

  print_at(ui, 24, 10, "To view record, move cursor to desired line and press ", h.LABELCOLOR);
  PRINT_VALUE(ui, "<Enter>");
  print_at(ui, 25, 3, "<Alt-D>", h.VALUECOLOR);
  PRINT_LABEL(ui, sc.SCANSHOWDEL ? "-skip Deletes " : "-show Deletes ");
  PRINTKEYS(ui, "<PgDn>-next <PgUp>-prev <Home>-top <End>-bot <Esc>-exit", 25, 24, h.LABELCOLOR,
            h.VALUECOLOR);
}

bool scan_key(Ui& ui, MainState& st, int k) {
  const HANDOVER& h = ui.ho;
  ScanState& sc = st.scan;
  const int64_t count = record_count(ui);
  const int rows = rows_from(count, sc.SCANTOP);
  if (k == key::PGDN) {
    move_top(ui, sc, kTableRows);
  } else if (h.KEY_MOVE100FWD != 0 && k == h.KEY_MOVE100FWD) {
    move_top(ui, sc, kHundred);
  } else if (k == key::PGUP) {
    move_top(ui, sc, -kTableRows);
  } else if (h.KEY_MOVE100BACK != 0 && k == h.KEY_MOVE100BACK) {
    move_top(ui, sc, -kHundred);
  } else if (k == 'T') {
    if (static_cast<int64_t>(sc.SCANTOP) + kThousand >= count) {
      go_end(ui, sc);
    } else {
      sc.SCANTOP += kThousand;
      clamp_row(ui, sc);
    }
  } else if (k == 't') {
    if (sc.SCANTOP - kThousand < 0) {
      go_home(sc);
    } else {
      sc.SCANTOP -= kThousand;
      clamp_row(ui, sc);
    }
  } else if (k == key::HOME) {
    go_home(sc);
  } else if (k == key::END) {
    go_end(ui, sc);
  } else if (k == key::DOWN) {
    if (sc.SCANROW < rows) {
      ++sc.SCANROW;
    } else {
      if (static_cast<int64_t>(sc.SCANTOP) + rows < count) sc.SCANTOP += kTableRows;
      sc.SCANROW = 1;
    }
  } else if (k == key::UP) {
    if (sc.SCANROW > 1) {
      --sc.SCANROW;
    } else if (sc.SCANTOP > 0) {
      sc.SCANTOP = std::max(0, sc.SCANTOP - kTableRows);
      sc.SCANROW = kTableRows;
      clamp_row(ui, sc);
    } else {
      sc.SCANROW = std::max(rows, 1);
    }
  } else if (k == key::ALT_D) {
    sc.SCANSHOWDEL = !sc.SCANSHOWDEL;
  } else {
    return false;
  }
  return true;
}

Place quick_scan(Ui& ui, MainState& st) {
  ScanState& sc = st.scan;
  sc.leave_to_main_menu = false;
  guarded(ui, st, Op::Other, [&] { open_data(ui, st); });
  guarded(ui, st, Op::IndexRead, [&] { open_index(ui, st); });
  if (!st.dta || !st.dta->is_open() || !st.idx || !st.idx->is_open()) return Place::MainMenu;
  if (!choose_scan_fields(ui, st)) return Place::MainMenu;
  go_home(sc);
  sc.SCANSHOWDEL = false;
  for (;;) {
    clamp_row(ui, sc);
    draw_scan_table(ui, st);
    const int k = WAITKEY(ui);
    if (k == key::ESC) return Place::MainMenu;
    if (scan_key(ui, st, k)) continue;
    if (k == key::ENTER) {
      // The browse may reopen or close the files; the table reads them again.
      const BrowseEnd end = show_highlighted(ui, st);
      if (end == BrowseEnd::MainMenu) {
        sc.leave_to_main_menu = true;
        return Place::MainMenu;
      }
      guarded(ui, st, Op::Other, [&] { open_data(ui, st); });
      guarded(ui, st, Op::IndexRead, [&] { open_index(ui, st); });
    }
  }
}

}  // namespace tc
