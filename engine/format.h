// FORMAT: turns a computed number, truth value or text into the text a field or column shows.
#pragma once

#include <string>

namespace tc {

// What a computed result is.
enum class ResultKind { NUMBER, TEXT, TRUTH };

// DECIMALS value that asks for as many decimals as the width leaves room for.
constexpr int DECIMALS_FLOATING = 14;

// The result and the format options FORMAT reads; it writes text, FIRSTTEXT and the options.
struct FormatState {
  double number = 0;   // the result number
  std::string text{};  // the result text; FORMAT's output
  ResultKind kind = ResultKind::NUMBER;
  int WIDTH = 0;     // output width; below 0 counts as 0
  int DECIMALS = 0;  // decimal places; 14 floating; above 14 no rounding; clamped to 0..99
  bool DOLLAR = false;
  bool COMMAS = false;
  bool PARENS = false;
  bool NOZEROS = false;
  int JUSTIFY = 0;     // 0 default (numbers right, the rest untouched), 1 left, 2 right, 3 centred
  int PARENOPEN = 0;   // character code put before a negative number with PARENS; 0 is "("
  int PARENCLOSE = 0;  // character code put after it; 0 is ")"
  std::string FIRSTTEXT{};  // first text produced before any fitting; set only when empty
};

// Formats s in place. Texts with JUSTIFY 0 are left untouched; every other result becomes exactly
// WIDTH characters: a number that does not fit even without decorations and decimals, or that is
// not finite (infinity, NaN), becomes WIDTH asterisks. Fitting may switch off DOLLAR, COMMAS and
// PARENS and lower DECIMALS, and those changes stay in s. Always ends: each retry switches an
// option off or lowers DECIMALS.
void FORMAT(FormatState& s);

// FORMAT without its shortcut for plain fixed-decimal numbers: the reference that shortcut must
// match byte for byte.
void format_general(FormatState& s);

// The format-only entry: formats number with NOZEROS from the caller's default and COMMAS and
// PARENS off, the other options as s holds them; returns s.text.
const std::string& format_only(FormatState& s, double number, bool def_nozeros);

// The text a numeric field of length flen with fdec decimals stores: flen characters,
// right-justified, no dollar sign, no commas, no parentheses, blank for zero when nozeros.
std::string format_field_number(double value, int flen, int fdec, bool nozeros);

// x rounded to places decimals (0 to 14), halves away from zero, judged on x's 15 significant
// digits so that a value shown as 2.675 rounds to 2.68; places above 14 leave x unchanged, as
// do values whose scaled form would overflow or already has no fraction.
double round_decimals(double x, int places);

// The standard number-to-text rendering: a blank or "-", then up to 15 significant digits
// without exponent, no leading zero before the point ("0.5" is " .5"), a point only when there
// are decimals. Every finite value is written out in full (1e20 is 21 digits). x must be finite.
std::string number_text(double x);

// number_text by the exact decimal conversion alone: the reference its shortcut must match.
std::string number_text_general(double x);

}  // namespace tc
