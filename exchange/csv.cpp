// Delimited text files through libcsv, with the line numbers, original text and refusals that
// an import needs around it.
#include "exchange/csv.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <map>

namespace tc {

namespace {

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// libcsv takes blanks off unquoted fields unless told that nothing is a blank; a value's leading
// and trailing blanks are part of it here.
int no_blanks(unsigned char) { return 0; }

// The parser always runs strict. Lenient parsing would let a closing quote followed by text
// ("a"b) reopen the field, so one stray quote silently swallows the lines after it into a
// single value; strict stops there and the record is refused with its line. The one thing
// leniency does well, a lone quote inside an unquoted field (5" disk), is granted by hand when
// the caller asks for it. STRICT_FINI reports a quote left open at the end of the file.
constexpr unsigned char PARSER_OPTIONS = CSV_STRICT | CSV_STRICT_FINI;

size_t find_line_end(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (is_line_end(p[i])) return i;
  return n;
}

}  // namespace

CsvReader::CsvReader(File& file, CsvOptions options)
    : file_(file), opt_(options), parser_(std::make_unique<csv_parser>()) {
  if (opt_.chunk == 0) opt_.chunk = 1;
  size_ = file_.size();
  csv_init(parser_.get(), PARSER_OPTIONS);
  reset_parser();
  char c0 = 0, c1 = 0, c2 = 0;
  if (byte_at(0, c0) && byte_at(1, c1) && byte_at(2, c2) && c0 == '\xEF' && c1 == '\xBB' &&
      c2 == '\xBF') {
    bom_ = true;
    pos_ = 3;
  }
}

CsvReader::~CsvReader() { csv_free(parser_.get()); }

void CsvReader::reset_parser() {
  csv_free(parser_.get());
  csv_init(parser_.get(), PARSER_OPTIONS);
  csv_set_delim(parser_.get(), static_cast<unsigned char>(opt_.delimiter));
  csv_set_space_func(parser_.get(), no_blanks);
}

// Fills the buffer with the piece of the file that holds pos.
bool CsvReader::byte_at(uint64_t pos, char& c) {
  if (pos >= size_) return false;
  if (pos < buf_off_ || pos >= buf_off_ + buf_.size()) {
    buf_.resize(static_cast<size_t>(std::min<uint64_t>(opt_.chunk, size_ - pos)));
    const size_t got = file_.read_at(pos, buf_.data(), buf_.size());
    buf_.resize(got);
    buf_off_ = pos;
    // A file that shrank while being read ends here.
    if (got == 0) {
      size_ = pos;
      return false;
    }
  }
  c = buf_[static_cast<size_t>(pos - buf_off_)];
  return true;
}

void CsvReader::count_line_end(char c) {
  if (c == '\r') {
    ++line_;
    after_cr_ = true;
  } else {
    if (!after_cr_) ++line_;
    after_cr_ = false;
  }
}

void CsvReader::begin_row(CsvRecord& out) {
  in_row_ = true;
  row_ended_ = false;
  nfields_ = 0;
  first_line_end_ = 0;
  out.line = line_;
  out.offset = pos_;
  out.length = 0;
  out.text.clear();
  out.refusal.clear();
}

void CsvReader::on_field(void* s, size_t n, void* self) {
  auto* r = static_cast<CsvReader*>(self);
  auto& fields = r->row_->fields;
  const char* p = s ? static_cast<const char*>(s) : "";
  if (r->nfields_ < fields.size())
    fields[r->nfields_].assign(p, n);
  else
    fields.emplace_back(p, n);
  ++r->nfields_;
}

void CsvReader::on_row(int, void* self) { static_cast<CsvReader*>(self)->row_ended_ = true; }

// Refuses the record under way: it covers its first line, and reading goes on after that line.
bool CsvReader::refuse(CsvRecord& out, const char* reason) {
  out.refusal = reason;
  out.fields.clear();
  if (first_line_end_ != 0) {
    out.length = first_line_end_ - 1 - out.offset;
    pos_ = first_line_end_;
    line_ = out.line + 1;
    after_cr_ = first_line_end_cr_;
  } else {
    // Still on the first line: pass over the rest of it without keeping more than the limit.
    char c = 0;
    while (byte_at(pos_, c)) {
      const size_t at = static_cast<size_t>(pos_ - buf_off_);
      const size_t n = find_line_end(buf_.data() + at, buf_.size() - at);
      if (out.text.size() < opt_.max_record)
        out.text.append(buf_.data() + at, std::min(n, opt_.max_record - out.text.size()));
      pos_ += n;
      if (n < buf_.size() - at) break;
    }
    out.length = pos_ - out.offset;
    if (byte_at(pos_, c)) {
      after_cr_ = false;
      count_line_end(c);
      ++pos_;
    }
  }
  if (out.text.size() > out.length) out.text.resize(static_cast<size_t>(out.length));
  if (out.text.size() > opt_.max_record) out.text.resize(opt_.max_record);
  in_row_ = false;
  reset_parser();
  return true;
}

bool CsvReader::next(CsvRecord& out) {
  if (done_) return false;
  row_ = &out;
  char c = 0;
  for (;;) {
    if (!in_row_) {
      if (!byte_at(pos_, c)) {
        done_ = true;
        return false;
      }
      if (is_line_end(c)) {
        count_line_end(c);
        ++pos_;
        continue;
      }
      begin_row(out);
    }
    if (!byte_at(pos_, c)) {
      // The end of the file ends the last record too, unless a quote is still open.
      if (csv_fini(parser_.get(), on_field, on_row, this) != 0)
        return refuse(out, "quote not closed");
      in_row_ = false;
      out.fields.resize(nfields_);
      out.length = out.text.size();
      if (out.length > opt_.max_record) return refuse(out, "record too long");
      return true;
    }
    const char* seg = buf_.data() + (pos_ - buf_off_);
    const size_t avail = buf_.size() - static_cast<size_t>(pos_ - buf_off_);
    // Up to and including the next line end: a record can only end on the last byte fed, so
    // the offset where it ends is known.
    size_t len = find_line_end(seg, avail);
    const bool ends_line = len < avail;
    if (ends_line) ++len;
    size_t used = csv_parse(parser_.get(), seg, len, on_field, on_row, this);
    while (used < len && csv_error(parser_.get()) == CSV_EPARSE && seg[used] == '"' &&
           !opt_.strict) {
      // A quote inside an unquoted field, taken as a character.
      parser_->status = CSV_SUCCESS;
      csv_set_opts(parser_.get(), 0);
      csv_parse(parser_.get(), seg + used, 1, on_field, on_row, this);
      csv_set_opts(parser_.get(), PARSER_OPTIONS);
      ++used;
      used += csv_parse(parser_.get(), seg + used, len - used, on_field, on_row, this);
    }
    out.text.append(seg, used);
    pos_ += used;
    if (used < len) {
      return refuse(
          out, seg[used] == '"' ? "quote inside an unquoted field" : "text after a closing quote");
    }
    if (len > 1 || !ends_line) after_cr_ = false;
    if (ends_line) {
      count_line_end(seg[len - 1]);
      if (first_line_end_ == 0) {
        first_line_end_ = pos_;
        first_line_end_cr_ = seg[len - 1] == '\r';
      }
    }
    if (out.text.size() - (row_ended_ ? 1 : 0) > opt_.max_record)
      return refuse(out, "record too long");
    if (row_ended_) {
      in_row_ = false;
      out.text.pop_back();
      out.fields.resize(nfields_);
      out.length = out.text.size();
      return true;
    }
  }
}

char guess_delimiter(std::string_view head, bool whole) {
  static constexpr std::array<char, 3> candidates = {',', ';', '\t'};
  // For each candidate, how many lines hold it how many times.
  std::array<std::map<size_t, size_t>, 3> tally;
  std::array<size_t, 3> counts{};
  bool quoted = false, any = false;
  const auto end_line = [&] {
    if (!any) return;
    for (size_t i = 0; i < candidates.size(); ++i) ++tally[i][counts[i]];
    counts = {};
    any = false;
  };
  for (char c : head) {
    if (c == '"') quoted = !quoted;
    if (!quoted && is_line_end(c)) {
      end_line();
      continue;
    }
    any = true;
    if (quoted) continue;
    for (size_t i = 0; i < candidates.size(); ++i)
      if (c == candidates[i]) ++counts[i];
  }
  if (whole) end_line();
  char best = ',';
  size_t best_lines = 0, best_count = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    for (const auto& [count, lines] : tally[i]) {
      if (count == 0) continue;
      if (lines > best_lines || (lines == best_lines && count > best_count)) {
        best = candidates[i];
        best_lines = lines;
        best_count = count;
      }
    }
  }
  return best;
}

char guess_delimiter(File& file) {
  constexpr size_t HEAD = 64 << 10;
  const uint64_t size = file.size();
  std::string head(static_cast<size_t>(std::min<uint64_t>(size, HEAD)), '\0');
  head.resize(file.read_at(0, head.data(), head.size()));
  return guess_delimiter(head, head.size() == size);
}

void CsvWriter::field(std::string_view value) {
  if (fields_++ > 0) out_ += delim_;
  last_empty_ = value.empty();
  // A value opening with a byte order mark is quoted too: first in a file, a reader would skip it.
  const bool quote = value.find_first_of(std::string_view{"\"\r\n"}) != std::string_view::npos ||
                     value.find(delim_) != std::string_view::npos ||
                     value.starts_with("\xEF\xBB\xBF");
  if (!quote) {
    out_ += value;
    return;
  }
  out_ += '"';
  for (char c : value) {
    if (c == '"') out_ += '"';
    out_ += c;
  }
  out_ += '"';
}

void CsvWriter::end_record() {
  // A record of one empty field would be an empty line, which readers pass over.
  if (fields_ == 1 && last_empty_) out_ += "\"\"";
  out_ += "\r\n";
  fields_ = 0;
}

void CsvWriter::record(std::span<const std::string> fields) {
  for (const std::string& f : fields) field(f);
  end_record();
}

void CsvWriter::record(std::span<const std::string_view> fields) {
  for (std::string_view f : fields) field(f);
  end_record();
}

}  // namespace tc
