// Placeholder until the run lands.
#include "report/run.h"

namespace tc {

PreparedReport prepare_report(const ReportFormat&, const FIELDTABLE&) { return {"Not ready", {}, 0}; }

ReportOutcome run_report(const ReportFormat&, const ReportRunInput&, ReportSink&,
                         const ReportProgressFn&) {
  ReportOutcome o;
  o.refusal = "Not ready";
  return o;
}

}  // namespace tc
