// Tests of the real clock against the host's own local time.
#include "ui/system-clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tc {
namespace {

TEST(SystemClockTest, GivesTheLocalDateAndTime) {
  SystemClock clock;
  std::time_t before = std::time(nullptr);
  DateTime d = clock.now();
  std::time_t after = std::time(nullptr);
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  EXPECT_GE(t, before - 1);
  EXPECT_LE(t, after);
  EXPECT_GE(d.centisecond, 0);
  EXPECT_LE(d.centisecond, 99);
}

}  // namespace
}  // namespace tc
