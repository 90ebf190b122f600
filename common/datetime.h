// A calendar date and time of day, as the clock seam gives it.
#pragma once

#include <string_view>

namespace tc {

struct DateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int centisecond = 0;
};

// A date field's text MM?DD?YY names a real day, the year read as 19YY with 00 refused. The two
// characters of each part count blanks for nothing and end at anything else.
bool valid_date_text(std::string_view text);

}  // namespace tc
