// The mail-merge file reader: items separated by commas or line ends, NFIELDS items a record.
#include "common/merge.h"

namespace tc {

namespace {

constexpr char CTRLZ = 26;  // DOS text files may end with it; nothing after it is read

bool line_end(char c) { return c == '\r' || c == '\n'; }

}  // namespace

bool MergeReader::next_record(int nfields, std::vector<std::string>& items) {
  if (nfields < 1) return false;
  if (items.size() != static_cast<size_t>(nfields)) items.resize(static_cast<size_t>(nfields));
  const size_t size = bytes_.size();
  const auto at_end = [&] { return pos_ >= size || bytes_[pos_] == CTRLZ; };
  // Past one separator: a comma, or a line end (CR LF counts once).
  const auto skip_separator = [&] {
    if (at_end()) return;
    if (bytes_[pos_] == ',') {
      ++pos_;
    } else if (bytes_[pos_] == '\r') {
      ++pos_;
      if (pos_ < size && bytes_[pos_] == '\n') ++pos_;
    } else if (bytes_[pos_] == '\n') {
      ++pos_;
    }
  };
  for (std::string& item : items) {
    if (at_end()) {
      // The partly read record is dropped; later calls stay at the end.
      pos_ = size;
      return false;
    }
    while (pos_ < size && bytes_[pos_] == ' ') ++pos_;
    size_t from = pos_, to = pos_;
    if (pos_ < size && bytes_[pos_] == '"') {
      // A quote without its partner runs to the end of the file.
      from = ++pos_;
      while (pos_ < size && bytes_[pos_] != '"' && bytes_[pos_] != CTRLZ) ++pos_;
      to = pos_;
      if (pos_ < size && bytes_[pos_] == '"') ++pos_;
      // Anything between the closing quote and the separator is not part of the item.
      while (!at_end() && bytes_[pos_] != ',' && !line_end(bytes_[pos_])) ++pos_;
    } else {
      while (!at_end() && bytes_[pos_] != ',' && !line_end(bytes_[pos_])) ++pos_;
      to = pos_;
      while (to > from && bytes_[to - 1] == ' ') --to;
    }
    item.assign(bytes_.substr(from, to - from));
    skip_separator();
  }
  return true;
}

}  // namespace tc
