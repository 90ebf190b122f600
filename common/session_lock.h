// One session at a time changes a database: the lock a session holds while the database is open.
#pragma once

#include <memory>
#include <string>

#include "common/files.h"

namespace tc {

// What this session may do with the database it has open.
enum class Access {
  None,      // no database taken
  Owner,     // this session holds the lock
  Unlocked,  // no lock could be made here (a write-protected directory): nothing is known of
             // other sessions, and the files themselves say whether writes work
  Viewer,    // another session holds the lock: records may be looked at, not changed
};

// What every program says when another session has database `name` open: the name, then what
// that means here.
std::string open_elsewhere(const std::string& name,
                           const std::string& consequence = "it cannot be changed");

// The lock file of the database whose header file is hdr_path (a host path): NAME.LCK beside it.
std::string lock_path(const std::string& hdr_path);

class SessionLock {
 public:
  // Takes the lock of the database whose header file is hdr_path, taking over the one the program
  // that started this one passed on. A lock of another database held so far is let go first; the
  // same database's is kept.
  Access take(FileSystem& fs, const std::string& hdr_path);
  // Lets the lock go (nothing taken afterwards).
  void release();
  Access access() const { return access_; }
  // False only when another session holds the database.
  bool may_change() const { return access_ != Access::Viewer; }
  // Around exec() of the next program of the suite: see FileLock::pass_on.
  void pass_on(bool on);

 private:
  std::unique_ptr<FileLock> held_;
  std::string path_;
  Access access_ = Access::None;
};

// Passes the lock on for an exec() and keeps it again when the exec() fails (throws).
class PassOn {
 public:
  explicit PassOn(SessionLock& lock) : lock_(lock) { lock_.pass_on(true); }
  ~PassOn() { lock_.pass_on(false); }
  PassOn(const PassOn&) = delete;
  PassOn& operator=(const PassOn&) = delete;

 private:
  SessionLock& lock_;
};

}  // namespace tc
