// JSON Lines: one flat JSON object per line, read for import and written for export.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "exchange/line_source.h"

namespace tc {

enum class JsonKind { String, Number, True, False, Null };

// One member of a line's object. text: a string's UTF-8 bytes (escapes decoded); a number as
// written in the line ("0.10" stays "0.10"; only "-0" comes back as "0", which the parser does
// not tell apart); "true" or "false"; empty for null.
struct JsonMember {
  std::string key;
  std::string text;
  JsonKind kind = JsonKind::Null;
};

// One non-blank line of the file: its members in the order written, or why it was refused.
struct JsonlLine {
  uint64_t number = 0;
  std::string original;  // the line without its end (and without a BOM); empty when too long
  std::vector<JsonMember> members;
  std::string refusal;  // empty when the line was read
};

// Reads a JSON Lines file a piece at a time. Blank lines (nothing but blanks, tabs and CRs) are
// skipped and a UTF-8 BOM before a line is ignored (before a later one too, as in files
// joined together). A line is refused, and reading goes
// on with the next, when it is longer than max_line bytes, is not valid UTF-8, is not JSON, is
// JSON but not an object, has an object or array as a value, or names a key twice. File
// failures are the file layer's TcError.
class JsonlReader {
 public:
  explicit JsonlReader(File& file, size_t max_line = LineSource::DEFAULT_MAX_LINE);

  // The next non-blank line, or false at the end of the file.
  bool next(JsonlLine& out);

 private:
  LineSource lines_;
  size_t max_line_;
  SourceLine line_;
};

// Parses one line's text as JsonlReader does, without its length limit; the refusal
// reason is set when it is not a flat object.
void parse_jsonl_object(std::string_view text, JsonlLine& out);

// A column of an export: its name (UTF-8) and whether its values are written as numbers.
struct JsonlColumn {
  std::string name;
  bool number = false;
};

// The JSON number a stored numeric value stands for, or nullopt when it is blank or not a
// number. Accepts the forms the suite stores and shows: blanks around it, a sign, a dollar sign,
// commas that group thousands correctly, parentheses for a negative value, and the digits with
// an optional point ("12.50", "-3", " .5", "$1,234.50", "(7.25)"); the digits are kept as they
// are ("12.50" stays 12.50), with only leading zeros dropped and a zero put before a bare point.
std::optional<std::string> json_number_from_stored(std::string_view stored);

// Appends s as a JSON string. Bytes that are not valid UTF-8 each become U+FFFD.
void append_json_string(std::string& out, std::string_view s);

// Appends one record as a JSON object and its LF: values[i] under columns[i].name, numbers
// through json_number_from_stored (null when blank or not a number), the rest as strings.
// Returns how many number values were written as null (blank or not a number).
size_t append_jsonl_object(std::string& out, const std::vector<JsonlColumn>& columns,
                           const std::vector<std::string>& values);

}  // namespace tc
