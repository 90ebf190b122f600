// GETINKEY, the key-name notation and macro recording, driven by scripted keys.
#include "ui/getinkey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "common/handover.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "ui/allsubs.h"
#include "ui/key-roles.h"
#include "ui/keys.h"

namespace tc {
namespace {

using namespace std::string_literals;

// The suite's default key table and colours, as the start-up program hands them over.
HANDOVER suite_handover() {
  HANDOVER ho;
  // Fills every KEY_* role and sets CTRLPREFIX to "^", the prefix the key-name tests also pass.
  set_default_key_roles(ho);
  // The recording box is checked to appear in CLOCKCOLOR while BOXDRAWCOLOR and SHADOWON keep
  // these values, so the colours are chosen to differ.
  ho.CLOCKCOLOR = 0x3F;
  ho.BOXDRAWCOLOR = 0x4F;
  ho.SHADOWCOLOR = 0x08;
  ho.SHADOWON = true;
  ho.BOXFRAME = true;
  ho.LINECHAR = ' ';
  // Recording clicks and beeps are counted only when sound is on; RecordingIsSilentWhenSoundIsOff
  // turns it off.
  ho.SOUNDON = true;
  // Drive C maps to /data in the in-memory files, so DATAPATH "C:\" puts SCREEN.DMP at
  // /data/SCREEN.DMP, and "C:\sub\" resolves to /data/SUB.
  ho.DRIVES = {"C=/data"};
  ho.DATAPATH = "C:\\";
  return ho;
}

// Keys listed in `later` arrive only when the program waits, after the screen has been seen.
class SnapConsole : public HeadlessConsole {
 public:
  // Each wait first records the screen, so a test can see a box or notice that is taken away again
  // before the read returns; then one held-back key is released to end that wait.
  void wait_input(int max_ms) override {
    snaps.push_back(screen_);
    if (!later.empty()) {
      keys.push_back(later.front());
      later.pop_front();
    }
    HeadlessConsole::wait_input(max_ms);
  }
  // Codes of 256 and up go in extended form with a 0 character and code - 256 as scan code: F1
  // (315) becomes {0, 59}.
  void press_later(int code) {
    later.push_back(code >= 256 ? RawKey{0, static_cast<uint8_t>(code - 256)}
                                : RawKey{static_cast<uint8_t>(code), 0});
  }
  std::vector<Screen> snaps;
  std::deque<RawKey> later;
};

class GetinkeyTest : public ::testing::Test {
 protected:
  // The members are declared in the order ho, con, mem, fs, ui, so each is built before the one
  // that uses it; /data must exist for drive C to hold files.
  GetinkeyTest() : ho(suite_handover()), fs(mem), ui(ho, con, fs) { mem.mkdirs("/data"); }

  // Every key delivered until the script, the typeahead and the queue are all used up.
  std::vector<int> drain() {
    std::vector<int> out;
    // Runs until all three key sources are empty; reads that give 0, such as a swallowed Esc or a
    // runaway macro, add nothing to the result.
    while (!con.keys.empty() || !ui.kb.KEYQUEUE.empty() || !ui.kb.typeahead.empty())
      if (int k = GETINKEY(ui)) out.push_back(k);
    return out;
  }
  void set_macro(int slot, const std::string& text) {
    ho.MACROTEXT[slot] = text;
    // Slot n is triggered by code 314 + n, which is key::fkey(n): slot 1 gets F1 (315).
    ho.MACROKEY[slot] = static_cast<int16_t>(314 + slot);
  }
  int beeps() const { return con.bells; }
  int clicks() const {
    int n = 0;
    // Only a tone of exactly 500 Hz for 0.2 ticks counts as a click; the 700 Hz tone of a failed
    // dump, for one, does not.
    for (const auto& t : con.tones) n += (t.hz == 500 && t.ticks == 0.2);
    return n;
  }

  HANDOVER ho;
  SnapConsole con;
  MemFileSystem mem;
  FaultyFiles fs;
  Ui ui;
};

// The key codes that typing s would deliver, one per character.
std::vector<int> codes(const std::string& s) { return {s.begin(), s.end()}; }

// Names match in either case and with blanks round them, a blank may stand for the hyphen, and
// decimal numbers up to 511 give themselves, leading zeros and all ("0065" gives 65).
TEST(KeyNotation, NamesGiveTheirCodes) {
  struct Case {
    const char* name;
    int code;
  };
  // CTRL-x gives x's code minus 64: '@' gives 0, '[' gives 27; ALT-1 to ALT-= run 376-387 and
  // ALT-F5 is 360 + 4.
  const Case cases[] = {
      {"ENTER", 13},   {" enter ", 13},   {"RETURN", 13},     {"CR", 13},         {"ESC", 27},
      {"Escape", 27},  {"PGUP", 329},     {"PGDN", 337},      {"PAGE DOWN", 337}, {"page up", 329},
      {"TAB", 9},      {"BTAB", 271},     {"SHIFT-TAB", 271}, {"HOME", 327},      {"END", 335},
      {"UP", 328},     {"DOWN", 336},     {"RIGHT", 333},     {"LEFT", 331},      {"DELETE", 339},
      {"INSERT", 338}, {"BS", 8},         {"BACKSPACE", 8},   {"BELL", 7},        {"BEEP", 7},
      {"LF", 10},      {"LINEFEED", 10},  {"FF", 12},         {"FORMFEED", 12},   {"NUL", 0},
      {"SOH", 1},      {"RS", 30},        {"SI", 15},         {"SO", 14},         {"}", 125},
      {"ALT-A", 286},  {"alt-q", 272},    {"ALT M", 306},     {"ALT-1", 376},     {"ALT-0", 385},
      {"ALT--", 386},  {"ALT-=", 387},    {"CTRL-A", 1},      {"ctrl-z", 26},     {"CTRL-@", 0},
      {"CTRL-[", 27},  {"CTRL-_", 31},    {"^A", 1},          {"^[", 27},         {"F1", 315},
      {"F10", 324},    {"SHIFT-F1", 340}, {"CTRL-F10", 359},  {"ALT-F5", 364},    {"13", 13},
      {"0", 0},        {"511", 511},      {"0065", 65},
  };
  for (const Case& c : cases) EXPECT_EQ(key_for_name(c.name, "^"), c.code) << c.name;
}

// Refused: numbers above 511, F0 and F11, a lone letter or prefix, and names with extra
// characters.
TEST(KeyNotation, UnknownNamesAreRefused) {
  for (const char* name : {"", "   ", "512", "99999999", "XYZ", "UPX", "BSX", "F0", "F11", "ALT-!",
                           "CTRL-a1", "A", "^", "ALT", "SHIFT-F11", "PAGE LEFT"})
    EXPECT_EQ(key_for_name(name, "^"), -1) << '"' << name << '"';
  // With no prefix set, "^A" is refused; with "#", "#A" is Ctrl-A, so the caret counts only as the
  // configured prefix.
  EXPECT_EQ(key_for_name("^A", ""), -1);
  EXPECT_EQ(key_for_name("#A", "#"), 1);
}

// Printable characters stand for themselves, except '}', which a macro would type as Enter; other
// codes get a bracketed name, or their decimal number when they have none, as 375 and 386 do.
TEST(KeyNotation, RecordingNamesKeys) {
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {
      {125, "<}>"},        {'A', "A"},        {' ', " "},        {'<', "<"},
      {254, "\xFE"},       {7, "<BELL>"},     {8, "<BS>"},       {9, "<TAB>"},
      {10, "<LF>"},        {12, "<FF>"},      {13, "<ENTER>"},   {27, "<ESC>"},
      {1, "<CTRL-A>"},     {26, "<CTRL-Z>"},  {31, "<CTRL-_>"},  {286, "<ALT-A>"},
      {272, "<ALT-Q>"},    {306, "<ALT-M>"},  {376, "<ALT-1>"},  {385, "<ALT-0>"},
      {386, "<386>"},      {315, "<F1>"},     {324, "<F10>"},    {340, "<SHIFT-F1>"},
      {359, "<CTRL-F10>"}, {360, "<ALT-F1>"}, {339, "<DELETE>"}, {336, "<DOWN>"},
      {335, "<END>"},      {327, "<HOME>"},   {338, "<INSERT>"}, {331, "<LEFT>"},
      {337, "<PGDN>"},     {329, "<PGUP>"},   {333, "<RIGHT>"},  {271, "<SHIFT-TAB>"},
      {328, "<UP>"},       {375, "<375>"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_name(c.code), c.name) << c.code;
}

TEST(KeyNotation, EveryNamedKeyConvertsBackToItsBytes) {
  // For each code 1-511 the recorded name converts back to what the key sends: one byte below 256,
  // otherwise a 0 byte then code - 256; code 0 is not covered.
  for (int code = 1; code <= 511; ++code) {
    const std::string want = code < 256 ? std::string(1, static_cast<char>(code))
                                        : std::string{'\0', static_cast<char>(code - 256)};
    EXPECT_EQ(convert_macro(key_name(code), "^"), want) << code;
  }
}

TEST(KeyNotation, MacroConversion) {
  struct Case {
    std::string text, bytes;
  };
  // A bare brace types Enter and "<}>" a brace; unknown names, numbers above 511 and unpaired
  // angle brackets stay as text; in "<<ESC>" only the second bracket starts a name; "^C" is a name
  // only inside brackets.
  const Case cases[] = {
      {"ABC}", "ABC\r"},
      {"<}>", "}"},
      {"<}>}", "}\r"},
      {"x< enter >y", "x\ry"},
      {"<F1>", "\0;"s},
      {"<ALT-A>", "\0\x1E"s},
      {"<511>", "\0\xFF"s},
      {"<xyz>", "<xyz>"},
      {"<600>", "<600>"},
      {"a<b", "a<b"},
      {"a>b", "a>b"},
      {"<<ESC>", "<\x1B"},
      {"<^C>", "\x03"},
      {"^C", "^C"},
      {"<NUL>", "\0"s},
      // The scan code of F2 is "<": it is not read again as the start of a name.
      {"<F2>1>", "\0<1>"s},
      // The scan code of Alt-6 is "}": it stays a scan code, only the text brace is Enter.
      {"<ALT-6>}", "\0}\r"s},
  };
  for (const Case& c : cases) EXPECT_EQ(convert_macro(c.text, "^"), c.bytes) << c.text;
}

TEST_F(GetinkeyTest, NoKeyGivesZero) {
  // With no key pressed, both a read and a look-ahead give 0.
  EXPECT_EQ(GETINKEY(ui), 0);
  EXPECT_EQ(GETINKEY(ui, -1), 0);
}

TEST_F(GetinkeyTest, OrdinaryAndExtendedKeysAndTheLastTwoCodes) {
  con.press('a');
  con.press(key::F1);
  EXPECT_EQ(GETINKEY(ui), 'a');
  EXPECT_EQ(GETINKEY(ui), key::F1);
  // LASTKEY and PREVKEY hold the last two codes delivered.
  EXPECT_EQ(ui.kb.LASTKEY, key::F1);
  EXPECT_EQ(ui.kb.PREVKEY, 'a');
}

TEST_F(GetinkeyTest, ControlKeysBecomeCursorKeys) {
  // Ctrl-A, D, E, F, G, S, V, X, Y and T become cursor and editing keys, Ctrl-J and Ctrl-W both
  // F10, and Ctrl-Q Esc; other control codes and extended keys pass unchanged.
  const std::pair<int, int> table[] = {
      {1, key::SHIFT_TAB},
      {4, key::RIGHT},
      {5, key::UP},
      {6, key::TAB},
      {7, key::DEL},
      {10, key::F10},
      {23, key::F10},
      {17, key::ESC},
      {19, key::LEFT},
      {22, key::INS},
      {24, key::DOWN},
      {25, key::CTRL_HOME},
      {20, key::CTRL_END},
      {2, 2},
      {8, 8},
      {13, 13},
      {11, 11},
      {key::LEFT, key::LEFT},
  };
  for (auto [in, out] : table) {
    con.press(in);
    EXPECT_EQ(GETINKEY(ui), out) << in;
  }
}

TEST_F(GetinkeyTest, MacroTypesItsKeysWithBraceAsEnter) {
  // Expands to A, B, C, Enter from the bare brace, then a brace from "<}>".
  set_macro(1, "ABC}<}>");
  con.press(key::F1);
  EXPECT_EQ(drain(), codes("ABC\r}"));
}

// Esc during a macro is swallowed (the read gives 0) and empties the rest of the queue; with no
// macro playing, the next Esc is delivered.
TEST_F(GetinkeyTest, EscStopsAPlayingMacroAndIsSwallowed) {
  set_macro(1, "ABC");
  con.press(key::F1);
  EXPECT_EQ(GETINKEY(ui), 'A');
  con.press(key::ESC);
  EXPECT_EQ(GETINKEY(ui), 0);
  EXPECT_TRUE(ui.kb.KEYQUEUE.empty());
  con.press(key::ESC);
  EXPECT_EQ(GETINKEY(ui), key::ESC);
}

// Ctrl-Q turns into Esc before the macro check, so it ends the macro the same way and leaves
// nothing behind.
TEST_F(GetinkeyTest, CtrlQStopsAMacroLikeEsc) {
  set_macro(1, "ABC");
  con.press(key::F1);
  EXPECT_EQ(GETINKEY(ui), 'A');
  con.press(17);
  EXPECT_EQ(GETINKEY(ui), 0);
  EXPECT_EQ(drain(), std::vector<int>{});
}

TEST_F(GetinkeyTest, RunawayMacroYieldsNothingAndEmptiesTheQueue) {
  // The F1 macro begins with its own trigger: the read gives 0 and the queue is emptied instead of
  // growing.
  set_macro(1, "<F1>x");
  con.press(key::F1);
  EXPECT_EQ(GETINKEY(ui), 0);
  EXPECT_TRUE(ui.kb.KEYQUEUE.empty());
  EXPECT_EQ(GETINKEY(ui), 0);
}

TEST_F(GetinkeyTest, MacroMayStartWithAnotherMacroKey) {
  // A macro beginning with another trigger plays that expansion first: F2's "y", Enter, then F1's
  // "x".
  set_macro(1, "<F2>x");
  set_macro(2, "y<ENTER>");
  con.press(key::F1);
  EXPECT_EQ(drain(), (std::vector<int>{'y', key::ENTER, 'x'}));
}

TEST_F(GetinkeyTest, KeyTypedDuringAMacroComesAfterIt) {
  set_macro(1, "AB");
  con.press(key::F1);
  // A key typed while macro keys are queued comes after all of them.
  con.press('z');
  EXPECT_EQ(drain(), codes("ABz"));
}

TEST_F(GetinkeyTest, LookAheadLeavesTheKeyForTheNextRead) {
  con.press('q');
  EXPECT_EQ(GETINKEY(ui, -1), 'q');
  EXPECT_EQ(GETINKEY(ui, -1), 'q');
  EXPECT_EQ(GETINKEY(ui), 'q');
  EXPECT_EQ(GETINKEY(ui), 0);
}

// The look-ahead reports UP as one code and leaves both UP and 'a' for the reads.
TEST_F(GetinkeyTest, LookAheadOfAnExtendedKeyFromAMacro) {
  set_macro(3, "<UP>a");
  con.press(key::fkey(3));
  EXPECT_EQ(GETINKEY(ui, -1), key::UP);
  EXPECT_EQ(drain(), (std::vector<int>{key::UP, 'a'}));
}

// Three ways a function key passes through: a slot with empty text, a key with no slot, and
// MACROSOFF.
TEST_F(GetinkeyTest, EmptyOrUnassignedSlotsAndMacrosOffPassTheKeyThrough) {
  set_macro(2, "");
  con.press(key::fkey(2));
  EXPECT_EQ(GETINKEY(ui), key::fkey(2));
  con.press(key::fkey(4));
  EXPECT_EQ(GETINKEY(ui), key::fkey(4));
  set_macro(1, "AB");
  ui.kb.MACROSOFF = true;
  con.press(key::F1);
  EXPECT_EQ(GETINKEY(ui), key::F1);
}

TEST_F(GetinkeyTest, OnlyTheFirstMacroCountSlotsAreSearched) {
  set_macro(9, "AB");
  // MACROCOUNT 8 keeps slot 9 out of the search.
  ho.MACROCOUNT = 8;
  con.press(key::fkey(9));
  EXPECT_EQ(GETINKEY(ui), key::fkey(9));
}

// KEY_PASTEREC types RECNOCLIP and KEY_PASTEFIELD types FIELDCLIP, in the order the keys came.
TEST_F(GetinkeyTest, PasteKeysTypeTheirBuffers) {
  ui.kb.RECNOCLIP = " 42";
  ui.kb.FIELDCLIP = "Smith";
  con.press(ho.KEY_PASTEREC);
  con.press(ho.KEY_PASTEFIELD);
  EXPECT_EQ(drain(), codes(" 42Smith"));
}

// With FIELDCLIP empty, the paste key comes through when pressed alone, but played from a macro
// with 'b' after it, it yields nothing.
TEST_F(GetinkeyTest, EmptyPasteBufferGivesThePasteKeyOnlyWhenNothingElseIsQueued) {
  con.press(ho.KEY_PASTEFIELD);
  EXPECT_EQ(GETINKEY(ui), ho.KEY_PASTEFIELD);
  set_macro(1, "<ALT-V>b");
  con.press(key::F1);
  EXPECT_EQ(drain(), codes("b"));
}

TEST_F(GetinkeyTest, PasteKeyInsideItsOwnBufferDoesNotLoopForEver) {
  // The paste key is 'v' and its buffer holds 'v's, so expanding would never end; the read gives 0
  // and empties the queue.
  ho.KEY_PASTEFIELD = 'v';
  ui.kb.FIELDCLIP = "vv";
  con.press('v');
  EXPECT_EQ(GETINKEY(ui), 0);
  EXPECT_TRUE(ui.kb.KEYQUEUE.empty());
}

// Alt-M waits for a function key, 'x' only beeps, F3 starts recording and clears "old", the four
// following keys are delivered and recorded with one click each, and the second Alt-M sets the
// trigger and clears RECSLOT; neither Alt-M is delivered.
TEST_F(GetinkeyTest, RecordingStartsOnAFunctionKeyAndEndsWithAltM) {
  ho.MACROTEXT[3] = "old";
  con.press(key::ALT_M);
  con.press('x');  // not a function key: beeps and is ignored
  con.press(key::fkey(3));
  con.type("ab");
  con.press(19);  // Ctrl-S acts as Left, also in the recording
  con.press(key::ENTER);
  con.press(key::ALT_M);
  EXPECT_EQ(drain(), (std::vector<int>{'a', 'b', key::LEFT, key::ENTER}));
  EXPECT_EQ(ho.MACROTEXT[3], "ab<LEFT><ENTER>");
  EXPECT_EQ(ho.MACROKEY[3], key::fkey(3));
  EXPECT_EQ(ui.kb.RECSLOT, 0);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(clicks(), 4);
}

// While recording, the slot's trigger stays 0 and its text empty; only the Alt-M that ends the
// recording sets the trigger.
TEST_F(GetinkeyTest, SlotKeepsItsTriggerUntilTheRecordingEnds) {
  con.press(key::ALT_M);
  con.press(key::fkey(5));
  EXPECT_EQ(drain(), std::vector<int>{});
  EXPECT_EQ(ui.kb.RECSLOT, 5);
  EXPECT_EQ(ho.MACROKEY[5], 0);
  EXPECT_EQ(ho.MACROTEXT[5], "");
}

// Esc at the prompt records nothing, keeps slot 1's text and leaves the next key to be delivered.
TEST_F(GetinkeyTest, EscCancelsTheWaitForAFunctionKey) {
  ho.MACROTEXT[1] = "keep";
  con.press(key::ALT_M);
  con.press(key::ESC);
  con.press('a');
  EXPECT_EQ(drain(), codes("a"));
  EXPECT_EQ(ui.kb.RECSLOT, 0);
  EXPECT_EQ(ho.MACROTEXT[1], "keep");
  EXPECT_EQ(clicks(), 0);
}

TEST_F(GetinkeyTest, RecordingBoxShowsItsTextAndIsRemovedAfterwards) {
  // Every cell gets a letter in 0x17, so any cell the box leaves changed would show.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      con.screen().put({r, c}, static_cast<uint8_t>('a' + c % 26), 0x17);
  const Screen before = con.screen();
  con.press(key::ALT_M);
  con.press_later(key::fkey(1));
  // The read takes Alt-M and the F1 that arrives in the wait, delivering neither.
  EXPECT_EQ(GETINKEY(ui), 0);
  ASSERT_FALSE(con.snaps.empty());
  const Screen& shown = con.snaps.front();
  EXPECT_EQ(shown.row_text(11).substr(21, 37), "Press Function Key to start recording");
  EXPECT_EQ(shown.at({11, 22}).attr, ho.CLOCKCOLOR);
  // Double-line corners at the top left (10, 20) and bottom right (12, 61), both in CLOCKCOLOR.
  EXPECT_EQ(shown.at({10, 20}).ch, 201);
  EXPECT_EQ(shown.at({10, 20}).attr, ho.CLOCKCOLOR);
  EXPECT_EQ(shown.at({12, 61}).ch, 188);
  // No shadow beside or under the box, though SHADOWON stays true and BOXDRAWCOLOR unchanged.
  EXPECT_EQ(shown.at({10, 62}), before.at({10, 62}));  // no shadow
  EXPECT_EQ(shown.at({13, 21}), before.at({13, 21}));
  EXPECT_TRUE(ho.SHADOWON);
  EXPECT_EQ(ho.BOXDRAWCOLOR, 0x4F);
  // Afterwards every row is restored, attributes included.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(con.screen().row_text(r), before.row_text(r));
  EXPECT_EQ(con.screen().at({11, 22}).attr, 0x17);
}

TEST_F(GetinkeyTest, RecordingEndedStaysOneSecond) {
  // A non-zero RECSLOT means slot 2 is being recorded, so this Alt-M ends it.
  ui.kb.RECSLOT = 2;
  con.press(key::ALT_M);
  EXPECT_EQ(GETINKEY(ui), 0);
  ASSERT_FALSE(con.snaps.empty());
  EXPECT_EQ(con.snaps.front().row_text(11).substr(21, 26), "           Recording ended");
  const DateTime t = con.clk.now();
  // Counted in centiseconds, 5 * 6000 + 100 is 5 minutes and 1 second.
  EXPECT_EQ(t.minute * 6000 + t.second * 100 + t.centisecond, 5 * 6000 + 100);
  EXPECT_EQ(ho.MACROKEY[2], key::fkey(2));
}

TEST_F(GetinkeyTest, ClockPassingMidnightEndsTheWaitAtOnce) {
  // The one-second wait starts 5 centiseconds before midnight; a single wait, then day 13, shows
  // it ends once the date has turned.
  con.clk.t = DateTime{2026, 12, 12, 23, 59, 59, 95};
  ui.kb.RECSLOT = 1;
  con.press(key::ALT_M);
  EXPECT_EQ(GETINKEY(ui), 0);
  EXPECT_EQ(con.snaps.size(), 1u);
  EXPECT_EQ(con.clk.now().day, 13);
}

// Keys typed while "Recording ended" stands are kept for later reads and are not recorded.
TEST_F(GetinkeyTest, KeysTypedWhileRecordingEndedIsShownAreKept) {
  ui.kb.RECSLOT = 1;
  con.press(key::ALT_M);
  con.press('k');
  con.press(key::DOWN);
  EXPECT_EQ(GETINKEY(ui), 0);
  EXPECT_EQ(drain(), (std::vector<int>{'k', key::DOWN}));
  EXPECT_EQ(ho.MACROTEXT[1], "");
}

TEST_F(GetinkeyTest, RecordingStopsGrowingAt250Characters) {
  ui.kb.RECSLOT = 4;
  ho.MACROTEXT[4] = std::string(244, 'x');
  // 244 + 7 for "<ENTER>" is 251, so Enter is refused, while "abcdef" brings the text to exactly
  // 250.
  con.press(key::ENTER);  // "<ENTER>" would make 251
  con.type("abcdef");     // exactly fills the text
  drain();
  EXPECT_EQ(ho.MACROTEXT[4], std::string(244, 'x') + "abcdef");
  con.press('g');
  drain();
  EXPECT_EQ(ho.MACROTEXT[4].size(), 250u);
  // Enter and 'g' beep as refused; all eight keys typed click, refused ones included.
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(clicks(), 8);
}

TEST_F(GetinkeyTest, RecordingTakesTypedKeysNotTheirExpansion) {
  // Recording stores the F1 that was typed, not the "hello" it expands to.
  set_macro(1, "hello");
  ui.kb.RECSLOT = 2;
  con.press(key::F1);
  EXPECT_EQ(drain(), codes("hello"));
  EXPECT_EQ(ho.MACROTEXT[2], "<F1>");
}

TEST_F(GetinkeyTest, KeyFirstSeenByALookAheadIsRecordedOnce) {
  // The look-ahead and the read see the same 'm', yet it is recorded once.
  ui.kb.RECSLOT = 2;
  con.press('m');
  EXPECT_EQ(GETINKEY(ui, -1), 'm');
  EXPECT_EQ(GETINKEY(ui), 'm');
  EXPECT_EQ(ho.MACROTEXT[2], "m");
}

TEST_F(GetinkeyTest, RecordingIsSilentWhenSoundIsOff) {
  ho.SOUNDON = false;
  ui.kb.RECSLOT = 1;
  con.press('a');
  drain();
  EXPECT_EQ(ho.MACROTEXT[1], "a");
  EXPECT_TRUE(con.tones.empty());
}

// The dump is UTF-8 text: every cell as the glyph it showed, codes 1-31 included.
TEST_F(GetinkeyTest, ScreenDumpAppendsTheScreenAndReturnsOne) {
  // "Hello" in row 1, attribute 7, to be found as the dump's first screen line.
  const std::string hello = "Hello";
  for (size_t i = 0; i < hello.size(); ++i)
    con.screen().put({1, static_cast<int>(i) + 1}, static_cast<uint8_t>(hello[i]), 7);
  con.screen().put({2, 1}, 16, 7);   // the marker of a chosen line
  con.screen().put({2, 2}, 24, 7);   // the up arrow of a key legend
  con.screen().put({2, 3}, 130, 7);  // a letter above 127
  con.screen().put({25, 79}, 201, 7);
  // Each dump line holds columns 1-79, so the 'Z' in column 80 does not appear, while the box
  // corner in column 79 does.
  con.screen().put({25, 80}, 'Z', 7);
  con.press(ho.KEY_SCREENDUMP);
  EXPECT_EQ(GETINKEY(ui), 1);
  EXPECT_EQ(ui.kb.LASTKEY, ho.KEY_SCREENDUMP);

  // A header of 70 dashes and the date, then each screen row with CR LF.
  std::string want = std::string(70, '-') + "12-12-2026\r\n";
  want += "Hello" + std::string(74, ' ') + "\r\n";
  // The three cells in UTF-8, then 76 blanks, which make 79 columns.
  want += "\xE2\x96\xBA\xE2\x86\x91\xC3\xA9" + std::string(76, ' ') + "\r\n";
  for (int r = 3; r <= 24; ++r) want += std::string(79, ' ') + "\r\n";
  want += std::string(78, ' ') + "\xE2\x95\x94\r\n";
  EXPECT_EQ(mem.get("/data/SCREEN.DMP"), want);

  // A second dump appends to the file instead of replacing it.
  con.press(ho.KEY_SCREENDUMP);
  EXPECT_EQ(GETINKEY(ui), 1);
  EXPECT_EQ(mem.get("/data/SCREEN.DMP"), want + want);
}

// The notice stands on row 24 until the next key, which it leaves for the screen below.
TEST_F(GetinkeyTest, ScreenDumpSaysWhereItWentAndKeepsTheNextKey) {
  // DATAPATH resolves to /data/DATA, which is made so the dump can be written there.
  ho.DATAPATH = "C:\\DATA\\";
  ho.VALUECOLOR = 0x1E;
  mem.mkdirs("/data/DATA");
  // Row 24 text and cursor position are set here so that their restoration can be checked.
  print_at(ui, 24, 1, "row below", 0x17);
  SETCURSOR(ui, 5, 9);
  con.press(ho.KEY_SCREENDUMP);
  // The 'x' arrives during the notice's wait, when the snapshot shows the notice.
  con.press_later('x');
  EXPECT_EQ(GETINKEY(ui), 1);
  ASSERT_EQ(con.snaps.size(), 1u);
  const std::string text = "Screen saved to C:\\DATA\\SCREEN.DMP";
  const int col = centre_col(static_cast<int>(text.size()));
  EXPECT_EQ(con.snaps[0].row_text(24).substr(static_cast<size_t>(col - 1), text.size()), text);
  EXPECT_EQ(con.snaps[0].at({24, col}).attr, ho.VALUECOLOR);
  EXPECT_EQ(con.text(24, 1, 9), "row below");
  EXPECT_EQ(con.screen().cursor, (Pos{5, 9}));
  // The key that ended the notice comes with the next read.
  EXPECT_EQ(GETINKEY(ui), 'x');
  EXPECT_TRUE(mem.exists("/data/DATA/SCREEN.DMP"));
}

TEST_F(GetinkeyTest, ScreenDumpNoticeGoesAfterTwoSecondsWithoutAKey) {
  con.press(ho.KEY_SCREENDUMP);
  EXPECT_EQ(GETINKEY(ui), 1);
  // With no key, the notice lasts until the clock's second reaches 2, in a single wait.
  EXPECT_EQ(con.clk.t.second, 2);
  EXPECT_EQ(con.snaps.size(), 1u);  // one wait, not a poll every tick
  EXPECT_EQ(con.text(24, 1, 79), std::string(79, ' '));
}

TEST_F(GetinkeyTest, ScreenDumpOnAFailingDiskBeepsAndGoesOn) {
  // Writes to SCREEN.DMP fail as disk full; the dump key still returns 1, after a 700 Hz tone.
  fs.fail_matching("", "SCREEN.DMP", ERR_DISK_FULL);
  con.press(ho.KEY_SCREENDUMP);
  EXPECT_EQ(GETINKEY(ui), 1);
  ASSERT_FALSE(con.tones.empty());
  EXPECT_EQ(con.tones.front().hz, 700);

  // An unmapped drive also just gives 1.
  ho.DATAPATH = "Q:\\";  // a drive that is not mapped
  con.press(ho.KEY_SCREENDUMP);
  EXPECT_EQ(GETINKEY(ui), 1);
}

TEST_F(GetinkeyTest, LookAheadLeavesTheScreenDumpToTheRead) {
  con.press(ho.KEY_SCREENDUMP);
  EXPECT_EQ(GETINKEY(ui, -1), ho.KEY_SCREENDUMP);
  EXPECT_FALSE(mem.exists("/data/SCREEN.DMP"));
  EXPECT_EQ(GETINKEY(ui), 1);
  EXPECT_EQ(GETINKEY(ui), 0);
  // 70 dashes, 10 date characters and CR LF make 82; each of 25 blank rows is 79 blanks plus CR
  // LF, 81.
  EXPECT_EQ(mem.get("/data/SCREEN.DMP").size(), 82u + 25u * 81u);
}

TEST_F(GetinkeyTest, ShellKeyRunsTheShellInTheDataDirectory) {
  mem.mkdirs("/data/SUB");
  // Lower-case "sub" resolves to the directory /data/SUB.
  ho.DATAPATH = "C:\\sub\\";
  con.press(ho.KEY_SHELL);
  // After the shell runs, the read returns the shell key itself.
  EXPECT_EQ(GETINKEY(ui), ho.KEY_SHELL);
  EXPECT_EQ(con.shell_dirs, std::vector<std::string>{"/data/SUB"});
}

TEST_F(GetinkeyTest, ShellKeyWithAMissingDataDirectoryBeeps) {
  // With no such directory no shell runs, a tone sounds, and the key is still returned.
  ho.DATAPATH = "C:\\GONE\\";
  con.press(ho.KEY_SHELL);
  EXPECT_EQ(GETINKEY(ui), ho.KEY_SHELL);
  EXPECT_TRUE(con.shell_dirs.empty());
  EXPECT_FALSE(con.tones.empty());
}

}  // namespace
}  // namespace tc
