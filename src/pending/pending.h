// Placeholders for functions whose owner is not written yet: each logs its name once, and fails.
#pragma once

#include <source_location>
#include <type_traits>

#include "platform/base/result.h"

namespace ruvi {

struct Pending {
  template <class T>
  requires std::is_default_constructible_v<T> &&(!std::is_same_v<T, std::nullptr_t>)operator T() const { return T{}; }
};

Pending pending(std::source_location where = std::source_location::current());

inline ZunResult pendingResult(std::source_location where = std::source_location::current()) {
  pending(where);
  return kErrNotImplemented;
}

}  // namespace ruvi
