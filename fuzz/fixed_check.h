// One fixed-width fuzz input through the layout reader, the line cutter and the writer, with the
// promises they must keep; shared by the fuzz target and the test that replays its corpus.
#pragma once

#include <unistr.h>

#include <string>
#include <string_view>
#include <vector>

#include "exchange/fixed.h"
#include "fuzz/bytes_file.h"

namespace tc {

// The input is a layout file, a NUL byte and a data file; without a NUL, or with a layout that
// is refused, the data is read by a layout of its own. The first byte picks bytes or UTF-8.
// Returns the promise that was broken, or an empty text when all held.
inline std::string check_fixed_input(std::string_view data) {
  const FixedUnits units = !data.empty() && (data[0] & 1) ? FixedUnits::Utf8 : FixedUnits::Bytes;
  const size_t nul = data.find('\0');
  const std::string_view layout_text = data.substr(0, nul);
  const std::string_view body = nul == std::string_view::npos ? data : data.substr(nul + 1);

  std::vector<FixedField> layout = {{"A", 1, 3, 'C', 0}, {"B", 6, 2, 'N', 1}, {"C", 4, 2, 'D', 0}};
  const FixedLayout parsed = parse_fixed_layout(layout_text);
  if (parsed.ok() != (parsed.bad_line == 0)) return "a refusal without its line, or the reverse";
  if (parsed.ok()) {
    if (parsed.fields.empty()) return "a layout without fields";
    // What was read writes back to a layout that reads the same.
    const FixedLayout again = parse_fixed_layout(fixed_layout_text(parsed.fields));
    if (!again.ok()) return "a layout that does not write back: " + again.refusal;
    if (again.fields != parsed.fields) return "a layout changed by writing back";
    BytesFile file(layout_text);
    const FixedLayout from_file = read_fixed_layout(file);
    if (!from_file.ok() || from_file.fields != parsed.fields) return "file and text layouts differ";
    layout = parsed.fields;
  }
  size_t need = 0;
  for (const FixedField& f : layout) {
    if (f.start < 1 || f.length < 1) return "a field outside the line";
    need = std::max(need, static_cast<size_t>(f.start - 1 + f.length));
    for (const FixedField& g : layout)
      if (&f != &g && f.start < g.start + g.length && g.start < f.start + f.length)
        return "fields that share columns";
  }

  BytesFile file(body);
  FixedReader reader(file, layout, units, 200);
  FixedLine line;
  uint64_t last = 0;
  while (reader.next(line)) {
    if (line.number <= last) return "line numbers not rising";
    last = line.number;
    if (!line.refusal.empty()) {
      if (!line.values.empty()) return "a refused line with values";
      continue;
    }
    if (line.values.size() != layout.size()) return "a value missing";
    std::vector<std::string_view> views;
    for (size_t i = 0; i < layout.size(); ++i) {
      const std::string& v = line.values[i];
      const size_t len = units == FixedUnits::Utf8
                             ? u8_mbsnlen(reinterpret_cast<const uint8_t*>(v.data()), v.size())
                             : v.size();
      if (len != static_cast<size_t>(layout[i].length)) return "a value not as long as its field";
      if (line.original.find(v) == std::string::npos) return "a value not from its line";
      views.push_back(v);
    }
    if (units == FixedUnits::Bytes) {
      // Written out and cut again, the values come back.
      std::string out;
      append_fixed_line(out, layout, views);
      if (out.size() != need + 2 || !out.ends_with("\r\n"))
        return "a written line of the wrong size";
      FixedLine back;
      cut_fixed_line(std::string_view(out).substr(0, need), layout, units, back);
      if (!back.refusal.empty() || back.values != line.values) return "a line changed by writing";
    }
  }
  return {};
}

}  // namespace tc
