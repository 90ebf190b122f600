// The demo address book ADDRESS: its field table and the generator that writes its files.
#pragma once

#include <string>

#include "common/fieldtable.h"
#include "common/files.h"
#include "report/report.h"

namespace tc {

constexpr const char* DEMO_NAME = "ADDRESS";
constexpr int DEMO_RECORDS = 40;
constexpr const char* DEMO_REPORT = "BALANCES";

// Fields: NAME C 20 (index 8), STREET C 25, CITY C 15 (index 4), STATE C 2 (index 2),
// ZIP U "     -    ", PHONE U "(   )   -    ", BIRTHDAY D, BALANCE N 9.2, AGE N 3 (index 3),
// INTEREST F 8.2 "BALANCE TIMES 0.05", TOWN T 15 "CITY"; default layout, SMALL index.
FIELDTABLE demo_field_table();

// The demo's saved report: balances by state with their sums and a chart of them.
ReportFormat demo_report();

// Writes ADDRESS.HDR, .DTA, .IDX and .SRT into the host directory dir, replacing earlier ones:
// the records in the order they were typed, the index sorted by NAME ascending; and the report
// BALANCES.RPT. TcError on a file failure.
void make_demo(FileSystem& fs, const std::string& dir);

}  // namespace tc
