// File systems for tests: one in memory, and a wrapper that makes chosen operations fail.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"

namespace tc {

// Directories and files in memory, case-sensitive like the host, with the host layer's error
// numbers. Paths are absolute host-style paths ("/data/MYDB.HDR"); "/" always exists.
class MemFileSystem : public FileSystem {
 public:
  MemFileSystem();

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  bool exists(const std::string& path) override;
  bool is_dir(const std::string& path) override;
  void remove(const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  void replace(const std::string& from, const std::string& to) override;
  std::vector<DirEntry> list(const std::string& dir) override;
  uint64_t free_bytes(const std::string& path) override;
  void sync_dir(const std::string& dir) override;
  // No links here: the path made absolute and plain.
  std::string resolve_links(const std::string& path) override;
  // Locks live beside the files, not as files: a lock file never shows in a listing here.
  std::unique_ptr<FileLock> lock(const std::string& path) override;

  // Set-up and inspection for tests.
  void mkdirs(const std::string& dir);                         // with its parents
  void put(const std::string& path, const std::string& data);  // parents created
  std::string get(const std::string& path) const;              // TcError 53 when missing
  // From now on only n more bytes fit; a write that would grow the files past that throws
  // ERR_DISK_FULL and writes nothing.
  void set_free_bytes(uint64_t n);
  // A write that does not fit puts down the bytes that do before it fails, as a host's does.
  bool torn_when_full = false;
  int syncs = 0;  // File::sync and sync_dir calls
  // Another session holds (true) or lets go of (false) the lock on path.
  void hold_elsewhere(const std::string& path, bool held = true);
  // Whether this session holds the lock on path (passed on or not).
  bool locked(const std::string& path) const;
  // Whether the lock on path is held here and passed on to the next program.
  bool lock_passed_on(const std::string& path) const;

 private:
  friend class MemFile;
  friend class MemLock;
  // One held lock; a program that takes over a passed-on lock makes the next generation.
  struct LockHold {
    int generation = 0;
    bool passed_on = false;
  };
  struct Node {
    bool dir = false;
    std::shared_ptr<std::string> data;  // files only; open files share it
  };
  static std::string norm(const std::string& path);
  const Node* find(const std::string& p) const;
  void need_parent(const char* op, const std::string& p) const;
  uint64_t used() const;
  void grow(const char* op, const std::string& path, uint64_t from, uint64_t to) const;

  std::map<std::string, Node> nodes_;
  uint64_t capacity_ = UINT64_MAX;  // total bytes the files may hold
  std::map<std::string, std::shared_ptr<LockHold>> locks_;
  std::map<std::string, bool> elsewhere_;
};

// Passes every operation to another file system, except those chosen to fail: the nth from now,
// or every one of a kind on a matching path. Failed operations do nothing.
class FaultyFiles : public FileSystem {
 public:
  explicit FaultyFiles(FileSystem& inner) : inner_(inner) {}

  // The nth operation from now (1 = the next one) throws TcError(number).
  void fail_nth(int n, int number);
  // The nth operation from now and every one after it throw TcError(number) until clear(): a
  // power cut, after which nothing more reaches the disk.
  void fail_from(int n, int number);
  // Every operation named op (OP_OPEN, OP_WRITE, ...; "" = any) on a path containing name
  // ("" = any) throws TcError(number) until clear().
  void fail_matching(const std::string& op, const std::string& name, int number);
  // Files whose path contains name open for reading only; any other open throws
  // TcError(ERR_PERMISSION), as a write-protected file would.
  void write_protect(const std::string& name);
  void clear();

  // Every operation so far, as "op path" ("rename from -> to"), failed ones included.
  std::vector<std::string> log;
  int operations() const { return static_cast<int>(log.size()); }

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  bool exists(const std::string& path) override;
  bool is_dir(const std::string& path) override;
  void remove(const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  void replace(const std::string& from, const std::string& to) override;
  std::vector<DirEntry> list(const std::string& dir) override;
  uint64_t free_bytes(const std::string& path) override;
  void sync_dir(const std::string& dir) override;
  std::string resolve_links(const std::string& path) override;
  std::unique_ptr<FileLock> lock(const std::string& path) override;

  // Counts and checks one operation; throws when it is chosen to fail.
  void check(const char* op, const std::string& path);

 private:
  struct Rule {
    std::string op, name;
    int number;
  };
  FileSystem& inner_;
  int countdown_ = 0;
  int nth_number_ = 0;
  bool nth_sticks_ = false;
  std::vector<Rule> rules_;
  std::vector<std::string> protected_;
};

}  // namespace tc
