// FORMAT and its helpers: rounding, rendering, decorations, fitting and justification.
#include "engine/format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace tc {
namespace {

constexpr int kMaxDecimals = 99;        // keeps the retry count and 10^DECIMALS finite
constexpr int kPadZeros = 13;           // zeros the decimals may be padded with
constexpr double kNoFraction = 0x1p52;  // from here on a double holds whole numbers only

// Every power of ten up to 10^22 is a double exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The shortcuts stop below 10^14 units: there every whole part and the 15 digits that decide a
// half both fit, with at least one decimal of the 15 left to the fraction.
constexpr double kQuickLimit = 1e14;

std::string trim_left(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

// In place, so that a record's formatting reuses the text's storage.
void trim_in_place(std::string& t, bool trailing) {
  if (trailing) t.erase(t.find_last_not_of(' ') + 1);
  t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
}

// The decimal digits of m, most significant first, ending at end; returns where they start.
char* write_digits(uint64_t m, char* end) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* at = end;
  while (m >= 100) {
    const auto pair = static_cast<size_t>(m % 100) * 2;
    m /= 100;
    *--at = kPairs[pair + 1];
    *--at = kPairs[pair];
  }
  if (m >= 10) {
    *--at = kPairs[m * 2 + 1];
    *--at = kPairs[m * 2];
  } else {
    *--at = static_cast<char>('0' + m);
  }
  return at;
}

// x to 15 significant digits, so that binary noise beyond what is shown does not decide a half.
double to_shown_digits(double x) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  double y = x;
  std::from_chars(buf, r.ptr, y);
  return y;
}

// Commas the whole part of a text whose point stands at 1-based position p can take.
int comma_count(int p) { return p > 5 ? (p - 3) / 3 : 0; }

// 1-based position of the "." in t; appends one when there is none.
int point_position(std::string& t) {
  auto dot = t.find('.');
  if (dot == std::string::npos) {
    t += '.';
    dot = t.size() - 1;
  }
  return static_cast<int>(dot) + 1;
}

// Whether n shows as zero at decimals places.
bool rounds_to_zero(double n, int decimals) {
  if (n == 0) return true;
  return std::floor(n * std::pow(10.0, decimals) + 0.5) == 0;
}

constexpr size_t kQuickBuf = 64;

// number_pass for fixed decimals (0 to 13) and values of fewer than 10^14 units, in whole
// numbers, written trimmed to the end of buf, right to left so that no digit is moved; returns
// its length, or -1 where only the general path can tell.
//
// round_decimals judges a half on the 15 significant digits of x * P. With d whole digits in
// x * P those keep 15 - d >= 1 decimals, so a fraction of .5 or more stays at .5 or more, and one
// below .5 - 10^(d - 15) stays below: only that thin band needs the decimal conversion. The
// rounded value m / P has at most 14 digits, so its standard text is m's digits with a point.
int quick_number_pass(const FormatState& s, double x, char (&buf)[kQuickBuf]) {
  if (s.DECIMALS < 0 || s.DECIMALS >= DECIMALS_FLOATING) return -1;
  // A blank for the opening parenthesis is trimmed away with the other leading blanks.
  if (s.PARENS && static_cast<char>(s.PARENOPEN) == ' ') return -1;
  const int places = s.DECIMALS;
  const double scaled = x * kPow10[places];
  const double a = std::fabs(scaled);
  if (!(a < kQuickLimit)) return -1;
  // The floor of a non-negative value below 2^53 by a conversion: one instruction where floor
  // takes several without SSE4.1.
  const auto units_down = static_cast<int64_t>(a);
  const double frac = a - static_cast<double>(units_down);  // exact
  if (frac < 0.5 && frac >= 0.5 - (a + 1) * 1e-14) return -1;
  const uint64_t m = static_cast<uint64_t>(units_down) + (frac >= 0.5 ? 1 : 0);

  // The text comes out already trimmed: no sign blank, and for zero "0" or a point and zeros.
  if (m == 0 && s.NOZEROS) return 0;
  char* const end = buf + kQuickBuf;
  char* at = end;
  const bool negative = x < 0 && m != 0;
  if (s.PARENS) *--at = !negative ? ' ' : s.PARENCLOSE == 0 ? ')' : static_cast<char>(s.PARENCLOSE);
  // The decimals one by one: a division by ten is a multiplication, one by 10^places is not.
  uint64_t units = m;
  if (places > 0) {
    for (int i = 0; i < places; ++i, units /= 10) *--at = static_cast<char>('0' + units % 10);
    *--at = '.';
  }
  // Below one unit the point leads: ".05", but "0" without decimals.
  if (units != 0 || places == 0) {
    if (s.COMMAS) {
      for (int k = 0; k == 0 || units != 0; ++k, units /= 10) {
        if (k > 0 && k % 3 == 0) *--at = ',';
        *--at = static_cast<char>('0' + units % 10);
      }
    } else {
      at = write_digits(units, at);
    }
  }
  if (s.DOLLAR) *--at = '$';
  if (negative) *--at = s.PARENS ? (s.PARENOPEN == 0 ? '(' : static_cast<char>(s.PARENOPEN)) : '-';
  return static_cast<int>(end - at);
}

// The text of a finite number x: rounded, cut to DECIMALS, blanked when zero, with commas,
// dollar sign and parentheses; not yet trimmed or fitted.
std::string number_pass(FormatState& s, double x, bool quick) {
  const auto render = quick ? number_text : number_text_general;
  double n = round_decimals(x, s.DECIMALS);
  std::string t = render(n);
  int p = point_position(t);

  if (s.DECIMALS == DECIMALS_FLOATING) {
    int room = s.WIDTH - p + 1;
    if (n < 0) --room;
    if (s.DOLLAR) --room;
    if (s.PARENS) --room;
    room -= comma_count(p);
    room = std::max(room, 0);
    const int shown = static_cast<int>(t.size()) - p;
    s.DECIMALS = std::min(shown, room);
    n = round_decimals(x, s.DECIMALS);
    t = render(n);
    // Rounding up may add a whole digit (9.99 to 10.0): the point is looked for again.
    p = point_position(t);
  }

  if (s.DECIMALS == 0) {
    t.resize(static_cast<size_t>(p - 1));
  } else {
    t.append(kPadZeros, '0');
    t.resize(std::min(t.size(), static_cast<size_t>(p) + static_cast<size_t>(s.DECIMALS)));
  }

  if (s.NOZEROS && rounds_to_zero(n, s.DECIMALS)) {
    t = " ";
  } else if (t.starts_with("-0.")) {
    t.erase(1, 1);
  } else if (t.starts_with(" 0.")) {
    t.erase(0, 2);
  }

  if (s.COMMAS) {
    for (int at = p - 4; at >= 2; at -= 3) t.insert(static_cast<size_t>(at), 1, ',');
  }
  t = trim_left(t);

  // A blanked zero stays blank: no lone "$" or parenthesis.
  if (t.empty()) return t;
  if (s.DOLLAR) t.insert(t[0] == '-' ? 1 : 0, 1, '$');
  if (s.PARENS) {
    if (t[0] == '-') {
      const char open = s.PARENOPEN == 0 ? '(' : static_cast<char>(s.PARENOPEN);
      const char close = s.PARENCLOSE == 0 ? ')' : static_cast<char>(s.PARENCLOSE);
      t = open + t.substr(1) + close;
    } else {
      t += ' ';
    }
  }
  return t;
}

// t placed into width blanks as the justification and the kind ask.
void justify(std::string& t, int width, int how, ResultKind kind) {
  const auto w = static_cast<size_t>(width);
  if (how == 2 || (how == 0 && kind == ResultKind::NUMBER)) {
    if (t.size() >= w) {
      t.resize(w);
    } else {
      t.insert(0, w - t.size(), ' ');
    }
  } else {
    const size_t lead = how == 3 && t.size() < w ? (w - t.size()) / 2 : 0;
    t.insert(0, lead, ' ');
    t.resize(w, ' ');
  }
}

// The standard rendering of digits (no trailing zeros) whose first digit has the given exponent.
std::string lay_out_digits(bool negative, std::string_view digits, int exponent) {
  std::string out(1, negative ? '-' : ' ');
  const int whole = exponent + 1;  // digits before the point
  const int nd = static_cast<int>(digits.size());
  if (whole <= 0) {
    out += '.';
    out.append(static_cast<size_t>(-whole), '0');
    out += digits;
  } else if (whole >= nd) {
    out += digits;
    out.append(static_cast<size_t>(whole - nd), '0');
  } else {
    out.append(digits.substr(0, static_cast<size_t>(whole)));
    out += '.';
    out.append(digits.substr(static_cast<size_t>(whole)));
  }
  return out;
}

// number_text's 15 significant digits of a (positive) by double arithmetic, into buf (32 chars),
// for 10^-7 <= a < 10^15; false at an exact half of the last digit, which the exact conversion
// decides.
bool quick_number_text(double a, bool negative, char* buf, size_t& len) {
  if (!(a >= 1e-7 && a < 1e15)) return false;
  // floor(log10 a) from the binary exponent, one too low at most.
  const int binary = static_cast<int>((std::bit_cast<uint64_t>(a) >> 52) & 0x7ff) - 1023;
  int exponent = binary * 78913 >> 18;
  const int next = exponent + 1;
  if (a >= (next >= 0 ? kPow10[next] : 1 / kPow10[-next])) exponent = next;
  if (exponent < -7 || exponent > 14) return false;
  const double scaled = a * kPow10[14 - exponent];
  // Below 10^0 the bounds are not exact, so a wrong exponent shows as a scaled value out of range.
  if (!(scaled >= (exponent >= 0 ? 1e14 : 1e14 + 1) && scaled < 1e15 - 1)) return false;
  const double whole = std::floor(scaled);
  const double frac = scaled - whole;  // exact
  // The product is rounded once and halves are doubles here, so rounding never carries it across
  // a half: only landing on one leaves the side of the exact product unknown.
  if (frac == 0.5) return false;
  uint64_t m = static_cast<uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
  // Trailing zeros dropped first, so that only the digits shown are written.
  int nd = 15;  // m has 15 digits: scaled is at least 10^14
  const auto drop = [&m, &nd](uint64_t unit, int zeros) {
    if (m % unit == 0) {
      m /= unit;
      nd -= zeros;
    }
  };
  drop(100000000, 8);
  drop(10000, 4);
  drop(100, 2);
  drop(10, 1);
  char digits[16];
  write_digits(m, digits + nd);
  // The layout of lay_out_digits, into one buffer: at most a sign, 15 digits and a point, or a
  // sign, a point, 6 zeros and 15 digits.
  char* at = buf;
  *at++ = negative ? '-' : ' ';
  const int whole_digits = exponent + 1;
  if (whole_digits <= 0) {
    *at++ = '.';
    at = std::fill_n(at, -whole_digits, '0');
    at = std::copy_n(digits, nd, at);
  } else if (whole_digits >= nd) {
    at = std::copy_n(digits, nd, at);
    at = std::fill_n(at, whole_digits - nd, '0');
  } else {
    at = std::copy_n(digits, whole_digits, at);
    *at++ = '.';
    at = std::copy_n(digits + whole_digits, nd - whole_digits, at);
  }
  len = static_cast<size_t>(at - buf);
  return true;
}

// FORMAT, with or without the shortcut for plain fixed-decimal numbers.
void format_with(FormatState& s, bool quick) {
  s.WIDTH = std::max(s.WIDTH, 0);
  s.DECIMALS = std::clamp(s.DECIMALS, 0, kMaxDecimals);
  const double x = s.number;

  // The usual case, a number that fits at once, goes from the shortcut's text straight into the
  // width; anything to fit starts over below.
  char buf[kQuickBuf];
  const int len =
      quick && s.kind == ResultKind::NUMBER && std::isfinite(x) ? quick_number_pass(s, x, buf) : -1;
  if (len >= 0 && len <= s.WIDTH) {
    const auto n = static_cast<size_t>(len), w = static_cast<size_t>(s.WIDTH);
    const char* const text = buf + kQuickBuf - n;
    if (s.FIRSTTEXT.empty()) s.FIRSTTEXT.assign(text, n);
    const size_t lead = s.JUSTIFY == 2 || s.JUSTIFY == 0 ? w - n : s.JUSTIFY == 3 ? (w - n) / 2 : 0;
    s.text.assign(w, ' ');
    std::copy_n(text, n, s.text.data() + lead);
    return;
  }

  for (;;) {
    bool trimmed = false;  // the shortcut's text has no blanks for the trimming to take
    if (s.JUSTIFY == 0 && s.kind != ResultKind::NUMBER) return;
    if (s.kind == ResultKind::TEXT) {
      trim_in_place(s.text, true);
      justify(s.text, s.WIDTH, s.JUSTIFY, s.kind);
      return;
    }
    if (s.kind == ResultKind::NUMBER) {
      if (!std::isfinite(x)) {
        s.text.assign(static_cast<size_t>(s.WIDTH), '*');
        if (s.FIRSTTEXT.empty()) s.FIRSTTEXT = s.text;
        justify(s.text, s.WIDTH, s.JUSTIFY, s.kind);
        return;
      }
      const int n = quick ? quick_number_pass(s, x, buf) : -1;
      trimmed = n >= 0;
      if (trimmed) {
        s.text.assign(buf + kQuickBuf - n, static_cast<size_t>(n));
      } else {
        s.text = number_pass(s, x, quick);
      }
    }

    if (s.FIRSTTEXT.empty()) s.FIRSTTEXT = s.text;
    if (!trimmed) trim_in_place(s.text, !s.PARENS);

    if (s.text.size() > static_cast<size_t>(s.WIDTH)) {
      if (s.DOLLAR) {
        s.DOLLAR = false;
        continue;
      }
      if (s.COMMAS) {
        s.COMMAS = false;
        continue;
      }
      if (s.PARENS) {
        s.PARENS = false;
        continue;
      }
      if (s.DECIMALS > 0) {
        --s.DECIMALS;
        continue;
      }
      s.text.assign(static_cast<size_t>(s.WIDTH), '*');
    }
    justify(s.text, s.WIDTH, s.JUSTIFY, s.kind);
    return;
  }
}

}  // namespace

double round_decimals(double x, int places) {
  if (places > DECIMALS_FLOATING || !std::isfinite(x)) return x;
  places = std::max(places, 0);
  const double P = std::floor(std::pow(10.0, places) + 0.5);
  const double scaled = x * P;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= kNoFraction) return x;
  const double shown = to_shown_digits(scaled);
  const double r = std::trunc(x > 0 ? shown + 0.5 : shown - 0.5) / P;
  return r == 0 ? 0.0 : r;  // no "-0"
}

std::string number_text_general(double x) {
  if (x == 0) return " 0";
  char buf[40];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
  const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));  // d.dddddddddddddde+XX
  const auto e = sci.find('e');
  std::string digits(1, sci[0]);
  digits.append(sci.substr(2, e - 2));
  digits.erase(digits.find_last_not_of('0') + 1);
  const std::string_view ex = sci.substr(e + 1);
  int exponent = 0;
  std::from_chars(ex.data() + (ex[0] == '+' ? 1 : 0), ex.data() + ex.size(), exponent);
  return lay_out_digits(x < 0, digits, exponent);
}

std::string number_text(double x) {
  char buf[32];
  size_t len = 0;
  if (quick_number_text(std::fabs(x), x < 0, buf, len)) return std::string(buf, len);
  return number_text_general(x);
}

void FORMAT(FormatState& s) { format_with(s, true); }

void format_general(FormatState& s) { format_with(s, false); }

const std::string& format_only(FormatState& s, double number, bool def_nozeros) {
  s.number = number;
  s.kind = ResultKind::NUMBER;
  s.NOZEROS = def_nozeros;
  s.COMMAS = false;
  s.PARENS = false;
  FORMAT(s);
  return s.text;
}

std::string format_field_number(double value, int flen, int fdec, bool nozeros) {
  FormatState s;
  s.WIDTH = flen;
  s.DECIMALS = fdec;
  return format_only(s, value, nozeros);
}

}  // namespace tc
