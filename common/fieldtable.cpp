// Derived values of the field table.
#include "common/fieldtable.h"

#include <algorithm>

#include "common/letters.h"

namespace tc {

// Adds page counts from page 1 until they reach NFIELDS: counts 20, 20 and 5 with 45 fields reach
// 45 at page 3, 0 fields stop at page 1, and counts that never reach NFIELDS give 6.
int16_t compute_npages(const FIELDTABLE& ft) {
  int sum = 0;
  for (int p = 1; p <= SCREENPAGES; ++p) {
    sum += ft.PAGEFIELDS[p];
    if (sum >= ft.NFIELDS) return static_cast<int16_t>(p);
  }
  return SCREENPAGES;
}

int16_t compute_nlistpages(int nfields) {
  int16_t pages = 1;
  for (int i = 1; i <= SCREENPAGES; ++i)
    if (20 * (i - 1) < nfields) pages = static_cast<int16_t>(i);
  return pages;
}

int16_t compute_finitial(const std::string& name) {
  for (char c : name) {
    if (c == ' ') continue;
    // The cast to unsigned char keeps a byte above 127 as a positive code.
    return ascii_upper(static_cast<unsigned char>(c));
  }
  return ' ';
}

std::string numeric_pattern(int16_t flen, int16_t fdec) {
  // A negative count would ask std::string for a huge length.
  if (fdec < 0 || fdec > flen - 1) fdec = 0;
  if (fdec == 0) return std::string(flen > 0 ? flen : 0, '#');
  // 8 digits with 2 decimals give 5 '#', the point, then 2 '#'.
  return std::string(flen - fdec - 1, '#') + "." + std::string(fdec, '#');
}

void derive_field_values(FIELDTABLE& ft) {
  int reclen = 0;
  int idxlen = 0;
  bool masks = false;
  int keypos = 1;
  // Clamped to 0..140 so the loop stays inside the 141 slots whatever NFIELDS holds.
  const int nfields = std::clamp<int>(ft.NFIELDS, 0, FIELDSLOTS - 1);
  for (int f = 1; f <= nfields; ++f) {
    reclen += ft.FLEN[f];
    idxlen += ft.FIDXLEN[f];
    if (!ft.FMASK[f].empty()) masks = true;
    ft.FINITIAL[f] = compute_finitial(ft.FNAME[f]);
    // A field with index length 0 takes no room, so the next field starts at the same key
    // position.
    ft.FKEYPOS[f] = static_cast<int16_t>(keypos);
    keypos += ft.FIDXLEN[f];
  }
  ft.RECLEN = static_cast<int16_t>(reclen + 1);
  ft.IDXENTRYLEN = static_cast<int16_t>(idxlen + ft.IDXPTRSIZE);
  ft.HASMASKS = masks;
  ft.NPAGES = compute_npages(ft);
  ft.NLISTPAGES = compute_nlistpages(ft.NFIELDS);
}

FIELDTABLE make_field_table(std::initializer_list<FieldDef> fields, int16_t ptrsize) {
  FIELDTABLE ft;
  ft.IDXPTRSIZE = ptrsize;
  int f = 0;
  for (const FieldDef& d : fields) {
    // Definitions beyond the 120th are dropped without error.
    if (f == FIELDMAX) break;
    ++f;
    ft.FNAME[f] = d.name;
    ft.FNAME[f].resize(12, ' ');
    ft.FTYPE[f] = d.type;
    ft.FLEN[f] = d.len;
    ft.FIDXLEN[f] = d.idxlen;
    ft.FDEC[f] = d.dec;
    ft.FMASK[f] = d.mask;
    // Field 21 lands at row 3 on page 2, since (21-1)%20+3 is 3 and (21-1)/20+1 is 2.
    ft.FROW[f] = static_cast<int16_t>((f - 1) % 20 + 3);
    ft.FCOL[f] = 1;
    ++ft.PAGEFIELDS[(f - 1) / 20 + 1];
  }
  ft.NFIELDS = static_cast<int16_t>(f);
  derive_field_values(ft);
  return ft;
}

}  // namespace tc
