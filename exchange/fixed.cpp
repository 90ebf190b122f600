/*
 * Handles fixed-width text. It builds a layout from chosen table fields and writes it as CSV-like
 * text with a header line, and it reads such a layout back from a file or a string, checking it
 * line by line. Both readers feed read_layout through a callback that yields numbered lines.
 * read_layout checks the header, each field line, repeated names and shared columns, and refuses
 * at the first bad line with its number and no fields. cut_fixed_line slices a line into values by
 * byte or UTF-8 character columns; FixedReader applies it to each line of a file.
 * append_fixed_line builds a line from values, blank-padded.
 */
#include "exchange/fixed.h"

#include <unistr.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "common/lines.h"

namespace tc {

namespace {

// A letter's position here equals its type code minus TYPE_C, which both fixed_type_letter and
// field_line rely on.
constexpr std::string_view TYPE_LETTERS = "CTDUNF";  // TYPE_C (1) to TYPE_F (6)
// A layout line is short; this bounds what a wrong file given as a layout can cost.
constexpr size_t LAYOUT_MAX_LINE = 4096;

// Only blanks and tabs are trimmed; an all-blank string gives an empty view.
std::string_view trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Only ASCII letters change, so bytes of other code pages pass as they are.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// A whole number from 0 up to limit, with blanks around it; -1 when it is not one.
long whole(std::string_view s, long limit) {
  // At most nine digits keeps n below 10^9, so it cannot overflow a long. " 12 " gives 12; "1.5",
  // "-3" and "" give -1.
  s = trim(s);
  if (s.empty() || s.size() > 9) return -1;
  long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n <= limit ? n : -1;
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

// Rebuilds the line with each comma-separated item trimmed and upper-cased, so " field , start
// ,..." still matches. A substr length past the end is clamped, so the last item runs to the end
// of the line.
bool is_header(std::string_view line) {
  std::string items;
  size_t from = 0;
  for (;;) {
    const size_t comma = line.find(',', from);
    if (!items.empty()) items += ',';
    items += upper(trim(line.substr(from, comma - from)));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return items == FIXED_LAYOUT_HEADER;
}

// Reads one field line into f; the reason when it is wrong.
std::string field_line(std::string_view line, FixedField& f) {
  // Finds the last four commas from the right, so the name may itself hold commas: "A,B,1,5,C,0"
  // names "A,B". The pos == 0 test keeps pos - 1 from wrapping.
  size_t commas[4];
  size_t pos = line.size();
  for (int i = 3; i >= 0; --i) {
    const size_t c = pos == 0 ? std::string_view::npos : line.rfind(',', pos - 1);
    if (c == std::string_view::npos) return "not five items: name, start, length, type, decimals";
    commas[i] = c;
    pos = c;
  }
  auto item = [&](int i) {
    const size_t end = i < 3 ? commas[i + 1] : line.size();
    return line.substr(commas[i] + 1, end - commas[i] - 1);
  };
  const std::string_view name = trim(line.substr(0, commas[0]));
  if (name.empty()) return "no field name";
  // Columns run from 1 to LineSource's default line limit, so every field fits a line FixedReader
  // can read with that limit.
  const long max_col = static_cast<long>(LineSource::DEFAULT_MAX_LINE);
  const long start = whole(item(0), max_col);
  if (start < 1) return "the start is not a column from 1 to " + std::to_string(max_col);
  const long length = whole(item(1), max_col);
  if (length < 1) return "the length is not a whole number from 1";
  if (start + length - 1 > max_col) return "the field ends past column " + std::to_string(max_col);
  const std::string_view type = trim(item(2));
  const size_t t = type.size() == 1 ? TYPE_LETTERS.find(upper(type)[0]) : std::string_view::npos;
  if (t == std::string_view::npos) return "the type is not one of C, T, D, U, N, F";
  const long dec = whole(item(3), max_col);
  if (dec < 0) return "the decimals are not a whole number";
  const char letter = TYPE_LETTERS[t];
  if (letter != 'N' && letter != 'F' && dec != 0) return "decimals on a field that is not a number";
  // Decimals must leave at least one column: length 8 with 2 decimals passes, length 2 with 2 is
  // refused.
  if (dec >= length) return "more decimals than the length allows";
  // f is written only after every check passes, so a refused line leaves it untouched.
  f = {std::string(name), static_cast<int>(start), static_cast<int>(length), letter,
       static_cast<int>(dec)};
  return {};
}

// Reads a layout line by line; next(line) gives the next line (false at the end) and sets too_long.
template <class Next>
FixedLayout read_layout(Next next) {
  FixedLayout out;
  // Kept parallel to out.fields so an overlap can be blamed on the later line.
  std::vector<uint64_t> lines;  // the line of each field
  // A refusal clears the fields, so a refused layout never carries partial fields.
  auto refuse = [&](uint64_t n, std::string reason) {
    out.fields.clear();
    out.bad_line = n;
    out.refusal = std::move(reason);
    return out;
  };
  SourceLine line;
  bool header = false;
  while (next(line)) {
    if (line.too_long) return refuse(line.number, "the line is too long");
    std::string_view text = line.text;
    // A UTF-8 byte order mark is dropped only from the first line.
    if (line.number == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (is_blank(text)) continue;
    // Blank lines are skipped anywhere; the first line that is not blank must be the header.
    if (!header) {
      if (!is_header(text))
        return refuse(line.number,
                      "not a layout: the first line is not " + std::string(FIXED_LAYOUT_HEADER));
      header = true;
      continue;
    }
    FixedField f;
    if (std::string reason = field_line(text, f); !reason.empty())
      return refuse(line.number, std::move(reason));
    const std::string key = upper(f.name);
    // Names are compared after ASCII upper-casing, so "Price" and "PRICE" count as the same name.
    for (size_t i = 0; i < out.fields.size(); ++i)
      if (upper(out.fields[i].name) == key)
        return refuse(line.number, "the name " + f.name + " appears twice");
    out.fields.push_back(std::move(f));
    lines.push_back(line.number);
  }
  if (!header) return refuse(1, "the layout is empty");
  // A header with no fields is reported on the line just after the last one read.
  if (out.fields.empty()) return refuse(line.number + 1, "the layout names no field");
  // Fields sharing a column: the later line is the wrong one.
  std::vector<size_t> order(out.fields.size());
  std::iota(order.begin(), order.end(), 0);
  // After sorting by start, any overlap shows up between neighbours. A later field starting inside
  // its neighbour's span overlaps it, and one starting past it cannot overlap anything earlier.
  // Example: A at 1 length 5 and B at 3 give 3 < 6, so the refusal names the other field and
  // points at the later line.
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return out.fields[a].start < out.fields[b].start; });
  for (size_t k = 1; k < order.size(); ++k) {
    const FixedField& a = out.fields[order[k - 1]];
    const FixedField& b = out.fields[order[k]];
    if (b.start < a.start + a.length) {
      const bool b_later = lines[order[k]] > lines[order[k - 1]];
      const FixedField& first = b_later ? a : b;
      const std::string reason = "shares columns with " + first.name;
      return refuse(std::max(lines[order[k]], lines[order[k - 1]]), reason);
    }
  }
  return out;
}

// Gives the farthest column any field reaches, since fields may come in any order and with gaps.
size_t layout_end(const std::vector<FixedField>& layout) {
  size_t end = 0;
  for (const FixedField& f : layout)
    end = std::max(end, static_cast<size_t>(f.start - 1) + static_cast<size_t>(f.length));
  return end;
}

}  // namespace

// Any type outside TYPE_C to TYPE_F gives '?'.
char fixed_type_letter(int16_t ftype) {
  return ftype >= TYPE_C && ftype <= TYPE_F ? TYPE_LETTERS[static_cast<size_t>(ftype - TYPE_C)]
                                            : '?';
}

// Each number indexes the table's arrays directly, and fields are packed one after another from
// column 1. Fields 4 and 2 of the test table give BDATE 1,8 and PRICE 9,8.
std::vector<FixedField> fixed_layout_of(const FIELDTABLE& ft, const std::vector<int>& fields) {
  std::vector<FixedField> layout;
  int start = 1;
  for (int f : fields) {
    const auto i = static_cast<size_t>(f);
    // The table pads names with blanks; a layout names the field without them.
    std::string name = ft.FNAME[i];
    // An all-blank name finds no non-blank, npos + 1 wraps to 0, and the whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    layout.push_back(
        {std::move(name), start, ft.FLEN[i], fixed_type_letter(ft.FTYPE[i]), ft.FDEC[i]});
    start += ft.FLEN[i];
  }
  return layout;
}

// Lines end in CR LF with the header first, the form read_layout accepts.
std::string fixed_layout_text(const std::vector<FixedField>& layout) {
  std::string out(FIXED_LAYOUT_HEADER);
  out += "\r\n";
  for (const FixedField& f : layout) {
    out += f.name;
    out += ',' + std::to_string(f.start) + ',' + std::to_string(f.length) + ',' + f.type + ',' +
           std::to_string(f.decimals) + "\r\n";
  }
  return out;
}

FixedLayout read_fixed_layout(File& file) {
  LineSource src(file, LAYOUT_MAX_LINE);
  return read_layout([&](SourceLine& l) { return src.next(l); });
}

// Mirrors LineSource for text held in memory: lines are numbered from 1, and an over-long line is
// flagged with its text dropped.
FixedLayout parse_fixed_layout(std::string_view text) {
  LineReader reader(text);
  uint64_t n = 0;
  return read_layout([&](SourceLine& l) {
    const std::optional<std::string_view> line = reader.next();
    if (!line) return false;
    l.number = ++n;
    l.too_long = line->size() > LAYOUT_MAX_LINE;
    l.text = l.too_long ? std::string() : std::string(*line);
    return true;
  });
}

// In Utf8 units, columns count characters; otherwise they count bytes.
void cut_fixed_line(std::string_view text, const std::vector<FixedField>& layout, FixedUnits units,
                    FixedLine& out) {
  out.values.clear();
  out.refusal.clear();
  const size_t need = layout_end(layout);
  // at[c]: the byte where column c + 1 starts, for c up to need.
  std::vector<size_t> at;
  if (units == FixedUnits::Utf8) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    // The whole line is checked first, so the column walk below never meets a broken sequence.
    if (u8_check(p, text.size()) != nullptr) {
      out.refusal = "not valid UTF-8";
      return;
    }
    at.reserve(need + 1);
    size_t i = 0;
    while (at.size() <= need && i < text.size()) {
      at.push_back(i);
      const int n = u8_mblen(p + i, text.size() - i);
      // u8_mblen gives 0 for a NUL byte, which would otherwise never advance i.
      i += n > 0 ? static_cast<size_t>(n) : 1;  // a NUL byte is one character too
    }
    if (at.size() <= need) at.push_back(i);
  }
  // Only a short line is refused; anything past the layout's end is ignored.
  const size_t have = units == FixedUnits::Utf8 ? at.size() - 1 : text.size();
  if (have < need) {
    out.refusal = "the line is " + std::to_string(have) + " characters long, the layout needs " +
                  std::to_string(need);
    return;
  }
  // Every slice lies within the line, because the length check above passed.
  for (const FixedField& f : layout) {
    const auto from = static_cast<size_t>(f.start - 1);
    const size_t to = from + static_cast<size_t>(f.length);
    if (units == FixedUnits::Utf8)
      out.values.emplace_back(text.substr(at[from], at[to] - at[from]));
    else
      out.values.emplace_back(text.substr(from, to - from));
  }
}

FixedReader::FixedReader(File& file, std::vector<FixedField> layout, FixedUnits units,
                         size_t max_line)
    : lines_(file, max_line), layout_(std::move(layout)), units_(units), max_line_(max_line) {}

// An over-long line is returned refused, with no text or values. Empty lines are skipped. A line
// that is just the 0x1A byte ends reading, and ended_ makes later calls return false without
// reading again.
bool FixedReader::next(FixedLine& out) {
  while (!ended_ && lines_.next(line_)) {
    out.number = line_.number;
    out.values.clear();
    if (line_.too_long) {
      out.original.clear();
      out.refusal = "the line is longer than " + std::to_string(max_line_) + " bytes";
      return true;
    }
    if (line_.text.empty()) continue;
    if (line_.text == "\x1A") {
      ended_ = true;
      break;
    }
    out.original = line_.text;
    cut_fixed_line(line_.text, layout_, units_, out);
    return true;
  }
  return false;
}

// The line is first filled with blanks up to layout_end, so gaps between fields stay blank. N and
// F values are right-aligned and the rest left-aligned. Lengths are in bytes: "(7.25)" in PRICE at
// 9 length 8 lands at columns 11 to 16.
void append_fixed_line(std::string& out, const std::vector<FixedField>& layout,
                       const std::vector<std::string_view>& values) {
  if (values.size() != layout.size())
    throw std::invalid_argument("fixed line: one value for each field of the layout");
  const size_t base = out.size();
  out.append(layout_end(layout), ' ');
  for (size_t i = 0; i < layout.size(); ++i) {
    const FixedField& f = layout[i];
    const std::string_view v = values[i];
    const auto len = static_cast<size_t>(f.length);
    if (v.size() > len)
      throw std::invalid_argument("fixed line: a value longer than its field " + f.name);
    const bool right = f.type == 'N' || f.type == 'F';
    const size_t at = base + static_cast<size_t>(f.start - 1) + (right ? len - v.size() : 0);
    out.replace(at, v.size(), v);
  }
  out += "\r\n";
}

}  // namespace tc
