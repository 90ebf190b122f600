// One JSON Lines fuzz input through the reader and the writer, with the promises both must keep;
// shared by the fuzz target and the test that replays its corpus.
#pragma once

#include <unistr.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/lines.h"
#include "exchange/jsonl.h"
#include "exchange/line_source.h"
#include "fuzz/bytes_file.h"

namespace tc {

// A read line's members written back as an object, as a writer that keeps every kind would.
inline std::string jsonl_echo(const std::vector<JsonMember>& members) {
  std::string s = "{";
  for (const JsonMember& m : members) {
    if (s.size() > 1) s += ',';
    append_json_string(s, m.key);
    s += ':';
    switch (m.kind) {
      case JsonKind::String:
        append_json_string(s, m.text);
        break;
      case JsonKind::Number:
        s += m.text;
        break;
      case JsonKind::True:
        s += "true";
        break;
      case JsonKind::False:
        s += "false";
        break;
      case JsonKind::Null:
        s += "null";
        break;
    }
  }
  return s + "}";
}

inline bool same_members(const std::vector<JsonMember>& a, const std::vector<JsonMember>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].key != b[i].key || a[i].text != b[i].text || a[i].kind != b[i].kind) return false;
  return true;
}

// The first byte picks a line limit and a piece size; the whole input is the file. Returns the
// promise that was broken, or an empty text when all held.
inline std::string check_jsonl_input(std::string_view data) {
  const size_t head = data.empty() ? 0 : static_cast<unsigned char>(data[0]);
  const size_t max_line = 8 + head % 64;
  const size_t chunk = 1 + head / 16;

  // The lines in pieces are the lines of the whole, the long ones flagged and not held.
  {
    BytesFile file(data);
    LineSource src(file, max_line, chunk);
    LineReader whole(data);
    SourceLine l;
    uint64_t n = 0;
    while (src.next(l)) {
      const std::optional<std::string_view> w = whole.next();
      if (!w) return "a line the whole text does not have";
      if (l.number != ++n) return "line numbers out of step";
      if (l.too_long != (w->size() > max_line)) return "a long line judged wrongly";
      if (!l.too_long && l.text != *w) return "a line cut differently in pieces";
      if (l.too_long && !l.text.empty()) return "a long line held";
    }
    if (whole.next()) return "a line lost in pieces";
  }

  // A stored number the writer takes is a JSON number.
  if (const std::optional<std::string> n = json_number_from_stored(data.substr(0, 40))) {
    JsonlLine one;
    parse_jsonl_object("{\"n\":" + *n + "}", one);
    if (!one.refusal.empty() || one.members.size() != 1 || one.members[0].kind != JsonKind::Number)
      return "a stored number that is not a JSON number";
  }

  BytesFile file(data);
  JsonlReader reader(file, max_line);
  JsonlLine line;
  uint64_t last = 0;
  while (reader.next(line)) {
    if (line.number <= last) return "line numbers not rising";
    last = line.number;
    if (!line.refusal.empty()) {
      if (!line.members.empty()) return "a refused line with members";
      continue;
    }
    if (line.original.size() > max_line) return "a line over the limit read";
    // What was read parses back the same once written out again.
    JsonlLine again;
    parse_jsonl_object(jsonl_echo(line.members), again);
    if (!again.refusal.empty()) return "members that do not write back: " + again.refusal;
    if (!same_members(line.members, again.members)) return "members changed by writing back";
    for (const JsonMember& m : line.members)
      if (u8_check(reinterpret_cast<const uint8_t*>(m.text.data()), m.text.size()) != nullptr)
        return "a value that is not UTF-8";

    // The writer: every value back under its key; numbers as the stored-number rule reads them.
    std::vector<JsonlColumn> columns;
    std::vector<std::string> values;
    for (const JsonMember& m : line.members) {
      columns.push_back({m.key, m.kind == JsonKind::Number});
      values.push_back(m.text);
    }
    std::string out;
    const size_t nulls = append_jsonl_object(out, columns, values);
    if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1)
      return "an object not on one line";
    JsonlLine written;
    parse_jsonl_object(std::string_view(out).substr(0, out.size() - 1), written);
    if (!written.refusal.empty()) return "the writer wrote what does not read: " + written.refusal;
    if (written.members.size() != line.members.size()) return "the writer lost a member";
    size_t seen_nulls = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
      const JsonMember& w = written.members[i];
      if (w.key != columns[i].name) return "the writer changed a key";
      if (!columns[i].number) {
        if (w.kind != JsonKind::String || w.text != values[i]) return "the writer changed a text";
      } else if (w.kind == JsonKind::Null) {
        if (json_number_from_stored(values[i])) return "a number written as null";
        ++seen_nulls;
      } else {
        const std::optional<std::string> n = json_number_from_stored(values[i]);
        if (w.kind != JsonKind::Number || !n) return "a number written as something else";
        // The parser reads an integer -0 as 0.
        if (w.text != *n && *n != "-0") return "a number's digits changed";
      }
    }
    if (seen_nulls != nulls) return "the null count is wrong";
  }
  return {};
}

}  // namespace tc
