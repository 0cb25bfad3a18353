// The message window, the globals, the clock and the machine.
#include <utility>

#include "platform/base/clock.h"
#include "platform/input/input_state.h"
#include "platform/resources/resources.h"
#include "platform/window/display.h"
#include "script/builtins/language_builtins.h"
#include "script/builtins/upcalls.h"
#include "script/collections/list.h"
#include "script/core/conversions.h"
#include "script/interpreter/variables.h"
#include "script/trace/format_out.h"
#include "script/upcalls.h"
#include "script/values/date.h"

namespace ruvi {
namespace {

constexpr int kGlobalsHeading = 2204;
constexpr int kLocalsHeading = 2207;
constexpr int kBeepMicroseconds = 167'000;

// The whole of every value, however long the line grows.
ScriptValue put(ScriptCall& call) {
  // The pieces are gathered into one line first and traced in a single call. Values are parted by
  // one space, so `put 1, 2` gives ` -- 1 2`.
  std::string line = " -- ";
  const TextSink append = [&line](std::string_view piece) {
    line += piece;
    return true;
  };
  for (int position = 1; position <= call.count(); ++position) {
    zvq_FormatOut(call.vm, append, position == 1 ? "%v" : " %v", call[position]);
  }
  // An error while a value is being formatted drops the whole line, so no half of it is shown.
  if (!call.failed()) zvq_TraceOut(&call.vm, "%p\n", line);
  return {};
}

ScriptValue showLocals(ScriptCall& call) {
  zvq_TraceOut(&call.vm, res_GetString(kLocalsHeading));
  // Variables of other kinds can be in this list, so each is tested and only the locals are
  // printed.
  for (const FrameVariable& variable : zvq_GetFrameVars(call.vm, 0)) {
    if (variable.kind == VarKind::Local)
      zvq_TraceOut(&call.vm, "%p = %v\n", sym_GetName(variable.name), variable.value);
  }
  return {};
}

ScriptValue showGlobals(ScriptCall& call) {
  // With three arguments or more nothing is printed, and the names come back as the result
  // instead.
  if (call.count() >= 3) return val_ListGlobalNames(call.vm);
  zvq_TraceOut(&call.vm, res_GetString(kGlobalsHeading));
  SymbolTable& globals = call.vm.globals.variables->properties;
  for (size_t position = 0; position < globals.size(); ++position) {
    const SymbolTable::Entry global = globals.entryAt(position);
    // A global that holds void is left out, so what clearGlobals has set to void no longer shows
    // up here.
    if (!global.value.isVoid()) zvq_TraceOut(&call.vm, "%p = %v\n", sym_GetName(global.symbol), global.value);
  }
  return {};
}

ScriptValue clearGlobals(ScriptCall& call) {
  // The global script is detached, with nothing in its place, before the values are cleared.
  plr_DetachGlobalScript(call.vm, nullptr);
  SymbolTable& globals = call.vm.globals.variables->properties;
  for (size_t position = 0; position < globals.size(); ++position) {
    const SymbolTable::Entry& global = globals.entryAt(position);
    // Values are set to void rather than taken out of the table. The version and globals that hold
    // native values stay as they are.
    if (global.symbol != sym::version && !global.value.isNative()) zvq_SetGlobal(call.vm, global.symbol, kVoid);
  }
  return {};
}

// A click ends the beeping, unless the button was down to begin with.
ScriptValue beep(ScriptCall& call) {
  const int64_t asked = call.integerOr(1, 1);
  if (call.failed()) return {};
  const bool wasDown = ui_IsMouseDown();
  // A negative count beeps once, as no argument does, and 0 not at all: `beep -3` sounds once.
  for (int64_t left = asked < 0 ? 1 : asked; left > 0; --left) {
    ui_Beep();
    time_Wait(kBeepMicroseconds);
    // Tested after the wait, so the first beep of a count above 0 always sounds, and an aborted
    // script does not sit through the rest.
    if ((!wasDown && ui_IsMouseDown()) || vm_ShouldAbort(call.vm)) break;
  }
  return {};
}

ScriptValue memorySize(ScriptCall&) {
  const auto bytes = mem_GetPhysicalMemory();
  // An integer of the language has 32 bits, so a larger size becomes a float: 4294967296 bytes is
  // above 2147483647 and gives 4294967296.0.
  return std::in_range<int32_t>(bytes) ? ScriptValue(bytes) : ScriptValue(static_cast<double>(bytes));
}

ScriptValue date(ScriptCall& call) { return call.count() > 0 ? bi_DateFromArgs(call) : bi_DateText(DateForm::Short); }

// Both `put` and `trace` run the same function, so a change to its output changes both.
constexpr BuiltinRecord kBuiltins[] = {
    {sym::put, put, "-"},
    {sym::trace, put, "-"},
    {sym::showLocals, showLocals, "-"},
    {sym::showGlobals, showGlobals, "-"},
    {sym::clearGlobals, clearGlobals, "-"},
    {sym::beep, beep, "-"},
    {sym::memorysize, memorySize, "x0"},
    {sym::freeBlock, [](ScriptCall&) -> ScriptValue { return mem_GetTotalMemory(); }, "d0"},
    {sym::freeBytes, [](ScriptCall&) -> ScriptValue { return mem_GetFreeMemory(); }, "d0"},
    {sym::date, date, "x"},
    {sym::time, [](ScriptCall&) { return bi_TimeText(DateForm::Short); }, "x0"},
    {sym::ticks, [](ScriptCall& call) -> ScriptValue { return plr_Ticks(call.vm); }, "d0"},
};

}  // namespace

void registerSystemBuiltins(VmGlobals& globals) { bi_Register(globals, kBuiltins); }

}  // namespace ruvi
