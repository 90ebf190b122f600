// The line reader of the suite's text files.
#include "common/lines.h"

namespace tc {

std::optional<std::string_view> LineReader::next() {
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

bool LineReader::only_blank_lines_left() const {
  for (size_t i = pos_; i < bytes_.size(); ++i) {
    const char c = bytes_[i];
    if (c == '\x1a') return true;
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') return false;
  }
  return true;
}

}  // namespace tc
