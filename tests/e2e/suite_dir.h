// For end-to-end tests of the whole suite: a fresh directory per test with config/ and data/, the
// environment that points the programs at it, and small helpers around a session.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/pty_session.h"

namespace tc::e2e {

class SuiteDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("tc-" + std::string(info->test_suite_name()) + "-" + std::to_string(getpid()) + "-" +
            info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "config");
    std::filesystem::create_directories(dir_ / "data");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  SessionOptions options() const {
    SessionOptions o;
    o.dir = dir_.string();
    o.env = {"XDG_CONFIG_HOME=" + (dir_ / "config").string(), "HOME=" + dir_.string()};
    return o;
  }

  // Copies database `name` of the demo directory into data/.
  void copy_demo(const std::string& name) {
    for (const char* ext : {".HDR", ".DTA", ".IDX", ".SRT"})
      std::filesystem::copy_file(std::filesystem::path(TC_DEMO_DIR) / (name + ext),
                                 dir_ / "data" / (name + ext));
  }

  std::filesystem::path dir_;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Types keys once the prompt shows.
inline void answer(PtySession& s, const std::string& prompt, const std::string& keys) {
  ASSERT_TRUE(s.wait_for_text(prompt)) << "waiting for " << prompt << "\n" << s.screen_text();
  s.send(keys);
}

}  // namespace tc::e2e
