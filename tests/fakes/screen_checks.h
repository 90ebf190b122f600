// What headless screen tests ask of the console: text at a place, error beeps.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/fakes/headless_console.h"

namespace tc {

// Whether the screen shows text from (r, c) on; the failure names what is there.
inline ::testing::AssertionResult screen_shows(const HeadlessConsole& con, int r, int c,
                                               const std::string& text) {
  const std::string there = con.text(r, c, static_cast<int>(text.size()));
  if (there == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << r << " col " << c << " shows \"" << there
                                       << "\"; whole row: \"" << con.row(r) << "\"";
}

// Error beeps so far (two tones each; clicks are single 500 Hz tones).
inline int error_beeps(const HeadlessConsole& con) {
  int n = 0;
  for (const auto& t : con.tones) n += t.hz == 700;
  return n;
}

}  // namespace tc
