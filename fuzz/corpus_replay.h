// Runs every saved input of a fuzz target through that target's own check inside a unit test, so
// the inputs that once broke a reader keep being tried on every build; the check names what went
// wrong, or returns nothing.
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
