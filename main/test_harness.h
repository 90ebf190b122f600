// For TC-MAIN's headless tests: scripted keys, an in-memory C: drive, and small databases on it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "main/ctc.h"
#include "tests/fakes/program_test.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

// The header of every test database: one character field NAME of 10, indexed on 4 characters.
inline const std::string kTestHeader =
    "TALLYCRAFTER 4.0\r\n1,2\r\n1,0,0,0,0,0\r\nNAME        \r\n3,1\r\n10,4,1,0\r\n\r\n";

class TcMainTest : public ProgramFixture<MainState, EndProgram> {
 protected:
  TcMainTest() {
    ho.REMINDERCOLOR = 0x0E;
    ho.SUBF_IMPORT = 1;
    ho.SUBF_EXPORT = 2;
    ho.SUBF_CLONE = 3;
  }

  // Runs TC-MAIN from its start until it ends, transfers or waits with the script used up.
  Ending run() { return run_from(start); }

  // Database `name` in /data: `records` records PERSON01... with their end marker, an index in
  // record order, and the sort state line `srt` (none when empty).
  void make_db(const std::string& name, int records, const std::string& srt = "1,1\r\n",
               const std::string& dir = "/data") {
    std::string dta, idx;
    for (int n = 1; n <= records; ++n) {
      char person[16];
      std::snprintf(person, sizeof person, "PERSON%02d  \r", n % 100);
      dta += person;
      idx += "PERS" + encode_pointer(static_cast<float>(n), SMALLPTRSIZE);
    }
    dta += std::string("\\         \r");
    mem.put(dir + "/" + name + ".HDR", kTestHeader);
    mem.put(dir + "/" + name + ".DTA", dta);
    mem.put(dir + "/" + name + ".IDX", idx);
    if (!srt.empty()) mem.put(dir + "/" + name + ".SRT", srt);
  }

  // HANDOVER as another program leaves it with database `name` of C: open.
  void open_on_start(const std::string& name) {
    ho.DATAPATH = "C:";
    ho.DBNAME = name;
    rebuild_file_names(ho);
    ASSERT_TRUE(parse_header(kTestHeader, ho.FT));
    ho.DBOPEN = true;
  }

  bool has_file(const std::string& path) { return mem.exists(path); }
  // Whether some file operation so far named `what` ("read /data/X.IDX", ".HDR").
  bool logged(const std::string& what) {
    return std::any_of(fs.log.begin(), fs.log.end(),
                       [&](const std::string& l) { return l.find(what) != std::string::npos; });
  }
};

}  // namespace tc
