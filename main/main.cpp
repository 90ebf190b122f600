// tc-main: the hub of the suite, started by the start-up program or by another program of the
// suite.
#include "main/ctc.h"
#include "ui/program-start.h"

int main() { return tc::run_program<tc::MainState, tc::EndProgram>("tc-main", tc::start); }
