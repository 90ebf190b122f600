// Placeholder until printing the database format lands.
#include "main/printformat.h"

#include "ui/allsubs.h"

namespace tc {

void print_database_format(Ui& ui, MainState&) { error_beep(ui); }

}  // namespace tc
