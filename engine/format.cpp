// FORMAT and its helpers: rounding, rendering, decorations, fitting and justification.
#include "engine/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace tc {
namespace {

constexpr int kMaxDecimals = 99;        // keeps the retry count and 10^DECIMALS finite
constexpr int kPadZeros = 13;           // zeros the decimals may be padded with
constexpr double kNoFraction = 0x1p52;  // from here on a double holds whole numbers only

std::string trim_left(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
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

// The text of a finite number x: rounded, cut to DECIMALS, blanked when zero, with commas,
// dollar sign and parentheses; not yet trimmed or fitted.
std::string number_pass(FormatState& s, double x) {
  double n = round_decimals(x, s.DECIMALS);
  std::string t = number_text(n);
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
    t = number_text(n);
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
std::string justify(const std::string& t, int width, int how, ResultKind kind) {
  const auto w = static_cast<size_t>(width);
  std::string out;
  if (how == 2 || (how == 0 && kind == ResultKind::NUMBER)) {
    out = t.size() >= w ? t.substr(0, w) : std::string(w - t.size(), ' ') + t;
  } else {
    const size_t lead = how == 3 && t.size() < w ? (w - t.size()) / 2 : 0;
    out = std::string(lead, ' ') + t;
    out.resize(w, ' ');
  }
  return out;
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

std::string number_text(double x) {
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

  std::string out(1, x < 0 ? '-' : ' ');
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
    out.append(digits, 0, static_cast<size_t>(whole));
    out += '.';
    out.append(digits, static_cast<size_t>(whole));
  }
  return out;
}

void FORMAT(FormatState& s) {
  s.WIDTH = std::max(s.WIDTH, 0);
  s.DECIMALS = std::clamp(s.DECIMALS, 0, kMaxDecimals);
  const double x = s.number;

  for (;;) {
    if (s.JUSTIFY == 0 && s.kind != ResultKind::NUMBER) return;
    if (s.kind == ResultKind::TEXT) {
      s.text = justify(trim(s.text), s.WIDTH, s.JUSTIFY, s.kind);
      return;
    }
    if (s.kind == ResultKind::NUMBER) {
      if (!std::isfinite(x)) {
        s.text.assign(static_cast<size_t>(s.WIDTH), '*');
        if (s.FIRSTTEXT.empty()) s.FIRSTTEXT = s.text;
        s.text = justify(s.text, s.WIDTH, s.JUSTIFY, s.kind);
        return;
      }
      s.text = number_pass(s, x);
    }

    if (s.FIRSTTEXT.empty()) s.FIRSTTEXT = s.text;
    s.text = s.PARENS ? trim_left(s.text) : trim(s.text);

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
    s.text = justify(s.text, s.WIDTH, s.JUSTIFY, s.kind);
    return;
  }
}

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
