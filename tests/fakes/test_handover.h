// The suite constants every headless program test starts from: distinct colours for each role,
// visible fill, the title, the message suffix and the letter and digit classes.
#pragma once

#include "common/handover.h"
#include "common/letters.h"

namespace tc {

inline void set_test_constants(HANDOVER& ho) {
  ho.STARTMARK = true;
  ho.LABELCOLOR = 0x17;
  ho.VALUECOLOR = 0x1E;
  ho.MENUCOLOR = 0x1F;
  ho.FRAMECOLOR = 0x1B;
  ho.SHADOWCOLOR = 0x08;
  ho.PROMPTCOLOR = 0x4F;
  ho.BOXCOLOR = 0x4E;
  ho.ANSWERCOLOR = 0x70;
  ho.CLOCKCOLOR = 0x30;
  ho.NOTICECOLOR = 0x4E;
  ho.WARNCOLOR = 0x1C;
  ho.EXITFG = 7;
  ho.EXITBG = 0;
  ho.LINECHAR = ' ';
  ho.FILLCHAR = '.';
  ho.TITLELINE = "TALLYCRAFTER";
  ho.MSGSUFFIX = "  Press any key";
  ho.LETTERS = all_letters();
  ho.DIGITS = "0123456789";
}

}  // namespace tc
