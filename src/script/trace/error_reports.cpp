/*
 * Gathers the source line, position and value that belong to an error and hands them to the
 * player. Both kinds of error go first to plr_ReportError, with a text table and a number, and
 * then, if the case calls for it, to zvq_ReportError with the details. A compile error cuts its
 * line out of the lexer's text; a run-time error finds it again by number through
 * scriptSourceLine. kScriptQuiet silences a script, except for ScriptError::General.
 */
#include "script/trace/error_reports.h"

#include <utility>

#include "script/core/conversions.h"
#include "script/core/vm_context.h"
#include "script/interpreter/run.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

constexpr int kGoOnCompiling = 2;  // an answer of the player's report

int ocmp_ReportErrorLine(VmContext& vm, ScriptBlock& script, const LexerState& lexer, CompileError error) {
  // The search stops before the lexer's position, so an error noticed at a carriage return belongs
  // to the line it ends. In "a\rbc" with position 3 the line starts at 2 and the reported position
  // is 1.
  const size_t lineEndBefore = lexer.source.substr(0, lexer.position).rfind('\r');
  size_t start = lineEndBefore == std::string_view::npos ? 0 : lineEndBefore + 1;
  // In a text with CR LF line ends the line feed ends the line before, though the lexer reads it as a space.
  if (start < lexer.position && lexer.source[start] == '\n') ++start;
  return zvq_ReportError(vm, {.script = &script,
                              .resourceBase = kCompileErrorTexts,
                              .number = static_cast<int>(error),
                              .sourceText = lexer.source.substr(start, ocmp_LineEndPosition(lexer) - start),
                              .position = static_cast<int>(lexer.position - start),
                              .additionalText = {},
                              .line = lexer.line});
}

// Writing a value stops at a pending error, and may raise another: neither must touch the one being reported.
std::string errorValueText(VmContext& vm) {
  // The value is used up by this report: unlike the three fields saved below, it is not put back.
  const ScriptValue value = std::exchange(vm.errorValue, {});
  if (value.isNone()) return {};
  const ScriptError error = vm.error;
  const bool reported = vm.errorReported;
  const RunState state = std::exchange(vm.runState, RunState::Running);
  std::string text = val_LiteralText(vm, value);
  vm.error = error;
  vm.errorReported = reported;
  vm.runState = state;
  return text;
}

}  // namespace

std::string scriptSourceLine(VmContext& vm, const ScriptBlock& script, int line) {
  // Text kept with the script takes precedence over that of the cast member.
  const auto source = script.source ? script.source : plr_GetScriptMemberText(vm, script.precedence);
  if (!source || line < 0) return {};
  LexerState lexer = ocmp_OpenSourceText(*source, lexerOptionsOf(vm));
  return ocmp_SeekLine(lexer, line) ? ocmp_ReadRestOfLine(lexer) : std::string();
}

bool zvq_ReportCompileError(VmContext& vm, ScriptBlock& script, const LexerState& lexer, CompileError error) {
  if (script.hasFlag(kScriptQuiet)) return false;
  plr_ReportError(vm, kCompileErrorTexts, static_cast<int>(error));
  // Any answer but kGoOnCompiling gives true.
  return ocmp_ReportErrorLine(vm, script, lexer, error) != kGoOnCompiling;
}

void zvq_ReportRunError(VmContext& vm) {
  const ScriptError error = vm.error;
  // Handled before the script is looked at, so the quiet flag has no say here.
  if (error == ScriptError::General) return plr_ReportError(vm, 0, 0);
  ScriptBlock* script = vm.runningScript();
  if (script && script->hasFlag(kScriptQuiet)) return;
  plr_ReportError(vm, kRunErrorTexts, static_cast<int>(error));
  // These three get the first report only, without line or value.
  if (error == ScriptError::Interrupted || error == ScriptError::OutOfMemory || error == ScriptError::Silent) return;
  // Without a running script there is no line text to show, so the details go out only while the
  // debugger is active.
  if (!script && !vm.debuggerActive) return;

  const int line = zvq_CurrentLine(vm);
  const std::string valueText = errorValueText(vm);
  const std::string lineText = script ? scriptSourceLine(vm, *script, line) : std::string();
  zvq_ReportError(vm, {.script = script,
                       .number = static_cast<int>(error),
                       .sourceText = lineText,
                       .additionalText = valueText,
                       .line = line,
                       .message = vm.errorText});
}

}  // namespace ruvi
