// Arbitrary bytes read as each kind of stored-script chunk, in each layout.
#include "script/stored/script_chunks.h"
#include "script/stored/stored_versions.h"
#include "support/script_runner.h"

// Reads the chunk as names once, then as a context and as a script for each version, into fresh
// objects so no version sees another's leftovers. A script is written back only if its read
// returned 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ruvi;
  const ByteSpan chunk(data, size);
  static ScriptRunner runner;
  lcontext_ReadNames(chunk);
  for (const int version : {kScriptVersionCastLibs - 1, kScriptVersionCastLibs, kScriptVersionUtf8}) {
    ScriptContext context;
    lcontext_ReadContext(chunk, context, version);
    const auto script = makeRef<ScriptBlock>(runner.vm());
    if (lcontext_ReadScript(runner.vm(), chunk, *script, version) == 0) lcontext_WriteScript(*script);
  }
  runner.takeOutput();
  return 0;
}
