// The demo address book: forty invented people, written through the database file layers.
#include "demo/address_book.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "common/datafile.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "common/letters.h"
#include "report/format_file.h"

namespace tc {

namespace {

// One row of typed-in values. AGE, INTEREST and TOWN are not stored here; make_demo derives them
// from these.
struct Person {
  const char* name;
  const char* street;
  const char* city;
  const char* state;
  const char* zip;       // as the mask stores it
  const char* phone;     // as the mask stores it; empty when unknown
  const char* birthday;  // MM-DD-YY
  int balance_cents;
};

// Invented people, streets and towns, in the order they were typed in. Phone numbers use the
// 555-01xx block set aside for fiction.
constexpr Person PEOPLE[DEMO_RECORDS] = {
    {"Okafor, Ada", "14 Lantern Row", "Brindle Falls", "OH", "44871-2203", "(419)555-0134",
     "03-14-62", 1289412},
    {"Hollingsworth, Ed", "2207 Tamarack Ave", "Greywater", "WA", "98342-    ", "(360)555-0187",
     "11-02-48", 56317},
    {"Castellano, Rosa", "9 Pumphouse Ln", "Carrow Bay", "CA", "95427-1180", "(707)555-0149",
     "07-21-75", 2093388},
    {"Finch, Oscar", "310 Sparrow Hill Rd", "Dunhollow", "VT", "05762-    ", "", "01-01-90", 4215},
    {"Nakamura, Kenji", "88 Kilnworks St", "Larkspur Glen", "CO", "80493-3317", "(970)555-0112",
     "09-30-81", 774261},
    {"Abernathy, Clara", "5 Orchard Gate", "Ashcombe", "ME", "04652-0091", "(207)555-0158",
     "05-08-57", 318807},
    {"Zielinski, Bruno", "1402 Foundry Rd", "Ironvale", "PA", "16934-    ", "(814)555-0176",
     "12-24-69", 12503},
    {"Smith, Ada", "61 Ferrier Ct", "Kestrel Point", "MN", "55618-4402", "(218)555-0121",
     "02-29-88", 99999},
    {"Smyth, Owen", "61 Ferrier Ct", "Kestrel Point", "MN", "55618-4402", "(218)555-0122",
     "06-17-86", 246083},
    {"Delacroix, Hugo", "4 Rue Verte Apt 2", "Hallowmere", "NY", "12883-5570", "(518)555-0190",
     "10-10-55", 15000001},
    {"Quimby, Harriet", "730 Weaver Loop", "Juniper Flats", "AZ", "86337-    ", "(928)555-0143",
     "04-03-93", 38644},
    {"Mackenzie, Fern", "19 Thistle Brae", "Northcliff", "OR", "97149-6021", "", "08-25-79",
     527718},
    {"Baptiste, Marcel", "1180 Levee St", "Fennick", "GA", "31327-0404", "(912)555-0165",
     "01-19-66", 8842076},
    {"Hollings, Mae", "33 Cider Press Way", "Oakhurst Ridge", "NC", "28731-    ", "(828)555-0118",
     "03-30-51", 143207},
    {"Underhill, Milo", "2 Badger Sett Rd", "Elmsworth", "IL", "61938-7712", "(217)555-0171",
     "12-01-97", 2468},
    {"Thorne, Beatrix", "455 Bramble Ct", "Pellham Cross", "MA", "01257-    ", "(413)555-0139",
     "07-04-76", 6605591},
    {"Ingram, Priya", "900 Signal Tower Rd", "Mossbank Ferry", "TX", "75948-2026", "(936)555-0104",
     "11-11-84", 1177402},
    {"Eckhart, Wilma", "27 Millrace Dr", "Brindle Falls", "OH", "44871-2290", "(419)555-0152",
     "09-09-44", 310066},
    {"Jablonski, Tomas", "613 Coalyard Ave", "Ironvale", "PA", "16934-1108", "(814)555-0183",
     "02-14-71", 84129},
    {"Valdez, Lucia", "71 Adobe Wash Rd", "Juniper Flats", "AZ", "86337-9015", "(928)555-0127",
     "05-27-89", 2750044},
    {"Whitcombe, Nell", "8 Lighthouse Steps", "Carrow Bay", "CA", "95427-    ", "(707)555-0196",
     "10-31-63", 409983},
    {"Galloway, June", "1533 Heather Rise", "Northcliff", "OR", "97149-3384", "(503)555-0145",
     "06-06-92", 15582},
    {"Rasmussen, Dag", "40 Icehouse Pond Rd", "Larkspur Glen", "CO", "80493-    ", "", "01-23-58",
     960472},
    {"Pemberton, Giles", "3 Bellfounder Sq", "Hallowmere", "NY", "12883-5512", "(518)555-0108",
     "08-08-49", 11394705},
    {"Kettering, Lou", "262 Dynamo St", "Elmsworth", "IL", "61938-7740", "(217)555-0163",
     "04-18-80", 67323},
    {"Yardley, Iris", "17 Lavender Walk", "Ashcombe", "ME", "04652-    ", "(207)555-0179",
     "09-12-95", 3004},
    {"Lindqvist, Sonja", "5090 Fjord View Rd", "Kestrel Point", "MN", "55618-0037", "(218)555-0131",
     "12-13-67", 1834266},
    {"Xander, Phil", "44 Quarry Lane", "Dunhollow", "VT", "05762-3391", "(802)555-0114", "03-03-73",
     271548},
    {"Fairbanks, Otto", "120 Sawmill Spur", "Greywater", "WA", "98342-1163", "(360)555-0150",
     "07-29-45", 5380117},
    {"Ashby, Colin", "6 Wickerwork Yard", "Fennick", "GA", "31327-    ", "(912)555-0192",
     "10-05-83", 46951},
    {"Brennan, Moira", "391 Peat Bog Rd", "Oakhurst Ridge", "NC", "28731-6650", "(828)555-0125",
     "02-02-60", 733089},
    {"Chandler, Ruth", "58 Tallow Ct", "Pellham Cross", "MA", "01257-4478", "", "11-20-52", 195412},
    {"Dorsey, Amos", "7711 Prairie Wind Hwy", "Mossbank Ferry", "TX", "75948-    ", "(936)555-0168",
     "05-15-77", 3318845},
    {"Ellery, Vivian", "23 Conservatory Pl", "Hallowmere", "NY", "12883-5599", "(518)555-0147",
     "08-30-91", 82646},
    {"Greer, Tabitha", "1006 Ropewalk St", "Carrow Bay", "CA", "95427-2218", "(707)555-0103",
     "06-21-65", 1402227},
    {"Hale, Winston", "15 Gatekeeper Ln", "Brindle Falls", "OH", "44871-    ", "(419)555-0199",
     "04-30-50", 22268},
    {"Iverson, Kate", "482 Birch Portage", "Larkspur Glen", "CO", "80493-1201", "(970)555-0136",
     "01-31-86", 615504},
    {"Jessop, Reuben", "9 Tinker's Row", "Ironvale", "PA", "16934-2085", "(814)555-0119",
     "07-12-39", 2143963},
    {"Kowalczyk, Anya", "350 Linden Terrace", "Greywater", "WA", "98342-8876", "(360)555-0184",
     "09-24-98", 5597},
    {"Larkin, Desmond", "11 Curlew Marsh Rd", "Ashcombe", "ME", "04652-1144", "(207)555-0161",
     "03-09-70", 1090373},
};

// Field numbers for set_field, 1-based and in the same order as the eleven fields of
// demo_field_table.
enum Field { NAME = 1, STREET, CITY, STATE, ZIP, PHONE, BIRTHDAY, BALANCE, AGE, INTEREST, TOWN };

// A number of cents as the formatter stores a 2-decimal field: whole part, point, two digits.
std::string money(int cents) {
  // The fraction is zero-padded to two digits: 4215 gives "42.15", 99999 gives "999.99" and
  // 15000001 gives "150000.01".
  const std::string frac = std::to_string(cents % 100);
  return std::to_string(cents / 100) + "." + std::string(2 - frac.size(), '0') + frac;
}

// 5% of a balance rounded to the cent, halves away from zero. No demo balance lands on a half
// cent, so the stored text does not hang on how a formula engine rounds binary fractions.
int interest_cents(int balance_cents) {
  // A remainder of 10 modulo 20 is exactly half a cent of interest; 30 cents, for example, would
  // give 1.5.
  if (balance_cents % 20 == 10) throw std::logic_error("demo balance on a half cent");
  // Adding 10 before dividing by 20 rounds halves up. For example, 4215 gives 4225 / 20 = 211,
  // since 5% of 42.15 is 2.1075.
  return (balance_cents + 10) / 20;
}

// Age on 1 January 2025 of someone born on MM-DD-YY in the twentieth century.
int age_from(const std::string& birthday) {
  const int month = std::stoi(birthday.substr(0, 2));
  const int day = std::stoi(birthday.substr(3, 2));
  const int year = 1900 + std::stoi(birthday.substr(6, 2));
  // Only a birthday on 1 January already counts the current year. Month 7, day 4, year 80 gives
  // 2025 − 1980 − 1 = 44; month 1, day 1, year 90 gives 35.
  return 2025 - year - ((month == 1 && day == 1) ? 0 : 1);
}

// A first run has nothing to remove, so remove is called only for a file that exists.
void remove_if_present(FileSystem& fs, const std::string& path) {
  if (fs.exists(path)) fs.remove(path);
}

}  // namespace

// Eleven fields with the small pointer size. NAME, CITY, STATE and AGE carry index lengths (8, 4,
// 2, 3). ZIP, PHONE and BIRTHDAY carry masks, INTEREST carries a formula, and TOWN names CITY.
// make_demo stores values consistent with the formula and with CITY.
FIELDTABLE demo_field_table() {
  return make_field_table({{"NAME", TYPE_C, 20, 8, 0, ""},
                           {"STREET", TYPE_C, 25, 0, 0, ""},
                           {"CITY", TYPE_C, 15, 4, 0, ""},
                           {"STATE", TYPE_C, 2, 2, 0, ""},
                           {"ZIP", TYPE_U, 10, 0, 0, "     -    "},
                           {"PHONE", TYPE_U, 13, 0, 0, "(   )   -    "},
                           {"BIRTHDAY", TYPE_D, 8, 0, 0, "  -  -  "},
                           {"BALANCE", TYPE_N, 9, 0, 2, ""},
                           {"AGE", TYPE_N, 3, 3, 0, ""},
                           {"INTEREST", TYPE_F, 8, 0, 2, "BALANCE TIMES 0.05"},
                           {"TOWN", TYPE_T, 15, 0, 0, "CITY"}},
                          SMALLPTRSIZE);
}

// Groups rows by STATE and sums BALANCE and a computed 5% column over two heading lines.
ReportFormat demo_report() {
  ReportFormat f;
  f.title = {"Balances by state", "", ""};
  f.columns = {{"NAME", {}, 0, TotalKind::None},
               {"CITY", {}, 0, TotalKind::None},
               {"BALANCE", {}, 0, TotalKind::Sum},
               {"BALANCE TIMES 0.05 COMMAS 2 DECIMAL PLACES", {"Interest", "at 5%"}, 10,
                TotalKind::Sum}};
  f.breaks = {{"STATE", false}};
  f.order = ReportOrder::Breaks;
  f.chart = true;
  f.chart_column = 3;
  return f;
}

void make_demo(FileSystem& fs, const std::string& dir) {
  // Adds the separator only when `dir` lacks one, so "/x" and "/x/" both give "/x/" followed by
  // the demo name.
  const std::string base = dir + (dir.ends_with('/') ? "" : "/") + DEMO_NAME;
  const FIELDTABLE ft = demo_field_table();
  // The header is written before the data and index files are opened with the table they follow.
  write_header(fs, base + ".HDR", ft);
  // The data and index files are written in place: leftovers of an earlier run must go first.
  for (const char* ext : {".DTA", ".IDX", ".SRT"}) remove_if_present(fs, base + ext);

  // Carries the field table and the record count that save_record works with.
  HANDOVER h;
  h.FT = ft;
  DataFile dta(fs, ft, base + ".DTA");
  IndexFile idx(fs, ft, base + ".IDX");
  dta.open_data_file();
  idx.open_index_file();
  // The old data file was just removed, so the count starts from whatever open_data_file left
  // behind.
  dta.count_records(h);
  for (const Person& p : PEOPLE) {
    dta.clear_fields();
    dta.set_field(NAME, p.name);
    dta.set_field(STREET, p.street);
    dta.set_field(CITY, p.city);
    dta.set_field(STATE, p.state);
    dta.set_field(ZIP, p.zip);
    dta.set_field(PHONE, p.phone);
    dta.set_field(BIRTHDAY, p.birthday);
    dta.set_field(BALANCE, money(p.balance_cents));
    dta.set_field(AGE, std::to_string(age_from(p.birthday)));
    dta.set_field(INTEREST, money(interest_cents(p.balance_cents)));
    dta.set_field(TOWN, p.city);
    // Each save goes to the number one past h.RECCOUNT, so the records are appended in PEOPLE
    // order only as long as save_record keeps that count current.
    dta.save_record(static_cast<int64_t>(h.RECCOUNT) + 1, h, idx);
  }

  // The index as a sort by NAME leaves it: entries in ascending order of the upper-cased name.
  std::vector<int64_t> order(DEMO_RECORDS);
  // Record numbers 1..DEMO_RECORDS, matching the order in which the records were saved.
  std::iota(order.begin(), order.end(), 1);
  // stable_sort keeps names that are equal once upper-cased in the order they were typed in.
  std::stable_sort(order.begin(), order.end(), [](int64_t a, int64_t b) {
    return key_upper(PEOPLE[a - 1].name) < key_upper(PEOPLE[b - 1].name);
  });
  for (int64_t e = 1; e <= DEMO_RECORDS; ++e) {
    dta.read_record(order[e - 1]);
    // Entry e points at the e-th record in name order. Its key is built from that record as just
    // read back from the data file.
    idx.write_entry(e, static_cast<float>(order[e - 1]), build_key(ft, dta.record()));
  }

  // Claim the sort only after reading the index back and finding it in order.
  std::string previous;
  // Reads each entry back through the index and the data file, so the check covers what is
  // actually on disk.
  for (int64_t e = 1; e <= DEMO_RECORDS; ++e) {
    dta.read_record(idx.read_entry(e).record());
    const std::string name = key_upper(dta.field(NAME));
    if (name < previous) throw std::logic_error("demo index out of NAME order");
    previous = name;
  }
  // Both files are closed before the sort state is written. The sort state is reached only if the
  // check above threw nothing.
  dta.close_data_file();
  idx.close_index_file();
  write_sort_state(fs, base + ".SRT", {NAME, 1});
  // The report file is placed in the same directory with the same separator rule as `base`.
  save_report_format(fs, dir + (dir.ends_with('/') ? "" : "/") + DEMO_REPORT + ".RPT",
                     demo_report());
}

}  // namespace tc
