// Compiles and runs scripts on an interpreter with no movie, and collects what they print.
//
// Sources use \n for line ends. In the output each `put` is a line, without its " -- "; a failure adds the line
// "error 7" or "compile error 26"; the last line has no line end. So runStatements("put 1 + 2") is "3".
#pragma once

#include <string>
#include <string_view>

#include "script/core/vm_context.h"

namespace ruvi {

class ScriptRunner {
 public:
  ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;
  ~ScriptRunner();

  VmContext& vm() { return *link_.vm; }

  // Null when it does not compile.
  Ref<ScriptBlock> compile(std::string_view source, uint32_t flags = kScriptMovie | kScriptKeepsSource);

  // Makes a script that is no movie script the value of a global, for `gName.new()`.
  void defineClass(std::string_view globalName, std::string_view source);

  // These return the output since it was last taken.
  std::string call(std::string_view handler);
  std::string run(std::string_view script);  // calls its handler `main`
  std::string runStatements(std::string_view statements);
  std::string takeOutput();

 private:
  VmGlobals globals_;
  ScriptEnvLink link_;
  std::string output_;
};

// Each on an interpreter of its own.
std::string runScript(std::string_view script);
std::string runStatements(std::string_view statements);
std::string printed(std::string_view expression);  // what `put expression` shows

}  // namespace ruvi
