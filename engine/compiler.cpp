// The formula compiler: text-rewriting passes over a working copy until one postfix string is left.
#include "engine/compiler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "common/letters.h"

namespace tc {
namespace {

// The working text holds 16-bit units: typed characters 0..255, codes 0x100 + FormulaOp, and 4-unit
// tokens [MARK, KIND, low byte, high byte] whose units lie above 0x200, so no typed character can
// ever be taken for a code or a token.
using W = std::u16string;
// Every unit from here up to MARK counts as an operator code, so an op passed to code_unit must
// stay below 0x100 or it would reach MARK and be taken for the start of a token.
constexpr char16_t CODE_BASE = 0x100;
constexpr char16_t MARK = 0x200;
constexpr char16_t KIND_BASE = 0x210;
// Each byte of a token value is stored as BYTE_BASE plus the byte, so even a zero byte stays above
// 0x200 and never reads as a typed character, a code or MARK.
constexpr char16_t BYTE_BASE = 0x300;
// Scanners that meet MARK skip these four units at once, so the kind and byte units inside a token
// are never looked at as characters.
constexpr int TOKEN = 4;
// Each restart of the main pass consumes input; a formula of a few hundred characters needs far
// fewer rounds than this bound, which only guards against a loop.
constexpr int PASS_LIMIT = 20000;

const std::string MSG_TOO_COMPLEX = "Formula is too complex.";
const std::string MSG_NOT_VALID = "The formula is not valid.";

// Thrown by fail with error 1, and by number_at with error 2 and an empty message for a number
// that is not finite; compile_formula copies both members into the Compiled result.
struct CompileFail {
  int error;
  std::string message;
};

constexpr char16_t code_unit(int op) { return static_cast<char16_t>(CODE_BASE + op); }
bool is_code(char16_t c) { return c >= CODE_BASE && c < MARK; }
int op_of(char16_t c) { return c - CODE_BASE; }
// Only binary operators count here, so function and IF codes are never merged by place_op and
// never reordered by postfix.
bool in_op_range(char16_t c) { return is_code(c) && is_binary(op_of(c)); }
// Words are upper-cased before they are read, a-z only: an accented letter of either case is
// part of a word too, so that an unquoted ZOë stays one constant.
bool is_letter(char16_t c) {
  return (c >= 'A' && c <= 'Z') ||
         (c > 127 && c < 256 && CP437_LETTERS.find(static_cast<char>(c)) != std::string_view::npos);
}
bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }

// The value is cut to 16 bits in two's complement: token(0, -5) stores 0xFFFB as the byte units
// for 0xFB and 0xFF, and values outside the int16 range wrap.
W token(int kind, int value) {
  const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
  return W{MARK, static_cast<char16_t>(KIND_BASE + kind),
           static_cast<char16_t>(BYTE_BASE + (v & 0xFF)),
           static_cast<char16_t>(BYTE_BASE + (v >> 8))};
}
bool token_at(const W& w, size_t p) { return p + TOKEN <= w.size() && w[p] == MARK; }
int token_kind(const W& w, size_t p) { return w[p + 1] - KIND_BASE; }
// Rebuilds the 16 bits and sign-extends them, so the token made from -5 reads back as -5;
// token_kind and token_value expect a MARK at p with three units after it.
int token_value(const W& w, size_t p) {
  const auto v = static_cast<uint16_t>((w[p + 2] - BYTE_BASE) | ((w[p + 3] - BYTE_BASE) << 8));
  return static_cast<int16_t>(v);
}

W widen(std::string_view s) {
  W w;
  w.reserve(s.size());
  // Going through unsigned char turns bytes 128..255 into units 0x80..0xFF instead of letting a
  // negative char widen into units that would look like codes or tokens.
  for (char c : s) w.push_back(static_cast<unsigned char>(c));
  return w;
}
std::string narrow(const W& w, size_t from, size_t to) {
  std::string s;
  // Keeps only the low byte of each unit and stops at the end of the text, so callers hand it runs
  // of plain characters.
  for (size_t i = from; i < to && i < w.size(); ++i) s.push_back(static_cast<char>(w[i] & 0xFF));
  return s;
}
bool starts_with(const W& w, size_t p, std::string_view s) {
  // A match that would run past the end is refused before any unit is read.
  if (p + s.size() > w.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (w[p + i] != static_cast<unsigned char>(s[i])) return false;
  return true;
}
// A whole word: not glued to a letter or digit on either side.
bool word_at(const W& w, size_t p, std::string_view s) {
  if (!starts_with(w, p, s)) return false;
  if (p > 0 && (is_letter(w[p - 1]) || is_digit(w[p - 1]))) return false;
  const size_t e = p + s.size();
  // A '$' after the word also counts as glued, so IF$ is not read as the word IF.
  return e >= w.size() || !(is_letter(w[e]) || is_digit(w[e]) || w[e] == '$');
}

// Phrases of the main pass, tested at their first character in this order; the last match wins.
enum Action : uint8_t {
  // A_OP places an operator code; every other action only sets a FormulaFormat member in
  // apply_format, and outside report context phrase_at accepts ADD ONLY alone.
  A_OP,
  A_DOLLAR_ON,
  A_DOLLAR_OFF,
  A_ADDONLY,
  A_COMMAS_ON,
  A_COMMAS_OFF,
  A_PARENS_ON,
  A_PARENS_OFF,
  A_NOZEROS_ON,
  A_NOZEROS_OFF,
  A_JUSTIFY_L,
  A_JUSTIFY_R,
  A_JUSTIFY_C,
  A_FLOATING,
};
struct Phrase {
  std::string_view text;
  Action action;
  // Format phrases leave op at OP_NONE; it is read only for A_OP entries.
  uint8_t op = OP_NONE;
};
// Because the last match wins, a longer phrase sharing its start with a shorter one is listed
// after it: EQUAL TO after EQUAL, FLOATING DECIMALS after FLOATING.
constexpr Phrase PHRASES[] = {
    {"$ ", A_DOLLAR_ON},
    {"$.", A_DOLLAR_ON},
    {"ADD ONLY", A_ADDONLY},
    {"AFTER", A_OP, AFTER},
    {"AND ", A_OP, AND},
    {"ARE ", A_OP, EQ},
    {"BEFORE", A_OP, BEFORE},
    {"BUT ", A_OP, AND},
    {"COMMAS", A_COMMAS_ON},
    {"CONTAINS ", A_OP, CONTAINS},
    {"CONTAIN ", A_OP, CONTAINS},
    {"CENTERED", A_JUSTIFY_C},
    {"DIVIDED BY ", A_OP, DIVIDE},
    {"DON'T ", A_OP, NE},
    {"DO NOT ", A_OP, NE},
    {"DOES NOT ", A_OP, NE},
    {"DOESN'T ", A_OP, NE},
    {"DOLLAR SIGN", A_DOLLAR_ON},
    {"EQUALS ", A_OP, EQ},
    {"EQUAL ", A_OP, EQ},
    {"EQUAL TO ", A_OP, EQ},
    {"EQ ", A_OP, EQ},
    {"FLOATING", A_FLOATING},
    {"FLOATING DECIMALS", A_FLOATING},
    {"GE ", A_OP, GE},
    {"GT ", A_OP, GT},
    {"GREATER THAN ", A_OP, GT},
    {"IS ", A_OP, EQ},
    {"ISN'T ", A_OP, NE},
    {"LESS THAN ", A_OP, LT},
    {"LT ", A_OP, LT},
    {"LE ", A_OP, LE},
    {"LEFT JUSTIFIED ", A_JUSTIFY_L},
    {"LJ ", A_JUSTIFY_L},
    {"LJ.", A_JUSTIFY_L},
    {"MINUS ", A_OP, MINUS},
    {"MOD ", A_OP, MOD},
    {"MULTIPLIED BY ", A_OP, TIMES},
    {"NOT ", A_OP, NOT},
    {"NE ", A_OP, NE},
    {"NO ZEROS", A_NOZEROS_ON},
    {"NO ZEROES", A_NOZEROS_ON},
    {"NO COMMAS", A_COMMAS_OFF},
    {"NO $", A_DOLLAR_OFF},
    {"NO DOLLAR SIGN", A_DOLLAR_OFF},
    {"NO PARENS", A_PARENS_OFF},
    {"NO PARENTHESES", A_PARENS_OFF},
    {"OR ", A_OP, OR},
    {"PLUS ", A_OP, PLUS},
    {"PARENS", A_PARENS_ON},
    {"PARENTHESES", A_PARENS_ON},
    {"REMAINDER ", A_OP, MOD},
    {"RIGHT JUSTIFIED", A_JUSTIFY_R},
    {"RJ ", A_JUSTIFY_R},
    {"RJ.", A_JUSTIFY_R},
    {"SL ", A_OP, SOUNDSLIKE},
    {"SOUNDS LIKE ", A_OP, SOUNDSLIKE},
    {"THROUGH", A_OP, THROUGH},
    {"TIMES ", A_OP, TIMES},
    {"TO THE POWER OF ", A_OP, POWER},
    {"ZEROS", A_NOZEROS_OFF},
    {"ZEROES", A_NOZEROS_OFF},
};

// These are erased wherever a scan position reaches them; DOES is handled apart in noise_at so
// that DOES NOT survives to become NE.
constexpr std::string_view NOISE[] = {"PRINT ", "THE ", "THOSE ", "USE ", "USING ", "WITH "};

struct Name {
  std::string_view name;
  uint8_t op;
};
// Read only when the name is followed by '('; several spellings share one op, such as LOWER and
// LCASE, and lookup wants an exact, upper-case name.
constexpr Name FUNCTIONS[] = {
    {"ABS", FN_ABS},
    {"ASC", FN_ASC},
    {"ATN", FN_ATN},
    {"CHR", FN_CHR},
    {"COS", FN_COS},
    {"DAYABBV", FN_DAYABBV},
    {"DAYNAME", FN_DAYNAME},
    {"EXP", FN_EXP},
    {"FIX", FN_FIX},
    {"GENDATE", FN_GENDATE},
    {"INT", FN_INT},
    {"LCASE", FN_LCASE},
    {"LOWER", FN_LCASE},
    {"LEN", FN_LEN},
    {"LENGTH", FN_LEN},
    {"LOG", FN_LOG},
    {"LTRIM", FN_LTRIM},
    {"MONTHABBV", FN_MONTHABBV},
    {"MONTHNAME", FN_MONTHNAME},
    {"PROPER", FN_PROPER},
    {"RTRIM", FN_RTRIM},
    {"SGN", FN_SGN},
    {"SIN", FN_SIN},
    {"SPACE", FN_SPACE},
    {"SQR", FN_SQR},
    {"TAN", FN_TAN},
    {"TRIM", FN_TRIM},
    {"UCASE", FN_UCASE},
    {"UPPER", FN_UCASE},
    {"VAL", FN_VAL},
    {"VALUE", FN_VAL},
    {"AGE", FN_AGE},
    {"CENTER", FN_CENTER},
    {"INSTR", FN_INSTR},
    {"LEFT", FN_LEFT},
    {"LJUST", FN_LJUST},
    {"REPEAT", FN_REPEAT},
    {"RIGHT", FN_RIGHT},
    {"RJUST", FN_RJUST},
    {"ROUND", FN_ROUND},
    {"SUM", FN_SUM},
    {"GRAPH", FN_GRAPH},
    {"MID", FN_MID},
};
// A word from this table written without parentheses becomes a call with one omitted argument, so
// TODAY turns into a one-argument call on SLOT_OMITTED.
constexpr Name ARGLESS[] = {
    {"BLANK", FN_SPACE},           {"EMPTY", FN_SPACE},         {"SPACE", FN_SPACE},
    {"SPACES", FN_SPACE},          {"BLANKLINE", FN_BLANKLINE}, {"NEWPAGE", FN_NEWPAGE},
    {"NOLINEFEED", FN_NOLINEFEED}, {"NOPRINT", FN_NOPRINT},     {"DAY", FN_DAY},
    {"DAYABBV", FN_DAYABBV},       {"DAYNAME", FN_DAYNAME},     {"MONTH", FN_MONTH},
    {"MONTHABBV", FN_MONTHABBV},   {"MONTHNAME", FN_MONTHNAME}, {"YEAR", FN_YEAR},
    {"GENDATE", FN_GENDATE},       {"TODAY", FN_TODAY},         {"TIME", FN_TIME},
    {"MILTIME", FN_MILTIME},       {"YYMMDD", FN_YYMMDD},       {"RANDOM", FN_RANDOM},
};

// A linear search for an exact match, giving OP_NONE when the name is absent.
int lookup(const Name* table, size_t n, std::string_view name) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].name == name) return table[i].op;
  return OP_NONE;
}

// The index counts from zero: AGE, CENTER, LJUST and RJUST may leave out their second argument,
// GRAPH and MID their third.
bool optional_arg(int op, int index) {
  if (index == 1) return op == FN_AGE || op == FN_CENTER || op == FN_LJUST || op == FN_RJUST;
  if (index == 2) return op == FN_GRAPH || op == FN_MID;
  return false;
}

// The merge of two operators in a row, or nothing when they do not merge.
std::optional<int> merge(int earlier, int next) {
  switch (earlier) {
    case EQ:
      if (next == EQ || next == NE || next == GE || next == LE || next == BEFORE || next == AFTER)
        return next;
      if (next == GT) return GE;
      if (next == LT) return LE;
      if (next == NOT) return NE;
      return std::nullopt;
    case GT:
      if (next == EQ) return GE;
      if (next == NE || next == NOT) return LE;
      if (next == LT) return NE;
      return std::nullopt;
    case LT:
      if (next == EQ) return LE;
      if (next == NE || next == NOT) return GE;
      if (next == GT) return NE;
      return std::nullopt;
    case NOT:
    case NE:
      switch (next) {
        case EQ:
          return NE;
        case NE:
        case NOT:
          return EQ;
        case GT:
          return LE;
        case LT:
          return GE;
        case GE:
          return LT;
        case LE:
          return GT;
        case CONTAINS:
          return NOTCONTAINS;
        case AFTER:
          return BEFORE;
        case BEFORE:
          return AFTER;
        default:
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

// Binding strength, loosest first; THROUGH is handled apart.
int binding(int op) {
  if (op == OR) return 1;
  if (op == AND) return 2;
  if (op == NOT) return 3;
  if (is_comparison(op)) return 4;
  if (op == PLUS || op == MINUS) return 5;
  if (op == MOD) return 6;
  if (op == TIMES || op == DIVIDE) return 7;
  if (op == POWER) return 8;
  return 9;
}

// Holds the working text w_, the sub-expression texts in subs_ and the upper-cased field names;
// run must go through its passes in order, and constants are written straight into the Compiled it
// was given.
class Compiler {
 public:
  Compiler(const FIELDTABLE& ft, int ctx, Compiled& out) : ft_(ft), ctx_(ctx), out_(out) {
    // names_ keeps index 0 empty so that field numbers index it directly; a field table with more
    // than FIELDMAX fields is read only up to FIELDMAX.
    const int n = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
    names_.resize(n + 1);
    for (int f = 1; f <= n; ++f) {
      std::string s = ft.FNAME[f];
      const size_t a = s.find_first_not_of(' ');
      const size_t b = s.find_last_not_of(' ');
      s = a == std::string::npos ? std::string{} : s.substr(a, b - a + 1);
      names_[f] = widen(ascii_upper(s));
    }
  }

  // Quoted text is pulled out first so that it keeps its case and is never scanned for words or
  // operators; operand_scan then turns operands into tokens, main_pass folds groups, calls and IFs
  // into sub-expression tokens, and substitute expands those back into one postfix text.
  void run(std::string_view text) {
    quoted_literals(text);
    operand_scan();
    main_pass();
    // A lone token needs no reordering.
    if (w_.size() > TOKEN) w_ = postfix(w_);
    substitute();
  }

  W result() const { return w_; }

 private:
  [[noreturn]] void fail(std::string message) { throw CompileFail{1, std::move(message)}; }

  // Slots count from 1; for text constants the number stored is the length of the text.
  int new_const(double number, std::string text) {
    if (out_.nconst >= CONSTSLOTS) fail(MSG_TOO_COMPLEX);
    ++out_.nconst;
    out_.consts[out_.nconst] = Constant{number, std::move(text)};
    return out_.nconst;
  }

  // The first sub-expression gets 1001 and lives in subs_[0]; substitute relies on that offset.
  int new_sub(W s) {
    if (static_cast<int>(subs_.size()) >= SUBEXPRMAX) fail(MSG_TOO_COMPLEX);
    subs_.push_back(std::move(s));
    return 1000 + static_cast<int>(subs_.size());
  }

  // Example: with no constants yet, NAME = "Smith" stores Smith in slot 1 with its case kept, and
  // the text becomes NAME = "01", upper-cased and led by one blank.
  void quoted_literals(std::string_view text) {
    std::string t(text);
    std::string out;
    for (size_t i = 0; i < t.size();) {
      if (t[i] != '"') {
        out.push_back(t[i++]);
        continue;
      }
      size_t j = t.find('"', i + 1);
      // A quote that is never closed takes the rest of the text as its literal.
      if (j == std::string::npos) {
        t.push_back('"');
        j = t.size() - 1;
      }
      const std::string lit = t.substr(i + 1, j - i - 1);
      const int slot = new_const(static_cast<double>(lit.size()), lit);
      char digits[4];
      std::snprintf(digits, sizeof digits, "%02d", slot);
      out += '"';
      out += digits;
      out += '"';
      i = j + 1;
    }
    w_ = widen(" " + ascii_upper(out));
  }

  void replace(size_t p, size_t n, const W& with) { w_.replace(p, n, with); }

  bool letter_before(size_t p) const { return p > 0 && is_letter(w_[p - 1]); }

  // Turns quoted slots, numbers, dates, field names, RECORD NUMBER, # and Fn references into
  // tokens, folds double blanks and drops IGNORED_CHAR; every other character is left for
  // main_pass.
  void operand_scan() {
    size_t p = 0;
    while (p < w_.size()) {
      const char16_t c = w_[p];
      if (c == '"') {
        if (p + 3 < w_.size() && is_digit(w_[p + 1]) && is_digit(w_[p + 2]) && w_[p + 3] == '"') {
          // The two digits written by quoted_literals are read back, and 100 is added to the slot
          // so that later passes can tell a quoted literal from a number.
          const int slot = (w_[p + 1] - '0') * 10 + (w_[p + 2] - '0');
          replace(p, 4, token(0, slot + 100));
          p += TOKEN;
        } else {
          ++p;
        }
        continue;
      }
      if (is_digit(c) || c == '.') {
        p = number_at(p);
        continue;
      }
      if (field_at(p)) {
        p += TOKEN;
        continue;
      }
      if (starts_with(w_, p, "RECORD NUMBER") || c == '#') {
        const std::string match = c == '#' ? "#" : "RECORD NUMBER";
        if (ctx_ == CTX_FORMULA_FIELD) fail(match + " is not permitted here.");
        replace(p, match.size(), token(1, 0));
        p += TOKEN;
        continue;
      }
      // F12 names field 12 by number unless it is glued to a letter on either side, in which case
      // it is left as part of a word.
      if (c == 'F' && p + 1 < w_.size() && is_digit(w_[p + 1]) && !letter_before(p)) {
        size_t j = p + 1;
        while (j < w_.size() && is_digit(w_[j])) ++j;
        if (j < w_.size() && is_letter(w_[j])) {
          p = j;
          continue;
        }
        const std::string digits = narrow(w_, p + 1, j);
        // More than six digits is capped so that stol never has to convert an over-long value.
        const long n = digits.size() > 6 ? 999999 : std::stol(digits);
        if (n > ft_.NFIELDS || n > FIELDMAX) fail("F" + digits + " is not a valid field name.");
        replace(p, j - p, token(1, static_cast<int>(n)));
        p += TOKEN;
        continue;
      }
      // One blank is kept between words so that phrases written with single blanks still match.
      if (c == ' ' && p + 1 < w_.size() && w_[p + 1] == ' ') {
        w_.erase(p, 1);
        continue;
      }
      if (c == static_cast<unsigned char>(IGNORED_CHAR)) {
        w_.erase(p, 1);
        continue;
      }
      ++p;
    }
  }

  // A run of digits and points at p: a number, a date literal, or part of a name.
  size_t number_at(size_t p) {
    size_t j = p;
    while (j < w_.size() && (is_digit(w_[j]) || w_[j] == '.')) {
      // A run that reaches two points in a row is left as characters and the scan moves on by one.
      if (w_[j] == '.' && j + 1 < w_.size() && w_[j + 1] == '.') return p + 1;
      ++j;
    }
    // Digits glued to a preceding letter belong to that word.
    if (letter_before(p)) return j;
    if (j - p == 1 && w_[p] == '.') return p + 1;
    // Two digits followed by '/' or '-' and 5 or 8 characters in all make a date: 12/25/90 becomes
    // a text constant with value slot + 100 and number 8.
    if (j - p == 2 && j < w_.size() && (w_[j] == '/' || w_[j] == '-')) {
      size_t k = j;
      while (k < w_.size() && (is_digit(w_[k]) || w_[k] == '/' || w_[k] == '-')) ++k;
      if (k - p == 5 || k - p == 8) {
        std::string date = narrow(w_, p, k);
        const int slot = new_const(static_cast<double>(date.size()), std::move(date));
        replace(p, k - p, token(0, slot + 100));
        return p + TOKEN;
      }
    }
    // Digits followed by a letter, as in 3RD, are left for main_pass to read as a word.
    if (j < w_.size() && is_letter(w_[j])) return j;
    std::string text = narrow(w_, p, j);
    const double v = text_value(text);
    if (!std::isfinite(v)) throw CompileFail{2, {}};
    const int slot = new_const(v, std::move(text));
    replace(p, j - p, token(0, slot));
    return p + TOKEN;
  }

  // The first field in table order whose name matches wins; one trailing S is taken in, so AGES
  // names AGE, and a name followed by '(' is left for a function call of that name.
  bool field_at(size_t p) {
    if (letter_before(p)) return false;
    for (size_t f = 1; f < names_.size(); ++f) {
      const W& name = names_[f];
      if (name.empty() || name[0] != w_[p] || w_.compare(p, name.size(), name) != 0) continue;
      size_t e = p + name.size();
      if (e < w_.size() && w_[e] == 'S') ++e;
      // A digit after the name makes it part of a longer name (ADDRESS2 is not ADDRESS).
      if (e < w_.size() && (is_letter(w_[e]) || is_digit(w_[e]) || w_[e] == '(')) continue;
      replace(p, e - p, token(1, static_cast<int>(f)));
      return true;
    }
    return false;
  }

  // An IF marker or a one-argument function code belongs to the sub-expression just made from the
  // parenthesized group before it; with none made yet the formula is refused.
  void append_to_last_sub(char16_t c) {
    if (subs_.empty()) fail(MSG_NOT_VALID);
    subs_.back().push_back(c);
  }

  // Places an operator code over n characters at p, merging it with an operator just before it.
  size_t place_op(size_t p, size_t n, int op) {
    replace(p, n, W(1, code_unit(op)));
    if (p > 0 && in_op_range(w_[p - 1])) {
      const auto merged = merge(op_of(w_[p - 1]), op);
      if (!merged) fail("Two operators without an operand between.");
      w_[p - 1] = code_unit(*merged);
      w_.erase(p, 1);
      return p;
    }
    return p + 1;
  }

  void apply_format(Action a) {
    FormulaFormat& f = out_.format;
    switch (a) {
      case A_DOLLAR_ON:
        f.DOLLAR = true;
        break;
      case A_DOLLAR_OFF:
        f.DOLLAR = false;
        break;
      case A_ADDONLY:
        f.ADDONLY = true;
        break;
      case A_COMMAS_ON:
        f.COMMAS = true;
        break;
      case A_COMMAS_OFF:
        f.COMMAS = false;
        break;
      case A_PARENS_ON:
        f.PARENS = true;
        break;
      case A_PARENS_OFF:
        f.PARENS = false;
        break;
      case A_NOZEROS_ON:
        f.NOZEROS = true;
        break;
      case A_NOZEROS_OFF:
        f.NOZEROS = false;
        break;
      case A_JUSTIFY_L:
        f.JUSTIFY = 1;
        break;
      case A_JUSTIFY_R:
        f.JUSTIFY = 2;
        break;
      case A_JUSTIFY_C:
        f.JUSTIFY = 3;
        break;
      case A_FLOATING:
        f.DECIMALS = DECIMALS_FLOATING;
        break;
      case A_OP:
        break;
    }
  }

  // Each ')' closes the group opened by the latest '(' before it, so the innermost group is folded
  // first into a sub-expression token and the scan restarts from the start; unclosed groups get a
  // ')' appended at the end.
  void main_pass() {
    size_t p = 0;
    long open = -1;
    int rounds = 0;
    auto restart = [&] {
      p = 0;
      open = -1;
    };
    for (;;) {
      // Every round either moves the position or rewrites the text, and this bound stops a rewrite
      // that never settles.
      if (++rounds > PASS_LIMIT) fail(MSG_NOT_VALID);
      if (p >= w_.size()) {
        if (open < 0) break;
        w_.push_back(')');
        restart();
        continue;
      }
      const char16_t c = w_[p];
      if (c == MARK) {
        p += TOKEN;
        continue;
      }
      if (in_op_range(c)) {
        ++p;
        continue;
      }
      if (c == '(') {
        open = static_cast<long>(p);
        ++p;
        continue;
      }
      if (c == ')') {
        if (open < 0) fail(") with no prior (.");
        const auto o = static_cast<size_t>(open);
        W group = w_.substr(o + 1, p - o - 1);
        if (group.size() > TOKEN) group = postfix(group);
        replace(o, p - o + 1, token(0, new_sub(std::move(group))));
        restart();
        continue;
      }
      if (is_code(c)) {
        const int op = op_of(c);
        if (op == IF_COND || op == IF_THEN) {
          append_to_last_sub(c);
          w_.erase(p, 1);
          continue;
        }
        // The then and else groups are folded by now, so the three tokens before this marker,
        // condition, then and else, become one sub-expression without the marker, which already
        // sits in the else part.
        if (op == IF_ELSE) {
          append_to_last_sub(c);
          w_.erase(p, 1);
          take_tokens(p, 3, 0);
          restart();
          continue;
        }
        const int n = arity(op);
        if (n == 1) {
          append_to_last_sub(c);
          w_.erase(p, 1);
          restart();
          continue;
        }
        // Functions of two or three arguments take that many tokens from before their code,
        // together with the code itself.
        if (n >= 2) {
          take_tokens(p, n, 1);
          restart();
          continue;
        }
        fail(MSG_NOT_VALID);
      }
      // A % B becomes A TIMES 100 DIVIDE B, so percent places the TIMES and inserts the rest.
      if (c == '%') {
        p = percent(p, 1);
        continue;
      }
      if (c == 'A' && starts_with(w_, p, "AS A PERCENT OF ")) {
        p = percent(p, 16);
        continue;
      }
      // A point followed by a blank or by the end closes a sentence; it is erased together with
      // the blank after it.
      if (c == static_cast<unsigned char>(IGNORED_CHAR) || c == ' ' ||
          (c == '.' && (p + 1 == w_.size() || w_[p + 1] == ' '))) {
        w_.erase(p, c == '.' && p + 1 < w_.size() ? 2 : 1);
        continue;
      }
      if (noise_at(p)) continue;
      if (const int op = symbol_op(c); op != OP_NONE) {
        p = place_op(p, 1, op);
        continue;
      }
      if (phrase_at(p)) continue;
      if ((c == 'D' || c == 'P') && decimals_at(p)) continue;
      // EXACTLY negates the value of the token after it, which build_program reads back as the
      // exact flag: EXACTLY "SMITH" in slot 1 becomes value -101.
      if (c == 'E' && starts_with(w_, p, "EXACTLY ") && token_at(w_, p + 8)) {
        const int v = token_value(w_, p + 8);
        replace(p, 8 + TOKEN, token(token_kind(w_, p + 8), -v));
        continue;
      }
      // When word_at_pos returns false a new token stands at p and is skipped.
      if (word_at_pos(p))
        restart();
      else
        p += TOKEN;
    }
  }

  // The n tokens before p (and the code at p when with_code) become one sub-expression.
  void take_tokens(size_t p, int n, int with_code) {
    const size_t len = static_cast<size_t>(n) * TOKEN;
    if (p < len) fail(MSG_NOT_VALID);
    for (int i = 0; i < n; ++i)
      if (!token_at(w_, p - len + static_cast<size_t>(i) * TOKEN)) fail(MSG_NOT_VALID);
    const size_t from = p - len;
    const size_t count = len + static_cast<size_t>(with_code);
    W sub = w_.substr(from, count);
    replace(from, count, token(0, new_sub(std::move(sub))));
  }

  // The text after q becomes a constant 100 and a DIVIDE code; the returned position lies past
  // both, so neither is scanned again.
  size_t percent(size_t p, size_t n) {
    const size_t q = place_op(p, n, TIMES);
    const int slot = new_const(100, "100");
    W rest = token(0, slot);
    rest.push_back(code_unit(DIVIDE));
    w_.insert(q, rest);
    return q + rest.size();
  }

  // DOES is dropped only when NOT does not follow, so DOES NOT stays for phrase_at to read as NE.
  bool noise_at(size_t p) {
    if (starts_with(w_, p, "DOES ")) {
      if (starts_with(w_, p, "DOES NOT ")) return false;
      w_.erase(p, 5);
      return true;
    }
    for (std::string_view n : NOISE) {
      if (starts_with(w_, p, n)) {
        w_.erase(p, n.size());
        return true;
      }
    }
    return false;
  }

  // The character THROUGH_CHAR stands for THROUGH.
  static int symbol_op(char16_t c) {
    switch (c) {
      case '+':
        return PLUS;
      case '-':
        return MINUS;
      case '*':
        return TIMES;
      case '/':
        return DIVIDE;
      case '^':
        return POWER;
      case '=':
        return EQ;
      case '>':
        return GT;
      case '<':
        return LT;
      case '&':
        return AND;
      case '~':
        return NOT;
      case '\\':
        return MOD;
      default:
        return c == static_cast<unsigned char>(THROUGH_CHAR) ? THROUGH : OP_NONE;
    }
  }

  // Every phrase is tried, so the last match in PHRASES wins; A_OP phrases become operator codes,
  // format phrases are erased after setting the format.
  bool phrase_at(size_t p) {
    const Phrase* found = nullptr;
    for (const Phrase& ph : PHRASES) {
      if (w_[p] != static_cast<unsigned char>(ph.text[0])) continue;
      // A phrase ending in a blank also matches at the very end of the text (AMOUNT RJ).
      const bool at_end = ph.text.back() == ' ' && p + ph.text.size() - 1 == w_.size() &&
                          starts_with(w_, p, ph.text.substr(0, ph.text.size() - 1));
      if (!at_end && !starts_with(w_, p, ph.text)) continue;
      // A phrase that ends in a letter must end a word: AFTERNOON is no AFTER.
      const size_t e = p + ph.text.size();
      if (is_letter(static_cast<unsigned char>(ph.text.back())) && e < w_.size() &&
          (is_letter(w_[e]) || is_digit(w_[e])))
        continue;
      found = &ph;
    }
    if (!found) return false;
    if (found->action == A_OP) {
      place_op(p, std::min(found->text.size(), w_.size() - p), found->op);
      return true;
    }
    // Format phrases other than ADD ONLY are refused outside report context, with the phrase shown
    // without its trailing blanks.
    if (found->action != A_ADDONLY && ctx_ != CTX_REPORT) {
      std::string shown(found->text);
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      fail(shown + " is not permitted here.");
    }
    apply_format(found->action);
    w_.erase(p, std::min(found->text.size(), w_.size() - p));
    return true;
  }

  // Example: 2 DECIMALS sets DECIMALS to 2 and erases both the constant token and the word, moving
  // p back to where the token stood.
  bool decimals_at(size_t& p) {
    std::string_view word;
    for (std::string_view ph : {"DECIMAL", "PLACE", "DEC "}) {
      if (!starts_with(w_, p, ph)) continue;
      const size_t e = p + ph.size();
      const size_t after = e < w_.size() && w_[e] == 'S' ? e + 1 : e;
      if (ph.back() != ' ' && after < w_.size() && (is_letter(w_[after]) || is_digit(w_[after])))
        continue;
      word = ph;
      break;
    }
    if (word.empty()) return false;
    // The context check comes before the number check, so DECIMAL is refused outside reports even
    // with no number in front.
    if (ctx_ != CTX_REPORT) {
      std::string shown(word);
      if (shown.back() == ' ') shown.pop_back();
      fail(shown + " is not permitted here.");
    }
    // Only a plain number token counts here: slot 1..100 and a value from 0 to 13; otherwise
    // false, and the word falls through to word_at_pos.
    if (p < TOKEN || !token_at(w_, p - TOKEN) || token_kind(w_, p - TOKEN) != 0) return false;
    const int v = token_value(w_, p - TOKEN);
    if (v < 1 || v > 100 || v > out_.nconst) return false;
    const double d = out_.consts[v].number;
    if (v > CONSTSLOTS || d < 0 || d > 13) return false;
    out_.format.DECIMALS = static_cast<int16_t>(d);
    size_t n = 0;
    // Longer forms are listed first so that DECIMAL PLACES is erased whole rather than leaving
    // PLACES behind.
    for (std::string_view ph :
         {"DECIMAL PLACES", "DECIMAL PLACE", "DECIMALS", "DECIMAL", "PLACES", "PLACE", "DEC "}) {
      if (starts_with(w_, p, ph)) {
        n = ph.size();
        break;
      }
    }
    w_.erase(p - TOKEN, TOKEN + n);
    p -= TOKEN;
    return true;
  }

  // A word at p: an IF, a function call, an argument-less word or an unquoted text constant.
  // Returns true when the pass must restart; otherwise a token now stands at p.
  bool word_at_pos(size_t p) {
    size_t j = p + 1;
    while (j < w_.size() && (is_letter(w_[j]) || is_digit(w_[j]) || w_[j] == '$')) ++j;
    const std::string typed = narrow(w_, p, j);
    std::string name = typed;
    if (name.size() > 1 && name.back() == '$') name.pop_back();
    if (name == "IF" && j < w_.size() && (w_[j] == ' ' || w_[j] == '(')) {
      if_construct(p, j);
      return true;
    }
    if (j < w_.size() && w_[j] == '(') {
      const int op = lookup(FUNCTIONS, std::size(FUNCTIONS), name);
      if (op == OP_NONE) fail(typed + " is not a valid function.");
      function_call(p, j, op, name);
      return true;
    }
    if (const int op = lookup(ARGLESS, std::size(ARGLESS), name); op != OP_NONE) {
      W with{'('};
      with += token(0, SLOT_OMITTED);
      with.push_back(')');
      with.push_back(code_unit(op));
      replace(p, j - p, with);
      return true;
    }
    // An unquoted constant also runs over points and hyphens.
    size_t k = j;
    while (k < w_.size() && (is_letter(w_[k]) || is_digit(w_[k]) || w_[k] == '.' || w_[k] == '-'))
      ++k;
    std::string text = narrow(w_, p, k);
    // A word right after another unquoted text constant joins it with one blank: in CITY = SAN
    // JOSE the blank is erased first, so JOSE meets the SAN token and the constant becomes SAN
    // JOSE with number 8.
    if (p >= TOKEN && token_at(w_, p - TOKEN)) {
      const int v = token_value(w_, p - TOKEN);
      if (token_kind(w_, p - TOKEN) == 0 && v > 200 && v - 200 <= out_.nconst) {
        Constant& k0 = out_.consts[v - 200];
        k0.text += " " + text;
        k0.number = static_cast<double>(k0.text.size());
        w_.erase(p, k - p);
        return true;
      }
      // Any other operand token directly before a word means two operands without an operator
      // between them.
      if (text == "THEN") fail("THEN without an IF.");
      fail(text + " is not a valid field name or keyword.");
    }
    const double len = static_cast<double>(text.size());
    const int slot = new_const(len, std::move(text));
    replace(p, k - p, token(0, slot + 200));
    return false;
  }

  W trimmed(size_t from, size_t to) const {
    while (from < to && w_[from] == ' ') ++from;
    while (to > from && w_[to - 1] == ' ') --to;
    return w_.substr(from, to - from);
  }

  // Splits the IF at THEN or its first comma and at ELSE, OTHERWISE or the next comma, and writes
  // (cond) IF_COND (then) IF_THEN (else) IF_ELSE; a missing then part becomes SLOT_NO_THEN and a
  // missing else part SLOT_OMITTED.
  void if_construct(size_t p, size_t j) {
    const bool paren = w_[j] == '(';
    const size_t start = j + 1;
    size_t cond_end = std::u16string::npos, then_start = 0, then_end = std::u16string::npos,
           else_start = 0;
    bool then_seen = false, else_seen = false;
    int depth = 0, nested = 0;
    size_t i = start;
    auto mark_then = [&](size_t at, size_t len) {
      if (then_seen || else_seen) fail("IF has too many THENs or ELSEs.");
      cond_end = at;
      then_start = at + len;
      then_seen = true;
    };
    auto mark_else = [&](size_t at, size_t len) {
      if (else_seen) fail("IF has too many THENs or ELSEs.");
      if (then_seen)
        then_end = at;
      else
        cond_end = at;
      else_start = at + len;
      else_seen = true;
    };
    while (i < w_.size()) {
      const char16_t c = w_[i];
      if (c == MARK) {
        i += TOKEN;
        continue;
      }
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        // An unmatched ')' ends a bare IF and is left for the enclosing group; for IF( it is the
        // IF's own parenthesis, and stop takes it in.
        if (depth == 0) break;
        --depth;
      } else if (depth == 0) {
        // An IF( keeps its parts inside its own parentheses; only a bare IF owns later words.
        if (word_at(w_, i, "IF") && i + 2 < w_.size() && w_[i + 2] == ' ') {
          ++nested;
          i += 2;
          continue;
        }
        if (word_at(w_, i, "THEN")) {
          if (nested == 0) mark_then(i, 4);
          i += 4;
          continue;
        }
        const size_t elen = word_at(w_, i, "ELSE") ? 4 : word_at(w_, i, "OTHERWISE") ? 9 : 0;
        if (elen) {
          if (nested > 0)
            --nested;
          else
            mark_else(i, elen);
          i += elen;
          continue;
        }
        if (c == ',' && nested == 0) {
          if (!then_seen && !else_seen)
            mark_then(i, 1);
          else
            mark_else(i, 1);
          ++i;
          continue;
        }
      }
      ++i;
    }
    const size_t end = i;
    const W cond = trimmed(start, cond_end == std::u16string::npos ? end : cond_end);
    W then_part =
        then_seen ? trimmed(then_start, then_end == std::u16string::npos ? end : then_end) : W{};
    W else_part = else_seen ? trimmed(else_start, end) : W{};
    if (then_part.empty()) then_part = token(0, SLOT_NO_THEN);
    if (else_part.empty()) else_part = token(0, SLOT_OMITTED);
    W out{'('};
    out += cond;
    out += W{')', code_unit(IF_COND), '('};
    out += then_part;
    out += W{')', code_unit(IF_THEN), '('};
    out += else_part;
    out += W{')', code_unit(IF_ELSE)};
    const size_t stop = paren && end < w_.size() ? end + 1 : end;
    replace(p, stop - p, out);
  }

  // Example: MID(NAME,2,3) becomes (NAME)(2)(3)MID; main_pass then folds each group into a token
  // and take_tokens joins them with the code.
  void function_call(size_t p, size_t j, int op, const std::string& name) {
    const int n = arity(op);
    std::vector<W> args;
    size_t i = j + 1;
    size_t end = 0;
    bool closed = false;
    for (int a = 0; a < n; ++a) {
      const bool last = a == n - 1;
      // After the ')' is reached, each argument still owed must be optional and becomes
      // SLOT_OMITTED.
      if (closed) {
        if (!optional_arg(op, a)) fail(name + " is missing one or more operands.");
        args.push_back(token(0, SLOT_OMITTED));
        continue;
      }
      const size_t s = i;
      int depth = 0;
      for (;;) {
        // A call left open at the end of the text gets a ')' added, so end is always set once the
        // arguments are read.
        if (i >= w_.size()) {
          if (!last) fail(name + " function does not have enough operands.");
          w_.push_back(')');
          break;
        }
        const char16_t c = w_[i];
        if (c == MARK) {
          i += TOKEN;
          continue;
        }
        if (c == '(') ++depth;
        if (c == ')') {
          if (depth == 0) break;
          --depth;
        }
        // Commas, points and THROUGH_CHAR separate arguments only at depth 0 and before the last
        // argument; the last one ends only at its closing ')'.
        if (depth == 0 && !last &&
            (c == ',' || c == '.' || c == static_cast<unsigned char>(THROUGH_CHAR)))
          break;
        ++i;
      }
      W arg = trimmed(s, i);
      if (arg.empty()) {
        if (!optional_arg(op, a)) fail(name + " is missing one or more operands.");
        arg = token(0, SLOT_OMITTED);
      }
      args.push_back(std::move(arg));
      if (w_[i] == ')') {
        closed = true;
        end = i;
      } else {
        ++i;
      }
    }
    W out;
    for (const W& a : args) {
      out.push_back('(');
      out += a;
      out.push_back(')');
    }
    out.push_back(code_unit(op));
    replace(p, end - p + 1, out);
  }

  // A group of operand tokens and operators turned into postfix by binding.
  W postfix(const W& g) {
    struct Item {
      bool is_op;
      W tok;
      int op;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < g.size();) {
      if (token_at(g, i)) {
        items.push_back({false, g.substr(i, TOKEN), 0});
        i += TOKEN;
      } else if (in_op_range(g[i])) {
        items.push_back({true, {}, op_of(g[i])});
        ++i;
      } else {
        fail(MSG_NOT_VALID);
      }
    }
    if (items.empty()) return g;
    // A leading PLUS, MINUS or NOT gets a constant 0 before it, so -5 is read as 0 MINUS 5.
    while (items.front().is_op &&
           (items.front().op == PLUS || items.front().op == MINUS || items.front().op == NOT)) {
      items.insert(items.begin(), Item{false, token(0, new_const(0, "0")), 0});
    }
    if (items.front().is_op) fail(MSG_NOT_VALID);
    std::vector<Item> out{items[0]};
    // Items must alternate operand, operator, operand; two operands or two operators in a row
    // refuse the formula.
    for (size_t i = 1; i < items.size(); i += 2) {
      if (!items[i].is_op) fail("Two fields with no operator between.");
      if (i + 1 >= items.size() || items[i + 1].is_op) fail(MSG_NOT_VALID);
      if (i + 2 < items.size() && !items[i + 2].is_op) fail("Two fields with no operator between.");
      const int op = items[i].op;
      size_t k = out.size();
      // THROUGH never moves and nothing moves past it, so everything written before it forms its
      // left side: A + B THROUGH C is (A + B) THROUGH C.
      if (op != THROUGH) {
        while (k > 0 && out[k - 1].is_op && out[k - 1].op != THROUGH &&
               binding(op) > binding(out[k - 1].op))
          --k;
      }
      out.insert(out.begin() + static_cast<long>(k), {items[i + 1], items[i]});
    }
    W r;
    for (const Item& it : out) {
      if (it.is_op)
        r.push_back(code_unit(it.op));
      else
        r += it.tok;
    }
    return r;
  }

  // The position is not advanced after an expansion, so sub-expression tokens inside the inserted
  // text are expanded in turn until only operands and codes remain.
  void substitute() {
    int rounds = 0;
    for (size_t i = 0; i < w_.size();) {
      if (w_[i] != MARK) {
        ++i;
        continue;
      }
      if (i + TOKEN > w_.size()) fail("Formula ended unexpectedly.");
      const int v = token_value(w_, i);
      const int a = v < 0 ? -v : v;
      // Both signs of a sub-expression value are looked up by their absolute value.
      if (token_kind(w_, i) == 0 && a > 1000 && a - 1000 <= static_cast<int>(subs_.size())) {
        if (++rounds > PASS_LIMIT) fail(MSG_NOT_VALID);
        replace(i, TOKEN, subs_[static_cast<size_t>(a - 1001)]);
        continue;
      }
      i += TOKEN;
    }
  }

  const FIELDTABLE& ft_;
  int ctx_;
  Compiled& out_;
  W w_;
  std::vector<W> subs_;
  std::vector<W> names_;
};

// The program of a postfix text, with the IF jumps resolved.
bool build_program(const W& w, Compiled& c, int nfields) {
  c.code.clear();
  for (size_t i = 0; i < w.size();) {
    Instr in;
    if (token_at(w, i)) {
      const int v = token_value(w, i);
      in.kind = static_cast<uint8_t>(token_kind(w, i));
      in.exact = v < 0;
      in.value = static_cast<int16_t>(v < 0 ? -v : v);
      const int a = in.value;
      if (in.kind == 1) {
        if (a > nfields) return false;
      } else {
        // Example: value 215 is slot 15 of an unquoted text constant, accepted when nconst is at
        // least 15.
        const int slot = a > 200 ? a - 200 : a > 100 ? a - 100 : a;
        if (slot < 1 || slot > c.nconst || (a > 37 && a < 104) || (a > 137 && a < 204) || a > 237)
          return false;
      }
      i += TOKEN;
    } else if (is_code(w[i])) {
      in.op = static_cast<uint8_t>(op_of(w[i]));
      ++i;
    } else {
      return false;
    }
    c.code.push_back(in);
  }
  // IF_COND jumps past its IF_THEN, IF_THEN past its IF_ELSE; nested IFs are counted.
  auto find = [&](size_t from, uint8_t want) -> long {
    int nest = 0;
    for (size_t k = from; k < c.code.size(); ++k) {
      const uint8_t op = c.code[k].op;
      if (op == IF_COND)
        ++nest;
      else if (op == want && nest == 0)
        return static_cast<long>(k);
      else if (op == IF_ELSE && nest > 0)
        --nest;
    }
    return -1;
  };
  for (size_t k = 0; k < c.code.size(); ++k) {
    if (c.code[k].op == IF_COND || c.code[k].op == IF_THEN) {
      const long m = find(k + 1, c.code[k].op == IF_COND ? IF_THEN : IF_ELSE);
      if (m < 0) return false;
      c.code[k].jump = static_cast<int16_t>(m + 1);
    }
  }
  return true;
}

// Mixes the field count and each field's name, type and length into one 64-bit value by xor then
// multiply, so compile can tell when a field table has changed.
uint64_t table_print(const FIELDTABLE& ft) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<uint64_t>(ft.NFIELDS));
  const int n = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
  for (int f = 1; f <= n; ++f) {
    for (char ch : ft.FNAME[f]) mix(static_cast<unsigned char>(ch));
    mix(static_cast<uint64_t>(ft.FTYPE[f]) << 32 | static_cast<uint16_t>(ft.FLEN[f]));
  }
  return h;
}

}  // namespace

namespace {

// Plain decimals of at most 15 digits, as fields hold them: digits / 10^k of two exact doubles is
// rounded once, exactly as the full conversion rounds. False for anything else.
bool plain_text_value(std::string_view s, double& v) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  uint64_t m = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return false;
      m = m * 10 + static_cast<uint64_t>(c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  // A number with an exponent leaves this quick path for text_value's full conversion.
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) return false;
  v = static_cast<double>(m);
  if (decimals > 0) v /= kPow10[decimals];
  if (negative) v = -v;
  return true;
}

}  // namespace

double text_value(std::string_view s) {
  if (double v; plain_text_value(s, v)) return v;
  // A stack buffer keeps the per-record reads of field values free of allocations; digits past
  // its end cannot change a double beyond its precision, only its magnitude, which is counted.
  char buf[80];
  size_t n = 0;
  long extra = 0;  // integer digits that did not fit
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') buf[n++] = '-';
    ++i;
  }
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      if (n < 60)
        buf[n++] = c;
      else if (!point)
        ++extra;
    } else if (c == '.' && !point) {
      point = true;
      if (n < 60) buf[n++] = c;
    } else {
      break;
    }
  }
  // Text with no digit at all reads as 0.
  if (!digits) return 0;
  long exponent = extra;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t k = i + 1;
    bool neg = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) neg = s[k++] == '-';
    long e = 0;
    bool any = false;
    for (; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k) {
      any = true;
      // The exponent stops growing at six digits, so a long run of exponent digits cannot overflow
      // e.
      if (e < 100000) e = e * 10 + (s[k] - '0');
    }
    if (any) exponent += neg ? -e : e;
  }
  if (exponent != 0)
    n += static_cast<size_t>(std::snprintf(buf + n, sizeof buf - n, "e%ld", exponent));
  double v = 0;
  const auto r = std::from_chars(buf, buf + n, v);
  // Underflow gives 0 and overflow an infinity of the sign kept in buf.
  if (r.ec == std::errc::result_out_of_range)
    return exponent < 0 ? 0.0 : (buf[0] == '-' ? -HUGE_VAL : HUGE_VAL);
  return v;
}

std::string number_string(double n) {
  // A value that is not finite is shown as 0; otherwise one leading blank from number_text is
  // dropped.
  if (!std::isfinite(n)) return "0";
  std::string t = number_text(n);
  if (!t.empty() && t[0] == ' ') t.erase(0, 1);
  return t;
}

// NAMES is indexed by FormulaOp value; anything outside it shows as "?".
const char* op_name(int op) {
  static constexpr const char* NAMES[] = {
      "NONE",    "IF_COND",  "IF_THEN",  "IF_ELSE",  "OPS_LOW",     "THROUGH",    "OR",
      "SPARE1",  "AND",      "NOT",      "CMP_LOW",  "EQ",          "NE",         "GT",
      "LT",      "GE",       "LE",       "CONTAINS", "NOTCONTAINS", "SOUNDSLIKE", "SPARE2",
      "BEFORE",  "AFTER",    "CMP_HIGH", "PLUS",     "MINUS",       "MOD",        "TIMES",
      "DIVIDE",  "POWER",    "OPS_HIGH", "FN1_LOW",  "ABS",         "ASC",        "ATN",
      "CHR",     "COS",      "DAYABBV",  "DAYNAME",  "EXP",         "FIX",        "GENDATE",
      "INT",     "LCASE",    "LEN",      "LOG",      "LTRIM",       "MONTHABBV",  "MONTHNAME",
      "PROPER",  "RTRIM",    "SGN",      "SIN",      "SPACE",       "SQR",        "TAN",
      "TRIM",    "UCASE",    "VAL",      "DAY",      "MONTH",       "YEAR",       "TODAY",
      "TIME",    "MILTIME",  "YYMMDD",   "RANDOM",   "BLANKLINE",   "NEWPAGE",    "NOLINEFEED",
      "NOPRINT", "FN1_HIGH", "FN2_LOW",  "AGE",      "CENTER",      "INSTR",      "LEFT",
      "LJUST",   "REPEAT",   "RIGHT",    "RJUST",    "ROUND",       "SUM",        "FN2_HIGH",
      "FN3_LOW", "GRAPH",    "MID",      "FN3_HIGH"};
  return op >= 0 && op < static_cast<int>(std::size(NAMES)) ? NAMES[op] : "?";
}

// Example: a field times a plain constant reads [F8] [C1] TIMES; texts above 100 show as T, and a
// leading '-' marks an exact operand.
std::string describe(const Compiled& c) {
  std::string s;
  for (const Instr& in : c.code) {
    if (!s.empty()) s += ' ';
    if (in.op != OP_NONE) {
      s += op_name(in.op);
      continue;
    }
    s += '[';
    if (in.exact) s += '-';
    if (in.kind == 1)
      s += "F" + std::to_string(in.value);
    else if (in.value > 100)
      s += "T" + std::to_string(in.value);
    else
      s += "C" + std::to_string(in.value);
    s += ']';
  }
  return s;
}

Compiled compile_formula(std::string_view text, int ctx, const FIELDTABLE& ft,
                         const CompileDefaults& defaults) {
  Compiled c;
  c.context = ctx;
  c.defaults = defaults;
  c.format = defaults.format;
  const int n = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
  c.fields.resize(static_cast<size_t>(n) + 1);
  // Field slots carry each field's byte offset, the running sum of the lengths before it: lengths
  // 20, 25 and 15 give offsets 0, 20 and 45, capped at 32767.
  int offset = 0;
  for (int f = 1; f <= n; ++f) {
    const int len = std::max<int>(ft.FLEN[f], 0);
    c.fields[f] = FieldSlot{static_cast<int16_t>(std::min(offset, 32767)),
                            static_cast<int16_t>(len), ft.FTYPE[f], ft.FIDXLEN[f]};
    // first_key_field is the first field with a nonzero index length, or stays 0 when there is
    // none.
    if (c.first_key_field == 0 && ft.FIDXLEN[f] > 0) c.first_key_field = f;
    offset += len;
  }
  try {
    Compiler k(ft, ctx, c);
    k.run(text);
    c.postfix = k.result();
    if (!build_program(c.postfix, c, n)) {
      c.error = 1;
      c.message = MSG_NOT_VALID;
    }
  } catch (const CompileFail& f) {
    c.error = f.error;
    c.message = f.message;
    c.code.clear();
  } catch (const std::exception&) {
    c.error = 1;
    c.message = "Formula error 51 at 0.";
    c.code.clear();
  }
  return c;
}

const Compiled& compile(FormulaCache& cache, std::string_view text, int ctx, const FIELDTABLE& ft,
                        const CompileDefaults& defaults) {
  // Once a valid compile is cached with text_fixed set, it is returned without checking text,
  // context or table.
  if (cache.valid && cache.text_fixed) return cache.compiled;
  // With table_fixed set, the stored print is reused instead of hashing the table again.
  const uint64_t print = cache.valid && cache.table_fixed ? cache.table_print : table_print(ft);
  if (cache.valid && cache.text == text && cache.context == ctx && cache.defaults == defaults &&
      cache.table_print == print)
    return cache.compiled;
  cache.compiled = compile_formula(text, ctx, ft, defaults);
  // Only an error-free result is marked valid, so a formula that fails is compiled again on every
  // call.
  cache.valid = cache.compiled.error == 0;
  cache.text = text;
  cache.context = ctx;
  cache.defaults = defaults;
  cache.table_print = print;
  // The reference points into cache and changes on the next compile through the same cache.
  return cache.compiled;
}

}  // namespace tc
