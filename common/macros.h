// The keyboard macro slots the hand-over carries: the recorded text of each and its key.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tc {

constexpr int MACROSLOTS = 9;

using MacroTextSlots = std::array<std::string, MACROSLOTS + 1>;  // 1..9
using MacroKeySlots = std::array<int16_t, MACROSLOTS + 1>;       // 1..9

}  // namespace tc
