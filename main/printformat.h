// Print database format: the field list of the database printed on LPT1.
#pragma once

#include <string>

#include "ui/ui.h"

namespace tc {

struct MainState;

// Maintenance row 5: asks for the printer, then sends the listing of the field table to LPT1 as
// one print job. Esc at the question prints nothing; a sink that fails goes to the error trap.
void print_database_format(Ui& ui, MainState& st);

// Sends one line to parallel port `port` (0..2): its characters, a carriage return and, unless
// PRNAUTOLF, a line feed.
void send_printer_line(Ui& ui, const std::string& line, int port);

}  // namespace tc
