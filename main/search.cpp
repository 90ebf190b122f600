// The search through the index (binary-search start, index pre-screen, record check) and the
// record browser with its commands.
#include "main/search.h"

#include <algorithm>
#include <charconv>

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

std::string number_text(int64_t n) { return " " + std::to_string(n); }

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
  void forget() { s_.chunk_first = s_.chunk_count = 0; }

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

// Reads entry e: its pointer into s.pointer and CURREC; the key parts are returned.
std::string_view read_entry(Ui& ui, MainState& st, int64_t e, int dir) {
  SearchState& s = st.search;
  const FIELDTABLE& ft = ui.ho.FT;
  const std::string_view bytes = entry_bytes(s, ft, e, dir, reccount(ui));
  const auto keylen = static_cast<size_t>(key_length(ft));
  IndexEntry ie;
  ie.pointer = decode_pointer(bytes.substr(keylen));
  within_records(ie, ui.ho);
  s.pointer = ie.pointer;
  st.entry.CURREC = static_cast<float>(ie.record());
  return bytes.substr(0, keylen);
}

// Reads record CURREC into the buffer; false (buffer blanked) when the entry holds none.
bool read_current_record(MainState& st) {
  if (st.entry.CURREC < 1) {
    st.dta->clear_fields();
    return false;
  }
  st.dta->read_record(static_cast<int64_t>(st.entry.CURREC));
  return true;
}

bool record_deleted(Ui& ui, MainState& st) {
  return st.dta->is_deleted(ui.ho.DELMARK) || (st.search.ENTRYKNOWN && st.search.pointer < 1);
}

// The comparison text of the binary search for the record of entry e (read and shown).
std::string seek_text(Ui& ui, MainState& st, int64_t e, int SEEKFIELD, size_t n) {
  read_entry(ui, st, e, 0);
  show_entry_number(ui, e, 8);
  st.search.ENTRYKNOWN = true;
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

// The walk (its steps 1 to 8). advance: move on from CURENTRY before looking at an entry.
Walk walk(Ui& ui, MainState& st, bool advance) {
  SearchState& s = st.search;
  HANDOVER& h = ui.ho;
  const FIELDTABLE& ft = h.FT;
  const int64_t last = reccount(ui);
  if (last < 1) {
    browse_message(ui, "No MATCHING RECORDS found");
    return Walk::NoneFound;
  }
  const bool all = s.mode != BrowseMode::Criteria;
  const Compiled* c = nullptr;
  if (!all) {
    c = &compile(s.cache, s.criteria, CTX_FIND, ft, CompileDefaults{});
    if (c->error != 0) {
      formula_error(ui, c->message);
      return Walk::Escaped;
    }
  }
  s.index_copy.prepare(ft, c);
  const int eqf = all ? 0 : direct_field(*c, s.screen, ft.NFIELDS);
  const std::string_view eqtext = s.screen.EQTEXT;
  s.on_index.index_copy = s.index_copy.values();
  s.on_index.first_of_search = false;
  s.on_index.now = s.on_record.now = ui.con.clock().now();
  int64_t e = std::clamp<int64_t>(st.CURENTRY, 1, last);
  const auto start = static_cast<int64_t>(s.STARTENTRY);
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
      st.CURENTRY = static_cast<int>(e);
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
    st.CURENTRY = static_cast<int>(e);
    const std::string_view key = read_entry(ui, st, e, s.DIRECTION);
    show_entry_number(ui, e, 2);
    if (s.pointer < 1) continue;
    bool match = false;
    if (all) {
      read_current_record(st);
      match = !st.dta->is_deleted(h.DELMARK);
    } else if (eqf != 0) {
      if (!key_may_match(s.index_copy, key, eqf, ft.FTYPE[eqf], eqtext)) continue;
      read_current_record(st);
      const std::string_view rec = st.dta->record();
      const auto off = static_cast<size_t>(c->fields[static_cast<size_t>(eqf)].offset);
      match = !st.dta->is_deleted(h.DELMARK) &&
              direct_match(rec.substr(std::min(off, rec.size()), static_cast<size_t>(ft.FLEN[eqf])),
                           ft.FTYPE[eqf], eqtext);
    } else {
      if (!s.screen.SCREENSKIPPED) {
        s.index_copy.fill(key);
        s.on_index.record_number = s.pointer;
        evaluate(s.ev, *c, s.on_index, s.result);
        if (s.result.error == 0 && s.result.number == 0) continue;
      }
      read_current_record(st);
      if (st.dta->is_deleted(h.DELMARK)) continue;
      s.on_record.record = st.dta->record();
      s.on_record.record_number = st.entry.CURREC;
      s.on_record.index_copy = nullptr;
      evaluate(s.ev, *c, s.on_record, s.result, &s.cache);
      if (s.result.error == 1) {
        formula_error(ui, s.result.message);
        return Walk::Escaped;
      }
      match = s.result.error == 0 && s.result.kind == ResultKind::TRUTH && s.result.number != 0;
    }
    if (match) {
      s.FOUNDANY = true;
      s.LASTMATCH = static_cast<float>(e);
      s.ENTRYKNOWN = true;
      s.DELETEDREC = false;
      click(ui);
      return Walk::Match;
    }
  }
}

// The first evaluation of a new search on entry CURENTRY; false when the criteria fail.
bool first_evaluation(Ui& ui, MainState& st) {
  SearchState& s = st.search;
  const FIELDTABLE& ft = ui.ho.FT;
  const Compiled& c = compile(s.cache, s.criteria, CTX_FIND, ft, CompileDefaults{});
  if (c.error != 0) {
    formula_error(ui, c.message);
    return false;
  }
  s.index_copy.prepare(ft, &c);
  const std::string_view key = read_entry(ui, st, st.CURENTRY, 0);
  s.index_copy.fill(key);
  s.on_index.record_number = s.pointer;
  s.on_index.index_copy = s.index_copy.values();
  s.on_index.first_of_search = true;
  s.on_index.now = ui.con.clock().now();
  evaluate(s.ev, c, s.on_index, s.result);
  s.on_index.first_of_search = false;
  if (s.result.error == 1) {
    formula_error(ui, s.result.message);
    return false;
  }
  s.screen = s.result.screen;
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
  s.STARTENTRY = static_cast<float>(
      std::clamp<int64_t>(static_cast<int64_t>(s.STARTENTRY), 1, std::max<int64_t>(last, 1)));
  st.CURENTRY = static_cast<int>(s.STARTENTRY);
  s.screen = Prescreen{};
  if (s.mode == BrowseMode::Criteria && last >= 1) {
    if (esc_waiting(ui) || !first_evaluation(ui, st)) return Walk::Escaped;
    const Prescreen& p = s.screen;
    if (s.FIRSTSEARCH && h.LASTSORTDIR == 1 && h.LASTSORTFIELD >= 1 &&
        p.SEEKFIELD == h.LASTSORTFIELD && !p.SEEKKEY.empty() &&
        binary_search(ui, st, p.SEEKKEY, p.SEEKFIELD)) {
      s.FIRSTSEARCH = false;
      // The entry found is checked like any other, so that a text that only begins like the
      // key (a number's digits) is not shown as a match; the walk from it still goes round once.
    }
  }
  return walk(ui, st, false);
}

void fill_line(Ui& ui, int row) {
  print_at(ui, row, 1, std::string(79, static_cast<char>(ui.ho.LINECHAR)), ui.ho.LABELCOLOR);
}

void command_line(Ui& ui, MainState& st) {
  const HANDOVER& h = ui.ho;
  fill_line(ui, 25);
  if (fb_active(st.search)) PRINTKEYS(ui, "<F>wrd  <B>ack  ", 25, 2, h.LABELCOLOR, h.VALUECOLOR);
  PRINTKEYS(ui, st.search.DELETEDREC ? "      <U>ndelete " : "<E>dit  <D>elete", 25, 18,
            h.LABELCOLOR, h.VALUECOLOR);
  PRINTKEYS(ui, "<N>ext  <P>rev  <R>e-search  <L>abel  <Esc>", 25, 36, h.LABELCOLOR, h.VALUECOLOR);
}

// The record screen for the record in the buffer, then the command line.
void show_record(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  SearchState& s = st.search;
  st.entry.ADDMODE = false;
  draw_record_page(ui, st);
  if (s.ENTRYKNOWN && fb_active(s)) show_entry_number(ui, st.CURENTRY, 2);
  if (s.DELETEDREC) print_at(ui, 24, 34, "Deleted Record", h.WARNCOLOR);
  command_line(ui, st);
}

// The record of entry e into the buffer, for display.
void load_entry(Ui& ui, MainState& st, int64_t e) {
  st.CURENTRY = static_cast<int>(e);
  st.search.ENTRYKNOWN = true;
  read_entry(ui, st, e, 0);
  const bool has = read_current_record(st);
  st.search.DELETEDREC = !has || record_deleted(ui, st);
}

void copy_to_last_values(Ui& ui, MainState& st) {
  const FIELDTABLE& ft = ui.ho.FT;
  for (int f = 1; f <= std::clamp<int>(ft.NFIELDS, 0, FIELDMAX); ++f) {
    const std::string t = st.dta->field(f);
    st.entry.LASTVALUES[static_cast<size_t>(f)] =
        ft.FTYPE[f] == TYPE_N || ft.FTYPE[f] == TYPE_F ? TRIM(t) : RTRIM(t);
  }
}

// CURENTRY for CURREC when it was reached by number; false (REINDEX set) when it has none.
bool know_entry(Ui& ui, MainState& st) {
  SearchState& s = st.search;
  if (s.ENTRYKNOWN) return true;
  const int64_t e = st.idx->find_entry(static_cast<int64_t>(st.entry.CURREC), ui.ho.RECCOUNT);
  if (e == 0) {
    ui.ho.REINDEX = true;
    return false;
  }
  st.CURENTRY = static_cast<int>(e);
  s.ENTRYKNOWN = true;
  return true;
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
  guarded(ui, st, Op::RecordRead, [&] {
    st.dta->read_record(static_cast<int64_t>(st.entry.CURREC));
    s.pointer = st.idx->read_entry(st.CURENTRY).pointer;
  });
  s.DELETEDREC = record_deleted(ui, st);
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

// The commands, until the browse ends.
BrowseEnd commands(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  SearchState& s = st.search;
  for (;;) {
    cursor_show(ui, false);
    const int k = WAITKEY(ui);
    const char c = key::extended(k) ? '\0' : static_cast<char>(key::upper(k));
    if (c == 'R') {
      s.STARTENTRY = static_cast<float>(st.CURENTRY);
      return BrowseEnd::Research;
    }
    if ((c == 'F' || c == ' ' || c == 'B') && fb_active(s)) {
      if (!next_match(ui, st, c == 'B' ? -1 : 1)) return BrowseEnd::FindScreen;
      if (s.WRAPPED) guarded(ui, st, Op::IndexRead, [&] { load_entry(ui, st, s.LASTMATCH); });
      show_record(ui, st);
      continue;
    }
    if (c == 'L' || (h.KEY_QUICKLABEL != 0 && k == h.KEY_QUICKLABEL)) {
      print_quick_label(ui, st);
      command_line(ui, st);
      continue;
    }
    if (k == key::ALT_A) {
      copy_to_last_values(ui, st);
      st.ADDREQ = true;
      return BrowseEnd::MainMenu;
    }
    if ((c == 'E' || c == 'D' || c == 'U') && !may_change(ui, st)) {
      command_line(ui, st);
      continue;
    }
    if (c == 'E' && !s.DELETEDREC && st.entry.CURREC >= 1) {
      if (!know_entry(ui, st)) return BrowseEnd::MainMenu;
      edit(ui, st);
      show_record(ui, st);
      continue;
    }
    if (h.KEY_COPYREC != 0 && k == h.KEY_COPYREC) {
      ui.kb.RECNOCLIP = number_text(static_cast<int64_t>(st.entry.CURREC));
      continue;
    }
    if (c == 'D' && !s.DELETEDREC && st.entry.CURREC >= 1) {
      if (!know_entry(ui, st)) return BrowseEnd::MainMenu;
      if (browse_message(ui, "Are you sure you want to DESTROY THIS RECORD (Y/N)? ") == 'Y') {
        const auto n = static_cast<int64_t>(st.entry.CURREC);
        const bool done = guarded(ui, st, Op::Other, [&] {
          const IndexEntry ie = st.idx->read_entry(st.CURENTRY);
          st.idx->write_entry(st.CURENTRY, -static_cast<float>(n), ie.key);
          st.dta->delete_record(n, h.DELMARK);
        });
        s.chunk_first = s.chunk_count = 0;
        if (done) {
          s.pointer = -static_cast<float>(n);
          s.DELETEDREC = true;
          print_at(ui, 24, 34, "Deleted Record", h.WARNCOLOR);
        }
      }
      show_record(ui, st);
      continue;
    }
    if (c == 'U' && s.DELETEDREC && st.entry.CURREC >= 1) {
      s.DELETEDREC = false;
      guarded(ui, st, Op::RecordRead,
              [&] { st.dta->read_record(static_cast<int64_t>(st.entry.CURREC)); });
      st.dta->undelete_buffer(h.DELMARK);
      st.FOP = 1;
      show_record(ui, st);
      if (!know_entry(ui, st)) return BrowseEnd::MainMenu;
      edit(ui, st);
      show_record(ui, st);
      continue;
    }
    if (c == 'N' || k == key::DOWN || c == 'P' || k == key::UP) {
      const int step = c == 'N' || k == key::DOWN ? 1 : -1;
      const int64_t last = reccount(ui);
      if (s.mode == BrowseMode::RecordNumber) {
        const int64_t n = static_cast<int64_t>(st.entry.CURREC) + step;
        if (n < 1 || n > last) {
          browse_message(ui, "Start or End of Database");
        } else {
          st.entry.CURREC = static_cast<float>(n);
          s.ENTRYKNOWN = false;
          guarded(ui, st, Op::RecordRead, [&] { st.dta->read_record(n); });
          s.DELETEDREC = record_deleted(ui, st);
        }
      } else {
        const int64_t e = int64_t{st.CURENTRY} + step;
        if (e < 1 || e > last) {
          browse_message(ui, "Start or End of Database");
        } else {
          show_entry_number(ui, e, 2);
          guarded(ui, st, Op::IndexRead, [&] { load_entry(ui, st, e); });
        }
      }
      show_record(ui, st);
      continue;
    }
    if (k == key::ESC) {
      copy_to_last_values(ui, st);
      s.STARTENTRY = static_cast<float>(st.CURENTRY);
      return BrowseEnd::FindScreen;
    }
    if ((k == key::PGDN && st.entry.PAGE < h.FT.NPAGES) || (k == key::PGUP && st.entry.PAGE > 1)) {
      set_page(ui, st, st.entry.PAGE + (k == key::PGDN ? 1 : -1));
      show_record(ui, st);
      continue;
    }
    error_beep(ui);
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
  st.CURENTRY = static_cast<int>(m);
  st.search.STARTENTRY = static_cast<float>(m);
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
    s.screen = Prescreen{};
    return walk(ui, st, false);
  });
}

BrowseEnd browse(Ui& ui, MainState& st) {
  if (!open_files(ui, st)) return BrowseEnd::FindScreen;
  EntryReader reader(ui, st.search);
  SearchState& s = st.search;
  set_page(ui, st, 1);
  // No search of this browse has been prepared: F and B judge each entry in full.
  s.screen = Prescreen{};
  if (s.ENTRYKNOWN)
    guarded(ui, st, Op::IndexRead, [&] { s.pointer = st.idx->read_entry(st.CURENTRY).pointer; });
  s.DELETEDREC = record_deleted(ui, st);
  show_record(ui, st);
  return commands(ui, st);
}

}  // namespace tc
