// A failing record or index write, from the file seam through the error trap: the message, the
// place to resume, and the files left as they were.
#include <gtest/gtest.h>

#include <optional>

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

  // Saves one appended record through the faulty seam; returns the trap's answer.
  std::optional<Resume> save_new_record() {
    DataFile dta(faulty, ho.FT, "/db/T.DTA");
    IndexFile idx(faulty, ho.FT, "/db/T.IDX");
    dta.open_data_file();
    idx.open_index_file();
    dta.count_records(ho);
    try {
      dta.clear_fields();
      dta.set_field(1, "SMITH");
      dta.set_field(2, "42");
      const int64_t n = whole_count(ho.RECCOUNT) + 1;
      idx.write_entry(n, static_cast<float>(n), build_key(ho.FT, dta.record()));
      dta.save_record(n, ho, idx);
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

TEST_F(SaveFaultTest, DeviceErrorOnTheRecordWriteAsksForASort) {
  mem.put("/db/T.DTA", "");
  faulty.fail_matching(OP_WRITE, "T.DTA", ERR_DEVICE_IO);
  EXPECT_EQ(save_new_record(), Resume::MainMenu);
  EXPECT_TRUE(ho.REINDEX);
  EXPECT_EQ(mem.get("/db/T.DTA"), "");
}

}  // namespace
}  // namespace tc
