// Derived file names of the current database.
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

}  // namespace tc
