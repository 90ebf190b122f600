// Imported values checked and formatted for their field types the way record entry stores typed
// values, and stored fields written out as text.
#include "exchange/values.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

#include "common/datafile.h"
#include "common/datetime.h"
#include "engine/format.h"

namespace tc {

namespace {

// The mask record entry gives date fields that were defined without one.
constexpr std::string_view kDateMask = "  -  -  ";
constexpr size_t kSignificant = 15;  // digits a stored number keeps

std::string_view trim_right(std::string_view s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}

std::string_view trim(std::string_view s) {
  s = trim_right(s);
  const size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view{} : s.substr(b);
}

bool digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), digit); }

bool has_formula(const FIELDTABLE& ft, int g) {
  return (ft.FTYPE[g] == TYPE_F || ft.FTYPE[g] == TYPE_T) && !ft.FMASK[g].empty();
}

// The value's outcome, with the strings of out reused.
void refuse(ImportedValue& out, std::string reason) {
  out.outcome = ValueOutcome::Refused;
  out.text.clear();
  out.reason = std::move(reason);
}

void store(ImportedValue& out, std::string_view text) {
  out.outcome = ValueOutcome::Stored;
  out.text.assign(text);
}

std::string quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }

void text_value(std::string_view value, int flen, ImportedValue& out) {
  const std::string_view t = trim_right(value);
  if (t.size() > static_cast<size_t>(flen))
    return refuse(out, std::to_string(t.size()) + " characters, the field holds " +
                           std::to_string(flen));
  store(out, t);
}

struct Number {
  std::string_view fraction;
  size_t significant = 0;
  bool negative = false;
};

// Integer digits grouped by sep in threes after a first group of one to three.
bool ungroup(std::string_view whole, char sep, std::string& out) {
  if (whole.find(sep) == std::string_view::npos) {
    if (!whole.empty() && !all_digits(whole)) return false;
    out.assign(whole);
    return true;
  }
  size_t at = 0;
  bool first = true;
  for (;;) {
    const size_t next = whole.find(sep, at);
    const std::string_view group =
        whole.substr(at, next == std::string_view::npos ? next : next - at);
    if (!all_digits(group) || (first ? group.size() > 3 : group.size() != 3)) return false;
    out.append(group);
    if (next == std::string_view::npos) return true;
    at = next + 1;
    first = false;
  }
}

// Digits from the first to the last that is not 0, over the integer digits and then the fraction.
size_t significant_digits(std::string_view whole, std::string_view fraction) {
  const size_t size = whole.size() + fraction.size();
  const auto at = [&](size_t i) { return i < whole.size() ? whole[i] : fraction[i - whole.size()]; };
  size_t lead = 0;
  while (lead < size && at(lead) == '0') ++lead;
  if (lead == size) return 0;
  size_t tail = size - 1;
  while (at(tail) == '0') --tail;
  return tail - lead + 1;
}

// A number as people write one; false when the text is not one. digits gets what from_chars
// reads: integer part, ".", fraction.
bool read_number(std::string_view s, bool decimal_comma, Number& n, std::string& digits) {
  const char point = decimal_comma ? ',' : '.';
  const char sep = decimal_comma ? '.' : ',';
  bool parens = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    parens = true;
    s = s.substr(1, s.size() - 2);
  }
  bool dollar = false;
  auto take_dollar = [&] {
    if (!dollar && !s.empty() && s.front() == '$') {
      dollar = true;
      s.remove_prefix(1);
    }
  };
  take_dollar();
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    if (parens) return false;
    n.negative = s.front() == '-';
    s.remove_prefix(1);
  }
  take_dollar();
  n.negative = n.negative || parens;
  const size_t p = s.find(point);
  const std::string_view whole = s.substr(0, p);
  const std::string_view fraction =
      p == std::string_view::npos ? std::string_view{} : s.substr(p + 1);
  digits.clear();
  if (!ungroup(whole, sep, digits)) return false;
  if (!fraction.empty() && !all_digits(fraction)) return false;
  if (digits.empty() && fraction.empty()) return false;
  n.fraction = fraction;
  n.significant = significant_digits(digits, fraction);
  if (digits.empty()) digits = "0";
  if (!fraction.empty()) {
    digits += '.';
    digits += fraction;
  }
  return true;
}

// Blanks to hold a number's text against: the formatting's room to spare.
constexpr size_t kRoom = 64;
constexpr char kBlanks[kRoom + 1] =
    "                                                                ";
static_assert(std::string_view(kBlanks).size() == kRoom);

// The field's mask padded with blanks (its input positions) to the field's length.
std::string field_mask(const FIELDTABLE& ft, int g) {
  std::string m = ft.FMASK[g];
  if (ft.FTYPE[g] == TYPE_D && m.find_first_not_of(' ') == std::string::npos) m = kDateMask;
  m.resize(static_cast<size_t>(std::max<int16_t>(ft.FLEN[g], 0)), ' ');
  return m;
}

// The literals of a mask, blanks at its input positions and at its "@" positions.
std::string blank_form(const std::string& mask) {
  std::string b = mask;
  std::replace(b.begin(), b.end(), '@', ' ');
  return b;
}

bool split_date(std::string_view s, std::string_view (&part)[3]) {
  constexpr std::string_view kSeparators = "/-. ";
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? s.find_first_of(kSeparators) : s.size();
    if (end == std::string_view::npos) return false;
    part[i] = s.substr(0, end);
    if (!all_digits(part[i])) return false;
    s.remove_prefix(i < 2 ? end + 1 : end);
  }
  return true;
}

int as_int(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// A stored number written plain: sign, digits, point, digits; false when it is not a number.
bool plain_number(std::string_view s, const ExportOptions& opt, std::string& out) {
  bool negative = false;
  if (s.size() >= 2 && s.front() == opt.paren_open && s.back() == opt.paren_close) {
    negative = true;
    s = trim(s.substr(1, s.size() - 2));
  }
  if (!s.empty() && s.front() == '-') {
    negative = !negative;
    s.remove_prefix(1);
  }
  if (!s.empty() && s.front() == '$') s.remove_prefix(1);
  std::string whole, fraction;
  bool point = false;
  for (const char c : s) {
    if (c == ',' && !point) continue;
    if (c == '.' && !point) {
      point = true;
    } else if (!digit(c)) {
      return false;
    } else {
      (point ? fraction : whole).push_back(c);
    }
  }
  if (whole.empty() && fraction.empty()) return false;
  out = negative ? "-" : "";
  out += whole.empty() ? "0" : whole;
  if (!fraction.empty()) out += "." + fraction;
  return true;
}

// A date part as the date check reads it (blanks count for nothing), in two digits.
std::string two_digits(std::string_view part) {
  int v = 0;
  for (const char c : part) {
    if (c == ' ') continue;
    if (!digit(c)) break;
    v = v * 10 + (c - '0');
  }
  return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

ImportedValue import_value(const FIELDTABLE& ft, int field, std::string_view value,
                           const ImportOptions& opt) {
  ImportedValue r;
  FieldImporter(ft, field, opt).import(value, r);
  return r;
}

FieldImporter::FieldImporter(const FIELDTABLE& ft, int field, const ImportOptions& opt)
    : ft_(&ft), opt_(&opt), field_(field) {
  known_ = field >= 1 && field <= std::min<int>(ft.NFIELDS, FIELDMAX);
  if (!known_) return;
  formula_ = has_formula(ft, field);
  type_ = ft.FTYPE[field];
  flen_ = std::max<int16_t>(ft.FLEN[field], 0);
  fdec_ = ft.FDEC[field];
  if (type_ == TYPE_D || type_ == TYPE_U) {
    mask_ = field_mask(ft, field);
    blank_ = blank_form(mask_);
    for (size_t i = 0; i < mask_.size(); ++i)
      if (mask_[i] == ' ') inputs_.push_back(i);
  }
  fresh_.WIDTH = flen_ + static_cast<int>(kRoom);
  fresh_.DECIMALS = fdec_;
}

void FieldImporter::import(std::string_view value, ImportedValue& out) {
  out.reason.clear();
  out.rounded = false;
  if (!known_) return refuse(out, "no such field");
  if (formula_) {
    out.outcome = ValueOutcome::Computed;
    out.text.clear();
    out.reason = "a formula field: computed, not imported";
    return;
  }
  switch (type_) {
    case TYPE_N:
    case TYPE_F:
      number(value, out);
      break;
    case TYPE_D:
      date(value, out);
      break;
    case TYPE_U:
      masked(value, out);
      break;
    default:
      text_value(value, flen_, out);
      break;
  }
  if (out.outcome == ValueOutcome::Stored && field_ == 1 && !out.text.empty()) {
    const char c = out.text.front();
    if (c == END_MARK || c == TILDE_MARK ||
        (opt_->delmark != 0 && c == static_cast<char>(opt_->delmark)))
      return refuse(out, "field 1 may not begin with " + quoted(std::string_view(&c, 1)) +
                             ", which marks the end of the file or a deleted record");
  }
}

// The text the field itself stores for a number: a sign only for a value that is not zero, no
// zero before the point (a lone "0" without decimals), exactly the field's decimals, fewer than
// 10^14 units. Formatting the value it reads gives it back unchanged, so it is stored as it is.
bool FieldImporter::stored_form(std::string_view s, ImportedValue& out) const {
  const auto decimals = static_cast<size_t>(fdec_);
  if (opt_->decimal_comma || fdec_ < 0 || fdec_ > 13 || s.size() > static_cast<size_t>(flen_))
    return false;
  const bool negative = s.front() == '-';
  const std::string_view digits = s.substr(negative ? 1 : 0);
  const size_t whole = digits.size() - (decimals > 0 ? decimals + 1 : 0);
  if (digits.size() < decimals + (decimals > 0 ? 1 : 0) || whole + decimals > 14) return false;
  if (decimals > 0 && digits[whole] != '.') return false;
  bool zero = true;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i == whole) continue;
    if (!digit(digits[i])) return false;
    zero = zero && digits[i] == '0';
  }
  if (zero) {
    // Zero is ".00" (or "0"), never signed, and blank when zeros are stored blank.
    if (negative || opt_->nozeros || whole != (decimals > 0 ? 0 : 1)) return false;
  } else if (whole > 0 && digits[0] == '0') {
    return false;
  }
  out.outcome = ValueOutcome::Stored;
  out.text.assign(static_cast<size_t>(flen_) - s.size(), ' ');
  out.text.append(s);
  return true;
}

void FieldImporter::number(std::string_view value, ImportedValue& out) {
  const std::string_view s = trim(value);
  if (s.empty()) return store(out, {});
  if (stored_form(s, out)) return;
  Number n;
  double v = 0;
  if (!read_number(s, opt_->decimal_comma, n, digits_) ||
      std::from_chars(digits_.data(), digits_.data() + digits_.size(), v).ec != std::errc{})
    return refuse(out, "not a number: " + quoted(s));
  if (n.negative) v = -v;
  // The formatter fits a number by dropping decimals or writing asterisks; a value stored must
  // keep every decimal the field has, so the field's text must be the unhurried one: formatted
  // with room to spare once, and set to the right of the field as the formatter sets a number
  // that fits.
  format_ = fresh_;
  const std::string& roomy = format_only(format_, v, opt_->nozeros);
  const size_t flen = static_cast<size_t>(flen_);
  // The text is right-justified in its width: when the room ahead of the field is blank, it
  // fits, else it is measured.
  const bool fits = roomy.size() == flen + kRoom && roomy.compare(0, kRoom, kBlanks) == 0;
  if (!fits && trim(roomy).size() > flen)
    return refuse(out, quoted(s) + " does not fit " + std::to_string(flen) + " characters with " +
                           std::to_string(fdec_) + " decimals");
  store(out, std::string_view(roomy).substr(roomy.size() - flen));
  const size_t kept = static_cast<size_t>(std::max(fdec_, 0));
  out.rounded =
      n.significant > kSignificant ||
      (n.fraction.size() > kept && n.fraction.find_first_not_of('0', kept) != std::string::npos);
}

void FieldImporter::date(std::string_view value, ImportedValue& out) const {
  const std::string_view s = trim(value);
  if (s.empty()) return store(out, {});
  std::string_view part[3];
  if (!split_date(s, part)) return refuse(out, "not a date: " + quoted(s));
  std::string_view y, m, d;
  if (part[0].size() == 4) {
    y = part[0], m = part[1], d = part[2];
  } else if (opt_->date_order == DateOrder::MonthDay) {
    m = part[0], d = part[1], y = part[2];
  } else {
    d = part[0], m = part[1], y = part[2];
  }
  if (m.size() > 2 || d.size() > 2 || (y.size() != 2 && y.size() != 4))
    return refuse(out, "not a date: " + quoted(s));
  int year = as_int(y);
  if (y.size() == 4) {
    // A date field holds two digits, which the engine reads as 19YY.
    if (year < 1901 || year > 1999)
      return refuse(out, "the year of " + quoted(s) +
                             " is not in 1901-1999, the years a date field holds");
    year -= 1900;
  }
  const int md[3] = {as_int(m), as_int(d), year};
  char digits[6];
  for (size_t i = 0; i < 3; ++i) {
    digits[2 * i] = static_cast<char>('0' + md[i] / 10 % 10);
    digits[2 * i + 1] = static_cast<char>('0' + md[i] % 10);
  }
  if (inputs_.size() < std::size(digits))
    return refuse(out, "the date field's mask has no room for a date");
  out.text.assign(blank_);
  for (size_t k = 0; k < std::size(digits); ++k) out.text[inputs_[k]] = digits[k];
  if (!valid_date_text(out.text)) return refuse(out, "not a real date: " + quoted(s));
  out.outcome = ValueOutcome::Stored;
}

void FieldImporter::masked(std::string_view value, ImportedValue& out) const {
  const std::string_view s = trim_right(value);
  if (s.empty()) return store(out, {});
  const std::string& mask_chars = opt_->mask_chars;
  auto allowed = [&](char c) {
    return c == ' ' || mask_chars.empty() || mask_chars.find(c) != std::string::npos;
  };
  std::string& w = out.text;
  w.assign(blank_);
  bool whole = s.size() <= mask_.size();
  for (size_t i = 0; whole && i < s.size(); ++i)
    whole = mask_[i] == ' ' ? allowed(s[i]) : s[i] == blank_[i];
  if (whole) {
    for (const size_t i : inputs_)
      if (i < s.size()) w[i] = s[i];
  } else {
    // Only the characters typed: they fill the input positions in order.
    if (s.size() > inputs_.size() || !std::all_of(s.begin(), s.end(), allowed))
      return refuse(out, quoted(s) + " does not fit the mask " + quoted(ft_->FMASK[field_]));
    for (size_t k = 0; k < s.size(); ++k) w[inputs_[k]] = s[k];
  }
  out.outcome = ValueOutcome::Stored;
  // As record entry: a mask with nothing to type stores its literals, an untouched one nothing.
  if (!inputs_.empty() && w == blank_) w.clear();
}

ExportedValue export_value(const FIELDTABLE& ft, int field, std::string_view stored,
                           const ExportOptions& opt) {
  if (field < 1 || field > std::min<int>(ft.NFIELDS, FIELDMAX)) return {};
  const int16_t type = ft.FTYPE[field];
  if (type == TYPE_N || type == TYPE_F) {
    const std::string_view s = trim(stored);
    std::string plain;
    if (!plain_number(s, opt, plain)) return {{}, true};
    return {opt.numbers == NumberStyle::Plain ? plain : std::string(s), false};
  }
  const std::string_view s = trim_right(stored);
  if (type == TYPE_D && opt.dates == DateStyle::Iso && !s.empty()) {
    if (s.size() < 8 || !valid_date_text(s)) return {{}, true};
    return {"19" + two_digits(s.substr(6, 2)) + "-" + two_digits(s.substr(0, 2)) + "-" +
                two_digits(s.substr(3, 2)),
            false};
  }
  return {std::string(s), false};
}

}  // namespace tc
