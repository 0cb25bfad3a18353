/*
 * Logs each calling function's name once per process, however often it runs.
 */
#include "pending/pending.h"

#include <set>

#include "platform/base/log.h"

namespace ruvi {

Pending pending(std::source_location where) {
  static std::set<const char*> logged;
  // The set compares pointers, not text; insert reports true only for a new one, so 100 calls from
  // one function log one line.
  if (logged.insert(where.function_name()).second) logLine("pending: {}", where.function_name());
  return {};
}

}  // namespace ruvi
