#include "player/bridge/alerts.h"

#include <fmt/core.h>

#include "movie/cast/cast_table.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/records/player_record.h"
#include "movie/trace_log.h"
#include "platform/base/log.h"
#include "platform/base/scoped_value.h"
#include "platform/engine/player_instance.h"
#include "platform/files/path_ref.h"
#include "platform/resources/resources.h"
#include "platform/text/text.h"
#include "platform/window/display.h"
#include "player/events/member_scripts.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/run.h"
#include "script/trace/script_env.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

constexpr int32_t kAlertTitleText = 1402;
constexpr int32_t kErrorTooLongText = 5007;
constexpr size_t kLongestAlert = 1024;
// An error's report, with the two line ends that join its parts, fits this.
constexpr size_t kLongestErrorReport = 512;
constexpr size_t kLongestErrorParts = kLongestErrorReport - 3;

// The movie whose statements a running script's frame holds: the one current when the frame was entered, which a
// tell block begun in it or above it has since replaced, so the one that the first such block began in.
const MovieRecord* movieOfFrame(VmContext& vm, const ScriptBlock& script) {
  for (auto frame = vm.frames.rbegin(); frame != vm.frames.rend(); ++frame) {
    if (frame->script.get() != &script) continue;
    for (const TellBlock& block : vm.tells) {
      if (block.mark > frame->base) return block.outer && block.outer->env ? block.outer->env->movie : nullptr;
    }
    break;
  }
  return envOf(vm)->movie;
}

// Names the movie that holds a script when it is not the stage's own, a movie in a window or in a sprite, whose
// castLib and member numbers would otherwise read as those of the stage's movie.
std::string movieOfOtherScript(const MovieScriptEnv& env, const MovieRecord& owner) {
  const PlayerInstance* stagePlayer = env.runtime->engineData->mainPlayer;
  if (!stagePlayer || !stagePlayer->context || stagePlayer->context->movie.get() == &owner) return "";
  const std::string file = path_GetLeafName(owner.path);
  return file.empty() ? "" : fmt::format(" of movie \"{}\"", file);
}

}  // namespace

std::string scr_NameOfScript(VmContext& vm, const ScriptBlock& script) {
  if (!script.heldBy.empty()) return script.heldBy;
  const MovieScriptEnv& env = *envOf(vm);
  const MemberRecord* member = mbr_FindMember(*env.runtime->player, memberOfWord(script.precedence));
  if (!member) return script.fileName.empty() ? "script" : script.fileName;
  // The castLib is named as the movie that holds the statement numbers it, when that movie lists it; a script that
  // another movie handed over is named as the current movie, or else the first movie that lists it, numbers it.
  const MovieRecord* owner = movieOfFrame(vm, script);
  if (!owner || mov_FindCastEntry(*owner, member->ref.castLib) <= 0) owner = env.movie;
  if (mov_FindCastEntry(*owner, member->ref.castLib) <= 0) {
    forEachMovie(*env.runtime->player, [&](const MovieRecord& movie) {
      if (owner == env.movie && mov_FindCastEntry(movie, member->ref.castLib) > 0) owner = &movie;
    });
  }
  const MovieMemberRef ref = plr_CastLibIdToPos(*owner, member->ref);
  const std::string_view name = mbr_GetName(*member);
  return fmt::format("member {} of castLib {}{}{}", ref.member, ref.castLib,
                     name.empty() ? "" : fmt::format(" \"{}\"", name), movieOfOtherScript(env, *owner));
}

namespace {

// Where a script read from a file stood when an error arose in another one that it called or made: the file and
// its line, as a further line of the report.
std::string fileCaller(VmContext& vm, const ScriptBlock* script) {
  for (auto frame = vm.frames.rbegin(); frame != vm.frames.rend(); ++frame) {
    if (frame->script && frame->script.get() != script && !frame->script->fileName.empty()) {
      return fmt::format("\n  from {}, line {}", frame->script->fileName, zvq_FrameLine(*frame) + 1);
    }
  }
  return {};
}

void noteFailure(const MovieScriptEnv& env) {
  if (const auto& note = env.runtime->engine->callbacks.noteFailure) note();
}

}  // namespace

int64_t vm_CallAlertHook(MovieScriptEnv& env, AlertKind kind, const ScriptValue& message, Symbol source) {
  const ScriptValue hook = env.runtime->alertHook;
  if (!hook.isObject() || env.runtime->inAlertHook) return 0;
  const ScopedValue guard(env.runtime->inAlertHook, true);
  const ScriptValue arguments[] = {res_GetString(kRunErrorTexts + static_cast<int32_t>(kind)), message, source};
  ScriptValue answer;
  evt_SendMessageToInstance(env.vm(), hook.object(), sym::alertHook, arguments, &answer);
  return answer.isInteger() ? answer.integer() : 0;
}

void vm_Alert(MovieScriptEnv& env, std::string_view message) {
  if (env.runtime->inAlert) return;
  const ScopedValue guard(env.runtime->inAlert, true);
  message = txt_Truncate(message, kLongestAlert);
  if (vm_CallAlertHook(env, AlertKind::RunError, message, sym::alert) == 0) scr_AlertWithArrow(env, message);
}

void scr_AlertWithArrow(MovieScriptEnv& env, std::string_view message, std::string_view title) {
  ui_ShowAlert(message, title.empty() ? res_GetString(kAlertTitleText) : title);
  env.mouseIsDown = false;
}

void showFailure(MovieScriptEnv& env, std::string_view message) {
  noteFailure(env);
  scr_AlertWithArrow(env, message);
}

void plr_ReportError(VmContext& vm, int resourceBase, int number) {
  MovieScriptEnv* env = envOf(vm);
  if (!env || resourceBase == 0) return;
  // The run that failed delivers an event of the movie whose context it is; a tell or a call that points it at the
  // movie of a window or of a sprite leaves that movie's own delivery alone.
  (vm.home->env ? vm.home->env : env)->abort = true;
  // No text follows for this one.
  if (resourceBase == kRunErrorTexts && ScriptError{number} == ScriptError::OutOfMemory) {
    noteFailure(*env);
    logLine("Script error {}: {}", number, res_GetString(resourceBase + number));
  }
}

int plr_ReportErrorText(VmContext& vm, ScriptBlock* script, std::string_view message, std::string_view sourceText,
                        std::string_view additionalText, bool, int number, int line) {
  MovieScriptEnv* env = envOf(vm);
  if (!env) return 0;
  const AlertKind kind = vm.failed() ? AlertKind::RunError : AlertKind::CompileError;
  const bool fits = message.size() + sourceText.size() + additionalText.size() <= kLongestErrorParts;
  const std::string summary = fits ? fmt::format("{}\n{}\n{}", message, sourceText, additionalText)
                                   : std::string(txt_Truncate(res_GetString(kErrorTooLongText), kLongestErrorReport));
  if (vm_CallAlertHook(*env, kind, summary, sym::script) != 0) return 0;

  std::string report = fmt::format("{} error {}: {}", vm.failed() ? "Script" : "Compile", number, message);
  if (!additionalText.empty()) report += fmt::format(": {}", additionalText);
  if (script) {
    report +=
        fmt::format("\n  in {}{}", scr_NameOfScript(vm, *script), line < 0 ? "" : fmt::format(", line {}", line + 1));
  }
  if (!sourceText.empty() && env->runtime->engine->fullErrorText) report += fmt::format("\n    {}", sourceText);
  if (script) report += fileCaller(vm, script);
  if (fits) {
    showFailure(*env, report);
  } else {
    // The log keeps what the alert cannot.
    logLine("{}", report);
    showFailure(*env, summary);
  }
  return 0;
}

TextSink plr_MessageWindowSink(VmContext& vm) {
  return [&vm](std::string_view text) {
    if (MovieScriptEnv* env = envOf(vm)) trace_WriteText(*env->runtime->player, text);
    return !zvq_CheckAbort(vm);
  };
}

// This player has no debugger.
RunState plr_DebuggerLine(VmContext&, RunState state, ScriptBlock&, int) { return state; }

}  // namespace ruvi
