// Placeholder: saving and the index size.
#include "define/def.h"

namespace tc {

void save_definition(Ui&, DefState&) {}
void index_size(Ui&, DefState&) {}
bool index_size_offered(const HANDOVER& h) {
  return h.FT.IDXPTRSIZE == 2 || (h.FT.IDXPTRSIZE == 4 && h.RECCOUNT < 32768);
}

}  // namespace tc
