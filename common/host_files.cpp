// The host file system behind the file seam: POSIX calls, errno turned into the suite's numbers.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/files.h"

namespace tc {

namespace {

[[noreturn]] void fail(int err, const char* op, const std::string& path) {
  throw TcError(error_number_for_errno(err), op, path + ": " + std::strerror(err));
}

std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT means a missing file, unless the directory it should be in is missing too.
[[noreturn]] void fail_missing(int err, const char* op, const std::string& path) {
  if (err == ENOENT && !is_directory(parent_of(path)))
    throw TcError(ERR_PATH_NOT_FOUND, op, path + ": directory not found");
  fail(err, op, path);
}

// A NUL inside a path would silently cut it to another file's name.
void check_path(const char* op, const std::string& path) {
  if (path.find('\0') != std::string::npos) throw TcError(ERR_PATH_ACCESS, op, "NUL in path");
}

class HostMapping : public FileMapping {
 public:
  HostMapping(void* at, uint64_t n) {
    data = static_cast<const char*>(at);
    size = n;
  }
  ~HostMapping() override { ::munmap(const_cast<char*>(data), size); }
  HostMapping(const HostMapping&) = delete;
  HostMapping& operator=(const HostMapping&) = delete;
};

class HostFile : public File {
 public:
  HostFile(int fd, std::string path, bool appending)
      : fd_(fd), path_(std::move(path)), appending_(appending) {}
  ~HostFile() override { ::close(fd_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  size_t read_at(uint64_t off, void* buf, size_t n) override {
    auto* p = static_cast<char*>(buf);
    size_t done = 0;
    while (done < n) {
      const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        fail(errno, OP_READ, path_);
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return done;
  }

  void write_at(uint64_t off, const void* buf, size_t n) override {
    write_all(OP_WRITE, buf, n, static_cast<off_t>(off));
  }

  void append(const void* buf, size_t n) override {
    if (appending_)
      write_all(OP_APPEND, buf, n, -1);
    else
      write_all(OP_APPEND, buf, n, static_cast<off_t>(size_of(OP_APPEND)));
  }

  uint64_t size() override { return size_of(OP_SIZE); }

  void truncate(uint64_t len) override {
    while (::ftruncate(fd_, static_cast<off_t>(len)) != 0)
      if (errno != EINTR) fail(errno, OP_TRUNCATE, path_);
  }

  void sync() override {
    // Terminals and pipes cannot be synced, and need not be.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail(errno, OP_SYNC, path_);
  }

  void start_writeback(uint64_t off, uint64_t n) override {
    // Only a hint: the sync that follows reports any failure.
    (void)::sync_file_range(fd_, static_cast<off_t>(off), static_cast<off_t>(n),
                            SYNC_FILE_RANGE_WRITE);
  }

  std::unique_ptr<FileMapping> map_for_reading() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return nullptr;
    const auto n = static_cast<uint64_t>(st.st_size);
    if (n > SIZE_MAX) return nullptr;
    void* at = ::mmap(nullptr, static_cast<size_t>(n), PROT_READ, MAP_SHARED, fd_, 0);
    // A file that cannot be mapped (a write-only descriptor, a file system without mappings) is
    // read as before.
    if (at == MAP_FAILED) return nullptr;
    return std::make_unique<HostMapping>(at, n);
  }

 private:
  uint64_t size_of(const char* op) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(errno, op, path_);
    return static_cast<uint64_t>(st.st_size);
  }

  // off < 0 writes at the file's end (an O_APPEND descriptor).
  void write_all(const char* op, const void* buf, size_t n, off_t off) {
    const auto* p = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < n) {
      const ssize_t w = off < 0 ? ::write(fd_, p + done, n - done)
                                : ::pwrite(fd_, p + done, n - done, off + static_cast<off_t>(done));
      if (w < 0) {
        if (errno == EINTR) continue;
        fail(errno, op, path_);
      }
      if (w == 0) fail(ENOSPC, op, path_);
      done += static_cast<size_t>(w);
    }
  }

  int fd_;
  std::string path_;
  bool appending_;
};

// Names the lock descriptor a program passes on to the one it starts with exec().
constexpr const char* LOCK_ENV = "TC_LOCK_FD";

bool same_file(int fd, const std::string& path) {
  struct stat a {
  }, b{};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

int lock_now(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// The lock passed on by the program that started this one, taken out of the environment at once
// so that nothing this program starts sees it; -1 when there is none.
int take_passed_lock() {
  const char* env = std::getenv(LOCK_ENV);
  if (env == nullptr) return -1;
  long fd = *env == '\0' ? -1 : 0;
  for (const char* p = env; *p != '\0' && fd >= 0; ++p)
    fd = (*p >= '0' && *p <= '9' && fd < INT_MAX / 10) ? fd * 10 + (*p - '0') : -1;
  ::unsetenv(LOCK_ENV);
  struct stat st {};
  // Only a lock file is taken up: never the terminal or another descriptor named by mistake.
  if (fd <= STDERR_FILENO || ::fstat(static_cast<int>(fd), &st) != 0 || !S_ISREG(st.st_mode))
    return -1;
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

class HostLock : public FileLock {
 public:
  HostLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~HostLock() override {
    // Removed while still held: a session that opened it meanwhile finds it gone once it gets the
    // lock, and takes a new file.
    if (same_file(fd_, path_)) ::unlink(path_.c_str());
    ::close(fd_);
  }
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

  void pass_on(bool on) override {
    // Kept from every other program this one starts (printer commands, the shell), so that none
    // of them can hold the lock after the session has ended.
    ::fcntl(fd_, F_SETFD, on ? 0 : FD_CLOEXEC);
    if (on)
      ::setenv(LOCK_ENV, std::to_string(fd_).c_str(), 1);
    else
      ::unsetenv(LOCK_ENV);
  }

 private:
  int fd_;
  std::string path_;
};

class HostFileSystem : public FileSystem {
 public:
  HostFileSystem() : passed_(take_passed_lock()) {}
  ~HostFileSystem() override {
    if (passed_ >= 0) ::close(passed_);
  }
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  std::unique_ptr<FileLock> lock(const std::string& path) override {
    check_path(OP_LOCK, path);
    if (passed_ >= 0) {
      const int fd = std::exchange(passed_, -1);
      // The descriptor already holds the lock, so taking it again succeeds at once: the lock was
      // never free between the two programs.
      if (same_file(fd, path) && lock_now(fd) == 0) return std::make_unique<HostLock>(fd, path);
      ::close(fd);
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
      int fd = open_lock_file(path, O_RDWR | O_CREAT);
      // A lock file already there in a write-protected directory still locks when read only.
      if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = open_lock_file(path, O_RDONLY);
      if (fd < 0) fail_missing(errno, OP_LOCK, path);
      if (lock_now(fd) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return nullptr;
        fail(err, OP_LOCK, path);
      }
      if (same_file(fd, path)) return std::make_unique<HostLock>(fd, path);
      // Its holder removed it while letting go: the next file of that name is the lock now.
      ::close(fd);
    }
    return nullptr;
  }

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    check_path(OP_OPEN, path);
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
      case OpenMode::Read:
        flags |= O_RDONLY;
        break;
      case OpenMode::ReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
      case OpenMode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
      case OpenMode::CreateNew:
        // O_EXCL fails on any existing name, a dangling link included.
        flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
      case OpenMode::Append:
        flags |= O_RDWR | O_CREAT | O_APPEND;
        break;
      case OpenMode::Device:
        flags |= O_WRONLY | O_APPEND | O_NONBLOCK;
        break;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail_missing(errno, OP_OPEN, path);
    auto file =
        std::make_unique<HostFile>(fd, path, mode == OpenMode::Append || mode == OpenMode::Device);
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(errno, OP_OPEN, path);
    // Opening a directory read-only succeeds on Linux; the suite treats it as an access error.
    if (S_ISDIR(st.st_mode)) throw TcError(ERR_PATH_ACCESS, OP_OPEN, path + ": is a directory");
    // Device: the open itself must not wait for a carrier, but the writes should block as usual.
    if (mode == OpenMode::Device) {
      const int fl = ::fcntl(fd, F_GETFL);
      if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) fail(errno, OP_OPEN, path);
    }
    return file;
  }

  bool exists(const std::string& path) override { return probe(OP_EXISTS, path, false); }
  bool is_dir(const std::string& path) override { return probe(OP_IS_DIR, path, true); }

  void remove(const std::string& path) override {
    check_path(OP_REMOVE, path);
    if (::unlink(path.c_str()) != 0) fail_missing(errno, OP_REMOVE, path);
  }

  void rename(const std::string& from, const std::string& to) override {
    check_path(OP_RENAME, from);
    check_path(OP_RENAME, to);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
      // The file system cannot rename without replacing: a hard link never replaces either.
      if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) != 0) fail(errno, OP_RENAME, from);
        return;
      }
      err = errno;
      if (err == EPERM || err == ENOTSUP || err == EMLINK) {
        // No hard links here (or a directory): check, then rename.
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0)
          err = EEXIST;
        else if (::rename(from.c_str(), to.c_str()) == 0)
          return;
        else
          err = errno;
      }
    }
    rename_failed(err, OP_RENAME, from, to);
  }

  void replace(const std::string& from, const std::string& to) override {
    check_path(OP_REPLACE, from);
    check_path(OP_REPLACE, to);
    if (::rename(from.c_str(), to.c_str()) != 0) rename_failed(errno, OP_REPLACE, from, to);
  }

  std::vector<DirEntry> list(const std::string& dir) override {
    check_path(OP_LIST, dir);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
      const int err = errno;
      if (err == ENOENT) throw TcError(ERR_PATH_NOT_FOUND, OP_LIST, dir + ": directory not found");
      fail(err, OP_LIST, dir);
    }
    std::vector<DirEntry> out;
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      bool dir_entry = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
        struct stat st {};
        dir_entry = ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      }
      out.push_back({name, dir_entry});
      errno = 0;
    }
    const int err = errno;
    ::closedir(d);
    if (err != 0) fail(err, OP_LIST, dir);
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
  }

  uint64_t free_bytes(const std::string& path) override {
    check_path(OP_FREE_BYTES, path);
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) fail_missing(errno, OP_FREE_BYTES, path);
    return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
  }

  void sync_dir(const std::string& dir) override {
    check_path(OP_SYNC_DIR, dir);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
      throw TcError(ERR_PATH_NOT_FOUND, OP_SYNC_DIR, dir + ": directory not found");
    if (fd < 0) fail(errno, OP_SYNC_DIR, dir);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL) fail(err, OP_SYNC_DIR, dir);
  }

  std::string resolve_links(const std::string& path) override {
    check_path(OP_RESOLVE, path);
    std::vector<std::string> todo;  // components still to walk, the next one last
    auto push_path = [&](const std::string& p) {
      std::vector<std::string> comps;
      size_t at = 0;
      while (at <= p.size()) {
        const size_t slash = std::min(p.find('/', at), p.size());
        if (slash > at) comps.push_back(p.substr(at, slash - at));
        at = slash + 1;
      }
      todo.insert(todo.end(), comps.rbegin(), comps.rend());
    };
    push_path(path);
    if (path.empty() || path[0] != '/') {
      std::vector<char> cwd(PATH_MAX);
      if (::getcwd(cwd.data(), cwd.size()) == nullptr) fail(errno, OP_RESOLVE, path);
      push_path(cwd.data());
    }
    std::string done = "/";  // free of links
    bool missing = false;    // a component was missing: the rest is taken as it stands
    int links = 0;
    while (!todo.empty()) {
      const std::string c = std::move(todo.back());
      todo.pop_back();
      if (c == ".") continue;
      if (c == "..") {
        done = parent_of(done);
        continue;
      }
      const std::string next = done == "/" ? "/" + c : done + "/" + c;
      struct stat st {};
      if (!missing && ::lstat(next.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) fail(errno, OP_RESOLVE, path);
        missing = true;
      }
      if (missing || !S_ISLNK(st.st_mode)) {
        done = next;
        continue;
      }
      // As the kernel counts: more links than this on one path is a loop.
      if (++links > 40) throw TcError(ERR_PATH_NOT_FOUND, OP_RESOLVE, path + ": loop of links");
      std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
      if (n < 0) fail(errno, OP_RESOLVE, next);
      // A link that grew since lstat is read again on the next round.
      if (static_cast<size_t>(n) >= target.size()) {
        todo.push_back(c);
        continue;
      }
      const std::string to(target.data(), static_cast<size_t>(n));
      if (!to.empty() && to[0] == '/') done = "/";
      push_path(to);
    }
    return done;
  }

 private:
  bool probe(const char* op, const std::string& path, bool want_dir) {
    check_path(op, path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return false;
      fail(errno, op, path);
    }
    return !want_dir || S_ISDIR(st.st_mode);
  }

  static int open_lock_file(const std::string& path, int flags) {
    int fd;
    do {
      fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
  }

  int passed_;

  [[noreturn]] static void rename_failed(int err, const char* op, const std::string& from,
                                         const std::string& to) {
    if (err == ENOENT) {
      if (!is_directory(parent_of(from)) || !is_directory(parent_of(to)))
        throw TcError(ERR_PATH_NOT_FOUND, op, from + " -> " + to + ": directory not found");
      throw TcError(ERR_FILE_NOT_FOUND, op, from + ": " + std::strerror(err));
    }
    throw TcError(error_number_for_errno(err), op, from + " -> " + to + ": " + std::strerror(err));
  }
};

}  // namespace

FileSystem& host_files() {
  static HostFileSystem fs;
  return fs;
}

}  // namespace tc
