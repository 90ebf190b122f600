// The session lock of a database on the file seam's locks.
#include "common/session_lock.h"

#include "common/errors.h"

namespace tc {

// The extension is cut only when its dot comes after the last slash, so "/da.ta/ADDRESS" keeps its
// whole name and becomes "/da.ta/ADDRESS.LCK".
std::string lock_path(const std::string& hdr_path) {
  const auto slash = hdr_path.find_last_of('/');
  const auto dot = hdr_path.find_last_of('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_ext ? hdr_path.substr(0, dot) : hdr_path) + ".LCK";
}

std::string open_elsewhere(const std::string& name, const std::string& consequence) {
  return name + " is open in another session: " + consequence;
}

Access SessionLock::take(FileSystem& fs, const std::string& hdr_path) {
  const std::string path = lock_path(hdr_path);
  // Owning the same database already keeps the held lock instead of letting it go and taking it
  // again.
  if (path == path_ && access_ == Access::Owner) return access_;
  release();
  path_ = path;
  try {
    // A null lock means another session holds it (Viewer); a TcError, such as from a
    // write-protected directory, leaves held_ empty and access Unlocked.
    held_ = fs.lock(path);
    access_ = held_ ? Access::Owner : Access::Viewer;
  } catch (const TcError&) {
    access_ = Access::Unlocked;
  }
  return access_;
}

void SessionLock::release() {
  held_.reset();
  path_.clear();
  access_ = Access::None;
}

void SessionLock::pass_on(bool on) {
  // Does nothing when no lock is held: Viewer, Unlocked or None.
  if (held_) held_->pass_on(on);
}

}  // namespace tc
