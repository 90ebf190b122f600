// Whole-file helpers on the file seam: read a file at once; replace one only once the new is safe.
#include "common/files.h"

#include <random>
#include <vector>

#include "common/errors.h"

namespace tc {

namespace {

// Letters that mean the same on every file system the suite runs on.
constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameLength = 12;
// A planted name is met again only by chance; many in a row mean something keeps planting them.
constexpr int kTempAttempts = 64;

}  // namespace

std::string dir_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::unique_ptr<File> create_temp(FileSystem& fs, const std::string& target,
                                  std::string& temp_path) {
  std::random_device random;
  std::uniform_int_distribution<size_t> pick(0, sizeof(kNameLetters) - 2);
  for (int attempt = 1;; ++attempt) {
    std::string name = target + ".tc-new-";
    for (int i = 0; i < kNameLength; ++i) name += kNameLetters[pick(random)];
    try {
      auto f = fs.open(name, OpenMode::CreateNew);
      temp_path = name;
      return f;
    } catch (const TcError& e) {
      if (e.number() != ERR_FILE_EXISTS || attempt == kTempAttempts) throw;
    }
  }
}

void remove_temps(FileSystem& fs, const std::string& target) {
  const std::string prefix = target.substr(target.find_last_of('/') + 1) + ".tc-new-";
  try {
    for (const DirEntry& e : fs.list(dir_of(target))) {
      if (e.is_dir || e.name.rfind(prefix, 0) != 0) continue;
      try {
        fs.remove(dir_of(target) + "/" + e.name);
      } catch (const TcError&) {
        // Another leftover may still go.
      }
    }
  } catch (const TcError&) {
    // Nothing depends on the leftovers being gone.
  }
}

std::unique_ptr<FileLock> FileSystem::lock(const std::string& path) {
  throw TcError(ERR_PATH_ACCESS, OP_LOCK, path + ": no locks on this file system");
}

std::string read_whole_file(FileSystem& fs, const std::string& path, const std::string& operation) {
  try {
    auto f = fs.open(path, OpenMode::Read);
    std::string out;
    std::vector<char> buf(64 * 1024);
    uint64_t off = 0;
    for (;;) {
      const size_t n = f->read_at(off, buf.data(), buf.size());
      out.append(buf.data(), n);
      off += n;
      if (n < buf.size()) break;
    }
    return out;
  } catch (const TcError& e) {
    throw TcError(e.number(), operation, e.what());
  }
}

void write_file_atomic(FileSystem& fs, const std::string& path, const std::string& data,
                       const std::string& operation) {
  std::string temp;
  try {
    {
      auto f = create_temp(fs, path, temp);
      f->append(data.data(), data.size());
      f->sync();
    }
    fs.replace(temp, path);
    temp.clear();
    fs.sync_dir(dir_of(path));
  } catch (const TcError& e) {
    try {
      if (!temp.empty()) fs.remove(temp);
    } catch (const TcError&) {
      // The first failure is the one to report; a leftover temporary file is harmless.
    }
    throw TcError(e.number(), operation, e.what());
  }
}

}  // namespace tc
