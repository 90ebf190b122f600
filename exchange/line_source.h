// The lines of a text file read in pieces, so that a file of any size takes bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/files.h"

namespace tc {

// One line as read: without its end (LF, or CR LF).
struct SourceLine {
  uint64_t number = 0;  // 1-based
  std::string text;     // empty when too_long
  bool too_long = false;
};

// Walks a File line by line. A line longer than max_line bytes is reported as too long and
// skipped up to its end without being held. A CR just before the LF (or at the very end of the
// file) is dropped; a CR elsewhere stays in the line. A last line without its end counts when it
// is not empty. Read failures are the file layer's TcError.
class LineSource {
 public:
  static constexpr size_t DEFAULT_MAX_LINE = size_t{1} << 20;

  explicit LineSource(File& file, size_t max_line = DEFAULT_MAX_LINE, size_t chunk = 64 * 1024);

  // The next line, or false when the file is used up.
  bool next(SourceLine& out);

 private:
  bool fill();

  File& file_;
  size_t max_line_;
  size_t chunk_;
  uint64_t off_ = 0;  // file offset of the next read
  std::string buf_;   // bytes read and not yet handed out, from pos_
  size_t pos_ = 0;
  bool eof_ = false;
  uint64_t number_ = 0;
};

}  // namespace tc
