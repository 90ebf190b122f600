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

// Inline: it runs once for every line of every header read.
inline std::optional<std::string_view> LineReader::next() {
  if (at_end()) return std::nullopt;
  size_t end = pos_;
  if (ends_ == Ends::Lf) {
    end = bytes_.find('\n', pos_);
    if (end == std::string_view::npos) end = bytes_.size();
    std::string_view line = bytes_.substr(pos_, end - pos_);
    pos_ = end < bytes_.size() ? end + 1 : end;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  while (end < bytes_.size() && bytes_[end] != '\r' && bytes_[end] != '\n') ++end;
  const std::string_view line = bytes_.substr(pos_, end - pos_);
  pos_ = end;
  if (pos_ < bytes_.size() && bytes_[pos_] == '\r') ++pos_;
  if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
  return line;
}

}  // namespace tc
