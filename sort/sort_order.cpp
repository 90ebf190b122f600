// Comparison keys by field type, the deleted-record test and the allocation-free entry key builder.
#include "sort/sort_order.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/datafile.h"
#include "common/letters.h"

namespace tc {

namespace {

constexpr int NUMBERHEAD = 9;  // class byte and 8 value bytes
constexpr int DATELEN = 8;     // MM-DD-YY

bool numeric_type(int16_t ftype) { return ftype == TYPE_N || ftype == TYPE_F; }

// Clamped to 0..FIELDMAX so loops over FLEN, FTYPE and FIDXLEN stay inside the table's arrays.
int clamped_fields(const FIELDTABLE& ft) { return std::clamp<int>(ft.NFIELDS, 0, FIELDMAX); }

// Upper-cased (key_upper), leading blanks moved to the end: exactly text.size() bytes.
void write_text_key(std::string_view text, char* out) {
  // out must hold text.size() bytes. Example: "  ab c" has lead 2, writes "AB C", then two blanks,
  // giving "AB C  ".
  size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  size_t o = 0;
  for (size_t i = lead; i < text.size(); ++i) out[o++] = key_upper(text[i]);
  std::memset(out + o, ' ', lead);
}

// out must hold NUMBERHEAD + flen bytes. The header is zeroed and the text part blanked first, so
// blank and numeric keys differ only in their first 9 bytes.
void write_number_key(std::string_view text, char* out, size_t flen) {
  double v = 0;
  std::memset(out, 0, NUMBERHEAD);
  std::memset(out + NUMBERHEAD, ' ', flen);
  if (field_number(text, v)) {
    out[0] = 1;
    // -0.0 compares equal to 0, and the assignment stores +0, so both give one key.
    if (v == 0) v = 0;  // -0 and 0 are one value
    uint64_t bits = std::bit_cast<uint64_t>(v);
    // Negative numbers sort below positive ones, and more negative below less negative.
    bits = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
    for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
    return;
  }
  if (text.find_first_not_of(' ') == std::string_view::npos) return;  // class 0: blank
  // Class 2 follows all numbers, and among such texts the text key decides, so "****" precedes
  // "ERROR".
  out[0] = 2;
  write_text_key(text, out + NUMBERHEAD);
}

// The caller guarantees t.size() >= DATELEN. kOrder puts year, month and day first, then both
// separators: "06-15-88" becomes "880615--". Characters past 8 follow, upper-cased.
void write_date_key(std::string_view t, char* out) {
  static constexpr int kOrder[DATELEN] = {6, 7, 0, 1, 3, 4, 2, 5};
  for (int i = 0; i < DATELEN; ++i) out[i] = key_upper(t[kOrder[i]]);
  for (size_t i = DATELEN; i < t.size(); ++i) out[i] = key_upper(t[i]);
}

}  // namespace

int sort_key_width(int16_t ftype, int flen) {
  const int len = std::max(flen, 0);
  return numeric_type(ftype) ? NUMBERHEAD + len : len;
}

void write_sort_key(int16_t ftype, std::string_view text, char* out) {
  if (numeric_type(ftype))
    write_number_key(text, out, text.size());
  else if (ftype == TYPE_D && text.size() >= static_cast<size_t>(DATELEN))
    write_date_key(text, out);
  else
    write_text_key(text, out);  // a date field too short for a date is only text
}

std::string sort_key(int16_t ftype, std::string_view text) {
  std::string out(static_cast<size_t>(sort_key_width(ftype, static_cast<int>(text.size()))), ' ');
  write_sort_key(ftype, text, out.data());
  return out;
}

// value is set only on success. The order is: trim blanks, then enclosing parentheses, one sign,
// one "$"; commas are dropped and the rest must parse.
bool field_number(std::string_view text, double& value) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  bool negative = false;
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    negative = true;
    text = text.substr(1, text.size() - 2);
  }
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    // A sign inside parentheses toggles the sign: "(-5)" reads as 5 and "(12.00)" as -12.
    negative = negative != (text.front() == '-');
    text.remove_prefix(1);
  }
  if (!text.empty() && text.front() == '$') text.remove_prefix(1);
  // A field is at most 250 characters; commas go, everything else must be the number.
  char digits[256];
  size_t n = 0;
  for (char c : text) {
    if (c == ',') continue;
    if (n == sizeof digits) return false;
    const bool digit = c >= '0' && c <= '9';
    const bool exponent = c == 'E' || c == 'e' || c == 'D' || c == 'd';  // D: double precision
    // A sign is accepted only straight after an exponent letter, so "1-2" fails while "1.5E+20"
    // passes.
    const bool exponent_sign = (c == '+' || c == '-') && n > 0 && digits[n - 1] == 'E';
    if (!digit && c != '.' && !exponent && !exponent_sign) return false;
    // Every exponent letter is stored as "E", so from_chars reads "2D3" as 2E3, which is 2000.
    digits[n++] = exponent ? 'E' : c;
  }
  if (n == 0 || digits[0] == 'E') return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(digits, digits + n, v);
  // The whole buffer must parse; "1E999" fails as out of range.
  if (ec != std::errc{} || end != digits + n || !std::isfinite(v)) return false;
  value = negative ? -v : v;
  return true;
}

bool record_deleted(const FIELDTABLE& ft, std::string_view record, int16_t DELMARK) {
  // Needs a first field of positive length and a non-empty record. Only byte 0 is tested, with
  // DELMARK cast to char so 0xfe matches that byte.
  if (clamped_fields(ft) < 1 || ft.FLEN[1] <= 0 || record.empty()) return false;
  return record[0] == static_cast<char>(DELMARK) || record[0] == TILDE_MARK;
}

// Parts cover only fields with FIDXLEN > 0, in field order. Offsets add every field's length,
// counting negatives as 0.
KeyBuilder::KeyBuilder(const FIELDTABLE& ft) {
  int pos = 0;
  for (int f = 1; f <= clamped_fields(ft); ++f) {
    const int flen = std::max<int>(ft.FLEN[f], 0);
    if (ft.FIDXLEN[f] > 0) {
      parts_.push_back({pos, flen, ft.FIDXLEN[f], ft.FTYPE[f] == TYPE_N});
      length_ += ft.FIDXLEN[f];
    }
    pos += flen;
  }
}

void KeyBuilder::build(const char* record, char* out) const {
  for (const Part& p : parts_) {
    const char* text = record + p.offset;
    const int used = std::min(p.flen, p.idxlen);
    if (p.numeric) {
      // A right-aligned number becomes left-aligned: its leading blanks go to the end.
      int lead = 0;
      while (lead < p.flen && text[lead] == ' ') ++lead;
      // Example: flen 5, "   42", idxlen 3 gives lead 3 and digits 2, so the part is "42 ".
      // Numbers are copied without upper-casing.
      const int digits = std::min(p.flen - lead, p.idxlen);
      std::memcpy(out, text + lead, static_cast<size_t>(digits));
      std::memset(out + digits, ' ', static_cast<size_t>(p.idxlen - digits));
    } else {
      // Text parts keep their leading blanks, unlike write_text_key, and are cut to idxlen.
      for (int i = 0; i < used; ++i) out[i] = key_upper(text[i]);
      std::memset(out + used, ' ', static_cast<size_t>(p.idxlen - used));
    }
    out += p.idxlen;
  }
}

int field_offset(const FIELDTABLE& ft, int f) {
  int pos = 0;
  for (int i = 1; i < f && i <= clamped_fields(ft); ++i) pos += std::max<int>(ft.FLEN[i], 0);
  return pos;
}

int record_length(const FIELDTABLE& ft) { return field_offset(ft, clamped_fields(ft) + 1) + 1; }

}  // namespace tc
