// The run journal: its text, and putting an import's files back from it.
#include "common/journal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "common/slots.h"

namespace tc {

namespace {

// Each line of old bytes is a ':' followed by up to 32 bytes as 64 hex digits. parse_file expects
// every line full except the last.
constexpr size_t kHexPerLine = 32;  // old bytes a line
constexpr std::string_view kCrLf = "\r\n";

// Eight tables, so that the CRC takes eight bytes a step (slicing by eight): a change journal
// checks some hundred megabytes a run.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
// t[0] is the one-byte-at-a-time table. Each t[k] advances t[k-1] by one more zero byte, so
// Crc32::add combines eight bytes with eight lookups. The tables are built once, on the first
// call.
const CrcTables& crc_tables() {
  static const auto tables = [] {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (size_t k = 1; k < t.size(); ++k)
      for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  return tables;
}

#if defined(__x86_64__)
// Lets these functions use PCLMUL and SSE4.1 instructions without building the whole file for
// them. Crc32::add calls them only after can_fold confirms the CPU has both.
#define TC_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

TC_FOLD_TARGET inline __m128i load16(const unsigned char* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// x carried 128 bits on, next added.
TC_FOLD_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next),
                       _mm_clmulepi64_si128(x, k, 0x00));
}

// The CRC of whole 16-byte blocks, at least four of them, folded with carry-less multiplies
// (some ten times the tables' speed); c as Crc32 keeps it, before the final inversion.
TC_FOLD_TARGET uint32_t crc_folded(const unsigned char* p, size_t n, uint32_t c) {
  alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
  alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
  // The first 64 bytes seed the four accumulators.
  __m128i x1 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = load16(p + 16), x3 = load16(p + 32), x4 = load16(p + 48);
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, k, load16(p));
    x2 = fold(x2, k, load16(p + 16));
    x3 = fold(x3, k, load16(p + 32));
    x4 = fold(x4, k, load16(p + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = fold(x1, k, x2);
  x1 = fold(x1, k, x3);
  x1 = fold(x1, k, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, k, load16(p));
  // 128 bits to 64, then Barrett's reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x1 =
      _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), _mm_srli_si128(x1, 4));
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  __m128i x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
  x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, low32), k, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2b), 1));
}

// Runs the CPU feature test once, on the first call. False sends every add to the tables.
bool can_fold() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}
#endif

// The CRC of a whole text in one call. value() applies the final step that Crc32 holds back.
uint32_t crc32(std::string_view s) {
  Crc32 c;
  c.add(s);
  return c.value();
}

// Fixed width and upper case, filled from the right; a value wider than digits loses its high
// digits. hex(0xAB, 4) gives "00AB".
std::string hex(uint64_t v, int digits) {
  std::string s(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4)
    s[static_cast<size_t>(i)] = "0123456789ABCDEF"[v & 15];
  return s;
}

// Doubles each quote inside the text, the form Fields::text reads back: a"b becomes "a""b".
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// States are written by indexing this array with the enum's value and read back by position in it.
// So the order must stay in step with JournalState.
constexpr std::string_view kStates[] = {"running", "complete", "undoing", "undone"};

// Writes the file line "what","path",length,from,after, then the old bytes from from to length as
// hex lines. No bytes means no hex lines.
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

// Accepts only the upper-case digits hex writes. Anything else gives -1, which makes the caller's
// parse fail.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the comma-separated values of one line: quoted texts ("" for a quote) and numbers.
class Fields {
 public:
  explicit Fields(std::string_view line) : rest_(line) {}
  // Reads one quoted text after its separator. "a""b",1 gives a"b and leaves ,1. A text without a
  // closing quote is false.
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
  // from_chars on an unsigned value takes no sign, and a number beyond uint64_t fails with out of
  // range. "007" is refused, "0" accepted.
  bool number(uint64_t& out) {
    if (!sep()) return false;
    const auto [p, ec] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), out);
    // Digits only: no sign, no leading zeros but a lone 0.
    if (ec != std::errc() || p == rest_.data() || (rest_.front() == '0' && p - rest_.data() > 1))
      return false;
    rest_.remove_prefix(static_cast<size_t>(p - rest_.data()));
    return true;
  }
  // Exactly eight upper-case hex digits, as hex(..., 8) writes them; any other form is refused.
  bool hex32(uint32_t& out) {
    if (!sep() || rest_.size() < 8) return false;
    out = 0;
    for (size_t i = 0; i < 8; ++i) {
      const int d = hex_value(rest_[i]);
      if (d < 0) return false;
      out = out << 4 | static_cast<uint32_t>(d);
    }
    rest_.remove_prefix(8);
    return true;
  }
  bool at_end() const { return rest_.empty(); }

 private:
  // The first value has no comma before it; each later value needs exactly one.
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
      const int hi = hex_value(h[i]), lo = hex_value(h[i + 1]);
      if (hi < 0 || lo < 0) return false;
      f.bytes += static_cast<char>(hi << 4 | lo);
    }
  }
  return true;
}

// A JournalRead marked refused, with the reason to show.
JournalRead refused(std::string why) {
  JournalRead r;
  r.found = JournalFound::refused;
  r.why = std::move(why);
  return r;
}

// A missing file counts as length 0.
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
    // Writes the data file and then the index: the kept bytes go back at from, then the file is
    // cut to its kept length and synced. A missing file whose kept length is above 0 cannot be
    // rebuilt and throws. On any failure the state on disk stays undoing, so recover_on_open tries
    // again.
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

// ---- Change journals: two header slots and a binary body.

constexpr uint64_t kPieceBytes = 1 << 20;  // a change journal's body is read and written so
// These bound what parse_change_slot accepts, so a damaged header cannot ask for huge records or
// item counts.
constexpr uint64_t kMaxRecordBytes = 65536;
constexpr uint64_t kMaxItems = uint64_t{1} << 40;

// The slot has six lines: the signature, "change" with state and slot number, data and index with
// path, length before and length after, "records" with count, lengths and two CRCs, and a check
// line. The check CRC covers every byte before it. A text longer than CHANGE_SLOT is an overflow;
// otherwise it is padded with blanks, so both slots keep the same size.
std::string format_change_slot(const Journal& j) {
  const ChangeFacts& c = j.change;
  const std::string crlf(kCrLf);
  std::string out = std::string(JOURNAL_SIGNATURE) + crlf;
  out += quoted("change") + "," + quoted(kStates[static_cast<int>(j.state)]) + "," +
         std::to_string(c.slot_number) + crlf;
  for (const auto& [what, f] : {std::pair{"data", &j.data}, std::pair{"index", &j.index}})
    out += quoted(what) + "," + quoted(f->path) + "," + std::to_string(f->length) + "," +
           std::to_string(f->after) + crlf;
  out += quoted("records") + "," + std::to_string(c.count) + "," + std::to_string(c.reclen) + "," +
         std::to_string(c.entrylen) + "," + hex(c.body_crc, 8) + "," + hex(c.after_crc, 8) + crlf;
  out += quoted("check") + "," + hex(crc32(out), 8) + crlf;
  if (out.size() > CHANGE_SLOT)
    throw TcError(ERR_OVERFLOW, OP_JOURNAL_WRITE, "the database's path is too long");
  out.resize(CHANGE_SLOT, ' ');
  return out;
}

// Needs the exact slot size, six CR LF lines and only blanks after them. Limits: slot number at
// least 1, reclen 1 to 65536, entrylen at least 2 (a pointer alone), count at most 2^40. j is
// changed only when every test passes.
bool parse_change_slot(std::string_view slot, Journal& j) {
  if (slot.size() != CHANGE_SLOT) return false;
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (lines.size() < 6) {
    const size_t end = slot.find(kCrLf, pos);
    if (end == std::string_view::npos) return false;
    lines.push_back(slot.substr(pos, end - pos));
    pos = end + kCrLf.size();
  }
  if (slot.find_first_not_of(' ', pos) != std::string_view::npos) return false;
  if (lines[0] != JOURNAL_SIGNATURE) return false;
  // The CRC covers the slot up to the start of the check line, matching format_change_slot, which
  // takes crc32(out) before appending that line. A slot torn part way through its write fails
  // here.
  const size_t check_at = static_cast<size_t>(lines[5].data() - slot.data());
  if (lines[5] != "\"check\"," + hex(crc32(slot.substr(0, check_at)), 8)) return false;
  Journal r;
  r.kind = JournalKind::change;
  ChangeFacts& c = r.change;
  std::string word;
  Fields run(lines[1]);
  if (!run.text(word) || word != "change" || !run.text(word) || !run.number(c.slot_number) ||
      !run.at_end() || c.slot_number < 1)
    return false;
  // word now holds the state text, the second value of the run line.
  const auto* s = std::find(std::begin(kStates), std::end(kStates), word);
  if (s == std::end(kStates)) return false;
  r.state = static_cast<JournalState>(s - std::begin(kStates));
  size_t at = 2;
  for (const auto& [what, f] : {std::pair{"data", &r.data}, std::pair{"index", &r.index}}) {
    Fields l(lines[at++]);
    if (!l.text(word) || word != what || !l.text(f->path) || f->path.empty() ||
        !l.number(f->length) || !l.number(f->after) || !l.at_end())
      return false;
  }
  Fields l(lines[4]);
  if (!l.text(word) || word != "records" || !l.number(c.count) || !l.number(c.reclen) ||
      !l.number(c.entrylen) || !l.hex32(c.body_crc) || !l.hex32(c.after_crc) || !l.at_end())
    return false;
  if (c.reclen < 1 || c.reclen > kMaxRecordBytes || c.entrylen < 2 ||
      c.entrylen > kMaxRecordBytes || c.count > kMaxItems)
    return false;
  j = std::move(r);
  return true;
}

// The newer of the two slots that is whole; false when neither is.
bool parse_change_head(std::string_view head, Journal& j) {
  if (head.size() < 2 * CHANGE_SLOT) return false;
  Journal a, b;
  const bool has_a = parse_change_slot(head.substr(0, CHANGE_SLOT), a);
  const bool has_b = parse_change_slot(head.substr(CHANGE_SLOT, CHANGE_SLOT), b);
  if (!has_a && !has_b) return false;
  j = has_b && (!has_a || b.change.slot_number > a.change.slot_number) ? b : a;
  return true;
}

// Text held in memory, read as a file (a change journal given whole to parse_journal).
class TextFile : public File {
 public:
  // The view is not copied, so the text must outlive the TextFile. A read past the end gives 0,
  // and a read near the end gives what remains.
  explicit TextFile(std::string_view text) : text_(text) {}
  size_t read_at(uint64_t off, void* buf, size_t n) override {
    if (off >= text_.size()) return 0;
    const size_t got = std::min<uint64_t>(n, text_.size() - off);
    std::copy_n(text_.data() + off, got, static_cast<char*>(buf));
    return got;
  }
  void write_at(uint64_t, const void*, size_t) override { read_only(); }
  void append(const void*, size_t) override { read_only(); }
  uint64_t size() override { return text_.size(); }
  void truncate(uint64_t) override { read_only(); }
  void sync() override {}

 private:
  [[noreturn]] static void read_only() { throw std::logic_error("a journal text is read only"); }
  std::string_view text_;
};

// Why a change journal's body cannot be applied, or empty. Reads it whole.
std::string check_body(File& journal, const Journal& j) {
  if (journal.size() < 2 * CHANGE_SLOT + j.change.body_size()) return "The journal is cut short";
  if (journal.size() > 2 * CHANGE_SLOT + j.change.body_size()) return "The journal is damaged";
  ChangeItems items(journal, j);
  while (items.next()) {
  }
  if (items.bad() || items.crc() != j.change.body_crc) return "The journal is damaged";
  return "";
}

// The journal's state in the older slot, which becomes the newer; synced.
void write_slot(File& journal, Journal& j) {
  ++j.change.slot_number;
  const std::string slot = format_change_slot(j);
  journal.write_at((j.change.slot_number - 1) % 2 * CHANGE_SLOT, slot.data(), slot.size());
  journal.sync();
}

// A missing data or index file is ERR_FILE_NOT_FOUND under OP_JOURNAL_UNDO, rather than being
// opened.
std::unique_ptr<File> open_existing(FileSystem& fs, const std::string& path) {
  if (!fs.exists(path)) throw TcError(ERR_FILE_NOT_FOUND, OP_JOURNAL_UNDO, path);
  return fs.open(path, OpenMode::ReadWrite);
}

// check_body and the test whether the files are as the completed run left them (their lengths
// and the kept records), in one reading of the journal: why its body cannot be used, or empty
// with same set.
std::string check_as_left(FileSystem& fs, const Journal& j, File& journal, bool& same) {
  // If either length differs from after, same stays false, but the body is still checked, so
  // damage is reported ahead of a change.
  same = false;
  if (file_size(fs, j.data.path) != j.data.after || file_size(fs, j.index.path) != j.index.after)
    return check_body(journal, j);
  if (journal.size() < 2 * CHANGE_SLOT + j.change.body_size()) return "The journal is cut short";
  if (journal.size() > 2 * CHANGE_SLOT + j.change.body_size()) return "The journal is damaged";
  auto dta = fs.open(j.data.path, OpenMode::Read);
  auto idx = fs.open(j.index.path, OpenMode::Read);
  ChangeItems items(journal, j);
  PiecedCrc crc;
  Slots recs(j.change.reclen), ents(j.change.entrylen);
  // Each kept record then its entry, as the files hold them now, in the order kept.
  const auto take = [&] {
    recs.read(*dta);
    ents.read(*idx);
    for (size_t i = 0; i < recs.size(); ++i) {
      crc.add(recs.bytes(i));
      crc.add(ents.bytes(i));
    }
    recs.clear();
    ents.clear();
  };
  while (items.next()) {
    for (size_t i = 0; i < items.size(); ++i) {
      recs.add(items.record(i));
      ents.add(items.entry(i));
    }
    if (recs.full()) take();
  }
  if (items.bad() || items.crc() != j.change.body_crc) return "The journal is damaged";
  // Takes the last, partly filled batch.
  take();
  same = crc.value() == j.change.after_crc;
  return "";
}

// Every kept byte of a change journal written back, the journal marked undone; as restore does
// for an import. The body is checked whole first, unless the caller just did: why it cannot be
// used, or empty when done.
std::string restore_change(FileSystem& fs, const std::string& path, Journal& j,
                           bool body_checked = false) {
  // body_checked skips a second full read after check_as_left. ChangeItems is built without a CRC
  // because the body is already checked. Old bytes go back in batches and both files are synced
  // before the slot says undone. If the body turns bad part way through, the batches already
  // written stay and the state stays undoing.
  try {
    auto journal = fs.open(path, OpenMode::ReadWrite);
    if (!body_checked)
      if (std::string why = check_body(*journal, j); !why.empty()) return why;
    if (j.state == JournalState::complete) {
      j.state = JournalState::undoing;
      write_slot(*journal, j);
    }
    auto dta = open_existing(fs, j.data.path);
    auto idx = open_existing(fs, j.index.path);
    ChangeItems items(*journal, j, false);
    Slots recs(j.change.reclen), ents(j.change.entrylen);
    const auto put = [&] {
      recs.write(*dta);
      ents.write(*idx);
      recs.clear();
      ents.clear();
    };
    while (items.next()) {
      for (size_t i = 0; i < items.size(); ++i) {
        recs.add(items.record(i), items.old_record(i));
        ents.add(items.entry(i), items.old_entry(i));
      }
      if (recs.full()) put();
    }
    put();
    if (items.bad()) throw TcError(ERR_DEVICE_IO, OP_JOURNAL_UNDO, "the journal changed");
    dta->sync();
    idx->sync();
    j.state = JournalState::undone;
    write_slot(*journal, j);
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_JOURNAL_UNDO, e.what());
  }
  return "";
}

// Little-endian: p[0] is the lowest byte. put_le64 returns the position after its 8 bytes, so
// calls can chain.
uint64_t le64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

char* put_le64(char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i, v >>= 8) *p++ = static_cast<char>(v & 0xFF);
  return p;
}

}  // namespace

// With 256 or more bytes and folding available, whole 16-byte blocks go to crc_folded and the rest
// to the tables. 300 bytes: 288 folded, one 8-byte step, 4 single bytes. Since the CRC continues
// across calls, feeding pieces gives the whole text's value.
void Crc32::add(std::string_view bytes) {
  const CrcTables& t = crc_tables();
  uint32_t c = c_;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
#if defined(__x86_64__)
  if (n >= 256 && can_fold()) {
    const size_t whole = n & ~size_t{15};
    c = crc_folded(p, whole, c);
    p += whole;
    n -= whole;
  }
#endif
  for (; n >= 8; p += 8, n -= 8) {
    // c is 32 bits, so it is combined with the first four bytes only. The last four index their
    // tables directly.
    const uint32_t w = c ^ (static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    c = t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][w >> 24] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; ++p, --n) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  c_ = c;
}

// The body starts after the two slots. left_ counts the items still to read, and take_crc false
// skips the CRC.
ChangeItems::ChangeItems(File& journal, const Journal& j, bool take_crc)
    : file_(journal), j_(j), at_(2 * CHANGE_SLOT), left_(j.change.count), take_crc_(take_crc) {}

bool ChangeItems::next() {
  records_.clear();
  entries_.clear();
  if (bad_ || left_ == 0) return false;
  const uint64_t size = j_.change.item_size();
  // At least one item even if an item is larger than a piece. 122-byte items give 8594 a piece
  // (1048576 / 122).
  const uint64_t n = std::min<uint64_t>(left_, std::max<uint64_t>(1, kPieceBytes / size));
  piece_.resize(n * size);
  size_t got = 0;
  try {
    got = file_.read_at(at_, piece_.data(), piece_.size());
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_JOURNAL_READ, e.what());
  }
  if (got != piece_.size()) {
    bad_ = true;
    return false;
  }
  if (take_crc_) crc_.add(piece_);
  // Counts only whole records and entries of the lengths before the run. A data length of 503 with
  // reclen 5 gives 100 records.
  const uint64_t records = j_.data.length / j_.change.reclen;
  const uint64_t entries = j_.index.length / j_.change.entrylen;
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t r = le64(piece_.data() + i * size), e = le64(piece_.data() + i * size + 8);
    // Only records and entries that lay whole in the files before the run.
    if (r < 1 || r > records || e < 1 || e > entries) {
      bad_ = true;
      records_.clear();
      entries_.clear();
      return false;
    }
    records_.push_back(static_cast<int64_t>(r));
    entries_.push_back(static_cast<int64_t>(e));
  }
  at_ += piece_.size();
  left_ -= n;
  return true;
}

std::string_view ChangeItems::old_record(size_t i) const {
  // An item is the record number (8 bytes), the entry number (8), the old record, then the old
  // entry.
  return std::string_view(piece_).substr(i * j_.change.item_size() + 16, j_.change.reclen);
}

std::string_view ChangeItems::old_entry(size_t i) const {
  return std::string_view(piece_).substr(i * j_.change.item_size() + 16 + j_.change.reclen,
                                         j_.change.entrylen);
}

ChangeJournal::ChangeJournal(FileSystem& fs, const ImportPaths& p, uint64_t data_length,
                             uint64_t index_length, int reclen, int entrylen)
    : fs_(fs), p_(p) {
  // A running or undoing journal has an undo still to finish, so no new run may replace it.
  const JournalRead old = read_journal(fs, p.journal);
  if (old.found == JournalFound::ok &&
      (old.journal.state == JournalState::running || old.journal.state == JournalState::undoing))
    throw TcError(ERR_FILE_EXISTS, OP_JOURNAL_WRITE, "an earlier run is unfinished");
  j_.kind = JournalKind::change;
  j_.data.path = p.data;
  j_.data.length = data_length;
  j_.index.path = p.index;
  j_.index.length = index_length;
  j_.change.reclen = static_cast<uint64_t>(reclen);
  j_.change.entrylen = static_cast<uint64_t>(entrylen);
  try {
    // The body is built in a temporary file and becomes the journal only at commit.
    file_ = create_temp(fs, p.journal, temp_);
    // The header slots are written last, once the body is known.
    const std::string blank(2 * CHANGE_SLOT, ' ');
    file_->append(blank.data(), blank.size());
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_JOURNAL_WRITE, e.what());
  }
}

ChangeJournal::~ChangeJournal() {
  // Only an uncommitted journal still has temp_, since commit clears it. The file is closed before
  // it is removed.
  if (temp_.empty()) return;
  file_.reset();
  try {
    fs_.remove(temp_);
  } catch (const TcError&) {
    // A leftover temporary file is harmless; remove_temps clears it on the next open.
  }
}

void ChangeJournal::keep(int64_t record, int64_t entry, std::string_view old_record,
                         std::string_view old_entry) {
  // Item sizes must match the journal's lengths, and nothing may be kept after commit. The buffer
  // is flushed once it reaches a piece.
  if (committed_ || old_record.size() != j_.change.reclen || old_entry.size() != j_.change.entrylen)
    throw std::logic_error("a record kept that does not fit the journal");
  // One growth of the piece for the whole item, then the bytes put in place.
  const size_t at = buf_.size();
  buf_.resize(at + 16 + old_record.size() + old_entry.size());
  char* p = buf_.data() + at;
  p = put_le64(p, static_cast<uint64_t>(record));
  p = put_le64(p, static_cast<uint64_t>(entry));
  p = std::copy(old_record.begin(), old_record.end(), p);
  std::copy(old_entry.begin(), old_entry.end(), p);
  ++j_.change.count;
  if (buf_.size() >= kPieceBytes) flush();
}

void ChangeJournal::flush() {
  // Taken a piece at a time, where the CRC is fastest.
  body_.add(buf_);
  try {
    file_->append(buf_.data(), buf_.size());
    // On its way to the disk while the walk goes on: the commit's sync then waits less.
    file_->start_writeback(end_, buf_.size());
    end_ += buf_.size();
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_JOURNAL_WRITE, e.what());
  }
  buf_.clear();
}

void ChangeJournal::commit() {
  // Slot 1 is written with state running and synced, then the temporary file replaces the journal
  // and the directory is synced. Slot 2 is still blanks, which parse_change_slot refuses, so slot
  // 1 is read. committed_ is set only after the replace.
  flush();
  j_.state = JournalState::running;
  j_.change.body_crc = body_.value();
  j_.change.slot_number = 1;
  try {
    const std::string slot = format_change_slot(j_);
    file_->write_at(0, slot.data(), slot.size());
    file_->sync();
    file_.reset();
    fs_.replace(temp_, p_.journal);
    temp_.clear();
    fs_.sync_dir(dir_of(p_.journal));
    committed_ = true;
    // Reopened so that finish can write further slots.
    file_ = fs_.open(p_.journal, OpenMode::ReadWrite);
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_JOURNAL_WRITE, e.what());
  }
}

void ChangeJournal::finish(uint32_t after_crc) {
  try {
    // after_crc and the lengths now let check_as_left tell later whether the files are still as
    // this run left them. write_slot puts state complete into slot 2.
    j_.data.after = file_size(fs_, j_.data.path);
    j_.index.after = file_size(fs_, j_.index.path);
    j_.change.after_crc = after_crc;
    j_.state = JournalState::complete;
    write_slot(*file_, j_);
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_JOURNAL_WRITE, e.what());
  }
}

void ChangeJournal::put_back() {
  // Before the commit nothing was changed.
  if (!committed_) return;
  // Closed before restore_change opens the journal again.
  file_.reset();
  restore_change(fs_, p_.journal, j_);
}

namespace {}  // namespace

// Signature, "import" with the state, the two file records, then a check CRC of everything before
// it.
std::string format_journal(const Journal& j) {
  if (j.kind == JournalKind::change) return format_change_slot(j);
  std::string out = std::string(JOURNAL_SIGNATURE) + std::string(kCrLf);
  out += quoted("import") + "," + quoted(kStates[static_cast<int>(j.state)]) + std::string(kCrLf);
  put_file(out, "data", j.data);
  put_file(out, "index", j.index);
  return out + quoted("check") + "," + hex(crc32(out), 8) + std::string(kCrLf);
}

// A text with whole change slots is tested as a change journal, and its body is checked here.
// Otherwise it is read as import text: signature, whole lines, a check line whose CRC matches,
// then the fields.
JournalRead parse_journal(std::string_view text) {
  if (Journal j; parse_change_head(text, j)) {
    TextFile file(text);
    if (std::string why = check_body(file, j); !why.empty()) return refused(why);
    JournalRead r;
    r.found = JournalFound::ok;
    r.journal = std::move(j);
    return r;
  }
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(kCrLf, start);
    if (end == std::string_view::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + kCrLf.size();
  }
  // whole is true only when the text ends with CR LF; a trailing part line means the write was cut
  // off.
  const bool whole = start == text.size();
  if (text.substr(0, std::string_view(JOURNAL_SIGNATURE).size() + 2) !=
      std::string(JOURNAL_SIGNATURE) + std::string(kCrLf))
    return refused("This is not a Tallycrafter journal");
  const std::string_view check = "\"check\",";
  if (!whole || lines.size() < 3 || lines.back().substr(0, check.size()) != check)
    return refused("The journal is cut short");
  // Everything except the check line and its CR LF, the bytes format_journal took the CRC of.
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
  // A change journal that does not show two whole header slots.
  if (kind == "change") return refused("The journal is cut short");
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

// A missing file gives a default JournalRead. A change journal's body is checked only for size
// here; its CRC is checked at undo.
JournalRead read_journal(FileSystem& fs, const std::string& path) {
  if (!fs.exists(path)) return {};
  // A change journal's body may be large: only its header is read here.
  try {
    auto file = fs.open(path, OpenMode::Read);
    const uint64_t size = file->size();
    if (size >= 2 * CHANGE_SLOT) {
      std::string head(2 * CHANGE_SLOT, ' ');
      head.resize(file->read_at(0, head.data(), head.size()));
      if (Journal j; parse_change_head(head, j)) {
        if (size != 2 * CHANGE_SLOT + j.change.body_size())
          return refused(size < 2 * CHANGE_SLOT + j.change.body_size() ? "The journal is cut short"
                                                                       : "The journal is damaged");
        JournalRead r;
        r.found = JournalFound::ok;
        r.journal = std::move(j);
        return r;
      }
    }
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_JOURNAL_READ, e.what());
  }
  return parse_journal(read_whole_file(fs, path, OP_JOURNAL_READ));
}

void write_journal(FileSystem& fs, const std::string& path, const Journal& j) {
  write_file_atomic(fs, path, format_journal(j), OP_JOURNAL_WRITE);
}

// Keeps each file from RECCOUNT x len to its end. With RECCOUNT 100, reclen 5 and 520 bytes, from
// is 500 and 20 bytes are kept. length is reset to what was read. A missing file keeps only its
// path, with length 0.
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
    // The lengths after the run let undo_import tell whether the files changed since.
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
  if (j.kind != JournalKind::import) {
    if (why) *why = "The last run was not an import";
    return UndoResult::refused;
  }
  // A complete import is undone only if both files still have their after lengths.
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

UndoResult undo_change(FileSystem& fs, const ImportPaths& p, std::string* why) {
  JournalRead r = read_for(fs, p);
  if (r.found == JournalFound::refused) {
    if (why) *why = r.why;
    return UndoResult::refused;
  }
  if (r.found == JournalFound::none || r.journal.state == JournalState::undone)
    return UndoResult::nothing;
  Journal& j = r.journal;
  if (j.kind != JournalKind::change) {
    if (why) *why = "The last run was not a change of records";
    return UndoResult::refused;
  }
  // A complete change is first checked against the files as they are now. That check also reads
  // the body, so restore_change skips reading it again.
  const bool checked = j.state == JournalState::complete;
  if (checked) {
    bool same = false;
    try {
      auto journal = fs.open(p.journal, OpenMode::Read);
      if (std::string bad = check_as_left(fs, j, *journal, same); !bad.empty()) {
        if (why) *why = bad;
        return UndoResult::refused;
      }
    } catch (const TcError& e) {
      throw TcError(e.number(), OP_JOURNAL_UNDO, e.what());
    }
    if (!same) {
      if (why) *why = "Records were added or changed since";
      return UndoResult::changed_since;
    }
  }
  if (std::string bad = restore_change(fs, p.journal, j, checked); !bad.empty()) {
    if (why) *why = bad;
    return UndoResult::refused;
  }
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
  // Only a running or undoing journal is put back here. A complete run is kept for an explicit
  // undo.
  if (r.found == JournalFound::none || r.journal.state == JournalState::complete ||
      r.journal.state == JournalState::undone)
    return Recovery::none;
  if (r.journal.kind == JournalKind::change) {
    if (std::string bad = restore_change(fs, p.journal, r.journal); !bad.empty()) {
      if (why) *why = bad;
      return Recovery::refused;
    }
    return Recovery::undone_change;
  }
  restore(fs, p.journal, r.journal);
  return Recovery::undone;
}

// For none there is nothing to tell, so the text is empty.
std::string recovery_message(Recovery r, const std::string& why) {
  switch (r) {
    case Recovery::undone:
      return "An interrupted import was undone";
    case Recovery::undone_change:
      return "An interrupted change of records was undone";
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
  // The journal is written before anything is appended, keeping the data from record RECCOUNT + 1
  // on and the index from the matching entry.
  Journal j =
      write_import_journal(fs, p, whole_count(h.RECCOUNT), dta.reclen(), idx.entry_length());
  try {
    // The import's own appender: the bytes save_record would write for each record in turn.
    std::string batch;
    for (const std::string& r : records) batch += r;
    dta.append_batch(h, idx, batch);
    // Complete only once every record is on the disk.
    try {
      // Both files are reopened before the sync. finish marks the journal complete only after
      // that.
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
      // The import's files are put back and RECCOUNT is recounted if the data file is open. A
      // failure here is dropped, so the first error is the one rethrown.
      restore(fs, p.journal, j);
      if (dta.is_open()) dta.count_records(h);
    } catch (const TcError&) {
    }
    throw;
  }
}

}  // namespace tc
