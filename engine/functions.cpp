// The built-in functions and the date and time words of formulas.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/letters.h"
#include "engine/eval_values.h"
#include "engine/format.h"

namespace tc {
namespace {

// Seven 9-character slots. Slot 0 is Friday, so weekday's 0 names Friday.
constexpr std::string_view DAYNAMES =
    "Friday   Saturday Sunday   Monday   Tuesday  WednesdayThursday ";
constexpr std::string_view MONTHNAMES =
    "January  February March    April    May      June     July     August   September"
    "October  November December ";
constexpr int MONTHTABLE[12] = {0, 3, 3, 6, 8, 11, 13, 16, 19, 21, 24, 26};
// No text a formula builds grows beyond this (REPEAT could otherwise ask for any size).
constexpr size_t TEXTMAX = 32767;

// Slot index*9, trimmed. Example: MONTHNAMES index 8 is "September", which fills its slot with no
// blanks.
std::string_view table_name(std::string_view table, int index) {
  return trim_blanks(table.substr(static_cast<size_t>(index) * 9, 9));
}

// A count argument as a whole number, clamped to 0..limit.
size_t whole(double n, size_t limit) {
  // NaN, zero and negatives give 0. Anything at or above limit gives limit, and the rest truncate.
  // Example: whole(3.7, 10) is 3.
  if (!(n > 0)) return 0;
  if (n >= static_cast<double>(limit)) return limit;
  return static_cast<size_t>(n);
}

struct Date {
  int month = 0, day = 0, year = 0;  // year: years after 1900
};

// A date text MM?DD?YY, or today when the argument was left out.
bool read_date(const Value& a, const EvalInput& in, Date& d) {
  // Today's year is stored as years after 1900, e.g. 2024 becomes 124, so GENDATE can print a
  // 21st-century year.
  if (a.omitted) {
    d = Date{in.now.month, in.now.day, in.now.year - 1900};
    return true;
  }
  const std::string_view s = a.str();
  // Month, day and year are read from positions 0, 3 and 6. The separators at 2 and 5 are not
  // checked, and a day up to 31 passes in any month.
  if (s.size() < 8) return false;
  d.month = static_cast<int>(text_value(s.substr(0, 2)));
  d.day = static_cast<int>(text_value(s.substr(3, 2)));
  d.year = static_cast<int>(text_value(s.substr(6, 2)));
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.year >= 0;
}

// The day count of the date, single precision, with Y the year as the caller counts it.
float count_of(const Date& d, float y) {
  const int m = d.month;
  // The day count accumulates years, leap days, 28 days per full month, MONTHTABLE's entry for the
  // month and the day. One more day is added after February in a year divisible by 4.
  float c = 365.0f * y + std::floor(y / 4.0f - 0.25f) + 28.0f * static_cast<float>(m - 1) +
            static_cast<float>(MONTHTABLE[m - 1]) + static_cast<float>(d.day);
  if (m > 2 && std::fmod(y, 4.0f) == 0.0f) c += 1.0f;
  return c;
}

int weekday(const Date& d) {
  // The weekday count uses the full year. AGE passes the two-digit year instead, which is enough
  // for a difference.
  const float c = count_of(d, 1900.0f + static_cast<float>(d.year));
  const float w = c - 7.0f * std::floor(c / 7.0f);
  // The clamp keeps the float remainder inside the table's seven slots.
  return std::clamp(static_cast<int>(w), 0, 6);
}

std::string two(int n) {
  char b[16];
  // This takes the last two digits, made non-negative: 2024 gives "24" and -3 gives "97".
  std::snprintf(b, sizeof b, "%02d", ((n % 100) + 100) % 100);
  return b;
}

void justify(std::string& out, std::string_view s, size_t w, bool right) {
  out.clear();
  // A text at least w long is cut to w. Otherwise blanks pad the left for right justification and
  // the right for left.
  if (s.size() >= w) {
    out.assign(s.substr(0, w));
    return;
  }
  if (right) out.append(w - s.size(), ' ');
  out.append(s);
  if (!right) out.append(w - s.size(), ' ');
}

// The width argument of LJUST, RJUST and CENTER: 0 or above the default means the default.
size_t width_arg(const Value& w, const Compiled& c) {
  // The default width is the compiled field's width. Example: with width 10, RJUST(x, 20) uses 10.
  const size_t def = static_cast<size_t>(std::max<int>(c.defaults.width, 0));
  const size_t n = whole(w.number, TEXTMAX);
  return n == 0 || n > def ? def : n;
}

}  // namespace

StepResult call_function(int op, const Value* a, Value& r, FunctionContext& fx) {
  const EvalInput& in = fx.in;
  const double n = a[0].number;
  const std::string_view s = a[0].str();
  // A result that is infinite or NaN fails the step instead of being stored.
  auto number = [&](double x) {
    if (!std::isfinite(x)) return STEP_ERROR;
    set_number(r, x);
    return STEP_OK;
  };
  auto text = [&]() {
    // Every text result is capped at TEXTMAX characters.
    if (r.text.size() > TEXTMAX) r.text.resize(TEXTMAX);
    set_text(r);
    return STEP_OK;
  };
  // Cleared first so appending cases start empty, and the flag words (BLANKLINE, NEWPAGE ...)
  // return an empty text.
  r.text.clear();
  switch (op) {
    case FN_ABS:
      return number(std::fabs(n));
    case FN_ATN:
      return number(std::atan(n));
    case FN_COS:
      return number(std::cos(n));
    case FN_SIN:
      return number(std::sin(n));
    case FN_TAN:
      return number(std::tan(n));
    case FN_SGN:
      return number(n > 0 ? 1 : n < 0 ? -1 : 0);
    case FN_EXP:
      // Arguments above 140 fail before exp is computed.
      return n > 140 ? STEP_ERROR : number(std::exp(n));
    case FN_LOG:
      return n <= 0 ? STEP_ERROR : number(std::log(n));
    case FN_SQR:
      return n < 0 ? STEP_ERROR : number(std::sqrt(n));
    case FN_INT:
      return number(std::floor(n));
    case FN_FIX:
      return number(std::trunc(n));
    case FN_ASC:
      return s.empty() ? STEP_ERROR : number(static_cast<unsigned char>(s[0]));
    case FN_CHR:
      // The check is written so that NaN fails it too.
      if (!(n >= 1 && n <= 255)) return STEP_ERROR;
      r.text.assign(1, static_cast<char>(static_cast<int>(n)));
      return text();
    case FN_LEN:
      return number(static_cast<double>(s.size()));
    case FN_LCASE:
    case FN_UCASE:
      r.text = s;
      for (char& ch : r.text) ch = op == FN_UCASE ? ascii_upper(ch) : ascii_lower(ch);
      return text();
    case FN_LTRIM: {
      const size_t i = s.find_first_not_of(' ');
      if (i != std::string::npos) r.text.assign(s, i);
      return text();
    }
    case FN_RTRIM: {
      const size_t i = s.find_last_not_of(' ');
      if (i != std::string::npos) r.text.assign(s, 0, i + 1);
      return text();
    }
    case FN_TRIM: {
      const std::string_view t = trim_blanks(s);
      r.text.assign(t.begin(), t.end());
      return text();
    }
    case FN_PROPER:
      r.text = s;
      for (size_t i = 0; i < r.text.size(); ++i) {
        char& ch = r.text[i];
        // A letter is raised at the start or after a blank and lowered elsewhere: "mcDONALD smith"
        // gives "Mcdonald Smith".
        const bool up = i == 0 || r.text[i - 1] == ' ';
        ch = up ? ascii_upper(ch) : ascii_lower(ch);
      }
      return text();
    case FN_SPACE:
      if (n < 0 || n > 999) return STEP_ERROR;
      r.text.assign(whole(n, 999), ' ');
      return text();
    case FN_VAL:
      return number(text_value(s));
    case FN_RANDOM: {
      // The state is shifted and xored, then multiplied. The top 53 bits scaled by 2^-53 give a
      // value in [0, 1).
      uint64_t& x = fx.ev.random_state;
      x ^= x >> 12;
      x ^= x << 25;
      x ^= x >> 27;
      return number(static_cast<double>((x * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53);
    }
    case FN_BLANKLINE:
      fx.ev.BLANKLINEFLAG = true;
      return text();
    case FN_NEWPAGE:
      fx.ev.NEWPAGEFLAG = true;
      return text();
    case FN_NOLINEFEED:
      fx.ev.NOLFFLAG = true;
      return text();
    case FN_NOPRINT:
      fx.ev.NOPRINTFLAG = true;
      return text();
    case FN_TODAY:
      r.text = two(in.now.month) + "-" + two(in.now.day) + "-" + two(in.now.year);
      return text();
    case FN_DAY:
      r.text = two(in.now.day);
      return text();
    case FN_MONTH:
      r.text = two(in.now.month);
      return text();
    case FN_YEAR:
      r.text = std::to_string(in.now.year);
      return text();
    case FN_YYMMDD:
      r.text = two(in.now.year) + "-" + two(in.now.month) + "-" + two(in.now.day);
      return text();
    case FN_TIME: {
      // Hours 0 and 12 show as 12. Example: hour 13, minute 5 gives "1:05 PM".
      const int h = in.now.hour % 12 == 0 ? 12 : in.now.hour % 12;
      r.text = std::to_string(h) + ":" + two(in.now.minute) + (in.now.hour >= 12 ? " PM" : " AM");
      return text();
    }
    case FN_MILTIME:
      r.text = two(in.now.hour) + ":" + two(in.now.minute);
      return text();
    case FN_DAYNAME:
    case FN_DAYABBV:
    case FN_MONTHNAME:
    case FN_MONTHABBV:
    case FN_GENDATE: {
      Date d;
      if (!read_date(a[0], in, d)) return STEP_ERROR;
      if (op == FN_DAYNAME || op == FN_DAYABBV) {
        const std::string_view name = table_name(DAYNAMES, weekday(d));
        r.text = op == FN_DAYNAME ? std::string(name) : std::string(name.substr(0, 3)) + ".";
      } else {
        const std::string_view name = table_name(MONTHNAMES, d.month - 1);
        if (op == FN_MONTHNAME) {
          r.text = name;
        } else if (op == FN_MONTHABBV) {
          r.text = std::string(name.substr(0, 3)) + ".";
        } else {
          r.text = two(d.day);
          for (char ch : name.substr(0, 3)) r.text += ascii_upper(ch);
          // The century is 19 plus the hundreds of years after 1900. Example: today in 2024 (year
          // 124) gives 20 and "24", as in "04JUL2024".
          r.text += std::to_string(19 + d.year / 100) + two(d.year);
        }
      }
      return text();
    }
    case FN_AGE: {
      Date d1, d2;
      if (!read_date(a[0], in, d1) || !read_date(a[1], in, d2)) return STEP_ERROR;
      // This gives the day count of the second date minus that of the first, so an earlier second
      // date gives a negative number.
      return number(static_cast<double>(count_of(d2, static_cast<float>(d2.year)) -
                                        count_of(d1, static_cast<float>(d1.year))));
    }
    case FN_LEFT:
    case FN_RIGHT: {
      // The count is clamped to the text's length, so substr never starts past the end.
      const size_t k = whole(a[1].number, s.size());
      r.text = op == FN_LEFT ? s.substr(0, k) : s.substr(s.size() - k);
      return text();
    }
    case FN_INSTR: {
      const size_t p = s.find(a[1].str());
      // The result is 1-based, with 0 when the second text is not found.
      return number(p == std::string::npos ? 0 : static_cast<double>(p + 1));
    }
    case FN_LJUST:
    case FN_RJUST: {
      size_t w = width_arg(a[1], fx.c);
      // A width of 0 (no default width) keeps the text's own length.
      if (w == 0) w = s.size();
      justify(r.text, s, w, op == FN_RJUST);
      return text();
    }
    case FN_CENTER: {
      const std::string_view t = trim_blanks(s);
      size_t w = width_arg(a[1], fx.c);
      // The text is trimmed first. A width over 999 or narrower than the trimmed text becomes its
      // length. The extra blanks split with the smaller half on the left: "AB" in 7 gives 2
      // blanks, AB, then 3.
      if (w > 999 || w < t.size()) w = t.size();
      r.text.assign((w - t.size()) / 2, ' ');
      r.text.append(t);
      r.text.resize(w, ' ');
      return text();
    }
    case FN_REPEAT: {
      // The second argument's text is repeated, or the first's when the second is empty, and the
      // count comes from the first argument's number.
      const std::string_view unit = a[1].str().empty() ? a[0].str() : a[1].str();
      const size_t times = whole(n, TEXTMAX);
      // The loop stops once TEXTMAX is reached, and text() trims the overshoot.
      for (size_t i = 0; i < times && !unit.empty() && r.text.size() < TEXTMAX; ++i) r.text += unit;
      return text();
    }
    case FN_ROUND: {
      const double d = a[1].number;
      if (d < 0 || d > 14) return STEP_ERROR;
      return number(round_decimals(n, static_cast<int>(d)));
    }
    case FN_SUM: {
      // A bound that is not a field yields an empty text, not a number. Bounds may come in either
      // order.
      if (a[0].field <= 0 || a[1].field <= 0) return text();
      const int lo = std::min(a[0].field, a[1].field), hi = std::max(a[0].field, a[1].field);
      double sum = 0;
      for (int f = lo; f <= hi; ++f) sum += text_value(trim_blanks(field_view(fx.c, in, f)));
      return number(sum);
    }
    case FN_GRAPH: {
      // The length is |value| times |scale|, floored and capped at 250. Styles 2, 3 and 4 pick
      // their own character; any other style gets the last one.
      const double bar = std::floor(std::fabs(n) * std::fabs(a[2].number));
      const double style = a[1].number;
      const char ch = static_cast<char>(style == 2   ? 178
                                        : style == 3 ? 177
                                        : style == 4 ? 176
                                                     : 219);
      r.text.assign(whole(bar, 250), ch);
      return text();
    }
    case FN_MID: {
      const double p = a[1].number;
      // The start is 1-based: a position below 1 starts at the beginning, and a start past the end
      // gives an empty text.
      const size_t from = p < 1 ? 0 : whole(p - 1, s.size());
      const size_t k = whole(a[2].number, s.size());
      if (from < s.size()) r.text = s.substr(from, k);
      return text();
    }
    default:
      return STEP_INVALID;
  }
}

}  // namespace tc
