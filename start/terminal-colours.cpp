// How many colours the terminal reports, read from terminfo before any screen is opened.
#include <term.h>
#include <unistd.h>

#include "start/startup.h"

namespace tc {

int terminal_colour_count() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) return 0;
  const int colours = tigetnum("colors");
  del_curterm(cur_term);
  return colours < 0 ? 0 : colours;
}

}  // namespace tc
