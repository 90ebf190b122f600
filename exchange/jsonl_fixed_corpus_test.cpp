// Replays the seeds of the JSON Lines and fixed-width fuzz targets through the checks the targets
// make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fixed_check.h"
#include "fuzz/jsonl_check.h"

namespace tc {
namespace {

void replay(const char* dir, std::string (*check)(std::string_view)) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << dir;
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    std::ifstream in(f, std::ios::binary);
    EXPECT_EQ(check(std::string(std::istreambuf_iterator<char>(in), {})), "");
  }
}

TEST(JsonlCorpus, EverySeedHoldsTheFuzzInvariants) { replay(TC_JSONL_CORPUS, check_jsonl_input); }

TEST(FixedCorpus, EverySeedHoldsTheFuzzInvariants) { replay(TC_FIXED_CORPUS, check_fixed_input); }

}  // namespace
}  // namespace tc
