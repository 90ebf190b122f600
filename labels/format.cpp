// The label format file: writing it, and reading it back with every value checked.
#include <algorithm>
#include <charconv>
#include <optional>

#include "common/lines.h"
#include "labels/lbl.h"

namespace tc {

namespace {

// Every line ends with CR LF.
void put_line(std::string& out, const std::string& text) { out += text + "\r\n"; }

// Values are joined by commas with no blanks, so {3, 0} becomes "3,0".
void put_values(std::string& out, std::initializer_list<int> values) {
  std::string line;
  for (const int v : values) {
    if (!line.empty()) line += ',';
    line += std::to_string(v);
  }
  put_line(out, line);
}

}  // namespace

// Writes in a fixed order: quoted signature, layout count, each code paired with its fixed column
// (0 past the end of FIXEDCOL), text count, the texts, nine options, criteria, title, top margin,
// six sizes and LPI. parse_label_file reads the same order.
std::string format_label_file(const LABELFORMAT& f, const LabelSizes& s, int16_t TOPMARGIN) {
  std::string out;
  put_line(out, std::string("\"") + LABEL_SIGNATURE + "\"");
  put_values(out, {static_cast<int>(f.LAYOUT.size())});
  for (size_t i = 0; i < f.LAYOUT.size(); ++i)
    put_values(out, {f.LAYOUT[i], i < f.FIXEDCOL.size() ? f.FIXEDCOL[i] : 0});
  // The count is clamped to 1..TEXTSLOTS, and the loop writes slots 1 through n. TEXTNEXT 2 writes
  // "2" and then slots 1 and 2.
  const int n = std::clamp<int>(f.TEXTNEXT, 1, TEXTSLOTS);
  put_values(out, {n});
  for (int slot = 1; slot <= n; ++slot) put_line(out, f.LABELTEXTS[static_cast<size_t>(slot)]);
  for (const int v : {f.SPACING, f.PITCH, f.CONTINUOUS, f.PAGING, f.TITLEON, f.PAGENUMON, f.DATEON,
                      f.ROWSPERPAGE, f.NOBLANKS})
    put_values(out, {v});
  put_line(out, f.CRITERIA);
  put_line(out, f.TITLE);
  put_values(out, {TOPMARGIN});
  for (const int v : {s.ACROSS, s.LABELWIDTH, s.LINESDOWN, s.LABELSPARE, s.LABELLINES, s.TABPOS})
    put_values(out, {v});
  // Blanks around LPI are allowed, since parse_int16 trims them.
  put_line(out, " " + std::to_string(f.LPI) + " ");
  return out;
}

namespace {

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// One 16-bit decimal integer, blanks around it allowed.
std::optional<int16_t> parse_int16(std::string_view s) {
  // A leading '+' is dropped here because from_chars does not take one. Values outside int16 fail
  // through ec.
  s = trim_blanks(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  int16_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used, so "12x" is refused.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A value line of exactly `count` integers separated by commas.
bool parse_values(std::optional<std::string_view> line, int16_t* out, int count) {
  // A missing line, at end of input, fails. On any failure, out may already be partly written.
  if (!line) return false;
  std::string_view rest = *line;
  for (int i = 0; i < count; ++i) {
    const size_t comma = rest.find(',');
    const bool last = i == count - 1;
    // Every item but the last must end at a comma, and the last must have none. So "1,2" fails for
    // count 1, and "1" fails for count 2.
    if (last != (comma == std::string_view::npos)) return false;
    const auto v = parse_int16(last ? rest : rest.substr(0, comma));
    if (!v) return false;
    out[i] = *v;
    if (!last) rest.remove_prefix(comma + 1);
  }
  return true;
}

std::optional<int16_t> value_line(LineReader& in) {
  int16_t v = 0;
  if (!parse_values(in.next(), &v, 1)) return std::nullopt;
  return v;
}

// The first item of the signature line: a quoted item without its quotes, else up to a comma.
std::string_view first_item(std::string_view line) {
  line = trim_blanks(line);
  // A quoted item ends at the next quote, or runs to the end of the line if there is none.
  if (!line.empty() && line.front() == '"') {
    line.remove_prefix(1);
    return line.substr(0, line.find('"'));
  }
  return line.substr(0, line.find(','));
}

bool strip_quotes(std::string& s) {
  // Strips only when both ends are quotes and the length is at least 2. The result says whether it
  // stripped.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  s = s.substr(1, s.size() - 2);
  return true;
}

bool valid_code(int16_t c) {
  return (c >= 0 && c <= FIELDMAX) || c == ENDLINE || (c > TEXTBASE && c < TEXTBASE + TEXTSLOTS);
}

}  // namespace

// Starts from current, so a file with a bad signature returns current with signature_ok false.
// refuse resets the format and records why. Sizes, top margin and pitch are returned beside the
// format rather than applied to it.
LoadedFormat parse_label_file(std::string_view bytes, const LABELFORMAT& current) {
  LoadedFormat l;
  l.format = current;
  LABELFORMAT& f = l.format;
  LineReader in(bytes, LineReader::Ends::AnyEnd);
  const auto sig = in.next();
  // Only the first 15 characters of the signature are compared.
  if (!sig || first_item(*sig).substr(0, 15) != std::string_view(LABEL_SIGNATURE).substr(0, 15))
    return l;
  l.signature_ok = true;
  const auto refuse = [&l, &current](const char* why) {
    l.format = current;
    l.problem = why;
    return l;
  };

  const auto k = value_line(in);
  if (!k || *k < 1 || *k > LAYOUTMAX) return refuse("layout count out of range");
  f.LAYOUT.assign(static_cast<size_t>(*k), 0);
  f.FIXEDCOL.assign(static_cast<size_t>(*k), 0);
  l.layout_lines = 0;
  for (int i = 0; i < *k; ++i) {
    int16_t pair[2] = {0, 0};
    if (!parse_values(in.next(), pair, 2)) return refuse("bad layout entry");
    const bool last = i == *k - 1;
    // ENDLAYOUT must appear at the last entry and nowhere else. That is why the last entry skips
    // valid_code.
    if ((pair[0] == ENDLAYOUT) != last) return refuse("layout not ended by its last entry");
    const bool end = pair[0] == ENDLINE || pair[0] == ENDLAYOUT;
    if (!last && !valid_code(pair[0])) return refuse("unknown layout code");
    // Fixed columns are checked only on items, not on end markers.
    if (!end && pair[1] < 0) return refuse("negative fixed column");
    f.LAYOUT[static_cast<size_t>(i)] = pair[0];
    f.FIXEDCOL[static_cast<size_t>(i)] = pair[1];
    // ENDLINE and ENDLAYOUT each close a line, so {0, 1001, ENDLINE, 1, ENDLAYOUT} counts 2.
    if (end) ++l.layout_lines;
  }
  if (l.layout_lines > MAXLABELLINES) return refuse("too many label lines");

  const auto n = value_line(in);
  if (!n || *n < 1 || *n > TEXTSLOTS) return refuse("text count out of range");
  f.TEXTNEXT = *n;
  // All slots are cleared so that texts from current past n do not survive.
  for (auto& t : f.LABELTEXTS) t.clear();
  for (int slot = 1; slot <= *n; ++slot) {
    const auto line = in.next();
    if (!line) return refuse("file ends in the texts");
    f.LABELTEXTS[static_cast<size_t>(slot)] = std::string(*line);
  }

  int16_t v[9] = {};
  for (auto& x : v) {
    const auto got = value_line(in);
    if (!got) return refuse("bad option value");
    x = *got;
  }
  // Any nonzero spacing becomes 1.
  f.SPACING = v[0] != 0 ? 1 : 0;
  if (v[1] < 0 || v[1] > 3) return refuse("pitch out of range");
  // The pitch is held aside in held_pitch and is not written to f.PITCH.
  l.held_pitch = v[1];
  f.CONTINUOUS = v[2];
  f.PAGING = v[3];
  f.TITLEON = v[4];
  f.PAGENUMON = v[5];
  f.DATEON = v[6];
  if (v[7] < 0 || v[7] > 99) return refuse("rows per page out of range");
  f.ROWSPERPAGE = v[7];
  f.NOBLANKS = v[8];

  const auto criteria = in.next();
  const auto title = in.next();
  if (!criteria || !title) return refuse("file ends before the title");
  f.CRITERIA = std::string(*criteria);
  f.TITLE = std::string(*title);
  bool quoted = strip_quotes(f.CRITERIA);
  // The || is ordered so that the title is stripped even when the criteria were quoted.
  quoted = strip_quotes(f.TITLE) || quoted;

  const auto top = value_line(in);
  if (!top || *top < 0 || *top > 99) return refuse("top margin out of range");
  l.TOPMARGIN = *top;
  int16_t s[6] = {};
  for (auto& x : s) {
    const auto got = value_line(in);
    if (!got) return refuse("bad label size");
    x = *got;
  }
  LabelSizes& h = l.held_sizes;
  h = {s[0], s[1], s[2], s[3], s[4], s[5]};
  if (h.ACROSS < 1 || h.ACROSS > 5 || h.LABELWIDTH < 1 || h.LABELWIDTH > 999 || h.LINESDOWN < 1 ||
      h.LINESDOWN > 99 || h.LABELLINES < 1 || h.LABELLINES > MAXLABELLINES ||
      h.LABELLINES > h.LINESDOWN || h.TABPOS < 0 || h.TABPOS > 999)
    return refuse("label size out of range");

  // The LPI line is optional. If anything but blank lines remains, it must be 6 or 8. Otherwise
  // f.LPI keeps current's value and has_lpi stays unset.
  if (!in.only_blank_lines_left()) {
    const auto lpi = value_line(in);
    if (!lpi || (*lpi != 6 && *lpi != 8)) return refuse("bad line spacing");
    f.LPI = *lpi;
    l.has_lpi = true;
  }

  // Texts lose their quotes only when the criteria or the title had them.
  if (quoted)
    for (int slot = 1; slot <= f.TEXTNEXT; ++slot)
      strip_quotes(f.LABELTEXTS[static_cast<size_t>(slot)]);
  return l;
}

}  // namespace tc
