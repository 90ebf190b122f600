// The sound code behind SOUNDS LIKE: a text reduced to up to four digits by how it sounds.
#pragma once

#include <string>
#include <string_view>

namespace tc {

// The sound code of text: up to 4 digits, empty when the text holds no letter A-Z (either
// case). Letters are coded by the table "01230120022455012623010202"; the first letter always
// counts, later letters of value 0 and letters repeating the character before them are skipped.
std::string sound_code(std::string_view text);

// SOUNDS LIKE: both codes are non-empty and one occurs within the other.
bool sounds_like(std::string_view a, std::string_view b);

// The last right-hand text of SOUNDS LIKE and its code: in a search the right side is nearly
// always the same constant, so its code is worked out once.
struct SoundMemo {
  std::string text;
  char code[4] = {};
  size_t length = 0;
  bool valid = false;
};
// sounds_like, with b's code taken from memo when b is the text it was worked out for.
bool sounds_like(std::string_view a, std::string_view b, SoundMemo& memo);

}  // namespace tc
