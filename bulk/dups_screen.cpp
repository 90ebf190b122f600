// Duplicates in this database, or against another: the key fields and the way they match, the
// search under a progress box, then the review list where records are looked at, deleted,
// undeleted or kept one of a group.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "bulk/changes.h"
#include "bulk/dups.h"
#include "bulk/program.h"
#include "bulk/remove.h"
#include "common/convert.h"
#include "common/dospath.h"
#include "common/files.h"
#include "common/header.h"
#include "common/journal.h"
#include "screens/file_question.h"
#include "screens/output_options.h"
#include "screens/progress.h"
#include "screens/record_page.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/field_panel.h"
#include "ui/keys.h"
#include "ui/name_list.h"
#include "ui/printer.h"
#include "ui/readdir.h"

namespace tc {

namespace {

constexpr int kFormCol = 30;    // the prompts of the form, right of the field list panel
constexpr int kAnswerCol = 55;  // where the answers are typed, past the longest prompt
// Key field k sits on rows 6, 8 and 10; in the two-database form the row just below each one (7,
// 9, 11) shows the paired field of the other database, because pair_field is given row + 1.
constexpr int kKeyRow = 6;      // key field k on row kKeyRow + 2 * k
// Row 12, just above, shows the E/S/W/F key letters for this question.
constexpr int kMatchRow = 13;
// Asked only when the match is First.
constexpr int kFirstRow = 14;
// Asked only in the two-database form; its A/N key letters go on row 15.
constexpr int kThereRow = 16;
// Row 1 holds the summary, row 2 the column heading and row 24 the keys, so the list has 20 rows.
constexpr int kListTop = 3, kListRows = 20;  // the review list's lines on rows 3 to 22
// List lines are printed from column 2, so 78 characters stay inside an 80-column screen.
constexpr int kLineWidth = 78;

// A DELMARK of 0 falls back to '~', the same default DupSource uses.
int16_t delmark_of(const HANDOVER& h) { return h.DELMARK != 0 ? h.DELMARK : '~'; }

// The other database, opened for reading only.
struct OtherDatabase {
  std::string name;
  FIELDTABLE ft;
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;
  int64_t count = 0;
  ~OtherDatabase() {
    if (dta) dta->close_data_file();
    if (idx) idx->close_index_file();
  }
};

// What the form asked.
struct DupsRequest {
  std::vector<int> fields;
  std::vector<int> there_fields;
  DupRule rule;
  bool not_there = false;
};

// Each entry point runs form, then search, then review. Any step that returns false ends the
// screen, and the record list and cursor exist only during review.
class DupsScreen {
 public:
  DupsScreen(Ui& ui, SrchState& st) : ui_(ui), h_(ui.ho), st_(st) {}

  void one() {
    DupsRequest r;
    // Esc on the form ends the screen before anything is read.
    if (!form(r, nullptr)) return;
    DupGroups g;
    if (!search(r, nullptr, g)) return;
    review(r, g);
  }

  void two() {
    OtherDatabase other;
    // The other database is opened before the form, so that key fields can be paired by name
    // against its table. Its destructor closes its files when two() returns or throws.
    if (!choose_other(other)) return;
    DupsRequest r;
    if (!form(r, &other)) return;
    DupGroups g;
    if (!search(r, &other, g)) return;
    review(r, g);
  }

 private:
  // --- the form ---

  void draw_form(const std::string& title, int panel) {
    CLEARSCREEN(ui_);
    BOX(ui_, 1, 20, 41, 3, h_.FRAMECOLOR, h_.BOXFRAME);
    print_at(ui_, 2, centre_col(static_cast<int>(title.size())), title, h_.MENUCOLOR);
    // The panel index counts pages, so page p starts at field row p * FIELDPANELROWS.
    draw_field_list_panel(ui_, h_.FT, h_.DTAFILE, panel * FIELDPANELROWS);
    PRINTKEYS(ui_, "<PgDn/PgUp> more fields  <Esc> to go back", 24, 20, h_.LABELCOLOR,
              h_.VALUECOLOR);
  }

  // One answer typed on the form; nullopt on Esc. PgDn/PgUp turn the panel's pages.
  std::optional<std::string> ask(int row, const std::string& prompt, int max,
                                 const std::string& allowed, int& panel) {
    // The prompt is printed once; turning the panel pages redraws only the panel and leaves the
    // typed line to be asked again.
    print_at(ui_, row, kFormCol, prompt, h_.LABELCOLOR);
    for (;;) {
      LineField f;
      f.row = row;
      f.col = kAnswerCol;
      f.max = max;
      f.allowed = allowed;
      f.end_keys = {key::PGDN, key::PGUP};
      cursor_show(ui_, true);
      const EditResult r = edit_line(ui_, f);
      if (r.key == key::ESC) return std::nullopt;
      if (r.key == key::PGDN || r.key == key::PGUP) {
        const int pages = field_panel_pages(h_.FT);
        // Adding pages - 1 modulo pages steps back one page: with 3 pages, PgUp on page 0 gives (0
        // + 2) % 3 = 2, and PgDn on page 2 gives 0.
        panel = (panel + (r.key == key::PGDN ? 1 : pages - 1)) % pages;
        draw_field_list_panel(ui_, h_.FT, h_.DTAFILE, panel * FIELDPANELROWS);
        continue;
      }
      // Both ends are trimmed, so an answer of only blanks comes back empty.
      return RTRIM(LTRIM(r.text));
    }
  }

  void refuse(const std::string& text) {
    error_beep(ui_);
    message_line(ui_, text + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
  }

  // Lowercase letters and the space are allowed as well, because dup_field ignores case and
  // blanks; digits let a field be given by number.
  std::string name_chars() const {
    return h_.LETTERS + h_.DIGITS + h_.NAMECHARS + " abcdefghijklmnopqrstuvwxyz";
  }

  bool form(DupsRequest& r, const OtherDatabase* other) {
    int panel = 0;
    draw_form(other ? "Duplicates in two databases" : "Duplicates in this database", panel);
    if (other) print_at(ui_, 4, kFormCol, "Other database: " + other->name, h_.VALUECOLOR);
    // At most DUP_KEYS_MAX key fields are asked for, and each is confirmed before the next one.
    for (size_t k = 0; k < DUP_KEYS_MAX; ++k) {
      const int row = kKeyRow + 2 * static_cast<int>(k);
      for (;;) {
        const auto a =
            ask(row, "Key field " + std::to_string(k + 1) + ":", 12, name_chars(), panel);
        if (!a) return false;
        // An empty answer ends the key list only after the first key. An empty first answer goes
        // to dup_field like any other answer and is refused when it gives 0.
        if (a->empty() && k > 0) {
          print_at(ui_, row, kAnswerCol, std::string(12, ' '), h_.LABELCOLOR);
          break;
        }
        const int f = dup_field(h_.FT, *a);
        if (f == 0) {
          refuse("There is no field " + (a->empty() ? std::string("named") : *a));
          continue;
        }
        // The 12-character answer area is blanked, then the field's name replaces whatever was
        // typed, such as a number.
        print_at(ui_, row, kAnswerCol, std::string(12, ' '), h_.LABELCOLOR);
        print_at(ui_, row, kAnswerCol, field_name(h_.FT, f), h_.ANSWERCOLOR);
        r.fields.push_back(f);
        break;
      }
      // The list grew only when a field was accepted. For example, an empty answer for key 2
      // leaves one field (1 < 2), so key 3 is never asked.
      if (r.fields.size() < k + 1) break;
      // Each key is paired right after it is accepted, so the field of the other database appears
      // on the row beneath it.
      if (other && !pair_field(r, *other, row + 1, panel)) return false;
    }
    PRINTKEYS(ui_, "<E>xactly  <S>ound  same <W>ords  <F>irst n", 12, kFormCol, h_.LABELCOLOR,
              h_.VALUECOLOR);
    for (;;) {
      const auto a = ask(kMatchRow, "Values match (E/S/W/F):", 1, "ESWFeswf", panel);
      if (!a) return false;
      // An empty answer means Exact; the allowed characters limit the rest to E, S, W or F in
      // either case.
      const char c = a->empty() ? 'E' : static_cast<char>(std::toupper(a->front()));
      r.rule.match = c == 'S'   ? DupMatch::Sound
                     : c == 'W' ? DupMatch::Words
                     : c == 'F' ? DupMatch::First
                                : DupMatch::Exact;
      // Only First needs a count. A refused count repeats the match question as well.
      if (c != 'F') break;
      const auto n = ask(kFirstRow, "Characters compared:", 3, h_.DIGITS, panel);
      if (!n) return false;
      // At most 3 digits are typed, so stoi cannot overflow; an empty answer gives 0, which is
      // refused below.
      r.rule.first = n->empty() ? 0 : std::stoi(*n);
      if (r.rule.first >= 1) break;
      refuse("Give the number of characters, 1 or more");
    }
    if (other) {
      PRINTKEYS(ui_, "<A> - also there   <N> - not there", kThereRow - 1, kFormCol, h_.LABELCOLOR,
                h_.VALUECOLOR);
      for (;;) {
        const auto a = ask(kThereRow, "Records here (A/N):", 1, "ANan", panel);
        if (!a) return false;
        // This question has no default, so an empty answer is asked again.
        if (a->empty()) continue;
        // Any answer but N (that is, A) keeps records that are also there.
        r.not_there = std::toupper(a->front()) == 'N';
        break;
      }
    }
    return true;
  }

  static std::string field_name(const FIELDTABLE& ft, int f) {
    // FNAME is indexed by field number, 1..NFIELDS, and the stored names carry trailing blanks.
    return RTRIM(ft.FNAME[static_cast<size_t>(f)]);
  }

  // The field of the other database compared with the last key field: the one of the same
  // name, else asked by number.
  bool pair_field(DupsRequest& r, const OtherDatabase& other, int row, int& panel) {
    // With one field given, pair_fields_by_name returns one entry, which is 0 when the other table
    // has no field of that name.
    const int f = pair_fields_by_name(h_.FT, {r.fields.back()}, other.ft).front();
    if (f != 0) {
      r.there_fields.push_back(f);
      print_at(ui_, row, kFormCol, "  there: " + field_name(other.ft, f), h_.VALUECOLOR);
      return true;
    }
    for (;;) {
      const auto a = ask(row, "  field there (number):", 3, h_.DIGITS, panel);
      if (!a) return false;
      const int n = a->empty() ? 0 : std::stoi(*a);
      if (n >= 1 && n <= other.ft.NFIELDS) {
        r.there_fields.push_back(n);
        // The name goes 4 columns past the answer, clear of up to 3 typed digits.
        print_at(ui_, row, kAnswerCol + 4, field_name(other.ft, n), h_.VALUECOLOR);
        return true;
      }
      refuse(other.name + " has fields 1 to " + std::to_string(other.ft.NFIELDS));
    }
  }

  // The other database from the data directory's list, by number, or a path typed; opened
  // for reading. false on Esc.
  bool choose_other(OtherDatabase& other) {
    std::array<std::string, MAXNAMES + 1> found;
    int count = 0;
    // READDIR fills found from index 1 to count, which is why the loop below starts at 1.
    srch_guard(ui_, st_, SrchOp::Read,
               [&] { READDIR(ui_, h_.DATAPATH + "*.HDR", found, count, ".HDR"); });
    std::vector<std::string> names;
    // The open database itself is kept out of the list.
    for (int i = 1; i <= count; ++i)
      if (found[static_cast<size_t>(i)] != h_.DBNAME)
        names.push_back(found[static_cast<size_t>(i)]);
    // The list is sorted before it is numbered, so a typed n picks names[n - 1], the n-th line
    // shown.
    std::sort(names.begin(), names.end());
    for (;;) {
      draw_list_frame(ui_);
      draw_numbered_names(ui_, names);
      PRINTKEYS(ui_, "Number of the other database, or its path, or <Esc>", 23, 3, h_.LABELCOLOR,
                h_.VALUECOLOR);
      cursor_show(ui_, true);
      LineField f;
      f.row = 23;
      f.col = 56;
      f.max = 22;
      f.allowed = file_name_chars(h_);
      const EditResult r = edit_line(ui_, f);
      if (r.key == key::ESC) return false;
      const std::string typed = RTRIM(LTRIM(r.text));
      if (typed.empty()) continue;
      std::string dos;
      // An answer made only of digits is taken as a list number; anything else is taken as a path.
      if (typed.find_first_not_of(h_.DIGITS) == std::string::npos) {
        // More digits than any list holds would overflow the conversion.
        const int n = typed.size() > 4 ? 0 : std::stoi(typed);
        if (n < 1 || n > static_cast<int>(names.size())) {
          refuse("There is no database " + typed + " in the list");
          continue;
        }
        other.name = names[static_cast<size_t>(n - 1)];
        dos = h_.DATAPATH + other.name;
      } else {
        dos = file_path_of(h_.DATAPATH, typed);
        // The .HDR ending is dropped so that dos is the base to which open_other appends .HDR,
        // .DTA and .IDX.
        if (dos.size() > 4 && dos.substr(dos.size() - 4) == ".HDR") dos.resize(dos.size() - 4);
        // The name shown is what follows the last backslash or colon, for example PEOPLE from a
        // path ending in \PEOPLE.
        const size_t slash = dos.find_last_of("\\:");
        other.name = slash == std::string::npos ? dos : dos.substr(slash + 1);
      }
      // A failed open has already shown its refusal, and the list is offered again.
      if (open_other(other, dos)) return true;
    }
  }

  bool open_other(OtherDatabase& other, const std::string& dos) {
    bool ok = false;
    srch_guard(ui_, st_, SrchOp::Read, [&] {
      const std::string hdr = host_path(ui_, dos + ".HDR");
      // A missing or unreadable header leaves ok false, and nothing is opened.
      if (!ui_.fs.exists(hdr) || !read_header(ui_.fs, hdr, other.ft)) return;
      other.dta = std::make_unique<DataFile>(ui_.fs, other.ft, host_path(ui_, dos + ".DTA"));
      other.dta->open_data_file(OpenMode::Read);
      HANDOVER count;
      other.dta->count_records(count);
      // The record count comes from the data file, not from a header field.
      other.count = whole_count(count.RECCOUNT);
      other.idx = std::make_unique<IndexFile>(ui_.fs, other.ft, host_path(ui_, dos + ".IDX"));
      other.idx->open_index_file(OpenMode::Read);
      // The open succeeds only when the index fits the record count, since the search reads
      // records in index order.
      ok = other.idx->fit(count.RECCOUNT) == IndexFit::fits;
    });
    if (!ok) refuse("Cannot read " + other.name + " as a sorted database");
    return ok;
  }

  // --- the search ---

  bool search(const DupsRequest& r, OtherDatabase* other, DupGroups& g) {
    const int64_t here = whole_count(h_.RECCOUNT);
    // The box total is both databases' record counts, matching the DupProgress total, which counts
    // both databases' entries.
    ProgressBox box(ui_, "Looking for duplicates", here + (other ? other->count : 0));
    // The box's answer is passed back, so a false from it stops the search.
    const DupProgressFn tick = [&](const DupProgress& p) { return box.tick(p.walked); };
    const DupSource src{h_.FT, *st_.dta, *st_.idx, here, delmark_of(h_)};
    srch_guard(ui_, st_, SrchOp::Read, [&] {
      if (other) {
        // The other database is always read with '~' as its deletion mark.
        const DupSource there{other->ft, *other->dta, *other->idx, other->count, '~'};
        g = compare_databases(src, r.fields, there, r.there_fields, r.rule, r.not_there, tick);
      } else {
        g = find_duplicates(src, r.fields, r.rule, tick);
      }
    });
    // Nothing found ends the screen. The message tells a stopped search apart, and in the
    // two-database case reports "No records", since groups of one count there too.
    if (g.records() == 0) {
      refuse(g.stopped ? "Stopped: no duplicates among the records looked at"
                       : (other ? "No records" : "No duplicates"));
      return false;
    }
    // A stopped search that found something is still reviewed, with a notice of how far it got.
    if (g.stopped)
      message_line(ui_, "Stopped after " + std::to_string(g.walked) + " records" + h_.MSGSUFFIX, 25,
                   h_.NOTICECOLOR);
    return true;
  }

  // --- the review list ---

  struct Line {
    // A separator has record 0; its group is the group that follows it.
    int64_t record = 0;  // 0: the separator between two groups
    size_t group = 0;
    bool deleted = false;
  };

  void make_lines(const DupGroups& g) {
    lines_.clear();
    for (size_t k = 0; k < g.groups(); ++k) {
      if (k > 0) lines_.push_back({0, k, false});
      for (const int64_t n : g.group(k)) lines_.push_back({n, k, false});
    }
  }

  // The columns: the record number, the key fields, then as many others as fit.
  void make_columns(const DupsRequest& r) {
    // Key columns always come first, whatever their width. The 8 counts the record-number column,
    // and each field takes up to 20 characters plus a space.
    columns_ = r.fields;
    int width = 8;
    for (const int f : columns_) width += std::min<int>(h_.FT.FLEN[static_cast<size_t>(f)], 20) + 1;
    for (int f = 1; f <= h_.FT.NFIELDS; ++f) {
      if (std::find(columns_.begin(), columns_.end(), f) != columns_.end()) continue;
      const int w = std::min<int>(h_.FT.FLEN[static_cast<size_t>(f)], 20) + 1;
      // Fields are added until the first one that would pass 70. For example, keys of length 30
      // and 10 use 8 + 21 + 11 = 40; a field of length 25 then brings it to 61, and one of length
      // 15 (77) stops the loop, so later, narrower fields are not tried.
      if (width + w > kLineWidth - 8) break;
      columns_.push_back(f);
      width += w;
    }
  }

  std::string heading() const {
    std::string s = " Record ";
    for (const int f : columns_) {
      const size_t w = static_cast<size_t>(std::min<int>(h_.FT.FLEN[static_cast<size_t>(f)], 20));
      std::string name = field_name(h_.FT, f).substr(0, w);
      // Each name is cut to its column width and padded with at least one blank, so the heading
      // lines up with text_of's columns.
      s += name + std::string(w - name.size() + 1, ' ');
    }
    return s;
  }

  std::string text_of(const Line& l) {
    if (l.record == 0) return std::string(kLineWidth, '-');
    std::string num = std::to_string(l.record);
    // The number is right-aligned in 7 characters plus a blank, the width of " Record ".
    std::string s = std::string(num.size() < 7 ? 7 - num.size() : 0, ' ') + num + " ";
    // Reading moves st_.dta's current record, so each line reads its own record again.
    st_.dta->read_record(l.record);
    for (const int f : columns_) {
      const size_t w = static_cast<size_t>(std::min<int>(h_.FT.FLEN[static_cast<size_t>(f)], 20));
      s += st_.dta->field(f).substr(0, w) + " ";
    }
    if (l.deleted) s += "deleted";
    // The line is padded or cut to exactly 78 characters, so it overwrites the whole row.
    s.resize(kLineWidth, ' ');
    return s;
  }

  void draw_list(const DupGroups& g) {
    CLEARSCREEN(ui_);
    cursor_show(ui_, false);
    print_at(ui_, 1, 1, std::string(80, ' '), h_.STATUSCOLOR);
    const std::string title = g.summary();
    print_at(ui_, 1, centre_col(static_cast<int>(title.size())), title, h_.STATUSCOLOR);
    print_at(ui_, 2, 1, heading().substr(0, kLineWidth), h_.VALUECOLOR);
    for (int i = 0; i < kListRows; ++i) {
      const size_t n = top_ + static_cast<size_t>(i);
      if (n >= lines_.size()) break;
      std::string t;
      // Each shown line is read inside srch_guard, so a file error while painting is handled as
      // for any other read.
      srch_guard(ui_, st_, SrchOp::Read, [&] { t = text_of(lines_[n]); });
      // The cursor line is highlighted in the status colour.
      print_at(ui_, kListTop + i, 2, t, n == at_ ? h_.STATUSCOLOR : h_.LABELCOLOR);
    }
    PRINTKEYS(ui_,
              "<Enter> show <D>elete <U>ndelete <K>eep one <PgDn/PgUp> group <P>rint <Esc> end", 24,
              1, h_.LABELCOLOR, h_.VALUECOLOR);
  }

  // The cursor on a record line, the list scrolled to show it.
  void settle_view() {
    if (at_ < top_) top_ = at_;
    // The view scrolls only as far as needed to keep the cursor within the 20 rows.
    if (at_ >= top_ + kListRows) top_ = at_ - kListRows + 1;
  }

  void move(int step) {
    size_t n = at_;
    for (;;) {
      // Stopping at 0 keeps the unsigned index from wrapping around.
      if (step < 0 && n == 0) return;
      n = step < 0 ? n - 1 : n + 1;
      if (n >= lines_.size()) return;
      if (lines_[n].record != 0) break;
    }
    at_ = n;
  }

  void move_group(int step) {
    const size_t g = lines_[at_].group;
    if (step < 0 && g == 0) return;
    const size_t want = step < 0 ? g - 1 : g + 1;
    // The cursor goes to the first record line of the neighbouring group; on the last group no
    // line matches and it stays put.
    for (size_t n = 0; n < lines_.size(); ++n)
      if (lines_[n].group == want && lines_[n].record != 0) {
        at_ = n;
        return;
      }
  }

  // The record on its painted screen, as tc-main shows it; PgDn and PgUp turn its pages, any
  // other key goes back to the list.
  void show_record(int64_t record) {
    srch_guard(ui_, st_, SrchOp::Read, [&] { st_.dta->read_record(record); });
    const RecordPages pg = record_pages(h_.FT);
    // The shown page is at least 1.
    int page = std::max(1, pg.first());
    cursor_show(ui_, false);
    for (;;) {
      CLEARSCREEN(ui_);
      put_page_text(ui_, 1, 36, h_.DBNAME + " ", h_.VALUECOLOR);
      put_page_text(ui_, 1, 61, "Record # ", h_.LABELCOLOR);
      std::string number = std::to_string(record);
      if (number.size() < 8) number.insert(0, 8 - number.size(), ' ');
      put_page_text(ui_, 1, 70, number, h_.VALUECOLOR);
      put_page_text(ui_, 2, 62, "Page: " + std::to_string(page), h_.STATUSCOLOR);
      draw_page_labels(ui_, page);
      // A page shows the fields offset + 1 through offset + count.
      for (int g = pg.offset[page] + 1; g <= pg.offset[page] + pg.count[page]; ++g)
        draw_field_value(ui_, g, st_.dta->field(g), h_.VALUECOLOR);
      PRINTKEYS(ui_, "<PgDn/PgUp> page   any other key back to the list", 25, 16, h_.LABELCOLOR,
                h_.VALUECOLOR);
      const int k = WAITKEY(ui_);
      // Any key other than PgDn or PgUp returns; a 0 from next or previous leaves the page as it
      // is.
      const int to = k == key::PGDN ? pg.next(page) : k == key::PGUP ? pg.previous(page) : -1;
      if (to < 0) return;
      if (to > 0) page = to;
    }
  }

  // Deletes (or undeletes) records through a change run and its journal; false when it did not
  // happen.
  bool change(const std::vector<int64_t>& records, bool undelete) {
    // The lock is checked before any file is closed, so a refused change leaves everything open as
    // it was.
    if (!st_.lock.may_change()) {
      refuse("This session may only look at " + h_.DBNAME);
      return false;
    }
    const ImportPaths paths = run_journal_files(ui_);
    bool done = false;
    // The read-only files are closed so they can be opened again for writing inside the guard.
    st_.close_files();
    try {
      srch_guard(ui_, st_, SrchOp::Write, [&] {
        st_.dta->open_data_file(OpenMode::ReadWrite);
        st_.idx->open_index_file(OpenMode::ReadWrite);
        // Both change kinds are built, but only the one chosen through how is given to the run;
        // Undeletion works with a scratch data file at the journal's data path.
        Deletion del(delmark_of(h_), h_.FT.NFIELDS >= 1);
        DataFile scratch(ui_.fs, h_.FT, paths.data);
        Undeletion undel(scratch, delmark_of(h_));
        RecordChange& how = undelete ? static_cast<RecordChange&>(undel) : del;
        ChangeRun run(ui_.fs, h_, *st_.dta, *st_.idx, paths, "ALL", {}, how);
        // The run is limited to the listed records.
        run.only(records);
        run.run_all();
        // done is set only when run_all finished inside the guard.
        done = true;
      });
    } catch (const BackToSrchMenu&) {
      reopen();
      throw;
    }
    reopen();
    // A change that did not happen leaves st_.changed as it was.
    if (done) st_.changed = true;
    return done;
  }

  void reopen() {
    st_.close_files();
    srch_guard(ui_, st_, SrchOp::Open, [&] {
      st_.dta->open_data_file(OpenMode::Read);
      st_.idx->open_index_file(OpenMode::Read);
    });
  }

  void keep_one() {
    // The record under the cursor is kept; only its group's other records that are not yet deleted
    // are changed.
    const Line& kept = lines_[at_];
    std::vector<int64_t> others;
    for (const Line& l : lines_)
      if (l.group == kept.group && l.record != 0 && l.record != kept.record && !l.deleted)
        others.push_back(l.record);
    if (others.empty()) {
      refuse("The other records of this group are deleted already");
      return;
    }
    const std::string q = "Delete the other " + std::to_string(others.size()) +
                          (others.size() == 1 ? " record" : " records") + " of this group (Y/N)? ";
    const int k = message_line(ui_, q, 25, h_.WARNCOLOR);
    // A key for which key::extended is true, or any letter but Y, cancels.
    if (key::extended(k) || std::toupper(k) != 'Y') return;
    if (!change(others, false)) return;
    for (Line& l : lines_)
      if (l.group == kept.group && l.record != 0 && l.record != kept.record) l.deleted = true;
  }

  // The list to a printer port or a disk file, chosen on Output Options.
  void print_list(const DupGroups& g) {
    OutputSettings s;
    s.dest_prompt = "Write to <P>rinter or <D>isk";
    s.letters = "PD";
    // Disk is the default, and the offered file name is the base name with .DUP.
    s.dest = 'D';
    OutputFile file;
    file.offered = h_.BASENAME + ".DUP";
    s.files = {file};
    if (!edit_output_options(ui_, s)) return;
    // The output is the summary, a blank line, the heading and then every list line, with
    // separators as rows of dashes.
    std::vector<std::string> lines = {g.summary(), "", RTRIM(heading())};
    srch_guard(ui_, st_, SrchOp::Read, [&] {
      // Every record in the list is read again to build its line.
      for (const Line& l : lines_) lines.push_back(RTRIM(text_of(l)));
    });
    if (s.dest == 'P') {
      print_lines(lines);
      message_line(ui_,
                   printed_message("LPT" + std::to_string(h_.PRNPORT + 1),
                                   sink_name(h_, h_.PRNPORT), 79 - h_.MSGSUFFIX.size()) +
                       h_.MSGSUFFIX,
                   25, h_.NOTICECOLOR);
      return;
    }
    std::string out;
    // Each line ends with CR LF.
    for (const std::string& line : lines) out += line + "\r\n";
    const std::string& path = s.files[0].name;
    srch_guard(ui_, st_, SrchOp::Write,
               [&] { write_file_atomic(ui_.fs, host_path(ui_, path), out, OP_RECORD_WRITE); });
    message_line(ui_, "The list is in " + path + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
  }

  // One printer job: the initialization string, the lines, a form feed. A printer not ready may
  // be corrected and the whole job is sent again; Esc gives up.
  void print_lines(const std::vector<std::string>& lines) {
    const int port = h_.PRNPORT;
    // A printer that feeds lines itself gets only CR, so lines are not double-spaced.
    const std::string end = h_.PRNAUTOLF ? "\r" : "\r\n";
    begin_print_job(ui_, port);
    for (const char c : h_.PRNINIT) PRINTCHAR(ui_, static_cast<unsigned char>(c), port);
    for (const std::string& line : lines) {
      print_text(ui_, line, port);
      for (const char c : end) PRINTCHAR(ui_, static_cast<unsigned char>(c), port);
    }
    PRINTCHAR(ui_, '\f', port);
    // Sending empties the job even when it fails: a retry sends the same job again.
    const std::string job = ui_.print_jobs[static_cast<size_t>(port)];
    for (;;) {
      try {
        ui_.print_jobs[static_cast<size_t>(port)] = job;
        end_print_job(ui_, port);
        return;
      } catch (const TcError& e) {
        // Errors other than a printer fault are thrown again inside srch_guard and handled as the
        // screen handles other errors.
        if (e.number() != ERR_DEVICE_FAULT && e.number() != ERR_DEVICE_UNAVAILABLE) {
          srch_guard(ui_, st_, SrchOp::Other, [&] { throw; });
          return;
        }
        error_beep(ui_);
        if (message_line(ui_, "Printer not ready, correct" + h_.MSGSUFFIX, 25, h_.NOTICECOLOR) ==
            key::ESC) {
          begin_print_job(ui_, port);
          return;
        }
      }
    }
  }

  void review(const DupsRequest& r, const DupGroups& g) {
    make_lines(g);
    make_columns(r);
    at_ = top_ = 0;
    for (;;) {
      settle_view();
      draw_list(g);
      const int k = WAITKEYUP(ui_);
      // A reference to the cursor line, so D and U can update its deleted mark once the change
      // succeeds.
      Line& l = lines_[at_];
      switch (k) {
        case key::ESC:
          return;
        case key::UP:
          move(-1);
          break;
        case key::DOWN:
          move(1);
          break;
        case key::PGDN:
          move_group(1);
          break;
        case key::PGUP:
          move_group(-1);
          break;
        case key::ENTER:
          // The cursor only ever rests on record lines, so l.record is never 0 here.
          show_record(l.record);
          break;
        case 'D':
          if (l.deleted)
            error_beep(ui_);
          else if (change({l.record}, false))
            l.deleted = true;
          break;
        case 'U':
          if (!l.deleted)
            error_beep(ui_);
          else if (change({l.record}, true))
            l.deleted = false;
          break;
        case 'K':
          keep_one();
          break;
        case 'P':
          print_list(g);
          break;
        default:
          error_beep(ui_);
      }
    }
  }

  Ui& ui_;
  HANDOVER& h_;
  SrchState& st_;
  std::vector<Line> lines_;
  std::vector<int> columns_;
  // at_ is the cursor's index in lines_, and top_ is the index of the first line shown.
  size_t at_ = 0, top_ = 0;
};

}  // namespace

void dups_screen(Ui& ui, SrchState& st) { DupsScreen(ui, st).one(); }
void dups_two_screen(Ui& ui, SrchState& st) { DupsScreen(ui, st).two(); }

}  // namespace tc
