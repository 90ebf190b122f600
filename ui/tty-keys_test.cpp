// Tests of the terminal key decoder: tables of bytes and the keys they make, and the escape delay.
#include "ui/tty-keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "ui/keys.h"

namespace tc {
namespace {

// Turns a keystroke back into one key code, undoing raw_key_for_code. A nonzero character stands
// for itself; character 0 maps to EXT plus the scan code, so Ctrl-@ comes back as EXT + 3.
int code_of(RawKey k) { return k.ch != 0 ? k.ch : key::EXT + k.scan; }

// Everything the bytes make when they arrive at once and the escape delay is then left to pass.
std::vector<int> decode(const std::string& bytes, TtyKeys& keys) {
  std::vector<int> out;
  // Everything arrives at time 0, so every complete sequence is decoded at once and only an
  // unfinished tail waits.
  keys.feed(bytes, 0);
  // A time of 1000 is well past the default delay of 100. The first next() therefore settles any
  // leftover, such as a lone Esc or an unfinished CSI.
  RawKey k;
  while (keys.next(k, 1000)) out.push_back(code_of(k));
  return out;
}

// Each case gets a fresh decoder, so no added sequence and no pending bytes carry over from the
// case before.
std::vector<int> decode(const std::string& bytes) {
  TtyKeys keys;
  return decode(bytes, keys);
}

// Each case's bytes arrive together and are then settled. Its codes list, in order, every key that
// comes out, and its label names the case when it fails.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<int> codes;
};

using namespace key;

// Some traced outcomes. "\x1b[?1;2c" and "\x1b[<0;10;5M" are missing from the table, and
// generic_csi rejects '?' and '<', so both vanish. "\x1b[M" consumes three raw bytes. "\x1b[1;9R"
// carries the meta bit and gives Alt-F3. "97:65:97;4u" ignores the sub-parameters and treats
// Shift+Alt as Alt-A. In "\xc3a", 'a' is not a continuation byte, so only \xc3 is dropped.
// "\x1b\x1b[A" is dropped because Alt-Up has no code. In "\x1b[1\x03", 0x03 breaks off the
// sequence and then stands alone as Ctrl-C.
const Case kCases[] = {
    {"letters", "aZ", {'a', 'Z'}},
    {"Enter is CR", "\r", {13}},
    {"LF stays Ctrl-J", "\n", {10}},
    {"DEL is Backspace", "\x7f", {8}},
    {"BS is Backspace", "\b", {8}},
    {"Tab", "\t", {9}},
    {"Ctrl-S and Ctrl-Q are keys", "\x13\x11", {19, 17}},
    {"Ctrl-C is a key", "\x03", {3}},
    {"Ctrl-Z", "\x1a", {26}},
    {"Ctrl-backslash", "\x1c", {28}},
    {"Ctrl-@", std::string("\0", 1), {EXT + 3}},
    {"lone Esc", "\x1b", {27}},
    {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {UP, DOWN, RIGHT, LEFT}},
    {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {UP, DOWN, RIGHT, LEFT}},
    {"xterm Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {HOME, END, HOME, END}},
    {"VT220 Home End", "\x1b[1~\x1b[4~", {HOME, END}},
    {"rxvt Home End", "\x1b[7~\x1b[8~", {HOME, END}},
    {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {INS, DEL, PGUP, PGDN}},
    {"SS3 F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {315, 316, 317, 318}},
    {"VT220 F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {315, 316, 317, 318}},
    {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {315, 316, 317, 318, 319}},
    {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {319, 320, 321, 322, 323, 324}},
    {"F11 F12", "\x1b[23~\x1b[24~", {F11, F12}},
    {"Shift-F keys", "\x1b[1;2P\x1b[15;2~\x1b[21;2~\x1bO2Q", {340, 344, 349, 341}},
    {"Ctrl-F keys", "\x1b[1;5P\x1b[1;5S\x1b[21;5~", {350, 353, 359}},
    {"Alt-F keys", "\x1b[1;3P\x1b[21;3~\x1b[1;9R", {360, 369, 362}},
    {"Ctrl wins over Shift, Alt over Ctrl", "\x1b[1;6Q\x1b[1;7Q", {351, 361}},
    {"Ctrl cursor keys",
     "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
     {371, 372, 375, 373, 388, 374}},
    {"rxvt Ctrl keys", "\x1bOd\x1bOc\x1b[7^\x1b[8^\x1b[5^\x1b[6^", {371, 372, 375, 373, 388, 374}},
    {"Shift cursor keys are plain", "\x1b[1;2A\x1b[a\x1b[3;2~\x1b[3$", {UP, UP, DEL, DEL}},
    {"Shift-Tab", "\x1b[Z", {SHIFT_TAB}},
    {"keypad in application mode", "\x1bOp\x1bOy\x1bOM\x1bOk", {'0', '9', 13, '+'}},
    {"keys without a PC code vanish", "\x1b[1;5A\x1b[1;3B\x1b[23;2~\x1b[2;5~\x1bOa", {}},
    {"unknown sequences vanish whole", "\x1b[99~x\x1b[?1;2cy\x1b[200~z\x1b[I", {'x', 'y', 'z'}},
    {"mouse reports vanish", "\x1b[M !!a\x1b[<0;10;5Mb", {'a', 'b'}},
    {"Alt letters either case",
     "\x1b"
     "a\x1b"
     "A\x1bq\x1bp\x1bl\x1bz\x1bm",
     {286, 286, 272, 281, 294, 300, 306}},
    {"Alt minus and equals", "\x1b-\x1b=", {386, 387}},
    {"Esc digit is an F key",
     "\x1b"
     "1\x1b"
     "5\x1b"
     "9\x1b"
     "0",
     {315, 319, 323, 324}},
    {"Alt with other characters has no code", "\x1b,\x1b\r\x1b\xc3\xa9x", {'x'}},
    {"CSI u Alt letters and digits",
     "\x1b[97;3u\x1b[65;4u\x1b[49;3u\x1b[48;3u\x1b[45;3u\x1b[61;3u",
     {286, 286, 376, 385, 386, 387}},
    {"modifyOtherKeys Alt", "\x1b[27;3;49~\x1b[27;3;122~", {376, 300}},
    {"CSI u other keys",
     "\x1b[97;5u\x1b[9;2u\x1b[13u\x1b[27u\x1b[127u\x1b[97u\x1b[97;2u\x1b[233u",
     {1, SHIFT_TAB, 13, 27, 8, 'a', 'A', 130}},
    {"CSI u key releases vanish", "\x1b[97;3:3u", {}},
    {"CSI u with alternate keys", "\x1b[97:65:97;4u\x1b[97;3:1u", {286, 286}},
    {"UTF-8 to code page 437", "\xc3\xa9\xe2\x96\x91\xc2\xa0\xc3\x87", {130, 176, 255, 128}},
    {"accented letters and sharp s or beta", "ëÅöéñçßβ", {137, 143, 148, 130, 164, 135, 225, 225}},
    {"UTF-8 without a code is ignored", "\xe2\x82\xac\xf0\x9f\x98\x80x", {'x'}},
    {"glyphs of control codes are not keys", "\xe2\x98\xba\xe2\x8c\x82", {}},
    {"malformed UTF-8 is dropped",
     "\xff\xc0\x80\xc3"
     "a\xed\xa0\x80"
     "b",
     {'a', 'b'}},
    {"keys in a row", "ab\x1b[Ac\x1bOPd", {'a', 'b', UP, 'c', 315, 'd'}},
    {"two Escs", "\x1b\x1b", {27, 27}},
    {"Esc before a sequence is Alt", "\x1b\x1bOP\x1b\x1b[21~\x1b\x1b[A", {360, 369}},
    {"Esc Esc letter", "\x1b\x1bx", {27, alt('X')}},
    {"Esc O alone is Alt-O", "\x1bO", {alt('O')}},
    {"Esc O before a non-final is Alt-O", "\x1bO\r", {alt('O'), 13}},
    {"unfinished sequences vanish", "\x1b[1;5", {}},
    {"a broken sequence leaves the rest", "\x1b[1\x03", {3}},
};

TEST(TtyKeysTest, DecodesTheTable) {
  // The case's label goes out with any mismatch, so a failing row names itself.
  for (const Case& c : kCases) EXPECT_EQ(decode(c.bytes), c.codes) << c.what;
}

// The constructor fills a map entry by entry, so a repeated sequence would silently take the code
// of the later entry. This checks that the generated CSI and SS3 forms never collide with each
// other or with the fixed list. substr(1) drops the ESC so the message prints readably.
TEST(TtyKeysTest, BuiltinTableHasNoDuplicateSequences) {
  std::set<std::string> seen;
  for (const KeySequence& s : builtin_key_sequences())
    EXPECT_TRUE(seen.insert(s.bytes).second) << "duplicate " << s.bytes.substr(1);
}

TEST(TtyKeysTest, ExtendedKeysComeAsCharacterZeroAndScanCode) {
  RawKey up = raw_key_for_code(UP);
  EXPECT_EQ(up.ch, 0);
  // UP is EXT plus scan 72, so it comes out as character 0 with scan 72.
  EXPECT_EQ(up.scan, 72);
  RawKey a = raw_key_for_code('a');
  EXPECT_EQ(a.ch, 'a');
  TtyKeys keys;
  // The sequence is complete, so next() can return it at time 0 without waiting out any delay. Its
  // code 360 arrives as scan 360 - 256.
  keys.feed("\x1b[1;3P", 0);
  RawKey k;
  ASSERT_TRUE(keys.next(k, 0));
  EXPECT_EQ(k.ch, 0);
  EXPECT_EQ(k.scan, 360 - 256);
}

TEST(TtyKeysTest, AddedSequencesExtendAndOverrideTheTable) {
  TtyKeys keys;
  // "\x1b[25~" is beyond the built-in tilde numbers, so it becomes a new key. Code 0 on "\x1b[A"
  // makes lookup answer -1, which swallows Up, while "\x1b[B" keeps its built-in meaning.
  keys.add_sequence("\x1b[25~", SHIFT_F1 + 2);
  keys.add_sequence("\x1b[A", 0);
  EXPECT_EQ(decode("\x1b[25~\x1b[A\x1b[B", keys), (std::vector<int>{SHIFT_F1 + 2, DOWN}));
}

// One arrival of bytes at a time, or a look for keys at a time (bytes empty).
struct Event {
  // When the bytes arrive or the decoder is polled, in milliseconds on the decoder's clock.
  int64_t at;
  std::string bytes;
};

// Feeds each event's bytes at its time, then drains every key available at that time. An event
// with no bytes only polls, which lets a pending sequence settle once its delay has passed.
std::vector<int> run(const std::vector<Event>& events, int delay) {
  TtyKeys keys(delay);
  std::vector<int> out;
  RawKey k;
  for (const Event& e : events) {
    if (!e.bytes.empty()) keys.feed(e.bytes, e.at);
    while (keys.next(k, e.at)) out.push_back(code_of(k));
  }
  return out;
}

// With a delay of 25, an Esc from time 0 settles when now - 0 >= 25. At 24 nothing comes out and
// at 25 it does. An "a" at 10 still joins it as Alt-A, but an "a" at 30 first lets the Esc settle
// and then stands alone.
TEST(TtyKeysTest, TimingDecidesBetweenEscAndAlt) {
  EXPECT_EQ(run({{0, "\x1b"}, {24, ""}}, 25), std::vector<int>{})
      << "Esc held back within the delay";
  EXPECT_EQ(run({{0, "\x1b"}, {25, ""}}, 25), std::vector<int>{27});
  EXPECT_EQ(run({{0, "\x1b"}, {10, "a"}}, 25), std::vector<int>{alt('A')});
  EXPECT_EQ(run({{0, "\x1b"}, {30, "a"}}, 25), (std::vector<int>{27, 'a'}))
      << "late byte is its own key";
  EXPECT_EQ(run({{0, "\x1b"}, {60, "a"}}, 100), std::vector<int>{alt('A')}) << "longer delay";
  EXPECT_EQ(run({{0, "\x1b["}, {10, "A"}}, 25), std::vector<int>{UP})
      << "sequence split in two reads";
  // The clock stays at 0, because feed restarts it only when all earlier bytes were consumed. At
  // 20 just 20 ms have passed, so "D" still completes Ctrl-Left.
  EXPECT_EQ(run({{0, "\x1b[1;"}, {10, "5"}, {20, "D"}}, 25), std::vector<int>{CTRL_LEFT});
  EXPECT_EQ(run({{0, "\x1b[1;"}, {40, ""}}, 25), std::vector<int>{})
      << "unfinished sequence dropped";
  EXPECT_EQ(run({{0, "\xc3"}, {5, "\xa9"}}, 25), std::vector<int>{130});
  EXPECT_EQ(run({{0, "\x1b"}, {0, "0"}}, 25), std::vector<int>{F10});
}

// A network link may deliver the two bytes of an Alt key well apart; Esc alone must still answer
// within about a tenth of a second.
TEST(TtyKeysTest, DefaultDelayKeepsAnAltKeyWholeOverASlowLink) {
  // The default is 100. Bytes 40 and 80 ms after the Esc are still within 100 ms of its arrival,
  // so they join it. A poll at exactly 100 settles the lone Esc.
  const int d = TtyKeys().escape_delay_ms();
  EXPECT_EQ(run({{0, "\x1b"}, {40, "m"}}, d), std::vector<int>{alt('M')});
  EXPECT_EQ(run({{0, "\x1b"}, {40, "["}, {80, "A"}}, d), std::vector<int>{UP});
  EXPECT_EQ(run({{0, "\x1b"}, {100, ""}}, d), std::vector<int>{27}) << "Esc alone";
}

TEST(TtyKeysTest, KeysBeforeAPendingEscAreDeliveredAtOnce) {
  TtyKeys keys(25);
  RawKey k;
  // "a" and Up are delivered at once; only the trailing Esc waits. The clock starts at 0 because
  // all bytes fed before it were consumed.
  keys.feed("a\x1b[A\x1b", 0);
  ASSERT_TRUE(keys.next(k, 0));
  EXPECT_EQ(code_of(k), 'a');
  ASSERT_TRUE(keys.next(k, 0));
  EXPECT_EQ(code_of(k), UP);
  EXPECT_FALSE(keys.ready(0));
  EXPECT_EQ(keys.ms_until_settled(0), 25);
  // At 20 the Esc is not yet due, so "[B" joins it to make Down and the buffer empties, leaving
  // -1.
  keys.feed("[B", 20);
  ASSERT_TRUE(keys.next(k, 20));
  EXPECT_EQ(code_of(k), DOWN);
  EXPECT_EQ(keys.ms_until_settled(20), -1);
}

TEST(TtyKeysTest, TheDelayRunsFromTheArrivalOfTheEsc) {
  TtyKeys keys(25);
  keys.feed("x", 0);
  // "x" was already decoded, so the buffer is empty when the Esc arrives and its clock starts at
  // 20. Remaining at 40 is 20 + 25 - 40 = 5.
  keys.feed("\x1b", 20);
  EXPECT_EQ(keys.ms_until_settled(40), 5);
  RawKey k;
  ASSERT_TRUE(keys.next(k, 40));
  EXPECT_EQ(code_of(k), 'x');
  // At 44 only 24 ms have passed since the Esc; at 45 the 25 ms are up and it settles.
  EXPECT_FALSE(keys.next(k, 44));
  ASSERT_TRUE(keys.next(k, 45));
  EXPECT_EQ(code_of(k), 27);
}

TEST(TtyKeysTest, EscapeDelayComesFromTheEnvironment) {
  // The variable is saved so it can be put back afterwards. If it was unset before, it stays
  // unset.
  const char* old = std::getenv("ESCDELAY");
  std::string saved = old ? old : "";
  setenv("ESCDELAY", "25", 1);
  EXPECT_EQ(escape_delay_from_env(), 25);
  // strtol stops at 's', so the end pointer is not at the terminator and the default is used.
  setenv("ESCDELAY", "soon", 1);
  EXPECT_EQ(escape_delay_from_env(), TtyKeys::kDefaultEscapeDelayMs);
  unsetenv("ESCDELAY");
  EXPECT_EQ(escape_delay_from_env(), TtyKeys::kDefaultEscapeDelayMs);
  if (old) setenv("ESCDELAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace tc
