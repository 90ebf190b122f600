// Fixed-width text files: every field in its own columns, described by a layout file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fieldtable.h"
#include "common/files.h"
#include "exchange/line_source.h"

namespace tc {

// One field of a layout: its columns start..start+length-1 (1-based), its type letter (C, T,
// D, U, N or F, as the field table's types) and its decimals.
struct FixedField {
  std::string name;
  int start = 1;
  int length = 1;
  char type = 'C';
  int decimals = 0;
  bool operator==(const FixedField&) const = default;
};

// The first line of every layout file.
constexpr std::string_view FIXED_LAYOUT_HEADER = "FIELD,START,LENGTH,TYPE,DECIMALS";

// The letter of a field table type (TYPE_C ...); '?' for an unknown one.
char fixed_type_letter(int16_t ftype);

// The layout of an export of these fields (1..NFIELDS) in this order, one after the other from
// column 1, each as long as the field.
std::vector<FixedField> fixed_layout_of(const FIELDTABLE& ft, const std::vector<int>& fields);

// The layout file's text: the header, then "NAME,START,LENGTH,TYPE,DECIMALS" per field, each line
// ended by CR LF.
std::string fixed_layout_text(const std::vector<FixedField>& layout);

// A layout as read, or the first line that is wrong and why.
struct FixedLayout {
  std::vector<FixedField> fields;
  uint64_t bad_line = 0;  // 0 when the layout is good
  std::string refusal;
  bool ok() const { return refusal.empty(); }
};

// Reads a layout file: the header line (case and blanks around the items do not matter), then
// one field a line; the name is everything before the last four commas, so it may hold commas.
// Blank lines are skipped. Refused: a missing or wrong header, a line without five items, a
// blank or repeated name (case ignored), a start or length that is not a whole number from 1 or
// that ends past the longest line the reader takes, an unknown type letter, decimals that are
// not a whole number or not below the length (they must be 0 for a type other than N and F),
// fields that share a column, and a layout without fields. File failures are TcError.
FixedLayout read_fixed_layout(File& file);
FixedLayout parse_fixed_layout(std::string_view text);

// How columns are counted: bytes (code page 437 and other single-byte text), or the characters
// of UTF-8 text.
enum class FixedUnits { Bytes, Utf8 };

// One line of a data file cut into the layout's fields, or why it was refused.
struct FixedLine {
  uint64_t number = 0;
  std::string original;             // the line without its end; empty when too long
  std::vector<std::string> values;  // in the layout's order, exactly as in the line
  std::string refusal;              // empty when the line was read
};

// Cuts one line by the layout. Refused: a line shorter than the layout's last column (a short
// line usually means a wrong layout, so its fields are not taken as blank), and with Utf8 a line
// that is not valid UTF-8. Columns past the layout's last are ignored.
void cut_fixed_line(std::string_view text, const std::vector<FixedField>& layout, FixedUnits units,
                    FixedLine& out);

// Reads a fixed-width data file a piece at a time, with LF or CR LF line ends. Empty lines are
// skipped and a DOS end-of-file mark (Ctrl-Z) on a line of its own ends the file. A line longer
// than max_line bytes is refused. File failures are the file layer's TcError.
class FixedReader {
 public:
  FixedReader(File& file, std::vector<FixedField> layout, FixedUnits units = FixedUnits::Bytes,
              size_t max_line = LineSource::DEFAULT_MAX_LINE);
  bool next(FixedLine& out);

 private:
  LineSource lines_;
  std::vector<FixedField> layout_;
  FixedUnits units_;
  size_t max_line_;
  SourceLine line_;
  bool ended_ = false;
};

// Appends one line and its CR LF: each value in its columns, the columns no field covers blank.
// values[i] goes to layout[i]; a shorter value is padded with blanks, a longer one is a
// programming error (std::invalid_argument): values are never cut here.
void append_fixed_line(std::string& out, const std::vector<FixedField>& layout,
                       const std::vector<std::string_view>& values);

}  // namespace tc
