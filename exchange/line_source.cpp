#include "exchange/line_source.h"

#include <algorithm>

namespace tc {

LineSource::LineSource(File& file, size_t max_line, size_t chunk)
    : file_(file), max_line_(max_line), chunk_(std::max<size_t>(chunk, 1)) {}

bool LineSource::fill() {
  if (eof_) return false;
  // Drop what was handed out so the buffer never holds more than a line and a chunk.
  buf_.erase(0, pos_);
  pos_ = 0;
  const size_t had = buf_.size();
  buf_.resize(had + chunk_);
  const size_t got = file_.read_at(off_, buf_.data() + had, chunk_);
  buf_.resize(had + got);
  off_ += got;
  if (got < chunk_) eof_ = true;
  return got > 0;
}

bool LineSource::next(SourceLine& out) {
  out.text.clear();
  out.too_long = false;
  size_t seen = 0;        // bytes from pos_ known to hold no LF
  bool dropping = false;  // the line is too long: its bytes are thrown away as they come
  // Takes the line up to end (exclusive) unless it is being dropped.
  auto take = [&](size_t end) {
    if (!dropping && end > pos_ && buf_[end - 1] == '\r') --end;
    if (!dropping && end - pos_ > max_line_) dropping = true;
    if (!dropping) out.text.assign(buf_, pos_, end - pos_);
  };
  for (;;) {
    const size_t lf = buf_.find('\n', pos_ + seen);
    if (lf != std::string::npos) {
      take(lf);
      pos_ = lf + 1;
      break;
    }
    seen = buf_.size() - pos_;
    // One byte over the limit may still be the CR of a CR LF; the check at the end is exact.
    if (seen > max_line_ + 1) {
      dropping = true;
      pos_ = buf_.size();
      seen = 0;
    }
    if (!fill()) {
      // The end of the file: what is left is the last line, without its end.
      if (pos_ >= buf_.size() && !dropping) return false;
      take(buf_.size());
      pos_ = buf_.size();
      break;
    }
  }
  out.too_long = dropping;
  if (dropping) out.text.clear();
  out.number = ++number_;
  return true;
}

}  // namespace tc
