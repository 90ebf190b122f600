// Record entry: Add New Records, the record screen's pages and edit loop, masked and date fields,
// formula fields, and the save with its index entry.
#include "main/entry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "common/datafile.h"
#include "common/datetime.h"
#include "common/errors.h"
#include "common/indexfile.h"
#include "engine/format.h"
#include "engine/formula_field.h"
#include "main/attention.h"
#include "main/ctc.h"
#include "main/macrosetup.h"
#include "main/open.h"
#include "main/quicklabels.h"
#include "screens/record_page.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

namespace {

constexpr int kShownMax = kRecordShownMax;
constexpr int kValueGap = kRecordValueGap;
constexpr char kUpArrow = 24, kDownArrow = 25;
const std::string kAddLegend = std::string("<Ctrl-R>eplicate  <") + kUpArrow + ">up  <" +
                               kDownArrow + ">down  <F10> SAVE RECORD  <Esc> Exit";

void put_text(Ui& ui, int row, int col, const std::string& text, int attr) {
  put_page_text(ui, row, col, text, attr);
}

bool numeric(int16_t type) { return type == TYPE_N || type == TYPE_F; }
bool masked(int16_t type) { return type == TYPE_D || type == TYPE_U; }

bool has_formula(const FIELDTABLE& ft, int g) {
  return (ft.FTYPE[g] == TYPE_F || ft.FTYPE[g] == TYPE_T) && !ft.FMASK[g].empty();
}

// FMASK padded with blanks (input positions) to the field's length.
std::string field_mask(const FIELDTABLE& ft, int g) {
  std::string m = ft.FMASK[g];
  m.resize(static_cast<size_t>(std::max<int16_t>(ft.FLEN[g], 0)), ' ');
  return m;
}

// A masked field whose mask is all literals: there is nothing to type in it.
bool no_input_mask(const FIELDTABLE& ft, int g) {
  return masked(ft.FTYPE[g]) && field_mask(ft, g).find(' ') == std::string::npos;
}

using Pages = RecordPages;

Pages pages_of(const FIELDTABLE& ft) { return record_pages(ft); }

int page_index(int page) { return std::clamp(page, 1, SCREENPAGES); }

std::string space_text(double bytes) {
  if (bytes > 10000) return " " + std::to_string(static_cast<int64_t>(bytes / 1000)) + "K";
  return " " + std::to_string(static_cast<int64_t>(bytes));
}

// Free bytes where the data file lives; the data drive's when the file's place cannot be asked.
double free_space(Ui& ui) {
  try {
    return static_cast<double>(ui.fs.free_bytes(host_path(ui, ui.ho.DTAFILE)));
  } catch (const TcError&) {
  }
  const char letter = drives_of(ui.ho).drive_of(ui.ho.DATAPATH);
  return DISKFREE(ui, letter - 'A' + 1);
}

// Less than ten records of room: true when the user goes on with Enter, false for Esc.
bool space_warning(Ui& ui) {
  HANDOVER& h = ui.ho;
  error_beep(ui);
  error_beep(ui);
  CLEARSCREEN(ui);
  BOX(ui, 10, 10, 60, 5, h.FRAMECOLOR, true);
  cursor_show(ui, false);
  put_text(ui, 11, 36, "WARNING...", h.MENUCOLOR);
  put_text(ui, 12, 16, "There is disk space left for less than 10 records", h.MENUCOLOR);
  put_text(ui, 13, 19, "Press <Enter> to continue or <Esc> to cancel", h.MENUCOLOR);
  for (;;) {
    const int k = WAITKEY(ui);
    if (k == key::ENTER) return true;
    if (k == key::ESC) return false;
    error_beep(ui);
  }
}

void draw_legend(Ui& ui, bool adding) {
  const HANDOVER& h = ui.ho;
  if (adding) {
    put_text(ui, 25, 1, std::string(79, static_cast<char>(h.LINECHAR)), h.LABELCOLOR);
    PRINTKEYS(ui, kAddLegend, 25, 3, h.LABELCOLOR, h.VALUECOLOR);
  } else {
    put_text(ui, 25, 16, "Please enter changes...then ", h.LABELCOLOR);
    PRINT_VALUE(ui, "<F10>");
    PRINT_LABEL(ui, " when finished");
  }
}

// Row 25 after a message line took it over.
void restore_legend(Ui& ui, bool adding) {
  put_text(ui, 25, 1, std::string(Screen::kCols, ' '), ui.ho.LABELCOLOR);
  draw_legend(ui, adding);
}

void show_value(Ui& ui, int g, const std::string& text) {
  draw_field_value(ui, g, text, ui.ho.VALUECOLOR);
}

void draw_values(Ui& ui, MainState& st) {
  const FIELDTABLE& ft = ui.ho.FT;
  const Pages pg = pages_of(ft);
  const int page = page_index(st.entry.PAGE);
  const bool deleted = st.dta->is_deleted(ui.ho.DELMARK);
  for (int g = pg.offset[page] + 1; g <= pg.offset[page] + pg.count[page]; ++g) {
    const std::string text =
        deleted ? std::string(static_cast<size_t>(std::max<int16_t>(ft.FLEN[g], 0)), ' ')
                : st.dta->field(g);
    show_value(ui, g, text);
  }
}

// The page again inside the edit loop, with the free space while adding.
void redraw(Ui& ui, MainState& st) {
  draw_record_page(ui, st);
  if (st.entry.ADDMODE) put_text(ui, 2, 2, "Disk space:" + st.entry.DISKSPACE, ui.ho.STATUSCOLOR);
}

// One formula field computed against the buffer, with its notice and message on the screen.
FormulaFieldOutcome compute_one(Ui& ui, MainState& st, int g) {
  HANDOVER& h = ui.ho;
  EntryState& e = st.entry;
  const FormulaFormat format = formula_format_defaults(h);
  EvalInput in;
  in.record = st.dta->record();
  in.record_number = st.cursor.record;
  in.now = ui.con.clock().now();
  FormulaFieldHooks hooks;
  hooks.calculating = [&](bool on) {
    if (on)
      put_text(ui, 24, 34, "Calculating...", h.VALUECOLOR);
    else
      put_text(ui, 24, 34, std::string(14, ' '), h.LABELCOLOR);
  };
  hooks.message = [&](const std::string& m) {
    message_line(ui, m, 25, h.NOTICECOLOR);
    restore_legend(ui, e.ADDMODE);
  };
  return compute_formula_field(g, h.FT, format, e.ADDMODE, h.MSGSUFFIX, e.cache, e.ev, in, hooks);
}

// Computes every formula field of the buffer before a save (ADD ONLY formulas only while adding).
void compute_formula_fields(Ui& ui, MainState& st) {
  const FIELDTABLE& ft = ui.ho.FT;
  for (int g = 1; g <= ft.NFIELDS && g <= FIELDMAX; ++g) {
    if (!has_formula(ft, g)) continue;
    const FormulaFieldOutcome out = compute_one(ui, st, g);
    if (out.store) st.dta->set_field(g, RTRIM(out.text));
  }
}

// Writes the index entry and the record, both or neither; false when the trap let the program go
// on unsaved.
bool save(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  EntryState& e = st.entry;
  if (h.SOUNDON) {
    ui.con.tone(600, 1);
    ui.con.tone(800, 1);
  }
  const int64_t n = st.cursor.record;
  // Only an index that does not fit the data file names a slot past its end; writing there would
  // grow the file over a gap of records that were never entered.
  const int64_t next = whole_count(h.RECCOUNT) + 1;
  if (n > next || st.cursor.entry > next || (!e.ADDMODE && n == next)) {
    h.REINDEX = true;
    return false;
  }
  return guarded(ui, st, Op::RecordWrite, [&] {
    const EntryWrite entry{st.cursor.entry, build_key(h.FT, st.dta->record())};
    st.dta->save_record(n, h, *st.idx, &entry);
  });
}

// Walks the record screen's fields: FOP on PAGE, OFFSET kept with it.
class FieldWalk {
 public:
  FieldWalk(Ui& ui, MainState& st) : ui_(ui), st_(st), e_(st.entry), pg_(pages_of(ui.ho.FT)) {}

  int current() const { return e_.OFFSET + st_.FOP; }

  void go(int page, int fop, bool redraw_anyway) {
    const bool moved = page != e_.PAGE;
    e_.PAGE = page;
    e_.OFFSET = pg_.offset[page];
    st_.FOP = fop;
    if (moved || redraw_anyway) redraw(ui_, st_);
  }

  // Down, Enter: after the last field of the record back to page 1, redrawn.
  void next() {
    if (st_.FOP < pg_.count[e_.PAGE]) {
      ++st_.FOP;
      return;
    }
    const int np = pg_.next(e_.PAGE);
    go(np != 0 ? np : pg_.first(), 1, true);
  }

  // Up: back over formula types (F, T) and masks without an input position, which would only
  // send the cursor forward again; from the first field of the first page to its last field.
  void previous() {
    const FIELDTABLE& ft = ui_.ho.FT;
    auto [page, fop] = step_back(e_.PAGE, st_.FOP);
    const auto one_step = std::make_pair(page, fop);
    int tries = 0;
    while (skipped_by_up(ft, pg_.offset[page] + fop) && tries++ < ft.NFIELDS)
      std::tie(page, fop) = step_back(page, fop);
    if (skipped_by_up(ft, pg_.offset[page] + fop)) std::tie(page, fop) = one_step;
    go(page, fop, false);
  }

  void home() { st_.FOP = 1; }
  void end() { st_.FOP = pg_.count[e_.PAGE]; }

  // PgDn, PgUp: false when there is no such page.
  bool page_down() { return to_page(pg_.next(e_.PAGE)); }
  bool page_up() { return to_page(pg_.previous(e_.PAGE)); }

 private:
  static bool skipped_by_up(const FIELDTABLE& ft, int g) {
    return ft.FTYPE[g] == TYPE_F || ft.FTYPE[g] == TYPE_T || no_input_mask(ft, g);
  }

  std::pair<int, int> step_back(int page, int fop) const {
    if (fop > 1) return {page, fop - 1};
    const int pp = pg_.previous(page);
    if (pp != 0) return {pp, pg_.count[pp]};
    return {page, pg_.count[page]};
  }

  bool to_page(int page) {
    if (page == 0) return false;
    go(page, 1, true);
    return true;
  }

  Ui& ui_;
  MainState& st_;
  EntryState& e_;
  Pages pg_;
};

// Shows an edited field's new text the way the page shows values.
void show_edited(Ui& ui, int g, const std::string& text) {
  const FIELDTABLE& ft = ui.ho.FT;
  const int flen = std::max<int16_t>(ft.FLEN[g], 0);
  // The editor's "+" beyond a scrolled window goes.
  if (flen > kShownMax - 1) put_text(ui, ft.FROW[g], ft.FCOL[g] + 73, " ", ui.ho.LABELCOLOR);
  std::string shown = text;
  shown.resize(static_cast<size_t>(flen), ' ');
  if (shown.size() > static_cast<size_t>(kShownMax)) shown.resize(kShownMax);
  put_text(ui, ft.FROW[g], ft.FCOL[g] + kValueGap, shown, ui.ho.VALUECOLOR);
}

bool is_key(int k, int role) { return role != 0 && k == role; }

}  // namespace

void draw_record_page(Ui& ui, MainState& st) {
  const HANDOVER& h = ui.ho;
  const EntryState& e = st.entry;
  const int page = page_index(e.PAGE);
  CLEARSCREEN(ui);
  put_text(ui, 2, centre_col(static_cast<int>(e.SCREENTITLE.size())), e.SCREENTITLE, h.STATUSCOLOR);
  put_text(ui, 2, 62, "Page: " + std::to_string(e.PAGE), h.STATUSCOLOR);
  put_text(ui, 2, 71, "Col:", h.STATUSCOLOR);
  put_text(ui, 1, 52, e.ADDMODE ? "  Adding" : "Changing", h.LABELCOLOR);
  put_text(ui, 1, 61, "Record # ", h.LABELCOLOR);
  std::string number = st.cursor.number_text();
  if (number.size() < 8) number.insert(0, 8 - number.size(), ' ');
  PRINT_VALUE(ui, number);
  put_text(ui, 1, 36, h.DBNAME + " ", h.VALUECOLOR);
  draw_legend(ui, e.ADDMODE);
  draw_page_labels(ui, page);
  if (!st.dta) return;
  draw_values(ui, st);
  if (st.dta->is_deleted(h.DELMARK)) put_text(ui, 24, 34, "Deleted Record", h.WARNCOLOR);
}

bool check_date(Ui& ui, const std::string& text) {
  if (valid_date_text(text)) return true;
  const HANDOVER& h = ui.ho;
  const Pos cursor = ui.scr().cursor;
  put_text(ui, 24, 1, std::string(79, ' '), h.LABELCOLOR);
  put_text(ui, 24, 19, "You entered an Invalid Date" + h.MSGSUFFIX, h.NOTICECOLOR);
  WAITKEY(ui);
  put_text(ui, 24, 1, std::string(79, ' '), h.LABELCOLOR);
  ui.scr().cursor = cursor;
  return false;
}

namespace {

// The editor of date and mask fields. The mask is the field's mask padded with blanks (the input
// positions) to its length; the field gives the place, the text, the allowed characters, the
// record field and the record screen's switches (auto_advance, show_column, label_key). run()
// gives the new text (empty for an untouched field), or the field's text itself after Esc.
class MaskEdit {
 public:
  // last_value: the field's last accepted text, which the replicate key brings back.
  MaskEdit(Ui& ui, const LineField& f, const std::string& mask, const std::string& last_value)
      : ui_(ui),
        h_(ui.ho),
        f_(f),
        mask_(mask),
        last_value_(last_value),
        date_(f.field_no >= 1 && f.field_no < FIELDSLOTS && ui.ho.FT.FTYPE[f.field_no] == TYPE_D),
        blank_form_(mask.size(), ' ') {
    for (size_t i = 0; i < mask_.size(); ++i) {
      if (mask_[i] == ' ')
        inputs_.push_back(i);
      else if (mask_[i] != '@')
        blank_form_[i] = mask_[i];
    }
    w_ = blank_form_;
    for (size_t i : inputs_)
      if (i < f_.text.size()) w_[i] = f_.text[i];
  }

  EditResult run() {
    if (inputs_.empty()) return {w_};
    show_all();
    cursor_show(ui_, true);
    for (;;) {
      if (f_.show_column)
        put_text(ui_, 2, 75, " " + std::to_string(inputs_[at_] + 1) + "  ", h_.STATUSCOLOR);
      SETCURSOR(ui_, f_.row, f_.col + static_cast<int>(inputs_[at_]));
      key_ = WAITKEY(ui_);
      if (key_ == key::ESC) return {f_.text, 0, key_};
      if (!on_key(key_)) continue;
      w_.resize(mask_.size(), ' ');
      if (w_.find_first_not_of(' ') == std::string::npos || w_ == blank_form_) return {{}, 0, key_};
      if (date_ && !check_date(ui_, w_)) continue;
      return {w_, 0, key_};
    }
  }

 private:
  // True when the key ends the edit.
  bool on_key(int k) {
    if (f_.label_key && is_key(k, h_.KEY_QUICKLABEL)) return true;
    if (is_key(k, h_.KEY_REPLICATE)) return replicate();
    if (is_key(k, h_.KEY_CLEAR)) return clear();
    if (is_key(k, h_.KEY_COPYFIELD)) {
      ui_.kb.FIELDCLIP = w_;
      return false;
    }
    if (!key::extended(k) && k >= 1 && k <= 255 &&
        f_.allowed.find(static_cast<char>(k)) != std::string::npos)
      return type(static_cast<char>(k));
    return motion(k);
  }

  bool replicate() {
    w_ = last_value_;
    w_.resize(mask_.size(), ' ');
    show_all();
    return true;
  }

  bool clear() {
    w_ = blank_form_;
    at_ = 0;
    show_all();
    return false;
  }

  bool type(char c) {
    w_[inputs_[at_]] = c;
    show_at_cursor();
    return forward();
  }

  bool motion(int k) {
    switch (k) {
      case key::DEL:
        blank_at_cursor();
        return false;
      case key::BACKSPACE:
        blank_at_cursor();
        if (at_ > 0) --at_;
        return false;
      case key::LEFT:
        if (at_ > 0) --at_;
        return false;
      case key::RIGHT:
        return forward();
      case key::END:
        at_ = inputs_.size() - 1;
        return false;
      case key::ENTER:
      case key::DOWN:
      case key::TAB:
      case key::SHIFT_TAB:
      case key::UP:
      case key::F10:
      case key::PGUP:
      case key::PGDN:
        return true;
      default:
        return is_key(k, h_.KEY_SAVE);
    }
  }

  // Moves to the next input position; true when that ends the edit (past the last one).
  bool forward() {
    if (at_ + 1 < inputs_.size()) {
      ++at_;
      return false;
    }
    if (f_.auto_advance) {
      key_ = key::ENTER;
      return true;
    }
    error_beep(ui_);
    return false;
  }

  void blank_at_cursor() {
    w_[inputs_[at_]] = ' ';
    show_at_cursor();
  }

  void show_at_cursor() {
    put_text(ui_, f_.row, f_.col + static_cast<int>(inputs_[at_]), std::string(1, w_[inputs_[at_]]),
             h_.ANSWERCOLOR);
  }

  void show_all() { put_text(ui_, f_.row, f_.col, w_, h_.ANSWERCOLOR); }

  Ui& ui_;
  const HANDOVER& h_;
  const LineField f_;
  const std::string mask_;
  const std::string& last_value_;
  const bool date_;
  std::string blank_form_;      // the literals of the mask, blanks elsewhere
  std::vector<size_t> inputs_;  // the input positions of the mask
  std::string w_;               // the text as edited
  size_t at_ = 0;               // the cursor, as an index into inputs_
  int key_ = 0;                 // the key that ended the edit (Enter after an automatic advance)
};

// The edit loop of one record, on the record in st.dta's buffer: the field walk over its pages,
// the editor's context for every field of the record, and the record as it was for Esc.
class RecordScreen {
 public:
  RecordScreen(Ui& ui, MainState& st)
      : ui_(ui),
        st_(st),
        h_(ui.ho),
        ft_(ui.ho.FT),
        e_(st.entry),
        pg_(pages_of(ui.ho.FT)),
        nfields_(std::clamp<int>(ui.ho.FT.NFIELDS, 0, FIELDMAX)),
        walk_(ui, st) {
    hooks_.page_count = pg_.last;
    hooks_.last_value = [this](int f) {
      return f >= 0 && f < FIELDSLOTS ? e_.LASTVALUES[static_cast<size_t>(f)] : std::string();
    };
    hooks_.record_number_text = [this] { return " " + st_.cursor.number_text(); };
    context_.show_column = e_.ADDMODE;
    context_.label_key = true;
    context_.find_key = e_.ADDMODE;
    context_.field_key = true;
    context_.auto_advance = h_.AUTOADVANCE;
    context_.hooks = &hooks_;
  }
  // The context points at the hooks.
  RecordScreen(const RecordScreen&) = delete;
  RecordScreen& operator=(const RecordScreen&) = delete;

  EntryEnd run() {
    e_.AUTOSAVED = false;
    if (!st_.dta || !st_.idx || nfields_ < 1 || pg_.first() == 0) return EntryEnd::Escaped;
    before_ = st_.dta->record();
    if (e_.ADDMODE) {
      if (!start_adding()) return EntryEnd::Escaped;
      redraw(ui_, st_);
    } else {
      start_changing();
    }
    int computed = 0;  // consecutive visits without an edit
    for (;;) {
      const int g = walk_.current();
      if (fill_unedited(g)) {
        // Once round the whole record without a field to type in: saved as it stands.
        if (++computed > nfields_) return save_unedited();
        walk_.next();
        continue;
      }
      computed = 0;
      if (const std::optional<EntryEnd> end = edit(g)) return *end;
    }
  }

 private:
  // The first field of the first page, once the free space is known; false after Esc on the
  // warning of too little room.
  bool start_adding() {
    e_.PAGE = pg_.first();
    st_.FOP = 1;
    e_.OFFSET = pg_.offset[e_.PAGE];
    const double space = free_space(ui_);
    if (space < 10.0 * ft_.RECLEN && !space_warning(ui_)) return false;
    e_.DISKSPACE = space_text(space);
    return true;
  }

  // The caller's page and field, when they lie inside the record.
  void start_changing() {
    if (e_.PAGE < 1 || e_.PAGE > pg_.last || pg_.count[e_.PAGE] == 0) {
      e_.PAGE = pg_.first();
      st_.FOP = 1;
    }
    e_.OFFSET = pg_.offset[e_.PAGE];
    if (st_.FOP < 1 || st_.FOP > pg_.count[e_.PAGE]) st_.FOP = 1;
  }

  // A field the loop does not stop at: a formula computed now, or a mask without an input
  // position. True when the field was filled and shown.
  bool fill_unedited(int g) {
    if (has_formula(ft_, g)) {
      const FormulaFieldOutcome out = compute_one(ui_, st_, g);
      // ADD ONLY while changing: the field is typed like any other.
      if (!out.store) return false;
      st_.dta->set_field(g, RTRIM(out.text));
    } else if (no_input_mask(ft_, g)) {
      st_.dta->set_field(g, mask_edit(field_window(g, {})).text);
    } else {
      return false;
    }
    show_value(ui_, g, st_.dta->field(g));
    return true;
  }

  // Edits field g and acts on the key that ended the edit; an end when the record is done.
  std::optional<EntryEnd> edit(int g) {
    if (context_.find_key) h_.FINDREQ = false;
    hooks_.current_page = e_.PAGE;
    const EditResult r = edit_field(g);
    show_edited(ui_, g, r.text);
    if (r.key == key::ESC) {
      if (r.find) h_.FINDREQ = true;
      return escape();
    }
    accept(g, r.text);
    return on_key(r.key);
  }

  // Edits field g in the record screen's context; the accepted text has numbers formatted for
  // the field.
  EditResult edit_field(int g) {
    const int16_t type = ft_.FTYPE[g];
    LineField f = field_window(g, context_);
    if (masked(type)) {
      f.allowed = type == TYPE_D ? h_.DIGITS : text_chars(h_);
      return mask_edit(f);
    }
    f.text = RTRIM(f.text);
    if (numeric(type)) f.text = LTRIM(f.text);
    f.allowed = numeric(type) ? h_.DIGITS + ".-" : text_chars(h_);
    f.numeric = numeric(type);
    EditResult r = edit_line(ui_, f);
    if (numeric(type))
      r.text = format_field_number(r.value, ft_.FLEN[g], ft_.FDEC[g], h_.DEF_NOZEROS);
    return r;
  }

  // The editor's window on field g (at most 60 characters, and never past the screen's edge) in
  // the context f: the field with its text offered.
  LineField field_window(int g, LineField f) const {
    const int col = ft_.FCOL[g] + kValueGap;
    const int max = std::max<int16_t>(ft_.FLEN[g], 1);
    int width = std::min(max, kShownMax);
    if (col + width - 1 > Screen::kCols) width = std::max(1, Screen::kCols - col);
    f.row = ft_.FROW[g];
    f.col = col;
    f.max = max;
    f.width = width;
    f.field_no = g;
    f.text = st_.dta->field(g);
    return f;
  }

  EditResult mask_edit(const LineField& f) {
    const int g = f.field_no;
    const std::string& last = e_.LASTVALUES[static_cast<size_t>(std::clamp(g, 0, FIELDSLOTS - 1))];
    return MaskEdit(ui_, f, field_mask(ft_, g), last).run();
  }

  // Esc: the buffer as it was before the edit began. The find key while adding ends the edit as
  // Esc with FINDREQ set.
  EntryEnd escape() {
    size_t at = 0;
    for (int f = 1; f <= ft_.NFIELDS && f <= FIELDMAX; ++f) {
      const auto len = static_cast<size_t>(std::max<int16_t>(ft_.FLEN[f], 0));
      if (at + len > before_.size()) break;
      st_.dta->set_field_left(f, std::string_view(before_).substr(at, len));
      at += len;
    }
    if (!before_.empty()) st_.dta->set_status(before_.back());
    if (!e_.ADDMODE) draw_values(ui_, st_);
    return e_.ADDMODE && h_.FINDREQ ? EntryEnd::Find : EntryEnd::Escaped;
  }

  // Stores the edited text, and keeps it for the replicate key.
  void accept(int g, const std::string& text) {
    st_.dta->set_field(g, text);
    e_.LASTVALUES[static_cast<size_t>(g)] = numeric(ft_.FTYPE[g]) ? TRIM(text) : text;
  }

  // The key that ended an accepted edit; an end when it saved the record.
  std::optional<EntryEnd> on_key(int k) {
    if (context_.label_key && !key::extended(k) && is_key(k, h_.KEY_QUICKLABEL)) {
      quick_label();
    } else if (k == key::F10 || is_key(k, h_.KEY_SAVE)) {
      return save_edited();
    } else if (is_key(k, h_.KEY_MACROSETUP)) {
      macro_setup();
    } else {
      move(k);
    }
    return std::nullopt;
  }

  void quick_label() {
    print_quick_label(ui_, st_);
    PRINTKEYS(ui_, kAddLegend, 25, 3, h_.LABELCOLOR, h_.VALUECOLOR);
    walk_.next();
  }

  // The set-up leaves the page to be redrawn.
  void macro_setup() {
    macro_key_setup(ui_, st_);
    redraw(ui_, st_);
  }

  void move(int k) {
    switch (k) {
      case key::UP:
        walk_.previous();
        break;
      case key::HOME:
        walk_.home();
        break;
      case key::END:
        walk_.end();
        break;
      case key::PGDN:
        walk_.page_down();  // on the last page the same field again
        break;
      case key::PGUP:
        walk_.page_up();
        break;
      default:
        walk_.next();
        break;
    }
  }

  EntryEnd save_edited() {
    compute_formula_fields(ui_, st_);
    draw_values(ui_, st_);
    return save(ui_, st_) ? EntryEnd::Saved : EntryEnd::Escaped;
  }

  EntryEnd save_unedited() {
    if (!save(ui_, st_)) return EntryEnd::Escaped;
    e_.AUTOSAVED = true;
    return EntryEnd::Saved;
  }

  Ui& ui_;
  MainState& st_;
  HANDOVER& h_;
  const FIELDTABLE& ft_;
  EntryState& e_;
  const Pages pg_;
  const int nfields_;
  FieldWalk walk_;
  EditorHooks hooks_;
  LineField context_;   // every field's edit starts from it
  std::string before_;  // the record as it was, for Esc
};

}  // namespace

EntryEnd enter_record(Ui& ui, MainState& st) { return RecordScreen(ui, st).run(); }

Place add_records(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  EntryState& e = st.entry;
  // Whatever runs the record screen next changes a record unless it says otherwise.
  struct AddModeOff {
    EntryState& e;
    ~AddModeOff() { e.ADDMODE = false; }
  } off{e};
  e.ADDMODE = true;
  if (!guarded(ui, st, Op::Other, [&] { open_data(ui, st); })) return Place::MainMenu;
  if (!guarded(ui, st, Op::IndexRead, [&] { open_index(ui, st); })) return Place::MainMenu;
  if (h.REINDEX || h.FT.NFIELDS < 1) return Place::MainMenu;
  for (;;) {
    const std::optional<NewRecord> r = new_record_number(ui, st);
    if (!r) return Place::MainMenu;
    st.cursor.record = r->CURREC;
    st.cursor.entry = r->CURENTRY;
    st.dta->clear_fields();
    const EntryEnd end = enter_record(ui, st);
    if (end != EntryEnd::Saved || e.AUTOSAVED) return Place::MainMenu;
  }
}

}  // namespace tc
