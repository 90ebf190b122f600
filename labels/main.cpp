// tc-lbl: the mailing-label program, started by tc-main (and by tc-sort on its way back).
#include "labels/lbl.h"
#include "ui/program-start.h"

int main() { return tc::run_program<tc::LblState, tc::EndLabels>("tc-lbl", tc::run_label_program); }
