/*
 * Runs script text on an interpreter without a movie and gathers what it prints in one string. The
 * constructor hooks the message window and both error reporters, so failures arrive among the
 * printed lines. Running a script compiles it, calls its handler and ends in takeOutput, which
 * empties the string; a result therefore also holds whatever was printed since the last take.
 */
#include "support/script_runner.h"

#include <fmt/format.h>

#include <algorithm>

#include "script/compiler/compile.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/variables.h"
#include "script/trace/format_out.h"
#include "script/trace/script_env.h"

namespace ruvi {
namespace {

constexpr std::string_view kPutPrefix = " -- ";

bool printCompileError(VmContext& vm, ScriptBlock& script, const LexerState&, CompileError error) {
  if (script.hasFlag(kScriptQuiet)) return false;
  zvq_TraceOut(&vm, "compile error %d\n", static_cast<int>(error));
  return true;
}

void printRunError(VmContext& vm) {
  const ScriptBlock* script = vm.runningScript();
  // With no script running, the error is still printed, unless it is the general one.
  if (vm.error == ScriptError::General || (script && script->hasFlag(kScriptQuiet))) return;
  zvq_TraceOut(&vm, "error %d\n", static_cast<int>(vm.error));
}

}  // namespace

ScriptRunner::ScriptRunner() {
  zvq_NewVmGlobals(globals_);
  globals_.reportCompileError = printCompileError;
  globals_.reportRunError = printRunError;
  // The callback keeps this object's address, which is one reason the runner must not be copied.
  globals_.messageWindow = [this](std::string_view text) {
    output_ += text.starts_with(kPutPrefix) ? text.substr(kPutPrefix.size()) : text;
    return true;
  };
  zvq_NewScriptEnv(link_, globals_, nullptr);
}

ScriptRunner::~ScriptRunner() {
  // vm() reads the context out of the link, so this must come before the link is disposed of.
  zvq_ReleaseScriptEnvData(vm());
  zvq_DisposeScriptEnv(link_);
}

Ref<ScriptBlock> ScriptRunner::compile(std::string_view source, uint32_t flags) {
  std::string text(source);
  std::ranges::replace(text, '\n', '\r');
  return ocmp_Compile(vm(), text, {.flags = flags}).script;
}

void ScriptRunner::defineClass(std::string_view globalName, std::string_view source) {
  // Passing this flag alone leaves out kScriptMovie, which compile sets by default. A source that
  // does not compile stores null.
  zvq_SetGlobal(vm(), sym_NameStoreFind(globalName), compile(source, kScriptKeepsSource));
}

std::string ScriptRunner::call(std::string_view handler) {
  zvq_CallCastLibHandler(vm(), vm().castLib().index + 1, sym_NameStoreFind(handler), {});
  return takeOutput();
}

// After a failed compile no handler is called, and the output is what the compiler reported.
std::string ScriptRunner::run(std::string_view script) { return compile(script) ? call("main") : takeOutput(); }

std::string ScriptRunner::runStatements(std::string_view statements) {
  return run(fmt::format("on main\n{}\nend", statements));
}

std::string ScriptRunner::takeOutput() {
  std::string output = std::exchange(output_, {});
  // Undoes the line ends that compile put in, then drops one at the end: "1\r2\r" becomes "1\n2".
  std::ranges::replace(output, '\r', '\n');
  if (output.ends_with('\n')) output.pop_back();
  return output;
}

std::string runScript(std::string_view script) { return ScriptRunner().run(script); }
std::string runStatements(std::string_view statements) { return ScriptRunner().runStatements(statements); }
std::string printed(std::string_view expression) { return runStatements(fmt::format("put {}", expression)); }

}  // namespace ruvi
