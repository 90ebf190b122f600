// Built-in HANDOVER values: colour schemes, key roles, character classes, printer codes.
#include "start/defaults.h"

#include <algorithm>

#include "common/letters.h"
#include "ui/key-roles.h"
#include "ui/keys.h"

namespace tc {
namespace {

constexpr int attr(int fg, int bg) { return fg + 16 * bg; }

enum Colour : int {
  BLACK = 0,
  BLUE = 1,
  GREEN = 2,
  CYAN = 3,
  RED = 4,
  MAGENTA = 5,
  BROWN = 6,
  LIGHTGREY = 7,
  DARKGREY = 8,
  LIGHTBLUE = 9,
  LIGHTGREEN = 10,
  LIGHTCYAN = 11,
  LIGHTRED = 12,
  LIGHTMAGENTA = 13,
  YELLOW = 14,
  WHITE = 15
};

// The blue screen of the PC era: cards and text on blue, dialogs on cyan, errors on red.
void set_colour(HANDOVER& h) {
  h.LABELCOLOR = attr(LIGHTGREY, BLUE);
  h.VALUECOLOR = attr(YELLOW, BLUE);
  h.MENUCOLOR = attr(WHITE, BLUE);
  h.FRAMECOLOR = attr(LIGHTCYAN, BLUE);
  h.SHADOWCOLOR = attr(BLACK, BLUE);
  h.PROMPTCOLOR = attr(BLACK, CYAN);
  h.BOXCOLOR = attr(WHITE, CYAN);
  h.NOTICECOLOR = attr(WHITE, RED);
  h.ANSWERCOLOR = attr(BLACK, LIGHTGREY);
  h.STATUSCOLOR = attr(LIGHTGREEN, BLUE);
  h.FIELDLABELCOLOR = attr(LIGHTCYAN, BLUE);
  h.WARNCOLOR = attr(LIGHTRED, BLUE);
  h.CLOCKCOLOR = attr(BLACK, CYAN);
  h.HIDDENCOLOR = attr(BLUE, BLUE);
  h.EXITFG = LIGHTGREY;
  h.EXITBG = BLACK;
  h.REMINDERCOLOR = attr(YELLOW, BLACK);
  h.ERASECOLOR = h.LABELCOLOR;
}

// Only the attributes a monochrome adapter shows: normal, bright, reverse, dim and hidden.
void set_mono(HANDOVER& h) {
  constexpr int normal = attr(LIGHTGREY, BLACK), bright = attr(WHITE, BLACK),
                reverse = attr(BLACK, LIGHTGREY);
  h.LABELCOLOR = normal;
  h.VALUECOLOR = bright;
  h.MENUCOLOR = bright;
  h.FRAMECOLOR = normal;
  h.SHADOWCOLOR = attr(DARKGREY, BLACK);
  h.PROMPTCOLOR = bright;
  h.BOXCOLOR = bright;
  h.NOTICECOLOR = reverse;
  h.ANSWERCOLOR = reverse;
  h.STATUSCOLOR = bright;
  h.FIELDLABELCOLOR = normal;
  h.WARNCOLOR = reverse;
  h.CLOCKCOLOR = reverse;
  h.HIDDENCOLOR = attr(BLACK, BLACK);
  h.EXITFG = LIGHTGREY;
  h.EXITBG = BLACK;
  h.REMINDERCOLOR = bright;
  h.ERASECOLOR = h.LABELCOLOR;
}

// Control characters GETINKEY turns into other keys (Ctrl-A Shift-Tab, Ctrl-W F10, ...).
constexpr std::array<int, 13> kTranslatedControls{1, 4, 5, 6, 7, 10, 17, 19, 20, 22, 23, 24, 25};

}  // namespace

void set_colour_scheme(HANDOVER& h, bool monochrome) {
  if (monochrome) {
    set_mono(h);
  } else {
    set_colour(h);
  }
  h.BOXDRAWCOLOR = h.BOXCOLOR;
  h.MONOCHROME = monochrome;
}

HANDOVER default_handover(const std::string& start_dir, bool monochrome) {
  HANDOVER h;
  h.STARTMARK = true;

  set_default_key_roles(h);

  set_colour_scheme(h, monochrome);
  h.BOXFRAME = true;
  h.SHADOWON = true;
  h.SOUNDON = true;

  // The accented letters of the code page too, so that names such as Zoë can be typed; names of
  // databases, fields and files take only the ASCII ones (name_letters).
  h.LETTERS = all_letters();
  h.DIGITS = "0123456789";
  h.NAMECHARS = "_-$";
  // Comma, double quote, blank, backslash and tilde are left out: each editor adds those it
  // wants, and a field that starts with "~" would read as a deleted record.
  h.PUNCTUATION = ".-'&/()#@!?:;$%*+=<>_^[]{}|`";
  h.FILLCHAR = 250;  // middle dot
  h.LINECHAR = 32;
  h.DELMARK = '~';  // the mark every program also tests, so all agree which records are deleted
  h.TITLELINE = "TALLYCRAFTER";
  h.MSGSUFFIX = "  Press any key";
  h.SAVEINTERVAL = 5;
  h.IDXPATH.clear();
  h.PRNAUTOLF = false;
  h.REGULARCODE = "<ESC>P<18>";
  h.TWELVECODE = "<ESC>M<18>";
  h.COMPRESSEDCODE = "<ESC>P<15>";
  h.LPI6CODE = "<ESC>2";
  h.LPI8CODE = "<ESC>0";
  h.PRNWIDTH = 80;
  h.CANCELKEY = "C";
  h.AUTOADVANCE = false;
  h.CRITERIAHELP = {
      "Criteria compare fields with words or signs:",
      "  NAME = SMITH         STATE IS NOT NY",
      "  AMOUNT > 100         ZIP >= 10000",
      "  NAME SOUNDS LIKE SMYTH",
      "  NOTES CONTAINS OVERDUE",
      "  NAME = SM..          (begins with SM)",
      "  NAME = EXACTLY Smith (case counts)",
      "Join them with AND, OR and NOT:",
      "  STATE = NY AND CITY IS NOT ALBANY",
      "  (STATE = NY OR STATE = NJ) AND AMOUNT > 0",
      "Fields can be named or numbered (F3).",
      "  F1:F4 CONTAINS SMITH looks in F1 to F4",
      "Put a text in quotes when it holds blanks:",
      "  CITY = \"NEW YORK\"",
      "Other entries:",
      "  ALL        every record",
      "  #12 or 12  record number 12 alone",
      "Press <Enter> to accept, <Esc> to leave.",
  };

  h.SUBF_CHANGE = 1;
  h.SUBF_IMPORT = 1;
  h.SUBF_EXPORT = 2;
  h.SUBF_CLONE = 3;
  h.SUBF_SEARCH = {1, 2, 3, 4};

  h.DEF_DOLLAR = h.DEF_COMMAS = h.DEF_PARENS = h.DEF_NOZEROS = false;
  h.DEF_JUSTIFY = 0;
  h.DEF_PARENOPEN = h.DEF_PARENCLOSE = 0;

  h.FRAMES = false;
  h.PLAINVIDEO = false;
  h.SNOWCHECK = 0;

  h.DRIVES = {"C=" + start_dir, "Z=/"};
  h.CURDRIVE = "C";
  h.PRINTERS = {};  // empty file and argv: LPTn.PRN in the data directory
  h.SERIALDEVICES.clear();

  h.ACROSS = 1;
  h.LABELWIDTH = 35;
  h.LINESDOWN = 6;
  h.LABELSPARE = 0;
  h.LABELLINES = 5;
  h.TABPOS = 1;
  h.TOPMARGIN = 0;
  h.PRNPORT = 0;
  h.PRNINITTEXT.clear();
  h.PRNINIT.clear();

  h.DBOPEN = false;
  h.CREATEREQ = false;
  h.LISTREQ = false;
  h.LASTSORTFIELD = -1;
  h.MACROCOUNT = MACROSLOTS;
  h.RETURNPROG.clear();
  return h;
}

bool key_code_returnable(int code) {
  if (code >= 1 && code <= 254) {
    return std::find(kTranslatedControls.begin(), kTranslatedControls.end(), code) ==
           kTranslatedControls.end();
  }
  if (code == key::ALT_M) return false;
  const int scan = code - key::EXT;
  return scan == 15                     // Shift-Tab
         || (scan >= 16 && scan <= 25)  // Alt-Q .. Alt-P
         || (scan >= 30 && scan <= 38)  // Alt-A .. Alt-L
         || (scan >= 44 && scan <= 50)  // Alt-Z .. Alt-M
         || (scan >= 59 && scan <= 68)  // F1 .. F10
         || scan == 71 || scan == 72 || scan == 73 || scan == 75 || scan == 77 ||
         (scan >= 79 && scan <= 83)        // Home Up PgUp Left Right End Down PgDn Ins Del
         || (scan >= 84 && scan <= 113)    // Shift-, Ctrl-, Alt-F1 .. F10
         || (scan >= 115 && scan <= 134);  // Ctrl-Left .. Ctrl-PgUp, F11, F12
}

bool key_code_usable_for_role(int code) {
  if (!key_code_returnable(code)) return false;
  if (code >= 32 && code <= 254) return false;
  constexpr std::array<int, 15> taken{key::BACKSPACE, key::TAB,   key::ENTER, key::ESC,
                                      key::SHIFT_TAB, key::HOME,  key::UP,    key::PGUP,
                                      key::LEFT,      key::RIGHT, key::END,   key::DOWN,
                                      key::PGDN,      key::INS,   key::DEL};
  return std::find(taken.begin(), taken.end(), code) == taken.end();
}

}  // namespace tc
