// The in-memory field table of a database and its derived values.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace tc {

constexpr int FIELDMAX = 120;
constexpr int FIELDSLOTS = 141;  // slot 0 unused; slots above NFIELDS are editor scratch space
constexpr int SCREENPAGES = 6;
constexpr int SCREENTEXTLINES = 20;

// Field type codes: 2 and below are text-like, 5 and above numeric.
constexpr int16_t TYPE_C = 1;  // character
constexpr int16_t TYPE_T = 2;  // text formula
constexpr int16_t TYPE_D = 3;  // date
constexpr int16_t TYPE_U = 4;  // user-defined mask
constexpr int16_t TYPE_N = 5;  // numeric
constexpr int16_t TYPE_F = 6;  // formula

struct FIELDTABLE {
  int16_t NFIELDS = 0;
  int16_t IDXPTRSIZE = 2;
  std::array<int16_t, SCREENPAGES + 1> PAGEFIELDS{};  // 1..6
  std::array<std::string, SCREENTEXTLINES> SCREENTEXT{};

  std::array<std::string, FIELDSLOTS> FNAME{};
  std::array<int16_t, FIELDSLOTS> FTYPE{};
  std::array<int16_t, FIELDSLOTS> FLEN{};
  std::array<int16_t, FIELDSLOTS> FDEC{};
  std::array<int16_t, FIELDSLOTS> FIDXLEN{};
  std::array<std::string, FIELDSLOTS> FMASK{};
  std::array<int16_t, FIELDSLOTS> FROW{};
  std::array<int16_t, FIELDSLOTS> FCOL{};
  std::array<int16_t, FIELDSLOTS> FINITIAL{};
  std::array<int16_t, FIELDSLOTS> FKEYPOS{};

  int16_t RECLEN = 1;
  int16_t IDXENTRYLEN = 2;
  int16_t NPAGES = 1;
  int16_t NLISTPAGES = 1;
  bool HASMASKS = false;
};

// One field as a definition gives it.
struct FieldDef {
  const char* name;
  int16_t type;
  int16_t len;
  int16_t idxlen = 0;
  int16_t dec = 0;
  const char* mask = "";
};

// A field table of these fields, with every derived value, laid out as a screen that was never
// painted: 20 fields to a page, one per row from row 3, column 1.
FIELDTABLE make_field_table(std::initializer_list<FieldDef> fields, int16_t ptrsize = 2);

// Recomputes RECLEN, IDXENTRYLEN, NPAGES, NLISTPAGES, HASMASKS, FINITIAL and FKEYPOS from the
// fields.
void derive_field_values(FIELDTABLE& ft);

// NPAGES: smallest p whose first p page counts cover NFIELDS.
int16_t compute_npages(const FIELDTABLE& ft);
// NLISTPAGES: number of 20-field groups of the field list, at least 1.
int16_t compute_nlistpages(int nfields);
// FINITIAL: code of the first non-blank character of the upper-cased name (a blank if none).
int16_t compute_finitial(const std::string& name);
// The "#" pattern shown for numeric fields in the field list.
std::string numeric_pattern(int16_t flen, int16_t fdec);

}  // namespace tc
