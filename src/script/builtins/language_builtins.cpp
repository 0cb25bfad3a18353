/*
 * Registers the language's groups of built-ins and answers the properties that are named by a
 * symbol alone. bi_VmProperty tries the table here first and hands a property that it does not
 * handle to plr_MovieProperty. The setters convert or check a value before they store it, so one
 * that fails leaves the old setting alone.
 */
#include "script/builtins/language_builtins.h"

#include "platform/system/random.h"
#include "script/builtins/upcalls.h"
#include "script/core/vocabulary.h"
#include "script/values/value_builtins.h"

namespace ruvi {
namespace {

// One flag for the whole process, unlike itemDelimiter, which belongs to a VmGlobals.
bool romanOrmel = false;

void setRomanOrmel(VmContext& vm, VmGlobals&, const ScriptValue& value) {
  if (const auto flag = val_ToIntegerOrError(vm, value)) romanOrmel = *flag != 0;
}

void setRandomSeed(VmContext& vm, VmGlobals&, const ScriptValue& value) {
  // The seed is narrowed to 32 bits, so higher bits have no effect.
  if (const auto seed = val_ToIntegerOrError(vm, value)) num_SetRandomSeed(static_cast<int32_t>(*seed));
}

ScriptValue getItemDelimiter(VmContext&, VmGlobals& globals) { return globals.itemDelimiter.bytes(); }

void setItemDelimiter(VmContext& vm, VmGlobals& globals, const ScriptValue& value) {
  if (val_CheckString(vm, value)) globals.itemDelimiter = TextDelimiter::firstOf(value.text());
}

constexpr PropertyRow<VmGlobals> kProperties[] = {
    {sym::romanOrmel, [](VmContext&, VmGlobals&) -> ScriptValue { return romanOrmel; }, &setRomanOrmel},
    {sym::randomSeed, [](VmContext&, VmGlobals&) -> ScriptValue { return num_GetRandomSeed(); }, &setRandomSeed},
    {sym::itemDelimiter, &getItemDelimiter, &setItemDelimiter},
    {sym::globals, [](VmContext&, VmGlobals& globals) -> ScriptValue { return globals.variables; }},
};

}  // namespace

void bi_RegisterLanguageBuiltins(VmGlobals& globals) {
  registerNumberBuiltins(globals);
  registerTextBuiltins(globals);
  registerTypeBuiltins(globals);
  registerControlBuiltins(globals);
  registerSystemBuiltins(globals);
  registerValueBuiltins(globals);
}

void bi_VmProperty(VmContext& vm, bool isSet, Symbol property, ScriptValue& value) {
  // The same value argument is the input of a write and the output of a read.
  const bool handled = isSet ? writeProperty(kProperties, vm.globals, vm, property, value, ReadOnly::Refused)
                             : readProperty(kProperties, vm.globals, vm, property, value);
  if (!handled) plr_MovieProperty(vm, isSet, property, value);
}

}  // namespace ruvi
