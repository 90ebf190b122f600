// The change run: the matches in index order, their journal, and the writes in large pieces.
#include "bulk/changes.h"

#include <algorithm>
#include <optional>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "common/letters.h"
#include "common/record_window.h"
#include "common/slots.h"
#include "engine/record_filter.h"

namespace tc {

namespace {

constexpr size_t kWriteBytes = 1 << 20;  // changes are written in pieces of about this size
constexpr size_t kRefusalsKept = 100;

std::string_view trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Consecutive entries gathered into one write.
class RunWriter {
 public:
  explicit RunWriter(size_t len) : len_(len) {}
  template <class Write>
  void add(int64_t n, std::string_view bytes, Write write) {
    if (!buf_.empty() &&
        (n != first_ + static_cast<int64_t>(buf_.size() / len_) || buf_.size() >= kWriteBytes))
      flush(write);
    if (buf_.empty()) first_ = n;
    buf_ += bytes;
  }
  template <class Write>
  void flush(Write write) {
    if (buf_.empty()) return;
    write(first_, buf_);
    buf_.clear();
  }

 private:
  size_t len_;
  int64_t first_ = 0;
  std::string buf_;
};

}  // namespace

struct ChangeRun::State {
  State(FileSystem& f, HANDOVER& ho, DataFile& d, IndexFile& i, const ImportPaths& p,
        RecordChange& c)
      : fs(f),
        h(ho),
        dta(d),
        idx(i),
        paths(p),
        change(c),
        records(static_cast<size_t>(d.reclen())),
        entries(static_cast<size_t>(i.entry_length())) {}

  FileSystem& fs;
  HANDOVER& h;
  DataFile& dta;
  IndexFile& idx;
  ImportPaths paths;
  RecordChange& change;
  RecordFilter filter;
  bool all = true;
  std::vector<int64_t> only;  // sorted; used when listed is set
  bool listed = false;

  std::unique_ptr<ChangeJournal> journal;
  std::optional<ChangeItems> items;
  size_t at = 0;  // the next item of the piece
  int64_t walked = 0;
  ChangeCounts counts;
  std::vector<ChangeRefusal> refusals;
  ChangeProgress progress;

  // The match next() gave last, until it is settled into the CRC of the run's result.
  bool current = false;
  bool applied = false;
  Change cur;  // old_record stays empty: next() copies it for the screen
  // The match's old bytes inside the journal's piece, valid until the next piece is read.
  std::string_view old_record, old_entry;
  std::string new_entry, key;
  PiecedCrc after;
  // Changed records gathered, then written in record order: neighbours in one write, and records
  // a few apart in one write too. A run in index order on a sorted index so costs a few hundred
  // writes, not one a record; the journal puts back whatever a cut leaves half written.
  Slots records;
  RunWriter entries;

  // Calls take(entry, record, entry bytes, record bytes) for each match in index order; each
  // record once. false when progress stopped it.
  template <class Take>
  bool walk(const ChangeProgress& progress, Take take);
  bool judge(int64_t n, std::string_view old_record, std::string& out, std::string& why);
  void make_entry(int64_t n, std::string_view rec, std::string_view old, std::string& out);
  // The next match into cur; false when there are no more.
  bool advance();
  void settle();
  void write_pieces();
  [[noreturn]] void fail();
};

template <class Take>
bool ChangeRun::State::walk(const ChangeProgress& progress, Take take) {
  const int64_t count = whole_count(h.RECCOUNT);
  RecordWindow window(dta.file(), static_cast<size_t>(dta.reclen()), OP_RECORD_READ);
  const auto len = static_cast<size_t>(idx.entry_length());
  const auto keylen = static_cast<size_t>(idx.key_length());
  const std::string blank(len, ' ');
  std::string bytes;
  std::vector<int64_t> slot;
  // A damaged index may name a record twice; it is changed, and kept, once.
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  const auto batch = static_cast<int64_t>(window.capacity());
  int64_t done = 0;
  for (int64_t first = 1; first <= count; first += batch) {
    const int64_t n = std::min(batch, count - first + 1);
    const int64_t whole = idx.read_entries(first, n, bytes);
    window.clear();
    slot.assign(static_cast<size_t>(n), -1);
    for (int64_t i = 0; i < n; ++i) {
      IndexEntry e;
      std::string_view entry = blank;
      if (i < whole) {
        entry = std::string_view(bytes).substr(static_cast<size_t>(i) * len, len);
        e.pointer = decode_pointer(entry.substr(keylen));
      }
      int64_t r = e.record();
      if (r > count) {
        e.pointer = 0.0f;
        r = 0;
      }
      const std::string_view key = entry.substr(0, keylen);
      if (listed) {
        if (r < 1 || !std::binary_search(only.begin(), only.end(), r)) continue;
      } else {
        if (first == 1 && i == 0 && !all) filter.first_evaluation(key, e.pointer);
        if (filter.entry(key, e.pointer) == Verdict::No) continue;
      }
      if (seen[static_cast<size_t>(r)]) continue;
      seen[static_cast<size_t>(r)] = true;
      slot[static_cast<size_t>(i)] = static_cast<int64_t>(window.add(r));
    }
    if (window.size() > 0) window.fetch();
    for (int64_t i = 0; i < n; ++i) {
      const int64_t k = slot[static_cast<size_t>(i)];
      if (k >= 0) {
        const std::string_view rec = window.record(static_cast<size_t>(k));
        const int64_t recno = window.number(static_cast<size_t>(k));
        const Verdict v = listed ? Verdict::Yes : filter.record(rec, static_cast<double>(recno));
        if (v == Verdict::Invalid) throw BulkFailure(filter.message());
        if (v == Verdict::Yes)
          take(first + i, recno, std::string_view(bytes).substr(static_cast<size_t>(i) * len, len),
               rec);
      }
      if (progress && !progress(++done, count)) return false;
    }
  }
  return true;
}

bool ChangeRun::State::judge(int64_t n, std::string_view old_record, std::string& out,
                             std::string& why) {
  why.clear();
  if (!change.make(n, old_record, out, why)) return false;
  return true;
}

void ChangeRun::State::make_entry(int64_t n, std::string_view rec, std::string_view old,
                                  std::string& out) {
  out.clear();
  if (change.rebuilds_key()) {
    key.clear();
    append_key(h.FT, rec, key);
    idx.append_entry(out, static_cast<float>(n), key);
  } else {
    idx.append_entry(out, -static_cast<float>(n),
                     old.substr(0, static_cast<size_t>(idx.key_length())));
  }
}

void ChangeRun::State::settle() {
  if (!current) return;
  current = false;
  const bool written = applied && cur.outcome == ChangeOutcome::Changed;
  after.add(written ? std::string_view(cur.new_record) : old_record);
  after.add(written ? std::string_view(new_entry) : old_entry);
  if (cur.outcome == ChangeOutcome::Changed && !applied) ++counts.skipped;
}

void ChangeRun::State::write_pieces() {
  try {
    records.write(dta.file());
    records.clear();
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_RECORD_WRITE, e.what());
  }
  entries.flush([&](int64_t first, const std::string& b) { idx.write_entries(first, b); });
}

void ChangeRun::State::fail() {
  // The first failure is the one to report; what cannot be put back here the next open does.
  try {
    if (journal) journal->put_back();
  } catch (const TcError&) {
  }
  throw;
}

ChangeRun::ChangeRun(FileSystem& fs, HANDOVER& h, DataFile& dta, IndexFile& idx,
                     const ImportPaths& paths, std::string_view criteria, DateTime now,
                     RecordChange& change)
    : s_(std::make_unique<State>(fs, h, dta, idx, paths, change)) {
  const int16_t delmark = h.DELMARK != 0 ? h.DELMARK : '~';
  const std::string_view c = trimmed(criteria);
  s_->all = c.empty() || key_upper(c) == "ALL";
  if (s_->all) {
    s_->filter.select_all(h.FT, delmark);
  } else if (!s_->filter.select(c, h.FT, now, delmark) || !s_->filter.blank_accepted()) {
    throw BulkFailure(s_->filter.message());
  }
}

ChangeRun::~ChangeRun() = default;

void ChangeRun::only(std::vector<int64_t> records) {
  std::sort(records.begin(), records.end());
  s_->only = std::move(records);
  s_->listed = true;
}

ChangeCounts ChangeRun::count(const ChangeProgress& progress) {
  State& s = *s_;
  s.dta.count_records(s.h);
  ChangeCounts c;
  std::string out, why;
  s.walk(progress, [&](int64_t, int64_t n, std::string_view, std::string_view rec) {
    ++c.matched;
    if (!s.judge(n, rec, out, why))
      ++c.refused;
    else if (out == rec)
      ++c.unchanged;
    else
      ++c.changed;
  });
  return c;
}

int64_t ChangeRun::begin(const ChangeProgress& progress) {
  State& s = *s_;
  s.dta.count_records(s.h);
  uint64_t data_length = 0, index_length = 0;
  try {
    data_length = s.dta.file().size();
    index_length = s.fs.open(s.paths.index, OpenMode::Read)->size();
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_RECORD_READ, e.what());
  }
  s.journal = std::make_unique<ChangeJournal>(s.fs, s.paths, data_length, index_length,
                                              s.dta.reclen(), s.idx.entry_length());
  s.progress = progress;
  s.walk(progress, [&](int64_t e, int64_t n, std::string_view entry, std::string_view rec) {
    s.journal->keep(n, e, rec, entry);
  });
  s.journal->commit();
  // Read back only to be walked: its CRC was taken as it was written.
  s.items.emplace(s.journal->file(), s.journal->journal(), false);
  s.at = 0;
  return static_cast<int64_t>(s.journal->count());
}

bool ChangeRun::next(Change& c) {
  if (!s_->advance()) return false;
  c = s_->cur;
  c.old_record.assign(s_->old_record);
  return true;
}

bool ChangeRun::State::advance() {
  State& s = *this;
  if (!s.items) throw std::logic_error("next before begin");
  try {
    s.settle();
    if (s.at >= s.items->size()) {
      s.at = 0;
      if (!s.items->next()) {
        if (s.items->bad()) throw TcError(ERR_DEVICE_IO, OP_JOURNAL_READ, "the journal changed");
        return false;
      }
    }
  } catch (const TcError&) {
    s.fail();
  }
  const size_t i = s.at++;
  Change& cur = s.cur;
  cur.record = s.items->record(i);
  cur.entry = s.items->entry(i);
  s.old_record = s.items->old_record(i);
  s.old_entry = s.items->old_entry(i);
  ++s.counts.matched;
  if (!s.judge(cur.record, s.old_record, cur.new_record, cur.why)) {
    cur.outcome = ChangeOutcome::Refused;
    cur.new_record.assign(s.old_record);
    ++s.counts.refused;
    if (s.refusals.size() < kRefusalsKept) s.refusals.push_back({cur.record, cur.why});
  } else if (cur.new_record == s.old_record) {
    cur.outcome = ChangeOutcome::Unchanged;
    ++s.counts.unchanged;
  } else {
    cur.outcome = ChangeOutcome::Changed;
    s.make_entry(cur.record, cur.new_record, s.old_entry, s.new_entry);
  }
  s.current = true;
  s.applied = false;
  return true;
}

void ChangeRun::apply() {
  State& s = *s_;
  if (!s.current || s.applied || s.cur.outcome != ChangeOutcome::Changed) return;
  s.applied = true;
  ++s.counts.changed;
  try {
    try {
      s.records.add(s.cur.record, s.cur.new_record);
      if (s.records.full()) {
        s.records.write(s.dta.file());
        s.records.clear();
      }
    } catch (const TcError& e) {
      throw TcError(e.number(), OP_RECORD_WRITE, e.what());
    }
    // A change outside the key leaves the entry as it was: nothing to write.
    if (s.new_entry != s.old_entry)
      s.entries.add(s.cur.entry, s.new_entry,
                    [&](int64_t first, const std::string& b) { s.idx.write_entries(first, b); });
  } catch (const TcError&) {
    s.fail();
  }
}

ChangeCounts ChangeRun::finish() {
  State& s = *s_;
  if (!s.items) throw std::logic_error("finish before begin");
  try {
    s.settle();
    // The matches not walked stay as they were: their old bytes are the run's result.
    for (;;) {
      for (; s.at < s.items->size(); ++s.at) {
        s.after.add(s.items->old_record(s.at));
        s.after.add(s.items->old_entry(s.at));
        ++s.counts.skipped;
      }
      s.at = 0;
      if (!s.items->next()) break;
    }
    if (s.items->bad()) throw TcError(ERR_DEVICE_IO, OP_JOURNAL_READ, "the journal changed");
    s.write_pieces();
    try {
      s.dta.file().sync();
      s.idx.sync_index_file();
    } catch (const TcError& e) {
      throw TcError(e.number(), OP_RECORD_SAVED, e.what());
    }
    s.journal->finish(s.after.value());
  } catch (const TcError&) {
    s.fail();
  }
  s.items.reset();
  s.journal.reset();
  return s.counts;
}

ChangeCounts ChangeRun::run_all(const ChangeProgress& progress) {
  const int64_t total = begin();
  int64_t done = 0;
  // Each match is only applied: no copy of it for a screen.
  while (s_->advance()) {
    apply();
    if (progress && !progress(++done, total)) break;
  }
  return finish();
}

const std::vector<ChangeRefusal>& ChangeRun::refusals() const { return s_->refusals; }

}  // namespace tc
