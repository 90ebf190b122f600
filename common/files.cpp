// Whole-file helpers on the file seam: read a file at once; replace one only once the new is safe.
#include "common/files.h"

#include <vector>

#include "common/errors.h"

namespace tc {

namespace {

std::string dir_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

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
  // Not an 8.3 name, so a leftover never shows in the suite's directory listings.
  const std::string temp = path + ".tc-new";
  try {
    {
      auto f = fs.open(temp, OpenMode::Create);
      f->append(data.data(), data.size());
      f->sync();
    }
    fs.replace(temp, path);
    fs.sync_dir(dir_of(path));
  } catch (const TcError& e) {
    try {
      if (fs.exists(temp)) fs.remove(temp);
    } catch (const TcError&) {
      // The first failure is the one to report; a leftover temporary file is harmless.
    }
    throw TcError(e.number(), operation, e.what());
  }
}

}  // namespace tc
