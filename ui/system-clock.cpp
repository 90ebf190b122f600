// The real clock, read from the host in local time.
#include "ui/system-clock.h"

#include <ctime>

namespace tc {

DateTime SystemClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second shows as :59
  d.centisecond = static_cast<int>(ts.tv_nsec / 10000000);
  return d;
}

}  // namespace tc
