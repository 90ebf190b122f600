// Imported values checked and formatted for their field types the way record entry stores typed
// values, and stored fields written out as text.
#include "exchange/values.h"

#include <algorithm>
#include <charconv>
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

ImportedValue refused(std::string reason) {
  return {ValueOutcome::Refused, {}, std::move(reason), false};
}

ImportedValue stored(std::string text) {
  return {ValueOutcome::Stored, std::move(text), {}, false};
}

std::string quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }

ImportedValue text_value(std::string_view value, int flen) {
  const std::string_view t = trim_right(value);
  if (t.size() > static_cast<size_t>(flen))
    return refused(std::to_string(t.size()) + " characters, the field holds " +
                   std::to_string(flen));
  return stored(std::string(t));
}

struct Number {
  std::string digits;  // integer part, ".", fraction: what from_chars reads
  std::string fraction;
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

// A number as people write one; false when the text is not one.
bool read_number(std::string_view s, bool decimal_comma, Number& n) {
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
  std::string w;
  if (!ungroup(whole, sep, w)) return false;
  if (!fraction.empty() && !all_digits(fraction)) return false;
  if (w.empty() && fraction.empty()) return false;
  n.fraction.assign(fraction);
  n.digits = (w.empty() ? "0" : w) + (fraction.empty() ? "" : "." + n.fraction);
  const std::string all = w + n.fraction;
  const size_t lead = all.find_first_not_of('0');
  const size_t tail = all.find_last_not_of('0');
  n.significant = lead == std::string::npos ? 0 : tail - lead + 1;
  return true;
}

ImportedValue number_value(std::string_view value, int flen, int fdec, const ImportOptions& opt) {
  const std::string_view s = trim(value);
  if (s.empty()) return stored({});
  Number n;
  double v = 0;
  if (!read_number(s, opt.decimal_comma, n) ||
      std::from_chars(n.digits.data(), n.digits.data() + n.digits.size(), v).ec != std::errc{})
    return refused("not a number: " + quoted(s));
  if (n.negative) v = -v;
  // The formatter fits a number by dropping decimals or writing asterisks; a value stored must
  // keep every decimal the field has, so the field's text must be the unhurried one: formatted
  // with room to spare once, and set to the right of the field as the formatter sets a number
  // that fits.
  const std::string roomy = format_field_number(v, flen + 64, fdec, opt.nozeros);
  const std::string_view need = trim(roomy);
  if (need.size() > static_cast<size_t>(flen))
    return refused(quoted(s) + " does not fit " + std::to_string(flen) + " characters with " +
                   std::to_string(fdec) + " decimals");
  ImportedValue r = stored(roomy.substr(roomy.size() - static_cast<size_t>(flen)));
  const size_t kept = static_cast<size_t>(std::max(fdec, 0));
  r.rounded =
      n.significant > kSignificant ||
      (n.fraction.size() > kept && n.fraction.find_first_not_of('0', kept) != std::string::npos);
  return r;
}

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

ImportedValue date_value(const FIELDTABLE& ft, int g, std::string_view value,
                         const ImportOptions& opt) {
  const std::string_view s = trim(value);
  if (s.empty()) return stored({});
  std::string_view part[3];
  if (!split_date(s, part)) return refused("not a date: " + quoted(s));
  std::string_view y, m, d;
  if (part[0].size() == 4) {
    y = part[0], m = part[1], d = part[2];
  } else if (opt.date_order == DateOrder::MonthDay) {
    m = part[0], d = part[1], y = part[2];
  } else {
    d = part[0], m = part[1], y = part[2];
  }
  if (m.size() > 2 || d.size() > 2 || (y.size() != 2 && y.size() != 4))
    return refused("not a date: " + quoted(s));
  int year = as_int(y);
  if (y.size() == 4) {
    // A date field holds two digits, which the engine reads as 19YY.
    if (year < 1901 || year > 1999)
      return refused("the year of " + quoted(s) +
                     " is not in 1901-1999, the years a date field holds");
    year -= 1900;
  }
  const int md[3] = {as_int(m), as_int(d), year};
  std::string digits;
  for (const int v : md) {
    digits.push_back(static_cast<char>('0' + v / 10 % 10));
    digits.push_back(static_cast<char>('0' + v % 10));
  }
  const std::string mask = field_mask(ft, g);
  std::string text = blank_form(mask);
  size_t next = 0;
  for (size_t i = 0; i < mask.size() && next < digits.size(); ++i)
    if (mask[i] == ' ') text[i] = digits[next++];
  if (next < digits.size()) return refused("the date field's mask has no room for a date");
  if (!valid_date_text(text)) return refused("not a real date: " + quoted(s));
  return stored(text);
}

ImportedValue mask_value(const FIELDTABLE& ft, int g, std::string_view value,
                         const ImportOptions& opt) {
  const std::string mask = field_mask(ft, g);
  const std::string blank = blank_form(mask);
  const std::string_view s = trim_right(value);
  if (s.empty()) return stored({});
  auto allowed = [&](char c) {
    return c == ' ' || opt.mask_chars.empty() || opt.mask_chars.find(c) != std::string::npos;
  };
  std::vector<size_t> inputs;
  for (size_t i = 0; i < mask.size(); ++i)
    if (mask[i] == ' ') inputs.push_back(i);
  std::string w = blank;
  bool whole = s.size() <= mask.size();
  for (size_t i = 0; whole && i < s.size(); ++i)
    whole = mask[i] == ' ' ? allowed(s[i]) : s[i] == blank[i];
  if (whole) {
    for (const size_t i : inputs)
      if (i < s.size()) w[i] = s[i];
  } else {
    // Only the characters typed: they fill the input positions in order.
    if (s.size() > inputs.size() || !std::all_of(s.begin(), s.end(), allowed))
      return refused(quoted(s) + " does not fit the mask " + quoted(ft.FMASK[g]));
    for (size_t k = 0; k < s.size(); ++k) w[inputs[k]] = s[k];
  }
  // As record entry: a mask with nothing to type stores its literals, an untouched one nothing.
  if (inputs.empty()) return stored(w);
  if (w == blank) return stored({});
  return stored(w);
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
  if (field < 1 || field > std::min<int>(ft.NFIELDS, FIELDMAX)) return refused("no such field");
  const int flen = std::max<int16_t>(ft.FLEN[field], 0);
  if (has_formula(ft, field))
    return {ValueOutcome::Computed, {}, "a formula field: computed, not imported", false};
  ImportedValue r;
  switch (ft.FTYPE[field]) {
    case TYPE_N:
    case TYPE_F:
      r = number_value(value, flen, ft.FDEC[field], opt);
      break;
    case TYPE_D:
      r = date_value(ft, field, value, opt);
      break;
    case TYPE_U:
      r = mask_value(ft, field, value, opt);
      break;
    default:
      r = text_value(value, flen);
      break;
  }
  if (r.outcome == ValueOutcome::Stored && field == 1 && !r.text.empty()) {
    const char c = r.text.front();
    if (c == END_MARK || c == TILDE_MARK ||
        (opt.delmark != 0 && c == static_cast<char>(opt.delmark)))
      return refused("field 1 may not begin with " + quoted(std::string_view(&c, 1)) +
                     ", which marks the end of the file or a deleted record");
  }
  return r;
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
