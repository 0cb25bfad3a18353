#include "pending/pending.h"

#include <set>

#include "platform/base/log.h"

namespace ruvi {

Pending pending(const char* function) {
  static std::set<const char*> logged;
  if (logged.insert(function).second) logLine("pending: {}", function);
  return {};
}

}  // namespace ruvi
