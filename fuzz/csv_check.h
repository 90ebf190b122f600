// One input through the delimited-text reader, with the promises an import relies on; shared by
// the fuzz target and the test that replays its corpus.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "fuzz/bytes_file.h"
#include "exchange/csv.h"

namespace tc {

inline std::vector<std::string> read_csv_fields(std::string_view bytes, char delimiter) {
  BytesFile file(bytes);
  CsvOptions opt;
  opt.delimiter = delimiter;
  CsvReader reader(file, opt);
  CsvRecord rec;
  if (!reader.next(rec) || rec.refused()) return {"(not one record)"};
  std::vector<std::string> fields = rec.fields;
  if (reader.next(rec)) return {"(more than one record)"};
  return fields;
}

// The first byte picks the delimiter, strictness, the piece size and the record limit; the rest
// is the file. Returns the promise that was broken, or an empty text when all held.
inline std::string check_csv_input(std::string_view data) {
  if (data.empty()) return {};
  const auto head = static_cast<unsigned char>(data[0]);
  const std::string_view bytes = data.substr(1);
  static const char delimiters[] = {',', ';', '\t', ','};
  static const size_t chunks[] = {1, 7, 64, 65536};
  CsvOptions opt;
  opt.delimiter = delimiters[head & 3];
  opt.strict = (head & 4) != 0;
  opt.chunk = chunks[(head >> 3) & 3];
  opt.max_record = head & 0x20 ? 40 : size_t{1} << 20;

  BytesFile file(bytes);
  CsvReader reader(file, opt);
  size_t pos = reader.had_bom() ? 3 : 0;
  if (reader.had_bom() != bytes.starts_with("\xEF\xBB\xBF")) return "byte order mark";
  uint64_t line = 1;
  bool after_cr = false;
  // Moves pos to `to`, counting the line ends passed as a reader of this file would.
  const auto advance = [&](size_t to) {
    for (; pos < to; ++pos) {
      const char c = bytes[pos];
      if (c == '\n' && !after_cr) ++line;
      if (c == '\r') ++line;
      after_cr = c == '\r';
    }
  };
  const auto line_end_at = [&](size_t p) {
    return p < bytes.size() && (bytes[p] == '\r' || bytes[p] == '\n');
  };
  CsvRecord rec;
  uint64_t last_line = 0;
  while (reader.next(rec)) {
    // Nothing but line ends between one record or refusal and the next.
    size_t gap = pos;
    while (line_end_at(gap)) ++gap;
    advance(gap);
    if (rec.offset != pos) return "record does not start where the last one ended";
    if (rec.line != line) return "wrong line number";
    if (rec.line <= last_line) return "line numbers not increasing";
    last_line = rec.line;
    if (rec.length == 0 || rec.offset + rec.length > bytes.size()) return "record length";
    const std::string_view original = bytes.substr(pos, rec.length);
    if (rec.text != original.substr(0, opt.max_record)) return "original text";
    advance(pos + rec.length);
    if (pos < bytes.size() && !line_end_at(pos)) return "record does not end at a line end";
    if (rec.refused()) {
      if (!rec.fields.empty()) return "refusal with fields";
      if (original.find_first_of("\r\n") != std::string_view::npos)
        return "refusal covers more than one line";
      continue;
    }
    if (rec.fields.empty()) return "record without fields";
    if (rec.length > opt.max_record) return "record over the limit";
    // Written out and read again, the record keeps its fields.
    std::string out;
    CsvWriter writer(out, opt.delimiter);
    writer.record(rec.fields);
    if (read_csv_fields(out, opt.delimiter) != rec.fields) return "round trip";
  }
  while (line_end_at(pos)) ++pos;
  if (pos != bytes.size()) return "bytes left unaccounted";
  if (reader.next(rec)) return "record after the end";
  return {};
}

}  // namespace tc
