// The start every program of the suite shares: receive the hand-over, then take the terminal.
#pragma once

#include <memory>
#include <optional>

#include "common/handover.h"
#include "ui/console.h"

namespace tc {

// Fills ho from the hand-over and opens the terminal into con. Returns the exit status to end with
// at once: 0 without a hand-over or with STARTMARK false (silently; a malformed hand-over after a
// line on standard error), 2 when the terminal cannot be used. nullopt: the program runs.
std::optional<int> begin_program(const char* name, HANDOVER& ho, std::unique_ptr<Console>& con);

}  // namespace tc
