// tc-srch: search and replace, search and delete, duplicates, started by Find Records' rows 3-6.
#include "bulk/program.h"
#include "ui/program-start.h"

int main() {
  return tc::run_program<tc::SrchState, tc::EndSearch>("tc-srch", tc::run_search_program);
}
