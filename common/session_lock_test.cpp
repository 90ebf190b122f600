// Tests of the session lock: the file seam's locks on the host and in memory, passing a lock on,
// and what a session may do with a database.
#include "common/session_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/errors.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

namespace stdfs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = stdfs::temp_directory_path().string() + "/tc-lock-XXXXXX";
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    stdfs::permissions(path_, stdfs::perms::owner_all);
    stdfs::remove_all(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The host's and the in-memory file system's locks keep the same contract.
class LockContract : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      fs_ = &host_files();
      path_ = dir_.path() + "/ADDRESS.LCK";
    } else {
      mem_.mkdirs("/t");
      fs_ = &mem_;
      path_ = "/t/ADDRESS.LCK";
    }
  }
  FileSystem& fs() { return *fs_; }

  TempDir dir_;
  MemFileSystem mem_;
  FileSystem* fs_ = nullptr;
  std::string path_;
};

INSTANTIATE_TEST_SUITE_P(HostAndMemory, LockContract, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Host" : "Memory"; });

TEST_P(LockContract, OneHolderAtATimeAndNoFileLeftBehind) {
  auto first = fs().lock(path_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(fs().lock(path_), nullptr);
  first.reset();
  EXPECT_FALSE(fs().exists(path_));
  auto again = fs().lock(path_);
  EXPECT_NE(again, nullptr);
}

TEST_P(LockContract, APassedOnLockIsTakenOverAndStaysHeld) {
  auto first = fs().lock(path_);
  ASSERT_NE(first, nullptr);
  first->pass_on(false);
  EXPECT_EQ(fs().lock(path_), nullptr);
  if (GetParam()) {
    // On the host the next program finds the descriptor in the environment, which only a new
    // process image reads: what it finds is checked here.
    first->pass_on(true);
    const char* env = std::getenv("TC_LOCK_FD");
    ASSERT_NE(env, nullptr);
    const int fd = std::atoi(env);
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "the descriptor would not survive exec()";
    first->pass_on(false);
    EXPECT_EQ(std::getenv("TC_LOCK_FD"), nullptr);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "other programs started would hold it";
  } else {
    first->pass_on(true);
    auto next = fs().lock(path_);
    ASSERT_NE(next, nullptr);
    // The old program's hold ending does not free the next one's.
    first.reset();
    EXPECT_TRUE(mem_.locked(path_));
    EXPECT_EQ(fs().lock(path_), nullptr);
  }
}

TEST_P(LockContract, AMissingDirectoryCannotBeLocked) {
  const std::string path = (GetParam() ? dir_.path() : std::string("/t")) + "/NONE/A.LCK";
  try {
    fs().lock(path);
    ADD_FAILURE() << "locked in a missing directory";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_PATH_NOT_FOUND);
  }
}

// Another process holds the lock until it ends, however it ends.
TEST(HostLock, AnotherProcessIsRefusedUntilTheHolderEnds) {
  TempDir dir;
  const std::string path = dir.path() + "/ADDRESS.LCK";
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = host_files().lock(path);
    char c = held ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(go[0], &c, 1);
    ::_exit(0);  // no destructor: as a crash would leave it
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(host_files().lock(path), nullptr);
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The file is still there, but nobody holds it.
  EXPECT_TRUE(host_files().exists(path));
  EXPECT_NE(host_files().lock(path), nullptr);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST(HostLock, AWriteProtectedDirectoryHasNoLockButStillReads) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  TempDir dir;
  stdfs::permissions(dir.path(), stdfs::perms::owner_read | stdfs::perms::owner_exec);
  SessionLock lock;
  EXPECT_EQ(lock.take(host_files(), dir.path() + "/ADDRESS.HDR"), Access::Unlocked);
  EXPECT_TRUE(lock.may_change());
}

TEST(LockPath, BesideTheHeader) {
  EXPECT_EQ(lock_path("/data/ADDRESS.HDR"), "/data/ADDRESS.LCK");
  EXPECT_EQ(lock_path("/da.ta/ADDRESS"), "/da.ta/ADDRESS.LCK");
}

class SessionLockTest : public ::testing::Test {
 protected:
  SessionLockTest() { mem.mkdirs("/data"); }
  MemFileSystem mem;
  FaultyFiles fs{mem};
};

TEST_F(SessionLockTest, AccessFollowsWhoHoldsTheLock) {
  SessionLock lock;
  EXPECT_EQ(lock.access(), Access::None);
  EXPECT_EQ(lock.take(fs, "/data/ADDRESS.HDR"), Access::Owner);
  EXPECT_TRUE(mem.locked("/data/ADDRESS.LCK"));
  // Another database: the first one's lock is let go.
  mem.hold_elsewhere("/data/ZIP.LCK");
  EXPECT_EQ(lock.take(fs, "/data/ZIP.HDR"), Access::Viewer);
  EXPECT_FALSE(lock.may_change());
  EXPECT_FALSE(mem.locked("/data/ADDRESS.LCK"));
  fs.fail_matching(OP_LOCK, "", ERR_PERMISSION);
  EXPECT_EQ(lock.take(fs, "/data/ADDRESS.HDR"), Access::Unlocked);
  EXPECT_TRUE(lock.may_change());
  lock.release();
  EXPECT_EQ(lock.access(), Access::None);
}

TEST_F(SessionLockTest, TakingTheSameDatabaseAgainKeepsTheLock) {
  SessionLock lock;
  ASSERT_EQ(lock.take(fs, "/data/ADDRESS.HDR"), Access::Owner);
  EXPECT_EQ(lock.take(fs, "/data/ADDRESS.HDR"), Access::Owner);
  EXPECT_TRUE(mem.locked("/data/ADDRESS.LCK"));
}

TEST_F(SessionLockTest, PassOnKeepsTheLockWhenTheStartFails) {
  SessionLock lock;
  ASSERT_EQ(lock.take(fs, "/data/ADDRESS.HDR"), Access::Owner);
  try {
    const PassOn pass(lock);
    EXPECT_TRUE(mem.lock_passed_on("/data/ADDRESS.LCK"));
    throw TcError(ERR_FILE_NOT_FOUND, "start program");
  } catch (const TcError&) {
  }
  EXPECT_FALSE(mem.lock_passed_on("/data/ADDRESS.LCK"));
  SessionLock other;
  EXPECT_EQ(other.take(fs, "/data/ADDRESS.HDR"), Access::Viewer);
}

}  // namespace
}  // namespace tc
