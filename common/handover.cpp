// Derived file names of the current database, and the letters names may hold.
#include "common/handover.h"

namespace tc {

void rebuild_file_names(HANDOVER& h) {
  h.BASENAME = h.DATAPATH + h.DBNAME;
  h.DTAFILE = h.BASENAME + ".DTA";
  h.HDRFILE = h.BASENAME + ".HDR";
  h.KEYFILE = h.BASENAME + ".KEY";
  h.QLBFILE = h.BASENAME + ".QLB";
  h.SRTFILE = h.BASENAME + ".SRT";
  h.IDXFILE = (h.IDXPATH.empty() ? h.DATAPATH : h.IDXPATH) + h.DBNAME + ".IDX";
}

std::string name_letters(const HANDOVER& h) {
  std::string out;
  for (const char c : h.LETTERS)
    if (static_cast<unsigned char>(c) < 128) out += c;
  return out;
}

std::string text_chars(const HANDOVER& h) { return h.LETTERS + h.DIGITS + h.PUNCTUATION + "/, \""; }

}  // namespace tc
