// Tests of the formula field computation.
#include "engine/formula_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tc {
namespace {

// One row of the table test: the formula, the OUT field's type, width and decimals, whether a
// record is being added, and the expected store flag, text and message.
struct Case {
  const char* formula;
  int16_t type;
  int16_t len;
  int16_t dec;
  bool adding;
  bool store;
  const char* text;
  const char* message;
};

TEST(FormulaField, ComputesFormatsAndFits) {
  // Each row covers one path: plain formatting, fitting by dropping decimals, asterisks, text
  // joining, text cutting, a failed computation, an invalid formula, ADD ONLY both ways, and an
  // empty formula.
  const Case cases[] = {
      {"PRICE * QTY", TYPE_F, 8, 2, true, true, "   37.50", ""},
      {"PRICE * QTY * 1000", TYPE_F, 6, 2, true, true, " 37500", ""},
      {"PRICE * QTY * 1000000", TYPE_F, 6, 2, true, true, "******", ""},
      {"NAME AND \"X\"", TYPE_T, 20, 0, true, true, "SMITH X", ""},
      {"NAME + NAME + NAME", TYPE_T, 12, 0, true, true, "SMITHSMITHSM", ""},
      {"PRICE / 0", TYPE_F, 8, 2, true, true, "ERROR", ""},
      {"RECORD NUMBER * 2", TYPE_F, 8, 0, true, true, "        ",
       " RECORD NUMBER is not permitted here. Press a key"},
      {"PRICE ADD ONLY", TYPE_F, 8, 2, false, false, "", ""},
      {"PRICE ADD ONLY", TYPE_F, 8, 2, true, true, "   12.50", ""},
      {"", TYPE_F, 8, 2, true, false, "", ""},
  };
  for (const Case& k : cases) {
    // OUT is field 4, built fresh for each row because computing a text formula rewrites its FDEC.
    FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10},
                                      {"PRICE", TYPE_N, 8, 0, 2},
                                      {"QTY", TYPE_N, 4},
                                      {"OUT", k.type, k.len, 0, k.dec, k.formula}});
    // The record holds NAME "SMITH" in 10 characters, PRICE 12.50 in 8 and QTY 3 in 4 (22
    // characters in all), followed by blanks for OUT. PRICE * QTY is therefore 37.50.
    const std::string rec = "SMITH        12.50   3" + std::string(static_cast<size_t>(k.len), ' ');
    EvalInput in;
    in.record = rec;
    FormulaCache cache;
    Evaluator ev;
    std::vector<bool> notices;
    std::string shown;
    FormulaFieldHooks hooks{[&](bool on) { notices.push_back(on); },
                            [&](const std::string& m) { shown = m; }};
    // FormulaFormat{} but with commas and parentheses on. Rows such as "   37.50" show both being
    // overridden.
    FormulaFormat f;
    f.COMMAS = true;  // a formula field never shows commas, whatever the defaults say
    f.PARENS = true;
    const FormulaFieldOutcome r =
        compute_formula_field(4, ft, f, k.adding, " Press a key", cache, ev, in, hooks);
    EXPECT_EQ(r.store, k.store) << k.formula;
    EXPECT_EQ(r.text, k.text) << k.formula;
    EXPECT_EQ(shown, k.message) << k.formula;
    // Only the empty-formula row expects no notices, since it returns before compiling.
    const std::vector<bool> expected_notices =
        *k.formula ? std::vector<bool>{true, false} : std::vector<bool>{};
    EXPECT_EQ(notices, expected_notices) << k.formula;
  }
}

TEST(FormulaField, TextFormulaLosesItsDecimals) {
  // T carries 3 decimals in its table entry, yet the result is "4" (A = 2, times 2) with no
  // decimal places, and FDEC ends at 0.
  FIELDTABLE ft = make_field_table({{"A", TYPE_N, 4}, {"T", TYPE_T, 10, 0, 3, "A * 2"}});
  const std::string rec = "   2" + std::string(10, ' ');
  EvalInput in;
  in.record = rec;
  FormulaCache cache;
  Evaluator ev;
  // Empty hooks are skipped by the null checks, so nothing is shown.
  const FormulaFieldOutcome r = compute_formula_field(2, ft, {}, true, "", cache, ev, in, {});
  EXPECT_EQ(ft.FDEC[2], 0);
  EXPECT_EQ(r.text, "4");
}

// One outcome reused from field to field and record to record gives what a fresh one gives:
// nothing of the last computation (its text, its fitting, its error) carries over.
TEST(FormulaField, AReusedOutcomeMatchesAFreshOne) {
  // Fields 4 to 8 each exercise one path: widening, asterisks, text cutting, a zero divisor and
  // ADD ONLY.
  FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10},
                                    {"PRICE", TYPE_N, 8, 0, 2},
                                    {"QTY", TYPE_N, 4},
                                    {"WIDE", TYPE_F, 12, 0, 3, "PRICE * QTY * 1000"},
                                    {"TIGHT", TYPE_F, 5, 0, 2, "PRICE * QTY"},
                                    {"WORDS", TYPE_T, 6, 0, 0, "NAME + NAME"},
                                    {"BAD", TYPE_F, 8, 0, 2, "PRICE / (QTY - 3)"},
                                    {"KEPT", TYPE_F, 8, 0, 2, "PRICE ADD ONLY"}});
  // 39 blanks: the summed widths of the five formula fields.
  const std::string tail(12 + 5 + 6 + 8 + 8, ' ');
  // QTY 3 makes BAD divide by zero in the first record. The second record brings negative numbers,
  // and the third a blank name and QTY 0.
  const std::vector<std::string> records = {"SMITH        12.50   3" + tail,
                                            "JONES       -99.99  -1" + tail,
                                            "           999.00   0" + tail};
  FormulaFormat f;
  f.DOLLAR = true;
  FormulaFieldOutcome reused;
  // Separate caches and evaluators, indexed by field number 4..8, keep the reused and fresh paths
  // from sharing any compiled or evaluated state.
  std::vector<FormulaCache> caches(9), fresh_caches(9);
  Evaluator ev, fresh_ev;
  for (const std::string& rec : records) {
    for (int g = 4; g <= 8; ++g) {
      EvalInput in;
      in.record = rec;
      in.number_text = ft.FTYPE[g] != TYPE_F;
      // adding is false throughout, so KEPT must come out unstored from both paths, even right
      // after a stored field.
      compute_formula_field(g, ft, f, false, "", caches[g], ev, in, {}, reused);
      const FormulaFieldOutcome fresh =
          compute_formula_field(g, ft, f, false, "", fresh_caches[g], fresh_ev, in, {});
      EXPECT_EQ(reused.store, fresh.store) << g << rec;
      EXPECT_EQ(reused.text, fresh.text) << g << rec;
      EXPECT_EQ(reused.error, fresh.error) << g << rec;
    }
  }
}

// Each of the suite's defaults lands in its own member, and none sets the decimals.
TEST(FormulaField, FormatDefaultsComeFromTheirOwnSettings) {
  HANDOVER h;
  // A default HANDOVER yields a default FormulaFormat.
  EXPECT_EQ(formula_format_defaults(h), FormulaFormat{});
  h.DEF_DOLLAR = true;
  EXPECT_TRUE(formula_format_defaults(h).DOLLAR);
  // h is reset between checks so each assertion sees only one setting turned on.
  h = {};
  h.DEF_COMMAS = true;
  EXPECT_TRUE(formula_format_defaults(h).COMMAS);
  h = {};
  h.DEF_PARENS = true;
  EXPECT_TRUE(formula_format_defaults(h).PARENS);
  h = {};
  h.DEF_NOZEROS = true;
  EXPECT_TRUE(formula_format_defaults(h).NOZEROS);
  h = {};
  h.DEF_JUSTIFY = 3;
  const FormulaFormat f = formula_format_defaults(h);
  EXPECT_EQ(f.JUSTIFY, 3);
  // No HANDOVER setting reaches DECIMALS; it keeps FormulaFormat's default.
  EXPECT_EQ(f.DECIMALS, 0);
  EXPECT_FALSE(f.DOLLAR || f.COMMAS || f.PARENS || f.NOZEROS);
}

}  // namespace
}  // namespace tc
