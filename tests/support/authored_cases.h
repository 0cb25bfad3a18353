// Tables of statements for a new empty movie, and what they print.
#pragma once

#include <gtest/gtest.h>

#include "support/headless_player.h"
#include "support/script_cases.h"

namespace ruvi {

// Each statement list runs in a session of its own; a failed call prints "error" and the script error's number.
inline void expectAuthored(std::initializer_list<OutputCase> cases) {
  for (const OutputCase& test : cases) {
    EXPECT_EQ(replacingAll(authored(replacingAll(test.statements, ";", "\n")), "\n", " | "), test.output)
        << test.statements;
  }
}

}  // namespace ruvi
