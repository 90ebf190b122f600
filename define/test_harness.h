// For TC-DEF's headless tests: scripted keys, an in-memory C: drive, and databases on it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "common/fieldtable.h"
#include "common/handover.h"
#include "common/header.h"
#include "define/def.h"
#include "tests/fakes/program_test.h"
#include "tests/fakes/test_records.h"
#include "ui/allsubs.h"
#include "ui/key-roles.h"
#include "ui/keys.h"

namespace tc {

class DefTest : public ProgramFixture<DefState, EndDefinition> {
 protected:
  DefTest() {
    set_default_key_roles(ho);
    ho.STATUSCOLOR = 0x30;
    ho.DELMARK = '~';
    ho.SUBF_CHANGE = 9;
    ho.PUNCTUATION = "!#$%&'()*+,-./:;<=>?@[]^_`{|}~";
    ho.DATAPATH = "C:";
  }

  // HANDOVER as TC-MAIN leaves it to define the new database `name`.
  void define_new(const std::string& name) {
    ho.DBNAME = ho.CREATENAME = name;
    ho.SUBFUNC = 0;
    ho.DBOPEN = false;
    rebuild_file_names(ho);
  }

  // HANDOVER as TC-MAIN leaves it to change database `name` (already on /data with its header):
  // its field table read, RECCOUNT counted.
  void change_existing(const std::string& name, float reccount) {
    ho.DBNAME = name;
    ho.SUBFUNC = ho.SUBF_CHANGE;
    ho.DBOPEN = true;
    rebuild_file_names(ho);
    ASSERT_TRUE(parse_header(mem.get("/data/" + name + ".HDR"), ho.FT));
    ho.RECCOUNT = reccount;
  }

  // Database `name` on /data: the header of `fields`, and records whose fields are given in
  // order (each padded or cut to its field's length), status CR, then the end marker.
  void make_db(const std::string& name, std::initializer_list<FieldDef> fields,
               const std::vector<std::vector<std::string>>& records) {
    const FIELDTABLE ft = make_field_table(fields);
    std::string dta;
    for (const auto& rec : records) dta += record_bytes(ft, rec);
    dta += end_marker(ft);
    mem.put("/data/" + name + ".HDR", format_header(ft));
    mem.put("/data/" + name + ".DTA", dta);
  }

  // Runs TC-DEF from its start until it ends, hands over or waits with the script used up.
  Ending run() { return run_from(run_definition); }
};

}  // namespace tc
