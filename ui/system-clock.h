// The real clock: the host's local date and time.
#pragma once

#include "ui/console.h"

namespace tc {

class SystemClock : public Clock {
 public:
  // Local time now, to the hundredth of a second.
  DateTime now() override;
};

}  // namespace tc
