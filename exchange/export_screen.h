// tc-exp's export: the options screen, the choice of records and file, the run with its progress
// box and the summary. The run itself is run_export's.
#pragma once

#include <string>
#include <vector>

#include "common/fieldtable.h"
#include "exchange/encoding.h"
#include "exchange/export.h"
#include "exchange/values.h"
#include "ui/ui.h"

namespace tc {

// What the user chose for an export, kept for the next one during the session.
struct ExportChoices {
  ExportFormat format = ExportFormat::Csv;
  bool header_row = true;
  OutputEncoding encoding = OutputEncoding::Utf8;
  DateStyle dates = DateStyle::AsStored;
  NumberStyle numbers = NumberStyle::AsStored;
  std::string fields = "ALL";    // as typed
  std::string criteria = "ALL";  // Record Selection's line
  std::string file;              // the name typed last, offered again for the same format
  ExportFormat file_format = ExportFormat::Csv;
};

struct FieldList {
  std::vector<int> fields;  // in the order wanted; empty: every field
  std::string refusal;      // why the text was refused; empty when accepted
};

// "ALL" (or nothing) for every field, else field numbers and names (without regard to case)
// separated by commas. A number out of range, an unknown name, an empty item or a field named
// twice (a column twice is no use to a spreadsheet and breaks a table) is refused.
FieldList parse_field_list(const FIELDTABLE& ft, const std::string& text);

// The "Export Records" screen: edits a copy of c and stores it back on F10; false on Esc.
bool export_options(Ui& ui, ExportChoices& c);

}  // namespace tc
