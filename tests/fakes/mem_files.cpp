// The in-memory file system and the fault-injecting wrapper used by tests.
#include "tests/fakes/mem_files.h"

#include <algorithm>
#include <cstring>

#include "common/errors.h"

namespace tc {

namespace {

// Returns everything before the last slash, e.g. "/d/f" gives "/d"; a root-level path such as
// "/a", or one with no slash, gives "/".
std::string parent_of(const std::string& p) {
  const auto slash = p.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : p.substr(0, slash);
}

}  // namespace

// A handle shares its node's string through shared_ptr, so writes through it show in the file
// system and in other handles on the same path, and the data outlives removal of the node.
class MemFile : public File {
 public:
  MemFile(MemFileSystem& fs, std::string path, std::shared_ptr<std::string> data, OpenMode mode)
      : fs_(fs), path_(std::move(path)), data_(std::move(data)), mode_(mode) {}

  size_t read_at(uint64_t off, void* buf, size_t n) override {
    // Device mode is write-only, so reading fails with ERR_PATH_ACCESS.
    if (mode_ == OpenMode::Device) throw TcError(ERR_PATH_ACCESS, OP_READ, path_ + ": write only");
    // Reading at or past the end returns 0; a short read returns what remains, e.g. size 10, off
    // 8, n 5 gives 2.
    if (off >= data_->size()) return 0;
    const size_t k = std::min<uint64_t>(n, data_->size() - off);
    std::memcpy(buf, data_->data() + off, k);
    return k;
  }

  void write_at(uint64_t off, const void* buf, size_t n) override {
    writable(OP_WRITE);
    // Like the host: a descriptor opened for appending writes at the end whatever the offset.
    if (mode_ == OpenMode::Append || mode_ == OpenMode::Device) off = data_->size();
    put(OP_WRITE, off, buf, n);
  }

  void append(const void* buf, size_t n) override {
    writable(OP_APPEND);
    put(OP_APPEND, data_->size(), buf, n);
  }

  uint64_t size() override { return data_->size(); }

  // Only growth is checked against capacity, and new bytes are zeros.
  void truncate(uint64_t len) override {
    writable(OP_TRUNCATE);
    fs_.grow(OP_TRUNCATE, path_, data_->size(), len);
    data_->resize(len, '\0');
  }

  // Nothing is buffered in memory, so sync only counts the call in fs_.syncs.
  void sync() override { ++fs_.syncs; }

 private:
  void writable(const char* op) {
    if (mode_ == OpenMode::Read) throw TcError(ERR_PATH_ACCESS, op, path_ + ": read only");
  }
  // Capacity is checked before any byte changes. On disk full with torn_when_full set, the part
  // that fits is written and then the error is rethrown. For example, with capacity 100, 90 used,
  // a 40-byte file and a 20-byte write at 40: fit is 50, so 10 bytes land and the file grows to
  // 50.
  void put(const char* op, uint64_t off, const void* buf, size_t n) {
    const uint64_t end = off + n;
    try {
      fs_.grow(op, path_, data_->size(), end);
    } catch (const TcError&) {
      // The std::min makes the free space 0 instead of wrapping when use is already over capacity.
      const uint64_t fit = data_->size() + (fs_.capacity_ - std::min(fs_.capacity_, fs_.used()));
      if (fs_.torn_when_full && fit > off) {
        data_->resize(fit, '\0');
        std::memcpy(data_->data() + off, buf, static_cast<size_t>(fit - off));
      }
      throw;
    }
    // Writing past the end zero-fills the gap: size 4, off 10, n 2 gives size 12 with bytes 4 to 9
    // zero. An empty write past the end still extends the file to off.
    if (end > data_->size()) data_->resize(end, '\0');
    if (n != 0) std::memcpy(data_->data() + off, buf, n);
  }

  MemFileSystem& fs_;
  std::string path_;
  std::shared_ptr<std::string> data_;
  OpenMode mode_;
};

// Root exists from the start as a directory, so need_parent succeeds for top-level paths and
// mkdirs can stop at it.
MemFileSystem::MemFileSystem() { nodes_["/"] = Node{true, nullptr}; }

// Splits on '/', drops empty and "." parts, and lets ".." pop the previous part (never above
// root). Every result is absolute, e.g. "a//b/./../c/" gives "/a/c".
std::string MemFileSystem::norm(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&] {
    if (cur == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!cur.empty() && cur != ".") {
      parts.push_back(cur);
    }
    cur.clear();
  };
  for (char c : path) {
    if (c == '/')
      flush();
    else
      cur += c;
  }
  flush();
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Expects an already normalized path, because keys are stored normalized.
const MemFileSystem::Node* MemFileSystem::find(const std::string& p) const {
  const auto it = nodes_.find(p);
  return it == nodes_.end() ? nullptr : &it->second;
}

// Throws ERR_PATH_NOT_FOUND when the parent is missing or is a file. Callers run it before their
// file-not-found checks, so a missing directory is the error reported.
void MemFileSystem::need_parent(const char* op, const std::string& p) const {
  const Node* n = find(parent_of(p));
  if (n == nullptr || !n->dir) throw TcError(ERR_PATH_NOT_FOUND, op, p + ": directory not found");
}

// Recomputed on every call by summing the sizes of all file nodes.
uint64_t MemFileSystem::used() const {
  uint64_t total = 0;
  for (const auto& [path, node] : nodes_)
    if (!node.dir) total += node.data->size();
  return total;
}

// Only growth can fail, and UINT64_MAX capacity means unlimited. For example, capacity 100 with 95
// used: growing a file from 3 to 10 adds 7, giving 102, which is disk full.
void MemFileSystem::grow(const char* op, const std::string& path, uint64_t from,
                         uint64_t to) const {
  if (to > from && capacity_ != UINT64_MAX && used() + (to - from) > capacity_)
    throw TcError(ERR_DISK_FULL, op, path + ": disk full");
}

// The checks run in this order: the path is a directory, CreateNew on an existing file, a missing
// parent, then Read or Device on a missing file. Other modes create an empty node; Create empties
// an existing one; the remaining modes keep the existing contents.
std::unique_ptr<File> MemFileSystem::open(const std::string& path, OpenMode mode) {
  const std::string p = norm(path);
  // count() is checked before operator[] so that looking a path up does not insert a node.
  Node* n = nodes_.count(p) != 0 ? &nodes_[p] : nullptr;
  if (n != nullptr && n->dir) throw TcError(ERR_PATH_ACCESS, OP_OPEN, p + ": is a directory");
  if (n != nullptr && mode == OpenMode::CreateNew)
    throw TcError(ERR_FILE_EXISTS, OP_OPEN, p + ": already exists");
  if (n == nullptr) {
    need_parent(OP_OPEN, p);
    if (mode == OpenMode::Read || mode == OpenMode::Device)
      throw TcError(ERR_FILE_NOT_FOUND, OP_OPEN, p + ": file not found");
    n = &nodes_[p];
    n->data = std::make_shared<std::string>();
  } else if (mode == OpenMode::Create) {
    // The shared string is cleared in place, so handles already open on the file see it empty too.
    n->data->clear();
  }
  return std::make_unique<MemFile>(*this, p, n->data, mode);
}

bool MemFileSystem::exists(const std::string& path) { return find(norm(path)) != nullptr; }

bool MemFileSystem::is_dir(const std::string& path) {
  const Node* n = find(norm(path));
  return n != nullptr && n->dir;
}

// Directories cannot be removed; a missing file reports the missing directory first if its parent
// is absent.
void MemFileSystem::remove(const std::string& path) {
  const std::string p = norm(path);
  const Node* n = find(p);
  if (n == nullptr) {
    need_parent(OP_REMOVE, p);
    throw TcError(ERR_FILE_NOT_FOUND, OP_REMOVE, p + ": file not found");
  }
  if (n->dir) throw TcError(ERR_PATH_ACCESS, OP_REMOVE, p + ": is a directory");
  nodes_.erase(p);
}

// Unlike replace, this fails when the target exists. The copied nodes keep their data pointers, so
// open handles follow the file.
void MemFileSystem::rename(const std::string& from, const std::string& to) {
  const std::string f = norm(from), t = norm(to);
  if (find(f) == nullptr) {
    need_parent(OP_RENAME, f);
    need_parent(OP_RENAME, t);
    throw TcError(ERR_FILE_NOT_FOUND, OP_RENAME, f + ": file not found");
  }
  if (find(t) != nullptr) throw TcError(ERR_FILE_EXISTS, OP_RENAME, t + ": already exists");
  need_parent(OP_RENAME, t);
  // A directory takes everything below it along.
  std::map<std::string, Node> moved;
  // Moves the key equal to f and keys starting with f + "/": "/a" to "/b" moves "/a/x" to "/b/x"
  // but leaves "/ab". The nodes are gathered in moved first so the loop never meets keys it has
  // just inserted.
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == f || it->first.rfind(f + "/", 0) == 0) {
      moved[t + it->first.substr(f.size())] = it->second;
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  nodes_.insert(moved.begin(), moved.end());
}

// Unlike rename, this overwrites an existing file target; the source must be a file, and the
// target node takes the source's data pointer.
void MemFileSystem::replace(const std::string& from, const std::string& to) {
  const std::string f = norm(from), t = norm(to);
  const Node* src = find(f);
  if (src == nullptr) {
    need_parent(OP_REPLACE, f);
    throw TcError(ERR_FILE_NOT_FOUND, OP_REPLACE, f + ": file not found");
  }
  if (src->dir) throw TcError(ERR_PATH_ACCESS, OP_REPLACE, f + ": is a directory");
  const Node* dst = find(t);
  if (dst != nullptr && dst->dir)
    throw TcError(ERR_PATH_ACCESS, OP_REPLACE, t + ": is a directory");
  need_parent(OP_REPLACE, t);
  nodes_[t] = *src;
  nodes_.erase(f);
}

// nodes_ is ordered, so starting at lower_bound(prefix) and stopping at the first key without the
// prefix walks only what lies below d.
std::vector<DirEntry> MemFileSystem::list(const std::string& dir) {
  const std::string d = norm(dir);
  const Node* n = find(d);
  if (n == nullptr || !n->dir)
    throw TcError(ERR_PATH_NOT_FOUND, OP_LIST, d + ": directory not found");
  const std::string prefix = d == "/" ? "/" : d + "/";
  std::vector<DirEntry> out;
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    if (it->first.rfind(prefix, 0) != 0) break;
    const std::string rest = it->first.substr(prefix.size());
    // Skips deeper entries, and the root's own key, which leaves an empty rest under the "/"
    // prefix.
    if (rest.empty() || rest.find('/') != std::string::npos) continue;
    out.push_back({rest, it->second.dir});
  }
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

// The path must exist; with unlimited capacity this reports 2^40 bytes.
uint64_t MemFileSystem::free_bytes(const std::string& path) {
  const std::string p = norm(path);
  if (find(p) == nullptr) {
    need_parent(OP_FREE_BYTES, p);
    throw TcError(ERR_FILE_NOT_FOUND, OP_FREE_BYTES, p + ": not found");
  }
  constexpr uint64_t kUnlimited = uint64_t{1} << 40;
  return capacity_ == UINT64_MAX ? kUnlimited : capacity_ - used();
}

void MemFileSystem::sync_dir(const std::string& dir) {
  const std::string d = norm(dir);
  const Node* n = find(d);
  if (n == nullptr || !n->dir) throw TcError(ERR_PATH_NOT_FOUND, OP_SYNC_DIR, d + ": not found");
  ++syncs;
}

// The in-memory tree holds no links, so resolving a path only normalizes it.
std::string MemFileSystem::resolve_links(const std::string& path) { return norm(path); }

// Shares a LockHold with the locks_ entry; the generation copied when the lock was taken shows
// whether another program has since taken it over.
class MemLock : public FileLock {
 public:
  MemLock(MemFileSystem& fs, std::string path, std::shared_ptr<MemFileSystem::LockHold> hold)
      : fs_(fs), path_(std::move(path)), hold_(std::move(hold)), generation_(hold_->generation) {}
  // The entry is erased only while this lock is still current, so a lock taken over by the next
  // program stays held when the old handle is destroyed.
  ~MemLock() override {
    if (current()) fs_.locks_.erase(path_);
  }
  MemLock(const MemLock&) = delete;
  MemLock& operator=(const MemLock&) = delete;

  void pass_on(bool on) override {
    if (current()) hold_->passed_on = on;
  }

 private:
  // A lock another program took over is no longer this one's to let go.
  bool current() const { return hold_->generation == generation_; }

  MemFileSystem& fs_;
  std::string path_;
  std::shared_ptr<MemFileSystem::LockHold> hold_;
  int generation_;
};

// Returns nullptr when the lock is held elsewhere, or held here and not passed on. elsewhere_[p]
// inserts a false entry for paths never marked. A takeover bumps the generation, which makes the
// older MemLock stale, and clears passed_on.
std::unique_ptr<FileLock> MemFileSystem::lock(const std::string& path) {
  const std::string p = norm(path);
  need_parent(OP_LOCK, p);
  if (elsewhere_[p]) return nullptr;
  auto& hold = locks_[p];
  if (!hold) {
    hold = std::make_shared<LockHold>();
  } else {
    // Held here: only a lock passed on to this (the next) program can be taken over.
    if (!hold->passed_on) return nullptr;
    ++hold->generation;
    hold->passed_on = false;
  }
  return std::make_unique<MemLock>(*this, p, hold);
}

void MemFileSystem::hold_elsewhere(const std::string& path, bool held) {
  elsewhere_[norm(path)] = held;
}

// The entry lives until its current MemLock is destroyed.
bool MemFileSystem::locked(const std::string& path) const { return locks_.count(norm(path)) != 0; }

bool MemFileSystem::lock_passed_on(const std::string& path) const {
  const auto it = locks_.find(norm(path));
  return it != locks_.end() && it->second->passed_on;
}

// Marks each prefix as a directory, e.g. "/a/b" gives "/a" then "/a/b", and throws at the first
// prefix that is a file; the prefixes before it stay created.
void MemFileSystem::mkdirs(const std::string& dir) {
  const std::string d = norm(dir);
  size_t at = 0;
  while (at != std::string::npos) {
    at = d.find('/', at + 1);
    const std::string p = d.substr(0, at);
    Node& n = nodes_[p];
    if (n.data) throw TcError(ERR_PATH_ACCESS, "mkdirs", p + ": is a file");
    n.dir = true;
  }
}

// Creates any missing parents and gives the node a fresh string without a capacity check, so
// handles already open keep the old contents.
void MemFileSystem::put(const std::string& path, const std::string& data) {
  const std::string p = norm(path);
  mkdirs(parent_of(p));
  Node& n = nodes_[p];
  if (n.dir) throw TcError(ERR_PATH_ACCESS, "put", p + ": is a directory");
  n.data = std::make_shared<std::string>(data);
}

// Returns a copy of the contents; the error names the path as given, not normalized.
std::string MemFileSystem::get(const std::string& path) const {
  const Node* n = find(norm(path));
  if (n == nullptr || n->dir) throw TcError(ERR_FILE_NOT_FOUND, "get", path + ": file not found");
  return *n->data;
}

// Capacity is set relative to current use, e.g. 300 used and n 50 give 350, so removing files
// later frees more.
void MemFileSystem::set_free_bytes(uint64_t n) { capacity_ = used() + n; }

namespace {

// Every call runs the owner's check first, so the log and injected faults cover operations on open
// files as well as on the file system.
class FaultyFile : public File {
 public:
  FaultyFile(FaultyFiles& owner, std::unique_ptr<File> inner, std::string path)
      : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}

  size_t read_at(uint64_t off, void* buf, size_t n) override {
    owner_.check(OP_READ, path_);
    return inner_->read_at(off, buf, n);
  }
  void write_at(uint64_t off, const void* buf, size_t n) override {
    owner_.check(OP_WRITE, path_);
    inner_->write_at(off, buf, n);
  }
  void append(const void* buf, size_t n) override {
    owner_.check(OP_APPEND, path_);
    inner_->append(buf, n);
  }
  uint64_t size() override {
    owner_.check(OP_SIZE, path_);
    return inner_->size();
  }
  void truncate(uint64_t len) override {
    owner_.check(OP_TRUNCATE, path_);
    inner_->truncate(len);
  }
  void sync() override {
    owner_.check(OP_SYNC, path_);
    inner_->sync();
  }

 private:
  FaultyFiles& owner_;
  std::unique_ptr<File> inner_;
  std::string path_;
};

}  // namespace

// A one-shot fault: the nth call to check throws, and n 0 turns it off.
void FaultyFiles::fail_nth(int n, int number) {
  countdown_ = n;
  nth_number_ = number;
  nth_sticks_ = false;
}

// After the nth failure, a catch-all rule is added, so every later check fails until clear().
void FaultyFiles::fail_from(int n, int number) {
  fail_nth(n, number);
  nth_sticks_ = true;
}

void FaultyFiles::fail_matching(const std::string& op, const std::string& name, int number) {
  rules_.push_back({op, name, number});
}

// The log and write protection are kept.
void FaultyFiles::clear() {
  countdown_ = 0;
  rules_.clear();
}

// Every call is logged, even one that then throws. With fail_nth(3, e) the first two calls pass
// and the third throws. Rules are tried in the order they were added; an empty op or name matches
// anything, and name matches as a substring.
void FaultyFiles::check(const char* op, const std::string& path) {
  log.push_back(std::string(op) + " " + path);
  if (countdown_ > 0 && --countdown_ == 0) {
    if (nth_sticks_) rules_.push_back({"", "", nth_number_});
    throw TcError(nth_number_, op, path + " (injected)");
  }
  for (const auto& r : rules_)
    if ((r.op.empty() || r.op == op) && (r.name.empty() || path.find(r.name) != std::string::npos))
      throw TcError(r.number, op, path + " (injected)");
}

void FaultyFiles::write_protect(const std::string& name) { protected_.push_back(name); }

// The fault check runs before write protection, which refuses every mode other than Read on any
// path containing a protected name.
std::unique_ptr<File> FaultyFiles::open(const std::string& path, OpenMode mode) {
  check(OP_OPEN, path);
  if (mode != OpenMode::Read)
    for (const std::string& name : protected_)
      if (path.find(name) != std::string::npos)
        throw TcError(ERR_PERMISSION, OP_OPEN, path + " (write-protected)");
  return std::make_unique<FaultyFile>(*this, inner_.open(path, mode), path);
}

bool FaultyFiles::exists(const std::string& path) {
  check(OP_EXISTS, path);
  return inner_.exists(path);
}

bool FaultyFiles::is_dir(const std::string& path) {
  check(OP_IS_DIR, path);
  return inner_.is_dir(path);
}

void FaultyFiles::remove(const std::string& path) {
  check(OP_REMOVE, path);
  inner_.remove(path);
}

void FaultyFiles::rename(const std::string& from, const std::string& to) {
  // The path is logged as "from -> to", so a fail_matching name can match either side.
  check(OP_RENAME, from + " -> " + to);
  inner_.rename(from, to);
}

void FaultyFiles::replace(const std::string& from, const std::string& to) {
  check(OP_REPLACE, from + " -> " + to);
  inner_.replace(from, to);
}

std::vector<DirEntry> FaultyFiles::list(const std::string& dir) {
  check(OP_LIST, dir);
  return inner_.list(dir);
}

uint64_t FaultyFiles::free_bytes(const std::string& path) {
  check(OP_FREE_BYTES, path);
  return inner_.free_bytes(path);
}

void FaultyFiles::sync_dir(const std::string& dir) {
  check(OP_SYNC_DIR, dir);
  inner_.sync_dir(dir);
}

std::string FaultyFiles::resolve_links(const std::string& path) {
  check(OP_RESOLVE, path);
  return inner_.resolve_links(path);
}

// A null lock from the inner file system is passed through as it is.
std::unique_ptr<FileLock> FaultyFiles::lock(const std::string& path) {
  check(OP_LOCK, path);
  return inner_.lock(path);
}

}  // namespace tc
