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

// As above, each list after the statements `setUp`.
inline void expectAuthored(const std::string& setUp, std::initializer_list<OutputCase> cases) {
  for (const OutputCase& test : cases) expectAuthored({{setUp + test.statements, test.output}});
}

// Each statement list must be refused as a value out of range ("error 61") and leave what `readBack` prints as it
// was. Every list runs in a session of its own after `setUp`; the three share what `globals` declares.
inline void expectRefusedUnchanged(const std::string& globals, const std::string& setUp, const std::string& readBack,
                                   std::initializer_list<std::string> refused, const ScriptTexts& texts = {}) {
  const auto run = [&](AuthoringSession& session, const std::string& statements) {
    return session.run(replacingAll("global " + globals + ";" + statements, ";", "\n"), texts);
  };
  for (const std::string& statements : refused) {
    AuthoringSession session;
    const std::string before = run(session, setUp + ";" + readBack);
    EXPECT_EQ(run(session, statements), "error 61") << statements;
    EXPECT_EQ(run(session, readBack), before) << statements;
  }
}

}  // namespace ruvi
