// The config file: every setting lands in HANDOVER, every fault gives one FILE:LINE: key message.
#include "start/config.h"

#include <gtest/gtest.h>

#include "start/defaults.h"
#include "start/tempdir_for_tests.h"

namespace tc {
namespace {

// Every case anchors relative config paths at "/cfg" and "~" at "/home/u".
const PathBase kBase{"/cfg", "/home/u"};

// Starts from default_handover("/start", false), applies text under the name "/cfg/config.toml",
// and passes the LoadedConfig out through the optional pointer.
HANDOVER apply(const std::string& text, LoadedConfig* loaded = nullptr) {
  HANDOVER h = default_handover("/start", false);
  LoadedConfig c = apply_config_text(text, "/cfg/config.toml", kBase, h);
  if (loaded != nullptr) *loaded = c;
  return h;
}

// Returns the ConfigError message, or "(accepted)" when nothing fails, so a missing fault shows as
// a readable mismatch in EXPECT_EQ.
std::string error_of(const std::string& text) {
  try {
    apply(text);
  } catch (const ConfigError& e) {
    return e.what();
  }
  return "(accepted)";
}

// Uses every top-level setting and every table at least once.
TEST(Config, GoodFileSetsEverySetting) {
  LoadedConfig loaded;
  const HANDOVER h = apply(R"(
scheme = "mono"
sound = false
shadows = false
frames = true
auto_advance = true
printer_auto_lf = true
save_interval = 20
printer_width = 132
index_path = 'd:\IDX\'
cancel_key = "X"

[printer_codes]
regular = "<ESC>!<0>"
lpi8 = "<ESC>3<27>"

[drives]
D = "/srv/data"

[printers]
LPT1 = { command = ["lp", "-d", "office"] }
LPT3 = { file = "/var/spool/labels.prn" }

[serial]
COM2 = "/dev/ttyUSB0"

[colours]
label = 0x1F
hidden = 0x22

[keys]
shell = 301
control_prefix = "~"
)",
                           &loaded);
  EXPECT_EQ(loaded.scheme, Scheme::Mono);
  EXPECT_FALSE(h.SOUNDON);
  EXPECT_FALSE(h.SHADOWON);
  EXPECT_TRUE(h.FRAMES);
  EXPECT_TRUE(h.AUTOADVANCE);
  EXPECT_TRUE(h.PRNAUTOLF);
  EXPECT_EQ(h.SAVEINTERVAL, 20);
  EXPECT_EQ(h.PRNWIDTH, 132);
  // The lower-case drive of 'd:\IDX\' comes back upper-cased. TOML single quotes keep the
  // backslashes literal.
  EXPECT_EQ(h.IDXPATH, "D:\\IDX\\");
  EXPECT_EQ(h.CANCELKEY, "X");
  EXPECT_EQ(h.REGULARCODE, "<ESC>!<0>");
  EXPECT_EQ(h.LPI8CODE, "<ESC>3<27>");
  // TWELVECODE is not in the file, so it must still hold its default.
  EXPECT_EQ(h.TWELVECODE, "<ESC>M<18>") << "codes not named keep their defaults";
  // The defaults C and Z survive around the new D, all in name order from join_entries.
  EXPECT_EQ(h.DRIVES, (std::vector<std::string>{"C=/start", "D=/srv/data", "Z=/"}));
  EXPECT_EQ(h.PRINTERS[0].argv, (std::vector<std::string>{"lp", "-d", "office"}));
  EXPECT_TRUE(h.PRINTERS[0].file.empty());
  // LPT2 is not named, so slot 1 keeps what default_handover gave it: no file and no command.
  EXPECT_TRUE(h.PRINTERS[1].file.empty() && h.PRINTERS[1].argv.empty());
  EXPECT_EQ(h.PRINTERS[2].file, "/var/spool/labels.prn");
  // Only COM2 is expected, so the defaults hold no serial mapping for the merge to keep.
  EXPECT_EQ(h.SERIALDEVICES, (std::vector<std::string>{"COM2=/dev/ttyUSB0"}));
  EXPECT_EQ(h.KEY_SHELL, 301);
  EXPECT_EQ(h.CTRLPREFIX, "~");
  // Overrides are kept in file order, so label, given first, is element 0.
  ASSERT_EQ(loaded.colour_overrides.size(), 2u);
  EXPECT_EQ(loaded.colour_overrides[0].first, &HANDOVER::LABELCOLOR);
  EXPECT_EQ(loaded.colour_overrides[0].second, 0x1F);
}

// A file with only a comment changes no setting, leaves the scheme at Auto and records no
// override.
TEST(Config, EmptyFileKeepsTheDefaults) {
  LoadedConfig loaded;
  const HANDOVER h = apply("# nothing here\n", &loaded);
  const HANDOVER d = default_handover("/start", false);
  EXPECT_EQ(loaded.scheme, Scheme::Auto);
  EXPECT_TRUE(loaded.colour_overrides.empty());
  EXPECT_EQ(h.DRIVES, d.DRIVES);
  EXPECT_EQ(h.SOUNDON, d.SOUNDON);
  EXPECT_EQ(h.KEY_SAVE, d.KEY_SAVE);
}

TEST(Config, EachFaultNamesFileLineAndKey) {
  const std::string f = "/cfg/config.toml:";
  // Each text holds exactly one fault, and the message must match word for word, file, line and
  // key included.
  const std::pair<std::string, std::string> cases[] = {
      {"\n\n\n\n\n\nsound = 1", f + "7: key 'sound': expected true or false"},
      {"soud = true", f + "1: key 'soud': unknown setting"},
      {"scheme = 'blue'", f + "1: key 'scheme': expected \"colour\", \"mono\" or \"auto\""},
      {"scheme = 1", f + "1: key 'scheme': expected a string"},
      {"save_interval = 0", f + "1: key 'save_interval': expected an integer from 1 to 32767"},
      {"save_interval = 4.5", f + "1: key 'save_interval': expected an integer from 1 to 32767"},
      {"printer_width = 300", f + "1: key 'printer_width': expected an integer from 1 to 255"},
      {"cancel_key = 'CC'",
       f + "1: key 'cancel_key': expected one printable character other than blank, or \"\""},
      {"cancel_key = ' '",
       f + "1: key 'cancel_key': expected one printable character other than blank, or \"\""},
      {"drives = 3", f + "1: key 'drives': expected a table"},
      {"[printer_codes]\nbold = 'x'", f + "2: key 'printer_codes.bold': unknown setting"},
      {"[printer_codes]\nregular = 27", f + "2: key 'printer_codes.regular': expected a string"},
      {"[drives]\nCC = '/x'", f + "2: key 'drives.CC': expected a drive letter from A to Z"},
      {"[drives]\n1 = '/x'", f + "2: key 'drives.1': expected a drive letter from A to Z"},
      {"[drives]\nC = ''", f + "2: key 'drives.C': the current drive must be mapped"},
      {"[drives]\nc = '/a'\nC = '/b'", f + "3: key 'drives.C': drive given twice"},
      {"[drives]\nD = true", f + "2: key 'drives.D': expected a string"},
      {"[printers]\nLPT4 = { file = 'x' }",
       f + "2: key 'printers.LPT4': expected LPT1, LPT2 or LPT3"},
      {"[printers]\nLPT1 = 'x'",
       f + "2: key 'printers.LPT1': expected { file = \"...\" } or { command = [\"...\", ...] }"},
      {"[printers]\nLPT1 = { file = 'x', command = ['lp'] }",
       f + "2: key 'printers.LPT1': expected either file or command"},
      {"[printers]\nLPT1 = {}", f + "2: key 'printers.LPT1': expected either file or command"},
      {"[printers]\nLPT1 = { command = [] }",
       f + "2: key 'printers.LPT1.command': expected a list of strings"},
      {"[printers]\nLPT1 = { command = ['lp', 3] }",
       f + "2: key 'printers.LPT1.command': expected a list of non-empty strings"},
      {"[printers]\nLPT1 = { path = 'x' }",
       f + "2: key 'printers.LPT1.path': unknown setting (expected file, command or charset)"},
      {"[printers]\nLPT1 = { file = 'x', charset = 'latin1' }",
       f + "2: key 'printers.LPT1.charset': expected \"utf-8\" or \"cp437\""},
      {"[printers]\nLPT1 = { file = 'x', charset = 437 }",
       f + "2: key 'printers.LPT1.charset': expected a string"},
      {"[serial]\nCOM5 = '/dev/x'", f + "2: key 'serial.COM5': expected COM1, COM2, COM3 or COM4"},
      {"[colours]\nlabel = 256", f + "2: key 'colours.label': expected an integer from 0 to 255"},
      {"[colours]\nexit_bg = 8", f + "2: key 'colours.exit_bg': expected an integer from 0 to 7"},
      {"[colours]\nhidden = 23",
       f + "2: key 'colours.hidden': foreground must equal background (e.g. 17, blue on blue)"},
      {"[colours]\nlabel = 17",
       f + "2: key 'colours.label': foreground equals background, so the text would not show"},
      {"[colours]\npurple = 5", f + "2: key 'colours.purple': unknown colour role"},
      {"[keys]\nsave = 'F10'", f + "2: key 'keys.save': expected an integer from 1 to 511"},
      {"[keys]\nsave = 65",
       f + "2: key 'keys.save': key code 65 cannot serve a role (a control key, a function key "
           "or an Alt key is needed)"},
      {"[keys]\nsave = 306",
       f + "2: key 'keys.save': key code 306 cannot serve a role (a control key, a function key "
           "or an Alt key is needed)"},
      {"[keys]\nsave = 12",
       f + "2: key 'keys.save': key code 12 is already the key of 'quick_label'"},
      {"[keys]\nturbo = 300", f + "2: key 'keys.turbo': unknown key role"},
      {"[keys]\ncontrol_prefix = 'ab'",
       f + "2: key 'keys.control_prefix': expected one punctuation character other than < > }"},
      {"[keys]\ncontrol_prefix = '<'",
       f + "2: key 'keys.control_prefix': expected one punctuation character other than < > }"},
  };
  // Streaming text after the check shows which case failed.
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(text), message) << text;
}

// Empty and a bare drive are accepted, the letter is upper-cased, and a deeper path keeps its
// backslashes.
TEST(Config, IndexPathMustBeADrivePrefix) {
  EXPECT_EQ(apply("index_path = ''").IDXPATH, "");
  EXPECT_EQ(apply("index_path = 'd:'").IDXPATH, "D:");
  EXPECT_EQ(apply("index_path = 'E:\\IDX\\SUB\\'").IDXPATH, "E:\\IDX\\SUB\\");
  // Each bad value lacks one part of the "D:" or "D:\...\" shape, or uses a forward slash.
  for (const char* bad : {"'D:\\IDX'", "'IDX\\'", "'/tmp/idx/'", "'D'", "'D:IDX\\'"}) {
    EXPECT_NE(error_of(std::string("index_path = ") + bad).find("key 'index_path'"),
              std::string::npos)
        << bad;
  }
}

TEST(Config, SyntaxErrorsNameTheLine) {
  const std::string e = error_of("sound = true\n\nshadows = \n");
  EXPECT_EQ(e.rfind("/cfg/config.toml:3: ", 0), 0u) << e;
  const std::string dup = error_of("sound = true\nsound = false\n");
  EXPECT_EQ(dup.rfind("/cfg/config.toml:2: ", 0), 0u) << dup;
}

TEST(Config, DrivePathsAreRelativeToTheConfigFile) {
  const HANDOVER h = apply(R"([drives]
D = "data"
e = "../shared/"
F = "~/labels"
G = "~"
Z = ""
)");
  // e is upper-cased, "../shared/" climbs out of /cfg and loses its slash, "~" is home itself, and
  // Z = "" removes the default Z=/.
  EXPECT_EQ(h.DRIVES, (std::vector<std::string>{"C=/start", "D=/cfg/data", "E=/shared",
                                                "F=/home/u/labels", "G=/home/u"}));
}

// A file is read by people (UTF-8); a command most often feeds a real printer (code page 437).
TEST(Config, PrinterCharacterSetFollowsTheSinkUnlessGiven) {
  // Each inline table goes into LPT2, and cp437 is the expected result.
  const struct {
    const char* entry;
    bool cp437;
  } cases[] = {
      {"{ file = 'x.prn' }", false},
      {"{ file = '' }", false},
      {"{ command = ['lp'] }", true},
      {"{ file = 'x.prn', charset = 'cp437' }", true},
      {"{ command = ['lp'], charset = 'utf-8' }", false},
      {"{ charset = 'cp437', command = ['lp'] }", true},
  };
  // LPT2 is slot 1. The case with charset written before command shows that the order inside the
  // inline table does not matter.
  for (const auto& c : cases) {
    const HANDOVER h = apply(std::string("[printers]\nLPT2 = ") + c.entry + "\n");
    EXPECT_EQ(h.PRINTERS[1].cp437, c.cp437) << c.entry;
  }
  // With no config, slot 0 keeps default_handover's sink, which is not cp437.
  EXPECT_FALSE(apply("").PRINTERS[0].cp437) << "the default sink is the file LPT1.PRN";
}

TEST(Config, PrinterFilesAreRelativeToo) {
  // Lower-case lpt2 lands in slot 1 and 'out/lpt2.prn' resolves under /cfg, while an empty file
  // stays empty.
  const HANDOVER h = apply("[printers]\nlpt2 = { file = 'out/lpt2.prn' }\nLPT3 = { file = '' }\n");
  EXPECT_EQ(h.PRINTERS[1].file, "/cfg/out/lpt2.prn");
  EXPECT_TRUE(h.PRINTERS[2].file.empty()) << "empty means LPT3.PRN in the data directory";
}

TEST(Config, KeyRolesMaySwapKeys) {
  // A fault case above shows that 12 is quick_label's code by default. Moving quick_label within
  // the same table avoids the clash, because duplicates are checked only after the whole table is
  // read.
  const HANDOVER h = apply("[keys]\nsave = 12\nquick_label = 324\n");
  EXPECT_EQ(h.KEY_SAVE, 12);
  EXPECT_EQ(h.KEY_QUICKLABEL, 324);
}

TEST(Config, SchemeChoice) {
  const struct {
    const char* text;
    bool no_color;
    int colours;
    bool mono;
    bool asks_terminal;
  } cases[] = {
      {"scheme = 'colour'", true, 0, false, false},
      {"scheme = 'color'", false, 0, false, false},
      {"scheme = 'mono'", false, 256, true, false},
      {"scheme = 'auto'", true, 256, true, false},
      {"", false, 2, true, true},
      {"", false, 8, false, true},
      {"", false, 256, false, true},
  };
  // 'auto' with NO_COLOR set gives mono without asking the terminal. An empty file is Auto too, so
  // 2 colours give mono, while 8 and 256 give colour, each after asking.
  for (const auto& c : cases) {
    LoadedConfig loaded;
    HANDOVER h = apply(c.text, &loaded);
    int asked = 0;
    // The lambda counts its calls, so asks_terminal can check that only Auto without NO_COLOR
    // consults the terminal.
    apply_colours(h, loaded, c.no_color, [&] {
      ++asked;
      return c.colours;
    });
    EXPECT_EQ(h.MONOCHROME, c.mono) << c.text << " " << c.colours;
    // LABELCOLOR must match the default for the chosen scheme, which shows that set_colour_scheme
    // ran in the right mode.
    EXPECT_EQ(h.LABELCOLOR, default_handover("/", c.mono).LABELCOLOR) << c.text;
    EXPECT_EQ(asked > 0, c.asks_terminal) << c.text;
  }
}

TEST(Config, ColourOverridesWinOverTheScheme) {
  LoadedConfig loaded;
  HANDOVER h = apply("scheme = 'mono'\n[colours]\nlabel = 0x1E\nbox = 0x4F\n", &loaded);
  // The scheme is mono, so this lambda is never called; its 0 would matter only under Auto.
  apply_colours(h, loaded, false, [] { return 0; });
  EXPECT_TRUE(h.MONOCHROME);
  EXPECT_EQ(h.LABELCOLOR, 0x1E);
  // No erase override is given, so ERASECOLOR takes the overridden LABELCOLOR.
  EXPECT_EQ(h.ERASECOLOR, 0x1E) << "erased areas follow the screen background";
  // BOXDRAWCOLOR is copied from BOXCOLOR after the overrides, so the box override shows up there.
  EXPECT_EQ(h.BOXDRAWCOLOR, 0x4F);
  // A role that is not overridden keeps the mono scheme's value.
  EXPECT_EQ(h.VALUECOLOR, default_handover("/", true).VALUECOLOR);

  // loaded is reused, and apply() overwrites it.
  HANDOVER h2 = apply("[colours]\nlabel = 0x1E\nerase = 0x07\n", &loaded);
  apply_colours(h2, loaded, false, [] { return 256; });
  // Once erase is named, its value stands instead of following the label.
  EXPECT_EQ(h2.ERASECOLOR, 0x07);
}

TEST(ConfigFile, ReadsRelativeToItsOwnDirectory) {
  TempDir dir;
  // write returns the full path of the file it created inside the temporary directory.
  const std::string path = dir.write("etc/config.toml", "sound = false\n[drives]\nD = 'data'\n");
  HANDOVER h = default_handover("/start", false);
  apply_config_file(path, "/home/u", h);
  EXPECT_FALSE(h.SOUNDON);
  // DRIVES[1] is D because C sorts before it. 'data' resolves next to the config file, inside etc.
  EXPECT_EQ(h.DRIVES[1], "D=" + dir.path() + "/etc/data");
}

TEST(ConfigFile, UnreadableFilesAreOneMessage) {
  TempDir dir;
  // h is only default-constructed, since both calls fail before any setting is applied.
  HANDOVER h;
  const std::string missing = dir.path() + "/none.toml";
  try {
    apply_config_file(missing, "", h);
    FAIL() << "accepted a missing file";
  } catch (const ConfigError& e) {
    // The text after "cannot read: " is strerror for the failed open.
    EXPECT_EQ(std::string(e.what()), missing + ": cannot read: No such file or directory");
  }
  // Passing the directory itself is refused by the is_directory check.
  EXPECT_THROW(apply_config_file(dir.path(), "", h), ConfigError);
}

TEST(ConfigFile, TheExampleInTheDocsLoads) {
  HANDOVER h = default_handover("/start", false);
  // TC_SOURCE_DIR must be defined at build time for this to compile.
  const std::string example = std::string(TC_SOURCE_DIR) + "/docs/config.example.toml";
  LoadedConfig loaded;
  ASSERT_NO_THROW(loaded = apply_config_file(example, "/home/u", h));
  // apply_colours runs so that colour roles are compared after the scheme and any overrides are
  // applied.
  apply_colours(h, loaded, false, [] { return 256; });
  // The example spells out the defaults, so loading it changes none of them.
  const HANDOVER d = default_handover("/start", false);
  EXPECT_EQ(h.SOUNDON, d.SOUNDON);
  EXPECT_EQ(h.SAVEINTERVAL, d.SAVEINTERVAL);
  EXPECT_EQ(h.REGULARCODE, d.REGULARCODE);
  EXPECT_EQ(h.COMPRESSEDCODE, d.COMPRESSEDCODE);
  EXPECT_EQ(h.CANCELKEY, d.CANCELKEY);
  EXPECT_EQ(h.PRNWIDTH, d.PRNWIDTH);
  // Every key role and every colour role is compared, so any value in the example that differs
  // from a default is caught by name.
  for (const KeyRole& r : kKeyRoles) EXPECT_EQ(h.*(r.member), d.*(r.member)) << r.name;
  for (const ColourRole& r : kColourRoles) EXPECT_EQ(h.*(r.member), d.*(r.member)) << r.name;
}

}  // namespace
}  // namespace tc
