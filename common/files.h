// The file layer: every file, directory and free-space operation of the suite goes through this
// seam.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tc {

// All operations throw TcError (common/errors.h) with the suite's error number and `operation`
// naming what failed. Paths here are host paths; DOS paths are resolved by DriveTable first.

// A file's bytes mapped for reading (File::map_for_reading); unmapped when destroyed.
class FileMapping {
 public:
  virtual ~FileMapping() = default;
  const char* data = nullptr;
  uint64_t size = 0;
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at off; returns how many were read (fewer only at the end of the file).
  virtual size_t read_at(uint64_t off, void* buf, size_t n) = 0;
  virtual void write_at(uint64_t off, const void* buf, size_t n) = 0;
  virtual void append(const void* buf, size_t n) = 0;
  virtual uint64_t size() = 0;
  virtual void truncate(uint64_t len) = 0;
  virtual void sync() = 0;
  // Starts writing n bytes at off to the disk without waiting for them, so that a later sync
  // waits less; promises nothing, fails never.
  virtual void start_writeback(uint64_t /*off*/, uint64_t /*n*/) {}
  // The file's bytes as they are now mapped for reading, seeing later writes to them through any
  // descriptor; null where the file cannot be mapped (empty, or not on the host), and readers
  // use read_at. A mapping never grows with the file.
  virtual std::unique_ptr<FileMapping> map_for_reading() { return nullptr; }
};

enum class OpenMode {
  Read,       // existing file, read only
  ReadWrite,  // existing or new file, read and write, not truncated
  Create,     // new or truncated file, read and write
  CreateNew,  // a new file, read and write; never through an existing name or symbolic link
              // (ERR_FILE_EXISTS)
  Append,     // existing or new file, writes go to the end
  Device,     // existing file or device, write only at its end; never created, never waits for a
              // modem line, never becomes the controlling terminal
};

// The operation names the file layer puts into TcError.
constexpr char OP_OPEN[] = "open";
constexpr char OP_READ[] = "read";
constexpr char OP_WRITE[] = "write";
constexpr char OP_APPEND[] = "append";
constexpr char OP_SIZE[] = "size";
constexpr char OP_TRUNCATE[] = "truncate";
constexpr char OP_SYNC[] = "sync";
constexpr char OP_EXISTS[] = "exists";
constexpr char OP_IS_DIR[] = "is_dir";
constexpr char OP_REMOVE[] = "remove";
constexpr char OP_RENAME[] = "rename";
constexpr char OP_REPLACE[] = "replace";
constexpr char OP_LIST[] = "list";
constexpr char OP_FREE_BYTES[] = "free_bytes";
constexpr char OP_SYNC_DIR[] = "sync_dir";
constexpr char OP_LOCK[] = "lock";
constexpr char OP_RESOLVE[] = "resolve";

// A session's hold on a lock file (FileSystem::lock). Destroying it releases the lock and removes
// the file; the host releases it too when the process ends, however it ends.
class FileLock {
 public:
  virtual ~FileLock() = default;
  // true: the next program of the suite, started by exec(), takes the lock over; false: it stays
  // with this process again, after a start that failed.
  virtual void pass_on(bool on) = 0;
};

struct DirEntry {
  std::string name;  // as on the host
  bool is_dir = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A missing file is ERR_FILE_NOT_FOUND, a missing directory on the way ERR_PATH_NOT_FOUND, a
  // directory ERR_PATH_ACCESS.
  virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
  virtual bool exists(const std::string& path) = 0;  // a file or a directory
  virtual bool is_dir(const std::string& path) = 0;
  // Removes a file (not a directory).
  virtual void remove(const std::string& path) = 0;
  // Never replaces an existing target: that fails with ERR_FILE_EXISTS.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Moves a completed temporary file over its target on purpose.
  virtual void replace(const std::string& from, const std::string& to) = 0;
  // The entries of a directory but "." and "..", sorted by name; a missing one is
  // ERR_PATH_NOT_FOUND.
  virtual std::vector<DirEntry> list(const std::string& dir) = 0;
  virtual uint64_t free_bytes(const std::string& path) = 0;
  virtual void sync_dir(const std::string& dir) = 0;
  // The path made absolute with ".", ".." and every symbolic link on it resolved, as far as its
  // components exist (a link counts even when its target is missing); the rest as given.
  // ERR_PATH_NOT_FOUND for a loop of links.
  virtual std::string resolve_links(const std::string& path) = 0;
  // Takes the lock on a lock file (created when missing) without waiting; null when another
  // session holds it. A lock passed on by the program that started this one is taken over. One
  // that cannot be taken at all (a write-protected directory; a file system without locks, the
  // default) throws TcError.
  virtual std::unique_ptr<FileLock> lock(const std::string& path);
};

// The host file system.
FileSystem& host_files();

// The directory of a host path: "." for a bare name, "/" for one at the root.
std::string dir_of(const std::string& path);

// Whole-file helpers on top of the seam; their failures carry the caller's operation.
std::string read_whole_file(FileSystem& fs, const std::string& path, const std::string& operation);
// Creates a new empty file beside `target` under a name no one can foresee ("TARGET.tc-new-"
// and random letters, not an 8.3 name, so no listing of the suite shows a leftover), never
// through an existing name; its path goes to temp_path. Move it over the target with replace()
// once complete (a rename replaces a link there, never what it points to), or remove it.
std::unique_ptr<File> create_temp(FileSystem& fs, const std::string& target,
                                  std::string& temp_path);
// Removes the temporary files of `target` that an interrupted writer left behind; quietly, as a
// leftover is harmless. Only for a file no other writer may be writing at the same time.
void remove_temps(FileSystem& fs, const std::string& target);
// Writes a temporary file beside the target, syncs, renames it over the target and syncs the
// directory; on failure the temporary file is removed and the target left as it was.
void write_file_atomic(FileSystem& fs, const std::string& path, const std::string& data,
                       const std::string& operation);

}  // namespace tc
