// The host file system behind the file seam: POSIX calls, errno turned into the suite's numbers.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

class HostFileSystem : public FileSystem {
 public:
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
