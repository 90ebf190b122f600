// The sources of an import: delimited text, JSON Lines, fixed width, the mail-merge file and
// another database, each giving its column names and then its rows one by one.
#include <algorithm>
#include <deque>
#include <unordered_map>

#include "common/datafile.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/merge.h"
#include "common/record_window.h"
#include "exchange/csv.h"
#include "exchange/fixed.h"
#include "exchange/import.h"
#include "exchange/jsonl.h"

namespace tc {

namespace {

// Lines looked at for the keys of a JSON Lines file, and records for the width of a delimited
// file without a header row.
constexpr size_t kLookAhead = 100;

// A file that notes how far it has been read, for the percentage of a run.
class TrackedFile : public File {
 public:
  // Takes ownership of the file and notes its size once, at the start. f_ is declared before
  // size_, so it is already set when size_ is read from it; swapping the two declarations would
  // read through an empty pointer.
  explicit TrackedFile(std::unique_ptr<File> f) : f_(std::move(f)), size_(f_->size()) {}
  size_t read_at(uint64_t off, void* buf, size_t n) override {
    // Only the furthest byte reached counts, so reading earlier bytes again never lowers the
    // figure.
    const size_t got = f_->read_at(off, buf, n);
    high_ = std::max<uint64_t>(high_, off + got);
    return got;
  }
  void write_at(uint64_t off, const void* buf, size_t n) override { f_->write_at(off, buf, n); }
  void append(const void* buf, size_t n) override { f_->append(buf, n); }
  uint64_t size() override { return f_->size(); }
  void truncate(uint64_t len) override { f_->truncate(len); }
  void sync() override { f_->sync(); }
  // An empty file reports 100. For a 200-byte file read up to byte 50 this gives 25. The file can
  // grow after the size is noted, so this can pass 100; ImportReader::percent clamps it.
  int percent() const { return size_ == 0 ? 100 : static_cast<int>(high_ * 100 / size_); }

 private:
  std::unique_ptr<File> f_;
  uint64_t size_ = 0;
  uint64_t high_ = 0;
};

// A column name as the screens show it.
std::string name_in_cp437(std::string_view name, SourceEncoding enc) {
  // If the name cannot be converted, its bytes are shown as they came.
  StoredText t = to_cp437(name, enc);
  return t.ok ? t.bytes : std::string(name);
}

// Column labels for sources without names: 3 gives "1", "2", "3", and 0 gives none.
std::vector<std::string> numbered(size_t n) {
  std::vector<std::string> c;
  for (size_t i = 1; i <= n; ++i) c.push_back(std::to_string(i));
  return c;
}

}  // namespace

// Each constructor fills columns before the first call to next. names tells whether columns came
// from the source or were numbered. delimiter stays 0 unless the source is delimited text.
class ImportReader::Source {
 public:
  virtual ~Source() = default;
  virtual bool next(SourceRow& row) = 0;
  virtual int percent() const = 0;
  std::vector<std::string> columns;
  bool names = false;
  char delimiter = 0;
};

namespace {

using Source = ImportReader::Source;

class DelimitedSource : public Source {
 public:
  DelimitedSource(FileSystem& fs, const ImportSource& s, char delim)
      : file_(fs.open(s.path, OpenMode::Read)), csv_(file_, CsvOptions{delim}) {
    delimiter = delim;
    CsvRecord r;
    // With a header row, the first record gives the names and is not returned as a row. An empty
    // file leaves no columns, and a header the reader refuses stops the import.
    if (s.header_row) {
      names = true;
      if (!csv_.next(r)) return;
      if (r.refused())
        throw ImportFailure("The header row on line " + std::to_string(r.line) +
                            " cannot be read: " + r.refusal);
      for (const std::string& f : r.fields) columns.push_back(name_in_cp437(f, s.encoding));
      return;
    }
    // As many columns as the first record that is read has.
    while (ahead_.size() < kLookAhead && csv_.next(r)) {
      ahead_.push_back(r);
      // The records read while looking, refused ones included, stay in ahead_ and are handed out
      // first, so none are lost. If all of the first kLookAhead records are refused, columns stays
      // empty.
      if (!r.refused()) {
        columns = numbered(r.fields.size());
        break;
      }
    }
  }
  // The records buffered by the constructor come first, in order, and only then does reading go on
  // from the file.
  bool next(SourceRow& row) override {
    CsvRecord& r = r_;
    if (!ahead_.empty()) {
      r = std::move(ahead_.front());
      ahead_.pop_front();
    } else if (!csv_.next(r)) {
      return false;
    }
    // Swapped, not moved: the reader fills the strings the row held last time, without
    // allocating them again.
    row.values.swap(r.fields);
    row.line = r.line;
    row.original.swap(r.text);
    row.refusal.swap(r.refusal);
    return true;
  }
  int percent() const override { return file_.percent(); }

 private:
  TrackedFile file_;
  CsvReader csv_;
  std::deque<CsvRecord> ahead_;
  CsvRecord r_;
};

// The columns are every key met in the first kLookAhead lines, in the order first seen. at_ maps
// each key, compared exactly, to its column. Those lines are kept and replayed by next.
class JsonlSource : public Source {
 public:
  JsonlSource(FileSystem& fs, const ImportSource& s)
      : file_(fs.open(s.path, OpenMode::Read)), reader_(file_) {
    names = true;
    JsonlLine l;
    while (ahead_.size() < kLookAhead && reader_.next(l)) {
      for (const JsonMember& m : l.members)
        if (at_.emplace(m.key, columns.size()).second)
          columns.push_back(name_in_cp437(m.key, SourceEncoding::Utf8));
      ahead_.push_back(std::move(l));
    }
  }
  bool next(SourceRow& row) override {
    JsonlLine l;
    if (!ahead_.empty()) {
      l = std::move(ahead_.front());
      ahead_.pop_front();
    } else if (!reader_.next(l)) {
      return false;
    }
    // Each row gets one empty string per column, so a key missing from the line stays empty. If a
    // key repeats within a line, its last value wins.
    row.values.assign(columns.size(), std::string());
    // Keys first seen after the first lines have no column.
    for (JsonMember& m : l.members)
      if (const auto it = at_.find(m.key); it != at_.end())
        row.values[it->second] = std::move(m.text);
    row.line = l.number;
    row.original = std::move(l.original);
    row.refusal = std::move(l.refusal);
    return true;
  }
  int percent() const override { return file_.percent(); }

 private:
  TrackedFile file_;
  JsonlReader reader_;
  std::deque<JsonlLine> ahead_;
  std::unordered_map<std::string, size_t> at_;
};

FixedLayout layout_of(FileSystem& fs, const std::string& path) {
  // An empty layout path, or a layout the reader finds wrong, stops the import before the data
  // file is opened.
  if (path.empty()) throw ImportFailure("A fixed-width file needs its layout file");
  const std::unique_ptr<File> f = fs.open(path, OpenMode::Read);
  FixedLayout l = read_fixed_layout(*f);
  if (!l.ok())
    throw ImportFailure("The layout file is wrong on line " + std::to_string(l.bad_line) + ": " +
                        l.refusal);
  return l;
}

class FixedSource : public Source {
 public:
  // fields_ is declared before file_ and reader_, so the layout is read, and can fail, before the
  // data file is opened.
  FixedSource(FileSystem& fs, const ImportSource& s)
      : fields_(layout_of(fs, s.layout_path).fields),
        file_(fs.open(s.path, OpenMode::Read)),
        reader_(file_, fields_,
                s.encoding == SourceEncoding::Utf8 ? FixedUnits::Utf8 : FixedUnits::Bytes) {
    names = true;
    for (const FixedField& f : fields_) columns.push_back(name_in_cp437(f.name, s.encoding));
  }
  bool next(SourceRow& row) override {
    FixedLine l;
    if (!reader_.next(l)) return false;
    row.values = std::move(l.values);
    row.line = l.number;
    row.original = std::move(l.original);
    row.refusal = std::move(l.refusal);
    return true;
  }
  int percent() const override { return file_.percent(); }

 private:
  std::vector<FixedField> fields_;
  TrackedFile file_;
  FixedReader reader_;
};

class MergeSource : public Source {
 public:
  // An item count below 1 becomes 1. The file is mapped if possible and read whole otherwise, and
  // bytes_ views whichever was used.
  MergeSource(FileSystem& fs, const ImportSource& s, int items) : items_(std::max(items, 1)) {
    const std::unique_ptr<File> f = fs.open(s.path, OpenMode::Read);
    map_ = f->map_for_reading();
    if (map_) {
      bytes_ = std::string_view(map_->data, map_->size);
    } else {
      held_ = read_whole_file(fs, s.path, OP_READ);
      bytes_ = held_;
    }
    reader_ = std::make_unique<MergeReader>(bytes_);
    columns = numbered(static_cast<size_t>(items_));
  }
  bool next(SourceRow& row) override {
    // The reader's position before the record marks where the record begins in bytes_.
    const size_t from = reader_->position();
    if (!reader_->next_record(items_, row.values)) return false;
    // Lines are counted up to where the record starts; CR LF counts once.
    for (; counted_ < from; ++counted_) {
      const char c = bytes_[counted_];
      if (c == '\n' ||
          (c == '\r' && (counted_ + 1 >= bytes_.size() || bytes_[counted_ + 1] != '\n')))
        ++line_;
    }
    std::string_view text = bytes_.substr(from, reader_->position() - from);
    // The original text drops the record's trailing CR, LF and comma bytes, so "Bo,2,\r\n" is kept
    // as "Bo,2".
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ','))
      text.remove_suffix(1);
    row.line = line_;
    row.original.assign(text);
    row.refusal.clear();
    return true;
  }
  int percent() const override {
    // Progress is the reader's position over the file's bytes, or 100 for an empty file.
    return bytes_.empty() ? 100 : static_cast<int>(reader_->position() * 100 / bytes_.size());
  }

 private:
  int items_;
  std::unique_ptr<FileMapping> map_;
  std::string held_;
  std::string_view bytes_;
  std::unique_ptr<MergeReader> reader_;
  size_t counted_ = 0;
  uint64_t line_ = 1;
};

// Another database of the suite, its live records in record order.
class DatabaseSource : public Source {
 public:
  DatabaseSource(FileSystem& fs, const ImportSource& s, int16_t DELMARK) : delmark_(DELMARK) {
    // A header that cannot be read, or one with no fields, stops the import. Field names lose
    // their trailing spaces.
    if (!read_header(fs, s.path, ft_) || ft_.NFIELDS < 1)
      throw ImportFailure("The other database's header cannot be read");
    names = true;
    for (int f = 1; f <= ft_.NFIELDS; ++f) {
      std::string n = ft_.FNAME[f];
      n.erase(n.find_last_not_of(' ') + 1);
      columns.push_back(n);
    }
    dta_ = std::make_unique<DataFile>(fs, ft_, s.data_path);
    dta_->open_data_file(OpenMode::Read);
    HANDOVER counted;
    dta_->count_records(counted);
    // Only record numbers 1 to count_ are ever fetched, so bytes after the counted records are
    // never read.
    count_ = whole_count(counted.RECCOUNT);
    window_ = std::make_unique<RecordWindow>(dta_->file(), static_cast<size_t>(ft_.RECLEN),
                                             OP_RECORD_READ);
  }
  bool next(SourceRow& row) override {
    for (;;) {
      // When the window is used up, it is refilled with the next record numbers, as many as it
      // holds, and fetched in one go.
      if (slot_ >= window_->size()) {
        if (next_ > count_) return false;
        window_->clear();
        while (!window_->full() && next_ <= count_) window_->add(next_++);
        window_->fetch();
        slot_ = 0;
      }
      const size_t k = slot_++;
      const std::string_view rec = window_->record(k);
      const char first = rec.front();
      // Records whose first byte is TILDE_MARK, or DELMARK when that is set, are skipped, and the
      // loop moves on to the next slot.
      if (first == TILDE_MARK || (delmark_ != 0 && first == static_cast<char>(delmark_))) continue;
      row.values.resize(static_cast<size_t>(ft_.NFIELDS));
      size_t at = 0;
      // The fields are cut one after another by FLEN and keep their padding. The row's line is the
      // record number.
      for (int f = 1; f <= ft_.NFIELDS; ++f) {
        const size_t len = static_cast<size_t>(ft_.FLEN[f]);
        row.values[static_cast<size_t>(f - 1)].assign(rec.substr(at, len));
        at += len;
      }
      row.line = static_cast<uint64_t>(window_->number(k));
      // The original text leaves off the record's last byte.
      row.original.assign(rec.substr(0, rec.size() - 1));
      row.refusal.clear();
      return true;
    }
  }
  int percent() const override {
    if (count_ == 0) return 100;
    // Numbers taken minus those fetched but not yet returned. With count_ 10, next_ 6 and a 5-slot
    // window at slot 2: 6 - 1 - 3 = 2 done, so 20.
    const int64_t done = next_ - 1 - static_cast<int64_t>(window_->size() - slot_);
    return static_cast<int>(done * 100 / count_);
  }

 private:
  int16_t delmark_;
  FIELDTABLE ft_;
  std::unique_ptr<DataFile> dta_;
  std::unique_ptr<RecordWindow> window_;
  int64_t count_ = 0;
  int64_t next_ = 1;
  size_t slot_ = 0;
};

}  // namespace

ImportReader::ImportReader(FileSystem& fs, const ImportSource& s, const FIELDTABLE& target,
                           int16_t DELMARK) {
  // A delimiter set in the source wins. A semicolon source given '|' splits on '|'.
  const auto delim = [&](char own) { return s.delimiter != 0 ? s.delimiter : own; };
  switch (s.format) {
    case ImportFormat::Csv:
      src_ = std::make_unique<DelimitedSource>(fs, s, delim(','));
      break;
    case ImportFormat::Semicolon:
      src_ = std::make_unique<DelimitedSource>(fs, s, delim(';'));
      break;
    case ImportFormat::Tab:
      src_ = std::make_unique<DelimitedSource>(fs, s, delim('\t'));
      break;
    case ImportFormat::Jsonl:
      src_ = std::make_unique<JsonlSource>(fs, s);
      break;
    case ImportFormat::Fixed:
      src_ = std::make_unique<FixedSource>(fs, s);
      break;
    case ImportFormat::Merge:
      src_ =
          std::make_unique<MergeSource>(fs, s, s.merge_items > 0 ? s.merge_items : target.NFIELDS);
      break;
    case ImportFormat::Database:
      src_ = std::make_unique<DatabaseSource>(fs, s, DELMARK);
      break;
  }
}

// Defined here, where Source is complete, so the unique_ptr can delete it.
ImportReader::~ImportReader() = default;

const std::vector<std::string>& ImportReader::columns() const { return src_->columns; }
bool ImportReader::have_names() const { return src_->names; }
char ImportReader::delimiter() const { return src_->delimiter; }
bool ImportReader::next(SourceRow& row) { return src_->next(row); }
int ImportReader::percent() const { return std::clamp(src_->percent(), 0, 100); }

// Opens the file only to let guess_delimiter look at it.
char guess_import_delimiter(FileSystem& fs, const std::string& path) {
  const std::unique_ptr<File> f = fs.open(path, OpenMode::Read);
  return guess_delimiter(*f);
}

}  // namespace tc
