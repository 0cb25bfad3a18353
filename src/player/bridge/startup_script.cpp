#include "player/bridge/startup_script.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/normalize.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/script_services.h"

namespace ruvi {
namespace {

// Editors often begin a text file with a byte-order mark. It tells the file's encoding and is no part of the script.
bool startsWithByteOrderMark(std::string_view text) {
  constexpr std::string_view kMarks[] = {"\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE"};
  return std::ranges::any_of(kMarks, [&](std::string_view mark) { return text.starts_with(mark); });
}

}  // namespace

void evt_RunStartupScript(MovieScriptEnv& env) {
  PathRef path = path_GetBundleFolder();
  path_Append(path, "ORMEL.INI");
  const std::optional<Bytes> bytes = file_Exists(path) ? file_ReadAll(path) : std::nullopt;
  if (!bytes || bytes->empty()) return;
  std::string text(asText(*bytes));
  // Only the encoding is taken from the mark; the line ends are left to the rule below.
  if (LineEnd asStored = LineEnd::Lf; startsWithByteOrderMark(text)) txt_NormalizeText(text, asStored, asStored);
  // A file that has carriage returns needs no line ends converted from there on.
  std::replace(text.begin(), std::ranges::find(text, '\r'), '\n', '\r');

  const int context = zvq_AddScriptContext(env.vm());
  const Ref<ScriptBlock> script = zvq_CompileText(env.vm(), context, text, {CompileKind::Startup, true});
  if (!script) zvq_ForgetScriptContext(env.vm(), context);
  if (!zvq_ScriptIsEmpty(script.get())) evt_SendEventToScript(env.vm(), script.get(), ScriptEvent{});
}

}  // namespace ruvi
