// The suite's built-in settings: the two colour schemes, the key roles and every HANDOVER default.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/handover.h"

namespace tc {

// One key role of HANDOVER, by the name the config file's [keys] table uses.
struct KeyRole {
  const char* name;
  int16_t HANDOVER::*member;
};

inline constexpr std::array<KeyRole, 17> kKeyRoles{{
    {"save", &HANDOVER::KEY_SAVE},
    {"quick_label", &HANDOVER::KEY_QUICKLABEL},
    {"macro_setup", &HANDOVER::KEY_MACROSETUP},
    {"clear", &HANDOVER::KEY_CLEAR},
    {"copy_record", &HANDOVER::KEY_COPYREC},
    {"copy_field", &HANDOVER::KEY_COPYFIELD},
    {"paste_record", &HANDOVER::KEY_PASTEREC},
    {"paste_field", &HANDOVER::KEY_PASTEFIELD},
    {"find", &HANDOVER::KEY_FIND1},
    {"find2", &HANDOVER::KEY_FIND2},
    {"screen_dump", &HANDOVER::KEY_SCREENDUMP},
    {"shell", &HANDOVER::KEY_SHELL},
    {"move100_forward", &HANDOVER::KEY_MOVE100FWD},
    {"move100_back", &HANDOVER::KEY_MOVE100BACK},
    {"field", &HANDOVER::KEY_FIELD},
    {"replicate", &HANDOVER::KEY_REPLICATE},
    {"erase2", &HANDOVER::KEY_ERASE2},
}};

// One colour role of HANDOVER, by the name the config file's [colours] table uses.
struct ColourRole {
  const char* name;
  int16_t HANDOVER::*member;
};

// EXITFG and EXITBG are colour numbers (0-15, 0-7); the others are attribute bytes.
// BOXDRAWCOLOR is missing on purpose: boxes take their colour as an argument, and the record
// only carries it on, set to BOXCOLOR.
inline constexpr std::array<ColourRole, 18> kColourRoles{{
    {"label", &HANDOVER::LABELCOLOR},
    {"value", &HANDOVER::VALUECOLOR},
    {"menu", &HANDOVER::MENUCOLOR},
    {"frame", &HANDOVER::FRAMECOLOR},
    {"shadow", &HANDOVER::SHADOWCOLOR},
    {"prompt", &HANDOVER::PROMPTCOLOR},
    {"box", &HANDOVER::BOXCOLOR},
    {"notice", &HANDOVER::NOTICECOLOR},
    {"answer", &HANDOVER::ANSWERCOLOR},
    {"status", &HANDOVER::STATUSCOLOR},
    {"field_label", &HANDOVER::FIELDLABELCOLOR},
    {"warn", &HANDOVER::WARNCOLOR},
    {"clock", &HANDOVER::CLOCKCOLOR},
    {"hidden", &HANDOVER::HIDDENCOLOR},
    {"exit_fg", &HANDOVER::EXITFG},
    {"exit_bg", &HANDOVER::EXITBG},
    {"reminder", &HANDOVER::REMINDERCOLOR},
    {"erase", &HANDOVER::ERASECOLOR},
}};

// Sets every colour role, BOXDRAWCOLOR and MONOCHROME for the colour or the monochrome scheme.
void set_colour_scheme(HANDOVER& h, bool monochrome);

// HANDOVER as the start-up program hands it to tc-main before any config file: C: is start_dir
// (an absolute host directory), Z: is "/", STARTMARK is set and no database is open.
HANDOVER default_handover(const std::string& start_dir, bool monochrome);

// True when GETINKEY can deliver this code: a character it does not translate, or an extended
// key the terminal back end produces, other than Alt-M, which starts a macro recording.
bool key_code_returnable(int code);

// True when a key role may use this code: returnable, not a typed character, and none of the
// keys every screen already gives a meaning (Backspace, Tab, Enter, Esc, Shift-Tab, the cursor
// and editing keys).
bool key_code_usable_for_role(int code);

// Attribute helpers: foreground is the low nibble, background bits 4 to 6.
constexpr int attr_fg(int attr) { return attr & 0x0F; }
constexpr int attr_bg(int attr) { return (attr >> 4) & 0x07; }

}  // namespace tc
