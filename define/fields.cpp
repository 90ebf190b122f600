// The field definition editor: the field list, entering one field, the Defining field loop, the
// definition menu with Change, Insert, Delete and Resume, and the leave menu.
#include <algorithm>
#include <optional>

#include "common/letters.h"
#include "define/def.h"
#include "engine/compiler.h"
#include "engine/formula_field.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr int kMaxRecord = 3000;
constexpr int kListRows = 20;  // fields per list page, on rows 4 to 23
constexpr int kMenuRow = 25;
constexpr int kBlink = 0x80;
constexpr char kTypeLetters[] = "CTDUNF";  // by type code 1..6
constexpr const char* kDateMask = "  -  -  ";
constexpr const char* kTypeLegend =
    "<C>haracter <N>umeric <F>ormula <D>ate <U>ser-defined mask <T>ext formula";
constexpr const char* kHeadings =
    "    -field name-      -type-      -length-      -format-      -index length-    ";

// Numbers on these screens are written as BASIC's STR$ writes them: a blank before a positive
// number ("(max. 10)", "Error 70 at line 3").
std::string num(int n) { return n >= 0 ? " " + std::to_string(n) : std::to_string(n); }

std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

int list_page_of(int f) { return (f - 1) / kListRows + 1; }
int list_row_of(int f) { return (f - 1) % kListRows + 4; }

char type_letter(int type) { return type >= 1 && type <= 6 ? kTypeLetters[type - 1] : ' '; }

int16_t type_of_letter(int c) {
  for (int16_t t = 1; t <= 6; ++t)
    if (kTypeLetters[t - 1] == c) return t;
  return 0;
}

int type_max(int type) {
  switch (type) {
    case TYPE_U:
      return 30;
    case TYPE_N:
    case TYPE_F:
      return 14;
    case TYPE_D:
      return 8;
    default:
      return 250;
  }
}

bool numeric_type(int type) { return type == TYPE_N || type == TYPE_F; }
bool formula_type(int type) { return type == TYPE_F || type == TYPE_T; }

// Sum of FLEN over the fields, leaving out field `except` (0: none).
int lengths_except(const FIELDTABLE& ft, int except) {
  int sum = 0;
  for (int f = 1; f <= ft.NFIELDS; ++f)
    if (f != except) sum += ft.FLEN[f];
  return sum;
}

// The value of a digits-only entry; an empty entry is 0.
int number_of(const std::string& digits) {
  int v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}

void blank_row(Ui& ui, int row) {
  if (row >= 1 && row <= Screen::kRows)
    print_at(ui, row, 1, std::string(Screen::kCols, ' '), ui.ho.LABELCOLOR);
}

// The first row from 5 to 24 whose column 3 is blank: the row below the listed fields.
int prompt_row(Ui& ui) {
  for (int r = 5; r <= 24; ++r) {
    const uint8_t c = ui.scr().at({r, 3}).ch;
    if (c == ' ' || c == static_cast<uint8_t>(ui.ho.LINECHAR)) return r;
  }
  return 24;
}

void show_prompt(Ui& ui, int row, int col, const std::string& text, int attr) {
  blank_row(ui, row);
  print_at(ui, row, col, text, attr);
}

// What a mask may hold: any letter, digit or punctuation character, and the blank.
std::string mask_chars(const HANDOVER& h) { return h.LETTERS + h.DIGITS + h.PUNCTUATION + " "; }
// Field names are entries of the header file and words of formulas: ASCII letters only.
std::string field_name_chars(const HANDOVER& h) {
  return name_letters(h) + h.DIGITS + h.PUNCTUATION + " ";
}
std::string formula_chars(const HANDOVER& h) {
  return h.LETTERS + h.DIGITS + h.PUNCTUATION + "\" \\,";
}

// A field of the definition screens: `offered` (cut to max) at row, col for the definition
// editor, the cursor on its first character.
LineField def_field(int row, int col, int max, int width, const std::string& allowed,
                    const std::string& offered) {
  LineField f;
  f.row = row;
  f.col = col;
  f.max = max;
  f.width = width;
  f.allowed = allowed;
  f.text = offered;
  f.mode = LineMode::Definition;
  return f;
}

void draw_number(Ui& ui, int f, int attr) {
  const std::string n = std::to_string(f);
  print_at(ui, list_row_of(f), 1, std::string(3 - std::min<size_t>(n.size(), 3), ' ') + n, attr);
}

void draw_field_row(Ui& ui, const DefState& ds, int f) {
  const HANDOVER& h = ui.ho;
  const FIELDTABLE& ft = h.FT;
  const int r = list_row_of(f);
  blank_row(ui, r);
  draw_number(ui, f, h.LABELCOLOR);
  print_at(ui, r, 5, padded(ft.FNAME[f], 12), h.VALUECOLOR);
  if (ft.FTYPE[f] == 0) return;  // a slot that never held a field
  print_at(ui, r, 25, std::string(1, type_letter(ft.FTYPE[f])), h.VALUECOLOR);
  print_at(ui, r, 38, num(ft.FLEN[f]), h.VALUECOLOR);
  if (!ds.FORMATTEXT[f].empty()) print_at(ui, r, 49, ds.FORMATTEXT[f], h.VALUECOLOR);
  print_at(ui, r, 69, num(ft.FIDXLEN[f]), h.VALUECOLOR);
}

// Row 2 from column 25 in Defining mode: the record length and the records-per-disk figure.
void draw_record_length(Ui& ui, DefState& ds) {
  if (ds.mode != DefMode::Defining) return;
  const HANDOVER& h = ui.ho;
  const FIELDTABLE& ft = h.FT;
  int idx = 0;
  for (int f = 1; f <= ft.NFIELDS; ++f) idx += ft.FIDXLEN[f];
  ds.RUNLEN = lengths_except(ft, 0);
  print_at(ui, 2, 25, std::string(Screen::kCols - 24, ' '), h.LABELCOLOR);
  print_at(ui, 2, 25, "Record Length:", h.LABELCOLOR);
  PRINT_VALUE(ui, num(ds.RUNLEN) + "    ");
  if (ds.RUNLEN > 0) {
    print_at(ui, 2, 48, "Records per 360K disk:", h.LABELCOLOR);
    PRINT_VALUE(ui, num(360000 / (ds.RUNLEN + idx + ft.IDXPTRSIZE + 1)) + "    ");
  }
}

// Defining mode deals the fields 20 to a screen page.
void deal_page_counts(FIELDTABLE& ft) {
  for (int p = 1; p <= SCREENPAGES; ++p)
    ft.PAGEFIELDS[p] = static_cast<int16_t>(std::clamp(ft.NFIELDS - 20 * (p - 1), 0, 20));
}

// After Change, Insert, Delete or Resume: page counts dealt again (Defining), derived values and
// the record length brought up to date.
void after_change(Ui& ui, DefState& ds) {
  FIELDTABLE& ft = ui.ho.FT;
  if (ds.mode == DefMode::Defining && ds.deal_pages) deal_page_counts(ft);
  derive_field_values(ft);
  draw_record_length(ui, ds);
}

// The attributes that move with a field when others are inserted or deleted; screen positions
// stay with their slots.
void copy_field(FIELDTABLE& ft, DefState& ds, int from, int to) {
  ft.FNAME[to] = ft.FNAME[from];
  ft.FTYPE[to] = ft.FTYPE[from];
  ft.FLEN[to] = ft.FLEN[from];
  ft.FDEC[to] = ft.FDEC[from];
  ft.FIDXLEN[to] = ft.FIDXLEN[from];
  ft.FMASK[to] = ft.FMASK[from];
  ft.FINITIAL[to] = ft.FINITIAL[from];
  ds.FORMATTEXT[to] = ds.FORMATTEXT[from];
}

void empty_slot(FIELDTABLE& ft, DefState& ds, int f, int16_t type) {
  ft.FNAME[f].clear();
  ft.FTYPE[f] = type;
  ft.FLEN[f] = 0;
  ft.FDEC[f] = 0;
  ft.FIDXLEN[f] = 0;
  ft.FMASK[f].clear();
  ft.FINITIAL[f] = ' ';
  ds.FORMATTEXT[f].clear();
}

// Fields n to NFIELDS move up one slot; slot n is left empty for the new field.
void open_slot(FIELDTABLE& ft, DefState& ds, int n) {
  for (int i = ft.NFIELDS; i >= n; --i) copy_field(ft, ds, i, i + 1);
  empty_slot(ft, ds, n, 0);
  ++ft.NFIELDS;
  derive_field_values(ft);
}

// Field n goes; the following fields move down one slot.
void close_slot(FIELDTABLE& ft, DefState& ds, int n) {
  for (int i = n; i < ft.NFIELDS; ++i) copy_field(ft, ds, i + 1, i);
  empty_slot(ft, ds, ft.NFIELDS, TYPE_C);
  --ft.NFIELDS;
  derive_field_values(ft);
}

// One field's attributes while it is being entered; the table takes them only when the entry
// is complete, so giving up leaves the field as it was.
struct FieldEntry {
  std::string name;
  int16_t type = 0, len = 0, dec = 0, idx = 0;
  std::string mask, format;
};

class FieldEntryScreen {
 public:
  // from_menu: the field was chosen in the menu (its number blinks). fresh: a new field even
  // though its slot lies within NFIELDS (Insert).
  FieldEntryScreen(Ui& ui, DefState& ds, int f, bool from_menu, bool fresh)
      : ui_(ui),
        ds_(ds),
        h_(ui.ho),
        ft_(ui.ho.FT),
        f_(f),
        row_(list_row_of(f)),
        from_menu_(from_menu),
        is_new_(fresh || f > ui.ho.FT.NFIELDS) {
    w_.name = RTRIM(ft_.FNAME[f]);
    w_.type = ft_.FTYPE[f];
    w_.len = ft_.FLEN[f];
    w_.dec = ft_.FDEC[f];
    w_.idx = ft_.FIDXLEN[f];
    w_.mask = ft_.FMASK[f];
    w_.format = ds_.FORMATTEXT[f];
    if (w_.type == TYPE_U) mask_offer_ = w_.mask;
    if (formula_type(w_.type)) formula_offer_ = w_.mask;
  }

  // True when the field was entered and stored; false when the field list ends here.
  bool run() {
    if (ds_.mode == DefMode::Defining && is_new_ && lengths_except(ft_, f_) >= kMaxRecord) {
      error_beep(ui_);
      message_line(ui_, "Reached maximum record size of 3000 characters" + h_.MSGSUFFIX, 24,
                   h_.VALUECOLOR);
      return false;
    }
    for (;;) {
      if (!name_step()) return false;
      if (type_step() && length_step() && decimals_step() && mask_step() && index_step() &&
          formula_step()) {
        commit();
        return true;
      }
      // Esc (or an empty formula): the field starts again at its name.
      blank_row(ui_, prow_);
      blank_row(ui_, prow_ + 1);
      blank_row(ui_, kMenuRow);
    }
  }

 private:
  bool escaped() const { return key_ == key::ESC; }

  // Edits a field of the row; the ending key is kept for escaped().
  std::string edit(const LineField& f) {
    EditResult r = edit_line(ui_, f);
    key_ = r.key;
    return std::move(r.text);
  }

  void show_value(int col, const std::string& text, size_t width) {
    print_at(ui_, row_, col, padded(text, width), h_.VALUECOLOR);
  }

  bool name_step() {
    draw_number(ui_, f_, from_menu_ ? (h_.LABELCOLOR | kBlink) : h_.LABELCOLOR);
    prow_ = prompt_row(ui_);
    show_prompt(ui_, prow_, 5, "Enter NAME for Field", h_.LABELCOLOR);
    const std::string name = RTRIM(edit(def_field(row_, 5, 12, 0, field_name_chars(h_), w_.name)));
    if (escaped() || name.empty()) {
      blank_row(ui_, prow_);
      if (is_new_)
        blank_row(ui_, row_);
      else
        draw_field_row(ui_, ds_, f_);
      return false;
    }
    w_.name = name;
    show_value(5, name, 12);
    return true;
  }

  bool type_step() {
    const int room = kMaxRecord - lengths_except(ft_, f_);
    for (;;) {
      show_prompt(ui_, prow_, 16, "Enter TYPE of field", h_.LABELCOLOR);
      blank_row(ui_, kMenuRow);
      PRINTKEYS(ui_, kTypeLegend, kMenuRow, 2, h_.LABELCOLOR, h_.VALUECOLOR);
      const char current = w_.type != 0 ? type_letter(w_.type) : 'C';
      print_at(ui_, row_, 25, std::string(1, current), h_.ANSWERCOLOR);
      SETCURSOR(ui_, row_, 25);
      cursor_show(ui_, true);
      key_ = WAITKEYUP(ui_);
      if (escaped()) return false;
      const int c = key_ == key::ENTER ? current : key::extended(key_) ? 0 : key_;
      const int16_t t = type_of_letter(c);
      // A date always takes 8 characters: where fewer are left it is refused, so that no record
      // grows past the limit.
      if (t == 0 || (t == TYPE_D && room < type_max(TYPE_D))) {
        error_beep(ui_);
        continue;
      }
      w_.type = t;
      break;
    }
    blank_row(ui_, kMenuRow);
    show_value(25, std::string(1, type_letter(w_.type)), 1);
    return true;
  }

  bool length_step() {
    if (w_.type == TYPE_D) {
      w_.len = 8;
    } else {
      const int limit = std::min(type_max(w_.type), kMaxRecord - lengths_except(ft_, f_));
      for (;;) {
        show_prompt(ui_, prow_, 26, "Length of Field  (max." + num(limit) + ")", h_.LABELCOLOR);
        const std::string t = edit(def_field(row_, 38, 3, 0, h_.DIGITS,
                                             w_.len > 0 ? std::to_string(w_.len) : std::string{}));
        if (escaped()) return false;
        int v = number_of(t);
        if (v == 0) v = numeric_type(w_.type) ? 10 : 30;
        if (v < 1 || v > limit) {
          error_beep(ui_);
          continue;
        }
        w_.len = static_cast<int16_t>(v);
        break;
      }
    }
    show_value(38, num(w_.len), 4);
    return true;
  }

  // Decimals for N and F; the fixed decimals, format and mask of the other types.
  bool decimals_step() {
    switch (w_.type) {
      case TYPE_C:
      case TYPE_T:
        w_.dec = 0;
        w_.format = "Character";
        if (w_.type == TYPE_C) w_.mask.clear();
        break;
      case TYPE_D:
        w_.dec = 0;
        w_.format = "mm-dd-yy";
        w_.mask = kDateMask;
        break;
      case TYPE_N:
      case TYPE_F:
        if (!numeric_decimals()) return false;
        if (w_.type == TYPE_N) w_.mask.clear();
        w_.format = numeric_pattern(w_.len, w_.dec);
        break;
      default:
        return true;
    }
    show_value(49, w_.format, 15);
    return true;
  }

  bool numeric_decimals() {
    if (w_.len == 1) {
      w_.dec = 0;
      return true;
    }
    for (;;) {
      show_prompt(ui_, prow_, 34, "How many decimal places? (0 -" + num(w_.len - 1) + ")",
                  h_.LABELCOLOR);
      const bool keep = !is_new_ || w_.dec > 0;
      const std::string t =
          edit(def_field(row_, 49, 2, 0, h_.DIGITS, keep ? std::to_string(w_.dec) : "2"));
      if (escaped()) return false;
      const int v = t.empty() ? 2 : number_of(t);
      if (v > w_.len - 1) {
        error_beep(ui_);
        continue;
      }
      w_.dec = static_cast<int16_t>(v);
      return true;
    }
  }

  bool mask_step() {
    if (w_.type != TYPE_U) return true;
    show_prompt(ui_, prow_, 45, "Enter mask for field", h_.LABELCOLOR);
    const int erow = prow_ + 1;
    // INT(55 - FLEN / 2) with the half rounded down.
    const int col = 55 - (w_.len + 1) / 2;
    const std::string t = edit(def_field(erow, col, w_.len, 0, mask_chars(h_), mask_offer_));
    blank_row(ui_, erow);
    blank_row(ui_, prow_);
    if (escaped()) return false;
    w_.mask = mask_offer_ = t;
    w_.format = t.substr(0, 15);
    w_.dec = 0;
    show_value(49, w_.format, 15);
    return true;
  }

  bool index_step() {
    show_prompt(ui_, prow_, 45, "How long for index entry? (0 -" + num(w_.len) + ")",
                h_.LABELCOLOR);
    const bool keep = !is_new_ || w_.idx > 0;
    const std::string offered = keep ? std::to_string(w_.idx) : w_.len > 1 ? "2" : "1";
    const std::string t = edit(def_field(row_, 70, 2, 0, h_.DIGITS, offered));
    if (escaped()) return false;
    int v = t.empty() ? 1 : number_of(t);
    if (v > w_.len) v = 0;
    w_.idx = static_cast<int16_t>(v);
    show_value(69, num(v), 4);
    return true;
  }

  bool formula_step() {
    if (!formula_type(w_.type)) return true;
    const int erow = prow_ + 1;
    for (;;) {
      show_prompt(ui_, prow_, 27, "Enter formula for this field", h_.VALUECOLOR);
      const std::string t = edit(def_field(erow, 3, 250, 75, formula_chars(h_), formula_offer_));
      if (escaped() || RTRIM(t).empty()) return false;
      formula_offer_ = t;
      CompileDefaults d;
      d.format = formula_format_defaults(h_);
      d.format.DECIMALS = w_.dec;
      d.width = w_.len;
      d.type = w_.type;
      const Compiled c = compile_formula(t, CTX_FORMULA_FIELD, ft_, d);
      if (c.error != 1) {
        w_.mask = t;
        blank_row(ui_, prow_);
        blank_row(ui_, erow);
        return true;
      }
      blank_row(ui_, prow_);
      std::string m = (c.message.empty() ? std::string("Formula error") : c.message) + h_.MSGSUFFIX;
      if (m.size() > 79) m.resize(79);
      print_at(ui_, prow_, centre_col(static_cast<int>(m.size())), m, h_.NOTICECOLOR);
      WAITKEY(ui_);
    }
  }

  void commit() {
    ft_.FNAME[f_] = padded(w_.name, 12);
    ft_.FINITIAL[f_] = compute_finitial(ft_.FNAME[f_]);
    ft_.FTYPE[f_] = w_.type;
    ft_.FLEN[f_] = w_.len;
    ft_.FDEC[f_] = w_.dec;
    ft_.FIDXLEN[f_] = w_.idx;
    ft_.FMASK[f_] = w_.mask;
    ds_.FORMATTEXT[f_] = w_.format;
    if (ds_.mode == DefMode::Changing && h_.RECCOUNT > 0 && ft_.FIDXLEN[f_] != ds_.ENTRYIDXLEN[f_])
      h_.REINDEX = true;
    blank_row(ui_, prow_);
    draw_field_row(ui_, ds_, f_);
  }

  Ui& ui_;
  DefState& ds_;
  HANDOVER& h_;
  FIELDTABLE& ft_;
  const int f_;
  const int row_;
  const bool from_menu_;
  int key_ = 0;  // the key that ended the last step's entry
  const bool is_new_;
  int prow_ = 24;
  FieldEntry w_;
  std::string mask_offer_, formula_offer_;
};

bool enter_field(Ui& ui, DefState& ds, int f, bool from_menu, bool fresh) {
  ds.PLACE = PLACE_FIELDS;
  return FieldEntryScreen(ui, ds, f, from_menu, fresh).run();
}

void draw_menu(Ui& ui, const DefState& ds) {
  const HANDOVER& h = ui.ho;
  std::string m = "<S>ave  <C>hange";
  if (ds.mode == DefMode::Defining) {
    if (h.FT.NFIELDS < FIELDMAX) m += "  <I>insert";
    m += "  <D>elete  <R>esume";
  }
  m += "  <P>aint";
  if (index_size_offered(h)) m += "  <L>ength-index";
  blank_row(ui, kMenuRow);
  PRINTKEYS(ui, m, kMenuRow, 2, h.LABELCOLOR, h.VALUECOLOR);
  PRINTKEYS(ui, "<Esc>", kMenuRow, 75, h.LABELCOLOR, h.VALUECOLOR);
  cursor_show(ui, false);
}

void flip_page(Ui& ui, DefState& ds, int k) {
  if (k == key::PGDN && ds.LISTPAGE < ui.ho.FT.NLISTPAGES)
    show_list_page(ui, ds, ds.LISTPAGE + 1);
  else if (k == key::PGUP && ds.LISTPAGE > 1)
    show_list_page(ui, ds, ds.LISTPAGE - 1);
}

// A field number typed on row 25 after the prompt; PgDn and PgUp flip the list and ask again.
// nullopt for Esc; an empty entry is 0.
std::optional<int> ask_number(Ui& ui, DefState& ds, const std::string& prompt, int prompt_col,
                              int number_col) {
  for (;;) {
    blank_row(ui, kMenuRow);
    print_at(ui, kMenuRow, prompt_col, prompt, ui.ho.LABELCOLOR);
    const EditResult r = edit_line(ui, def_field(kMenuRow, number_col, 3, 0, ui.ho.DIGITS, ""));
    if (r.key == key::ESC) return std::nullopt;
    if (r.key == key::PGDN || r.key == key::PGUP) {
      flip_page(ui, ds, r.key);
      continue;
    }
    return number_of(r.text);
  }
}

// Change (and, with NFIELDS + 1, Resume).
void change_field(Ui& ui, DefState& ds) {
  const FIELDTABLE& ft = ui.ho.FT;
  for (;;) {
    const std::optional<int> n = ask_number(ui, ds, "Enter Field Number to Change", 25, 62);
    if (!n) return;
    const int last = ds.mode == DefMode::Changing ? ft.NFIELDS : ft.NFIELDS + 1;
    if (*n < 1 || *n > last) continue;
    if (*n > FIELDMAX) return;
    if (*n == ft.NFIELDS + 1) {
      define_fields(ui, ds, *n);
      return;
    }
    if (list_page_of(*n) != ds.LISTPAGE) show_list_page(ui, ds, list_page_of(*n));
    blank_row(ui, kMenuRow);
    enter_field(ui, ds, *n, true, false);
    after_change(ui, ds);
    return;
  }
}

void insert_field(Ui& ui, DefState& ds) {
  FIELDTABLE& ft = ui.ho.FT;
  std::optional<int> n;
  for (;;) {
    n = ask_number(ui, ds, "Insert field before which number?", 20, 55);
    if (!n) return;
    if (*n >= 1 && *n <= ft.NFIELDS) break;
  }
  open_slot(ft, ds, *n);
  show_list_page(ui, ds, list_page_of(*n));
  if (!enter_field(ui, ds, *n, true, true)) {
    // Nothing was entered: the fields move back rather than leave an empty field behind.
    close_slot(ft, ds, *n);
    show_list_page(ui, ds, std::min<int>(ds.LISTPAGE, ft.NLISTPAGES));
  }
  after_change(ui, ds);
}

void delete_field(Ui& ui, DefState& ds) {
  FIELDTABLE& ft = ui.ho.FT;
  for (;;) {
    const std::optional<int> n = ask_number(ui, ds, "Delete which field number?", 24, 52);
    if (!n) return;
    if (*n < 1 || *n > ft.NFIELDS) continue;
    close_slot(ft, ds, *n);
    after_change(ui, ds);
    show_list_page(ui, ds, std::min<int>(ds.LISTPAGE, ft.NLISTPAGES));
    return;
  }
}

}  // namespace

void build_format_text(DefState& ds, const FIELDTABLE& ft, int f) {
  if (f < 1 || f >= FIELDSLOTS) return;
  std::string& t = ds.FORMATTEXT[f];
  switch (ft.FTYPE[f]) {
    case TYPE_C:
    case TYPE_T:
      t = "Character";
      break;
    case TYPE_D:
      t = "mm-dd-yy";
      break;
    case TYPE_U:
      t = ft.FMASK[f].substr(0, 15);
      break;
    case TYPE_N:
    case TYPE_F:
      t = numeric_pattern(ft.FLEN[f], ft.FDEC[f]);
      break;
    default:
      t.clear();
      break;
  }
}

void show_list_page(Ui& ui, DefState& ds, int page) {
  const HANDOVER& h = ui.ho;
  const FIELDTABLE& ft = h.FT;
  ds.LISTPAGE = std::clamp(page, 1, SCREENPAGES);
  CLEARSCREEN(ui);
  cursor_show(ui, false);
  print_at(ui, 1, 33, ds.mode == DefMode::Defining ? "Defining Fields" : "Changing Fields",
           h.VALUECOLOR);
  print_at(ui, 2, 1, "File: ", h.LABELCOLOR);
  print_at(ui, 2, 7, h.DBNAME, h.VALUECOLOR);
  draw_record_length(ui, ds);
  print_at(ui, 3, 1, kHeadings, h.VALUECOLOR);
  const int first = (ds.LISTPAGE - 1) * kListRows + 1;
  const int last = std::min<int>(first + kListRows - 1, ft.NFIELDS);
  for (int f = first; f <= last; ++f) draw_field_row(ui, ds, f);
}

bool leave_menu(Ui& ui, DefState& ds) {
  const HANDOVER& h = ui.ho;
  const bool defining = ds.mode == DefMode::Defining;
  ds.PLACE = PLACE_LEAVE;
  CLEARSCREEN(ui);
  cursor_show(ui, false);
  std::string text = "Press <Esc> to MAIN MENU or <Enter> to resume ";
  if (defining) text += "or <Spacebar> to start over";
  PRINTKEYS(ui, text, 12, centre_col(static_cast<int>(text.size())), h.LABELCOLOR, h.VALUECOLOR);
  for (;;) {
    const int k = WAITKEY(ui);
    if (k == key::ENTER) return true;
    if (k == ' ' && defining) return false;
    if (k == key::ESC) leave_without_saving(ui, ds);
    error_beep(ui);
  }
}

void leave_without_saving(Ui& ui, DefState& ds) {
  restore_entry_lengths(ui, ds);
  ui.ho.CREATEREQ = false;
  hand_over_to_main(ui, ds);
}

void restore_entry_lengths(Ui& ui, DefState& ds) {
  if (!ds.entry_taken) return;
  HANDOVER& h = ui.ho;
  FIELDTABLE& ft = h.FT;
  ft.FLEN = ds.ENTRYLEN;
  // What was entered for the longer field must still fit the length put back: an index part
  // or decimals beyond the field would misread every record.
  for (int f = 1; f <= ft.NFIELDS; ++f) {
    if (ft.FIDXLEN[f] > ft.FLEN[f]) ft.FIDXLEN[f] = ft.FLEN[f];
    if (ft.FDEC[f] > ft.FLEN[f] - 1) ft.FDEC[f] = 0;
    if (ft.FTYPE[f] == TYPE_U && ft.FMASK[f].size() > static_cast<size_t>(ft.FLEN[f]))
      ft.FMASK[f].resize(static_cast<size_t>(ft.FLEN[f]));
    if (h.RECCOUNT > 0 && ft.FIDXLEN[f] != ds.ENTRYIDXLEN[f]) h.REINDEX = true;
  }
  for (int f = 1; f < FIELDSLOTS; ++f) build_format_text(ds, ft, f);
  derive_field_values(ft);
  ft.RECLEN = ds.ENTRYRECLEN;
}

void define_fields(Ui& ui, DefState& ds, int first) {
  FIELDTABLE& ft = ui.ho.FT;
  int f = first;
  for (;;) {
    ds.PLACE = PLACE_FIELDS;
    show_list_page(ui, ds, list_page_of(f));
    bool ended = false;
    for (; f <= FIELDMAX; ++f) {
      if (list_page_of(f) != ds.LISTPAGE) show_list_page(ui, ds, list_page_of(f));
      ft.NFIELDS = static_cast<int16_t>(f - 1);
      derive_field_values(ft);
      if (!enter_field(ui, ds, f, false, false)) {
        ended = true;
        break;
      }
      ft.NFIELDS = static_cast<int16_t>(f);
      derive_field_values(ft);
      draw_record_length(ui, ds);
    }
    if (!ended || f > 1) break;
    // Not a single field: leave, or start again.
    if (!leave_menu(ui, ds)) throw RestartDefinition{};
  }
  if (f <= FIELDMAX) {
    print_at(ui, list_row_of(f), 1, std::string(16, ' '), ui.ho.LABELCOLOR);
    if (f > 1 && list_row_of(f) == list_row_of(1)) show_list_page(ui, ds, list_page_of(f) - 1);
  }
  for (int i = 1; i <= ft.NFIELDS; ++i) ft.FNAME[i] = padded(ft.FNAME[i], 12);
  after_change(ui, ds);
}

void definition_menu(Ui& ui, DefState& ds) {
  HANDOVER& h = ui.ho;
  FIELDTABLE& ft = h.FT;
  for (;;) {
    ds.PLACE = PLACE_MENU;
    draw_menu(ui, ds);
    const int typed = WAITKEY(ui);
    click(ui);
    const int k = ascii_upper(typed);  // extended codes lie above the letters
    const bool defining = ds.mode == DefMode::Defining;
    switch (k) {
      case key::PGDN:
      case key::PGUP:
        flip_page(ui, ds, k);
        break;
      case 'S':
        // A definition without a single field would make a database without records.
        if (ft.NFIELDS == 0) {
          error_beep(ui);
          break;
        }
        ds.PLACE = PLACE_SAVE;
        derive_field_values(ft);
        save_definition(ui, ds);
        show_list_page(ui, ds, 1);
        break;
      case 'C':
        change_field(ui, ds);
        break;
      case 'R':
        if (!defining || ft.NFIELDS >= FIELDMAX) {
          error_beep(ui);
          break;
        }
        define_fields(ui, ds, ft.NFIELDS + 1);
        break;
      case 'I':
        if (!defining || ft.NFIELDS >= FIELDMAX) {
          error_beep(ui);
          break;
        }
        insert_field(ui, ds);
        break;
      case 'D':
        if (!defining) {
          error_beep(ui);
          break;
        }
        delete_field(ui, ds);
        break;
      case 'P':
        ds.PLACE = PLACE_PAINT;
        derive_field_values(ft);
        paint_screen(ui, ds);
        derive_field_values(ft);
        show_list_page(ui, ds, 1);
        break;
      case 'L':
        if (!index_size_offered(h)) {
          error_beep(ui);
          break;
        }
        ds.PLACE = PLACE_INDEXSIZE;
        index_size(ui, ds);
        derive_field_values(ft);
        show_list_page(ui, ds, 1);
        break;
      case key::ESC:
        if (!leave_menu(ui, ds)) throw RestartDefinition{};
        show_list_page(ui, ds, ds.LISTPAGE);
        break;
      default:
        error_beep(ui);
        break;
    }
  }
}

}  // namespace tc
