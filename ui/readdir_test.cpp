// Tests of READDIR, DIRSEARCH, GETCURDIR and DISKFREE on an in-memory file system.
#include "ui/readdir.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/errors.h"
#include "common/handover.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

// Each test gets drives C and D mapped to host directories that exist, and E mapped to /gone,
// which is never created, so E stands for a mapped drive whose host directory is missing.
class ReadDirTest : public ::testing::Test {
 protected:
  ReadDirTest() : ui(ho, con, fs) {
    ho.DRIVES = {"C=/c", "D=/d", "E=/gone"};
    fs.mkdirs("/c/data");
    fs.mkdirs("/d");
    // Every slot, names[0] included, starts as "untouched", so a test can see that READDIR wrote
    // only slots 1 through count.
    names.fill("untouched");
  }
  std::vector<std::string> listed() const { return {names.begin() + 1, names.begin() + 1 + count}; }

  HANDOVER ho;
  HeadlessConsole con;
  MemFileSystem fs;
  Ui ui;
  std::array<std::string, MAXNAMES + 1> names;
  int count = -1;
};

// Of these, only zeta, ABC and MyDb are 8.3 names ending in .HDR; the long, dotted, spaced and
// hidden names, ABC.DTA, EXT.HDRX and the DIR.HDR directory are all left out.
TEST_F(ReadDirTest, ListsMatchingFilesUpperCasedWithoutTheExtension) {
  for (const char* f : {"/c/data/zeta.hdr", "/c/data/ABC.HDR", "/c/data/MyDb.Hdr",
                        "/c/data/ABC.DTA", "/c/data/LongerName.HDR", "/c/data/.hidden.hdr",
                        "/c/data/two.dots.hdr", "/c/data/sp ace.hdr", "/c/data/EXT.HDRX"})
    fs.put(f, "");
  fs.mkdirs("/c/data/DIR.HDR");
  READDIR(ui, "C:\\DATA\\*.HDR", names, count, ".HDR");
  EXPECT_EQ(listed(), (std::vector<std::string>{"ABC", "MYDB", "ZETA"}));
  EXPECT_EQ(names[0], "untouched");
  // With count 3, slot 4 is past count and keeps its old text.
  EXPECT_EQ(names[4], "untouched");
}

TEST_F(ReadDirTest, CutsAtTheFirstOccurrenceOfTheExtensionOnly) {
  fs.put("/c/A.LBL", "");
  fs.put("/c/B.TXT", "");
  // "C:*.*" has no directory, so it searches C's current directory, the root; B.TXT lacks ".LBL"
  // and stays whole.
  READDIR(ui, "C:*.*", names, count, ".LBL");
  EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B.TXT"}));
  // A pattern without a drive finds the same files, so the default drive is C here.
  READDIR(ui, "*.*", names, count, "");  // no extension: whole names
  EXPECT_EQ(listed(), (std::vector<std::string>{"A.LBL", "B.TXT"}));
}

TEST_F(ReadDirTest, NothingFoundGivesCountZeroAndLeavesTheNames) {
  // Nothing is found in four ways: no match, a missing directory, the unmapped drive Q, and E with
  // its host directory gone.
  for (const char* pattern : {"C:\\DATA\\*.HDR", "C:\\MISSING\\*.HDR", "Q:\\*.HDR", "E:\\*.HDR"}) {
    READDIR(ui, pattern, names, count, ".HDR");
    EXPECT_EQ(count, 0) << pattern;
    EXPECT_EQ(names[1], "untouched") << pattern;
  }
}

TEST_F(ReadDirTest, StopsAtMaxNames) {
  // This makes 91 files, one more than MAXNAMES, so DB091 is left out.
  for (int i = 1; i <= 91; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/d/DB%03d.HDR", i);
    fs.put(name, "");
  }
  READDIR(ui, "D:\\*.HDR", names, count, ".HDR");
  EXPECT_EQ(count, MAXNAMES);
  EXPECT_EQ(names[1], "DB001");
  EXPECT_EQ(names[90], "DB090");
}

// Upper-casing makes the two host names equal, and READDIR keeps one of them.
TEST_F(ReadDirTest, NamesDifferingOnlyInCaseAreListedOnce) {
  fs.put("/c/abc.hdr", "");
  fs.put("/c/ABC.HDR", "");
  READDIR(ui, "*.HDR", names, count, ".HDR");
  EXPECT_EQ(listed(), (std::vector<std::string>{"ABC"}));
}

TEST_F(ReadDirTest, DirSearchStepsAndResultCodes) {
  fs.put("/c/data/a.hdr", "");
  fs.put("/c/data/B.HDR", "");
  fs.mkdirs("/c/data/SUB.HDR");
  std::string name;
  // Only the low byte is replaced: 0x100 | ATTR_ARCHIVE (0x20) gives 0x120.
  int attribute = 0x100;  // bits above the low byte are the caller's
  int result = -1;
  DIRSEARCH(ui, "c:\\data\\*.hdr", attribute, name, 1, result);
  EXPECT_EQ(result, 0);
  // "B.HDR" is 5 characters, padded with 8 NULs to fill the 13.
  EXPECT_EQ(name, std::string("B.HDR\0\0\0\0\0\0\0\0", 13));
  EXPECT_EQ(attribute, 0x100 | ATTR_ARCHIVE);
  // Mode 2 ignores the pattern and continues the last search; SUB.HDR is not found because 0x120
  // lacks ATTR_DIRECTORY.
  DIRSEARCH(ui, "", attribute, name, 2, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(name.substr(0, name.find('\0')), "A.HDR");
  DIRSEARCH(ui, "", attribute, name, 2, result);
  EXPECT_EQ(result, DOS_NO_MORE_FILES);

  attribute = ATTR_DIRECTORY;
  DIRSEARCH(ui, "C:\\DATA\\S*.*", attribute, name, 1, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(name.substr(0, name.find('\0')), "SUB.HDR");
  // The low byte becomes the directory's own attribute, 0x10.
  EXPECT_EQ(attribute, ATTR_DIRECTORY);

  const struct {
    const char* pattern;
    int result;
  } cases[] = {
      {"C:\\DATA\\*.XYZ", DOS_FILE_NOT_FOUND},
      {"C:\\NONE\\*.HDR", DOS_PATH_NOT_FOUND},
      {"C:\\DATA\\A.HDR\\*.*", DOS_PATH_NOT_FOUND},
      {"Q:*.HDR", DOS_NOT_READY},
      {"E:\\*.*", DOS_NOT_READY},
  };
  // Each failed start leaves nothing to continue, so mode 2 then gives DOS_NO_MORE_FILES.
  for (const auto& c : cases) {
    attribute = 0;
    DIRSEARCH(ui, c.pattern, attribute, name, 1, result);
    EXPECT_EQ(result, c.result) << c.pattern;
    DIRSEARCH(ui, c.pattern, attribute, name, 2, result);
    EXPECT_EQ(result, DOS_NO_MORE_FILES) << c.pattern;
  }
  // Only modes 1 and 2 exist; any other mode is DOS_INVALID_FUNCTION (257).
  DIRSEARCH(ui, "*.*", attribute, name, 3, result);
  EXPECT_EQ(result, DOS_INVALID_FUNCTION);
}

TEST_F(ReadDirTest, DeviceErrorsBecomeResultCodesNotExceptions) {
  FaultyFiles faulty(fs);
  Ui fui(ho, con, faulty);
  std::string name;
  int attribute = 0, result = 0;
  // A device I/O failure while listing becomes DOS_GENERAL_FAILURE (12). A permission failure
  // while checking for a directory becomes DOS_ACCESS_DENIED (261).
  faulty.fail_matching(OP_LIST, "", ERR_DEVICE_IO);
  DIRSEARCH(fui, "C:\\*.*", attribute, name, 1, result);
  EXPECT_EQ(result, DOS_GENERAL_FAILURE);
  faulty.clear();
  faulty.fail_matching(OP_IS_DIR, "", ERR_PERMISSION);
  DIRSEARCH(fui, "C:\\*.*", attribute, name, 1, result);
  EXPECT_EQ(result, DOS_ACCESS_DENIED);
  // The permission fault is still set here, and READDIR turns it into count 0 instead of an error.
  READDIR(fui, "C:\\*.*", names, count, "");
  EXPECT_EQ(count, 0);
}

// "*" ends its part, so "A*B.TXT" ignores the B. "?" may match nothing at the end of a part ("AB?"
// matches "AB") but never two characters.
TEST(DosMatch, MatchesTheWayDosDoes) {
  const struct {
    const char *pattern, *name;
    bool match;
  } cases[] = {
      {"*.HDR", "mydb.hdr", true},
      {"*.HDR", "MYDB.HDX", false},
      {"*.HDR", "MYDB", false},
      {"*.*", "README", true},
      {"*.*", "A.TXT", true},
      {"*", "README", true},
      {"*", "A.TXT", false},
      {"A?C.*", "ABC.X", true},
      {"AB?", "AB", true},
      {"AB?", "ABCD", false},
      {"?.HDR", "AB.HDR", false},
      {"A*B.TXT", "AXX.TXT", true},
      {"*.H*", "A.HDR", true},
      {"MYDB.HDR", "mydb.hdr", true},
      {"MYDB.HDR", "MYDB.HD", false},
      {"LONGNAMEX.HDR", "LONGNAME.HDR", true},  // DOS cuts a part at eight characters
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(IsDosName, AcceptsOnlyEightDotThree) {
  for (const char* ok : {"A", "MYDB.HDR", "mydb.hdr", "12345678.123", "A-B_C~1.$$$", "X.Y"})
    EXPECT_TRUE(is_dos_name(ok)) << ok;
  // "A." has a point with no extension after it, and the UTF-8 bytes of é are not in the allowed
  // set.
  for (const char* bad : {"", ".hidden", "123456789.HDR", "A.HDRX", "A.B.C", "A.", "SP ACE",
                          "A+B.HDR", "caf\xc3\xa9.txt", "A*.HDR"})
    EXPECT_FALSE(is_dos_name(bad)) << bad;
}

// Drive 3 is C, 4 is D, 5 is E, which is mapped though missing, 17 is the unmapped Q and 30 is
// past Z. On every case the drive comes back as the default drive, not the one asked for.
TEST_F(ReadDirTest, GetCurDirGivesTheRootAndTheDefaultDrive) {
  const struct {
    const char* curdrive;
    int drive_in, result, drive_out;
  } cases[] = {
      {"C", 0, 0, 3},
      {"C", 4, 0, 3},
      {"D", 0, 0, 4},
      {"C", 5, 0, 3},
      {"C", 17, DOS_INVALID_DRIVE, 3},
      {"C", 30, DOS_INVALID_DRIVE, 3},
  };
  for (const auto& c : cases) {
    ho.CURDRIVE = c.curdrive;
    int drive = c.drive_in, result = -1;
    std::string path = "previous";
    GETCURDIR(ui, drive, path, result);
    EXPECT_EQ(result, c.result) << c.drive_in;
    EXPECT_EQ(drive, c.drive_out) << c.drive_in;
    // On success the root gives an empty text; on failure the buffer keeps "previous".
    EXPECT_EQ(path.substr(0, path.find('\0')), c.result == 0 ? "" : "previous") << c.drive_in;
  }
}

TEST_F(ReadDirTest, DiskFreeReportsLargeSpaceInFull) {
  fs.set_free_bytes(5'000'000'000'000ULL);
  // 5e12 is more than 32 bits can hold, and the double result still carries it exactly.
  EXPECT_EQ(DISKFREE(ui, 0), 5e12);
  EXPECT_EQ(DISKFREE(ui, 4), 5e12);
  EXPECT_EQ(DISKFREE(ui, 17), 0);  // Q: is not mapped
  EXPECT_EQ(DISKFREE(ui, 99), 0);
  FaultyFiles faulty(fs);
  Ui fui(ho, con, faulty);
  faulty.fail_matching(OP_FREE_BYTES, "", ERR_DISK_NOT_READY);
  // A drive that is not ready gives 0 rather than an error.
  EXPECT_EQ(DISKFREE(fui, 3), 0);
}

}  // namespace
}  // namespace tc
