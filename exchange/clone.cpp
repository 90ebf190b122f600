// The clone: every file of the new database staged under a temporary name, then put in place
// with the header last.
#include "exchange/clone.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "common/letters.h"
#include "common/record_window.h"
#include "common/session_lock.h"
#include "engine/record_filter.h"
#include "sort/rebuild.h"
#include "sort/sort_order.h"
#include "ui/allsubs.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// Records and entries go to the new files in pieces of about this size.
constexpr size_t PIECEBYTES = size_t{1} << 20;

const char* const kExtensions[] = {".HDR", ".DTA", ".IDX", ".SRT", ".KEY", ".QLB"};

std::string join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string index_dir_of(const std::string& dir, const std::string& index_dir) {
  return index_dir.empty() ? dir : index_dir;
}

// The first file of dir named one of `names` (upper case), compared without regard to case.
std::string listed(FileSystem& fs, const std::string& dir, const std::vector<std::string>& names) {
  for (const DirEntry& e : fs.list(dir))
    if (!e.is_dir && std::find(names.begin(), names.end(), ascii_upper(e.name)) != names.end())
      return e.name;
  return {};
}

struct Cancelled {};

// The new database's files while they are written: each under a temporary name beside its
// target until all are complete.
class Staging {
 public:
  explicit Staging(FileSystem& fs) : fs_(fs) {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  // Whatever was not put in place goes, and so does what was, unless the header followed it.
  ~Staging() {
    if (committed_) return;
    for (const Item& i : items_) {
      try {
        if (i.placed)
          fs_.remove(i.target);
        else if (!i.temp.empty())
          fs_.remove(i.temp);
      } catch (const TcError&) {
        // The failure being reported matters more; a leftover is never listed as a database.
      }
    }
  }

  File& add(const std::string& target) {
    Item& i = items_.emplace_back();
    i.target = target;
    i.file = create_temp(fs_, target, i.temp);
    return *i.file;
  }

  // Syncs and closes every file, renames them into place with the header (the first one added)
  // last, and syncs their directories in between.
  void place() {
    std::vector<std::string> dirs;
    for (Item& i : items_) {
      i.file->sync();
      i.file.reset();
      if (std::find(dirs.begin(), dirs.end(), dir_of(i.target)) == dirs.end())
        dirs.push_back(dir_of(i.target));
    }
    for (size_t k = 1; k < items_.size(); ++k) {
      fs_.rename(items_[k].temp, items_[k].target);
      items_[k].placed = true;
    }
    for (const std::string& d : dirs) fs_.sync_dir(d);
    fs_.rename(items_[0].temp, items_[0].target);
    items_[0].placed = true;
    fs_.sync_dir(dir_of(items_[0].target));
    committed_ = true;
  }

 private:
  struct Item {
    std::string target, temp;
    std::unique_ptr<File> file;
    bool placed = false;
  };
  FileSystem& fs_;
  std::vector<Item> items_;
  bool committed_ = false;
};

// Bytes gathered and appended to a file a piece at a time.
class PieceWriter {
 public:
  explicit PieceWriter(File& out) : out_(out) { buf_.reserve(PIECEBYTES); }
  void put(const char* p, size_t n) {
    buf_.append(p, n);
    if (buf_.size() >= PIECEBYTES) flush();
  }
  void flush() {
    if (!buf_.empty()) out_.append(buf_.data(), buf_.size());
    buf_.clear();
  }

 private:
  File& out_;
  std::string buf_;
};

// An index in record order, entry after entry: what the sorter gives a database never sorted.
class RecordOrderIndex {
 public:
  RecordOrderIndex(const FIELDTABLE& ft, File& out)
      : kb_(ft),
        ptrsize_(ft.IDXPTRSIZE == LARGEPTRSIZE ? LARGEPTRSIZE : SMALLPTRSIZE),
        entry_(static_cast<size_t>(kb_.length()), ' '),
        out_(out) {}
  void add(const char* record, int64_t pointer) {
    kb_.build(record, entry_.data());
    out_.put(entry_.data(), entry_.size());
    const std::string p = encode_pointer(static_cast<float>(pointer), ptrsize_);
    out_.put(p.data(), p.size());
  }
  void flush() { out_.flush(); }

 private:
  KeyBuilder kb_;
  int ptrsize_;
  std::string entry_;
  PieceWriter out_;
};

bool sorted_by_field(const HANDOVER& h) {
  return h.LASTSORTFIELD >= 1 && h.LASTSORTFIELD <= std::min<int>(h.FT.NFIELDS, FIELDMAX);
}

SortChoice sort_choice(const HANDOVER& h) { return {h.LASTSORTFIELD, h.LASTSORTDIR != 0}; }

// The file's bytes, or none when it does not exist.
std::optional<std::string> optional_file(FileSystem& fs, const std::string& path) {
  if (!fs.exists(path)) return std::nullopt;
  return read_whole_file(fs, path, OP_READ);
}

void put_bytes(Staging& staging, const std::string& target, const std::string& bytes) {
  File& f = staging.add(target);
  if (!bytes.empty()) f.append(bytes.data(), bytes.size());
}

void tell(const CloneProgress& progress, int64_t done, int64_t total) {
  if (progress && !progress(done, total)) throw Cancelled{};
}

// What the clone reads and writes, worked out before anything is written.
struct Plan {
  std::string hdr_from, idx_from, srt_from, key_from, qlb_from;
  std::string hdr_to, dta_to, idx_to, srt_to, key_to, qlb_to;
  // Copied as they are; a database may have no macro keys or quick labels yet.
  std::string header;
  std::optional<std::string> keys, quick;
};

class Cloner {
 public:
  Cloner(FileSystem& fs, const HANDOVER& h, DataFile& dta, IndexFile& idx, const CloneRequest& req,
         const CloneProgress& progress, CloneResult& r)
      : fs_(fs),
        h_(h),
        dta_(dta),
        idx_(idx),
        req_(req),
        progress_(progress),
        r_(r),
        reclen_(static_cast<size_t>(dta.reclen())),
        count_(whole_count(h.RECCOUNT)) {}

  // False, with r.problem, when nothing may be written.
  bool prepare();
  void run();

 private:
  bool choose_records();
  bool space_for(uint64_t data_bytes, uint64_t index_bytes);
  void copy_all(Staging& staging);
  void copy_selected(Staging& staging);
  // The new data file's records taken one after another into data (and, in record order, the
  // index); returns how many.
  int64_t walk_selected(PieceWriter& data, RecordOrderIndex* order);
  void sorted_into(Staging& staging, File& data, int64_t records, int16_t delmark);

  FileSystem& fs_;
  const HANDOVER& h_;
  DataFile& dta_;
  IndexFile& idx_;
  const CloneRequest& req_;
  const CloneProgress& progress_;
  CloneResult& r_;
  size_t reclen_;
  int64_t count_;
  Plan p_;
  RecordFilter filter_;
  SessionLock lock_;
};

bool Cloner::prepare() {
  if (auto why = clone_name_problem(fs_, h_, req_.name, req_.dir, req_.index_dir)) {
    r_.problem = *why;
    return false;
  }
  if (req_.copy == CloneCopy::Selected && !choose_records()) return false;

  const DriveTable drives = drives_of(h_);
  p_.hdr_from = drives.resolve(fs_, h_.HDRFILE);
  p_.idx_from = drives.resolve(fs_, h_.IDXFILE);
  p_.srt_from = drives.resolve(fs_, h_.SRTFILE);
  p_.key_from = drives.resolve(fs_, h_.KEYFILE);
  p_.qlb_from = drives.resolve(fs_, h_.QLBFILE);
  const std::string base = join(req_.dir, r_.name);
  p_.hdr_to = base + ".HDR";
  p_.dta_to = base + ".DTA";
  p_.idx_to = join(index_dir_of(req_.dir, req_.index_dir), r_.name + ".IDX");
  p_.srt_to = base + ".SRT";
  p_.key_to = base + ".KEY";
  p_.qlb_to = base + ".QLB";

  // Another session defining or cloning to the same name would mix its files with these.
  if (lock_.take(fs_, p_.hdr_to) == Access::Viewer) {
    r_.problem = open_elsewhere(r_.name, "nothing was cloned");
    return false;
  }
  for (const std::string* t :
       {&p_.hdr_to, &p_.dta_to, &p_.idx_to, &p_.srt_to, &p_.key_to, &p_.qlb_to})
    remove_temps(fs_, *t);

  p_.header = read_whole_file(fs_, p_.hdr_from, OP_READ_HEADER);
  p_.keys = optional_file(fs_, p_.key_from);
  p_.quick = optional_file(fs_, p_.qlb_from);

  const auto entry_len = static_cast<uint64_t>(idx_.entry_length());
  switch (req_.copy) {
    case CloneCopy::DefinitionOnly:
      return space_for(0, 0);
    case CloneCopy::AllRecords: {
      const uint64_t data = dta_.file().size();
      const uint64_t index =
          fs_.exists(p_.idx_from) ? fs_.open(p_.idx_from, OpenMode::Read)->size() : 0;
      return space_for(data, std::max(index, static_cast<uint64_t>(count_) * entry_len) + 64);
    }
    case CloneCopy::Selected:
      // How many records the criteria take is known only once they are copied; a disk that
      // fills up on the way fails the clone, which then leaves nothing behind.
      return space_for(req_.recno > 0 ? 2 * reclen_ : reclen_,
                       req_.recno > 0 ? entry_len + 64 : 64);
  }
  return true;
}

bool Cloner::choose_records() {
  const FIELDTABLE& ft = h_.FT;
  if (req_.recno > 0) {
    std::string rec(reclen_, ' ');
    if (req_.recno <= count_) {
      const size_t got =
          dta_.file().read_at(record_offset(req_.recno, static_cast<int>(reclen_), OP_RECORD_READ),
                              rec.data(), rec.size());
      rec.resize(got);
    }
    if (req_.recno > count_ || rec.size() < reclen_) {
      r_.problem = "There is no record " + std::to_string(req_.recno);
      return false;
    }
    if (record_deleted(ft, rec, h_.DELMARK)) {
      r_.problem = "Record " + std::to_string(req_.recno) + " is deleted";
      return false;
    }
    filter_.select_all(ft, h_.DELMARK);
    return true;
  }
  const std::string criteria = TRIM(req_.criteria);
  if (criteria.empty() || ascii_upper(criteria) == "ALL") {
    filter_.select_all(ft, h_.DELMARK);
    return true;
  }
  // Refused as the criteria line refuses them when they are entered.
  if (!filter_.select(criteria, ft, req_.now, h_.DELMARK) || !filter_.blank_accepted()) {
    r_.problem = filter_.message();
    return false;
  }
  return true;
}

bool Cloner::space_for(uint64_t data_bytes, uint64_t index_bytes) {
  // What lands in each directory; a separate index directory may sit on another disk.
  std::map<std::string, uint64_t> need;
  const std::string dir = dir_of(p_.hdr_to);
  need[dir] += p_.header.size() + p_.keys.value_or("").size() + p_.quick.value_or("").size() +
               data_bytes + 64;
  need[dir_of(p_.idx_to)] += index_bytes;
  for (const auto& [d, bytes] : need) {
    const uint64_t free = fs_.free_bytes(d);
    r_.needed = bytes;
    r_.available = free;
    if (bytes > free) {
      r_.problem = "Not enough space: " + std::to_string(bytes) + " bytes needed, " +
                   std::to_string(free) + " free";
      return false;
    }
  }
  return true;
}

void Cloner::run() {
  Staging staging(fs_);
  put_bytes(staging, p_.hdr_to, p_.header);
  if (p_.keys) put_bytes(staging, p_.key_to, *p_.keys);
  if (p_.quick) put_bytes(staging, p_.qlb_to, *p_.quick);
  switch (req_.copy) {
    case CloneCopy::DefinitionOnly:
      // As a newly defined database is once opened: both files there, and empty.
      staging.add(p_.dta_to);
      staging.add(p_.idx_to);
      break;
    case CloneCopy::AllRecords:
      copy_all(staging);
      break;
    case CloneCopy::Selected:
      copy_selected(staging);
      break;
  }
  staging.place();
  r_.done = true;
}

void Cloner::copy_all(Staging& staging) {
  File& data = staging.add(p_.dta_to);
  // An index to be rebuilt is not worth copying; the records keep their numbers either way.
  const bool rebuild = h_.REINDEX || h_.LASTSORTFIELD == SORT_REBUILD || !fs_.exists(p_.idx_from);
  const bool sorted = rebuild && sorted_by_field(h_);
  File* index = sorted ? nullptr : &staging.add(p_.idx_to);
  std::optional<RecordOrderIndex> order;
  if (rebuild && !sorted) order.emplace(h_.FT, *index);

  File& from = dta_.file();
  const uint64_t size = from.size();
  const size_t per_piece = std::max<size_t>(1, PIECEBYTES / reclen_);
  std::vector<char> piece(per_piece * reclen_);
  int64_t rec = 0;  // records passed so far
  for (uint64_t off = 0; off < size; off += piece.size()) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - off));
    const size_t got = from.read_at(off, piece.data(), want);
    if (got < want) throw TcError(ERR_DEVICE_IO, OP_RECORD_READ, "data file shorter than its size");
    data.append(piece.data(), got);
    if (order) {
      for (size_t at = 0; at + reclen_ <= got && rec < count_; at += reclen_) {
        ++rec;
        const char* r = piece.data() + at;
        const bool gone = record_deleted(h_.FT, std::string_view(r, reclen_), h_.DELMARK);
        order->add(r, gone ? -rec : rec);
      }
    } else {
      rec = std::min<int64_t>(count_, static_cast<int64_t>((off + got) / reclen_));
    }
    tell(progress_, rec, count_);
  }
  r_.records = count_;

  if (order) {
    order->flush();
  } else if (sorted) {
    sorted_into(staging, data, count_, h_.DELMARK);
    put_bytes(staging, p_.srt_to, format_sort_state({h_.LASTSORTFIELD, h_.LASTSORTDIR}));
  } else {
    auto src = fs_.open(p_.idx_from, OpenMode::Read);
    const uint64_t isize = src->size();
    std::vector<char> buf(PIECEBYTES);
    for (uint64_t off = 0; off < isize; off += buf.size()) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), isize - off));
      const size_t got = src->read_at(off, buf.data(), want);
      if (got < want)
        throw TcError(ERR_DEVICE_IO, OP_INDEX_READ, "index file shorter than its size");
      index->append(buf.data(), got);
    }
    if (auto srt = optional_file(fs_, p_.srt_from)) put_bytes(staging, p_.srt_to, *srt);
  }
}

void Cloner::sorted_into(Staging& staging, File& data, int64_t records, int16_t delmark) {
  const std::string bytes =
      sorted_index(data, h_.FT, records, delmark, sort_choice(h_),
                   [&](int64_t done, int64_t) { tell(progress_, done, records); });
  File& index = staging.add(p_.idx_to);
  if (!bytes.empty()) index.append(bytes.data(), bytes.size());
}

void Cloner::copy_selected(Staging& staging) {
  File& data = staging.add(p_.dta_to);
  PieceWriter out(data);
  int64_t taken = 0;
  if (sorted_by_field(h_)) {
    taken = walk_selected(out, nullptr);
  } else {
    File& index = staging.add(p_.idx_to);
    RecordOrderIndex order(h_.FT, index);
    taken = walk_selected(out, &order);
    order.flush();
  }
  if (taken > 0) {
    std::string mark(reclen_, ' ');
    if (reclen_ > 1) mark[0] = END_MARK;
    mark.back() = STATUS_CR;
    out.put(mark.data(), mark.size());
  }
  out.flush();
  r_.records = taken;
  if (sorted_by_field(h_)) {
    sorted_into(staging, data, taken, h_.DELMARK);
    put_bytes(staging, p_.srt_to, format_sort_state({h_.LASTSORTFIELD, h_.LASTSORTDIR}));
  }
}

int64_t Cloner::walk_selected(PieceWriter& data, RecordOrderIndex* order) {
  int64_t taken = 0;
  const auto take = [&](std::string_view rec) {
    ++taken;
    data.put(rec.data(), rec.size());
    if (order) order->add(rec.data(), taken);
  };
  File& from = dta_.file();
  if (req_.recno > 0) {
    std::string rec(reclen_, ' ');
    from.read_at(record_offset(req_.recno, static_cast<int>(reclen_), OP_RECORD_READ), rec.data(),
                 rec.size());
    take(rec);
    tell(progress_, 1, 1);
    return taken;
  }
  RecordWindow window(from, reclen_, OP_RECORD_READ);
  const auto batch = static_cast<int64_t>(window.capacity());
  const auto len = static_cast<size_t>(idx_.entry_length());
  const auto keylen = static_cast<size_t>(idx_.key_length());
  std::string entries;
  for (int64_t first = 1; first <= count_; first += batch) {
    const int64_t n = std::min(batch, count_ - first + 1);
    const int64_t whole = idx_.read_entries(first, n, entries);
    const std::string_view bytes(entries);
    window.clear();
    for (int64_t i = 0; i < whole; ++i) {
      const auto at = static_cast<size_t>(i) * len;
      IndexEntry e;
      e.pointer = decode_pointer(bytes.substr(at + keylen, len - keylen));
      // An entry beyond the records names none of them.
      if (e.record() > count_) continue;
      if (filter_.entry(bytes.substr(at, keylen), e.pointer) == Verdict::No) continue;
      window.add(e.record());
    }
    if (window.size() > 0) window.fetch();
    for (size_t s = 0; s < window.size(); ++s) {
      const std::string_view rec = window.record(s);
      const Verdict v = filter_.record(rec, static_cast<double>(window.number(s)));
      if (v == Verdict::Invalid) {
        r_.problem = filter_.message();
        throw Cancelled{};
      }
      if (v == Verdict::Yes) take(rec);
    }
    r_.records = taken;
    tell(progress_, first + n - 1, count_);
  }
  return taken;
}

}  // namespace

std::string clone_name(const std::string& typed) { return ascii_upper(RTRIM(typed)); }

std::optional<std::string> clone_name_form_problem(const HANDOVER& h, const std::string& typed) {
  constexpr size_t NAMEMAX = 8;
  const std::string name = clone_name(typed);
  if (name.empty()) return "A name for the new database is needed";
  if (name.size() > NAMEMAX) return "A database name has at most 8 characters";
  const std::string allowed = name_letters(h) + h.DIGITS + h.NAMECHARS;
  for (const char c : name)
    if (allowed.find(c) == std::string::npos)
      return std::string("\"") + c + "\" cannot be in a database name";
  return std::nullopt;
}

std::optional<std::string> clone_name_problem(FileSystem& fs, const HANDOVER& h,
                                              const std::string& typed, const std::string& dir,
                                              const std::string& index_dir) {
  if (auto why = clone_name_form_problem(h, typed)) return why;
  const std::string name = clone_name(typed);
  std::vector<std::string> names;
  for (const char* ext : kExtensions) names.push_back(name + ext);
  std::string taken = listed(fs, dir, names);
  const std::string idir = index_dir_of(dir, index_dir);
  if (taken.empty() && idir != dir) taken = listed(fs, idir, {name + ".IDX"});
  if (!taken.empty()) return taken + " already exists: choose another name";
  return std::nullopt;
}

CloneResult clone_database(FileSystem& fs, const HANDOVER& h, DataFile& dta, IndexFile& idx,
                           const CloneRequest& req, const CloneProgress& progress) {
  CloneResult r;
  r.name = clone_name(req.name);
  Cloner c(fs, h, dta, idx, req, progress, r);
  if (!c.prepare()) return r;
  try {
    c.run();
  } catch (const Cancelled&) {
    r.cancelled = r.problem.empty();
  }
  return r;
}

}  // namespace tc
