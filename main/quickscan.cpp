// Placeholder until the quick scan lands.
#include "main/quickscan.h"

#include "main/ctc.h"

namespace tc {

Place quick_scan(Ui&, MainState&) { return Place::MainMenu; }

}  // namespace tc
