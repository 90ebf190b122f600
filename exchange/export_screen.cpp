// The export's screens around run_export: options, Record Selection, the file, the progress box
// and the summary.
#include "exchange/export_screen.h"

#include <optional>

#include "common/letters.h"
#include "exchange/program.h"
#include "screens/file_question.h"
#include "screens/progress.h"
#include "screens/record_selection.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// Prompts start at column 14; each one-letter answer sits at column 66, and the cursor waits
// there.
constexpr int kPromptCol = 14;
constexpr int kValueCol = 66;
// Rows of the options box. The field list is edited on kFieldsTextRow, the row below its prompt.
constexpr int kFormatRow = 6, kHeaderRow = 12, kEncodingRow = 14, kDatesRow = 16, kNumbersRow = 18,
              kFieldsRow = 20, kFieldsTextRow = 21;
// The file name is edited on row 10 from column 36, at most 30 characters.
constexpr int kFileRow = 10, kFileCol = 36, kFileMax = 30;

// Strips spaces only, not tabs; all blanks give "". Example: "  A B " gives "A B".
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The three separated-text formats, the only ones offering a header row.
bool delimited(ExportFormat f) {
  return f == ExportFormat::Csv || f == ExportFormat::Semicolon || f == ExportFormat::Tab;
}
// JSON Lines is UTF-8 by definition, the merge file is read by the label program as stored and
// SQLite keeps its text in UTF-8 itself.
bool has_encoding(ExportFormat f) { return delimited(f) || f == ExportFormat::Fixed; }
// Fixed width keeps every field as stored; SQLite has typed columns and the stored view.
bool has_value_styles(ExportFormat f) {
  return delimited(f) || f == ExportFormat::Jsonl || f == ExportFormat::Merge;
}

// Names the format on the file question screen.
const char* format_name(ExportFormat f) {
  switch (f) {
    case ExportFormat::Csv:
      return "CSV";
    case ExportFormat::Semicolon:
      return "CSV with semicolons";
    case ExportFormat::Tab:
      return "Tab-separated";
    case ExportFormat::Jsonl:
      return "JSON Lines";
    case ExportFormat::Fixed:
      return "Fixed width + layout";
    case ExportFormat::Merge:
      return "Mail-merge file";
    case ExportFormat::Sqlite:
      return "SQLite database";
  }
  return "";
}

// Any value other than the two UTF-8 ones shows as D, the DOS code page.
char encoding_letter(OutputEncoding e) {
  return e == OutputEncoding::Utf8 ? 'U' : e == OutputEncoding::Utf8Bom ? 'B' : 'D';
}

// The layout file beside a fixed-width export, as a DOS path for the screen.
std::string dos_layout_path(const std::string& dos) {
  // The name part starts after the last colon or backslash, so a dot in a directory is no
  // extension. "C:\DATA.X\OUT" gives "C:\DATA.X\OUT.LAY". A name already ending in .LAY gets a
  // second one ("OUT.LAY" gives "OUT.LAY.LAY"), so the layout never takes the data file's name.
  const size_t name = dos.find_last_of(":\\");
  const size_t start = name == std::string::npos ? 0 : name + 1;
  const size_t dot = dos.rfind('.');
  const std::string stem = dot != std::string::npos && dot >= start ? dos.substr(0, dot) : dos;
  return stem + ".LAY" == dos ? dos + ".LAY" : stem + ".LAY";
}

// Edits an ExportChoices through six rows: format, header row, encoding, dates, numbers and the
// field list (0 to 5). Rows the chosen format does not offer are skipped and shown blank.
class OptionsScreen {
 public:
  OptionsScreen(Ui& ui, ExportChoices& c) : ui_(ui), h_(ui.ho), c_(c) {}

  // True when finished with F10.
  bool run() {
    // The format starts as the current row; Enter and Down move forward, Up moves back.
    draw();
    int field = 0;
    for (;;) {
      int k = 0;
      switch (field) {
        case 0:
          k = format();
          break;
        case 1:
          k = letter(kHeaderRow, "YN", header_letter(),
                     [&](char ch) { c_.header_row = ch == 'Y'; });
          break;
        case 2:
          k = letter(kEncodingRow, "UBD", encoding_letter(c_.encoding), [&](char ch) {
            c_.encoding = ch == 'U'   ? OutputEncoding::Utf8
                          : ch == 'B' ? OutputEncoding::Utf8Bom
                                      : OutputEncoding::Cp437;
          });
          break;
        case 3:
          k = letter(kDatesRow, "SI", c_.dates == DateStyle::Iso ? 'I' : 'S',
                     [&](char ch) { c_.dates = ch == 'I' ? DateStyle::Iso : DateStyle::AsStored; });
          break;
        case 4:
          k = letter(kNumbersRow, "SP", c_.numbers == NumberStyle::Plain ? 'P' : 'S', [&](char ch) {
            c_.numbers = ch == 'P' ? NumberStyle::Plain : NumberStyle::AsStored;
          });
          break;
        default:
          k = fields();
          break;
      }
      // Esc leaves at once. export_options then drops the edited copy.
      if (k == key::ESC) return false;
      // F10 finishes only if the field list parses; otherwise the cursor goes to the field list,
      // where the refusal is shown.
      if (k == key::F10) {
        if (fields_accepted()) return true;
        field = kFields;
        continue;
      }
      // Any other key that reached here is Enter, Down or, from the field list, Tab-like exits of
      // edit_line; all but Up go forward.
      field = k == key::UP ? previous(field) : next(field);
    }
  }

 private:
  static constexpr int kFields = 5;

  // Rows 0 (format) and 5 (fields) always apply, so next and previous always find a row.
  bool applies(int field) const {
    switch (field) {
      case 1:
        return delimited(c_.format);
      case 2:
        return has_encoding(c_.format);
      case 3:
      case 4:
        return has_value_styles(c_.format);
      default:
        return true;
    }
  }
  // Wraps modulo 6: from the field list (5) forward is the format row (0).
  int next(int field) const {
    do field = (field + 1) % (kFields + 1);
    while (!applies(field));
    return field;
  }
  int previous(int field) const {
    // Adding 5 modulo 6 steps back by one: from 0 it gives 5, the field list.
    do field = (field + kFields) % (kFields + 1);
    while (!applies(field));
    return field;
  }
  char header_letter() const { return c_.header_row ? 'Y' : 'N'; }

  void prompt(int row, const std::string& text) {
    PRINTKEYS(ui_, text, row, kPromptCol, h_.LABELCOLOR, h_.VALUECOLOR);
  }
  // The answer of a row, or blanks where the format has no such choice.
  void show(int row, char value, bool shown) {
    // A row that does not apply is overwritten with a blank in the box colour, hiding an answer
    // left from another format.
    print_at(ui_, row, kValueCol, std::string(1, shown ? value : ' '),
             shown ? h_.ANSWERCOLOR : h_.BOXCOLOR);
  }
  void show_all() {
    // The menu digit is '1' plus the enum's position, so the menu order must match ExportFormat's
    // order.
    show(kFormatRow, static_cast<char>('1' + static_cast<int>(c_.format)), true);
    show(kHeaderRow, header_letter(), applies(1));
    show(kEncodingRow, encoding_letter(c_.encoding), applies(2));
    show(kDatesRow, c_.dates == DateStyle::Iso ? 'I' : 'S', applies(3));
    show(kNumbersRow, c_.numbers == NumberStyle::Plain ? 'P' : 'S', applies(4));
  }
  void show_fields() {
    // Padded to the full 54 columns so a shorter list clears what a longer one left.
    std::string text = c_.fields.substr(0, 54);
    text.resize(54, ' ');
    print_at(ui_, kFieldsTextRow, kPromptCol, text, h_.ANSWERCOLOR);
  }

  void draw() {
    CLEARSCREEN(ui_);
    print_at(ui_, 2, 34, "Export Records", h_.VALUECOLOR);
    BOX(ui_, 4, 10, 60, 20, h_.BOXCOLOR, false);
    prompt(kFormatRow, "File format <1>-<7>");
    print_at(ui_, 7, 17, "1 CSV                    5 Fixed width + layout", h_.LABELCOLOR);
    print_at(ui_, 8, 17, "2 CSV with semicolons    6 Mail-merge file", h_.LABELCOLOR);
    print_at(ui_, 9, 17, "3 Tab-separated          7 SQLite database", h_.LABELCOLOR);
    print_at(ui_, 10, 17, "4 JSON Lines", h_.LABELCOLOR);
    prompt(kHeaderRow, "Header row of field names <Y>es, <N>o");
    prompt(kEncodingRow, "Text in <U>TF-8, UTF-8 with <B>OM, <D>OS code page");
    prompt(kDatesRow, "Dates as <S>tored or <I>SO (YYYY-MM-DD)");
    prompt(kNumbersRow, "Numbers as <S>tored or <P>lain (no $ or commas)");
    prompt(kFieldsRow, "Fields: ALL, or numbers and names in order (1,3,NAME)");
    show_fields();
    print_at(ui_, 23, 23, "\x10 <F10> when finished, <Esc> to cancel \x11", h_.VALUECOLOR);
    show_all();
    cursor_show(ui_, true);
  }

  // The cursor stands on the row's answer column while a key is awaited.
  int read_key(int row) {
    SETCURSOR(ui_, row, kValueCol);
    return WAITKEYUP(ui_);
  }
  // The keys that leave a row instead of answering it.
  static bool moves(int k) {
    return k == key::ENTER || k == key::UP || k == key::DOWN || k == key::F10 || k == key::ESC;
  }

  // A digit 1 to 7 becomes the enum by position. Every row is redrawn because the rows that apply
  // change with the format. The digit also moves the cursor on, as Enter would.
  int format() {
    for (;;) {
      const int k = read_key(kFormatRow);
      if (k >= '1' && k <= '7') {
        c_.format = static_cast<ExportFormat>(k - '1');
        show_all();
        return key::ENTER;
      }
      if (moves(k)) return k;
      error_beep(ui_);
    }
  }

  // A row answered by one of `letters`; set takes the letter typed.
  template <class Set>
  int letter(int row, const std::string& letters, char current, Set set) {
    show(row, current, true);
    for (;;) {
      const int k = read_key(row);
      // A key is taken only when it is a plain character and one of letters exactly as written.
      // Any other key that does not move beeps and is waited out again.
      if (!key::extended(k) && k > ' ' && letters.find(static_cast<char>(k)) != std::string::npos) {
        set(static_cast<char>(k));
        show(row, static_cast<char>(k), true);
        return key::ENTER;
      }
      if (moves(k)) return k;
      error_beep(ui_);
    }
  }

  // Editing repeats until the list is accepted, or until Esc leaves without storing the typed
  // text. A blank answer becomes "ALL".
  int fields() {
    for (;;) {
      LineField f;
      f.row = kFieldsTextRow;
      f.col = kPromptCol;
      f.max = 200;
      f.width = 54;
      // Letters, digits and name characters let field names be typed. Commas and spaces separate
      // them.
      f.allowed = h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + h_.NAMECHARS + " ,";
      f.text = c_.fields;
      const EditResult r = edit_line(ui_, f);
      if (r.key == key::ESC) return r.key;
      c_.fields = trimmed(r.text).empty() ? "ALL" : trimmed(r.text);
      show_fields();
      // The key that ended the edit is passed on only once the list stands, so a bad list keeps
      // the cursor here.
      if (fields_accepted()) return r.key;
    }
  }

  // Whether the field list stands; a refusal is shown on row 25.
  bool fields_accepted() {
    // Parsed against the database's field table. An empty refusal means the list stands.
    const FieldList l = parse_field_list(h_.FT, c_.fields);
    if (l.refusal.empty()) return true;
    error_beep(ui_);
    message_line(ui_, l.refusal + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
    return false;
  }

  Ui& ui_;
  // The handover belonging to the Ui; it gives the colours, character sets and field table.
  HANDOVER& h_;
  // The copy export_options edits, not the stored choices.
  ExportChoices& c_;
};

// The file question below the choices made; the DOS path, or empty when the user went back.
std::string ask_export_file(Ui& ui, ExpState& st, ExportChoices& c, const RecordChoice& records) {
  const HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  print_at(ui, 2, 34, "Export Records", h.VALUECOLOR);
  BOX(ui, 4, 10, 60, 11, h.BOXCOLOR, false);
  print_at(ui, 6, kPromptCol, std::string("Format:  ") + format_name(c.format), h.LABELCOLOR);
  // Summarises the Record Selection answer; ALL is shown for anything but one record or criteria.
  std::string which = "ALL";
  if (records.mode == SelMode::One) which = "record " + std::to_string(records.record);
  if (records.mode == SelMode::Criteria) which = c.criteria;
  // Cut to 54 characters to stay inside the box.
  print_at(ui, 7, kPromptCol, ("Records: " + which).substr(0, 54), h.LABELCOLOR);
  print_at(ui, 8, kPromptCol, ("Fields:  " + c.fields).substr(0, 54), h.LABELCOLOR);
  if (c.format == ExportFormat::Fixed)
    print_at(ui, 12, kPromptCol, "The layout file goes beside it as NAME.LAY", h.LABELCOLOR);
  print_at(ui, 14, 23, "\x10 <Enter> to export, <Esc> to go back \x11", h.VALUECOLOR);

  // Set by the find callback. It tells whether the chosen data file already exists.
  bool data_found = false;
  FileQuestion q;
  q.row = kFileRow;
  q.col = kFileCol;
  q.max = kFileMax;
  // An earlier name is offered again only if it was chosen for the same format; otherwise the
  // database's default name for this format.
  q.text = !c.file.empty() && c.file_format == c.format ? c.file
                                                        : default_export_name(h.DBNAME, c.format);
  q.draw = [&] {
    print_at(ui, kFileRow, kPromptCol, "Name for EXPORT FILE:", h.LABELCOLOR);
    print_at(ui, kFileRow, kFileCol, std::string(kFileMax, ' '), h.BOXCOLOR);
  };
  // exp_guard wraps the existence check, which reads the disk.
  q.find = [&](const std::string& dos) {
    FileFound found = FileFound::No;
    exp_guard(ui, st, ExpOp::WriteCheck, [&] { found = find_file(ui, dos); });
    data_found = found == FileFound::Yes;
    return found;
  };
  for (;;) {
    const FileAnswer a = ask_file_to_write(ui, q);
    if (a.path.empty()) return "";
    // Keeps the typed name when the question is asked again.
    q.text = a.path;
    // The layout is replaced with the data: a layout there alone is asked about too.
    if (c.format == ExportFormat::Fixed && !data_found) {
      const std::string layout = dos_layout_path(a.path);
      FileFound found = FileFound::No;
      exp_guard(ui, st, ExpOp::WriteCheck, [&] { found = find_file(ui, layout); });
      // A layout that cannot be reached, or one the user will not replace, sends the question
      // back.
      if (found == FileFound::Unreachable ||
          (found == FileFound::Yes && !overwrite_question(ui, layout)))
        continue;
    }
    // The name and its format are kept for the next export in this session.
    c.file = a.path;
    c.file_format = c.format;
    return a.path;
  }
}

// Example: 1 gives "1 record", 0 or 3 give "0 records" or "3 records".
std::string count_of(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Runs the export with its progress box and shows what became of it.
void run_and_report(Ui& ui, ExpState& st, const ExportChoices& c, const RecordChoice& records,
                    const std::string& dos) {
  const HANDOVER& h = ui.ho;
  ExportRequest req;
  req.format = c.format;
  // Already accepted on the options screen. "ALL" parses to an empty list, which the request takes
  // as every field.
  req.fields = parse_field_list(h.FT, c.fields).fields;
  req.header_row = c.header_row;
  req.encoding = c.encoding;
  req.values.dates = c.dates;
  req.values.numbers = c.numbers;
  // A stored 0 means no bracket was set, so the usual ones are used.
  req.values.paren_open = h.DEF_PARENOPEN == 0 ? '(' : static_cast<char>(h.DEF_PARENOPEN);
  req.values.paren_close = h.DEF_PARENCLOSE == 0 ? ')' : static_cast<char>(h.DEF_PARENCLOSE);
  // Only the chosen selection mode is copied; otherwise the request keeps recno 0 and criteria
  // "ALL".
  if (records.mode == SelMode::One) req.recno = records.record;
  if (records.mode == SelMode::Criteria) req.criteria = c.criteria;
  req.now = ui.con.clock().now();

  ExportSummary sum;
  bool existed = false;
  // The existence check comes before the run, so the summary can tell whether an earlier file was
  // left in place.
  exp_guard(ui, st, ExpOp::Write, [&] {
    req.path = host_path(ui, dos);
    existed = export_target_exists(ui.fs, req);
    ProgressBox box(ui, "Exporting records", h.RECCOUNT);
    sum = run_export(ui.fs, h, *st.dta, *st.idx, req,
                     [&](const ExportProgress& p) { return box.tick(p.walked); });
  });

  std::vector<std::string> lines;
  const std::string kept = existed ? dos + " was left as it was" : "No file was written";
  std::string title = "Export finished";
  // Checked in this order: refusal, stop, no records selected, success. Only success wrote a file.
  if (!sum.refusal.empty()) {
    title = "Export not done";
    lines = {sum.refusal, kept};
  } else if (sum.stopped) {
    title = "Export stopped";
    lines = {"Stopped after " + count_of(sum.records, "record", "records"), kept};
  } else if (sum.records == 0) {
    title = "Export not done";
    lines = {"No record was selected", kept};
  } else {
    lines.push_back(count_of(sum.records, "record", "records") + " written to " + dos);
    if (!sum.layout_path.empty()) lines.push_back("Layout written to " + dos_layout_path(dos));
    if (sum.emptied > 0) {
      lines.push_back(count_of(sum.emptied, "value", "values") + " written empty:");
      lines.push_back("  numbers that hold none (blank, ERROR, asterisks)");
      // Dates can be emptied only under ISO dates or in SQLite, so the line appears only then.
      if (c.dates == DateStyle::Iso || c.format == ExportFormat::Sqlite)
        lines.push_back("  or dates that are not dates");
    }
    if (sum.altered > 0)
      lines.push_back(count_of(sum.altered, "value", "values") +
                      " with a quote or Ctrl-Z made fit for mail-merge");
  }
  show_summary(ui, title, lines);
}

}  // namespace

// Returns an empty list with no refusal for blank or "ALL", meaning every field. Otherwise each
// comma-separated item is a field number or a name. Example: with NAME as field 2, "1, name ,3"
// gives {1,2,3}. "1,,3" and a trailing comma are refused as a missing field.
FieldList parse_field_list(const FIELDTABLE& ft, const std::string& text) {
  FieldList l;
  const std::string all = trimmed(text);
  if (all.empty() || ascii_upper(all) == "ALL") return l;
  // Indexed 1..NFIELDS, so a field named twice, even once by number and once by name, is refused.
  std::vector<bool> taken(static_cast<size_t>(ft.NFIELDS) + 1, false);
  size_t at = 0;
  for (;;) {
    const size_t comma = all.find(',', at);
    const std::string item =
        trimmed(all.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (item.empty()) return {{}, "A field is missing between the commas"};
    int found = 0;
    if (item.find_first_not_of("0123456789") == std::string::npos) {
      // Over four digits is read as 0 and refused like any out-of-range number; this also keeps
      // stol from overflowing.
      const long n = item.size() > 4 ? 0 : std::stol(item);
      if (n < 1 || n > ft.NFIELDS)
        return {{}, "There is no field " + item + ": fields are 1-" + std::to_string(ft.NFIELDS)};
      found = static_cast<int>(n);
    } else {
      for (int f = 1; f <= ft.NFIELDS && found == 0; ++f)
        if (ascii_upper(trimmed(ft.FNAME[static_cast<size_t>(f)])) == ascii_upper(item)) found = f;
      if (found == 0) return {{}, "There is no field named " + item};
    }
    if (taken[static_cast<size_t>(found)])
      return {{}, "Field " + trimmed(ft.FNAME[static_cast<size_t>(found)]) + " is named twice"};
    taken[static_cast<size_t>(found)] = true;
    l.fields.push_back(found);
    if (comma == std::string::npos) return l;
    at = comma + 1;
  }
}

bool export_options(Ui& ui, ExportChoices& c) {
  // Works on a copy so Esc leaves the stored choices untouched.
  ExportChoices edited = c;
  if (!OptionsScreen(ui, edited).run()) return false;
  c = edited;
  return true;
}

// Steps forward through options, Record Selection and file name; Esc on a later step goes back one
// step. Esc on the options leaves the export. The choices live in st, so the next export starts
// from them.
void export_screen(Ui& ui, ExpState& st) {
  ExportChoices& c = st.export_choices;
  enum class Step { Options, Records, File } step = Step::Options;
  RecordChoice records;
  for (;;) {
    switch (step) {
      case Step::Options:
        if (!export_options(ui, c)) return;
        step = Step::Records;
        break;
      case Step::Records: {
        const std::optional<RecordChoice> r =
            select_records(ui, c.criteria, "Export all records where:");
        if (!r) {
          step = Step::Options;
          break;
        }
        records = *r;
        step = Step::File;
        break;
      }
      case Step::File: {
        const std::string dos = ask_export_file(ui, st, c, records);
        if (dos.empty()) {
          step = Step::Records;
          break;
        }
        // After the run and its summary the screen returns whatever happened.
        run_and_report(ui, st, c, records, dos);
        return;
      }
    }
  }
}

}  // namespace tc
