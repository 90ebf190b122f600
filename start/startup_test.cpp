// The start-up flow: options, where the config comes from, exit statuses and the start of tc-main.
#include "start/startup.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/errors.h"
#include "start/tempdir_for_tests.h"

namespace tc {
namespace {

TEST(Options, Parsing) {
  // Each row gives the arguments after the program name and the Options expected, in the order
  // help, version, config, data; the empty row expects every default.
  const struct {
    std::vector<const char*> args;
    Options want;
  } good[] = {
      {{}, {}},
      {{"--help"}, {true, false, "", ""}},
      {{"-h"}, {true, false, "", ""}},
      {{"--version"}, {false, true, "", ""}},
      {{"--config", "a.toml"}, {false, false, "a.toml", ""}},
      {{"--config=b.toml", "--data", "d"}, {false, false, "b.toml", "d"}},
      {{"--data=x", "--data=y"}, {false, false, "", "y"}},
  };
  for (const auto& c : good) {
    std::vector<const char*> argv{"tallycrafter"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The program name goes first in argv, as in a real command line.
    const Options o = parse_options(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.help, c.want.help);
    EXPECT_EQ(o.version, c.want.version);
    EXPECT_EQ(o.config, c.want.config);
    EXPECT_EQ(o.data, c.want.data);
  }

  // Each bad command line must throw UsageError with exactly this message; an empty "--config="
  // value counts as missing, and a stray word is refused.
  const std::pair<std::vector<const char*>, std::string> bad[] = {
      {{"--colour"}, "unknown option '--colour'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--config"}, "option '--config' needs a value"},
      {{"--config="}, "option '--config' needs a value"},
      {{"--data"}, "option '--data' needs a value"},
      {{"--configx=a"}, "unknown option '--configx=a'"},
      {{"file.toml"}, "unexpected argument 'file.toml'"},
  };
  for (const auto& [args, message] : bad) {
    std::vector<const char*> argv{"tallycrafter"};
    argv.insert(argv.end(), args.begin(), args.end());
    try {
      parse_options(static_cast<int>(argv.size()), argv.data());
      // Reached only when parse_options accepted the line; the expected message says which case
      // slipped through.
      ADD_FAILURE() << message;
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

// Every test gets a fresh working and home directory plus fakes that record what startup_main asks
// of the machine.
class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    env.cwd = work.path();
    env.home = home.path();
    env.terminal_colours = [] { return 256; };
    // Counts calls so tests can prove the terminal was never checked.
    launcher.terminal_unusable_reason = [this] {
      ++terminal_checks;
      return terminal_reason;
    };
    // Only "tc-main" exists, and only while have_main is true.
    launcher.program_exists = [this](const std::string& p) { return p == "tc-main" && have_main; };
    launcher.program_dir = [] { return std::string("/opt/tc/bin/"); };
    // The fake exec returns instead of replacing the process, so startup_main reaches its "did not
    // start" path with exit 1 unless exec_fails makes it throw first.
    launcher.exec = [this](const HANDOVER& h, const std::string& program) {
      started = program;
      handed = h;
      if (exec_fails) throw TcError(ERR_PERMISSION, "exec", "Permission denied");
    };
  }

  int run(std::vector<const char*> args) {
    args.insert(args.begin(), "tallycrafter");
    return startup_main(static_cast<int>(args.size()), args.data(), env, launcher, out, err);
  }

  // work is the current directory and home is $HOME; both are removed with everything in them when
  // the test ends.
  TempDir work, home;
  StartEnv env;
  Launcher launcher;
  std::ostringstream out, err;
  std::string terminal_reason;
  int terminal_checks = 0;
  bool have_main = true;
  bool exec_fails = false;
  std::string started;
  HANDOVER handed;
};

TEST_F(StartupTest, HelpAndVersionExitAtOnce) {
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_NE(out.str().find("Usage: tallycrafter"), std::string::npos);
  EXPECT_NE(out.str().find("XDG_CONFIG_HOME"), std::string::npos);
  // Clears the help text so the version output is compared on its own.
  out.str("");
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out.str(), std::string("tallycrafter (Tallycrafter) ") + TC_VERSION + "\n");
  EXPECT_TRUE(err.str().empty());
  // Zero checks and no start prove help and version exit before the terminal or tc-main is
  // involved.
  EXPECT_EQ(terminal_checks, 0);
  EXPECT_TRUE(started.empty());
}

TEST_F(StartupTest, BadOptionIsExitTwo) {
  EXPECT_EQ(run({"--bogus"}), 2);
  EXPECT_EQ(err.str(),
            "tallycrafter: unknown option '--bogus'\nTry 'tallycrafter --help' for more "
            "information.\n");
  EXPECT_TRUE(started.empty());
}

TEST_F(StartupTest, BadConfigStopsBeforeTheTerminalIsTouched) {
  const std::string cfg = work.write("bad.toml", "frames = true\nsound = 'yes'\n");
  EXPECT_EQ(run({"--config", "bad.toml"}), 2);
  // The message carries the absolute path of the config file, resolved against the working
  // directory.
  EXPECT_EQ(err.str(), "tallycrafter: " + cfg + ":2: key 'sound': expected true or false\n");
  // Zero checks prove a config error stops startup before the terminal is looked at.
  EXPECT_EQ(terminal_checks, 0);
  EXPECT_TRUE(started.empty());
}

TEST_F(StartupTest, MissingConfigGivenByOptionIsExitTwo) {
  EXPECT_EQ(run({"--config", "nowhere.toml"}), 2);
  EXPECT_EQ(err.str(), "tallycrafter: " + work.path() +
                           "/nowhere.toml: cannot read: No such file or directory\n");
  EXPECT_TRUE(started.empty());
}

TEST_F(StartupTest, MissingDataDirectoryIsExitTwo) {
  EXPECT_EQ(run({"--data", "nodata"}), 2);
  EXPECT_EQ(err.str(), "tallycrafter: --data nodata: no such directory\n");
}

TEST_F(StartupTest, UnusableTerminalIsExitTwo) {
  terminal_reason = "standard output is not a terminal";
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(err.str(), "tallycrafter: standard output is not a terminal\n");
  EXPECT_TRUE(started.empty());
}

// The message joins program_dir directly with "tc-main", so the directory keeps its trailing
// slash.
TEST_F(StartupTest, MissingMainProgramIsExitOne) {
  have_main = false;
  EXPECT_EQ(run({}), 1);
  EXPECT_NE(err.str().find("/opt/tc/bin/tc-main is missing"), std::string::npos) << err.str();
  EXPECT_TRUE(started.empty());
}

TEST_F(StartupTest, FailedStartIsExitOne) {
  exec_fails = true;
  EXPECT_EQ(run({}), 1);
  EXPECT_NE(err.str().find("cannot start /opt/tc/bin/tc-main"), std::string::npos) << err.str();
}

// Writing a file inside "data" creates the directory that --data names.
TEST_F(StartupTest, StartsMainWithTheFilledHandover) {
  work.write("data/.keep", "");
  home.write(".config/tallycrafter/config.toml", "sound = false\n[drives]\nD = 'd'\n");
  // Exit 1 is expected here because the fake exec returns.
  EXPECT_EQ(run({"--data", "data"}), 1) << "the fake exec returns, which counts as a failed start";
  EXPECT_EQ(started, "tc-main");
  EXPECT_TRUE(handed.STARTMARK);
  EXPECT_FALSE(handed.SOUNDON);
  // C comes from --data, D is the file's relative 'd' resolved against the config file's
  // directory, and Z=/ is not named in the file; the list is in letter order.
  EXPECT_EQ(handed.DRIVES,
            (std::vector<std::string>{"C=" + work.path() + "/data",
                                      "D=" + home.path() + "/.config/tallycrafter/d", "Z=/"}));
  EXPECT_EQ(terminal_checks, 1);
}

TEST_F(StartupTest, WhereTheConfigFileIsLookedFor) {
  Options o;
  // Neither an XDG directory nor the per-user file exists yet.
  EXPECT_EQ(find_config_file(o, env), "") << "no file: built-in defaults";
  const std::string user = home.write(".config/tallycrafter/config.toml", "");
  EXPECT_EQ(find_config_file(o, env), user);

  TempDir xdg;
  env.xdg_config_home = xdg.path();
  // An absolute XDG_CONFIG_HOME without the file still hides the ~/.config file.
  EXPECT_EQ(find_config_file(o, env), "") << "XDG_CONFIG_HOME replaces ~/.config";
  const std::string xdg_file = xdg.write("tallycrafter/config.toml", "");
  EXPECT_EQ(find_config_file(o, env), xdg_file);

  env.xdg_config_home = "relative/dir";
  EXPECT_EQ(find_config_file(o, env), user) << "a relative XDG_CONFIG_HOME is ignored";

  o.config = "my.toml";
  // --config is resolved against the working directory even though my.toml does not exist.
  EXPECT_EQ(find_config_file(o, env), work.path() + "/my.toml");
}

TEST_F(StartupTest, NoColorPicksMonochromeUnlessTheFileSaysColour) {
  env.no_color = true;
  // NO_COLOR alone turns on monochrome, while an explicit colour scheme in the file overrides it.
  EXPECT_TRUE(build_handover({}, env).MONOCHROME);
  work.write("c.toml", "scheme = 'colour'\n");
  Options o;
  o.config = "c.toml";
  EXPECT_FALSE(build_handover(o, env).MONOCHROME);
}

}  // namespace
}  // namespace tc
