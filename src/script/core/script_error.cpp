/*
 * Turns failures into the interpreter's error state and hands them to the player as text.
 * zvq_SetError is the one place here that puts a context into the Error state, and the other
 * raising functions go through it. Result codes become script errors through tables, one for
 * player calls and one for module calls, with a shared table behind both. Raise first and attach
 * words or a value afterwards, because raising clears the text and replaces the value. The number
 * of the last report is kept outside the contexts, so they all share it.
 */
#include "script/core/script_error.h"

#include <algorithm>
#include <span>

#include "platform/resources/resources.h"
#include "script/core/vm_context.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

using enum ScriptError;

constexpr int kPositionMarkerText = 2407;
constexpr size_t kMaxMarkedSource = 1024;

struct ResultRow {
  uint32_t result;
  ScriptError error;
};

// clang-format off
constexpr ScriptError kWrongKindErrors[] = {
    IntegerExpected, NumberExpected, FloatExpected, StringExpected,  SymbolExpected, ObjectExpected,
    ListExpected,    RectExpected,   PointExpected, PictureExpected, ImageExpected,  WrongType, VectorExpected, ColorExpected,
};

// Codes of a value of the wrong kind that have no error of their own, whose error's text would not say what was
// wanted, with the words that say it.
struct WrongKindWords {
  uint32_t result;
  std::string_view words;
};
constexpr WrongKindWords kWrongKindWords[] = {
    {0x80040BB9, "Media expected"},
};

constexpr ResultRow kSharedResults[] = {
    {0x80040001, OperationFailed},        {0x80040006, FileNotFound},          {0x800407D6, CannotSetProperty},
    {0x800407D7, NoString},               {0x800407D8, ValueNotAllowed},       {0x800407D9, IntegerExpected},
    {0x800407DA, SymbolExpected},         {0x800407DB, FloatExpected},         {0x800407DC, StringExpected},
    {0x800407DD, PointExpected},          {0x800407DE, RectExpected},          {0x800407E0, NoArgumentsExpected},
    {0x800407E1, OneArgumentExpected},    {0x800407E2, TwoArgumentsExpected},  {0x800407E3, ThreeArgumentsExpected},
    {0x800407E4, FourArgumentsExpected},  {0x800407E5, WrongArgumentCount},    {0x800407EF, WrongType},
    {0x800407F0, ColorExpected},          {0x800407F1, AccessNotSupported},          {0x800407F2, ModuleValueExpected},
    {0x800407F4, WrongType},              {0x800407F5, VectorExpected},        {0x800407F6, TransformExpected},
    {0x800407F8, BadValue},               {0x80040BB8, MemberExpected},        {0x80040BD6, MediaNotReady},
    {0x80046002, ModuleAborted},          {0x80046004, IndexOutOfRange},       {0x80046006, ItemNotFound},
    {0x80046007, DuplicateName},          {0x80046008, InvalidOperation},      {0x80047100, WorldError},
};
// 0x800407DF is listed both here and for modules, with different errors: a player call gives
// MethodNotDefined, a module call HandlerNotDefined.
constexpr ResultRow kPlayerResults[] = {
    {0x80040013, OperationFailed},        {0x800407D3, NoSuchClass},        {0x800407D5, NoSuchProperty},
    {0x800407DF, MethodNotDefined},       {0x80040BBA, PictureExpected},       {0x80040BC5, BadMemberNumber},
    {0x80040BD5, ImageExpected},  {0x800412E0, MemberHasNoText},       {0x80046003, ObjectExpected},
};
constexpr ResultRow kModuleResults[] = {
    {0x80040002, OutOfMemory},            {0x80040014, ModuleNotImplemented},  {0x800407D0, FunctionNotDefined},
    {0x800407D1, FunctionNotDefined},     {0x800407D2, ModuleNotImplemented},  {0x800407DF, HandlerNotDefined},
    {0x800407F3, ModuleCallRefused},      {0x80046005, ModuleNotImplemented},  {0x80046009, OutOfMemory},
    {0x8004600A, ModuleNotImplemented},
};
// clang-format on

std::optional<ScriptError> errorOf(ZunResult result, std::span<const ResultRow> ownRows) {
  // The caller's own rows are searched first, so they win over a shared row with the same code.
  for (const auto rows : {ownRows, std::span<const ResultRow>(kSharedResults)}) {
    for (const ResultRow& row : rows) {
      if (row.result == static_cast<uint32_t>(result)) return row.error;
    }
  }
  return std::nullopt;
}

int lastErrorNumber = 0;

}  // namespace

void zvq_SetError(VmContext& vm, ScriptError error, const ScriptValue& offender) {
  // NoString never reaches `vm.error`, so a test for OutOfMemory covers both.
  vm.error = error == NoString ? OutOfMemory : error;
  // An out-of-memory failure names no offender, whatever the caller passed.
  vm.errorValue = vm.error == OutOfMemory ? ScriptValue() : offender;
  vm.errorText.clear();
  vm.errorReported = false;
  vm.runState = RunState::Error;
}

// Must follow zvq_SetError, which would wipe the text. It empties the value too, so a caller that
// wants both has to store the value again.
void zvq_SetErrorText(VmContext& vm, std::string text) {
  vm.errorText = std::move(text);
  vm.errorValue = {};
}

void zvq_RaiseError(VmContext& vm, ScriptError error) { zvq_SetError(vm, error, {}); }

void zvq_WrongTypeError(VmContext& vm, ValueTag wanted, const ScriptValue& offender) {
  switch (wanted) {
    case ValueTag::String: return zvq_SetError(vm, StringExpected, offender);
    case ValueTag::Object: return zvq_SetError(vm, ObjectExpected, offender);
    case ValueTag::Integer: return zvq_SetError(vm, IntegerExpected, offender);
    case ValueTag::Symbol: return zvq_SetError(vm, SymbolExpected, offender);
    default: return zvq_SetError(vm, WrongType, offender);
  }
}

void zvq_KeepErrorValue(VmContext& vm, const ScriptValue& offender) {
  // `vm.error` outlasts the run, so an old OutOfMemory must not block a new value: only one that
  // is still pending does.
  if (!vm.failed() || vm.error != OutOfMemory) vm.errorValue = offender;
}

void zvq_ClearError(VmContext& vm) {
  vm.error = General;
  // Other states, such as Return or Stop, are left as they are. The value and the text also stay
  // until something replaces them.
  if (vm.failed()) vm.runState = RunState::Running;
}

ZunResult val_ErrorAndResult(VmContext& vm, ZunResult result, const ScriptValue& offender) {
  zvq_KeepErrorValue(vm, offender);
  return result;
}

ScriptError zvq_ErrorFromResult(ZunResult result) {
  return result == kOk ? General : errorOf(result, kPlayerResults).value_or(UnknownResult);
}

bool zvq_IsWrongKindError(ScriptError error) {
  return std::ranges::find(kWrongKindErrors, error) != std::end(kWrongKindErrors);
}

bool zvq_RaiseWrongKindError(VmContext& vm, ZunResult result, const ScriptValue& given) {
  const ScriptError error = zvq_ErrorFromResult(result);
  const auto* words = std::ranges::find(kWrongKindWords, static_cast<uint32_t>(result), &WrongKindWords::result);
  const bool named = words != std::end(kWrongKindWords);
  // 0x800407D9 gives IntegerExpected, which is in the list, so it is raised. 0x80040BB9 is in no
  // result table and gives UnknownResult, but it has words, so it is raised too. 0x80046006 gives
  // ItemNotFound and returns false with the context untouched.
  if (!failed(result) || (!named && !zvq_IsWrongKindError(error))) return false;
  zvq_SetError(vm, error, given);
  if (named) {
    zvq_SetErrorText(vm, std::string(words->words));
    zvq_KeepErrorValue(vm, given);
  }
  return true;
}

ZunResult zvq_SetErrorFromModuleResult(VmContext& vm, ZunResult result, Symbol method) {
  if (const auto error = errorOf(result, kModuleResults)) {
    zvq_SetError(vm, *error, *error == ModuleAborted ? ScriptValue() : method);
  } else {
    // A code in neither table raises nothing: the method is only kept as the value, and the caller
    // judges the returned code.
    zvq_KeepErrorValue(vm, method);
  }
  return result;
}

int zvq_ReportError(VmContext& vm, const ErrorReport& report) {
  // Stored before the player is called, so code that runs during the report already reads this
  // number.
  lastErrorNumber = report.number;
  std::string source(report.sourceText);
  if (report.position >= 0) {
    const std::string marker = res_GetString(kPositionMarkerText);
    // The marker is left out when it would bring the text to 1024 bytes or more. A position past
    // the end is clamped, which puts the marker last.
    if (source.size() + marker.size() < kMaxMarkedSource) {
      source.insert(std::min<size_t>(report.position, source.size()), marker);
    }
  }
  // Without words of its own, error 12 of a run is read from string resource 2000 + 12 = 2012.
  const std::string message(report.message.empty() ? res_GetString(report.resourceBase + report.number)
                                                   : std::string(report.message));
  return plr_ReportErrorText(vm, report.script, message, source, report.additionalText, report.flag, report.number,
                             report.line);
}

int zvq_LastErrorNumber() { return lastErrorNumber; }

void zvq_SetLastErrorNumber(int number) { lastErrorNumber = number; }

}  // namespace ruvi
