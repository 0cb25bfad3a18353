// Arbitrary bytes compiled as scripts of each kind. What compiles must also survive being stored and read back.
#include <cstdlib>

#include "script/compiler/compile.h"
#include "script/stored/script_chunks.h"
#include "script/stored/stored_versions.h"
#include "support/script_runner.h"

// Compiles the same text once per set of options, using one runner kept across inputs. Each script
// that can be written is read into a new block, and a failed read aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ruvi;
  const CompileOptions kinds[] = {
      {sym::on, kScriptMovie},
      {sym::on, kScriptLeadingHandler | kScriptFreeNamesAreGlobal | kScriptQuiet},
      {kNoSymbol, kScriptExpression | kScriptFreeNamesByName},
  };
  static ScriptRunner runner;
  for (const CompileOptions& kind : kinds) {
    const auto script = ocmp_Compile(runner.vm(), asText({data, size}), kind).script;
    // Text that does not compile gives no script and is skipped, as is a script the writer returns
    // nothing for.
    const auto stored = script ? lcontext_WriteScript(*script) : std::nullopt;
    if (stored &&
        lcontext_ReadScript(runner.vm(), *stored, *makeRef<ScriptBlock>(runner.vm()), kScriptVersionUtf8) != 0) {
      std::abort();
    }
  }
  runner.takeOutput();
  // The runner outlives this input, so values left in globals would otherwise carry over.
  runner.vm().globals.releaseValues();
  return 0;
}
