/*
 * Turns JSON Lines text into flat member lists on import and turns stored records back into JSON
 * Lines on export. On import, JsonlReader takes lines from LineSource, strips a BOM, skips blank
 * lines and hands each line to parse_jsonl_object. That function checks UTF-8, then drives
 * nlohmann's SAX parser into FlatObject, which appends members straight into the caller's
 * JsonlLine and stops the parse with a reason on any shape other than one flat object. On export,
 * append_jsonl_object writes each column through append_json_string or, for number columns,
 * through json_number_from_stored, counting the numbers that become null.
 */
#include "exchange/jsonl.h"

#include <unistr.h>

#include <nlohmann/json.hpp>
#include <unordered_set>

namespace tc {

namespace {

using nlohmann::json;

// Collects the members of one flat object; any other shape stops the parse with a reason.
class FlatObject : public nlohmann::json_sax<json> {
 public:
  // Writes into out_ as events arrive, so out's members must be empty beforehand;
  // parse_jsonl_object clears them.
  explicit FlatObject(JsonlLine& out) : out_(out) {}

  bool null() override { return value(JsonKind::Null, {}); }
  bool boolean(bool b) override {
    return value(b ? JsonKind::True : JsonKind::False, b ? "true" : "false");
  }
  // Integers are re-rendered from their value, which is why -0 comes back as 0 while -0.0, a
  // float, keeps its text.
  bool number_integer(number_integer_t v) override {
    return value(JsonKind::Number, std::to_string(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    return value(JsonKind::Number, std::to_string(v));
  }
  // s is the number as the line writes it.
  bool number_float(number_float_t, const string_t& s) override {
    return value(JsonKind::Number, s);
  }
  // Moves the decoded string out of the parser's buffer into the member.
  bool string(string_t& s) override { return value(JsonKind::String, std::move(s)); }
  bool binary(binary_t&) override { return refuse("not an object"); }
  bool start_object(std::size_t) override {
    // depth_ is 0 only before the top-level object opens, so the first start_object is the line
    // itself and any later one is a member value; depth_ is never lowered, which keeps this true.
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    return refuse("the value of \"" + key_ + "\" is an object");
  }
  bool key(string_t& k) override {
    // keys_ lives as long as this handler, which parses one line, so duplicates are found within a
    // line only.
    if (!keys_.insert(k).second) return refuse("the key \"" + k + "\" appears twice");
    key_ = std::move(k);
    return true;
  }
  // Nothing to undo: nested objects never get this far, and text after the top-level object is
  // reported by the parser through parse_error.
  bool end_object() override { return true; }
  bool start_array(std::size_t) override {
    // A top-level array is the line itself; once the object has opened, an array can only be a
    // member value.
    if (depth_ == 0) return refuse("not an object");
    return refuse("the value of \"" + key_ + "\" is an array");
  }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    // Keeps a reason a callback already set.
    if (!out_.refusal.empty()) return false;
    // Id 406 is raised for a number that does not fit, as with 1e999; position counts bytes of the
    // text handed in, which starts after any BOM.
    if (ex.id == 406)
      out_.refusal = "a number out of range at column " + std::to_string(position);
    else
      out_.refusal = "not JSON (column " + std::to_string(position) + ")";
    return false;
  }

 private:
  // Scalars are accepted only inside the object; each takes the pending key, and clearing key_
  // leaves it empty after the move.
  bool value(JsonKind kind, std::string text) {
    if (depth_ == 0) return refuse("not an object");
    out_.members.push_back({std::move(key_), std::move(text), kind});
    key_.clear();
    return true;
  }
  // Returning false makes sax_parse stop and return false.
  bool refuse(std::string reason) {
    out_.refusal = std::move(reason);
    return false;
  }

  JsonlLine& out_;
  int depth_ = 0;
  std::string key_;
  std::unordered_set<std::string> keys_;
};

// Also true for an empty line, since find_first_not_of then finds nothing.
bool blank_line(std::string_view s) {
  return s.find_first_not_of(" \t\r") == std::string_view::npos;
}

constexpr std::string_view BOM = "\xEF\xBB\xBF";

}  // namespace

void parse_jsonl_object(std::string_view text, JsonlLine& out) {
  out.members.clear();
  out.refusal.clear();
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  // Checked before parsing so a bad byte gets its own reason; u8_check returns null only when
  // every byte sequence is valid.
  if (u8_check(p, text.size()) != nullptr) {
    out.refusal = "not valid UTF-8";
    return;
  }
  FlatObject sax(out);
  const bool ok = json::sax_parse(text.begin(), text.end(), &sax);
  // A failure that set no reason still refuses the line.
  if (!ok && out.refusal.empty()) out.refusal = "not JSON";
  // Members taken before the failure are dropped, so a refused line never carries a partial
  // object.
  if (!out.refusal.empty()) out.members.clear();
}

JsonlReader::JsonlReader(File& file, size_t max_line)
    : lines_(file, max_line), max_line_(max_line) {}

// Loops only to skip blank lines; every other outcome returns the line.
bool JsonlReader::next(JsonlLine& out) {
  for (;;) {
    if (!lines_.next(line_)) return false;
    // Set first so refused lines report their number; numbers come from LineSource, so skipped
    // blank lines still count.
    out.number = line_.number;
    out.members.clear();
    if (line_.too_long) {
      // A too-long line's text was never held, so there is nothing to parse or keep.
      out.original.clear();
      out.refusal = "the line is longer than " + std::to_string(max_line_) + " bytes";
      return true;
    }
    std::string_view text = line_.text;
    // Stripped from any line, not only the first.
    if (text.starts_with(BOM)) text.remove_prefix(BOM.size());
    if (blank_line(text)) continue;
    // original holds the BOM-free text, the same bytes that are parsed.
    out.original.assign(text);
    parse_jsonl_object(text, out);
    return true;
  }
}

std::optional<std::string> json_number_from_stored(std::string_view s) {
  // Only spaces are trimmed; a tab is left in and fails the digit check.
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  s = s.substr(b, e - b);
  bool negative = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = s.substr(1, s.size() - 2);
  }
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    // Parentheses and a sign together, as in "(-5)", are refused.
    if (negative) return std::nullopt;
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // The dollar may only follow the sign: "-$12" gives -12, while "$-12" leaves a '-' among the
  // digits and fails.
  if (!s.empty() && s.front() == '$') s.remove_prefix(1);
  const size_t point = s.find('.');
  // Without a point, whole is all of s and frac is empty; with two points, frac keeps the second
  // one and fails the digit check.
  std::string_view whole = s.substr(0, point);
  std::string_view frac =
      point == std::string_view::npos ? std::string_view{} : s.substr(point + 1);
  // Commas only where they group: 1 to 3 digits, then groups of exactly 3.
  std::string digits;
  if (whole.find(',') != std::string_view::npos) {
    size_t group = 0;
    bool first = true;
    for (char c : whole) {
      if (c == ',') {
        // Tracing "1,234,567": the first group of 1 is allowed and the later groups have 3;
        // "1234,567" fails on a first group of 4, ",123" on an empty one.
        if (group == 0 || group > 3 || (!first && group != 3)) return std::nullopt;
        first = false;
        group = 0;
      } else {
        ++group;
        digits += c;
      }
    }
    // The last group must also have 3 digits, so "1,23" fails.
    if (group != 3) return std::nullopt;
  } else {
    digits.assign(whole);
  }
  // Rejects "", "-" and "." once signs and points are gone.
  if (digits.empty() && frac.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  for (char c : frac)
    if (c < '0' || c > '9') return std::nullopt;
  const size_t nz = digits.find_first_not_of('0');
  // An empty or all-zero whole part becomes "0", so " .5" gives 0.5 and "007" gives 7.
  digits = nz == std::string::npos ? "0" : digits.substr(nz);
  std::string out = negative ? "-" : "";
  out += digits;
  // A trailing point with no digits, as in "5.", is dropped.
  if (!frac.empty()) {
    out += '.';
    out += frac;
  }
  return out;
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // u8_mbtoucr gives the length of one valid character, else a value not above zero.
    if (c >= 0x80) {
      const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + i;
      ucs4_t uc;
      const int n = u8_mbtoucr(&uc, p, s.size() - i);
      if (n > 0) {
        out.append(s.substr(i, static_cast<size_t>(n)));
        i += static_cast<size_t>(n);
      } else {
        // Only one byte is consumed, so each bad byte gets its own U+FFFD.
        out += "\xEF\xBF\xBD";
        ++i;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += HEX[c >> 4];
          out += HEX[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

size_t append_jsonl_object(std::string& out, const std::vector<JsonlColumn>& columns,
                           const std::vector<std::string>& values) {
  size_t nulls = 0;
  out += '{';
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ',';
    append_json_string(out, columns[i].name);
    out += ':';
    // A record shorter than columns is treated as blank for the missing values, which makes a
    // number column null.
    const std::string_view v = i < values.size() ? std::string_view(values[i]) : std::string_view{};
    if (!columns[i].number) {
      append_json_string(out, v);
    } else if (std::optional<std::string> n = json_number_from_stored(v)) {
      // Written unquoted, so it is a JSON number.
      out += *n;
    } else {
      out += "null";
      ++nulls;
    }
  }
  // Appends to out, so records can be gathered in one buffer.
  out += "}\n";
  return nulls;
}

}  // namespace tc
