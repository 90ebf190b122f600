// Replays a fuzz target's seed corpus through the check the target runs, for ordinary tests: every
// seed must give the empty string (no broken promise).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tc {

template <class Check>
void replay_corpus(const char* dir, Check check) {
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

}  // namespace tc
