// The search through the index (binary-search start, index pre-screen, record check) and the
// record browser with its commands.
#include "main/search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "common/errors.h"
#include "common/indexfile.h"
#include "common/letters.h"
#include "main/ctc.h"
#include "main/open.h"
#include "main/quicklabels.h"
#include "main/session.h"
#include "ui/allsubs.h"
#include "ui/getinkey.h"
#include "ui/keys.h"

namespace tc {

namespace {

// What a walk came to.
enum class Walk { Match, NoMore, NoneFound, Escaped };

// Entries read at once by the walk.
constexpr size_t CHUNKBYTES = 64 * 1024;
// The walk shows the entry number on the terminal this often.
constexpr int64_t PRESENTEVERY = 4096;
// Entries screened ahead for a walk's first window, so that a match near its start costs about
// what it did when each entry was judged as it was reached; each window after it screens twice
// as many, up to AHEADMAX, and takes the records of as many as the window holds.
constexpr size_t FIRSTWINDOW = 64;
constexpr size_t AHEADMAX = 65536;
// Records screened ahead that are read one by one rather than through the window.
constexpr size_t DIRECTMAX = 32;
// Marks of an entry screened ahead in place of a window slot.
constexpr int32_t KEYSAYSNO = -1;   // its key decided: no match
constexpr int32_t READDIRECT = -2;  // its record is read into the buffer when reached

int64_t reccount(const Ui& ui) { return whole_count(ui.ho.RECCOUNT); }
bool fb_active(const SearchState& s) { return s.mode != BrowseMode::RecordNumber; }
int entry_length(const FIELDTABLE& ft) {
  int n = ft.IDXPTRSIZE == LARGEPTRSIZE ? LARGEPTRSIZE : SMALLPTRSIZE;
  for (int f = 1; f <= std::clamp<int>(ft.NFIELDS, 0, FIELDMAX); ++f)
    n += std::max<int>(ft.FIDXLEN[f], 0);
  return n;
}
int key_length(const FIELDTABLE& ft) {
  return entry_length(ft) - (ft.IDXPTRSIZE == LARGEPTRSIZE ? LARGEPTRSIZE : SMALLPTRSIZE);
}

// " n" and trailing blanks at row 1, column 1, written cell by cell: the walk does it per entry.
void show_entry_number(Ui& ui, int64_t e, int trailing) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, e).ptr;
  const auto attr = static_cast<uint8_t>(ui.ho.VALUECOLOR);
  int col = 1;
  const auto put = [&](char ch) {
    if (col <= Screen::kCols) ui.scr().put({1, col++}, static_cast<uint8_t>(ch), attr);
  };
  put(' ');
  for (const char* p = digits; p != end; ++p) put(*p);
  for (int i = 0; i < trailing; ++i) put(' ');
  ui.scr().cursor = {1, col};
}

// A key waiting in the console: Esc is taken, anything else is kept for later.
bool esc_waiting(Ui& ui) {
  RawKey raw;
  while (ui.con.read_key(raw)) {
    if (raw.ch == key::ESC) return true;
    ui.kb.typeahead.push_back(raw);
  }
  return false;
}

// The reader of index entries opened for this browse, closed when it ends.
class EntryReader {
 public:
  EntryReader(Ui& ui, SearchState& s) : s_(s) {
    s_.entries = ui.fs.open(host_path(ui, ui.ho.IDXFILE), OpenMode::Read);
    forget();
  }
  ~EntryReader() {
    s_.entries.reset();
    forget();
  }
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;
  void forget() {
    s_.chunk_first = s_.chunk_count = 0;
    // The data file is opened for the window when a walk first needs it.
    s_.ahead.forget();
    s_.ahead.window.reset();
    s_.ahead.data.reset();
    s_.ahead.opened = false;
  }

 private:
  SearchState& s_;
};

// Entry e's bytes; the chunk around it is read ahead in the walk's direction (0: e alone).
std::string_view entry_bytes(SearchState& s, const FIELDTABLE& ft, int64_t e, int dir,
                             int64_t last) {
  const auto len = static_cast<int64_t>(entry_length(ft));
  if (e < s.chunk_first || e >= s.chunk_first + s.chunk_count) {
    const int64_t per = dir == 0 ? 1 : std::max<int64_t>(1, CHUNKBYTES / len);
    const int64_t first = dir < 0 ? std::max<int64_t>(1, e - per + 1) : e;
    const int64_t count = std::max<int64_t>(1, std::min(per, last - first + 1));
    s.chunk.resize(static_cast<size_t>(count * len));
    size_t got = 0;
    try {
      got = s.entries->read_at(static_cast<uint64_t>(first - 1) * static_cast<uint64_t>(len),
                               s.chunk.data(), s.chunk.size());
    } catch (const TcError& err) {
      throw TcError(err.number(), OP_INDEX_READ, err.what());
    }
    // An entry cut short by the end of the file holds no record.
    const size_t whole = got / static_cast<size_t>(len) * static_cast<size_t>(len);
    std::fill(s.chunk.begin() + static_cast<std::ptrdiff_t>(whole), s.chunk.end(), '\0');
    s.chunk_first = first;
    s.chunk_count = count;
  }
  return std::string_view(s.chunk).substr(static_cast<size_t>((e - s.chunk_first) * len),
                                          static_cast<size_t>(len));
}

// Reads entry e: the cursor goes to it and the record it names; the key parts are returned.
std::string_view read_entry(Ui& ui, MainState& st, int64_t e, int dir) {
  SearchState& s = st.search;
  const FIELDTABLE& ft = ui.ho.FT;
  const std::string_view bytes = entry_bytes(s, ft, e, dir, reccount(ui));
  const auto keylen = static_cast<size_t>(key_length(ft));
  IndexEntry ie;
  ie.pointer = decode_pointer(bytes.substr(keylen));
  within_records(ie, ui.ho);
  st.cursor.to_entry(e, ie);
  return bytes.substr(0, keylen);
}

// Reads the cursor's record into the buffer; false (buffer blanked) when the entry holds none.
bool read_current_record(MainState& st) {
  if (st.cursor.record < 1) {
    st.dta->clear_fields();
    return false;
  }
  st.dta->read_record(st.cursor.record);
  return true;
}

bool record_deleted(Ui& ui, MainState& st) {
  return st.dta->is_deleted(ui.ho.DELMARK) || st.cursor.entry_deleted();
}

// The comparison text of the binary search for the record of entry e (read and shown).
std::string seek_text(Ui& ui, MainState& st, int64_t e, int SEEKFIELD, size_t n) {
  read_entry(ui, st, e, 0);
  show_entry_number(ui, e, 8);
  if (!read_current_record(st) || record_deleted(ui, st)) return std::string(1, '\xFE');
  std::string c = st.dta->field(SEEKFIELD);
  c.erase(0, std::min(c.find_first_not_of(' '), c.size()));
  for (char& ch : c) ch = key_upper(ch);
  if (c.size() > n) c.resize(n);
  return c;
}

void formula_error(Ui& ui, const std::string& message) {
  std::string text = message.empty() ? " Error found in formula" : " " + message;
  text += ui.ho.MSGSUFFIX;
  if (text.size() > 79) text.resize(79);
  message_line(ui, text, 25, ui.ho.NOTICECOLOR);
}

// The filter set to the browse's criteria, or to all records; false, with the message shown, when
// the criteria do not compile.
bool select_filter(Ui& ui, SearchState& s) {
  const HANDOVER& h = ui.ho;
  if (s.mode != BrowseMode::Criteria) {
    s.filter.select_all(h.FT, h.DELMARK);
    return true;
  }
  if (s.filter.select(s.criteria, h.FT, ui.con.clock().now(), h.DELMARK)) return true;
  formula_error(ui, s.filter.message());
  return false;
}

// The window over the data file, opened for reading the first time a walk of the browse needs
// it; none when it cannot be, and the walk reads each record into the buffer as it reaches it.
RecordWindow* record_window(Ui& ui, MainState& st) {
  WalkAhead& a = st.search.ahead;
  if (!a.opened) {
    a.opened = true;
    try {
      a.data = ui.fs.open(host_path(ui, ui.ho.DTAFILE), OpenMode::Read);
      a.window = std::make_unique<RecordWindow>(*a.data, static_cast<size_t>(st.dta->reclen()),
                                                OP_RECORD_READ);
    } catch (const TcError&) {
      a.window.reset();
      a.data.reset();
    }
  }
  return a.window.get();
}

// Screens the entries from e on in the walk's direction, to the end of the index at most, and
// fetches the records of those whose key cannot decide as one window; a few are left to be read
// into the buffer as the walk reaches them, which costs less than opening the window.
void look_ahead(Ui& ui, MainState& st, int64_t e, int64_t last) {
  SearchState& s = st.search;
  WalkAhead& a = s.ahead;
  a.first = e;
  a.dir = s.DIRECTION;
  a.pointer.clear();
  a.slot.clear();
  a.records.clear();
  a.direct = true;
  const size_t entries = std::min(std::max(a.next_size, FIRSTWINDOW), AHEADMAX);
  const size_t most = a.window != nullptr ? a.window->capacity() : entries;
  a.next_size = entries * 2;
  const FIELDTABLE& ft = ui.ho.FT;
  const auto keylen = static_cast<size_t>(key_length(ft));
  for (int64_t x = e; x >= 1 && x <= last && a.slot.size() < entries && a.records.size() < most;
       x += a.dir) {
    std::string_view bytes;
    try {
      bytes = entry_bytes(s, ft, x, a.dir, last);
    } catch (const TcError&) {
      // Left for the walk to read again when it gets there, so that it fails on that entry.
      if (x == e) throw;
      break;
    }
    IndexEntry ie;
    ie.pointer = decode_pointer(bytes.substr(keylen));
    a.pointer.push_back(ie.pointer);
    // The pointer as the walk will see it; within_records sets REINDEX only once it is reached.
    if (ie.record() > last) ie.pointer = 0;
    RecordCursor c;
    c.to_entry(x, ie);
    int32_t slot = KEYSAYSNO;
    if (s.filter.entry(bytes.substr(0, keylen), c.pointer()) != Verdict::No) {
      slot = READDIRECT;
      if (c.record >= 1) {
        slot = static_cast<int32_t>(a.records.size());
        a.records.push_back(c.record);
      }
    }
    a.slot.push_back(slot);
  }
  if (a.records.size() <= DIRECTMAX) return;
  RecordWindow* window = record_window(ui, st);
  if (window == nullptr) return;
  if (a.records.size() > window->capacity()) {
    // Screened before the window's size was known: the entries past its last record go.
    const auto cut =
        std::find(a.slot.begin(), a.slot.end(), static_cast<int32_t>(window->capacity()));
    a.pointer.resize(static_cast<size_t>(cut - a.slot.begin()));
    a.slot.erase(cut, a.slot.end());
    a.records.resize(window->capacity());
  }
  window->clear();
  for (const int64_t n : a.records) window->add(n);
  try {
    window->fetch();
    a.direct = false;
  } catch (const TcError&) {
    // Read one by one instead, so that a failure comes on the entry whose record fails.
  }
}

// The screened entry e's place ahead, after screening from it when it has none.
size_t ahead_index(Ui& ui, MainState& st, int64_t e, int64_t last) {
  const WalkAhead& a = st.search.ahead;
  if (a.first != 0 && a.dir == st.search.DIRECTION) {
    const int64_t k = (e - a.first) * a.dir;
    if (k >= 0 && k < static_cast<int64_t>(a.slot.size())) return static_cast<size_t>(k);
  }
  look_ahead(ui, st, e, last);
  return 0;
}

// Forgets what a walk screened ahead when it ends, and leaves in the buffer the record it judged
// last, as reading each record into it would.
class AheadGuard {
 public:
  explicit AheadGuard(MainState& st) : st_(st) { st_.search.ahead.forget(); }
  ~AheadGuard() {
    st_.search.ahead.forget();
    if (judged == 0) return;
    try {
      st_.dta->read_record(judged);
    } catch (...) {
      // Read once already: the buffer keeps what it had.
    }
  }
  AheadGuard(const AheadGuard&) = delete;
  AheadGuard& operator=(const AheadGuard&) = delete;
  int64_t judged = 0;  // the record last judged from the window and not read into the buffer

 private:
  MainState& st_;
};

// The walk to the next entry, in the search's direction, whose record matches; advance: move on
// from the cursor's entry before looking at one.
Walk walk(Ui& ui, MainState& st, bool advance) {
  SearchState& s = st.search;
  HANDOVER& h = ui.ho;
  const int64_t last = reccount(ui);
  if (last < 1) {
    browse_message(ui, "No MATCHING RECORDS found");
    return Walk::NoneFound;
  }
  if (!select_filter(ui, s)) return Walk::Escaped;
  AheadGuard guard(st);
  const WalkAhead& a = s.ahead;
  int64_t e = std::clamp<int64_t>(st.cursor.entry, 1, last);
  const int64_t start = s.STARTENTRY;
  int64_t shown = 0;
  for (;;) {
    if (advance) {
      e += s.DIRECTION;
      if (e > last) {
        e = 1;
        print_at(ui, 1, 1, std::string(9, ' '), h.VALUECOLOR);
      } else if (e < 1) {
        e = last;
      }
      st.cursor.entry = e;
      if (e == start) {
        s.WRAPPED = true;
        if (s.FOUNDANY && fb_active(s)) {
          browse_message(ui, "There are NO MORE MATCHES in this Database");
          return Walk::NoMore;
        }
        browse_message(ui, "No MATCHING RECORDS found");
        return Walk::NoneFound;
      }
    }
    advance = true;
    if (esc_waiting(ui)) return Walk::Escaped;
    if (++shown % PRESENTEVERY == 0) ui.con.present();
    st.cursor.entry = e;
    const size_t k = ahead_index(ui, st, e, last);
    IndexEntry ie;
    ie.pointer = a.pointer[k];
    within_records(ie, h);
    st.cursor.to_entry(e, ie);
    show_entry_number(ui, e, 2);
    const int32_t slot = a.slot[k];
    if (slot == KEYSAYSNO) continue;
    std::string_view rec;
    if (slot == READDIRECT || a.direct) {
      read_current_record(st);
      rec = st.dta->record();
      guard.judged = 0;
    } else {
      rec = a.window->record(static_cast<size_t>(slot));
      guard.judged = st.cursor.record;
    }
    const Verdict v = s.filter.record(rec, st.cursor.record);
    if (v == Verdict::Invalid) {
      formula_error(ui, s.filter.message());
      return Walk::Escaped;
    }
    if (v == Verdict::Yes) {
      // The browse shows the record from the buffer.
      if (guard.judged != 0) st.dta->read_record(guard.judged);
      guard.judged = 0;
      s.FOUNDANY = true;
      s.LASTMATCH = e;
      st.cursor.deleted = false;
      click(ui);
      return Walk::Match;
    }
  }
}

// The first evaluation of a new search on the cursor's entry; false when the criteria fail.
bool first_evaluation(Ui& ui, MainState& st) {
  SearchState& s = st.search;
  if (!select_filter(ui, s)) return false;
  const std::string_view key = read_entry(ui, st, st.cursor.entry, 0);
  s.filter.first_evaluation(key, st.cursor.pointer());
  return true;
}

// start_search's steps, up to the first match.
Walk begin_search(Ui& ui, MainState& st) {
  SearchState& s = st.search;
  HANDOVER& h = ui.ho;
  s.DIRECTION = 1;
  s.WRAPPED = false;
  s.FOUNDANY = false;
  const int64_t last = reccount(ui);
  s.STARTENTRY = std::clamp<int64_t>(s.STARTENTRY, 1, std::max<int64_t>(last, 1));
  st.cursor.entry = s.STARTENTRY;
  s.filter.forget_first();
  if (s.mode == BrowseMode::Criteria && last >= 1) {
    if (esc_waiting(ui) || !first_evaluation(ui, st)) return Walk::Escaped;
    const Prescreen& p = s.filter.first();
    if (s.FIRSTSEARCH && h.LASTSORTDIR == 1 && h.LASTSORTFIELD >= 1 &&
        p.SEEKFIELD == h.LASTSORTFIELD && !p.SEEKKEY.empty() &&
        binary_search(ui, st, p.SEEKKEY, p.SEEKFIELD)) {
      s.FIRSTSEARCH = false;
      // The entry found is checked like any other, so that a text that only begins like the
      // key (a number's digits) is not shown as a match; the walk from it still goes round once.
    }
  }
  // The walk starts on the entry the binary search found, else on the start entry: the search
  // moved the cursor over each entry it read.
  st.cursor.entry = s.STARTENTRY;
  return walk(ui, st, false);
}

void fill_line(Ui& ui, int row) {
  print_at(ui, row, 1, std::string(79, static_cast<char>(ui.ho.LINECHAR)), ui.ho.LABELCOLOR);
}

void command_line(Ui& ui, MainState& st) {
  const HANDOVER& h = ui.ho;
  fill_line(ui, 25);
  if (fb_active(st.search)) PRINTKEYS(ui, "<F>wrd  <B>ack  ", 25, 2, h.LABELCOLOR, h.VALUECOLOR);
  PRINTKEYS(ui, st.cursor.deleted ? "      <U>ndelete " : "<E>dit  <D>elete", 25, 18, h.LABELCOLOR,
            h.VALUECOLOR);
  PRINTKEYS(ui, "<N>ext  <P>rev  <R>e-search  <L>abel  <Esc>", 25, 36, h.LABELCOLOR, h.VALUECOLOR);
}

// The record screen for the record in the buffer, then the command line.
void show_record(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  SearchState& s = st.search;
  st.entry.ADDMODE = false;
  draw_record_page(ui, st);
  if (st.cursor.entry_known && fb_active(s)) show_entry_number(ui, st.cursor.entry, 2);
  if (st.cursor.deleted) print_at(ui, 24, 34, "Deleted Record", h.WARNCOLOR);
  command_line(ui, st);
}

// The record of entry e into the buffer, for display.
void load_entry(Ui& ui, MainState& st, int64_t e) {
  st.cursor.entry = e;  // its number is shown even when reading it fails
  read_entry(ui, st, e, 0);
  const bool has = read_current_record(st);
  st.cursor.deleted = !has || record_deleted(ui, st);
}

void copy_to_last_values(Ui& ui, MainState& st) {
  const FIELDTABLE& ft = ui.ho.FT;
  for (int f = 1; f <= std::clamp<int>(ft.NFIELDS, 0, FIELDMAX); ++f) {
    const std::string t = st.dta->field(f);
    st.entry.LASTVALUES[static_cast<size_t>(f)] =
        ft.FTYPE[f] == TYPE_N || ft.FTYPE[f] == TYPE_F ? TRIM(t) : RTRIM(t);
  }
}

// The cursor's entry when its record was reached by number; false (REINDEX set) when it has none.
bool know_entry(Ui& ui, MainState& st) {
  if (st.cursor.find_entry(*st.idx, ui.ho.RECCOUNT)) return true;
  ui.ho.REINDEX = true;
  return false;
}

// E and the end of U: the edit loop in changing mode, then the record as the disk holds it.
void edit(Ui& ui, MainState& st) {
  const HANDOVER& h = ui.ho;
  SearchState& s = st.search;
  fill_line(ui, 25);
  print_at(ui, 25, 16, "Please enter changes...then ", h.LABELCOLOR);
  print_at(ui, 25, 44, "<F10>", h.VALUECOLOR);
  print_at(ui, 25, 49, " when finished", h.LABELCOLOR);
  const int page = std::clamp<int>(st.entry.PAGE, 1, SCREENPAGES);
  if (st.FOP < 1 || st.FOP > h.FT.PAGEFIELDS[static_cast<size_t>(page)]) st.FOP = 1;
  st.entry.ADDMODE = false;
  if (s.edit_record)
    s.edit_record(ui, st);
  else
    enter_record(ui, st);
  // The edit may have written the entry (an undelete) or left unsaved text in the buffer.
  s.chunk_first = s.chunk_count = 0;
  s.ahead.forget();
  guarded(ui, st, Op::RecordRead, [&] {
    st.dta->read_record(st.cursor.record);
    st.cursor.reread_entry(*st.idx);
  });
  st.cursor.deleted = record_deleted(ui, st);
}

void set_page(Ui& ui, MainState& st, int page) {
  st.entry.PAGE = page;
  st.entry.OFFSET = 0;
  for (int p = 1; p < page; ++p) st.entry.OFFSET += ui.ho.FT.PAGEFIELDS[static_cast<size_t>(p)];
}

// F or B: the next match in the direction; false when the browse ends.
bool next_match(Ui& ui, MainState& st, int direction) {
  SearchState& s = st.search;
  print_at(ui, 24, 34, std::string(14, ' '), ui.ho.LABELCOLOR);
  s.DIRECTION = direction;
  Walk w = Walk::Escaped;
  if (!guarded(ui, st, Op::IndexRead, [&] {
        if (s.WRAPPED) {
          s.WRAPPED = false;
          w = begin_search(ui, st);
        } else {
          w = walk(ui, st, true);
        }
      }))
    return false;
  return w == Walk::Match || w == Walk::NoMore;
}

// What a command leaves to the browse: nothing (the browse goes on) or how the browse ended.
using Next = std::optional<BrowseEnd>;

// R: the find screen again, starting from this entry.
Next research(Ui&, MainState& st, int) {
  st.search.STARTENTRY = st.cursor.entry;
  return BrowseEnd::Research;
}

// F (or the space bar) and B: the next match in the direction.
Next next_in_direction(Ui& ui, MainState& st, int direction) {
  SearchState& s = st.search;
  if (!next_match(ui, st, direction)) return BrowseEnd::FindScreen;
  if (s.WRAPPED) guarded(ui, st, Op::IndexRead, [&] { load_entry(ui, st, s.LASTMATCH); });
  show_record(ui, st);
  return std::nullopt;
}

Next quick_label(Ui& ui, MainState& st, int) {
  print_quick_label(ui, st);
  command_line(ui, st);
  return std::nullopt;
}

// Alt-A: adding goes on with this record's values for Ctrl-R.
Next add_records_from_here(Ui& ui, MainState& st, int) {
  copy_to_last_values(ui, st);
  st.ADDREQ = true;
  return BrowseEnd::MainMenu;
}

// E, D or U while this session may only look at the database: may_change has said why.
Next refuse_change(Ui& ui, MainState& st, int) {
  command_line(ui, st);
  return std::nullopt;
}

Next edit_record(Ui& ui, MainState& st, int) {
  if (!know_entry(ui, st)) return BrowseEnd::MainMenu;
  edit(ui, st);
  show_record(ui, st);
  return std::nullopt;
}

Next copy_record_number(Ui& ui, MainState& st, int) {
  ui.kb.RECNOCLIP = " " + st.cursor.number_text();
  return std::nullopt;
}

Next delete_record(Ui& ui, MainState& st, int) {
  HANDOVER& h = ui.ho;
  SearchState& s = st.search;
  if (!know_entry(ui, st)) return BrowseEnd::MainMenu;
  if (browse_message(ui, "Are you sure you want to DESTROY THIS RECORD (Y/N)? ") == 'Y') {
    const int64_t n = st.cursor.record;
    const bool done = guarded(ui, st, Op::Other, [&] {
      const IndexEntry ie = st.idx->read_entry(st.cursor.entry);
      st.idx->write_entry(st.cursor.entry, -static_cast<float>(n), ie.key);
      st.dta->delete_record(n, h.DELMARK);
    });
    s.chunk_first = s.chunk_count = 0;
    s.ahead.forget();
    if (done) {
      st.cursor.entry_live = false;
      st.cursor.deleted = true;
      print_at(ui, 24, 34, "Deleted Record", h.WARNCOLOR);
    }
  }
  show_record(ui, st);
  return std::nullopt;
}

// U: the deletion mark blanked in the buffer, then the edit that may save the record again.
Next undelete_record(Ui& ui, MainState& st, int) {
  st.cursor.deleted = false;
  guarded(ui, st, Op::RecordRead, [&] { st.dta->read_record(st.cursor.record); });
  st.dta->undelete_buffer(ui.ho.DELMARK);
  st.FOP = 1;
  show_record(ui, st);
  if (!know_entry(ui, st)) return BrowseEnd::MainMenu;
  edit(ui, st);
  show_record(ui, st);
  return std::nullopt;
}

// N and P: the next or previous record by number in record-number view, else by entry.
Next next_in_order(Ui& ui, MainState& st, int step) {
  const int64_t last = reccount(ui);
  if (st.search.mode == BrowseMode::RecordNumber) {
    const int64_t n = st.cursor.record + step;
    if (n < 1 || n > last) {
      browse_message(ui, "Start or End of Database");
    } else {
      st.cursor.to_record(n);
      guarded(ui, st, Op::RecordRead, [&] { st.dta->read_record(n); });
      st.cursor.deleted = record_deleted(ui, st);
    }
  } else {
    const int64_t e = st.cursor.entry + step;
    if (e < 1 || e > last) {
      browse_message(ui, "Start or End of Database");
    } else {
      show_entry_number(ui, e, 2);
      guarded(ui, st, Op::IndexRead, [&] { load_entry(ui, st, e); });
    }
  }
  show_record(ui, st);
  return std::nullopt;
}

// Esc: back to the find screen, which starts from this entry next time.
Next leave(Ui& ui, MainState& st, int) {
  copy_to_last_values(ui, st);
  st.search.STARTENTRY = st.cursor.entry;
  return BrowseEnd::FindScreen;
}

Next turn_page(Ui& ui, MainState& st, int step) {
  set_page(ui, st, st.entry.PAGE + step);
  show_record(ui, st);
  return std::nullopt;
}

bool forward_and_back_shown(Ui&, MainState& st) { return fb_active(st.search); }
bool change_refused(Ui& ui, MainState& st) { return !may_change(ui, st); }
bool live_record(Ui&, MainState& st) { return !st.cursor.deleted && st.cursor.record >= 1; }
bool deleted_record(Ui&, MainState& st) { return st.cursor.deleted && st.cursor.record >= 1; }
bool later_page(Ui& ui, MainState& st) { return st.entry.PAGE < ui.ho.FT.NPAGES; }
bool earlier_page(Ui&, MainState& st) { return st.entry.PAGE > 1; }

// A command of the browse and the keys that give it.
struct Command {
  std::string_view letters;       // typed in either case
  int code;                       // an extended key, or Esc; 0 for none
  int16_t HANDOVER::*role;        // a key the hand-over assigns (none while it is 0); or null
  bool (*when)(Ui&, MainState&);  // the command applies only while this holds; null: always
  Next (*action)(Ui&, MainState&, int step);
  int step;  // handed to the action: the direction of F and B, N and P, PgDn and PgUp

  // k the key as typed, c its upper-case character ('\0' for an extended key).
  bool takes(const HANDOVER& h, int k, char c) const {
    return (c != '\0' && letters.find(c) != std::string_view::npos) || (code != 0 && k == code) ||
           (role != nullptr && h.*role != 0 && k == h.*role);
  }
};

// In order of precedence: a key runs the first command that takes it and applies, so a letter
// that does not apply (E on a deleted record) still reaches a key role set to the same key. A
// key no command takes beeps.
constexpr std::array<Command, 15> kCommands = {{
    {"R", 0, nullptr, nullptr, research, 0},
    {"F ", 0, nullptr, forward_and_back_shown, next_in_direction, 1},
    {"B", 0, nullptr, forward_and_back_shown, next_in_direction, -1},
    {"L", 0, &HANDOVER::KEY_QUICKLABEL, nullptr, quick_label, 0},
    {"", key::ALT_A, nullptr, nullptr, add_records_from_here, 0},
    {"EDU", 0, nullptr, change_refused, refuse_change, 0},
    {"E", 0, nullptr, live_record, edit_record, 0},
    {"", 0, &HANDOVER::KEY_COPYREC, nullptr, copy_record_number, 0},
    {"D", 0, nullptr, live_record, delete_record, 0},
    {"U", 0, nullptr, deleted_record, undelete_record, 0},
    {"N", key::DOWN, nullptr, nullptr, next_in_order, 1},
    {"P", key::UP, nullptr, nullptr, next_in_order, -1},
    {"", key::ESC, nullptr, nullptr, leave, 0},
    {"", key::PGDN, nullptr, later_page, turn_page, 1},
    {"", key::PGUP, nullptr, earlier_page, turn_page, -1},
}};

const Command* command_for(Ui& ui, MainState& st, int k, char c) {
  for (const Command& command : kCommands)
    if (command.takes(ui.ho, k, c) && (command.when == nullptr || command.when(ui, st)))
      return &command;
  return nullptr;
}

// The commands, until the browse ends.
BrowseEnd commands(Ui& ui, MainState& st) {
  for (;;) {
    cursor_show(ui, false);
    const int k = WAITKEY(ui);
    const char c = key::extended(k) ? '\0' : static_cast<char>(ascii_upper(k));
    const Command* command = command_for(ui, st, k, c);
    if (command == nullptr) {
      error_beep(ui);
      continue;
    }
    if (const Next end = command->action(ui, st, command->step)) return *end;
  }
}

// Data and index files open, the walk's reader ready; false when they cannot be.
bool open_files(Ui& ui, MainState& st) {
  return guarded(ui, st, Op::Other, [&] {
    open_data(ui, st);
    open_index(ui, st);
  });
}

}  // namespace

int browse_message(Ui& ui, const std::string& text) {
  return message_line(ui, text + ui.ho.MSGSUFFIX, 25, ui.ho.VALUECOLOR);
}

bool binary_search(Ui& ui, MainState& st, const std::string& SEEKKEY, int SEEKFIELD) {
  const int64_t last = reccount(ui);
  if (last < 1 || SEEKFIELD < 1 || SEEKFIELD > ui.ho.FT.NFIELDS || SEEKKEY.empty()) return false;
  const std::string& t = SEEKKEY;
  // With one record the half is 0, which is no entry.
  int64_t m = std::max<int64_t>(last / 2, 1);
  int64_t step = m;
  int forced = 0;
  for (;;) {
    const std::string c = seek_text(ui, st, m, SEEKFIELD, t.size());
    if (c == t) break;
    step /= 2;
    if (step == 0 && forced < 4) {
      step = 1;
      ++forced;
    }
    if (esc_waiting(ui)) return false;
    m += t < c ? -step : step;
    if (step == 0 || m < 1 || m > last) return false;
  }
  while (m > 1 && seek_text(ui, st, m - 1, SEEKFIELD, t.size()) == t) --m;
  show_entry_number(ui, m, 8);
  st.cursor.entry = m;
  st.search.STARTENTRY = m;
  return true;
}

namespace {

// Opens the files, walks to the first match and browses from there.
template <class Walker>
BrowseEnd walk_then_browse(Ui& ui, MainState& st, Walker first_walk) {
  if (!open_files(ui, st)) return BrowseEnd::FindScreen;
  EntryReader reader(ui, st.search);
  set_page(ui, st, 1);
  Walk w = Walk::Escaped;
  if (!guarded(ui, st, Op::IndexRead, [&] { w = first_walk(); })) return BrowseEnd::FindScreen;
  if (w != Walk::Match) return BrowseEnd::FindScreen;
  show_record(ui, st);
  return commands(ui, st);
}

}  // namespace

BrowseEnd start_search(Ui& ui, MainState& st) {
  return walk_then_browse(ui, st, [&] { return begin_search(ui, st); });
}

BrowseEnd search_walk(Ui& ui, MainState& st) {
  return walk_then_browse(ui, st, [&] {
    SearchState& s = st.search;
    s.WRAPPED = false;
    s.FOUNDANY = false;
    s.DIRECTION = 1;
    s.filter.forget_first();
    return walk(ui, st, false);
  });
}

BrowseEnd browse(Ui& ui, MainState& st) {
  if (!open_files(ui, st)) return BrowseEnd::FindScreen;
  EntryReader reader(ui, st.search);
  SearchState& s = st.search;
  set_page(ui, st, 1);
  // No search of this browse has been prepared: F and B judge each entry in full.
  s.filter.forget_first();
  if (st.cursor.entry_known)
    guarded(ui, st, Op::IndexRead, [&] { st.cursor.reread_entry(*st.idx); });
  st.cursor.deleted = record_deleted(ui, st);
  show_record(ui, st);
  return commands(ui, st);
}

}  // namespace tc
