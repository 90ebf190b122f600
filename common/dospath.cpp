// DOS paths on the host: drive letters to directories, components matched regardless of case.
#include "common/dospath.h"

#include "common/errors.h"
#include "common/letters.h"

namespace tc {

namespace {

constexpr char kOpDrive[] = "drive";

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_sep(char c) { return c == '\\' || c == '/'; }

bool has_drive(const std::string& p) { return p.size() >= 2 && is_letter(p[0]) && p[1] == ':'; }

std::string join(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::vector<std::string> components(const std::string& rest) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : rest) {
    if (is_sep(c)) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

void split_dos_path(const std::string& dos_path, std::string& dir, std::string& name) {
  size_t cut = dos_path.find_last_of("\\/");
  if (cut == std::string::npos) cut = has_drive(dos_path) ? 1 : std::string::npos;
  const size_t at = cut == std::string::npos ? 0 : cut + 1;
  dir = dos_path.substr(0, at);
  name = dos_path.substr(at);
}

DriveTable::DriveTable(const std::vector<std::string>& entries, char current)
    : current_(is_letter(current) ? ascii_upper(current) : 'C') {
  for (const auto& e : entries)
    if (e.size() >= 3 && is_letter(e[0]) && e[1] == '=') map(e[0], e.substr(2));
}

void DriveTable::map(char letter, const std::string& host_dir) {
  if (!is_letter(letter) || host_dir.empty()) return;
  std::string dir = host_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  roots_[ascii_upper(letter)] = dir;
}

bool DriveTable::mapped(char letter) const { return roots_.count(ascii_upper(letter)) != 0; }

const std::string& DriveTable::host_root(char letter) const {
  const auto it = roots_.find(ascii_upper(letter));
  if (it == roots_.end())
    throw TcError(ERR_DISK_NOT_READY, kOpDrive, std::string(1, letter) + ": is not mapped");
  return it->second;
}

char DriveTable::drive_of(const std::string& dos_path) const {
  return has_drive(dos_path) ? ascii_upper(dos_path[0]) : current_;
}

namespace {

// Walks the components from the drive's root, never above it, nor out of it through a symbolic
// link; `whole_dir` asks that the last component exist too and be a directory.
std::string walk(FileSystem& fs, const DriveTable& drives, const std::string& dos_path,
                 bool whole_dir) {
  const char drive = drives.drive_of(dos_path);
  const std::string& root = drives.host_root(drive);
  // A mapped directory that is not there is a drive without its disk.
  if (!fs.is_dir(root))
    throw TcError(ERR_DISK_NOT_READY, kOpDrive,
                  std::string(1, drive) + ": " + root + " is missing");
  if (dos_path.find('\0') != std::string::npos)
    throw TcError(ERR_PATH_NOT_FOUND, kOpDrive, "NUL in path");

  const auto comps = components(has_drive(dos_path) ? dos_path.substr(2) : dos_path);
  std::vector<std::string> host;  // the host names of the components resolved so far
  auto here = [&] {
    std::string p = root;
    for (const auto& h : host) p = join(p, h);
    return p;
  };
  for (size_t i = 0; i < comps.size(); ++i) {
    const std::string& c = comps[i];
    if (c == ".") continue;
    if (c == "..") {
      if (!host.empty()) host.pop_back();
      continue;
    }
    const bool last = i + 1 == comps.size();
    const std::string dir = here();
    const DirEntry* match = nullptr;
    const auto entries = fs.list(dir);
    const std::string want = ascii_upper(c);
    for (const auto& e : entries) {
      if (e.name == c) {
        match = &e;
        break;
      }
      if (match == nullptr && ascii_upper(e.name) == want) match = &e;
    }
    if (last && !whole_dir) {
      host.push_back(match != nullptr ? match->name : c);
      break;
    }
    if (match == nullptr || !match->is_dir)
      throw TcError(ERR_PATH_NOT_FOUND, kOpDrive, dos_path + ": " + join(dir, c) + " not found");
    host.push_back(match->name);
  }
  // Links are followed only while they stay on the drive: a file written or a directory listed
  // through one must be the drive's own.
  const std::string path = here();
  const std::string real_root = fs.resolve_links(root);
  const std::string real = fs.resolve_links(path);
  if (real_root != "/" && real != real_root && real.rfind(real_root + "/", 0) != 0)
    throw TcError(ERR_PATH_NOT_FOUND, kOpDrive,
                  dos_path + ": " + path + " leads out of drive " + std::string(1, drive) + ":");
  return path;
}

}  // namespace

std::string DriveTable::resolve(FileSystem& fs, const std::string& dos_path) const {
  return walk(fs, *this, dos_path, false);
}

std::string DriveTable::resolve_dir(FileSystem& fs, const std::string& dos_path) const {
  return walk(fs, *this, dos_path, true);
}

}  // namespace tc
