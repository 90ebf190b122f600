// tc-def: the definition program, started by tc-main to define or change a database.
#include "define/def.h"
#include "ui/program-start.h"

int main() {
  return tc::run_program<tc::DefState, tc::EndDefinition>("tc-def", tc::run_definition);
}
