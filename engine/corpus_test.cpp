// Replays every corpus file of the formula fuzz target through compile and evaluate, as the target does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fieldtable.h"
#include "engine/compiler.h"
#include "engine/evaluator.h"

namespace tc {
namespace {

// The fuzz target's reading of one input: the first byte picks the context and the record, the
// rest (up to 250 characters) is the text; the same invariants hold.
void replay(const std::string& data) {
  if (data.empty()) return;
  static const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 20},
                                                 {"AMOUNT", TYPE_N, 8, 0, 2},
                                                 {"BORN", TYPE_D, 8, 0, 0, "  -  -  "},
                                                 {"CODE", TYPE_U, 5, 0, 0, "###-#"},
                                                 {"TOTAL", TYPE_F, 10, 0, 2, "AMOUNT * 2"},
                                                 {"NOTE", TYPE_T, 30, 0, 0, "NAME + CODE"}});
  static const int contexts[] = {CTX_FIND, CTX_FIND_RECORD, CTX_FORMULA_FIELD, CTX_REPORT};
  const auto head = static_cast<unsigned char>(data[0]);
  const int ctx = contexts[head % 4];
  const std::string text = data.substr(1, 250);
  CompileDefaults d;
  d.width = static_cast<int16_t>(head >> 2);
  const Compiled c = compile_formula(text, ctx, ft, d);
  EXPECT_TRUE(c.error >= 0 && c.error <= 2);
  EXPECT_TRUE(c.error != 1 || !c.message.empty());
  EXPECT_TRUE(c.nconst >= 3 && c.nconst <= CONSTSLOTS);

  const std::string full =
      "SMITH               "
      "   12.50"
      "09-15-88"
      "123-4"
      "     25.00"
      "SMITH123-4                    \r";
  const std::string record = head & 0x80 ? full.substr(0, 11) : full;
  EvalInput in;
  in.record = record;
  in.record_number = 7;
  in.now = DateTime{1999, 12, 31, 23, 59, 59};
  static const std::vector<std::string> index = {"", "SMI", "", "", "", "", ""};
  if (head & 0x40) in.index_copy = &index;
  in.first_of_search = (head & 0x20) != 0;
  Evaluator ev;
  EvalResult out;
  evaluate(ev, c, in, out);
  EXPECT_TRUE(out.error >= 0 && out.error <= 2);
  EXPECT_TRUE(out.error != 1 || !out.message.empty());
  EXPECT_TRUE(out.error != 2 || out.text == "ERROR");
  if (out.error == 0 && ctx <= 4) {
    EXPECT_EQ(out.kind, ResultKind::TRUTH);
  }

  FormulaCache cache;
  const Compiled& again = compile(cache, text, ctx, ft, d);
  EXPECT_EQ(again.error, c.error);
  EXPECT_EQ(again.message, c.message);
  EXPECT_EQ(again.code.size(), c.code.size());
}

TEST(FormulaCorpus, EverySeedHoldsTheFuzzInvariants) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(TC_FORMULA_CORPUS))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << TC_FORMULA_CORPUS;
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    std::ifstream in(f, std::ios::binary);
    replay(std::string(std::istreambuf_iterator<char>(in), {}));
  }
}

}  // namespace
}  // namespace tc
