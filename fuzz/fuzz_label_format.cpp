// Fuzz target: the .LBL reader, with the promises loading, the preview and the print run rely on.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "labels/lbl.h"

// Only files the reader accepts with no problem are held to the promises below; a refusal ends the
// run without a check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  const std::string_view bytes = input_bytes(data, size);
  LABELFORMAT current;
  // The reader starts from a format in memory set to 8 lines per inch, so a file with no LPI of
  // its own must leave 8 in place.
  current.LPI = 8;
  const LoadedFormat l = parse_label_file(bytes, current);
  if (!l.signature_ok || !l.problem.empty()) return 0;

  const LABELFORMAT& f = l.format;
  // The layout is never empty, stays within LAYOUTMAX entries and runs in step with FIXEDCOL,
  // entry for entry.
  check(!f.LAYOUT.empty() && f.LAYOUT.size() <= static_cast<size_t>(LAYOUTMAX));
  check(f.FIXEDCOL.size() == f.LAYOUT.size());
  check(f.LAYOUT.back() == ENDLAYOUT);
  int lines = 0;
  for (size_t i = 0; i < f.LAYOUT.size(); ++i) {
    const int c = f.LAYOUT[i];
    // Each ENDLINE and the final ENDLAYOUT count one label line, so the layout 3, ENDLINE, 5,
    // ENDLAYOUT makes 2 lines.
    const bool end = c == ENDLINE || c == ENDLAYOUT;
    lines += end;
    // Any other entry is a field number from 0 to 120 or a text code strictly between TEXTBASE and
    // TEXTBASE + TEXTSLOTS.
    check(end || (c >= 0 && c <= 120) || (c > TEXTBASE && c < TEXTBASE + TEXTSLOTS));
    check(end || f.FIXEDCOL[i] >= 0);
    check(c != ENDLAYOUT || i + 1 == f.LAYOUT.size());
  }
  check(lines == l.layout_lines && lines <= MAXLABELLINES);
  check(f.TEXTNEXT >= 1 && f.TEXTNEXT <= TEXTSLOTS);
  check(f.SPACING == 0 || f.SPACING == 1);
  check(l.held_pitch >= 0 && l.held_pitch <= 3);
  check(f.LPI == 6 || f.LPI == 8);
  check(l.has_lpi || f.LPI == 8);
  check(l.TOPMARGIN >= 0 && l.TOPMARGIN <= 99);
  check(f.ROWSPERPAGE >= 0 && f.ROWSPERPAGE <= 99);
  const LabelSizes& s = l.held_sizes;
  check(s.ACROSS >= 1 && s.ACROSS <= 5 && s.LABELWIDTH >= 1 && s.LABELLINES >= 1 &&
        s.LABELLINES <= MAXLABELLINES && s.LABELLINES <= s.LINESDOWN);

  // What was accepted, written again, reads back the same.
  LABELFORMAT kept = f;
  // The pitch held from the file goes back into the format so the writer carries it, then the
  // written bytes must read back with the same layout.
  kept.PITCH = l.held_pitch;
  const std::string again = format_label_file(kept, s, l.TOPMARGIN);
  const LoadedFormat r = parse_label_file(again, current);
  check(r.signature_ok && r.problem.empty());
  check(r.format.LAYOUT == f.LAYOUT && r.format.FIXEDCOL == f.FIXEDCOL);
  check(r.format.TEXTNEXT == f.TEXTNEXT && r.format.LPI == f.LPI);
  return 0;
}
