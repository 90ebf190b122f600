// Tests that the committed demo database is what the generator writes, and that it is consistent.
#include "demo/address_book.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "common/datafile.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "common/letters.h"

namespace tc {
namespace {

namespace stdfs = std::filesystem;

const std::string COMMITTED = TC_DEMO_DIR;
const char* const EXTENSIONS[] = {".HDR", ".DTA", ".IDX", ".SRT"};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (stdfs::temp_directory_path() / "tc-demo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    stdfs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string file(const std::string& dir, const char* ext) {
  return read_whole_file(host_files(), dir + "/" + DEMO_NAME + ext, "read demo");
}

TEST(Demo, CommittedFilesAreWhatTheGeneratorWrites) {
  TempDir tmp;
  make_demo(host_files(), tmp.path());
  for (const char* ext : EXTENSIONS)
    EXPECT_TRUE(file(tmp.path(), ext) == file(COMMITTED, ext)) << ext;
  const std::string report = std::string("/") + DEMO_REPORT + ".RPT";
  EXPECT_EQ(read_whole_file(host_files(), tmp.path() + report, "read demo"),
            read_whole_file(host_files(), COMMITTED + report, "read demo"));
  // Nothing else is left behind, and a second run over the first gives the same bytes.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(tmp.path()), stdfs::directory_iterator{}), 5);
  const std::string dta = file(tmp.path(), ".DTA");
  make_demo(host_files(), tmp.path());
  EXPECT_EQ(file(tmp.path(), ".DTA"), dta);
}

// Text without the blanks around it.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Checked on a fresh copy: opening the files for the checks must not touch the committed ones.
TEST(Demo, DatabaseIsConsistent) {
  TempDir tmp;
  make_demo(host_files(), tmp.path());
  const std::string base = tmp.path() + "/" + DEMO_NAME;
  HANDOVER h;
  ASSERT_TRUE(read_header(host_files(), base + ".HDR", h.FT));
  const FIELDTABLE& ft = h.FT;
  std::set<int> types;
  for (int f = 1; f <= ft.NFIELDS; ++f) types.insert(ft.FTYPE[f]);
  EXPECT_EQ(types.size(), 6u);

  DataFile dta(host_files(), ft, base + ".DTA");
  IndexFile idx(host_files(), ft, base + ".IDX");
  EXPECT_FALSE(check_index_on_open(dta, idx, host_files(), base + ".SRT", h));
  EXPECT_EQ(h.RECCOUNT, DEMO_RECORDS);
  EXPECT_EQ(h.LASTSORTFIELD, 1);
  EXPECT_EQ(h.LASTSORTDIR, 1);

  std::set<int64_t> seen;
  std::string previous;
  for (int64_t e = 1; e <= DEMO_RECORDS; ++e) {
    SCOPED_TRACE(e);
    const IndexEntry entry = idx.read_entry(e);
    ASSERT_FALSE(entry.deleted());
    seen.insert(entry.record());
    dta.read_record(entry.record());
    EXPECT_EQ(entry.key, build_key(ft, dta.record()));
    EXPECT_EQ(dta.status(), '\r');
    EXPECT_FALSE(dta.is_deleted('~'));
    // Ascending by NAME, as the sort state says.
    const std::string name = ascii_upper(std::string(dta.field(1)));
    EXPECT_LE(previous, name);
    previous = name;
    // Masked fields keep their literals; dates are real dates.
    for (int f = 1; f <= ft.NFIELDS; ++f) {
      if (ft.FTYPE[f] != TYPE_U && ft.FTYPE[f] != TYPE_D) continue;
      const std::string v = dta.field(f);
      if (trim(v).empty()) continue;
      for (size_t i = 0; i < ft.FMASK[f].size(); ++i) {
        if (ft.FMASK[f][i] != ' ') {
          EXPECT_EQ(v[i], ft.FMASK[f][i]) << v;
        }
      }
      if (ft.FTYPE[f] == TYPE_D) {
        const int mm = std::stoi(v.substr(0, 2)), dd = std::stoi(v.substr(3, 2)),
                  yy = std::stoi(v.substr(6, 2));
        EXPECT_TRUE(mm >= 1 && mm <= 12 && dd >= 1 && dd <= 31 && yy != 0) << v;
      }
    }
    // The formula fields hold their results: 5% of the balance to the cent, and the city.
    const double balance = std::stod(dta.field(8));
    EXPECT_EQ(dta.field(10).front(), ' ');
    EXPECT_NEAR(std::stod(dta.field(10)), std::round(balance * 5) / 100, 1e-9) << dta.field(8);
    EXPECT_EQ(dta.field(11), dta.field(3));
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(DEMO_RECORDS));
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), DEMO_RECORDS);
}

}  // namespace
}  // namespace tc
