// End-to-end tests of the terminal back end, through tc-termprobe in a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/pty_session.h"

// Passed to posix_spawn so the probe gets this process's own environment.
extern char** environ;

namespace tc::e2e {
namespace {

namespace fs = std::filesystem;

std::string probe() { return program_path("tc-termprobe"); }

std::string read_file(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A scratch directory of its own for each test.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("tc-e2e-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The probe's key counter, or -1 before it is drawn.
  static int count(const PtySession& s) {
    // rfind with position 0 only matches at the start, so it tests for the prefix; the number
    // follows its 7 characters, e.g. "Count: 3" gives 3.
    std::string r = s.row(11);
    if (r.rfind("Count: ", 0) != 0) return -1;
    return std::atoi(r.c_str() + 7);
  }
  // The whole first screen has arrived: its last cell comes after the counter.
  static bool drawn(const PtySession& s, int n) {
    // Both must hold: the counter shows n and the bottom-right "#", the last cell drawn, has
    // arrived.
    return count(s) == n && s.cell(25, 80).text == "#";
  }
  static bool ready(PtySession& s) {
    return s.wait_until([&] { return drawn(s, 0); });
  }

  // Types bytes and gives the key codes the probe decoded from them.
  static std::vector<int> keys_for(PtySession& s, const std::string& bytes, int n) {
    // Waits until the counter has advanced by n from here, then parses row 9 after its 9-character
    // "History: " label and keeps the last n codes; e.g. "History: 121 328 336" with n = 2 gives
    // {328, 336}.
    int before = count(s);
    s.send(bytes);
    // An empty result on timeout makes the caller's comparison fail instead of hanging.
    if (!s.wait_until([&] { return count(s) >= before + n; })) return {};
    std::istringstream history(s.row(9).substr(9));
    std::vector<int> all;
    for (int k; history >> k;) all.push_back(k);
    // Clamping n to the list size keeps the start iterator from going before begin when fewer
    // codes were shown.
    return std::vector<int>(all.end() - std::min<long>(n, static_cast<long>(all.size())),
                            all.end());
  }

  // The probe run by a shell that records the terminal modes before and after it.
  std::vector<std::string> wrapped(const std::string& probe_args) const {
    // probe_args are spliced into the script text; before, status and after are relative names, so
    // the session must run in dir_ via in_dir().
    return {"/bin/sh", "-c",
            "stty -g >before; " + probe() + " " + probe_args + "; echo $? >status; stty -g >after"};
  }
  SessionOptions in_dir() const {
    SessionOptions o;
    o.dir = dir_.string();
    return o;
  }
  void expect_modes_restored() const {
    std::string before = read_file(dir_ / "before");
    // Checked for content so that two missing or empty files cannot pass as equal.
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before, read_file(dir_ / "after"));
  }

  fs::path dir_;
};

TEST_F(TerminalTest, ShowsCodePage437Glyphs) {
  PtySession s({probe()});
  ASSERT_TRUE(ready(s)) << s.screen_text();
  // The row is cut just after the first 'x', so the comparison covers the glyphs and nothing drawn
  // after them.
  EXPECT_EQ(s.row(2).substr(0, s.row(2).find('x') + 1), "╔═╗║╚╝┌─┐░▒▓█☺♥⌂éß \u00a0x");
  EXPECT_EQ(s.cell(25, 80).text, "#") << "the bottom right cell is written too";
  EXPECT_EQ(s.attr(25, 80), 0x2F);
}

TEST_F(TerminalTest, ShowsSixteenColoursAndBlinking) {
  PtySession s({probe()});
  ASSERT_TRUE(ready(s)) << s.screen_text();
  // fg and bg are the terminal's colour indices while attr() reads back a PC-style attribute byte,
  // so the same cell gives 11 and 4 here and 0x1E below.
  EXPECT_EQ(s.cell(3, 1).fg, 11) << "bright yellow";
  EXPECT_EQ(s.cell(3, 1).bg, 4) << "blue";
  EXPECT_EQ(s.attr(3, 1), 0x1E);
  EXPECT_EQ(s.attr(3, 2), 0x4F);
  EXPECT_EQ(s.attr(3, 3), 0x70);
  EXPECT_EQ(s.attr(3, 4), 0x8C);
  EXPECT_TRUE(s.cell(3, 4).blink);
  EXPECT_EQ(s.attr(3, 5), 0x08);
  EXPECT_EQ(s.attr(1, 40), 0x1F);
}

TEST_F(TerminalTest, EightColourTerminalsShowBrightColoursAsBold) {
  SessionOptions o;
  // With TERM=xterm only eight colours exist: the same cell's bright fg 11 comes out as 3 with
  // bold set, while attr() still reads 0x1E.
  o.term = "xterm";
  PtySession s({probe()}, o);
  ASSERT_TRUE(ready(s)) << s.screen_text();
  EXPECT_EQ(s.cell(3, 1).fg, 3);
  EXPECT_TRUE(s.cell(3, 1).bold);
  EXPECT_EQ(s.attr(3, 1), 0x1E);
  EXPECT_EQ(s.attr(3, 3), 0x70);
  EXPECT_EQ(s.attr(2, 1), 0x07);
}

TEST_F(TerminalTest, MonochromeUsesReverseAndBold) {
  SessionOptions no_color;
  // NO_COLOR in the environment and the --mono flag are both checked, by the same loop.
  no_color.env = {"NO_COLOR=1"};
  PtySession by_env({probe()}, no_color);
  PtySession by_flag({probe(), "--mono"});
  for (PtySession* s : {&by_env, &by_flag}) {
    ASSERT_TRUE(ready(*s)) << s->screen_text();
    CellInfo yellow_on_blue = s->cell(3, 1);
    // -1 means the terminal's default colour, so no colour was sent at all.
    EXPECT_EQ(yellow_on_blue.fg, -1);
    EXPECT_EQ(yellow_on_blue.bg, -1);
    EXPECT_TRUE(yellow_on_blue.reverse);
    EXPECT_TRUE(yellow_on_blue.bold);
    EXPECT_TRUE(s->cell(3, 3).reverse);
    EXPECT_FALSE(s->cell(3, 3).bold);
    EXPECT_TRUE(s->cell(3, 4).blink);
    EXPECT_FALSE(s->cell(3, 4).reverse);
    EXPECT_EQ(s->cell(3, 6).text, " ") << "grey on grey stays invisible";
    EXPECT_FALSE(s->cell(2, 1).reverse);
  }
}

TEST_F(TerminalTest, DecodesKeysAsThePcKeyboardGaveThem) {
  PtySession s({probe()});
  ASSERT_TRUE(ready(s)) << s.screen_text();
  // Esc is split from a following '1', '0' or 'a' into separate literals because a hex escape
  // would otherwise take those hex digits into its value.
  struct {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {328, 336, 333, 331}},
      {"\x1bOA\x1bOD", {328, 331}},
      {"\x1b[1;5D\x1b[1;5C\x1b[5;5~\x1b[6;5~", {371, 372, 388, 374}},
      {"\x1bOP\x1bOS\x1b[15~\x1b[21~", {315, 318, 319, 324}},
      {"\x1b[1;2P\x1b[21;5~\x1b[1;3P", {340, 359, 360}},
      {"\x1b"
       "1\x1b"
       "0",
       {315, 324}},
      {"\x1b"
       "a\x1bZ",
       {286, 300}},
      {"\x1b[27;3;49~\x1b[61;3u", {376, 387}},
      {"\xc3\xa9", {130}},
      {"\x13\x11\x03\x1a", {19, 17, 3, 26}},
      {"\r\n\x7f\t\x1b[Z", {13, 10, 8, 9, 271}},
      {"\x1b", {27}},
  };
  // keys_for compares only as many of the latest codes as each case expects, so history from
  // earlier cases does not matter.
  for (const auto& c : cases)
    EXPECT_EQ(keys_for(s, c.bytes, static_cast<int>(c.codes.size())), c.codes) << s.screen_text();
}

TEST_F(TerminalTest, CursorPositionVisibilityAndShape) {
  PtySession s({probe()});
  ASSERT_TRUE(ready(s)) << s.screen_text();
  // The cursor is placed after the first screen is drawn, so its position is polled rather than
  // read once.
  EXPECT_TRUE(s.wait_until([&] { return s.cursor().row == 20 && s.cursor().col == 10; }))
      << s.cursor().row << "," << s.cursor().col;
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_TRUE(s.wait_until([&] { return s.cursor_shape() == 2; })) << "underline";
  // The Insert key switches the probe into insert mode, which must change the cursor shape from 2
  // to 1.
  keys_for(s, "\x1b[2~", 1);
  EXPECT_TRUE(s.wait_until([&] { return s.cursor_shape() == 1; })) << "block in insert mode";
}

TEST_F(TerminalTest, BellRingsTheTerminalBell) {
  PtySession s({probe()});
  ASSERT_TRUE(ready(s)) << s.screen_text();
  // Typing BEL makes the probe ring the bell once, counted by the session.
  keys_for(s, "\x07", 1);
  EXPECT_TRUE(s.wait_until([&] { return s.bells() == 1; }));
}

TEST_F(TerminalTest, OnlyChangedCellsAreSent) {
  PtySession s({probe()});
  ASSERT_TRUE(ready(s)) << s.screen_text();
  // Pumping first lets the first screen finish, so only the key's own output is measured against
  // the 300-byte limit.
  s.pump(milliseconds(200));
  size_t before = s.output().size();
  keys_for(s, "x", 1);
  s.pump(milliseconds(200));
  EXPECT_LT(s.output().size() - before, 300u) << "a key redraws three short rows, not the screen";
}

TEST_F(TerminalTest, LargerTerminalShowsTheScreenAtTopLeft) {
  SessionOptions o;
  o.rows = 30;
  o.cols = 100;
  PtySession s({probe()}, o);
  ASSERT_TRUE(ready(s)) << s.screen_text();
  EXPECT_EQ(s.cell(25, 80).text, "#");
  // Cells outside 80x25, such as column 81 and row 26, stay blank.
  EXPECT_EQ(s.cell(1, 81).text, " ");
  EXPECT_EQ(s.row(26), std::string(100, ' '));
}

TEST_F(TerminalTest, SmallTerminalAsksToGrowAndDropsKeysTypedMeanwhile) {
  SessionOptions o;
  o.rows = 20;
  o.cols = 70;
  PtySession s({probe()}, o);
  // The message reports the pty's real size, here 70x20.
  ASSERT_TRUE(s.wait_for_text("Terminal is 70x20; Tallycrafter needs 80x25")) << s.screen_text();
  s.send("x");
  s.pump(milliseconds(300));
  // Row 11 does not start with "Count: ", so count() gives -1: the key did not reach the probe's
  // screen.
  EXPECT_EQ(count(s), -1) << "nothing drawn while too small";
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_until([&] { return drawn(s, 0); })) << s.screen_text();
  EXPECT_EQ(s.row(1).find("Terminal is"), std::string::npos);
  EXPECT_EQ(keys_for(s, "y", 1), std::vector<int>{'y'}) << "keys count again once it fits";
  // The history starts with 121, the code of the 'y' sent above, so the 'x' typed while too small
  // left no trace.
  EXPECT_EQ(s.row(9).substr(0, 13), "History: 121 ") << "the key typed meanwhile was dropped";
}

TEST_F(TerminalTest, SizeRequestKeepsWhatIsAlreadyLargeEnough) {
  // Each request keeps what already suffices: 20x70 asks for 25x80, 24x132 keeps its 132 columns,
  // and 40x60 keeps its 40 rows.
  struct {
    int rows, cols;
    const char* request;
  } cases[] = {
      {20, 70, "\x1b[8;25;80t"},
      {24, 132, "\x1b[8;25;132t"},
      {40, 60, "\x1b[8;40;80t"},
  };
  for (const auto& c : cases) {
    SessionOptions o;
    o.rows = c.rows;
    o.cols = c.cols;
    PtySession s({probe()}, o);
    ASSERT_TRUE(s.wait_for_text("Tallycrafter needs 80x25")) << s.screen_text();
    // c.request + 1 skips the Esc byte so the message prints readably.
    EXPECT_NE(s.output().find(c.request), std::string::npos)
        << c.rows << "x" << c.cols << " asks xterm to resize to " << c.request + 1;
  }
}

TEST_F(TerminalTest, AltKeyWhoseBytesArriveApartStaysAnAltKey) {
  PtySession s({probe()});
  ASSERT_TRUE(ready(s)) << s.screen_text();
  // A network link may deliver the Esc and the letter of one Alt key 40 ms apart.
  s.send("\x1b");
  // The 40 ms gap must not split the key: one code, 306, is expected rather than 27 followed by
  // 'm'.
  s.pump(milliseconds(40));
  EXPECT_EQ(keys_for(s, "m", 1), std::vector<int>{306}) << s.screen_text();
}

TEST_F(TerminalTest, TerminalModesAreRestoredAtExit) {
  PtySession s(wrapped(""), in_dir());
  ASSERT_TRUE(ready(s)) << s.screen_text();
  // q ends the probe normally.
  s.send("q");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(read_file(dir_ / "status"), "0\n");
  expect_modes_restored();
}

TEST_F(TerminalTest, TermSignalRestoresTheTerminalAndEndsByTheSignal) {
  PtySession s(wrapped(""), in_dir());
  ASSERT_TRUE(ready(s)) << s.screen_text();
  // The session's own pid is the wrapping shell's, so the probe's pid is read from row 5, after a
  // 4-character prefix.
  int pid = std::atoi(s.row(5).c_str() + 4);
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  ASSERT_TRUE(s.wait_exit().has_value());
  // A shell reports a child ended by a signal as 128 plus its number, e.g. 143 for SIGTERM (15).
  EXPECT_EQ(read_file(dir_ / "status"), std::to_string(128 + SIGTERM) + "\n");
  expect_modes_restored();
}

TEST_F(TerminalTest, CrashRestoresTheTerminalAndEndsByTheSignal) {
  PtySession s(wrapped("--crash"), in_dir());
  ASSERT_TRUE(ready(s)) << s.screen_text();
  // With --crash the '!' key must end the probe by SIGSEGV, as the status check expects.
  s.send("!");
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_EQ(read_file(dir_ / "status"), std::to_string(128 + SIGSEGV) + "\n");
  expect_modes_restored();
}

TEST_F(TerminalTest, ClosedTerminalEndsTheProgram) {
  PtySession plain({probe()});
  // With SIGHUP ignored the program learns of the loss from its input instead.
  PtySession nohup({"/bin/sh", "-c", "trap '' HUP; exec " + probe()});
  for (PtySession* s : {&plain, &nohup}) {
    ASSERT_TRUE(ready(*s)) << s->screen_text();
    s->hang_up();
    auto status = s->wait_exit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGHUP);
  }
}

TEST_F(TerminalTest, ShellRunsInTheDirectoryAndTheScreenComesBack) {
  fs::path work = dir_ / "work";
  fs::create_directories(work);
  SessionOptions o = in_dir();
  // SHELL picks the shell the probe runs, and PS1 gives it a prompt the test can wait for.
  o.env = {"SHELL=/bin/sh", "PS1=probe-shell$ "};
  PtySession s(wrapped("--shell " + work.string()), o);
  ASSERT_TRUE(ready(s)) << s.screen_text();
  s.send("!");
  // Typing before the prompt would race the shell's switch of the terminal modes.
  ASSERT_TRUE(s.wait_for_text("probe-shell$ ")) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("terminal probe"), std::string::npos)
      << "the normal screen is back";
  s.send("pwd >" + (dir_ / "pwd").string() + "; stty -g >" + (dir_ / "inside").string() +
         "; exit\r");
  // The count of 1 shows the probe has redrawn with the '!' counted, after the shell wrote its
  // modes and exited.
  ASSERT_TRUE(s.wait_until([&] { return fs::exists(dir_ / "inside") && drawn(s, 1); }))
      << s.screen_text();
  EXPECT_EQ(read_file(dir_ / "pwd"), work.string() + "\n");
  // Inside the shell the terminal had the user's modes from before the probe started, not the
  // probe's raw ones.
  EXPECT_EQ(read_file(dir_ / "inside"), read_file(dir_ / "before"))
      << "the shell gets the user's modes";
  // An arrow key decoding to one code shows the probe is back in its own key mode.
  EXPECT_EQ(keys_for(s, "\x1b[A", 1), std::vector<int>{328}) << "raw mode again";
  s.send("q");
  ASSERT_TRUE(s.wait_exit().has_value());
  expect_modes_restored();
}

TEST_F(TerminalTest, DumbTerminalIsRefusedWithOneMessage) {
  SessionOptions o;
  o.term = "dumb";
  PtySession s({probe()}, o);
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 2);
  // find returning 0 means the message is the first thing on screen; the blank row 2 shows nothing
  // else was written.
  EXPECT_EQ(s.screen_text().find("tc-termprobe: the terminal \"dumb\" cannot move the cursor\n"),
            0u)
      << s.screen_text();
  EXPECT_EQ(s.row(2), std::string(80, ' '));
}

TEST_F(TerminalTest, InputNotATerminalIsRefusedWithOneMessage) {
  // A pipe catches standard error while standard input is /dev/null, so the probe sees no
  // terminal.
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child closes the read end; with the parent's write end closed below, read gets end-of-file
  // once the probe exits.
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::string path = probe();
  char* argv[] = {path.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(err[1]);
  std::string message;
  char buf[256];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
    message.append(buf, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  // Reaped only after its output has been read to the end, so the status is that of the finished
  // probe.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(message, "tc-termprobe: standard input is not a terminal\n");
}

TEST_F(TerminalTest, IdleProgramUsesNoProcessor) {
  PtySession s({probe()});
  ASSERT_TRUE(ready(s)) << s.screen_text();
  double start = s.cpu_seconds();
  // Two idle seconds must cost under 0.1 s of CPU, which rules out polling for keys in a loop.
  s.pump(milliseconds(2000));
  EXPECT_LT(s.cpu_seconds() - start, 0.1) << "waiting for a key must block, not spin";
}

}  // namespace
}  // namespace tc::e2e
