#include "player/bridge/startup_script.h"

#include <algorithm>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/script_services.h"

namespace ruvi {

void evt_RunStartupScript(MovieScriptEnv& env) {
  PathRef path = path_GetBundleFolder();
  path_Append(path, "ORMEL.INI");
  auto text = file_Exists(path) ? file_ReadAll(path) : std::nullopt;
  if (!text || text->empty()) return;
  // A file that has carriage returns needs no line ends converted from there on.
  std::replace(text->begin(), std::ranges::find(*text, '\r'), uint8_t{'\n'}, uint8_t{'\r'});

  const int context = zvq_AddScriptContext(env.vm());
  const Ref<ScriptBlock> script = zvq_CompileText(env.vm(), context, asText(*text), {CompileKind::Startup, true});
  if (!script) zvq_ForgetScriptContext(env.vm(), context);
  if (!zvq_ScriptIsEmpty(script.get())) evt_SendEventToScript(env.vm(), script.get(), ScriptEvent{});
}

}  // namespace ruvi
