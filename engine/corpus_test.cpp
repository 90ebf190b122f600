// Replays every corpus file of the formula fuzz target through compile and evaluate, as the target does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/formula_check.h"

namespace tc {
namespace {

TEST(FormulaCorpus, EverySeedHoldsTheFuzzInvariants) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(TC_FORMULA_CORPUS))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << TC_FORMULA_CORPUS;
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    std::ifstream in(f, std::ios::binary);
    EXPECT_EQ(check_formula_input(std::string(std::istreambuf_iterator<char>(in), {})), "");
  }
}

}  // namespace
}  // namespace tc
