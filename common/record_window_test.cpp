/*
 * Checks RecordWindow against a 3000-record file with a cut-short tail, held once in a memory file
 * system and once in a temporary host file as the test parameter chooses. Each window clears, adds
 * records, fetches and compares every slot with the bytes the file holds at that record, blanks
 * past the end. Further tests change and append records between fetches of one window, and make
 * every read fail to check that the error carries the caller's operation.
 */
#include "common/record_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/datafile.h"
#include "common/errors.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

namespace stdfs = std::filesystem;

// Record length of the test file.
constexpr size_t kLen = 100;

// n records of kLen bytes, each its number in digits then letters, and a last one cut short.
std::string records(int n) {
  std::string s;
  for (int r = 1; r <= n; ++r) {
    std::string rec = std::to_string(r);
    // Record r is its digits padded with one letter, chosen by r mod 26: record 27 is "27" and 98
    // 'b's.
    rec.resize(kLen, static_cast<char>('a' + r % 26));
    s += rec;
  }
  return s + "cut";
}

// What the window must return: the kLen bytes at (n-1) x kLen, blank-padded where the file ends;
// record 3001 is "cut" and 97 blanks, record 9000 all blanks.
std::string expected(const std::string& file, int64_t n) {
  const uint64_t off = static_cast<uint64_t>(n - 1) * kLen;
  std::string r = off < file.size() ? file.substr(off, kLen) : std::string();
  r.resize(kLen, ' ');
  return r;
}

// The same file in memory (read in pieces) and on the host (mapped).
class RecordWindowTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    contents_ = records(3000);
    // False keeps the file in memory and leaves dir_ empty, so TearDown removes nothing.
    if (!GetParam()) {
      mem_.put("/d/X.DTA", contents_);
      file_ = mem_.open("/d/X.DTA", OpenMode::ReadWrite);
      return;
    }
    // mkdtemp replaces XXXXXX with a unique name and creates the directory.
    std::string tmpl = stdfs::temp_directory_path().string() + "/tc-window-XXXXXX";
    dir_ = ::mkdtemp(tmpl.data());
    const std::string path = dir_ + "/X.DTA";
    // The creating handle is a temporary, gone at the end of this statement, before the file is
    // opened again.
    host_files().open(path, OpenMode::Create)->write_at(0, contents_.data(), contents_.size());
    file_ = host_files().open(path, OpenMode::ReadWrite);
  }
  void TearDown() override {
    // The file is closed before its directory is removed.
    file_.reset();
    if (!dir_.empty()) stdfs::remove_all(dir_);
  }

  // Each case starts a new window, and every slot must give the record asked for and its bytes.
  void expect_window(RecordWindow& w, const std::vector<int64_t>& wanted) {
    w.clear();
    for (const int64_t n : wanted) w.add(n);
    w.fetch();
    ASSERT_EQ(w.size(), wanted.size());
    for (size_t k = 0; k < wanted.size(); ++k) {
      SCOPED_TRACE(wanted[k]);
      EXPECT_EQ(w.number(k), wanted[k]);
      EXPECT_EQ(w.record(k), expected(contents_, wanted[k]));
    }
  }

  MemFileSystem mem_;
  std::string dir_, contents_;
  std::unique_ptr<File> file_;
};

TEST_P(RecordWindowTest, RecordsComeInTheOrderAskedWhateverTheirPlaceInTheFile) {
  RecordWindow w(*file_, kLen, OP_RECORD_READ);
  const std::vector<std::vector<int64_t>> cases = {
      {1, 2, 3, 4},                      // in file order
      {2999, 17, 1, 2000, 18, 1500, 3},  // scattered, neighbours and far apart
      {5, 5, 2, 5},                      // the same record twice
      {3001, 3000, 2, 9000},             // the part-record at the end and past it: blanks
      {},
  };
  for (const auto& c : cases) expect_window(w, c);
  std::vector<int64_t> backwards;
  for (int64_t n = 3000; n >= 1; n -= 7) backwards.push_back(n);
  // Every 7th record down from 3000 is 429 records, trimmed to the capacity; at 100-byte records
  // that is 10485, so none is cut.
  backwards.resize(w.capacity() < backwards.size() ? w.capacity() : backwards.size());
  expect_window(w, backwards);
}

TEST_P(RecordWindowTest, WritesAfterTheFirstFetchAreSeenAndSoAreRecordsAddedAtTheEnd) {
  RecordWindow w(*file_, kLen, OP_RECORD_READ);
  expect_window(w, {10, 20});
  const std::string changed(kLen, 'Z');
  // Record 20 is changed in the file and in contents_ so the next fetch must show Z's.
  file_->write_at(19 * kLen, changed.data(), kLen);
  contents_.replace(19 * kLen, kLen, changed);
  // A record appended beyond what any mapping made at the first fetch holds.
  const std::string added(kLen, 'N');
  file_->write_at(3005 * kLen, added.data(), kLen);
  // contents_ is padded so record 3006 sits at the offset it has in the file; no fetched record
  // falls in the padding.
  contents_.resize(3005 * kLen, '\0');
  contents_ += added;
  // Record 3006 lies past the end the file had at the first fetch, when mapping was tried.
  expect_window(w, {20, 3006, 10});
}

INSTANTIATE_TEST_SUITE_P(File, RecordWindowTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mapped" : "Read"; });

TEST(RecordWindow, AFailedReadIsTheCallersOperation) {
  MemFileSystem mem;
  mem.put("/d/X.DTA", records(10));
  FaultyFiles faulty(mem);
  auto f = faulty.open("/d/X.DTA", OpenMode::Read);
  // Every read of X.DTA fails with ERR_DEVICE_IO.
  faulty.fail_matching(OP_READ, "X.DTA", ERR_DEVICE_IO);
  RecordWindow w(*f, kLen, OP_RECORD_READ);
  w.add(3);
  try {
    w.fetch();
    // Reached only if fetch did not throw.
    FAIL();
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_DEVICE_IO);
    EXPECT_EQ(e.operation(), OP_RECORD_READ);
  }
}

}  // namespace
}  // namespace tc
