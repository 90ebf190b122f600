// Duplicates by digest: one pass in index order turns each live record's key fields into their
// match forms and a 128-bit digest of them; the digests sorted bring equal keys together; a
// second pass reads only the records that are listed, for their key text.
#include "bulk/dups.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/letters.h"
#include "common/record_window.h"
#include "engine/record_filter.h"
#include "engine/soundex.h"

namespace tc {
namespace {

// ---- match forms

// Letters and digits after key_upper: what a word is made of.
const std::array<bool, 256>& word_chars() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> t{};
    for (char c = 'A'; c <= 'Z'; ++c) t[static_cast<unsigned char>(c)] = true;
    for (char c = '0'; c <= '9'; ++c) t[static_cast<unsigned char>(c)] = true;
    for (const char c : CP437_LETTERS) t[static_cast<unsigned char>(key_upper(c))] = true;
    return t;
  }();
  return table;
}

// Scratch space kept between records, so that forming a key allocates nothing once it has grown.
struct FormScratch {
  std::string text;
  std::vector<std::pair<size_t, size_t>> words;  // where each word lies in text
};

void append_exact(std::string_view v, std::string& out) {
  const char* const up = key_upper_table();
  const size_t from = out.size();
  out.resize(from + v.size());
  char* to = out.data() + from;
  for (const char c : v) {
    const char u = up[static_cast<unsigned char>(c)];
    *to = u;
    to += u != ' ' ? 1 : 0;
  }
  out.resize(static_cast<size_t>(to - out.data()));
}

void append_words(std::string_view v, std::string& out, FormScratch& s) {
  const char* const up = key_upper_table();
  const std::array<bool, 256>& word = word_chars();
  s.text.clear();
  s.words.clear();
  size_t start = std::string::npos;
  const auto end_word = [&] {
    if (start != std::string::npos) s.words.emplace_back(start, s.text.size() - start);
    start = std::string::npos;
  };
  for (const char c : v) {
    const char u = up[static_cast<unsigned char>(c)];
    if (word[static_cast<unsigned char>(u)]) {
      if (start == std::string::npos) start = s.text.size();
      s.text += u;
    } else if (u != '\'' && u != '.' && u != '`') {
      // O'Neil is ONEIL and J.R. is JR: those marks join, any other character separates.
      end_word();
    }
  }
  end_word();
  const auto view = [&s](const std::pair<size_t, size_t>& w) {
    return std::string_view(s.text).substr(w.first, w.second);
  };
  std::sort(s.words.begin(), s.words.end(),
            [&](const auto& a, const auto& b) { return view(a) < view(b); });
  for (size_t i = 0; i < s.words.size(); ++i) {
    if (i > 0) out += ' ';
    out += view(s.words[i]);
  }
}

void append_form(std::string_view v, const DupRule& rule, std::string& out, FormScratch& s) {
  switch (rule.match) {
    case DupMatch::Exact:
      append_exact(v, out);
      return;
    case DupMatch::First: {
      const size_t from = out.size();
      append_exact(v, out);
      if (out.size() - from > static_cast<size_t>(rule.first))
        out.resize(from + static_cast<size_t>(rule.first));
      return;
    }
    case DupMatch::Sound: {
      // Codes and exact forms are told apart by their first character: a code is digits only,
      // and so may be a value without letters.
      const std::string code = sound_code(v);
      if (!code.empty()) {
        out += 'S';
        out += code;
        return;
      }
      const size_t from = out.size();
      out += '=';
      append_exact(v, out);
      if (out.size() == from + 1) out.resize(from);
      return;
    }
    case DupMatch::Words:
      append_words(v, out, s);
      return;
  }
}

// ---- the digest: XXH3's 128 bits, so that equal digests mean equal keys but for a chance of
// about one in 2^128

struct Digest {
  uint64_t a = 0, b = 0;
  auto operator<=>(const Digest&) const = default;
};

Digest digest_of(std::string_view s) {
  const XXH128_hash_t x = XXH3_128bits(s.data(), s.size());
  return {x.high64, x.low64};
}

// ---- fields and records

std::string_view trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string name_form(std::string_view n) {
  std::string m;
  for (const char c : n)
    if (c != ' ' && c != '\t') m += ascii_upper(c);
  return m;
}

void check_fields(const FIELDTABLE& ft, const std::vector<int>& fields) {
  if (fields.empty() || fields.size() > DUP_KEYS_MAX)
    throw std::invalid_argument("one to three key fields");
  for (size_t k = 0; k < fields.size(); ++k) {
    if (fields[k] < 1 || fields[k] > ft.NFIELDS)
      throw std::invalid_argument("no field " + std::to_string(fields[k]));
    if (std::find(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(k), fields[k]) !=
        fields.begin() + static_cast<std::ptrdiff_t>(k))
      throw std::invalid_argument("field " + std::string(trimmed(ft.FNAME[fields[k]])) +
                                  " is named twice");
  }
}

void check_rule(const DupRule& rule) {
  if (rule.match == DupMatch::First && rule.first < 1)
    throw std::invalid_argument("the first n characters need n of 1 or more");
}

// Where each key field lies in a record.
struct FieldSpan {
  size_t at = 0, len = 0;
};
std::vector<FieldSpan> spans_of(const FIELDTABLE& ft, const std::vector<int>& fields) {
  std::vector<size_t> at(static_cast<size_t>(ft.NFIELDS) + 2, 0);
  for (int f = 1; f <= ft.NFIELDS; ++f)
    at[static_cast<size_t>(f) + 1] = at[static_cast<size_t>(f)] + static_cast<size_t>(ft.FLEN[f]);
  std::vector<FieldSpan> out;
  for (const int f : fields)
    out.push_back({at[static_cast<size_t>(f)], static_cast<size_t>(ft.FLEN[f])});
  return out;
}

// The match forms of a record's key fields, each behind its length so that no two lists of
// forms run together into one.
class KeyForm {
 public:
  KeyForm(const FIELDTABLE& ft, const std::vector<int>& fields, const DupRule& rule)
      : spans_(spans_of(ft, fields)), rule_(rule) {}
  // False when every form is empty: such a record matches nothing.
  bool build(std::string_view rec) {
    key_.clear();
    bool any = false;
    for (const FieldSpan& s : spans_) {
      const size_t len_at = key_.size();
      key_.append(2, '\0');
      append_form(rec.substr(s.at, s.len), rule_, key_, scratch_);
      const size_t n = key_.size() - len_at - 2;
      key_[len_at] = static_cast<char>(n & 0xFF);
      key_[len_at + 1] = static_cast<char>(n >> 8);
      any = any || n > 0;
    }
    return any;
  }
  std::string_view key() const { return key_; }
  // The key fields as stored, trimmed, separated by tabs.
  void append_text(std::string_view rec, std::string& out) const {
    for (size_t k = 0; k < spans_.size(); ++k) {
      if (k > 0) out += '\t';
      out += trimmed(rec.substr(spans_[k].at, spans_[k].len));
    }
  }

 private:
  std::vector<FieldSpan> spans_;
  DupRule rule_;
  std::string key_;
  FormScratch scratch_;
};

// Calls take(entry, record number, record) for every live record of src in index order. False
// when the progress callback stopped it.
template <class Take>
bool walk_live(const DupSource& src, DupProgress& at, const DupProgressFn& progress, Take&& take) {
  RecordFilter filter;
  filter.select_all(src.ft, src.delmark != 0 ? src.delmark : '~');
  RecordWindow window(src.dta.file(), static_cast<size_t>(src.ft.RECLEN), OP_RECORD_READ);
  const auto len = static_cast<size_t>(src.idx.entry_length());
  const auto keylen = static_cast<size_t>(src.idx.key_length());
  std::string entries;
  std::vector<int64_t> slot;
  const auto batch = static_cast<int64_t>(window.capacity());
  for (int64_t first = 1; first <= src.count; first += batch) {
    const int64_t n = std::min(batch, src.count - first + 1);
    const int64_t whole = src.idx.read_entries(first, n, entries);
    window.clear();
    slot.assign(static_cast<size_t>(n), -1);
    for (int64_t i = 0; i < whole; ++i) {
      const std::string_view e =
          std::string_view(entries).substr(static_cast<size_t>(i) * len, len);
      const float p = decode_pointer(e.substr(keylen));
      if (p > static_cast<float>(src.count)) continue;
      if (filter.entry(e.substr(0, keylen), p) == Verdict::No) continue;
      slot[static_cast<size_t>(i)] = static_cast<int64_t>(window.add(static_cast<int64_t>(p)));
    }
    if (window.size() > 0) window.fetch();
    for (int64_t i = 0; i < n; ++i) {
      const int64_t k = slot[static_cast<size_t>(i)];
      if (k >= 0) {
        const std::string_view rec = window.record(static_cast<size_t>(k));
        const int64_t recno = window.number(static_cast<size_t>(k));
        if (filter.record(rec, static_cast<double>(recno)) == Verdict::Yes)
          take(first + i, recno, rec);
      }
      ++at.walked;
      if (progress && !progress(at)) return false;
    }
  }
  return true;
}

// A record kept for grouping: its key's digest, its index entry and its number.
struct Item {
  Digest d;
  uint32_t entry = 0;
  uint32_t recno = 0;
};

// Items sorted by digest, those of one digest in the order they came (index order): scattered
// into buckets by the digest's top bits, a dozen or so to a bucket, then each bucket sorted.
void sort_items(std::vector<Item>& items) {
  int bits = 1;
  while (bits < 24 && (size_t{1} << bits) * 12 < items.size()) ++bits;
  const int shift = 64 - bits;
  std::vector<uint32_t> start((size_t{1} << bits) + 1, 0);
  for (const Item& it : items) ++start[(it.d.a >> shift) + 1];
  for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  std::vector<Item> sorted(items.size());
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  for (const Item& it : items) sorted[next[it.d.a >> shift]++] = it;
  for (size_t b = 0; b + 1 < start.size(); ++b)
    if (start[b + 1] - start[b] > 1)
      std::sort(
          sorted.begin() + start[b], sorted.begin() + start[b + 1],
          [](const Item& x, const Item& y) { return x.d != y.d ? x.d < y.d : x.entry < y.entry; });
  items.swap(sorted);
}

}  // namespace

// Turns sorted items into groups and reads the key text of every record listed.
class DupBuilder {
 public:
  // items sorted by sort_items; runs of one digest of at least min_size become groups, in the
  // order of their first entry (entries 1..entries).
  static DupGroups build(const DupSource& src, const KeyForm& form, const std::vector<Item>& items,
                         size_t min_size) {
    // The run that starts at each entry, so that a walk over the entries puts them in order.
    std::vector<uint32_t> run_at(static_cast<size_t>(std::max<int64_t>(src.count, 0)) + 1, 0);
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (size_t i = 0; i < items.size();) {
      size_t j = i + 1;
      while (j < items.size() && items[j].d == items[i].d) ++j;
      if (j - i >= min_size) {
        runs.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
        run_at[items[i].entry] = static_cast<uint32_t>(runs.size());
      }
      i = j;
    }
    DupGroups out;
    out.starts_.reserve(runs.size());
    for (const uint32_t r : run_at) {
      if (r == 0) continue;
      out.starts_.push_back(out.records_.size());
      for (uint32_t i = runs[r - 1].first; i < runs[r - 1].second; ++i)
        out.records_.push_back(items[i].recno);
    }
    read_keys(src, form, out);
    return out;
  }

 private:
  // The key text of every listed record, in the order listed.
  static void read_keys(const DupSource& src, const KeyForm& form, DupGroups& out) {
    const size_t n = out.records_.size();
    out.key_at_.reserve(n + 1);
    RecordWindow window(src.dta.file(), static_cast<size_t>(src.ft.RECLEN), OP_RECORD_READ);
    for (size_t i = 0; i < n;) {
      window.clear();
      for (; i < n && !window.full(); ++i) window.add(out.records_[i]);
      window.fetch();
      for (size_t k = 0; k < window.size(); ++k) {
        form.append_text(window.record(k), out.keys_);
        out.key_at_.push_back(out.keys_.size());
      }
    }
  }
};

std::string dup_form(std::string_view value, const DupRule& rule) {
  check_rule(rule);
  std::string out;
  FormScratch s;
  append_form(value, rule, out, s);
  return out;
}

int dup_field(const FIELDTABLE& ft, std::string_view name_or_number) {
  const std::string wanted = name_form(name_or_number);
  if (wanted.empty()) return 0;
  if (wanted.find_first_not_of("0123456789") == std::string::npos) {
    if (wanted.size() > 4) return 0;
    const int n = std::stoi(wanted);
    return n >= 1 && n <= ft.NFIELDS ? n : 0;
  }
  for (int f = 1; f <= ft.NFIELDS; ++f)
    if (name_form(ft.FNAME[f]) == wanted) return f;
  return 0;
}

std::vector<int> pair_fields_by_name(const FIELDTABLE& here, const std::vector<int>& fields,
                                     const FIELDTABLE& there) {
  std::vector<int> out;
  for (const int f : fields) {
    int found = 0;
    if (f >= 1 && f <= here.NFIELDS) {
      const std::string n = name_form(here.FNAME[f]);
      for (int g = 1; g <= there.NFIELDS && found == 0; ++g)
        if (!n.empty() && name_form(there.FNAME[g]) == n) found = g;
    }
    out.push_back(found);
  }
  return out;
}

std::span<const int64_t> DupGroups::group(size_t g) const {
  const size_t end = g + 1 < starts_.size() ? starts_[g + 1] : records_.size();
  return std::span<const int64_t>(records_).subspan(starts_[g], end - starts_[g]);
}

std::string DupGroups::summary() const {
  return std::to_string(groups()) + (groups() == 1 ? " group with " : " groups with ") +
         std::to_string(records()) + (records() == 1 ? " record" : " records");
}

DupGroups find_duplicates(const DupSource& src, const std::vector<int>& fields, const DupRule& rule,
                          const DupProgressFn& progress) {
  check_fields(src.ft, fields);
  check_rule(rule);
  KeyForm form(src.ft, fields, rule);
  std::vector<Item> items;
  items.reserve(static_cast<size_t>(std::max<int64_t>(src.count, 0)));
  DupProgress at{0, src.count};
  const bool whole =
      walk_live(src, at, progress, [&](int64_t e, int64_t recno, std::string_view rec) {
        if (form.build(rec))
          items.push_back(
              {digest_of(form.key()), static_cast<uint32_t>(e), static_cast<uint32_t>(recno)});
      });
  sort_items(items);
  DupGroups out = DupBuilder::build(src, form, items, 2);
  out.stopped = !whole;
  out.walked = at.walked;
  return out;
}

DupGroups compare_databases(const DupSource& here, const std::vector<int>& fields,
                            const DupSource& there, const std::vector<int>& there_fields,
                            const DupRule& rule, bool not_there, const DupProgressFn& progress) {
  check_fields(here.ft, fields);
  check_fields(there.ft, there_fields);
  if (there_fields.size() != fields.size())
    throw std::invalid_argument("each key field needs one field of the other database");
  check_rule(rule);
  DupProgress at{0, here.count + there.count};

  std::vector<Digest> theirs;
  theirs.reserve(static_cast<size_t>(std::max<int64_t>(there.count, 0)));
  {
    KeyForm form(there.ft, there_fields, rule);
    if (!walk_live(there, at, progress, [&](int64_t, int64_t, std::string_view rec) {
          if (form.build(rec)) theirs.push_back(digest_of(form.key()));
        })) {
      DupGroups none;
      none.stopped = true;
      none.walked = at.walked;
      return none;
    }
  }
  std::sort(theirs.begin(), theirs.end());
  theirs.erase(std::unique(theirs.begin(), theirs.end()), theirs.end());

  KeyForm form(here.ft, fields, rule);
  std::vector<Item> items;
  const bool whole =
      walk_live(here, at, progress, [&](int64_t e, int64_t recno, std::string_view rec) {
        if (!form.build(rec)) return;
        const Digest d = digest_of(form.key());
        if (std::binary_search(theirs.begin(), theirs.end(), d) != not_there)
          items.push_back({d, static_cast<uint32_t>(e), static_cast<uint32_t>(recno)});
      });
  sort_items(items);
  DupGroups out = DupBuilder::build(here, form, items, 1);
  out.stopped = !whole;
  out.walked = at.walked;
  return out;
}

}  // namespace tc
