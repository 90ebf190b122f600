// Tests of DOS path resolution: drives, case-insensitive components, ".." kept inside the drive.
#include "common/dospath.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

// Runs f and gives the number of the TcError it throws, or 0 when it returns; any other exception
// passes through to the test.
int error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const TcError& e) {
    return e.number();
  }
  return 0;
}

class DosPathTest : public ::testing::Test {
 protected:
  // The d entry's trailing slash is trimmed by map, E names a directory never created, and both
  // X.TXT and x.txt exist so exact and case-blind matching can be told apart.
  DosPathTest() : drives({"C=/c", "d=/d/", "Z=/", "E=/gone"}, 'C') {
    fs.put("/c/data/MyDb.Hdr", "");
    fs.put("/c/data/X.TXT", "");
    fs.put("/c/data/x.txt", "");
    fs.mkdirs("/c/data/SUB");
    fs.put("/d/readme", "");
  }
  MemFileSystem fs;
  DriveTable drives;
};

TEST_F(DosPathTest, ResolvesComponentsWithoutRegardToCase) {
  const struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:\\DATA\\MYDB.HDR", "/c/data/MyDb.Hdr"},
      {"c:/data/mydb.hdr", "/c/data/MyDb.Hdr"},
      {"C:\\DATA\\NEW.HDR", "/c/data/NEW.HDR"},  // a new file keeps the case it was given
      {"C:\\data\\new.hdr", "/c/data/new.hdr"},
      {"C:\\DATA\\x.txt", "/c/data/x.txt"},  // an exact match wins
      {"C:\\DATA\\X.TXT", "/c/data/X.TXT"},
      {"C:\\DATA\\X.Txt", "/c/data/X.TXT"},  // else the first in name order
      {"C:", "/c"},
      {"C:\\", "/c"},
      {"C:FILE", "/c/FILE"},                   // relative to the drive's root
      {"DATA\\MYDB.HDR", "/c/data/MyDb.Hdr"},  // no drive: the current one
      {"\\DATA\\SUB\\", "/c/data/SUB"},
      {"C:\\DATA\\\\SUB", "/c/data/SUB"},
      {"C:\\DATA\\.\\SUB\\..\\MYDB.HDR", "/c/data/MyDb.Hdr"},
      {"C:\\..\\..\\DATA", "/c/data"},  // ".." stops at the drive's root
      {"C:..\\DATA\\SUB", "/c/data/SUB"},
      {"D:\\README", "/d/readme"},
      {"Z:\\C\\DATA\\SUB", "/c/data/SUB"},  // a drive on the host root
      {"Z:\\", "/"},
  };
  // resolve lets the last component be missing, so NEW.HDR and new.hdr come back as given rather
  // than failing.
  for (const auto& c : cases) EXPECT_EQ(drives.resolve(fs, c.dos), c.host) << c.dos;
}

// C:\NOPE\..\X fails because NOPE is looked up as a directory before the following .. could drop
// it.
TEST_F(DosPathTest, FailuresOnTheWay) {
  const struct {
    const char* dos;
    int number;
  } cases[] = {
      {"Q:\\X", ERR_DISK_NOT_READY},  // not mapped
      {"E:\\X", ERR_DISK_NOT_READY},  // mapped to a directory that is not there
      {"C:\\NOPE\\X", ERR_PATH_NOT_FOUND},
      {"C:\\DATA\\X.TXT\\Y", ERR_PATH_NOT_FOUND},  // a file is no directory
      {"C:\\NOPE\\..\\X", ERR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of([&] { drives.resolve(fs, c.dos); }), c.number) << c.dos;
}

// The empty path gives the current drive's root: drive_of falls back to current_ and there are no
// components to walk.
TEST_F(DosPathTest, ResolveDirNeedsAnExistingDirectory) {
  EXPECT_EQ(drives.resolve_dir(fs, "C:\\DATA\\"), "/c/data");
  EXPECT_EQ(drives.resolve_dir(fs, "c:data\\sub"), "/c/data/SUB");
  EXPECT_EQ(drives.resolve_dir(fs, "C:"), "/c");
  EXPECT_EQ(drives.resolve_dir(fs, ""), "/c");
  EXPECT_EQ(error_of([&] { drives.resolve_dir(fs, "C:\\DATA\\X.TXT"); }), ERR_PATH_NOT_FOUND);
  EXPECT_EQ(error_of([&] { drives.resolve_dir(fs, "C:\\NEWDIR\\"); }), ERR_PATH_NOT_FOUND);
  EXPECT_EQ(error_of([&] { drives.resolve_dir(fs, "Q:"); }), ERR_DISK_NOT_READY);
}

// E= is too short, 1=/x starts with no letter, and bad and F/y have no = as second character, so
// none of them is mapped; the current 'd' reads as 'D'.
TEST(DriveTable, ReadsEntriesAndItsCurrentDrive) {
  const DriveTable t({"c=/a/", "D=/b", "bad", "E=", "1=/x", "F/y"}, 'd');
  EXPECT_EQ(t.current(), 'D');
  EXPECT_TRUE(t.mapped('C'));
  EXPECT_TRUE(t.mapped('c'));
  EXPECT_EQ(t.host_root('C'), "/a");
  EXPECT_EQ(t.host_root('d'), "/b");
  EXPECT_FALSE(t.mapped('E'));
  EXPECT_FALSE(t.mapped('F'));
  EXPECT_EQ(error_of([&] { t.host_root('E'); }), ERR_DISK_NOT_READY);
  EXPECT_EQ(t.drive_of("a:\\X"), 'A');
  EXPECT_EQ(t.drive_of("\\X"), 'D');
  // A current letter that is not a letter falls back to C.
  EXPECT_EQ(DriveTable({}, '?').current(), 'C');
}

TEST(SplitDosPath, CutsAfterTheLastSeparator) {
  const struct {
    const char *path, *dir, *name;
  } cases[] = {
      {"C:\\DATA\\*.HDR", "C:\\DATA\\", "*.HDR"},
      {"C:*.HDR", "C:", "*.HDR"},
      {"*.HDR", "", "*.HDR"},
      {"C:\\DATA\\", "C:\\DATA\\", ""},
      {"a/b/c.lbl", "a/b/", "c.lbl"},
      {"C:", "C:", ""},
  };
  for (const auto& c : cases) {
    std::string dir, name;
    split_dos_path(c.path, dir, name);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

// The same walk on real directories.
TEST(DosPathHost, ResolvesOnTheHostAndNeverLeavesTheDrive) {
  namespace stdfs = std::filesystem;
  std::string tmpl = stdfs::temp_directory_path().string() + "/tc-dospath-XXXXXX";
  // mkdtemp fills in the XXXXXX of tmpl in place, which is why the writable data() buffer is
  // passed, and creates a fresh directory.
  const std::string root = ::mkdtemp(tmpl.data());
  stdfs::create_directories(root + "/Data/etc");
  std::ofstream(root + "/Data/MyDb.hdr") << "x";
  const DriveTable t({"C=" + root + "/Data"}, 'C');
  EXPECT_EQ(t.resolve(host_files(), "C:\\MYDB.HDR"), root + "/Data/MyDb.hdr");
  // The three .. are dropped at the drive's root, ETC matches the real etc without regard to case,
  // and PASSWD, missing, keeps its case.
  EXPECT_EQ(t.resolve(host_files(), "C:\\..\\..\\..\\ETC\\PASSWD"), root + "/Data/etc/PASSWD");
  EXPECT_EQ(error_of([&] { t.resolve(host_files(), "C:\\NONE\\X"); }), ERR_PATH_NOT_FOUND);
  stdfs::remove_all(root);
}

// Symbolic links are followed while they stay on the drive; one that leads out is no path.
TEST(DosPathHost, LinksThatLeaveTheDriveAreRefused) {
  namespace stdfs = std::filesystem;
  std::string tmpl = stdfs::temp_directory_path().string() + "/tc-dospath-XXXXXX";
  const std::string root = ::mkdtemp(tmpl.data());
  const std::string drive = root + "/Drive";
  stdfs::create_directories(drive + "/Data/Deep");
  stdfs::create_directories(root + "/Elsewhere");
  std::ofstream(drive + "/Data/MyDb.hdr") << "x";
  std::ofstream(root + "/Elsewhere/SECRET.TXT") << "keep";
  // Inside, UpTop (Deep/../.. lands back on the drive) and Hdr.lnk stay on the drive; the links
  // below lead out of it, dangle, or loop.
  stdfs::create_directory_symlink("Data", drive + "/Inside");
  stdfs::create_directory_symlink("Deep/../..", drive + "/Data/UpTop");
  stdfs::create_symlink("Data/MyDb.hdr", drive + "/Hdr.lnk");
  stdfs::create_directory_symlink(root + "/Elsewhere", drive + "/Esc");
  stdfs::create_symlink("../Elsewhere/SECRET.TXT", drive + "/Link.txt");
  stdfs::create_symlink("../Elsewhere/NEW.TXT", drive + "/Dangling.txt");
  // Parent goes one level above the drive and Out climbs from Deep past it, both into root.
  stdfs::create_directory_symlink("..", drive + "/Parent");
  stdfs::create_directory_symlink("Deep/../../../Elsewhere", drive + "/Data/Out");
  stdfs::create_symlink("Loop", drive + "/Loop");
  // The drive's own directory reached through a link is the drive all the same.
  stdfs::create_directory_symlink(drive, root + "/DriveLink");

  const struct {
    const char* dos;
    const char* host;  // relative to the drive; nullptr: refused as a path not found
  } cases[] = {
      {"C:\\INSIDE\\MYDB.HDR", "/Inside/MyDb.hdr"},
      {"C:\\INSIDE\\NEW.DTA", "/Inside/NEW.DTA"},
      {"C:\\DATA\\UPTOP\\DATA\\MYDB.HDR", "/Data/UpTop/Data/MyDb.hdr"},
      {"C:\\HDR.LNK", "/Hdr.lnk"},
      {"C:\\ESC\\SECRET.TXT", nullptr},
      {"C:\\ESC\\NEW.TXT", nullptr},
      {"C:\\LINK.TXT", nullptr},
      {"C:\\DANGLING.TXT", nullptr},
      {"C:\\PARENT\\ELSEWHERE\\SECRET.TXT", nullptr},
      {"C:\\DATA\\OUT\\SECRET.TXT", nullptr},
      {"C:\\LOOP", nullptr},
  };
  // Each case runs with the drive mapped directly and through DriveLink; both sides of the
  // containment check go through resolve_links, so a linked root still contains its own links, and
  // the expected path keeps the root spelled as mapped.
  for (const char* root_entry : {"/Drive", "/DriveLink"}) {
    const DriveTable t({"C=" + root + root_entry}, 'C');
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(root_entry) + " " + c.dos);
      if (c.host != nullptr)
        EXPECT_EQ(t.resolve(host_files(), c.dos), root + root_entry + c.host);
      else
        EXPECT_EQ(error_of([&] { t.resolve(host_files(), c.dos); }), ERR_PATH_NOT_FOUND);
    }
    EXPECT_EQ(t.resolve_dir(host_files(), "C:\\INSIDE"), root + root_entry + "/Inside");
    // ESC exists and is a directory, yet resolve_dir refuses it as it leads out.
    EXPECT_EQ(error_of([&] { t.resolve_dir(host_files(), "C:\\ESC"); }), ERR_PATH_NOT_FOUND);
  }
  // On a drive that is the whole host every link stays inside.
  const DriveTable z({"Z=/"}, 'Z');
  // With real_root equal to /, the containment check is skipped, so Esc is followed to SECRET.TXT.
  EXPECT_EQ(z.resolve(host_files(), "Z:" + root + "/Drive/Esc/SECRET.TXT"),
            root + "/Drive/Esc/SECRET.TXT");
  // remove_all removes symbolic links themselves rather than their targets, so nothing outside
  // root is touched.
  stdfs::remove_all(root);
}

}  // namespace
}  // namespace tc
