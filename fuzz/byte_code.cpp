// Runs the input as the code of a handler that has arguments, locals, literals and names to refer to.
#include <algorithm>

#include "script/interpreter/invoke.h"
#include "support/script_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ruvi;
  ScriptRunner runner;
  const auto script = runner.compile(
      "property ancestor\non idle me, b\nx = [\"a,b c\", 0.1]\ny = x.count\nx.append(x[1])\nx[1] = y\nreturn x\nend\n"
      "on other a\nreturn a\nend");
  // Without backward jumps only recursion repeats code, and that has its limit.
  std::vector<uint8_t>& code = script->handlers[0].code;
  code.assign(data, data + size);
  std::ranges::replace_if(
      code, [](uint8_t byte) { return (byte & 0x3F) == 0x14 && byte > 0x40; }, 0x53);
  const ScriptValue arguments[] = {val_NewScriptInstance(runner.vm(), *script), "text", 3};
  zvq_SendToObject(runner.vm(), arguments[0].object(), sym::idle, arguments);
  return 0;
}
