// A failing record or index write, from the file seam through the error trap: the message, the
// place to resume, and the files left as they were.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

#include "common/datafile.h"
#include "common/indexfile.h"
#include "main/errtrap.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

class SaveFaultTest : public ::testing::Test {
 protected:
  SaveFaultTest() : faulty(mem), ui(ho, con, faulty) {
    ho.MSGSUFFIX = " - key";
    ho.SHADOWON = false;
    ho.DBOPEN = true;
    ho.FT = make_field_table({{"NAME", TYPE_C, 8, 3}, {"AGE", TYPE_N, 3}});
    con.idle_limit = 1;  // the message stays on the screen: no key comes
  }

  // Saves one appended record through the faulty seam; returns the trap's answer. cut: the file
  // operation of the save (1 = its first) that finds the disk full.
  std::optional<Resume> save_new_record(int cut = 0) {
    DataFile dta(faulty, ho.FT, "/db/T.DTA");
    IndexFile idx(faulty, ho.FT, "/db/T.IDX");
    dta.open_data_file();
    idx.open_index_file();
    dta.count_records(ho);
    if (cut > 0) faulty.fail_nth(cut, ERR_DISK_FULL);
    try {
      dta.clear_fields();
      dta.set_field(1, "SMITH");
      dta.set_field(2, "42");
      const int64_t n = whole_count(ho.RECCOUNT) + 1;
      const EntryWrite entry{n, build_key(ho.FT, dta.record())};
      dta.save_record(n, ho, idx, &entry);
    } catch (const TcError& e) {
      const Op op = e.operation().rfind("index", 0) == 0 ? Op::IndexWrite : Op::RecordWrite;
      try {
        return error_trap(ui, st, e, op);
      } catch (const ScriptExhausted&) {
        return std::nullopt;  // waiting for the key that would dismiss the message
      }
    }
    return Resume::Continue;
  }

  MemFileSystem mem;
  FaultyFiles faulty;
  HANDOVER ho;
  HeadlessConsole con;
  Ui ui;
  MainState st;
};

TEST_F(SaveFaultTest, FullDiskOnTheRecordWriteLeavesTheDataFileAsItWas) {
  mem.put("/db/T.DTA", "");
  ASSERT_EQ(save_new_record(), Resume::Continue);  // one good record first
  const std::string before = mem.get("/db/T.DTA");
  faulty.fail_matching(OP_WRITE, "T.DTA", ERR_DISK_FULL);
  save_new_record();
  EXPECT_EQ(mem.get("/db/T.DTA"), before);
  EXPECT_EQ(con.text(12, 14, 42), " Sorry, the disk is full. Can't save - key");
  EXPECT_FALSE(ho.DBOPEN);
}

TEST_F(SaveFaultTest, FullDiskOnTheIndexWriteWritesNoRecord) {
  mem.put("/db/T.DTA", "");
  faulty.fail_matching(OP_WRITE, "T.IDX", ERR_DISK_FULL);
  save_new_record();
  EXPECT_EQ(mem.get("/db/T.DTA"), "");
  EXPECT_EQ(con.text(12, 14, 42), " Sorry, the disk is full. Can't save - key");
}

// What the next open finds: the record count and the last record's first field.
std::pair<int64_t, std::string> reopened(MemFileSystem& mem, const FIELDTABLE& ft) {
  DataFile dta(mem, ft, "/db/T.DTA");
  dta.open_data_file();
  HANDOVER h;
  dta.count_records(h);
  const int64_t count = whole_count(h.RECCOUNT);
  if (count > 0) dta.read_record(count);
  return {count, count > 0 ? dta.field(1) : ""};
}

TEST_F(SaveFaultTest, TheDiskFullMessageSaysWhatTheNextOpenFinds) {
  const std::string cant = " Sorry, the disk is full. Can't save - key";
  const std::string saved = " The record is saved, but the disk is full - key";
  std::set<std::string> shown;
  for (int cut = 1;; ++cut) {
    SCOPED_TRACE(cut);
    mem.put("/db/T.DTA", "");
    mem.put("/db/T.IDX", "");
    ASSERT_EQ(save_new_record(), Resume::Continue);
    const std::string data = mem.get("/db/T.DTA"), index = mem.get("/db/T.IDX");
    con.screen().fill(' ', 7);
    con.type(" ");
    const std::optional<Resume> r = save_new_record(cut);
    faulty.clear();
    const auto [count, last] = reopened(mem, ho.FT);
    if (r == Resume::Continue) {
      EXPECT_EQ(count, 2);
      break;  // the cut lies beyond the save
    }
    EXPECT_EQ(r, Resume::MainMenu);
    const std::string message = con.text(12, 14, static_cast<int>(saved.size()));
    shown.insert(message);
    if (message.starts_with(cant)) {
      EXPECT_EQ(mem.get("/db/T.DTA"), data);
      EXPECT_EQ(mem.get("/db/T.IDX"), index);
      EXPECT_EQ(count, 1);
    } else {
      EXPECT_EQ(message, saved);
      EXPECT_EQ(count, 2);
      EXPECT_EQ(last, "SMITH   ");
    }
  }
  EXPECT_EQ(shown.size(), 2u);  // both messages came up
}

TEST_F(SaveFaultTest, DeviceErrorOnTheRecordWriteAsksForASort) {
  mem.put("/db/T.DTA", "");
  faulty.fail_matching(OP_WRITE, "T.DTA", ERR_DEVICE_IO);
  EXPECT_EQ(save_new_record(), Resume::MainMenu);
  EXPECT_TRUE(ho.REINDEX);
  EXPECT_EQ(mem.get("/db/T.DTA"), "");
}

}  // namespace
}  // namespace tc
