// tc-sort: the index sorter, started by tc-main or tc-lbl; goes back to the program in RETURNPROG.
#include <cstdio>

#include "sort/sorter.h"
#include "ui/program-start.h"

int main() {
  using namespace tc;
  return run_program<SorterState, EndSorter>(
      "tc-sort", run_sorter, [](const HANDOVER& ho, int status) {
        if (status != 0)
          std::fprintf(stderr, "tc-sort: %s not found\n", return_program(ho.RETURNPROG).c_str());
      });
}
