// Placeholder until the design screens land.
#include "report/design.h"

namespace tc {

DesignEnd design_report(Ui&, ReportFormat&) { return DesignEnd::Menu; }

}  // namespace tc
