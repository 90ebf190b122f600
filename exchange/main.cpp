// tc-exp: import, export and clone, started by tc-main's row 8.
#include "exchange/program.h"
#include "ui/program-start.h"

int main() {
  return tc::run_program<tc::ExpState, tc::EndExchange>("tc-exp", tc::run_exchange_program);
}
