// SETTINGS: the suite's constants (keys, colours, switches, character classes, printers, drives),
// set by the start-up program and carried unchanged by every hand-over.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tc {

// A printer sink: output appended to a host file, or piped to a command run without a shell.
struct PrinterSink {
  std::string file;               // host path; used when argv is empty
  std::vector<std::string> argv;  // command and its arguments
  bool cp437 = false;             // text as code page 437 bytes, for a real printer; else UTF-8
};

using SubfCodes = std::array<int16_t, 4>;
using PrinterSinks = std::array<PrinterSink, 3>;  // LPT1..LPT3

// The members as one table, X(type, name, initial value), in hand-over order: the struct below
// and the hand-over's walk (common/handover.h) are both made from it.
#define TC_SETTINGS_MEMBERS(X)                                                                     \
  X(bool, STARTMARK, false)                                                                        \
  /* Keys for the roles the suite leaves open (codes as GETINKEY returns them). */                 \
  X(int16_t, KEY_SAVE, 0)       /* the save key besides F10 (F10 itself: Ctrl-W arrives as F10) */ \
  X(int16_t, KEY_QUICKLABEL, 0) /* print a quick label (an ordinary key: the editor ends on it) */ \
  X(int16_t, KEY_MACROSETUP, 0)                                                                    \
  X(int16_t, KEY_CLEAR, 0)      /* clear a masked field */                                         \
  X(int16_t, KEY_COPYREC, 0)    /* copy the record number */                                       \
  X(int16_t, KEY_COPYFIELD, 0)  /* copy the field text */                                          \
  X(int16_t, KEY_PASTEREC, 0)   /* paste the record number */                                      \
  X(int16_t, KEY_PASTEFIELD, 0) /* paste the field text */                                         \
  X(int16_t, KEY_FIND1, 0)                                                                         \
  X(int16_t, KEY_FIND2, 0)                                                                         \
  X(int16_t, KEY_SCREENDUMP, 0)                                                                    \
  X(int16_t, KEY_SHELL, 0)                                                                         \
  X(int16_t, KEY_MOVE100FWD, 0)                                                                    \
  X(int16_t, KEY_MOVE100BACK, 0)                                                                   \
  X(int16_t, KEY_FIELD, 0) /* the editor's field key */                                            \
  X(int16_t, KEY_REPLICATE, 0)                                                                     \
  X(int16_t, KEY_ERASE2, 0)      /* the definition editor's second erase-to-end key */             \
  X(std::string, CTRLPREFIX, {}) /* control-prefix character of the key-name notation */           \
  /* Colour roles: foreground + 16 x background, bit 7 blinking. */                                \
  X(int16_t, LABELCOLOR, 0)                                                                        \
  X(int16_t, VALUECOLOR, 0)                                                                        \
  X(int16_t, MENUCOLOR, 0)                                                                         \
  X(int16_t, FRAMECOLOR, 0)                                                                        \
  X(int16_t, SHADOWCOLOR, 0)                                                                       \
  X(int16_t, PROMPTCOLOR, 0)                                                                       \
  X(int16_t, BOXCOLOR, 0)                                                                          \
  X(int16_t, NOTICECOLOR, 0)                                                                       \
  X(int16_t, ANSWERCOLOR, 0)                                                                       \
  X(int16_t, STATUSCOLOR, 0)                                                                       \
  X(int16_t, FIELDLABELCOLOR, 0)                                                                   \
  X(int16_t, WARNCOLOR, 0)                                                                         \
  X(int16_t, CLOCKCOLOR, 0)                                                                        \
  X(int16_t, HIDDENCOLOR, 0)                                                                       \
  X(int16_t, EXITFG, 0)                                                                            \
  X(int16_t, EXITBG, 0)                                                                            \
  X(int16_t, REMINDERCOLOR, 0)                                                                     \
  X(int16_t, BOXDRAWCOLOR, 0)                                                                      \
  X(int16_t, ERASECOLOR, 0)                                                                        \
  X(bool, BOXFRAME, true)                                                                          \
  X(bool, SHADOWON, true)                                                                          \
  X(bool, SOUNDON, true)                                                                           \
  /* Character classes, combined by editors into their allowed sets. */                            \
  X(std::string, LETTERS, {})                                                                      \
  X(std::string, DIGITS, {})                                                                       \
  X(std::string, NAMECHARS, {})                                                                    \
  X(std::string, PUNCTUATION, {})                                                                  \
  X(int16_t, FILLCHAR, ' ')                                                                        \
  X(int16_t, LINECHAR, ' ')                                                                        \
  X(int16_t, DELMARK, 0)                                                                           \
  X(std::string, TITLELINE, {})                                                                    \
  X(std::string, MSGSUFFIX, {})                                                                    \
  X(int16_t, SAVEINTERVAL, 5)                                                                      \
  X(std::string, IDXPATH, {})                                                                      \
  X(bool, PRNAUTOLF, false)                                                                        \
  X(std::string, REGULARCODE, {})                                                                  \
  X(std::string, TWELVECODE, {})                                                                   \
  X(std::string, COMPRESSEDCODE, {})                                                               \
  X(std::string, LPI6CODE, {})                                                                     \
  X(std::string, LPI8CODE, {})                                                                     \
  X(int16_t, PRNWIDTH, 80)                                                                         \
  X(std::string, CANCELKEY, {})                                                                    \
  X(bool, AUTOADVANCE, false)                                                                      \
  /* The criteria help panel the label program shows beside its record selection: 18 lines. */     \
  X(std::vector<std::string>, CRITERIAHELP, {})                                                    \
  /* Sub-function codes passed in SUBFUNC (0 for TC-DEF means define a new database). */           \
  X(int16_t, SUBF_CHANGE, 0)                                                                       \
  X(int16_t, SUBF_IMPORT, 0)                                                                       \
  X(int16_t, SUBF_EXPORT, 0)                                                                       \
  X(int16_t, SUBF_CLONE, 0)                                                                        \
  X(SubfCodes, SUBF_SEARCH, {})                                                                    \
  /* Output defaults of the number formatter. */                                                   \
  X(bool, DEF_DOLLAR, false)                                                                       \
  X(bool, DEF_COMMAS, false)                                                                       \
  X(bool, DEF_PARENS, false)                                                                       \
  X(bool, DEF_NOZEROS, false)                                                                      \
  X(int16_t, DEF_JUSTIFY, 0)                                                                       \
  X(int16_t, DEF_PARENOPEN, 0)                                                                     \
  X(int16_t, DEF_PARENCLOSE, 0)                                                                    \
  /* Display switches. */                                                                          \
  X(bool, FRAMES, false)                                                                           \
  X(bool, PLAINVIDEO, false)                                                                       \
  X(int16_t, SNOWCHECK, 0)                                                                         \
  /* Platform: drive letters to host directories, printers, serial devices. */                     \
  X(std::vector<std::string>, DRIVES, {}) /* "C=/host/dir", one per mapped letter */               \
  X(std::string, CURDRIVE, "C")                                                                    \
  X(PrinterSinks, PRINTERS, {})                  /* LPT1..LPT3 */                                  \
  X(std::vector<std::string>, SERIALDEVICES, {}) /* "COM1=/dev/ttyS0" */                           \
  X(bool, MONOCHROME, false)

#define TC_DECLARE_MEMBER(type, name, init) type name = init;

struct SETTINGS {
  TC_SETTINGS_MEMBERS(TC_DECLARE_MEMBER)
};

}  // namespace tc
