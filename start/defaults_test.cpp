// The built-in HANDOVER: key roles the keyboard can deliver, readable colour schemes, sane texts.
#include "start/defaults.h"

#include <gtest/gtest.h>

#include <set>

#include "ui/getinkey.h"
#include "ui/keys.h"
#include "ui/tty-keys.h"

namespace tc {
namespace {

// The extended codes in this table read as key::EXT plus a scan code, taking key::EXT as 256 as
// the expected values imply: 271 is scan 15 (Shift-Tab), 370 is scan 114, which falls in the gap
// between 113 and 115, and 391 is scan 135, past the last range.
TEST(KeyCodes, ReturnableByTheKeyboardLayer) {
  // A code is usable for a role only when it is also returnable, so no case pairs false with true.
  const struct {
    int code;
    bool returnable;
    bool usable_for_role;
  } cases[] = {
      // Ctrl-A, Ctrl-W and Ctrl-J arrive as Shift-Tab and F10; Alt-M starts a macro recording.
      {0, false, false},
      {1, false, false},
      {23, false, false},
      {10, false, false},
      {306, false, false},
      {255, false, false},
      {256, false, false},
      {270, false, false},
      {370, false, false},
      {391, false, false},
      {511, false, false},
      // Backspace, Enter, Esc, typed characters, Shift-Tab and cursor keys have meanings already.
      {8, true, false},
      {13, true, false},
      {27, true, false},
      {65, true, false},
      {250, true, false},
      {271, true, false},
      {328, true, false},
      {339, true, false},
      {12, true, true},
      {11, true, true},
      {15, true, true},
      {18, true, true},
      {305, true, true},
      {300, true, true},
      {324, true, true},
      {315, true, true},
      {369, true, true},
      {371, true, true},
      {378, true, true},
      {388, true, true},
      {390, true, true},
  };
  for (const auto& c : cases) {
    // Streaming the code names the failing case, since the loop alone would not.
    EXPECT_EQ(key_code_returnable(c.code), c.returnable) << c.code;
    EXPECT_EQ(key_code_usable_for_role(c.code), c.usable_for_role) << c.code;
  }
}

TEST(Defaults, KeyRolesAreTheDocumentedKeys) {
  const HANDOVER h = default_handover("/start", false);
  // Paired with kKeyRoles by index, so this list must keep the same order as that table, not just
  // the same names.
  const std::pair<const char*, int> documented[] = {
      {"save", 324},
      {"quick_label", 12},
      {"macro_setup", 293},
      {"clear", 375},
      {"copy_record", 278},
      {"copy_field", 280},
      {"paste_record", 277},
      {"paste_field", 303},
      {"find", 289},
      {"find2", 287},
      {"screen_dump", 273},
      {"shell", 300},
      {"move100_forward", 374},
      {"move100_back", 388},
      {"field", 15},
      {"replicate", 18},
      {"erase2", 11},
  };
  // ASSERT stops the test here, before the loop below could index past the end of the shorter
  // list.
  ASSERT_EQ(std::size(documented), kKeyRoles.size());
  for (size_t i = 0; i < kKeyRoles.size(); ++i) {
    EXPECT_STREQ(kKeyRoles[i].name, documented[i].first);
    EXPECT_EQ(h.*(kKeyRoles[i].member), documented[i].second) << documented[i].first;
  }
  // The control prefix is checked too because the printer codes below are converted with it.
  EXPECT_EQ(h.CTRLPREFIX, "^");
}

TEST(Defaults, KeyRolesAreUsableAndDistinct) {
  const HANDOVER h = default_handover("/start", false);
  // Collects the codes seen so far; a role that reuses one makes insert report it as already
  // present.
  std::set<int> seen;
  for (const KeyRole& r : kKeyRoles) {
    EXPECT_TRUE(key_code_usable_for_role(h.*(r.member))) << r.name;
    EXPECT_TRUE(seen.insert(h.*(r.member)).second) << r.name << " shares its key";
  }
}

// Every key code the terminal decoder gives for: the control bytes, Esc and a letter (Alt),
// Alt with a letter or digit in the CSI u form of modern terminals, and its sequence table.
std::set<int> codes_a_terminal_can_send() {
  std::vector<std::string> candidates;
  // Every control byte from 1 to 31, sent on its own.
  for (char c = 1; c < 32; ++c) candidates.push_back(std::string(1, c));
  for (const char* set : {"abcdefghijklmnopqrstuvwxyz", "0123456789"}) {
    for (const char* c = set; *c != 0; ++c) {
      // Esc followed by the character, the older way a terminal sends Alt with a key.
      candidates.push_back(std::string("\x1b") + *c);
      // std::to_string gives the decimal character code, so 'a' gives ESC [97;3u, where 3 is the
      // Alt modifier.
      candidates.push_back("\x1b[" + std::to_string(*c) + ";3u");
    }
  }
  for (const KeySequence& s : builtin_key_sequences()) candidates.push_back(s.bytes);
  std::set<int> codes;
  // A single decoder serves every candidate; the clock passed with each feed keeps a lone Esc from
  // joining the next one.
  TtyKeys decoder;
  int64_t now = 0;
  for (const std::string& bytes : candidates) {
    decoder.feed(bytes, now);
    now += 1000;  // long past the escape delay, so each candidate settles on its own
    // A key with a nonzero ch counts as that character, otherwise as key::EXT plus its scan, the
    // form HANDOVER's key codes take.
    RawKey k;
    while (decoder.next(k, now)) codes.insert(k.ch != 0 ? k.ch : key::EXT + k.scan);
  }
  return codes;
}

TEST(Defaults, EveryKeyRoleCanBeTypedOnATerminal) {
  const HANDOVER h = default_handover("/start", false);
  const std::set<int> sendable = codes_a_terminal_can_send();
  // count is 0 or 1 on a set, so a role whose code no candidate produced fails here.
  for (const KeyRole& r : kKeyRoles) EXPECT_EQ(sendable.count(h.*(r.member)), 1u) << r.name;
}

TEST(Defaults, PrinterCodesAreKeyNameNotation) {
  const HANDOVER h = default_handover("/start", false);
  // <ESC> becomes byte 0x1B and a number in angle brackets becomes that byte, so <18> is 0x12 and
  // <15> is 0x0F.
  EXPECT_EQ(convert_macro(h.REGULARCODE, h.CTRLPREFIX), "\x1bP\x12");
  EXPECT_EQ(convert_macro(h.TWELVECODE, h.CTRLPREFIX), "\x1bM\x12");
  EXPECT_EQ(convert_macro(h.COMPRESSEDCODE, h.CTRLPREFIX), "\x1bP\x0f");
  // The literal is split because a hex escape takes every hex digit that follows, so "\x1b2" would
  // not be Esc then '2'.
  EXPECT_EQ(convert_macro(h.LPI6CODE, h.CTRLPREFIX), std::string("\x1b") + "2");
  EXPECT_EQ(convert_macro(h.LPI8CODE, h.CTRLPREFIX), std::string("\x1b") + "0");
}

// Runs each scheme test once for colour (false) and once for monochrome (true), as instantiated
// below.
class Schemes : public ::testing::TestWithParam<bool> {};

TEST_P(Schemes, EveryRoleIsAValidReadableColour) {
  const bool mono = GetParam();
  const HANDOVER h = default_handover("/start", mono);
  EXPECT_EQ(h.MONOCHROME, mono);
  for (const ColourRole& r : kColourRoles) {
    const int v = h.*(r.member);
    const std::string name = r.name;
    if (name == "exit_fg") {
      // Exit colours are plain colour numbers, not attribute bytes, so they have their own ranges.
      EXPECT_TRUE(v >= 0 && v <= 15) << name;
    } else if (name == "exit_bg") {
      EXPECT_TRUE(v >= 0 && v <= 7) << name;
    } else {
      EXPECT_TRUE(v >= 0 && v <= 255) << name;
      if (name == "hidden") {
        // Hidden text must match its background, for example BLUE on BLUE is 17, whose foreground
        // and background are both 1.
        EXPECT_EQ(attr_fg(v), attr_bg(v)) << name;
      } else {
        EXPECT_NE(attr_fg(v), attr_bg(v)) << name << " would not show";
      }
    }
  }
  EXPECT_NE(h.EXITFG, h.EXITBG);
  // The exit colours are combined as attr does it; in colour that is 7 against a reminder of 14
  // (YELLOW on BLACK).
  EXPECT_NE(h.REMINDERCOLOR, h.EXITFG + 16 * h.EXITBG);
  // Prompts are written inside message boxes, on the box's own background.
  EXPECT_EQ(attr_bg(h.PROMPTCOLOR), attr_bg(h.BOXCOLOR));
  EXPECT_EQ(h.BOXDRAWCOLOR, h.BOXCOLOR);
  EXPECT_EQ(h.ERASECOLOR, h.LABELCOLOR);
}

INSTANTIATE_TEST_SUITE_P(ColourAndMono, Schemes, ::testing::Bool());

TEST(Defaults, TheTwoSchemesDiffer) {
  const HANDOVER colour = default_handover("/start", false);
  const HANDOVER mono = default_handover("/start", true);
  int differing = 0;
  for (const ColourRole& r : kColourRoles) differing += colour.*(r.member) != mono.*(r.member);
  EXPECT_GT(differing, 5);
  // attr(LIGHTGREY, BLUE) is 7 + 16 = 23, and bits 4 to 6 of 23 give 1; the monochrome label, 7,
  // gives 0.
  EXPECT_EQ(attr_bg(colour.LABELCOLOR), 1) << "cards and text on blue";
  EXPECT_EQ(attr_bg(mono.LABELCOLOR), 0);
}

TEST(Defaults, StartTheSuiteAtTheDataDriveDialog) {
  const HANDOVER h = default_handover("/home/me/data", false);
  EXPECT_TRUE(h.STARTMARK);
  EXPECT_FALSE(h.DBOPEN);
  EXPECT_FALSE(h.CREATEREQ);
  EXPECT_FALSE(h.LISTREQ);
  EXPECT_EQ(h.LASTSORTFIELD, -1);
  // MACROCOUNT is taken from MACROSLOTS, so this pins that constant to 9.
  EXPECT_EQ(h.MACROCOUNT, 9);
  EXPECT_TRUE(h.RETURNPROG.empty());
  // C: is exactly the directory passed in, with nothing appended, and Z: is always the root.
  EXPECT_EQ(h.DRIVES, (std::vector<std::string>{"C=/home/me/data", "Z=/"}));
  EXPECT_EQ(h.CURDRIVE, "C");
  // Any printer entry must leave both file and argv empty so that output goes to the LPTn.PRN
  // file.
  for (const PrinterSink& p : h.PRINTERS) {
    EXPECT_TRUE(p.file.empty() && p.argv.empty()) << "LPTn.PRN in the data directory";
  }
  EXPECT_TRUE(h.SERIALDEVICES.empty());
}

TEST(Defaults, TextsFitWhereTheyAreShown) {
  const HANDOVER h = default_handover("/start", false);
  EXPECT_LE(h.TITLELINE.size(), 15u) << "inside the main menu's clock box";
  // The tightest place: "When printer is ready" and the suffix inside a 50-wide box.
  EXPECT_LE(h.MSGSUFFIX.size(), 23u);
  EXPECT_FALSE(h.MSGSUFFIX.empty());
  // The default is 5; the test only demands a lower bound of 2.
  EXPECT_GE(h.SAVEINTERVAL, 2);
  EXPECT_EQ(h.FILLCHAR, 250);
  EXPECT_EQ(h.LINECHAR, 32);
}

TEST(Defaults, CharacterClassesCannotForgeADeletedRecord) {
  const HANDOVER h = default_handover("/start", false);
  EXPECT_EQ(h.DELMARK, '~');
  EXPECT_EQ(h.DIGITS, "0123456789");
  for (const std::string* cls : {&h.LETTERS, &h.DIGITS, &h.NAMECHARS, &h.PUNCTUATION}) {
    // DELMARK is compared as a char, because the class strings hold chars.
    EXPECT_EQ(cls->find(static_cast<char>(h.DELMARK)), std::string::npos) << *cls;
    // A class holds no character twice: the set drops duplicates, so its size would then fall
    // below the string's.
    EXPECT_EQ(std::set<char>(cls->begin(), cls->end()).size(), cls->size()) << *cls;
  }
  // Editors add comma, double quote and blank themselves where they allow them.
  EXPECT_EQ(h.PUNCTUATION.find_first_of(",\" "), std::string::npos);
}

TEST(Defaults, LettersTakeTheAccentedOnesNamesOnlyAToZ) {
  const HANDOVER h = default_handover("/start", false);
  // The bytes are code page positions, as the trailing comment names them; each must appear in
  // LETTERS.
  for (const char c : {'\x89', '\x8F', '\x94', '\x82', '\xA4', '\x87', '\xE1'})  // ë Å ö é ñ ç ß
    EXPECT_NE(h.LETTERS.find(c), std::string::npos) << int(static_cast<unsigned char>(c));
  EXPECT_EQ(name_letters(h), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

TEST(Defaults, SubFunctionCodesAreDistinctWithinEachProgram) {
  const HANDOVER h = default_handover("/start", false);
  EXPECT_NE(h.SUBF_CHANGE, 0) << "0 asks tc-def to define a new database";
  // The three codes go to one program, so the set must keep all three, and none may be 0.
  const std::set<int> exp{h.SUBF_IMPORT, h.SUBF_EXPORT, h.SUBF_CLONE};
  EXPECT_EQ(exp.size(), 3u);
  EXPECT_EQ(exp.count(0), 0u) << "0 is the plain import/export menu";
  EXPECT_EQ(std::set<int>(h.SUBF_SEARCH.begin(), h.SUBF_SEARCH.end()).size(), 4u);
  EXPECT_EQ(std::set<int>(h.SUBF_SEARCH.begin(), h.SUBF_SEARCH.end()).count(0), 0u);
}

}  // namespace
}  // namespace tc
