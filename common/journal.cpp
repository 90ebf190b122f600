// The run journal: its text, and putting an import's files back from it.
#include "common/journal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/indexfile.h"

namespace tc {

namespace {

constexpr size_t kHexPerLine = 32;  // old bytes a line
constexpr std::string_view kCrLf = "\r\n";

uint32_t crc32(std::string_view s) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (const char ch : s) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string hex(uint64_t v, int digits) {
  std::string s(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4)
    s[static_cast<size_t>(i)] = "0123456789ABCDEF"[v & 15];
  return s;
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

constexpr std::string_view kStates[] = {"running", "complete", "undoing", "undone"};

void put_file(std::string& out, std::string_view what, const JournalFile& f) {
  out += quoted(what) + "," + quoted(f.path) + "," + std::to_string(f.length) + "," +
         std::to_string(f.from) + "," + std::to_string(f.after) + std::string(kCrLf);
  for (size_t i = 0; i < f.bytes.size(); i += kHexPerLine) {
    out += ':';
    for (const char c : std::string_view(f.bytes).substr(i, kHexPerLine))
      out += hex(static_cast<unsigned char>(c), 2);
    out += kCrLf;
  }
}

// Reads the comma-separated values of one line: quoted texts ("" for a quote) and numbers.
class Fields {
 public:
  explicit Fields(std::string_view line) : rest_(line) {}
  bool text(std::string& out) {
    if (!sep() || rest_.empty() || rest_.front() != '"') return false;
    out.clear();
    size_t i = 1;
    for (;;) {
      if (i >= rest_.size()) return false;
      if (rest_[i] == '"') {
        if (i + 1 < rest_.size() && rest_[i + 1] == '"') {
          out += '"';
          i += 2;
          continue;
        }
        break;
      }
      out += rest_[i++];
    }
    rest_.remove_prefix(i + 1);
    return true;
  }
  bool number(uint64_t& out) {
    if (!sep()) return false;
    const auto [p, ec] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), out);
    // Digits only: no sign, no leading zeros but a lone 0.
    if (ec != std::errc() || p == rest_.data() || (rest_.front() == '0' && p - rest_.data() > 1))
      return false;
    rest_.remove_prefix(static_cast<size_t>(p - rest_.data()));
    return true;
  }
  bool at_end() const { return rest_.empty(); }

 private:
  bool sep() {
    if (first_) {
      first_ = false;
      return true;
    }
    if (rest_.empty() || rest_.front() != ',') return false;
    rest_.remove_prefix(1);
    return true;
  }
  std::string_view rest_;
  bool first_ = true;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A file line and its lines of old bytes from lines[at]; at moves past them.
bool parse_file(const std::vector<std::string_view>& lines, size_t& at, std::string_view what,
                JournalFile& f) {
  if (at >= lines.size()) return false;
  Fields l(lines[at++]);
  std::string name;
  if (!l.text(name) || name != what || !l.text(f.path) || f.path.empty() || !l.number(f.length) ||
      !l.number(f.from) || !l.number(f.after) || !l.at_end() || f.from > f.length)
    return false;
  const uint64_t want = f.length - f.from;
  f.bytes.clear();
  while (f.bytes.size() < want) {
    if (at >= lines.size()) return false;
    const std::string_view h = lines[at++];
    const size_t n = std::min<uint64_t>(kHexPerLine, want - f.bytes.size());
    if (h.size() != 1 + 2 * n || h.front() != ':') return false;
    for (size_t i = 1; i < h.size(); i += 2) {
      const int hi = hex_digit(h[i]), lo = hex_digit(h[i + 1]);
      if (hi < 0 || lo < 0) return false;
      f.bytes += static_cast<char>(hi << 4 | lo);
    }
  }
  return true;
}

JournalRead refused(std::string why) {
  JournalRead r;
  r.found = JournalFound::refused;
  r.why = std::move(why);
  return r;
}

uint64_t file_size(FileSystem& fs, const std::string& path) {
  if (!fs.exists(path)) return 0;
  return fs.open(path, OpenMode::Read)->size();
}

// Puts both files back as the journal found them and marks it undone. A complete journal is
// marked undoing first: from then on the files are neither before nor after the run, and the
// next open must finish the undo.
void restore(FileSystem& fs, const std::string& path, Journal& j) {
  try {
    if (j.state == JournalState::complete) {
      j.state = JournalState::undoing;
      write_journal(fs, path, j);
    }
    for (const JournalFile* f : {&j.data, &j.index}) {
      if (!fs.exists(f->path) && f->length > 0)
        throw TcError(ERR_FILE_NOT_FOUND, OP_JOURNAL_UNDO, f->path);
      auto file = fs.open(f->path, OpenMode::ReadWrite);
      if (!f->bytes.empty()) file->write_at(f->from, f->bytes.data(), f->bytes.size());
      if (file->size() != f->length) file->truncate(f->length);
      file->sync();
    }
    j.state = JournalState::undone;
    write_journal(fs, path, j);
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_JOURNAL_UNDO, e.what());
  }
}

// The journal at p.journal when it is one for p's files; otherwise found is refused or none.
JournalRead read_for(FileSystem& fs, const ImportPaths& p) {
  JournalRead r = read_journal(fs, p.journal);
  if (r.found == JournalFound::ok &&
      (r.journal.data.path != p.data || r.journal.index.path != p.index))
    return refused("The journal belongs to other files");
  return r;
}

}  // namespace

std::string format_journal(const Journal& j) {
  std::string out = std::string(JOURNAL_SIGNATURE) + std::string(kCrLf);
  out += quoted("import") + "," + quoted(kStates[static_cast<int>(j.state)]) + std::string(kCrLf);
  put_file(out, "data", j.data);
  put_file(out, "index", j.index);
  return out + quoted("check") + "," + hex(crc32(out), 8) + std::string(kCrLf);
}

JournalRead parse_journal(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(kCrLf, start);
    if (end == std::string_view::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + kCrLf.size();
  }
  const bool whole = start == text.size();
  if (text.substr(0, std::string_view(JOURNAL_SIGNATURE).size() + 2) !=
      std::string(JOURNAL_SIGNATURE) + std::string(kCrLf))
    return refused("This is not a Tallycrafter journal");
  const std::string_view check = "\"check\",";
  if (!whole || lines.size() < 3 || lines.back().substr(0, check.size()) != check)
    return refused("The journal is cut short");
  const std::string_view body = text.substr(0, text.size() - lines.back().size() - kCrLf.size());
  if (lines.back().substr(check.size()) != hex(crc32(body), 8))
    return refused("The journal is damaged");
  lines.pop_back();

  JournalRead r;
  r.found = JournalFound::ok;
  Fields run(lines[1]);
  std::string kind, state;
  if (!run.text(kind) || !run.text(state) || !run.at_end())
    return refused("The journal is damaged");
  if (kind != "import") return refused("The journal is of a kind this program does not know");
  const auto* s = std::find(std::begin(kStates), std::end(kStates), state);
  if (s == std::end(kStates)) return refused("The journal is damaged");
  r.journal.state = static_cast<JournalState>(s - std::begin(kStates));
  size_t at = 2;
  if (!parse_file(lines, at, "data", r.journal.data) ||
      !parse_file(lines, at, "index", r.journal.index) || at != lines.size())
    return refused("The journal is damaged");
  return r;
}

JournalRead read_journal(FileSystem& fs, const std::string& path) {
  if (!fs.exists(path)) return {};
  return parse_journal(read_whole_file(fs, path, OP_JOURNAL_READ));
}

void write_journal(FileSystem& fs, const std::string& path, const Journal& j) {
  write_file_atomic(fs, path, format_journal(j), OP_JOURNAL_WRITE);
}

Journal write_import_journal(FileSystem& fs, const ImportPaths& p, int64_t RECCOUNT, int reclen,
                             int entrylen) {
  const JournalRead old = read_journal(fs, p.journal);
  if (old.found == JournalFound::ok &&
      (old.journal.state == JournalState::running || old.journal.state == JournalState::undoing))
    throw TcError(ERR_FILE_EXISTS, OP_JOURNAL_WRITE, "an earlier run is unfinished");
  Journal j;
  const auto keep = [&](JournalFile& f, const std::string& path, int len) {
    f.path = path;
    if (!fs.exists(path)) return;
    auto file = fs.open(path, OpenMode::Read);
    f.length = file->size();
    f.from =
        std::min<uint64_t>(static_cast<uint64_t>(RECCOUNT) * static_cast<uint64_t>(len), f.length);
    f.bytes.resize(f.length - f.from);
    f.bytes.resize(file->read_at(f.from, f.bytes.data(), f.bytes.size()));
    f.length = f.from + f.bytes.size();
  };
  try {
    keep(j.data, p.data, reclen);
    keep(j.index, p.index, entrylen);
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_JOURNAL_READ, e.what());
  }
  write_journal(fs, p.journal, j);
  return j;
}

void finish(FileSystem& fs, const std::string& path, Journal& j) {
  try {
    j.data.after = file_size(fs, j.data.path);
    j.index.after = file_size(fs, j.index.path);
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_JOURNAL_WRITE, e.what());
  }
  j.state = JournalState::complete;
  write_journal(fs, path, j);
}

UndoResult undo_import(FileSystem& fs, const ImportPaths& p, std::string* why) {
  JournalRead r = read_for(fs, p);
  if (r.found == JournalFound::refused) {
    if (why) *why = r.why;
    return UndoResult::refused;
  }
  if (r.found == JournalFound::none || r.journal.state == JournalState::undone)
    return UndoResult::nothing;
  Journal& j = r.journal;
  if (j.state == JournalState::complete) {
    bool same = false;
    try {
      same = file_size(fs, j.data.path) == j.data.after &&
             file_size(fs, j.index.path) == j.index.after;
    } catch (const TcError& e) {
      throw TcError(e.number(), OP_JOURNAL_UNDO, e.what());
    }
    if (!same) return UndoResult::changed_since;
  }
  restore(fs, p.journal, j);
  return UndoResult::undone;
}

Recovery recover_on_open(FileSystem& fs, const ImportPaths& p, std::string* why) {
  // What a journal write cut off by a power cut left behind.
  remove_temps(fs, p.journal);
  JournalRead r = read_for(fs, p);
  if (r.found == JournalFound::refused) {
    if (why) *why = r.why;
    return Recovery::refused;
  }
  if (r.found == JournalFound::none || r.journal.state == JournalState::complete ||
      r.journal.state == JournalState::undone)
    return Recovery::none;
  restore(fs, p.journal, r.journal);
  return Recovery::undone;
}

std::string recovery_message(Recovery r, const std::string& why) {
  switch (r) {
    case Recovery::undone:
      return "An interrupted import was undone";
    case Recovery::refused:
      return why + ": it was not used";
    case Recovery::none:
      break;
  }
  return "";
}

void append_records(FileSystem& fs, const ImportPaths& p, DataFile& dta, IndexFile& idx,
                    HANDOVER& h, const std::vector<std::string>& records) {
  // Such a record would end the database where it stands; the importer refuses it first.
  for (const std::string& r : records) {
    dta.set_record(r);
    if (dta.field(1).starts_with(END_MARK))
      throw std::invalid_argument("a record that reads as the end marker");
  }
  Journal j =
      write_import_journal(fs, p, whole_count(h.RECCOUNT), dta.reclen(), idx.entry_length());
  try {
    for (const std::string& r : records) {
      const int64_t n = whole_count(h.RECCOUNT) + 1;
      dta.set_record(r);
      const EntryWrite entry{n, build_key(h.FT, dta.record())};
      dta.save_record(n, h, idx, &entry);
    }
    // Complete only once every record is on the disk.
    try {
      dta.open_data_file();
      idx.open_index_file();
      dta.file().sync();
      idx.sync_index_file();
    } catch (const TcError& e) {
      throw TcError(e.number(), OP_RECORD_SAVED, e.what());
    }
    finish(fs, p.journal, j);
  } catch (const TcError&) {
    // The first failure is the one to report; the journal puts back on the next open whatever
    // could not be put back here.
    try {
      restore(fs, p.journal, j);
      if (dta.is_open()) dta.count_records(h);
    } catch (const TcError&) {
    }
    throw;
  }
}

}  // namespace tc
