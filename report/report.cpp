#include "report/report.h"

namespace tc {

const char* total_kind_name(TotalKind k) {
  switch (k) {
    case TotalKind::Sum:
      return "Sum";
    case TotalKind::Average:
      return "Average";
    case TotalKind::Count:
      return "Count";
    case TotalKind::Lowest:
      return "Lowest";
    case TotalKind::Highest:
      return "Highest";
    case TotalKind::None:
      break;
  }
  return "";
}

}  // namespace tc
