// Key codes: 1-254 an ordinary code page 437 character, 256 + scan code an extended key, 0 none.
#pragma once

#include <cstdint>

namespace tc::key {

constexpr int NONE = 0;
constexpr int BACKSPACE = 8;
constexpr int TAB = 9;
constexpr int ENTER = 13;
constexpr int ESC = 27;

constexpr int EXT = 256;
// The codes WAITKEY counts as extended (its character is then 1).
constexpr bool extended(int code) { return code > 254; }
constexpr int SHIFT_TAB = 271;
constexpr int HOME = 327;
constexpr int UP = 328;
constexpr int PGUP = 329;
constexpr int LEFT = 331;
constexpr int RIGHT = 333;
constexpr int END = 335;
constexpr int DOWN = 336;
constexpr int PGDN = 337;
constexpr int INS = 338;
constexpr int DEL = 339;
constexpr int F1 = 315;  // F1..F10 = 315..324
constexpr int F10 = 324;
constexpr int SHIFT_F1 = 340;  // ..349
constexpr int CTRL_F1 = 350;   // ..359
constexpr int ALT_F1 = 360;    // ..369
constexpr int CTRL_LEFT = 371;
constexpr int CTRL_RIGHT = 372;
constexpr int CTRL_END = 373;
constexpr int CTRL_PGDN = 374;
constexpr int CTRL_HOME = 375;
constexpr int ALT_1 = 376;  // Alt-1..Alt-9, Alt-0, Alt--, Alt-= = 376..387
constexpr int CTRL_PGUP = 388;
constexpr int F11 = 389;
constexpr int F12 = 390;

constexpr int fkey(int n) { return F1 + n - 1; }  // n = 1..10

// Scan codes of the letter keys, indexed by letter - 'A'.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr int alt(char letter) { return EXT + kLetterScan[letter - 'A']; }

constexpr int ALT_A = alt('A');
constexpr int ALT_C = alt('C');
constexpr int ALT_D = alt('D');
constexpr int ALT_E = alt('E');
constexpr int ALT_F = alt('F');
constexpr int ALT_M = alt('M');
constexpr int ALT_N = alt('N');
constexpr int ALT_P = alt('P');
constexpr int ALT_R = alt('R');
constexpr int ALT_T = alt('T');

static_assert(ALT_N == 305 && ALT_M == 306 && alt('Q') == 272 && alt('Z') == 300);

}  // namespace tc::key
