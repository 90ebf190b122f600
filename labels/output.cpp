// Where a run's output goes: the printer job, the disk file, the screen.
#include "labels/lbl.h"

namespace tc {

struct LabelOutput::Impl {};

LabelOutput::LabelOutput(Ui&, LblState&, OutDest, bool) : impl_(std::make_unique<Impl>()) {}
LabelOutput::~LabelOutput() = default;
void LabelOutput::open() {}
void LabelOutput::line(const std::string&) {}
void LabelOutput::setup_string(const std::string&) {}
void LabelOutput::close() {}

void send_setup_strings(Ui&, LblState&, LabelOutput&) {}

}  // namespace tc
