// tc-exp's import: where the records come from and how it is read, which source column fills
// each field, the trial run that writes nothing, then the import and its summary.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/dospath.h"
#include "common/letters.h"
#include "exchange/import.h"
#include "exchange/program.h"
#include "screens/file_question.h"
#include "screens/progress.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/name_list.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// The source form: its questions one under the other, one-key answers in a column at the right.
constexpr int kFormTop = 4, kFormLeft = 5, kFormWidth = 70, kFormHeight = 19;
constexpr int kPromptCol = 8, kKeyCol = 68, kNameCol = 27, kNameMax = 40;
// Two questions share row 16 because only a delimited source is asked about a header row, and only
// a fixed width source is asked for its layout file.
constexpr int kKindRow = 12, kFileRow = 14, kDelimRow = 15, kHeaderRow = 16, kLayoutRow = 16;
// These three rows are asked for every source except JSON Lines and another database, which return
// from source_form before reaching them.
constexpr int kEncodingRow = 18, kDecimalRow = 19, kDatesRow = 20;

// The mapping screen: a line a field on the left, the source's columns on the right.
constexpr int kMapTop = 5, kMapRows = 16, kColumnCol = 37, kColumnMax = 18, kPanelCol = 58;

// The trial run's screen.
constexpr size_t kPreviewRows = 5, kReasonsShown = 4;
// The widest a preview line may be: preview_lines divides this width among the fields and cuts
// every line to it.
constexpr int kLineWidth = 76;

// The values start at 1, so a typed key '1'..'5' minus '0' gives the kind listed on that menu line
// of draw_form.
enum class Kind { Delimited = 1, Jsonl, Fixed, Merge, Database };

// Any character other than ';' and tab is named as the comma, so ',' and any unexpected value read
// the same.
std::string delimiter_name(char d) {
  switch (d) {
    case ';':
      return "; (semicolon)";
    case '\t':
      return "tab";
    default:
      return ", (comma)";
  }
}

char type_letter(int16_t type) {
  constexpr char kLetters[] = "CTDUNF";  // by type code 1..6
  // A type code outside 1..6 gives '?'. Otherwise the letter comes from kLetters[type - 1]; for
  // example, type 3 gives the third letter.
  return type >= 1 && type <= 6 ? kLetters[type - 1] : '?';
}

bool computed(const FIELDTABLE& ft, int f) {
  // A field counts as computed only when its type is TYPE_F or TYPE_T and it has a non-empty mask.
  // The mapping screen skips such fields and shows them as "computed". The FIELDTABLE arrays are
  // indexed from 1.
  return (ft.FTYPE[f] == TYPE_F || ft.FTYPE[f] == TYPE_T) && !ft.FMASK[f].empty();
}

// A name as names are matched: without blanks, in capitals.
std::string match_form(std::string_view name) {
  // For example, " last name" and "LastName" both become "LASTNAME", so either one matches the
  // other.
  std::string m;
  for (const char c : name)
    if (c != ' ' && c != '\t') m += key_upper(c);
  return m;
}

// The column a typed answer names: by name (case and blanks ignored), else by its number from 1;
// -1 for a blank answer (unmapped), nullopt when it names no column.
std::optional<int> column_named(const std::string& typed, const std::vector<std::string>& columns) {
  // A blank answer, or one made only of spaces and tabs, matches to nothing and unmaps the field.
  const std::string t = match_form(typed);
  if (t.empty()) return -1;
  // Names are tried before numbers, so a column named "2" wins over the second column.
  for (size_t c = 0; c < columns.size(); ++c)
    if (match_form(columns[c]) == t) return static_cast<int>(c);
  // Only digits are read as a number, and at most four of them, so std::stoi neither throws nor
  // overflows; "12345" names no column.
  if (t.find_first_not_of("0123456789") != std::string::npos || t.size() > 4) return std::nullopt;
  const int n = std::stoi(t);
  // With three columns, "3" gives index 2, while "0" and "4" give nullopt.
  if (n < 1 || static_cast<size_t>(n) > columns.size()) return std::nullopt;
  return n - 1;
}

class ImportScreens {
 public:
  // h_ refers to the session's HANDOVER in ui.ho, so the record count that import() refreshes is
  // the one the rest of the program sees.
  ImportScreens(Ui& ui, ExpState& st) : ui_(ui), st_(st), h_(ui.ho) {}

  void run() {
    // When the lock forbids changes, the import stops here, before any question is asked.
    if (!st_.lock.may_change()) {
      error_beep(ui_);
      message_line(ui_, open_elsewhere(h_.DBNAME) + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
      return;
    }
    // The form is asked again until the source opens. open_source leaves its reason on the message
    // line, and the offers kept in kind_, header_, encoding_, opt_ and typed_ repeat the earlier
    // answers.
    for (;;) {
      if (!source_form()) return cancelled();
      if (open_source()) break;
    }
    mapping_ = default_mapping(h_.FT, columns_, have_names_);
    // The default mapping is made once, after the source's columns are known, and the mapping
    // screen then edits it in place.
    if (!mapping_screen()) return cancelled();
    DryRun trial;
    // A failed or stopped trial has already shown its message, so the import returns without the
    // cancel notice.
    if (!trial_run(trial)) return;
    if (!import_question(trial)) return cancelled();
    import();
  }

 private:
  // ---- The source form.

  void blank_form_row(int row) {
    // This clears only the inside of the box: kFormWidth - 2 blanks from one column past its left
    // edge, leaving the frame.
    print_at(ui_, row, kFormLeft + 1, std::string(kFormWidth - 2, ' '), h_.BOXCOLOR);
  }
  void prompt(int row, const std::string& text) {
    PRINTKEYS(ui_, text, row, kPromptCol, h_.LABELCOLOR, h_.VALUECOLOR);
  }
  void show_key(int row, char c) { print_at(ui_, row, kKeyCol, std::string(1, c), h_.ANSWERCOLOR); }

  void draw_form() {
    CLEARSCREEN(ui_);
    BOX(ui_, 1, 27, 26, 3, h_.FRAMECOLOR, h_.BOXFRAME);
    print_at(ui_, 2, 33, "Import Records", h_.MENUCOLOR);
    BOX(ui_, kFormTop, kFormLeft, kFormWidth, kFormHeight, h_.BOXCOLOR, false);
    print_at(ui_, 5, kPromptCol, "Read the records to add to " + h_.DBNAME + " from",
             h_.PROMPTCOLOR);
    print_at(ui_, 6, 12, "1 - a CSV, semicolon or tab separated file", h_.PROMPTCOLOR);
    print_at(ui_, 7, 12, "2 - a JSON Lines file", h_.PROMPTCOLOR);
    print_at(ui_, 8, 12, "3 - a fixed width file with its layout file", h_.PROMPTCOLOR);
    print_at(ui_, 9, 12, "4 - a mail-merge file", h_.PROMPTCOLOR);
    print_at(ui_, 10, 12, "5 - another database", h_.PROMPTCOLOR);
    prompt(kKindRow, "Kind of source (1-5)");
    PRINTKEYS(ui_, "<Esc> to cancel", 24, 33, h_.LABELCOLOR, h_.VALUECOLOR);
    cursor_show(ui_, true);
  }

  // One key from `keys` at (row, kKeyCol), offered is taken by Enter; 0 for Esc.
  char choose(int row, const std::string& text, const std::string& keys, char offered) {
    // The row is cleared and its prompt redrawn on each call, so a row asked twice, like the
    // delimiter, shows only its latest question.
    blank_form_row(row);
    prompt(row, text);
    for (;;) {
      // The offered key is redrawn before each wait, so after a beep the answer Enter would take
      // is still on screen.
      show_key(row, offered);
      SETCURSOR(ui_, row, kKeyCol);
      const int k = WAITKEYUP(ui_);
      if (k == key::ESC) return 0;
      if (k == key::ENTER) return offered;
      // Only plain keys are accepted, and k is compared exactly with the characters of keys.
      if (!key::extended(k) && keys.find(static_cast<char>(k)) != std::string::npos) {
        show_key(row, static_cast<char>(k));
        return static_cast<char>(k);
      }
      error_beep(ui_);
    }
  }

  // A file name typed at row until one that is there is given; false on Esc or a blank name.
  bool ask_file(int row, const std::string& label, std::string& dos_path, std::string& host) {
    for (;;) {
      blank_form_row(row);
      print_at(ui_, row, kPromptCol, label, h_.LABELCOLOR);
      LineField f;
      f.row = row;
      f.col = kNameCol;
      f.max = kNameMax;
      f.allowed = file_name_chars(h_);
      // The name typed earlier on this row is offered again. typed_ is indexed by screen row, so
      // the source file (row 14) and the layout file (row 16) keep separate names.
      f.text = typed_[row];
      f.pos = static_cast<int>(f.text.size());
      const EditResult r = edit_line(ui_, f);
      const std::string name = TRIM(r.text);
      // Giving up here gives up the whole form: source_form returns false and run() reports the
      // import as cancelled.
      if (r.key == key::ESC || name.empty()) return false;
      typed_[row] = name;
      const std::string path = file_path_of(h_.DATAPATH, name);
      FileFound found = FileFound::No;
      exp_guard(ui_, st_, ExpOp::Read, [&] { found = find_file(ui_, path); });
      // A missing file keeps the question open with the name still typed, rather than leaving the
      // form.
      if (found != FileFound::Yes) {
        error_beep(ui_);
        message_line(ui_, "File not found: " + path + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
        continue;
      }
      exp_guard(ui_, st_, ExpOp::Read, [&] { host = host_path(ui_, path); });
      dos_path = path;
      return true;
    }
  }

  // The databases of the data directory but this one, by number; false on Esc.
  bool ask_database() {
    // READDIR fills entries 1..count, so index 0 is never read by the loop below.
    std::array<std::string, MAXNAMES + 1> found;
    int count = 0;
    READDIR(ui_, h_.DATAPATH + "*.HDR", found, count, ".HDR");
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
      if (found[static_cast<size_t>(i)] != h_.DBNAME)
        names.push_back(found[static_cast<size_t>(i)]);
    // Sorting fixes the numbering: the number typed picks names[n - 1] from the same sorted list
    // that was drawn.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
      error_beep(ui_);
      message_line(ui_, "There is no other database in " + h_.DATAPATH + h_.MSGSUFFIX, 25,
                   h_.NOTICECOLOR);
      return false;
    }
    draw_list_frame(ui_);
    draw_numbered_names(ui_, names);
    PRINTKEYS(ui_, "Enter number of database to import from, or <Esc>", 23, 5, h_.LABELCOLOR,
              h_.VALUECOLOR);
    cursor_show(ui_, true);
    for (;;) {
      LineField f;
      f.row = 23;
      f.col = 58;
      // Two digits allow choices up to 99. A number outside 1..names.size() beeps and is asked
      // again.
      f.max = 2;
      f.allowed = h_.DIGITS;
      f.numeric = true;
      const EditResult r = edit_line(ui_, f);
      if (r.key == key::ESC) return false;
      const int n = static_cast<int>(r.value);
      if (n >= 1 && n <= static_cast<int>(names.size())) {
        const std::string name = names[static_cast<size_t>(n - 1)];
        exp_guard(ui_, st_, ExpOp::Read, [&] {
          // The .HDR and the .DTA are both taken from the one chosen name; the reader gets the
          // .HDR as path and the .DTA as data_path.
          src_.path = host_path(ui_, h_.DATAPATH + name + ".HDR");
          src_.data_path = host_path(ui_, h_.DATAPATH + name + ".DTA");
        });
        shown_ = name;
        return true;
      }
      error_beep(ui_);
    }
  }

  // The whole form; false when it was given up.
  bool source_form() {
    draw_form();
    // kind_ is offered, so Enter repeats the kind chosen on the previous pass.
    const char kind = choose(kKindRow, "Kind of source (1-5)", "12345", kind_);
    if (kind == 0) return false;
    kind_ = kind;
    // The source is reset on each pass, so a layout, data path or delimiter from an earlier pass
    // never carries over.
    src_ = ImportSource{};
    switch (static_cast<Kind>(kind - '0')) {
      case Kind::Delimited:
        // Every delimited file is read as Csv; the actual delimiter is set explicitly further
        // down.
        src_.format = ImportFormat::Csv;
        break;
      case Kind::Jsonl:
        src_.format = ImportFormat::Jsonl;
        break;
      case Kind::Fixed:
        src_.format = ImportFormat::Fixed;
        break;
      case Kind::Merge:
        src_.format = ImportFormat::Merge;
        break;
      case Kind::Database:
        src_.format = ImportFormat::Database;
        break;
    }
    if (src_.format == ImportFormat::Database) {
      if (!ask_database()) return false;
      // The database list covered the form, so it is drawn again and the chosen kind and database
      // are shown on it.
      draw_form();
      show_key(kKindRow, kind);
      print_at(ui_, kFileRow, kPromptCol, "Database:", h_.LABELCOLOR);
      print_at(ui_, kFileRow, kNameCol, shown_, h_.ANSWERCOLOR);
    } else {
      std::string dos;
      if (!ask_file(kFileRow, "Source file:", dos, src_.path)) return false;
      shown_ = dos;
    }
    if (src_.format == ImportFormat::Csv) {
      char d = 0;
      // The guess is only an offer. For example, a guessed ';' is shown as "semicolon", and if the
      // user answers N, 'S' is offered.
      exp_guard(ui_, st_, ExpOp::Read, [&] { d = guess_import_delimiter(ui_.fs, src_.path); });
      const char right =
          choose(kDelimRow, "Delimiter: " + delimiter_name(d) + " - correct (Y/N)?", "YN", 'Y');
      if (right == 0) return false;
      if (right == 'N') {
        const char c = choose(kDelimRow, "Delimiter: <C>omma, <S>emicolon or <T>ab", "CST",
                              d == ';'    ? 'S'
                              : d == '\t' ? 'T'
                                          : 'C');
        if (c == 0) return false;
        d = c == 'S' ? ';' : c == 'T' ? '\t' : ',';
        blank_form_row(kDelimRow);
        prompt(kDelimRow, "Delimiter: " + delimiter_name(d));
      }
      // d is now ',', ';' or tab, never 0.
      src_.delimiter = d;
      const char header =
          choose(kHeaderRow, "First row holds the column names (Y/N)?", "YN", header_ ? 'Y' : 'N');
      if (header == 0) return false;
      header_ = header == 'Y';
      src_.header_row = header_;
    }
    if (src_.format == ImportFormat::Fixed) {
      std::string dos;
      if (!ask_file(kLayoutRow, "Layout file:", dos, src_.layout_path)) return false;
    }
    // JSON Lines is UTF-8 and a database holds its own bytes and stored forms.
    if (src_.format == ImportFormat::Jsonl || src_.format == ImportFormat::Database) return true;
    const char enc = choose(
        kEncodingRow, "Text is <U>TF-8, code page 437 (<D>OS) or <W>indows-1252", "UDW", encoding_);
    if (enc == 0) return false;
    encoding_ = enc;
    // 'D' maps to code page 437 and 'W' to Windows-1252; anything else maps to UTF-8.
    src_.encoding = enc == 'D'   ? SourceEncoding::Cp437
                    : enc == 'W' ? SourceEncoding::Windows1252
                                 : SourceEncoding::Utf8;
    const char dec = choose(kDecimalRow, "Numbers have a decimal <P>oint or <C>omma", "PC",
                            opt_.decimal_comma ? 'C' : 'P');
    if (dec == 0) return false;
    // The decimal and date answers stay in opt_ across passes. trial_run adds the session's
    // settings to them later.
    opt_.decimal_comma = dec == 'C';
    const char dates = choose(kDatesRow, "Dates are <M>onth/day/year or <D>ay/month/year", "MD",
                              opt_.date_order == DateOrder::DayMonth ? 'D' : 'M');
    if (dates == 0) return false;
    opt_.date_order = dates == 'D' ? DateOrder::DayMonth : DateOrder::MonthDay;
    return true;
  }

  // The columns of the source; false, after saying why, when it cannot be read as chosen.
  bool open_source() {
    try {
      exp_guard(ui_, st_, ExpOp::Read, [&] {
        // The reader lives only inside this lambda, so the source is closed again once its columns
        // are copied.
        ImportReader reader(ui_.fs, src_, h_.FT, h_.DELMARK);
        columns_ = reader.columns();
        have_names_ = reader.have_names();
      });
    } catch (const ImportFailure& e) {
      error_beep(ui_);
      message_line(ui_, e.what() + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
      return false;
    }
    // A source that reads but has no columns is sent back to the form, just like one that fails to
    // read.
    if (columns_.empty()) {
      error_beep(ui_);
      message_line(ui_, shown_ + " holds nothing to import" + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
      return false;
    }
    return true;
  }

  // ---- The mapping.

  int field_count() const { return std::clamp<int>(h_.FT.NFIELDS, 0, FIELDMAX); }
  int page_count() const {
    const int most = std::max<int>(field_count(), static_cast<int>(columns_.size()));
    // The pages run to the longer of the two lists. For example, 20 fields and 35 columns give (35
    // + 15) / 16 = 3 pages.
    return std::max(1, (most + kMapRows - 1) / kMapRows);
  }
  std::string column_text(int c) const {
    if (c < 0) return {};
    // Without names, columns are shown by their number from 1, so index 0 reads "1". A negative
    // index means unmapped and shows blank.
    return have_names_ ? columns_[static_cast<size_t>(c)] : std::to_string(c + 1);
  }

  void draw_mapping(int page) {
    CLEARSCREEN(ui_);
    print_at(ui_, 2, 22, "Import Records: where each field comes from", h_.MENUCOLOR);
    BOX(ui_, 3, 2, 77, 19, h_.BOXCOLOR, false);
    // Over the columns of the lines below: number, name, type, length, source column.
    std::string head = "  # Field";
    head.resize(19, ' ');
    head += "Type Len";
    // This pads to kColumnCol - 3 = 34 characters, so "Source column", printed from column 3,
    // starts at column 37, where show_column writes.
    head.resize(kColumnCol - 3, ' ');
    print_at(ui_, 4, 3, head + "Source column", h_.LABELCOLOR);
    print_at(ui_, 4, kPanelCol, "Columns of the source", h_.LABELCOLOR);
    for (int i = 0; i < kMapRows; ++i) {
      // Fields are numbered from 1. Row 0 of page 1 is field 17.
      const int f = page * kMapRows + i + 1;
      if (f > field_count()) break;
      std::string line = std::to_string(f);
      // Right-aligns to three characters; "7" becomes "  7".
      line.insert(0, 3 - std::min<size_t>(3, line.size()), ' ');
      std::string name = RTRIM(h_.FT.FNAME[f]).substr(0, 15);
      name.resize(16, ' ');
      std::string len = std::to_string(h_.FT.FLEN[f]);
      len.insert(0, 3 - std::min<size_t>(3, len.size()), ' ');
      // The line is 3 + 1 + 16 + 1 + 4 + 3 + 6 = 34 characters, so printed from column 3 it ends
      // exactly where the source column begins.
      line += " " + name + type_letter(h_.FT.FTYPE[f]) + "    " + len + "   <- ";
      print_at(ui_, kMapTop + i, 3, line, h_.PROMPTCOLOR);
      show_column(f);
    }
    for (int i = 0; i < kMapRows; ++i) {
      const size_t c = static_cast<size_t>(page * kMapRows + i);
      if (c >= columns_.size()) break;
      std::string n = std::to_string(c + 1);
      n.insert(0, 3 - std::min<size_t>(3, n.size()), ' ');
      // The right-hand panel pages in step with the fields, numbering the columns from 1 and
      // cutting their names to 17 characters.
      print_at(ui_, kMapTop + i, kPanelCol, n + " " + columns_[c].substr(0, 17), h_.VALUECOLOR);
    }
    PRINTKEYS(ui_, "Type a column's number or name, blank for none", 23, 3, h_.LABELCOLOR,
              h_.VALUECOLOR);
    PRINTKEYS(ui_, "<F10> to go on  <Esc> to cancel", 24, 3, h_.LABELCOLOR, h_.VALUECOLOR);
    if (page_count() > 1)
      PRINTKEYS(
          ui_,
          "<PgUp>/<PgDn>  page " + std::to_string(page + 1) + " of " + std::to_string(page_count()),
          24, 50, h_.LABELCOLOR, h_.VALUECOLOR);
    cursor_show(ui_, true);
  }

  // For example, field 18 sits on row 5 + 17 % 16 = 6, the second row of page 2.
  int map_row(int f) const { return kMapTop + (f - 1) % kMapRows; }

  void show_column(int f) {
    std::string text =
        computed(h_.FT, f) ? "computed" : column_text(mapping_[static_cast<size_t>(f - 1)]);
    text = text.substr(0, kColumnMax);
    text.resize(kColumnMax, ' ');
    print_at(ui_, map_row(f), kColumnCol, text, h_.ANSWERCOLOR);
  }

  // The next field that takes a column from f on in direction step, within [1, nf]; 0 if none.
  int editable_from(int f, int step) const {
    // If fields 2 and 3 are computed, editable_from(2, 1) gives 4 and editable_from(3, -1) gives
    // 1.
    for (; f >= 1 && f <= field_count(); f += step)
      if (!computed(h_.FT, f)) return f;
    return 0;
  }

  // Edits the column of field f; the ending key, the mapping changed when the answer names a
  // column. A typed character starts the answer afresh, as a cell of a sheet does; an editing
  // key edits the column shown.
  int edit_column(int f) {
    const int k = WAITKEY(ui_);
    // A moving key ends at once without opening the field. Tab and Shift-Tab are passed on as Down
    // and Up.
    if (k == key::ESC || k == key::F10 || k == key::ENTER || k == key::UP || k == key::DOWN ||
        k == key::PGUP || k == key::PGDN || k == key::TAB || k == key::SHIFT_TAB)
      return k == key::TAB ? key::DOWN : k == key::SHIFT_TAB ? key::UP : k;
    LineField lf;
    lf.row = map_row(f);
    lf.col = kColumnCol;
    lf.max = kColumnMax;
    lf.allowed = h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + " ";
    // PgUp and PgDn end the edit too, so a page can be turned in the middle of typing.
    lf.end_keys = {key::PGUP, key::PGDN};
    // A plain allowed character starts a new answer. Backspace and extended keys instead edit the
    // column name already shown.
    const bool typed = !key::extended(k) && k != key::BACKSPACE &&
                       lf.allowed.find(static_cast<char>(k)) != std::string::npos;
    if (typed) {
      lf.text = std::string(1, static_cast<char>(k));
      lf.pos = 1;
    } else {
      lf.text = column_text(mapping_[static_cast<size_t>(f - 1)]).substr(0, kColumnMax);
      // The key is put back at the front of the typeahead, so edit_line takes it as its first key
      // on the shown text; a Left arrow, for example, moves within the name.
      ui_.kb.typeahead.push_front(key::extended(k) ? RawKey{0, static_cast<uint8_t>(k - key::EXT)}
                                                   : RawKey{static_cast<uint8_t>(k), 0});
    }
    for (;;) {
      const EditResult r = edit_line(ui_, lf);
      // Esc inside the field cancels the whole mapping screen, not just this answer.
      if (r.key == key::ESC) return key::ESC;
      const std::optional<int> c = column_named(r.text, columns_);
      // A blank answer comes back as -1 and unmaps the field. A name matching no column keeps the
      // field open below.
      if (c) {
        mapping_[static_cast<size_t>(f - 1)] = *c;
        show_column(f);
        return r.key;
      }
      error_beep(ui_);
      message_line(ui_, "No column of the source is named " + TRIM(r.text) + h_.MSGSUFFIX, 25,
                   h_.NOTICECOLOR);
      lf.text = r.text;
      // The refused text stays for editing, with the cursor after its last non-blank character.
      lf.pos = static_cast<int>(RTRIM(r.text).size());
    }
  }

  bool mapping_screen() {
    int page = 0;
    // f is 0 when there is no field or every field is computed; then only page keys, F10 and Esc
    // do anything.
    int f = editable_from(1, 1);
    draw_mapping(page);
    for (;;) {
      int k = 0;
      // A field is edited only when it lies on the page shown. Otherwise keys are read with the
      // cursor parked on row 24.
      if (f != 0 && (f - 1) / kMapRows == page) {
        SETCURSOR(ui_, map_row(f), kColumnCol);
        k = edit_column(f);
      } else {
        // Only computed fields (or none) on this page: nothing to type here.
        SETCURSOR(ui_, 24, 3);
        k = WAITKEY(ui_);
      }
      if (k == key::ESC) return false;
      if (k == key::F10) return true;
      int next = f;
      if (k == key::ENTER || k == key::DOWN) {
        next = f == 0 ? 0 : editable_from(f + 1, 1);
        // Down or Enter from the last field that takes a column wraps to the first one, and Up
        // wraps to the last.
        if (next == 0) next = editable_from(1, 1);  // round to the first
      } else if (k == key::UP) {
        next = f == 0 ? 0 : editable_from(f - 1, -1);
        if (next == 0) next = editable_from(field_count(), -1);
      } else if (k == key::PGDN || k == key::PGUP) {
        const int to = k == key::PGDN ? page + 1 : page - 1;
        // Paging past either end beeps and changes nothing.
        if (to < 0 || to >= page_count()) {
          error_beep(ui_);
          continue;
        }
        page = to;
        const int first = editable_from(page * kMapRows + 1, 1);
        // The new page's first field that takes a column becomes current. If that page has none,
        // next stays at f.
        next = first != 0 && (first - 1) / kMapRows == page ? first : f;
        draw_mapping(page);
      } else {
        error_beep(ui_);
        continue;
      }
      // Keeps the page shown in step with the current field; for example, Down from field 16 to 17
      // draws page 2.
      if (next != 0 && (next - 1) / kMapRows != page) {
        page = (next - 1) / kMapRows;
        draw_mapping(page);
      }
      f = next;
    }
  }

  // ---- The trial run.

  // The records as stored, a line each: the fields without their padding, each cut to its
  // share of the row.
  std::vector<std::string> preview_lines(const std::vector<std::string>& records) const {
    const int nf = std::max(field_count(), 1);
    // Each field gets an equal share of the line, at least 3 characters. For example, 5 fields get
    // (76 - 8) / 5 = 13 each.
    const size_t share = static_cast<size_t>(std::max(3, (kLineWidth - (nf - 1) * 2) / nf));
    const auto line_of = [&](auto value_of) {
      std::string line;
      for (int f = 1; f <= field_count(); ++f) {
        if (f > 1) line += "  ";
        std::string v = value_of(f).substr(0, share);
        // Only the last field is left unpadded, so RTRIM can drop trailing blanks from the line.
        if (f < field_count()) v.resize(share, ' ');
        line += v;
      }
      return RTRIM(line.substr(0, kLineWidth));
    };
    // The first line holds the field names, which import_question prints in the label colour above
    // the records.
    std::vector<std::string> lines{line_of([&](int f) { return RTRIM(h_.FT.FNAME[f]); })};
    for (const std::string& rec : records) {
      lines.push_back(line_of([&](int f) {
        size_t at = 0;
        // A field's offset is the sum of the FLEN of the fields before it; with lengths 10 and 5,
        // field 2 starts at 10. std::min keeps substr in range for a short record.
        for (int g = 1; g < f; ++g) at += static_cast<size_t>(h_.FT.FLEN[g]);
        return TRIM(rec.substr(std::min(at, rec.size()), static_cast<size_t>(h_.FT.FLEN[f])));
      }));
    }
    return lines;
  }

  // Reads the whole source as the import would, writing nothing; false when it was stopped or
  // could not be read.
  bool trial_run(DryRun& trial) {
    ImportOptions opt = opt_;
    take_settings(h_, opt);
    // The session's settings are stored back into opt_, so the import later runs with exactly the
    // options of its trial.
    opt_ = opt;
    // One time is taken here and passed to both the trial and the import, so both compute new
    // records with the same now.
    now_ = ui_.con.clock().now();
    try {
      exp_guard(ui_, st_, ExpOp::Read, [&] {
        ProgressBox box(ui_, "Trying the import on " + shown_, 0);
        trial = dry_run(ui_.fs, h_, src_, mapping_, opt_, now_, kPreviewRows, kReasonsShown,
                        [&](const ImportCounts& c, int percent) {
                          box.set_percent(percent);
                          // box.tick's answer is returned to dry_run, so it decides whether the
                          // trial goes on after this row.
                          return box.tick(c.rows);
                        });
      });
    } catch (const ImportFailure& e) {
      error_beep(ui_);
      message_line(ui_, e.what() + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
      return false;
    }
    // A trial stopped by its progress box counts as a cancelled import.
    if (trial.stopped) {
      cancelled();
      return false;
    }
    return true;
  }

  bool import_question(const DryRun& trial) {
    const ImportCounts& c = trial.counts;
    CLEARSCREEN(ui_);
    print_at(ui_, 1, 3, "The first records as they would be stored:", h_.PROMPTCOLOR);
    const std::vector<std::string> lines = preview_lines(trial.preview);
    for (size_t i = 0; i < lines.size(); ++i)
      print_at(ui_, 2 + static_cast<int>(i), 3, lines[i], i == 0 ? h_.LABELCOLOR : h_.VALUECOLOR);
    // count_line increments row before printing, so the first count appears on row 10, just inside
    // the box.
    int row = 9;
    BOX(ui_, row, 2, 78, 12, h_.BOXCOLOR, false);
    const auto count_line = [&](const std::string& what, int64_t n, const std::string& more = {}) {
      std::string label = what;
      label.resize(34, ' ');
      print_at(ui_, ++row, 5, label, h_.PROMPTCOLOR);
      print_at(ui_, row, 39, std::to_string(n) + more, h_.VALUECOLOR);
    };
    count_line("Records that would be added:", c.added);
    count_line("Values that would be changed:", c.changed_values,
               c.changed_values == 0
                   ? ""
                   : "  (" + std::to_string(c.transliterated) + " characters transliterated, " +
                         std::to_string(c.rounded) + " numbers rounded)");
    // Rows left over once the database could take no more records are reported together with the
    // refused ones.
    count_line("Records refused:", c.refused + c.over_limit);
    for (const Refusal& r : trial.first_refusals)
      print_at(ui_, ++row, 7, r.reason.substr(0, 70), h_.NOTICECOLOR);
    if (c.formula_errors > 0)
      count_line("Records whose formula failed:", c.formula_errors, "  (stored blank)");
    // With nothing to add, no question is asked and import() never runs.
    if (c.added == 0) {
      error_beep(ui_);
      message_line(ui_, "There is no record to import" + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
      return false;
    }
    const std::string q = "Import " + std::to_string(c.added) + " records (Y/N)? ";
    // The question is centred on column 40; a 26-character question starts at column 27.
    const int col = 40 - static_cast<int>(q.size()) / 2;
    print_at(ui_, 22, col, q, h_.PROMPTCOLOR);
    print_at(ui_, 22, col + static_cast<int>(q.size()), "N", h_.ANSWERCOLOR);
    cursor_show(ui_, true);
    for (;;) {
      SETCURSOR(ui_, 22, col + static_cast<int>(q.size()));
      const int k = WAITKEYUP(ui_);
      if (k == 'Y') return true;
      // N is the default answer: Enter, N and Esc all decline, and only 'Y' imports.
      if (k == 'N' || k == key::ENTER || k == key::ESC) return false;
      error_beep(ui_);
    }
  }

  // ---- The import.

  void import() {
    // The rejects file is named from BASENAME and shown by this DOS name in the summary, while the
    // run writes it through its host path.
    const std::string rejects_dos = h_.BASENAME + ".REJ";
    ImportTarget target;
    exp_guard(ui_, st_, ExpOp::Write, [&] {
      target.paths = run_journal_files(ui_);
      target.rejects = host_path(ui_, rejects_dos);
    });
    ImportResult r;
    try {
      exp_guard(ui_, st_, ExpOp::Write, [&] {
        // Opened for writing here only: the rest of tc-exp reads.
        st_.close_files();
        st_.dta->open_data_file(OpenMode::ReadWrite);
        st_.idx->open_index_file(OpenMode::ReadWrite);
        CLEARSCREEN(ui_);
        ProgressBox box(ui_, "Importing from " + shown_, 0);
        r = run_import(ui_.fs, h_, *st_.dta, *st_.idx, target, src_, mapping_, opt_, now_,
                       [&](const ImportCounts& c, int percent) {
                         box.set_percent(percent);
                         return box.tick(c.rows);
                       });
        // The box's final count is shown once the run has returned.
        box.update(r.counts.rows);
      });
    } catch (const ImportFailure& e) {
      error_beep(ui_);
      message_line(ui_, e.what() + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
      return;
    }
    // Read-only again, and counted, so that TC-MAIN shows the new count.
    st_.close_files();
    exp_guard(ui_, st_, ExpOp::Open, [&] {
      st_.dta->open_data_file(OpenMode::Read);
      st_.idx->open_index_file(OpenMode::Read);
      // count_records refreshes h_.RECCOUNT, which the summary prints below.
      st_.dta->count_records(h_);
    });
    const ImportCounts& c = r.counts;
    std::vector<std::string> lines;
    lines.push_back("Records added: " + std::to_string(c.added));
    if (r.stopped)
      lines.push_back("Stopped at <Esc> after " + std::to_string(c.rows) +
                      " rows: the records added are kept");
    std::string refused = "Records refused: " + std::to_string(c.refused + c.over_limit);
    if (r.rejects_written) refused += " - see " + rejects_dos;
    lines.push_back(refused);
    for (const Refusal& x : r.first_refusals) {
      // The cap counts the lines already present: five reasons fit in a finished run, four in a
      // stopped one, because of its extra line.
      if (lines.size() >= 3 + kReasonsShown) break;
      lines.push_back("  " + x.reason);
    }
    lines.push_back("Values changed: " + std::to_string(c.changed_values));
    if (c.formula_errors > 0)
      lines.push_back("Formulas that failed (stored blank): " + std::to_string(c.formula_errors));
    lines.push_back("The database now holds " + count_text(h_.RECCOUNT) + " records");
    lines.push_back("");
    lines.push_back("Undo the last import is on the menu");
    show_summary(ui_, r.stopped ? "Import stopped" : "Import finished", lines);
  }

  void cancelled() {
    message_line(ui_, "The import was cancelled: nothing was changed" + h_.MSGSUFFIX, 25,
                 h_.NOTICECOLOR);
  }

  Ui& ui_;
  ExpState& st_;
  HANDOVER& h_;
  ImportSource src_;
  ImportOptions opt_;
  std::string shown_;  // the source as the screens name it: a DOS path or a database
  // The kind and encoding answers are kept as key characters and offered again when the form is
  // redone.
  char kind_ = '1', encoding_ = 'U';
  bool header_ = true;
  // typed_ is indexed by form row, which is 26 or fewer.
  std::array<std::string, 26> typed_{};  // the file names typed, by row, offered again
  std::vector<std::string> columns_;
  bool have_names_ = false;
  std::vector<int> mapping_;
  DateTime now_;
};

}  // namespace

// Each call builds a fresh ImportScreens, so no answers carry over from one import to the next.
void import_screen(Ui& ui, ExpState& st) { ImportScreens(ui, st).run(); }

}  // namespace tc
