// Tests of the run journal: its bytes and refusals, an import cut off at every step, the undo.
#include "common/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include <memory>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "fuzz/corpus_replay.h"
#include "fuzz/journal_check.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_records.h"

namespace tc {
namespace {

const std::string kTail = "\\" + std::string(31, ' ') + "\r";

Journal sample() {
  Journal j;
  j.state = JournalState::complete;
  j.data = {"/db/T.DTA", 99, 66, kTail, 132};
  j.index = {"/db/a\"b/T.IDX", 12, 12, "", 18};
  return j;
}

const std::string kSample =
    "\"Tallycrafter journal\",1\r\n"
    "\"import\",\"complete\"\r\n"
    "\"data\",\"/db/T.DTA\",99,66,132\r\n"
    ":5C20202020202020202020202020202020202020202020202020202020202020\r\n"
    ":0D\r\n"
    "\"index\",\"/db/a\"\"b/T.IDX\",12,12,18\r\n"
    "\"check\",E4D765C1\r\n";

void expect_same(const Journal& a, const Journal& b) {
  EXPECT_EQ(a.state, b.state);
  for (const auto& [x, y] : {std::pair{&a.data, &b.data}, std::pair{&a.index, &b.index}}) {
    EXPECT_EQ(x->path, y->path);
    EXPECT_EQ(x->length, y->length);
    EXPECT_EQ(x->from, y->from);
    EXPECT_EQ(x->bytes, y->bytes);
    EXPECT_EQ(x->after, y->after);
  }
}

TEST(Crc32, KnownValuesWholeOrInAnyPieces) {
  std::string mixed;
  for (int i = 0; i < 1000; ++i) mixed += static_cast<char>((i * 131 + 7) % 256);
  const struct {
    std::string text;
    uint32_t crc;
  } cases[] = {{"", 0},
               {"a", 0xE8B7BE43u},
               {"123456789", 0xCBF43926u},
               {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
               // Long texts take the folded path, with and without a tail of bytes.
               {mixed.substr(0, 256), 0x0D75AD75u},
               {mixed.substr(0, 271), 0x51346C29u},
               {mixed, 0x1ED57BB9u}};
  for (const auto& c : cases) {
    Crc32 whole;
    whole.add(c.text);
    EXPECT_EQ(whole.value(), c.crc) << c.text.size() << " bytes";
    // Pieces that start anywhere against the eight-byte steps.
    for (const size_t piece : {1u, 3u, 7u, 9u, 17u}) {
      Crc32 pieces;
      for (size_t at = 0; at < c.text.size(); at += piece)
        pieces.add(std::string_view(c.text).substr(at, piece));
      EXPECT_EQ(pieces.value(), c.crc) << c.text.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(JournalText, BytesAndBack) {
  EXPECT_EQ(format_journal(sample()), kSample);
  const JournalRead r = parse_journal(kSample);
  ASSERT_EQ(r.found, JournalFound::ok) << r.why;
  expect_same(r.journal, sample());
}

TEST(JournalText, RefusesWhatIsNotAWholeJournal) {
  const std::string head = "\"Tallycrafter journal\",1\r\n";
  const struct {
    std::string text, why;
  } cases[] = {
      {"", "not a Tallycrafter journal"},
      {"\"Tallycrafter journal\",2\r\n" + kSample.substr(head.size()), "not a Tallycrafter"},
      {"\"tallycrafter journal\",1\r\n" + kSample.substr(head.size()), "not a Tallycrafter"},
      {kSample.substr(0, kSample.size() - 2), "cut short"},
      {kSample.substr(0, kSample.find("\"check\"")), "cut short"},
      {kSample + kSample.substr(head.size()), "damaged"},
      {head + "\"check\",AD1460E7\r\n", "cut short"},  // the signature alone, checked
      {head + "\"export\",\"running\"\r\n\"data\",\"/d\",0,0,0\r\n\"index\",\"/i\",0,0,0\r\n"
              "\"check\",A212F8DF\r\n",
       "kind"},
      // Intact checks over contents that make no sense: the old bytes beyond the old length,
      // bytes promised and missing, a state no run has.
      {head + "\"import\",\"running\"\r\n\"data\",\"/d\",0,1,0\r\n\"index\",\"/i\",0,0,0\r\n"
              "\"check\",E7829D72\r\n",
       "damaged"},
      {head + "\"import\",\"running\"\r\n\"data\",\"/d\",1,0,0\r\n\"index\",\"/i\",0,0,0\r\n"
              "\"check\",2C85163D\r\n",
       "damaged"},
      {head + "\"import\",\"paused\"\r\n\"data\",\"/d\",0,0,0\r\n\"index\",\"/i\",0,0,0\r\n"
              "\"check\",70D7FCD4\r\n",
       "damaged"},
  };
  for (const auto& c : cases) {
    const JournalRead r = parse_journal(c.text);
    EXPECT_EQ(r.found, JournalFound::refused) << c.text;
    EXPECT_NE(r.why.find(c.why), std::string::npos) << r.why;
  }
  // The smallest journal that is whole passes, so the refusals above are for what they change.
  EXPECT_EQ(parse_journal(head + "\"import\",\"running\"\r\n\"data\",\"/d\",0,0,0\r\n"
                                 "\"index\",\"/i\",0,0,0\r\n\"check\",42090D7C\r\n")
                .found,
            JournalFound::ok);
}

// A journal cut anywhere, or with any byte changed, is never applied.
TEST(JournalText, EveryCutAndEveryChangedByteIsRefused) {
  for (size_t n = 0; n < kSample.size(); ++n)
    EXPECT_EQ(parse_journal(kSample.substr(0, n)).found, JournalFound::refused) << n;
  for (size_t i = 0; i < kSample.size(); ++i)
    for (const char flip : {'\x01', '\x20', '\x80'}) {
      std::string t = kSample;
      t[i] ^= flip;
      EXPECT_EQ(parse_journal(t).found, JournalFound::refused) << i << " " << int(flip);
    }
}

const std::string DTA = "/db/SHOP.DTA";
const std::string IDX = "/db/SHOP.IDX";
const std::string UND = "/db/SHOP.UND";
const ImportPaths P{UND, DTA, IDX};

std::string ptr(int n) { return encode_pointer(static_cast<float>(n), SMALLPTRSIZE); }

class ImportJournal : public ::testing::Test {
 protected:
  ImportJournal() {
    h.FT = make_field_table({{"NAME", TYPE_C, 6, 4}, {"CITY", TYPE_C, 4, 2}});
    h.SAVEINTERVAL = 2;  // a sync, close and reopen within the run
    rec = [&](const char* name, const char* city) { return record_bytes(h.FT, {name, city}); };
    // Two records, the end marker and a stale record behind it, which an import overwrites; a
    // stale index entry, likewise.
    before_dta =
        rec("ADAMS", "ROME") + rec("BAKER", "OSLO") + end_marker(h.FT) + rec("OLDONE", "GONE");
    before_idx = "ADAMRO" + ptr(1) + "BAKEOS" + ptr(2) + "OLDOGO" + ptr(3);
    added = {rec("CARTER", "PISA"), rec("DIXON", "LIMA"), rec("EVANS", "BONN")};
    // The record write's end marker keeps the last record's other fields.
    after_dta = before_dta.substr(0, 22) + added[0] + added[1] + added[2] + rec("\\", "BONN");
    after_idx =
        before_idx.substr(0, 16) + "CARTPI" + ptr(3) + "DIXOLI" + ptr(4) + "EVANBO" + ptr(5);
    put_before();
  }
  void put_before() {
    mem.put(DTA, before_dta);
    mem.put(IDX, before_idx);
    if (mem.exists(UND)) mem.remove(UND);
  }
  // The files opened and counted, as the importer holds them.
  void open() {
    dta = std::make_unique<DataFile>(fs, h.FT, DTA);
    idx = std::make_unique<IndexFile>(fs, h.FT, IDX);
    dta->open_data_file();
    idx->open_index_file();
    dta->count_records(h);
  }
  void import() {
    open();
    append_records(fs, P, *dta, *idx, h, added);
  }
  // The record count the files give now.
  float counted() {
    DataFile d(mem, h.FT, DTA);
    d.open_data_file(OpenMode::Read);
    HANDOVER c;
    d.count_records(c);
    return c.RECCOUNT;
  }
  bool is_before() { return mem.get(DTA) == before_dta && mem.get(IDX) == before_idx; }
  bool is_after() { return mem.get(DTA) == after_dta && mem.get(IDX) == after_idx; }
  JournalState state() { return read_journal(mem, UND).journal.state; }

  MemFileSystem mem;
  FaultyFiles fs{mem};
  HANDOVER h;
  std::function<std::string(const char*, const char*)> rec;
  std::string before_dta, before_idx, after_dta, after_idx;
  std::vector<std::string> added;
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;
};

TEST_F(ImportJournal, AppendsWholeRecordsWithTheirEntriesAndKeepsTheJournal) {
  import();
  EXPECT_EQ(mem.get(DTA), after_dta);
  EXPECT_EQ(mem.get(IDX), after_idx);
  EXPECT_EQ(h.RECCOUNT, 5);
  const JournalRead r = read_journal(mem, UND);
  ASSERT_EQ(r.found, JournalFound::ok);
  EXPECT_EQ(r.journal.state, JournalState::complete);
  // What lay behind the last record, the end marker and the stale record.
  EXPECT_EQ(r.journal.data.bytes, before_dta.substr(22));
  EXPECT_EQ(r.journal.index.bytes, before_idx.substr(16));
  EXPECT_EQ(recover_on_open(fs, P), Recovery::none);
  EXPECT_TRUE(is_after());
}

TEST_F(ImportJournal, UndoPutsBackEveryByteOnce) {
  import();
  EXPECT_EQ(undo_import(fs, P), UndoResult::undone);
  EXPECT_TRUE(is_before());
  EXPECT_EQ(counted(), 2);
  EXPECT_EQ(undo_import(fs, P), UndoResult::nothing);
  EXPECT_EQ(recover_on_open(fs, P), Recovery::none);
  EXPECT_TRUE(is_before());
}

// Recovery gives the state before the run unless the journal says it completed; then the
// files hold the state before plus every record with its entry.
TEST_F(ImportJournal, PowerCutAtEveryStepOfAnImportOpensAsBefore) {
  for (int n = 1;; ++n) {
    put_before();
    open();
    fs.fail_from(n, ERR_DEVICE_IO);
    bool done = true;
    try {
      append_records(fs, P, *dta, *idx, h, added);
    } catch (const TcError&) {
      done = false;
    }
    fs.clear();
    const bool completed = mem.exists(UND) && state() == JournalState::complete;
    EXPECT_TRUE(!done || completed) << n;
    const Recovery r = recover_on_open(fs, P);
    EXPECT_NE(r, Recovery::refused) << n;
    EXPECT_TRUE(completed ? is_after() : is_before()) << n;
    // Never applied twice, and no half-written journal left beside it.
    EXPECT_EQ(recover_on_open(fs, P), Recovery::none) << n;
    for (const DirEntry& e : mem.list("/db")) EXPECT_EQ(e.name.find(".tc-new-"), std::string::npos);
    if (done) break;
    ASSERT_LT(n, 1000);
  }
}

TEST_F(ImportJournal, AFailedImportPutsTheFilesBackAtOnce) {
  // Where the index entries are written, the records being down already, counted in a run that
  // completes.
  open();
  const size_t start = fs.log.size();
  append_records(fs, P, *dta, *idx, h, added);
  int nth = 0;
  for (size_t i = start; i < fs.log.size() && nth == 0; ++i)
    if (fs.log[i] == "write " + IDX) nth = static_cast<int>(i - start) + 1;
  ASSERT_GT(nth, 0);

  put_before();
  open();
  fs.fail_nth(nth, ERR_DISK_FULL);
  EXPECT_THROW(append_records(fs, P, *dta, *idx, h, added), TcError);
  EXPECT_TRUE(is_before());
  EXPECT_EQ(h.RECCOUNT, 2);
  EXPECT_EQ(state(), JournalState::undone);
}

TEST_F(ImportJournal, PowerCutDuringUndoThenUndoAgainEndsAsBefore) {
  for (int n = 1;; ++n) {
    put_before();
    import();
    fs.fail_from(n, ERR_DEVICE_IO);
    bool done = true;
    try {
      undo_import(fs, P);
    } catch (const TcError&) {
      done = false;
    }
    fs.clear();
    // Opened after the cut: either state, never one in between.
    EXPECT_NE(recover_on_open(fs, P), Recovery::refused) << n;
    EXPECT_TRUE(is_before() || is_after()) << n;
    const UndoResult u = undo_import(fs, P);
    EXPECT_TRUE(u == UndoResult::undone || u == UndoResult::nothing) << n;
    EXPECT_TRUE(is_before()) << n;
    if (done) break;
    ASSERT_LT(n, 1000);
  }
}

TEST_F(ImportJournal, UndoRefusedOnceRecordsWereAddedSince) {
  import();
  dta->set_record(rec("FOX", "KIEV"));
  const EntryWrite e{6, build_key(h.FT, dta->record())};
  dta->save_record(6, h, *idx, &e);
  const std::string dta_now = mem.get(DTA), idx_now = mem.get(IDX);
  EXPECT_EQ(undo_import(fs, P), UndoResult::changed_since);
  EXPECT_EQ(mem.get(DTA), dta_now);
  EXPECT_EQ(mem.get(IDX), idx_now);
}

TEST_F(ImportJournal, AJournalOfOtherFilesIsRefusedAndLeftAlone) {
  Journal j;
  j.data = {"/db/OTHER.DTA", 0, 0, "", 0};
  j.index = {IDX, 0, 0, "", 0};
  write_journal(mem, UND, j);
  std::string why;
  EXPECT_EQ(recover_on_open(fs, P, &why), Recovery::refused);
  EXPECT_EQ(undo_import(fs, P), UndoResult::refused);
  EXPECT_NE(why, "");
  EXPECT_TRUE(is_before());
  EXPECT_EQ(state(), JournalState::running);
}

// Every program that recovers on open tells the user the same.
TEST(RecoveryMessage, NamesWhatWasDoneAndNothingWhenNothingWas) {
  EXPECT_EQ(recovery_message(Recovery::none, ""), "");
  EXPECT_EQ(recovery_message(Recovery::undone, ""), "An interrupted import was undone");
  EXPECT_EQ(recovery_message(Recovery::refused, "The journal names other files"),
            "The journal names other files: it was not used");
}

TEST_F(ImportJournal, ARecordReadingAsTheEndMarkerIsRefusedBeforeAnyWrite) {
  added.insert(added.begin() + 1, rec("\\ABC", "ROME"));
  open();
  EXPECT_THROW(append_records(fs, P, *dta, *idx, h, added), std::invalid_argument);
  EXPECT_TRUE(is_before());
  EXPECT_FALSE(mem.exists(UND));
}

TEST_F(ImportJournal, AnUnfinishedRunBlocksTheNext) {
  write_import_journal(mem, P, 2, h.FT.RECLEN, h.FT.IDXENTRYLEN);
  try {
    import();
    FAIL() << "imported over an unfinished journal";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_FILE_EXISTS);
  }
  EXPECT_TRUE(is_before());
}

// A change journal of two kept records, written through ChangeJournal.
std::string change_journal(MemFileSystem& mem) {
  mem.put(DTA, std::string(40, 'd'));
  mem.put(IDX, std::string(12, 'i'));
  ChangeJournal j(mem, P, 40, 12, 10, 4);
  j.keep(2, 3, "0123456789", "KEY1");
  j.keep(4, 1, "abcdefghij", "KEY2");
  j.commit();
  return mem.get(UND);
}

TEST(ChangeJournalText, ReadBackAndAppliedOnOpen) {
  MemFileSystem mem;
  const std::string text = change_journal(mem);
  const JournalRead r = parse_journal(text);
  ASSERT_EQ(r.found, JournalFound::ok) << r.why;
  EXPECT_EQ(r.journal.kind, JournalKind::change);
  EXPECT_EQ(r.journal.state, JournalState::running);
  EXPECT_EQ(r.journal.change.count, 2u);
  EXPECT_EQ(text.size(), 2 * CHANGE_SLOT + 2 * (16 + 10 + 4));
  EXPECT_EQ(check_journal_input(text), "");
  EXPECT_EQ(recover_on_open(mem, P), Recovery::undone_change);
  EXPECT_EQ(mem.get(DTA),
            std::string(10, 'd') + "0123456789" + std::string(10, 'd') + "abcdefghij");
  EXPECT_EQ(mem.get(IDX), "KEY2iiiiKEY1");
  EXPECT_EQ(read_journal(mem, UND).journal.state, JournalState::undone);
  EXPECT_EQ(recover_on_open(mem, P), Recovery::none);
}

// A change journal cut anywhere, or with a byte of its body or its newer slot changed, is
// refused and changes nothing.
TEST(ChangeJournalText, CutOrDamagedIsRefusedAndAppliesNothing) {
  MemFileSystem mem;
  const std::string text = change_journal(mem);
  std::vector<std::string> bad;
  for (const size_t n :
       {size_t{0}, size_t{100}, size_t{CHANGE_SLOT}, 2 * CHANGE_SLOT, text.size() - 1})
    bad.push_back(text.substr(0, n));
  bad.push_back(text + "x");
  for (const size_t i : {size_t{30}, size_t{200}, 2 * CHANGE_SLOT, 2 * CHANGE_SLOT + 8,
                         2 * CHANGE_SLOT + 20, text.size() - 1}) {
    std::string t = text;
    t[i] ^= 0x01;
    bad.push_back(t);
  }
  for (const std::string& t : bad) {
    SCOPED_TRACE(t.size());
    EXPECT_EQ(parse_journal(t).found, JournalFound::refused);
    mem.put(DTA, std::string(40, 'd'));
    mem.put(IDX, std::string(12, 'i'));
    mem.put(UND, t);
    std::string why;
    EXPECT_EQ(recover_on_open(mem, P, &why), Recovery::refused);
    EXPECT_NE(why, "");
    EXPECT_EQ(mem.get(DTA), std::string(40, 'd'));
    EXPECT_EQ(mem.get(IDX), std::string(12, 'i'));
  }
  // The older slot may be torn: the newer one is read.
  std::string torn = text;
  torn[CHANGE_SLOT + 5] = 'x';
  EXPECT_EQ(parse_journal(torn).found, JournalFound::ok);
}

// Records kept in index order on a sorted index come in no order: neighbours, records a few
// apart and records far apart, some of them twice. The undo puts back exactly the kept bytes and
// leaves a record between them that was changed since, and was never kept, as it is now.
TEST(ChangeJournalUndo, RecordsKeptInAnyOrderArePutBackAndNothingElse) {
  MemFileSystem mem;
  constexpr int64_t kRecords = 120000;  // more than one write's span
  std::string data, index;
  for (int64_t r = 1; r <= kRecords; ++r) {
    char rec[11], entry[5];
    std::snprintf(rec, sizeof rec, "R%09lld", static_cast<long long>(r));
    std::snprintf(entry, sizeof entry, "%04lld", static_cast<long long>(r % 10000));
    data += rec;
    index += entry;
  }
  mem.put(DTA, data);
  mem.put(IDX, index);
  std::vector<int64_t> kept;
  for (int64_t r = 7; r <= kRecords; r += 3)
    if (r < 50000 || r > 60000) kept.push_back(r);
  for (int64_t r = 100; r < 200; ++r) kept.push_back(r);
  kept.push_back(kRecords);
  std::mt19937_64 gen(7);
  std::shuffle(kept.begin(), kept.end(), gen);
  std::vector<int64_t> entries(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) entries[i] = static_cast<int64_t>(kept.size() - i);
  {
    ChangeJournal j(mem, P, data.size(), index.size(), 10, 4);
    for (size_t i = 0; i < kept.size(); ++i)
      j.keep(kept[i], entries[i],
             std::string_view(data).substr(static_cast<size_t>(kept[i] - 1) * 10, 10),
             std::string_view(index).substr(static_cast<size_t>(entries[i] - 1) * 4, 4));
    j.commit();
    std::string d = data, x = index;
    Crc32 after;
    for (size_t i = 0; i < kept.size(); ++i) {
      std::string c = "changed" + std::to_string(i % 100);
      c.resize(10, ' ');
      d.replace(static_cast<size_t>(kept[i] - 1) * 10, 10, c);
      x.replace(static_cast<size_t>(entries[i] - 1) * 4, 4, "ZZZZ");
    }
    for (size_t i = 0; i < kept.size(); ++i) {
      after.add(std::string_view(d).substr(static_cast<size_t>(kept[i] - 1) * 10, 10));
      after.add(std::string_view(x).substr(static_cast<size_t>(entries[i] - 1) * 4, 4));
    }
    mem.put(DTA, d);
    mem.put(IDX, x);
    j.finish(after.value());
  }
  // Record 8 lies between kept records 7 and 10 and was never kept.
  std::string now = mem.get(DTA);
  now.replace(70, 10, "later0008 ");
  mem.put(DTA, now);
  std::string why;
  ASSERT_EQ(undo_change(mem, P, &why), UndoResult::undone) << why;
  std::string want = data;
  want.replace(70, 10, "later0008 ");
  EXPECT_TRUE(mem.get(DTA) == want);
  EXPECT_TRUE(mem.get(IDX) == index);
  // A kept record changed since stops the undo.
  MemFileSystem again;
  again.put(DTA, data);
  again.put(IDX, index);
  {
    ChangeJournal j(again, P, data.size(), index.size(), 10, 4);
    j.keep(5, 1, std::string_view(data).substr(40, 10), std::string_view(index).substr(0, 4));
    j.keep(2, 2, std::string_view(data).substr(10, 10), std::string_view(index).substr(4, 4));
    j.commit();
    Crc32 after;
    for (const auto& [r, e] : {std::pair{5, 0}, {2, 1}}) {
      after.add(std::string_view(data).substr(static_cast<size_t>(r - 1) * 10, 10));
      after.add(std::string_view(index).substr(static_cast<size_t>(e) * 4, 4));
    }
    j.finish(after.value());
  }
  std::string changed = data;
  changed[11] = 'x';
  again.put(DTA, changed);
  EXPECT_EQ(undo_change(again, P, &why), UndoResult::changed_since);
  again.put(DTA, data);
  EXPECT_EQ(undo_change(again, P, &why), UndoResult::undone) << why;
  EXPECT_TRUE(again.get(DTA) == data);
}

TEST(JournalCorpus, EverySeedHoldsTheFuzzInvariants) {
  replay_corpus(TC_JOURNAL_CORPUS, check_journal_input);
}

}  // namespace
}  // namespace tc
