// A calendar date and time of day, as the clock seam gives it.
#pragma once

namespace tc {

struct DateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int centisecond = 0;
};

}  // namespace tc
