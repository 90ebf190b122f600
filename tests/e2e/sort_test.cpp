// End-to-end tests of tc-sort: a hand-over for a copy of the demo database, the files it sorts.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/datafile.h"
#include "common/handover_io.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "start/defaults.h"
#include "tests/e2e/pty_session.h"

namespace tc::e2e {
namespace {

namespace fs = std::filesystem;

// Only a source for copies: SetUp and the Esc test read these files and never write them.
const fs::path kDemoDir = fs::path(TC_DEMO_DIR);

// Binary mode keeps the CRLF of ADDRESS.SRT byte for byte for the exact comparison.
std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class SortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The pid and test name keep runs and tests apart; remove_all clears anything left under the
    // same name by an earlier run.
    dir_ = fs::temp_directory_path() / ("tc-sort-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* ext : {".HDR", ".DTA", ".IDX", ".SRT"})
      fs::copy_file(kDemoDir / (std::string("ADDRESS") + ext),
                    dir_ / (std::string("ADDRESS") + ext));
  }
  void TearDown() override {
    // start_sorter closes fd_ and sets it to -1 itself, so this only closes a descriptor it left
    // open by not finishing.
    if (fd_ >= 0) close(fd_);
    fs::remove_all(dir_);
  }

  // The hand-over TC-MAIN gives the sorter for the database ADDRESS on C:, the test directory.
  HANDOVER handover() const {
    HANDOVER h = default_handover(dir_.string(), false);
    h.DATAPATH = "C:";
    h.DBNAME = "ADDRESS";
    h.DBOPEN = true;
    rebuild_file_names(h);
    // read_header fills h.FT from the copied header, which the sorter then works with; EXPECT is
    // used because a fatal assertion cannot stop a function that returns a value.
    EXPECT_TRUE(read_header(host_files(), (dir_ / "ADDRESS.HDR").string(), h.FT));
    // Forty records: the sorted index is later required to hold exactly 40 entries.
    h.RECCOUNT = 40;
    h.REINDEX = true;
    h.LASTSORTFIELD = 1;
    h.LASTSORTDIR = 1;
    h.RETURNPROG = "TC-MAIN.EXE";
    return h;
  }

  // tc-sort with h in a memory file its process inherits, as exec_program would pass it.
  std::unique_ptr<PtySession> start_sorter(const HANDOVER& h) {
    const std::string image = serialize_handover(h);
    // With flags 0 the descriptor is not close-on-exec, so the same number, given in
    // TC_HANDOVER_FD, is still open in tc-sort.
    fd_ = memfd_create("tc-handover-test", 0);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(write(fd_, image.data(), image.size()), static_cast<ssize_t>(image.size()));
    SessionOptions o;
    o.dir = dir_.string();
    o.env = {"TC_HANDOVER_FD=" + std::to_string(fd_), "HOME=" + dir_.string(),
             "XDG_CONFIG_HOME=" + dir_.string()};
    auto s = std::make_unique<PtySession>(std::vector<std::string>{program_path("tc-sort")}, o);
    // The test's copy is closed once the session has started; the sorter keeps its inherited one.
    close(fd_);
    fd_ = -1;
    return s;
  }

  // The whole screen has arrived: the key line on row 25 is drawn last.
  static bool asks_for_field(PtySession& s) {
    // Both waits are needed: the prompt alone may show while the rest of the screen is still
    // arriving.
    return s.wait_for_text("Sort on which field number (1-11)? ") &&
           s.wait_for_text("<PgUp> <PgDn> More fields");
  }

  fs::path dir_;
  int fd_ = -1;
};

TEST_F(SortTest, SortsByAgeDescendingAndStartsTheMainProgram) {
  // Links planted at the names the sorter once wrote to lead nowhere it writes.
  const fs::path outside = dir_.string() + "-outside";
  fs::create_directories(outside);
  std::ofstream(outside / "VICTIM") << "keep";
  // One link points at an existing file and the other at a missing one; the checks at the end
  // require that the first keeps "keep" and the second is never created.
  fs::create_symlink(outside / "VICTIM", dir_ / "ADDRESS.IDX.tc-new");
  fs::create_symlink(outside / "NEW", dir_ / "ADDRESS.SRT.tc-new");
  auto s = start_sorter(handover());
  ASSERT_TRUE(asks_for_field(*s)) << s->screen_text();
  // Rows are UTF-8 and the frame characters take three bytes each.
  EXPECT_NE(s->row(7).find("║   1 NAME          C   20 ║"), std::string::npos) << s->row(7);
  EXPECT_NE(s->row(15).find("║   9 AGE           N    3 ║"), std::string::npos) << s->row(15);

  // 12 is outside the 1-11 range, so the bell count must rise above the value taken here.
  const int bells = s->bells();
  s->send("12\r");
  ASSERT_TRUE(s->wait_until([&] { return s->bells() > bells; })) << "an invalid number beeps";
  s->send("9\r");
  ASSERT_TRUE(s->wait_for_text("<A>scending or <D>escending?")) << s->screen_text();
  s->send("d");
  ASSERT_TRUE(s->wait_for_text("Please make Selection")) << s->screen_text();
  EXPECT_TRUE(s->wait_for_text("Last Sort: AGE /D")) << s->screen_text();

  // After field 9 and "d", the sort file holds exactly "9,0" and CRLF.
  EXPECT_EQ(read_file(dir_ / "ADDRESS.SRT"), "9,0\r\n");
  FIELDTABLE ft;
  ASSERT_TRUE(read_header(host_files(), (dir_ / "ADDRESS.HDR").string(), ft));
  const std::string index = read_file(dir_ / "ADDRESS.IDX");
  // One entry per record: 40 times IDXENTRYLEN bytes, nothing more.
  ASSERT_EQ(index.size(), 40u * static_cast<size_t>(ft.IDXENTRYLEN));
  DataFile dta(host_files(), ft, (dir_ / "ADDRESS.DTA").string());
  dta.open_data_file();
  // AGE is three characters wide (row 15), so any value is below 1000 and the first entry always
  // passes the descending check.
  int previous = 1000;
  for (size_t off = 0; off < index.size(); off += static_cast<size_t>(ft.IDXENTRYLEN)) {
    // The pointer is the last IDXPTRSIZE bytes of each entry: with entry length L and pointer size
    // P, entry off gives bytes off+L-P up to off+L.
    const float p = decode_pointer(
        std::string_view(index).substr(off + ft.IDXENTRYLEN - ft.IDXPTRSIZE, ft.IDXPTRSIZE));
    // Record numbers start at 1, so a zero or negative pointer means the entry was not filled.
    ASSERT_GE(p, 1.0f);
    dta.read_record(static_cast<int64_t>(p));
    const int age = std::stoi(dta.field(9));
    EXPECT_LE(age, previous);
    previous = age;
  }
  // No temporary ".tc-new" file may remain beside the database once the sort is done.
  for (const auto& e : fs::directory_iterator(dir_)) {
    if (e.is_symlink()) continue;  // the planted links
    EXPECT_EQ(e.path().extension().string().find(".tc-new"), std::string::npos) << e.path();
  }
  // The final files are regular files, so the sorter replaced the planted names rather than
  // writing through them.
  EXPECT_FALSE(fs::is_symlink(dir_ / "ADDRESS.IDX"));
  EXPECT_FALSE(fs::is_symlink(dir_ / "ADDRESS.SRT"));
  EXPECT_EQ(read_file(outside / "VICTIM"), "keep");
  EXPECT_FALSE(fs::exists(outside / "NEW"));
  fs::remove_all(outside);

  s->send("\x1b");
  ASSERT_TRUE(s->wait_for_text("Are you sure you want to Quit")) << s->screen_text();
  s->send("y");
  EXPECT_TRUE(s->wait_exit().has_value());
}

// Esc at the field prompt goes back to the main menu and must leave the index and sort file
// byte-identical to the demo originals.
TEST_F(SortTest, EscLeavesTheFilesAsTheyWere) {
  auto s = start_sorter(handover());
  ASSERT_TRUE(asks_for_field(*s)) << s->screen_text();
  s->send("\x1b");
  ASSERT_TRUE(s->wait_for_text("Please make Selection")) << s->screen_text();
  EXPECT_EQ(read_file(dir_ / "ADDRESS.IDX"), read_file(kDemoDir / "ADDRESS.IDX"));
  EXPECT_EQ(read_file(dir_ / "ADDRESS.SRT"), read_file(kDemoDir / "ADDRESS.SRT"));
}

// Without TC_HANDOVER_FD in the environment the sorter must exit 0 and write nothing at all to the
// terminal.
TEST_F(SortTest, WithoutAHandOverEndsSilently) {
  SessionOptions o;
  o.dir = dir_.string();
  PtySession s({program_path("tc-sort")}, o);
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(s.output(), "");
}

}  // namespace
}  // namespace tc::e2e
