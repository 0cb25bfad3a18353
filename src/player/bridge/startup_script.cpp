#include "player/bridge/startup_script.h"

#include <algorithm>
#include <string>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/normalize.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/script_services.h"

namespace ruvi {

namespace {

// The name that the script's errors give it.
constexpr std::string_view kFileName = "ORMEL.INI";

}  // namespace

void evt_RunStartupScript(MovieScriptEnv& env) {
  PathRef path = path_GetBundleFolder();
  path_Append(path, kFileName);
  const std::optional<Bytes> bytes = file_Exists(path) ? file_ReadAll(path) : std::nullopt;
  if (!bytes || bytes->empty()) return;
  std::string text(asText(*bytes));
  // The file is brought to our encoding as any text file is: by its byte-order mark (which is no part of the script),
  // else as UTF-8 when it is valid UTF-8, else from the system encoding. The line ends are left to the rule below.
  LineEnd asStored = LineEnd::Lf;
  txt_NormalizeText(text, asStored, asStored);
  // A file that has carriage returns needs no line ends converted from there on.
  std::replace(text.begin(), std::ranges::find(text, '\r'), '\n', '\r');

  const int context = zvq_AddScriptContext(env.vm());
  const Ref<ScriptBlock> script =
      zvq_CompileText(env.vm(), context, text, {CompileKind::Startup, true, false, kFileName});
  if (!script) zvq_ForgetScriptContext(env.vm(), context);
  if (!zvq_ScriptIsEmpty(script.get())) evt_SendEventToScript(env.vm(), script.get(), ScriptEvent{});
}

}  // namespace ruvi
