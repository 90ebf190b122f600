// Tests of the file seam: host and in-memory file systems on one contract, helpers, faults.
#include "common/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "common/errors.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

namespace stdfs = std::filesystem;

// Runs a statement and returns the error number it throws (0 when it throws none).
int error_of(const std::function<void()>& f) {
  // Only TcError is turned into a number; any other exception propagates and fails the test.
  try {
    f();
  } catch (const TcError& e) {
    return e.number();
  }
  return 0;
}

std::string read_all(File& f) {
  // Sizes the buffer from size(), then shrinks it to what read_at actually returned.
  std::string s(f.size(), '\0');
  s.resize(f.read_at(0, s.data(), s.size()));
  return s;
}

void write(FileSystem& fs, const std::string& path, const std::string& data) {
  // Create truncates an existing file; the handle closes when f leaves scope.
  auto f = fs.open(path, OpenMode::Create);
  f->append(data.data(), data.size());
}

std::string read(FileSystem& fs, const std::string& path) {
  auto f = fs.open(path, OpenMode::Read);
  return read_all(*f);
}

// A fresh directory on the host, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = stdfs::temp_directory_path().string() + "/tc-files-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so it needs the writable buffer of tmpl.
    path_ = ::mkdtemp(tmpl.data());
  }
  // remove_all deletes the whole tree, symbolic links as links, not their targets.
  ~TempDir() { stdfs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The same behaviour is asked of the host file system and of the in-memory one.
class FileSystemContract : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // true runs against a fresh host temp directory, false against the in-memory file system
    // rooted at /t; both reach files through the same relative paths in at().
    if (GetParam()) {
      host_dir_ = std::make_unique<TempDir>();
      fs_ = &host_files();
      root_ = host_dir_->path();
    } else {
      fs_ = &mem_;
      root_ = "/t";
      mem_.mkdirs(root_);
    }
  }
  std::string at(const std::string& rel) const { return root_ + "/" + rel; }
  void mkdir(const std::string& rel) {
    if (GetParam())
      stdfs::create_directories(at(rel));
    else
      mem_.mkdirs(at(rel));
  }
  FileSystem& fs() { return *fs_; }

  MemFileSystem mem_;
  std::unique_ptr<TempDir> host_dir_;
  FileSystem* fs_ = nullptr;
  std::string root_;
};

INSTANTIATE_TEST_SUITE_P(HostAndMemory, FileSystemContract, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Host" : "Memory"; });

TEST_P(FileSystemContract, WritesAndReadsAtOffsets) {
  auto f = fs().open(at("A.DTA"), OpenMode::Create);
  f->write_at(0, "hello", 5);
  f->append(" world", 6);
  f->write_at(0, "J", 1);
  // After "Jello world" (11 bytes), a byte at 13 makes the size 14 and leaves bytes 11 and 12 as
  // zeros; reading 20 bytes from 6 returns the 8 that remain.
  f->write_at(13, "!", 1);  // past the end: the gap reads as zeros
  EXPECT_EQ(f->size(), 14u);
  char buf[20];
  EXPECT_EQ(f->read_at(6, buf, 20), 8u);
  EXPECT_EQ(std::string(buf, 8), std::string("world\0\0!", 8));
  // A read starting at the end returns 0, not an error.
  EXPECT_EQ(f->read_at(14, buf, 5), 0u);
  f->truncate(5);
  f->sync();
  EXPECT_EQ(read_all(*f), "Jello");
}

TEST_P(FileSystemContract, OpenModesKeepTruncateOrAppend) {
  write(fs(), at("F"), "abc");
  // The handle is a temporary, so it closes at the end of the statement, before the read.
  fs().open(at("F"), OpenMode::ReadWrite)->write_at(1, "X", 1);
  EXPECT_EQ(read(fs(), at("F")), "aXc");
  {
    auto f = fs().open(at("F"), OpenMode::Append);
    // The offset 0 is ignored: "12" and then "3" both land after "aXc".
    f->write_at(0, "12", 2);  // an appending file writes at its end whatever the offset
    f->append("3", 1);
  }
  EXPECT_EQ(read(fs(), at("F")), "aXc123");
  fs().open(at("F"), OpenMode::Device)->append("!", 1);
  EXPECT_EQ(read(fs(), at("F")), "aXc123!");
  // Opening with Create alone truncates "aXc123!" to nothing.
  fs().open(at("F"), OpenMode::Create);
  EXPECT_EQ(read(fs(), at("F")), "");
  // ReadWrite and Append create a missing file, where Read and Device refuse one.
  fs().open(at("NEW1"), OpenMode::ReadWrite);
  fs().open(at("NEW2"), OpenMode::Append);
  EXPECT_TRUE(fs().exists(at("NEW1")));
  EXPECT_TRUE(fs().exists(at("NEW2")));
}

TEST_P(FileSystemContract, OpenFailuresCarryTheirNumbers) {
  mkdir("SUB");
  write(fs(), at("FILE"), "x");
  EXPECT_EQ(error_of([&] { fs().open(at("MISSING"), OpenMode::Read); }), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(error_of([&] { fs().open(at("MISSING"), OpenMode::Device); }), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(error_of([&] { fs().open(at("NODIR/X"), OpenMode::Read); }), ERR_PATH_NOT_FOUND);
  EXPECT_EQ(error_of([&] { fs().open(at("NODIR/X"), OpenMode::Create); }), ERR_PATH_NOT_FOUND);
  // A path that goes through a regular file counts as a missing directory, 76.
  EXPECT_EQ(error_of([&] { fs().open(at("FILE/X"), OpenMode::Create); }), ERR_PATH_NOT_FOUND);
  EXPECT_EQ(error_of([&] { fs().open(at("SUB"), OpenMode::Read); }), ERR_PATH_ACCESS);
  EXPECT_EQ(error_of([&] { fs().open(at("SUB"), OpenMode::ReadWrite); }), ERR_PATH_ACCESS);
  auto f = fs().open(at("FILE"), OpenMode::Read);
  // Writing through a read-only handle fails with 75 and leaves the byte as it was.
  EXPECT_EQ(error_of([&] { f->append("y", 1); }), ERR_PATH_ACCESS);
  EXPECT_EQ(error_of([&] { f->write_at(0, "y", 1); }), ERR_PATH_ACCESS);
  EXPECT_EQ(read_all(*f), "x");
}

TEST_P(FileSystemContract, ExistsAndIsDir) {
  mkdir("SUB");
  write(fs(), at("FILE"), "");
  EXPECT_TRUE(fs().exists(at("SUB")));
  EXPECT_TRUE(fs().is_dir(at("SUB")));
  EXPECT_TRUE(fs().exists(at("FILE")));
  EXPECT_FALSE(fs().is_dir(at("FILE")));
  // Both file systems treat names case-sensitively, so lower-case "file" is another name.
  EXPECT_FALSE(fs().exists(at("file")));  // case matters on the host
  EXPECT_FALSE(fs().exists(at("NODIR/X")));
  EXPECT_FALSE(fs().exists(at("FILE/X")));
  EXPECT_FALSE(fs().is_dir(at("MISSING")));
}

TEST_P(FileSystemContract, RemoveTakesFilesOnly) {
  mkdir("SUB");
  write(fs(), at("FILE"), "x");
  fs().remove(at("FILE"));
  EXPECT_FALSE(fs().exists(at("FILE")));
  EXPECT_EQ(error_of([&] { fs().remove(at("FILE")); }), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(error_of([&] { fs().remove(at("NODIR/FILE")); }), ERR_PATH_NOT_FOUND);
  // Removing a directory fails with 75 and leaves it in place.
  EXPECT_EQ(error_of([&] { fs().remove(at("SUB")); }), ERR_PATH_ACCESS);
  EXPECT_TRUE(fs().is_dir(at("SUB")));
}

TEST_P(FileSystemContract, RenameNeverReplaces) {
  write(fs(), at("OLD.HDR"), "old");
  write(fs(), at("TAKEN.HDR"), "taken");
  fs().rename(at("OLD.HDR"), at("NEW.HDR"));
  EXPECT_FALSE(fs().exists(at("OLD.HDR")));
  EXPECT_EQ(read(fs(), at("NEW.HDR")), "old");

  // The existing target makes rename fail with 58, and neither file changes.
  EXPECT_EQ(error_of([&] { fs().rename(at("NEW.HDR"), at("TAKEN.HDR")); }), ERR_FILE_EXISTS);
  EXPECT_EQ(read(fs(), at("NEW.HDR")), "old");
  EXPECT_EQ(read(fs(), at("TAKEN.HDR")), "taken");

  EXPECT_EQ(error_of([&] { fs().rename(at("GONE.HDR"), at("X.HDR")); }), ERR_FILE_NOT_FOUND);
  // A failed rename leaves the source under its old name.
  EXPECT_EQ(error_of([&] { fs().rename(at("NEW.HDR"), at("NODIR/X.HDR")); }), ERR_PATH_NOT_FOUND);
  EXPECT_EQ(read(fs(), at("NEW.HDR")), "old");
}

TEST_P(FileSystemContract, RenameMovesADirectoryWithItsFiles) {
  mkdir("A/B");
  write(fs(), at("A/B/F"), "f");
  fs().rename(at("A"), at("Z"));
  EXPECT_FALSE(fs().exists(at("A")));
  EXPECT_EQ(read(fs(), at("Z/B/F")), "f");
}

TEST_P(FileSystemContract, ReplaceMovesOverTheTarget) {
  write(fs(), at("T.HDR"), "old");
  write(fs(), at("T.NEW"), "new");
  fs().replace(at("T.NEW"), at("T.HDR"));
  EXPECT_EQ(read(fs(), at("T.HDR")), "new");
  EXPECT_FALSE(fs().exists(at("T.NEW")));
  // The source is gone after the first replace, so a second one fails with 53.
  EXPECT_EQ(error_of([&] { fs().replace(at("T.NEW"), at("T.HDR")); }), ERR_FILE_NOT_FOUND);
}

TEST_P(FileSystemContract, ListsEntriesSortedWithTheirKind) {
  mkdir("D/SUB");
  write(fs(), at("D/b.hdr"), "");
  write(fs(), at("D/A.HDR"), "");
  write(fs(), at("D/SUB/DEEP"), "");
  const auto entries = fs().list(at("D"));
  ASSERT_EQ(entries.size(), 3u);
  // Byte order puts upper case first: "A.HDR", "SUB", then "b.hdr"; DEEP inside SUB is not listed.
  EXPECT_EQ(entries[0].name, "A.HDR");
  EXPECT_FALSE(entries[0].is_dir);
  EXPECT_EQ(entries[1].name, "SUB");
  EXPECT_TRUE(entries[1].is_dir);
  EXPECT_EQ(entries[2].name, "b.hdr");
  // ".." is followed, so D/SUB/.. lists D again.
  EXPECT_TRUE(fs().list(at("D/SUB/..")).size() == 3u);
  EXPECT_EQ(error_of([&] { fs().list(at("NODIR")); }), ERR_PATH_NOT_FOUND);
  // Listing a regular file fails like a missing directory.
  EXPECT_EQ(error_of([&] { fs().list(at("D/A.HDR")); }), ERR_PATH_NOT_FOUND);
}

TEST_P(FileSystemContract, FreeSpaceAndDirectorySync) {
  EXPECT_GT(fs().free_bytes(root_), 0u);
  // Only some error is asked for, not a specific number.
  EXPECT_NE(error_of([&] { fs().free_bytes(at("NODIR/X")); }), 0);
  fs().sync_dir(root_);
  EXPECT_EQ(error_of([&] { fs().sync_dir(at("NODIR")); }), ERR_PATH_NOT_FOUND);
}

TEST_P(FileSystemContract, WriteFileAtomicReplacesWholeAndLeavesNoTemporary) {
  write(fs(), at("M.HDR"), "old contents that are longer");
  // The old content is longer than "new", so a leftover tail would show if the file were
  // overwritten in place instead of replaced.
  write_file_atomic(fs(), at("M.HDR"), "new", "header write");
  EXPECT_EQ(read_whole_file(fs(), at("M.HDR"), "header read"), "new");
  const auto entries = fs().list(root_);
  // A single entry shows the temporary file was moved over the target, not left beside it.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "M.HDR");
  // A target that does not exist yet is created, even with empty data.
  write_file_atomic(fs(), at("FRESH.IDX"), "", "index write");
  EXPECT_EQ(read_whole_file(fs(), at("FRESH.IDX"), "index read"), "");
}

TEST_P(FileSystemContract, ReadWholeFileReadsPastAnyBufferSize) {
  // 204807 bytes take three full 64 KiB reads and a short fourth that ends the loop; i*7 repeats
  // only every 256 bytes, so a chunk shifted by anything but a multiple of 256 changes the result.
  std::string big(200 * 1024 + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  write(fs(), at("BIG"), big);
  EXPECT_EQ(read_whole_file(fs(), at("BIG"), "load"), big);
}

TEST_P(FileSystemContract, WholeFileFailuresCarryTheCallersOperation) {
  try {
    read_whole_file(fs(), at("MISSING.SRT"), "sort state read");
    FAIL() << "no error";
  } catch (const TcError& e) {
    // The number comes from the file seam, the operation from the caller.
    EXPECT_EQ(e.number(), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(e.operation(), "sort state read");
  }
  try {
    write_file_atomic(fs(), at("NODIR/X.HDR"), "x", "header write");
    FAIL() << "no error";
  } catch (const TcError& e) {
    // create_temp fails on the missing directory, and its 76 reaches the caller under "header
    // write".
    EXPECT_EQ(e.number(), ERR_PATH_NOT_FOUND);
    EXPECT_EQ(e.operation(), "header write");
  }
}

TEST_P(FileSystemContract, CreateNewNeverOpensAnExistingFile) {
  write(fs(), at("F"), "abc");
  // CreateNew refuses the existing name with 58 and leaves its bytes.
  EXPECT_EQ(error_of([&] { fs().open(at("F"), OpenMode::CreateNew); }), ERR_FILE_EXISTS);
  EXPECT_EQ(read(fs(), at("F")), "abc");
  fs().open(at("G"), OpenMode::CreateNew)->append("x", 1);
  EXPECT_EQ(read(fs(), at("G")), "x");
}

TEST_P(FileSystemContract, TemporaryFilesAreNewUnforeseeableAndRemovedAsLeftovers) {
  write(fs(), at("M.HDR"), "old");
  std::string a, b;
  auto fa = create_temp(fs(), at("M.HDR"), a);
  // Two temporaries of one target exist at once under different random names.
  auto fb = create_temp(fs(), at("M.HDR"), b);
  EXPECT_NE(a, b);
  for (const std::string& t : {a, b}) {
    EXPECT_EQ(t.rfind(at("M.HDR.tc-new-"), 0), 0u) << t;
    // More than 8 characters follow the prefix, since create_temp adds 12 letters.
    EXPECT_GT(t.size(), at("M.HDR.tc-new-").size() + 8) << t;
    EXPECT_EQ(read(fs(), t), "");
  }
  fa->append("new", 3);
  fs().replace(a, at("M.HDR"));
  EXPECT_EQ(read(fs(), at("M.HDR")), "new");
  // M.HDRX starts with "M.HDR" but not with "M.HDR.tc-new-", so remove_temps must keep it.
  write(fs(), at("M.HDRX"), "");
  remove_temps(fs(), at("M.HDR"));
  EXPECT_FALSE(fs().exists(b));
  // a was moved over M.HDR and b removed, leaving M.HDR and M.HDRX.
  EXPECT_EQ(fs().list(root_).size(), 2u);  // M.HDR and M.HDRX
}

TEST_P(FileSystemContract, ResolveLinksGivesAPlainAbsolutePath) {
  mkdir("D/SUB");
  // "." and ".." are resolved on the existing part; the missing NEW/X is kept as given.
  EXPECT_EQ(fs().resolve_links(at("D/./SUB/../SUB/NEW/X")), at("D/SUB/NEW/X"));
}

// Host only: what the in-memory file system cannot show.

TEST(HostFiles, ANulInAPathIsRefusedNotCut) {
  TempDir dir;
  const std::string path = dir.path() + "/A";
  write(host_files(), path, "a");
  // The NUL sits inside the std::string, so a path cut at it would name the existing file A.
  const std::string with_nul = path + std::string(1, '\0') + "B";
  // Both calls fail with 75, and the exists check after them shows A was not removed.
  EXPECT_EQ(error_of([&] { host_files().open(with_nul, OpenMode::Read); }), ERR_PATH_ACCESS);
  EXPECT_EQ(error_of([&] { host_files().remove(with_nul); }), ERR_PATH_ACCESS);
  EXPECT_TRUE(host_files().exists(path));
}

TEST(HostFiles, DeviceModeWritesToADevice) {
  // /dev/null exists and takes writes; Device mode never creates a file.
  auto f = host_files().open("/dev/null", OpenMode::Device);
  f->append("label\r\n", 7);
  f->sync();
}

TEST(HostFiles, DeniedAccessIsPermissionDenied) {
  // Permission bits do not stop the superuser, so the expected 70 could not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  TempDir dir;
  const std::string path = dir.path() + "/LOCKED";
  write(host_files(), path, "x");
  // With no permission bits, opening fails with EACCES, which the errno table maps to 70.
  stdfs::permissions(path, stdfs::perms::none);
  EXPECT_EQ(error_of([&] { host_files().open(path, OpenMode::Read); }), ERR_PERMISSION);
}

// The in-memory file system's own controls.

// A link planted at a name a writer once used, or at the target itself, never leads the write
// out of the directory: the target becomes a regular file and the file outside stays as it was.
TEST(HostFiles, PlantedLinksNeverTakeAWriteOutOfTheDirectory) {
  TempDir outside, dir;
  const std::string secret = outside.path() + "/SECRET";
  write(host_files(), secret, "keep");
  const std::string hdr = dir.path() + "/M.HDR";
  write(host_files(), hdr, "old");
  // These links sit at TARGET.tc-new with no random letters, a name create_temp never produces, so
  // the writes pass them by.
  stdfs::create_symlink(secret, hdr + ".tc-new");
  stdfs::create_symlink(outside.path() + "/NEW", dir.path() + "/I.IDX.tc-new");
  write_file_atomic(host_files(), hdr, "new", "header write");
  write_file_atomic(host_files(), dir.path() + "/I.IDX", "index", "index write");
  // Here the target itself is a link to SECRET; replace puts a regular file in the link's place.
  stdfs::create_symlink(secret, dir.path() + "/L.LBL");
  write_file_atomic(host_files(), dir.path() + "/L.LBL", "format", "format write");
  EXPECT_EQ(read(host_files(), secret), "keep");
  EXPECT_FALSE(stdfs::exists(outside.path() + "/NEW"));
  for (const char* name : {"/M.HDR", "/I.IDX", "/L.LBL"})
    EXPECT_TRUE(stdfs::is_regular_file(stdfs::symlink_status(dir.path() + name))) << name;
  EXPECT_EQ(read(host_files(), hdr), "new");
  EXPECT_EQ(read(host_files(), dir.path() + "/L.LBL"), "format");
  // Exclusive creation refuses a link even when its target is missing.
  EXPECT_EQ(error_of([&] { host_files().open(dir.path() + "/I.IDX.tc-new", OpenMode::CreateNew); }),
            ERR_FILE_EXISTS);
  // The refused creation did not create the link's missing target either.
  EXPECT_FALSE(stdfs::exists(outside.path() + "/NEW"));
}

TEST(HostFiles, ResolveLinksFollowsEveryLinkEvenToAMissingTarget) {
  TempDir dir;
  stdfs::create_directories(dir.path() + "/A/B");
  stdfs::create_directory_symlink("A/B", dir.path() + "/AB");
  stdfs::create_directory_symlink("../..", dir.path() + "/A/B/UP");
  stdfs::create_symlink(dir.path() + "/A/GONE", dir.path() + "/A/B/DANGLING");
  stdfs::create_symlink("LOOP", dir.path() + "/LOOP");
  // Expectations are built from the resolved temp directory, so they hold even when the temp
  // directory's own path passes through a link.
  const std::string real = host_files().resolve_links(dir.path());
  // AB leads to A/B, UP from there ("../..") back to the directory, AB again to A/B, and the
  // missing X is appended.
  EXPECT_EQ(host_files().resolve_links(dir.path() + "/AB/UP/AB/X"), real + "/A/B/X");
  // DANGLING names A/GONE, which does not exist; the link is still followed.
  EXPECT_EQ(host_files().resolve_links(dir.path() + "/AB/DANGLING"), real + "/A/GONE");
  // LOOP points at itself, so resolving fails with 76.
  EXPECT_EQ(error_of([&] { host_files().resolve_links(dir.path() + "/LOOP/X"); }),
            ERR_PATH_NOT_FOUND);
}

TEST(MemFiles, FreeSpaceRunsOutAndWritesNothingThen) {
  MemFileSystem fs;
  fs.put("/d/A", "12345");
  // The limit is set after the 5-byte file exists, so 10 bytes are free at first.
  fs.set_free_bytes(10);
  EXPECT_EQ(fs.free_bytes("/d"), 10u);
  auto f = fs.open("/d/A", OpenMode::ReadWrite);
  f->append("67890", 5);
  EXPECT_EQ(fs.free_bytes("/"), 5u);
  // 6 bytes do not fit in the 5 left; the append writes nothing, as the later content shows.
  EXPECT_EQ(error_of([&] { f->append("abcdef", 6); }), ERR_DISK_FULL);
  // Growing to 100 bytes would need 90 new bytes.
  EXPECT_EQ(error_of([&] { f->truncate(100); }), ERR_DISK_FULL);
  f->write_at(0, "xxxxx", 5);  // overwriting takes no new space
  EXPECT_EQ(fs.get("/d/A"), "xxxxx67890");
  fs.remove("/d/A");
  // Removing the 10-byte file returns its 10 bytes: 5 + 10 = 15.
  EXPECT_EQ(fs.free_bytes("/"), 15u);
}

TEST(MemFiles, WriteFileAtomicOnAFullDiskKeepsTheOldFile) {
  MemFileSystem fs;
  fs.put("/d/M.HDR", "old");
  // 2 free bytes cannot hold the 10-byte header, so the temporary's append fails; the old file
  // stays and no temporary remains.
  fs.set_free_bytes(2);
  try {
    write_file_atomic(fs, "/d/M.HDR", "new header", "header write");
    FAIL() << "no error";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_DISK_FULL);
    EXPECT_EQ(e.operation(), "header write");
  }
  EXPECT_EQ(fs.get("/d/M.HDR"), "old");
  EXPECT_EQ(fs.list("/d").size(), 1u);
}

TEST(MemFiles, HandlesShareTheFileAndOutliveItsRemoval) {
  MemFileSystem fs;
  fs.put("/A", "");
  auto w = fs.open("/A", OpenMode::ReadWrite);
  // Two handles on one file: the reader sees the writer's bytes without reopening.
  auto r = fs.open("/A", OpenMode::Read);
  w->append("xy", 2);
  EXPECT_EQ(read_all(*r), "xy");
  // Removal drops the name only; the open reader keeps the data.
  fs.remove("/A");
  EXPECT_EQ(read_all(*r), "xy");
  EXPECT_FALSE(fs.exists("/A"));
}

// The fault-injecting wrapper.

TEST(FaultyFiles, FailsExactlyTheNthOperationAndDoesNothingThen) {
  MemFileSystem mem;
  mem.put("/d/A", "a");
  mem.put("/d/B", "b");
  FaultyFiles fs(mem);
  // Operations are counted from 1 through the wrapper; only the second fails and does nothing, and
  // later ones pass.
  fs.fail_nth(2, ERR_DEVICE_IO);
  fs.remove("/d/A");
  EXPECT_EQ(error_of([&] { fs.remove("/d/B"); }), ERR_DEVICE_IO);
  EXPECT_TRUE(mem.exists("/d/B"));
  fs.remove("/d/B");
  // The failed call counts too: three operations in all, with log[1] recording the failed remove.
  EXPECT_EQ(fs.operations(), 3);
  EXPECT_EQ(fs.log[1], "remove /d/B");
}

TEST(FaultyFiles, FailsMatchingOperationsOnFilesUntilCleared) {
  MemFileSystem mem;
  mem.put("/d/MYDB.DTA", "");
  mem.put("/d/MYDB.IDX", "");
  FaultyFiles fs(mem);
  // A rule matches by operation name and by a substring of the path.
  fs.fail_matching(OP_WRITE, ".DTA", ERR_DISK_NOT_READY);
  auto dta = fs.open("/d/MYDB.DTA", OpenMode::ReadWrite);
  auto idx = fs.open("/d/MYDB.IDX", OpenMode::ReadWrite);
  try {
    dta->write_at(0, "r", 1);
    FAIL() << "no error";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_DISK_NOT_READY);
    EXPECT_EQ(e.operation(), OP_WRITE);
  }
  // append is another operation, and the IDX path lacks ".DTA", so both pass.
  dta->append("r", 1);  // another kind of operation passes
  idx->write_at(0, "i", 1);
  // clear drops every rule, so the next write reaches the memory file.
  fs.clear();
  dta->write_at(0, "R", 1);
  EXPECT_EQ(mem.get("/d/MYDB.DTA"), "R");

  // An empty operation matches every operation, and the path may match either rename argument, as
  // the second rename shows with MYDB only in its target.
  fs.fail_matching("", "MYDB", ERR_PERMISSION);
  EXPECT_EQ(error_of([&] { fs.rename("/d/MYDB.IDX", "/d/NEW.IDX"); }), ERR_PERMISSION);
  EXPECT_EQ(error_of([&] { fs.rename("/d/OTHER", "/d/MYDB.X"); }), ERR_PERMISSION);
  EXPECT_EQ(error_of([&] { fs.exists("/d/MYDB.IDX"); }), ERR_PERMISSION);
  // Paths without MYDB pass through.
  EXPECT_FALSE(fs.exists("/d/OTHER"));
}

TEST(FaultyFiles, WriteFileAtomicSyncsBeforeReplacingAndCleansUpAfterAFailure) {
  MemFileSystem mem;
  mem.put("/d/M.HDR", "old");
  FaultyFiles fs(mem);
  write_file_atomic(fs, "/d/M.HDR", "new", "header write");
  // Index of the first log line starting with prefix, -1 when none does.
  const auto pos = [&](const std::string& prefix) {
    for (size_t i = 0; i < fs.log.size(); ++i)
      if (fs.log[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GE(pos("sync "), 0);
  // The temporary's data is synced before replace gives it the target's name, and the directory is
  // synced after.
  EXPECT_LT(pos("sync "), pos("replace "));
  EXPECT_LT(pos("replace "), pos("sync_dir /d"));

  fs.fail_matching(OP_REPLACE, "", ERR_DEVICE_IO);
  EXPECT_EQ(error_of([&] { write_file_atomic(fs, "/d/M.HDR", "newer", "header write"); }),
            ERR_DEVICE_IO);
  // The failed replace leaves the target at "new" and removes the temporary.
  EXPECT_EQ(mem.get("/d/M.HDR"), "new");
  EXPECT_EQ(mem.list("/d").size(), 1u);
}

TEST(FaultyFiles, WriteFileAtomicFailingAnywhereKeepsTheOldFileAndNoTemporary) {
  MemFileSystem mem;
  mem.put("/d/M.HDR", "old");
  FaultyFiles counting(mem);
  // A first run with no rule counts how many operations a whole write takes; the loop then fails
  // each of them in turn.
  write_file_atomic(counting, "/d/M.HDR", "old", "header write");
  const int steps = counting.operations();
  for (int n = 1; n <= steps; ++n) {
    SCOPED_TRACE(n);
    FaultyFiles fs(mem);
    fs.fail_nth(n, ERR_DEVICE_IO);
    EXPECT_EQ(error_of([&] { write_file_atomic(fs, "/d/M.HDR", "new", "header write"); }),
              ERR_DEVICE_IO);
    const std::string now = mem.get("/d/M.HDR");
    // Only a failing directory sync comes after the new file is in place.
    if (fs.log[static_cast<size_t>(n - 1)].rfind("sync_dir", 0) == 0)
      EXPECT_EQ(now, "new");
    else
      EXPECT_EQ(now, "old");
    // Whichever step fails, no temporary is left in /d.
    EXPECT_EQ(mem.list("/d").size(), 1u);
    // Restores the old content so the next step starts from the same state.
    mem.put("/d/M.HDR", "old");
  }
}

}  // namespace
}  // namespace tc
