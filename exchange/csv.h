// Delimited text files: a streaming reader, the delimiter guess, and a writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"

struct csv_parser;

namespace tc {

struct CsvOptions {
  char delimiter = ',';
  // Strict: a quote inside an unquoted field refuses the record instead of being taken as a
  // character. Text after a closing quote is refused either way.
  bool strict = true;
  // A record whose text grows past this many bytes is refused.
  size_t max_record = size_t{1} << 20;
  // Bytes read from the file at a time.
  size_t chunk = size_t{64} << 10;
};

// One record of the file, or one refusal.
struct CsvRecord {
  std::vector<std::string> fields;  // the bytes of each field, quotes taken off, not decoded
  uint64_t line = 0;                // the physical line it starts on, from 1
  uint64_t offset = 0;              // of its first byte in the file
  uint64_t length = 0;              // its bytes, its final line end not counted
  // The original bytes from offset (for a refusal, at most max_record of them).
  std::string text;
  // Empty for a record; for a refusal, why (the fields are then empty).
  std::string refusal;
  bool refused() const { return !refusal.empty(); }
};

// Reads records one by one from a file in pieces, never the whole file. Line ends are CR LF, LF
// or CR, also inside quotes; lines holding nothing but their line end are passed over; a UTF-8
// byte order mark at the start is skipped. A refused record covers its first line only: reading
// goes on with the line after it, so a stray quote costs one line, not the rest of the file.
// Read failures of the file layer pass through as TcError; the reader is not used after one.
class CsvReader {
 public:
  explicit CsvReader(File& file, CsvOptions options = {});
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record or refusal; false at the end of the file, and from then on.
  bool next(CsvRecord& out);
  bool had_bom() const { return bom_; }

 private:
  bool byte_at(uint64_t pos, char& c);
  void reset_parser();
  void begin_row(CsvRecord& out);
  void count_line_end(char c);
  bool refuse(CsvRecord& out, const char* reason);
  static void on_field(void* s, size_t n, void* self);
  static void on_row(int c, void* self);

  File& file_;
  CsvOptions opt_;
  uint64_t size_ = 0;
  std::string buf_;
  uint64_t buf_off_ = 0;
  std::unique_ptr<csv_parser> parser_;
  bool bom_ = false;
  bool done_ = false;

  uint64_t pos_ = 0;   // the next byte to look at
  uint64_t line_ = 1;  // the physical line pos_ is on
  bool after_cr_ = false;

  // The record under way.
  bool in_row_ = false;
  bool row_ended_ = false;
  size_t nfields_ = 0;
  CsvRecord* row_ = nullptr;
  uint64_t first_line_end_ = 0;  // offset just past the record's first line end; 0 while none
  bool first_line_end_cr_ = false;
};

// The delimiter among ',', ';' and tab that appears the same number of times (outside quotes) on
// the most lines of the head of a file; ties go to the higher count, then in that order. ','
// when none appears. `whole` says the head is the whole file, so its last line is complete.
char guess_delimiter(std::string_view head, bool whole);
// The same over the first bytes of a file.
char guess_delimiter(File& file);

// Writes records to a text the caller sends on in large pieces. A field is quoted when it holds
// the delimiter, a quote, CR or LF (or opens with a UTF-8 byte order mark), and its quotes are
// doubled; a record of one empty field is written as "" so it is not an empty line; records end
// with CR LF.
class CsvWriter {
 public:
  explicit CsvWriter(std::string& out, char delimiter = ',') : out_(out), delim_(delimiter) {}
  void field(std::string_view value);
  void end_record();
  void record(std::span<const std::string> fields);
  void record(std::span<const std::string_view> fields);

 private:
  std::string& out_;
  char delim_;
  size_t fields_ = 0;  // in the record under way
  bool last_empty_ = false;
};

}  // namespace tc
