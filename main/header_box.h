// Reading a database's header file in TC-MAIN, with the message box for a header it cannot use.
#pragma once

#include <string>

#include "common/fieldtable.h"
#include "ui/ui.h"

namespace tc {

// Shows the header format message in its box and waits for a key.
void header_format_error_box(Ui& ui);

// Reads the header at host_path; on a format error shows the box and returns false (the table
// must then not be used). File failures throw TcError for the error trap.
bool read_header_checked(Ui& ui, const std::string& host_path, FIELDTABLE& ft);

}  // namespace tc
