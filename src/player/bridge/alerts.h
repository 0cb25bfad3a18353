// Alerts, script error reports, and the alertHook that may take either.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// Each is also the number of its title among the run-time error texts.
enum class AlertKind : int32_t {
  FileError = 98,
  MovieNotFound = 99,
  CompileError = 100,
  RunError = 101,
  NotImplemented = 113
};

// The hook's answer; 0, which leaves the alert to the player, when there is no hook.
int64_t vm_CallAlertHook(MovieScriptEnv& env, AlertKind kind, const ScriptValue& message, Symbol source);
void vm_Alert(MovieScriptEnv& env, std::string_view message);
// Without a title it has the player's.
void scr_AlertWithArrow(MovieScriptEnv& env, std::string_view message, std::string_view title = {});
// Shows the alert, and makes the run count as failed.
void showFailure(MovieScriptEnv& env, std::string_view message);
// As an error report names the script: "member 2 of castLib 1", with the member's name when it has one.
std::string scr_NameOfScript(VmContext& vm, const ScriptBlock& script);

}  // namespace ruvi
