// Text files read one line at a time, the way the suite's own text files are laid out.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tc {

// Walks bytes one line at a time; the lines are views into the bytes, without their ends.
class LineReader {
 public:
  // What ends a line. Lf: LF, with a CR just before it (or at the very end) dropped; a CR
  // elsewhere stays in the line. AnyEnd: CR LF, CR alone and LF alone alike.
  enum class Ends { Lf, AnyEnd };

  explicit LineReader(std::string_view bytes, Ends ends = Ends::Lf) : bytes_(bytes), ends_(ends) {}

  // The next line, or nullopt when nothing is left. A last line without its end counts.
  std::optional<std::string_view> next();
  // Nothing is left.
  bool at_end() const { return pos_ >= bytes_.size(); }
  // Only blank lines, or the DOS end-of-file mark and whatever follows it, are left.
  bool only_blank_lines_left() const;

 private:
  std::string_view bytes_;
  Ends ends_;
  size_t pos_ = 0;
};

}  // namespace tc
