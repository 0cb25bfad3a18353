// Tables of script statements and what they print.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "support/script_runner.h"

namespace ruvi {

struct OutputCase {
  std::string statements;  // separated by semicolons
  std::string output;      // its lines separated by " | "
};

inline std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

inline void expectOutput(ScriptRunner& runner, const OutputCase& test) {
  EXPECT_EQ(replacingAll(runner.runStatements(replacingAll(test.statements, ";", "\n")), "\n", " | "), test.output)
      << test.statements;
}

// Each case runs on an interpreter of its own.
inline void expectOutputs(std::initializer_list<OutputCase> cases) {
  for (const OutputCase& test : cases) {
    ScriptRunner runner;
    expectOutput(runner, test);
  }
}

}  // namespace ruvi
