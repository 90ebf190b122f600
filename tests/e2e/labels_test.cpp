// End-to-end: from TC-MAIN's main menu into tc-lbl, a two-line label designed, saved and printed
// to a disk file for every record of the demo database, then back to TC-MAIN.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/fieldtable.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

const char kF10[] = "\x1b[21~";

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// The labels the demo database gives in index order: NAME on line 1, CITY and STATE on line 2,
// automatic spacing, 35 wide, 6 lines from label to label.
std::string expected_labels(const std::filesystem::path& data) {
  FIELDTABLE ft;
  EXPECT_TRUE(parse_header(slurp(data / "ADDRESS.HDR"), ft));
  const std::string dta = slurp(data / "ADDRESS.DTA");
  const std::string idx = slurp(data / "ADDRESS.IDX");
  std::vector<size_t> offset(static_cast<size_t>(ft.NFIELDS) + 2, 0);
  for (int f = 1; f <= ft.NFIELDS; ++f) offset[f + 1] = offset[f] + static_cast<size_t>(ft.FLEN[f]);
  auto field = [&](const std::string& rec, int f) {
    return rtrim(rec.substr(offset[f], static_cast<size_t>(ft.FLEN[f])));
  };
  const size_t entry = static_cast<size_t>(ft.IDXENTRYLEN);
  const size_t keylen = entry - static_cast<size_t>(ft.IDXPTRSIZE);
  std::string out;
  for (size_t e = 0; e + entry <= idx.size(); e += entry) {
    const auto n = static_cast<size_t>(decode_pointer(idx.substr(e + keylen, ft.IDXPTRSIZE)));
    const std::string rec = dta.substr((n - 1) * static_cast<size_t>(ft.RECLEN), ft.RECLEN);
    out += pad(field(rec, 1) + " ", 35) + "\r\n";
    out += pad(field(rec, 3) + " " + field(rec, 4) + " ", 35) + "\r\n";
    for (int blank = 0; blank < 4; ++blank) out += " \r\n";
  }
  return out;
}

class LabelsTest : public SuiteDirTest {};

TEST_F(LabelsTest, DesignSavePrintToDiskAndBack) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "6");

  answer(s, "Mailing Label Menu", "1");
  answer(s, "Set Label Sizes and Spacings", kF10);
  answer(s, "Test this setup on your Printer", "n");

  // Line 1 the name, line 2 the city and the state.
  answer(s, "<M>anual or <A>utomatic spacing", "a");
  answer(s, "Field Number to Print on Line 1", "1\r");
  answer(s, "Next Field on Line 1", "\r");
  answer(s, "Field Number to Print on Line 2", "3\r");
  answer(s, "Next Field on Line 2", "4\r");
  s.pump(std::chrono::milliseconds(300));
  s.send(kF10);

  answer(s, "Print all records where:", "\r");
  answer(s, "Set paging option (Y/N)?", "n");
  answer(s, "Save this Label Layout", "y");
  answer(s, "Name for this Label Layout", "MYLABELS\r");

  // A name on the drive that is a link to a file off it is no place to write: it beeps and
  // asks again, without asking to overwrite.
  std::filesystem::create_symlink(dir_ / "VICTIM.TXT", data / "LINK.TXT");
  std::ofstream(dir_ / "VICTIM.TXT") << "keep";
  answer(s, "Output Options", "d");
  const int bells = s.bells();
  answer(s, "Name for OUTPUT FILE:", "LINK.TXT\r");
  ASSERT_TRUE(s.wait_until([&] { return s.bells() > bells; })) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("Overwrite"), std::string::npos) << s.screen_text();
  answer(s, "Name for OUTPUT FILE:", "LABELS.TXT\r");
  s.pump(std::chrono::milliseconds(300));
  s.send(kF10);
  answer(s, "Ready to print", " ");
  answer(s, "Printed labels for 40 records", " ");

  answer(s, "Mailing Label Menu", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());

  EXPECT_EQ(slurp(data / "MYLABELS.LBL"),
            "\"TALLYCRAFTER 4.0 LABEL FORMAT\"\r\n"
            "5\r\n1,0\r\n500,0\r\n3,0\r\n4,0\r\n2000,0\r\n"
            "1\r\n\r\n"                                           // one free text slot, empty
            "1\r\n1\r\n-1\r\n0\r\n-1\r\n-1\r\n-1\r\n0\r\n-1\r\n"  // SPACING .. NOBLANKS
            "ALL\r\n\r\n"                                         // CRITERIA, TITLE
            "0\r\n1\r\n35\r\n6\r\n0\r\n5\r\n1\r\n"                // TOPMARGIN, the six sizes
            " 6 \r\n");
  // The set-up strings as lines of their own (no initialization string), then the labels: 40
  // records of two 35-character lines and four blank ones.
  const std::string labels = expected_labels(data);
  ASSERT_EQ(labels.size(), 40u * (2 * 37 + 4 * 3));
  EXPECT_EQ(slurp(dir_ / "VICTIM.TXT"), "keep");
  EXPECT_EQ(slurp(data / "LABELS.TXT"), std::string("\r\n\x1bP\x12\r\n\x1b") + "2\r\n" + labels);
}

}  // namespace
}  // namespace tc::e2e
