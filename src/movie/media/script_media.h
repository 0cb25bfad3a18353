// What a script member keeps besides its text and its code.
#pragma once

#include "platform/text/normalize.h"

namespace ruvi {

struct ScriptMemberData {
  static constexpr int32_t kScore = 1;
  static constexpr int32_t kMovie = 3;
  static constexpr int32_t kParent = 7;

  int32_t type = kMovie;
  // Of the linked file.
  LineEnd lineEnd = LineEnd::Detect;
  bool readOnly = false;
};

}  // namespace ruvi
