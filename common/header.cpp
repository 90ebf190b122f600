// Writing and reading the header file NAME.HDR.
#include "common/header.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "common/errors.h"
#include "common/lines.h"

namespace tc {

namespace {

// Ends every line the writer produces, so written headers always use CR LF.
constexpr std::string_view CRLF = "\r\n";
// Width every field name is padded or cut to, both when written and when read back.
constexpr int NAMEWIDTH = 12;

// A text item as a line of its own: CR and LF would split it, so they become blanks.
void put_text(std::string& out, std::string_view text) {
  for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
  out += CRLF;
}

// Writes its integers as one comma-joined line: put_numbers(out, 3, 1) appends 3,1 and CR LF. The
// fold expression runs left to right and puts a comma before every value but the first. int16_t
// arguments widen to int for std::to_string.
template <class... Ints>
void put_numbers(std::string& out, Ints... values) {
  bool first = true;
  ((out += first ? "" : ",", out += std::to_string(values), first = false), ...);
  out += CRLF;
}

// Pads with blanks or cuts to exactly NAMEWIDTH characters. For example, AB becomes AB plus ten
// blanks, and a sixteen-character name keeps its first twelve.
std::string fit_name(std::string name) {
  name.resize(NAMEWIDTH, ' ');
  return name;
}

// The list items of a line: leading blanks skipped, ended by a comma or the line end, trailing
// blanks dropped, enclosing double quotes removed (a quoted item may hold commas).
std::vector<std::string_view> list_items(std::string_view line) {
  std::vector<std::string_view> items;
  size_t pos = 0;
  // Always yields at least one item, so callers may take front() unchecked. An empty line gives
  // one empty item, and 2, gives 2 and an empty item, which parse_int then refuses.
  for (;;) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::string_view item;
    if (pos < line.size() && line[pos] == '"') {
      // An unclosed quote runs to the line end. After a closing quote, anything up to the next
      // comma is skipped, so "ab"cd,1 gives the items ab and 1.
      const size_t close = line.find('"', pos + 1);
      const size_t end = close == std::string_view::npos ? line.size() : close;
      item = line.substr(pos + 1, end - pos - 1);
      pos = end;
    } else {
      size_t end = pos;
      while (end < line.size() && line[end] != ',') ++end;
      item = line.substr(pos, end - pos);
      while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
      pos = end;
    }
    items.push_back(item);
    // Searching from pos, the end of this item, finds the comma before the next item; none means
    // this was the last item.
    const size_t comma = line.find(',', pos);
    if (comma == std::string_view::npos) return items;
    pos = comma + 1;
  }
}

// Accepts only a whole decimal int. from_chars refuses blanks and a plus sign, ptr != end refuses
// trailing text such as 2x or 2.0, and an out-of-range value such as 99999999999 sets ec. Leading
// zeros pass, so 020 reads as 20.
std::optional<int> parse_int(std::string_view item) {
  if (item.empty()) return std::nullopt;
  int value = 0;
  const char* end = item.data() + item.size();
  const auto [ptr, ec] = std::from_chars(item.data(), end, value);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// Exactly n integers from the next line, each within [lo, hi].
bool read_numbers(LineReader& in, int* out, size_t n, int lo, int hi) {
  // On false, out may already hold some values; parse_into only writes into a copy, so these never
  // reach the caller's table.
  const auto line = in.next();
  if (!line) return false;
  const auto items = list_items(*line);
  if (items.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    const auto v = parse_int(items[i]);
    if (!v || *v < lo || *v > hi) return false;
    out[i] = *v;
  }
  return true;
}

// Clears lengths, masks and screen text in all FIELDMAX slots, not only the first NFIELDS, so
// values left by an earlier table cannot survive in slots the new header leaves unfilled.
void reset_for_reading(FIELDTABLE& ft) {
  ft.RECLEN = 0;
  ft.IDXENTRYLEN = 0;
  ft.NLISTPAGES = 1;
  ft.HASMASKS = false;
  for (auto& line : ft.SCREENTEXT) line.clear();
  for (int f = 1; f <= FIELDMAX; ++f) {
    ft.FLEN[f] = 0;
    ft.FDEC[f] = 0;
    ft.FIDXLEN[f] = 0;
    ft.FMASK[f].clear();
  }
}

// The table left behind by any failure: no fields, two-byte index pointers and no page counts,
// after which derive_field_values fills the derived values. The tests expect RECLEN 1, IDXENTRYLEN
// 2 and NPAGES 1.
void make_empty(FIELDTABLE& ft) {
  reset_for_reading(ft);
  ft.NFIELDS = 0;
  ft.IDXPTRSIZE = 2;
  ft.PAGEFIELDS.fill(0);
  derive_field_values(ft);
}

bool parse_into(std::string_view bytes, FIELDTABLE& ft) {
  LineReader in(bytes);
  const auto first = in.next();
  if (!first || list_items(*first).front() != HEADER_SIGNATURE) return false;

  int counts[2];
  if (!read_numbers(in, counts, 2, 0, FIELDMAX)) return false;
  // Both counts were already held to 0..FIELDMAX by read_numbers; the pointer size must further be
  // 2 or 4.
  if (counts[1] != 2 && counts[1] != 4) return false;
  ft.NFIELDS = static_cast<int16_t>(counts[0]);
  ft.IDXPTRSIZE = static_cast<int16_t>(counts[1]);

  int pages[SCREENPAGES];
  if (!read_numbers(in, pages, SCREENPAGES, 0, FIELDMAX)) return false;
  int paged = 0;
  // File order maps to PAGEFIELDS[1..6]. The sum check refuses counts that pass singly but name
  // more fields than a table holds, such as 100 and 21.
  for (int p = 1; p <= SCREENPAGES; ++p) {
    ft.PAGEFIELDS[p] = static_cast<int16_t>(pages[p - 1]);
    paged += pages[p - 1];
  }
  if (paged > FIELDMAX) return false;
  ft.NPAGES = compute_npages(ft);

  int reclen = 0;
  int idxlen = 0;
  for (int f = 1; f <= ft.NFIELDS; ++f) {
    const auto name = in.next();
    if (!name) return false;
    // FINITIAL takes the name as read, before fit_name cuts it, so a name of fourteen blanks
    // followed by zed still yields an initial.
    ft.FINITIAL[f] = compute_finitial(std::string(*name));
    ft.FNAME[f] = fit_name(std::string(*name));

    int pos[2];
    // Both items must lie in 1..80, which is all the column needs; the row is then held to 25.
    if (!read_numbers(in, pos, 2, 1, 80)) return false;
    if (pos[0] > 25) return false;
    ft.FROW[f] = static_cast<int16_t>(pos[0]);
    ft.FCOL[f] = static_cast<int16_t>(pos[1]);

    int def[4];  // length, index length, type, decimals
    if (!read_numbers(in, def, 4, 0, FIELDLENMAX)) return false;
    // All four already lie in 0..FIELDLENMAX; in addition, the length must be at least 1 and the
    // type must lie in TYPE_C..TYPE_F.
    if (def[0] < 1 || def[2] < TYPE_C || def[2] > TYPE_F) return false;
    // A key part cannot take more characters than the field holds.
    if (def[1] > def[0]) return false;
    ft.FLEN[f] = static_cast<int16_t>(def[0]);
    ft.FIDXLEN[f] = static_cast<int16_t>(def[1]);
    ft.FTYPE[f] = static_cast<int16_t>(def[2]);
    ft.FDEC[f] = static_cast<int16_t>(def[3]);

    // The mask line is taken whole, not split into items, so commas and quotes in it stay as
    // written.
    const auto mask = in.next();
    if (!mask) return false;
    ft.FMASK[f] = std::string(*mask);
    if (!mask->empty()) ft.HASMASKS = true;

    reclen += ft.FLEN[f];
    idxlen += ft.FIDXLEN[f];
    // Checked after each field, so parsing stops at the first field that takes the total past
    // RECORDMAX. Twelve fields of 250 make exactly 3000 and pass; a thirteenth fails.
    if (reclen > RECORDMAX) return false;
  }
  // RECLEN is one beyond the summed field lengths, 20 + 8 + 1 = 29 for the example. The index
  // entry adds the pointer size to the key parts: 2 + 0 + 2 = 4.
  ft.RECLEN = static_cast<int16_t>(reclen + 1);
  ft.IDXENTRYLEN = static_cast<int16_t>(idxlen + ft.IDXPTRSIZE);
  ft.NLISTPAGES = compute_nlistpages(ft.NFIELDS);

  // Only a line whose first item is @ starts screen text, so a leading blank or quotes around it
  // still count, but @@ does not. Any other line ends reading with success.
  if (!in.at_end()) {
    const auto items = list_items(*in.next());
    if (items.front() == "@") {
      // Fills at most SCREENTEXTLINES lines and stops quietly at the file end. Lines not reached
      // stay as reset_for_reading cleared them, and lines beyond the last slot are ignored.
      for (auto& text : ft.SCREENTEXT) {
        const auto line = in.next();
        if (!line) break;
        text = std::string(line->substr(0, SCREENTEXTWIDTH));
      }
    }
  }

  // Each key part starts right after those of the fields before it, counting from 1: index lengths
  // 2, 0, 5 give positions 1, 3, 3.
  int keypos = 1;
  for (int f = 1; f <= ft.NFIELDS; ++f) {
    ft.FKEYPOS[f] = static_cast<int16_t>(keypos);
    keypos += ft.FIDXLEN[f];
  }
  return true;
}

}  // namespace

std::string format_header(const FIELDTABLE& ft) {
  // Clamping keeps the written count and the field loop in step and within the arrays; a negative
  // NFIELDS writes 0 fields.
  const int nfields = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
  std::string out;
  put_text(out, HEADER_SIGNATURE);
  put_numbers(out, nfields, ft.IDXPTRSIZE);
  put_numbers(out, ft.PAGEFIELDS[1], ft.PAGEFIELDS[2], ft.PAGEFIELDS[3], ft.PAGEFIELDS[4],
              ft.PAGEFIELDS[5], ft.PAGEFIELDS[6]);
  for (int f = 1; f <= nfields; ++f) {
    put_text(out, fit_name(ft.FNAME[f]));
    put_numbers(out, ft.FROW[f], ft.FCOL[f]);
    put_numbers(out, ft.FLEN[f], ft.FIDXLEN[f], ft.FTYPE[f], ft.FDEC[f]);
    put_text(out, ft.FMASK[f]);
  }
  if (!ft.SCREENTEXT[0].empty()) {
    put_text(out, "@");
    for (const auto& line : ft.SCREENTEXT) put_text(out, line);
  }
  return out;
}

bool parse_header(std::string_view bytes, FIELDTABLE& ft) {
  // Parsing into a copy means ft is either replaced whole or emptied by make_empty, never left
  // half-filled.
  FIELDTABLE read = ft;
  reset_for_reading(read);
  if (!parse_into(bytes, read)) {
    make_empty(ft);
    return false;
  }
  ft = std::move(read);
  return true;
}

bool read_header(FileSystem& fs, const std::string& host_path, FIELDTABLE& ft) {
  std::string bytes;
  try {
    auto file = fs.open(host_path, OpenMode::Read);
    const uint64_t size = file->size();
    // An oversized file is refused before any byte is read and reported like a format error, with
    // ft emptied.
    if (size > HEADERFILEMAX) {
      make_empty(ft);
      return false;
    }
    bytes.resize(size);
    // Shrinks to the byte count read_at reports, so a short read leaves no zero bytes behind.
    bytes.resize(file->read_at(0, bytes.data(), bytes.size()));
  } catch (const TcError& e) {
    // Keeps the error number and message but tags the operation as reading the header. Parsing
    // runs outside the try, so a format error returns false instead of throwing.
    throw TcError(e.number(), OP_READ_HEADER, e.what());
  }
  return parse_header(bytes, ft);
}

void write_header(FileSystem& fs, const std::string& host_path, const FIELDTABLE& ft) {
  // format_header runs as an argument before write_file_atomic is called, so the bytes are
  // complete before the file is touched.
  write_file_atomic(fs, host_path, format_header(ft), OP_WRITE_HEADER);
}

}  // namespace tc
