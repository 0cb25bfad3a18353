// What kind of value is this?
#include "script/builtins/language_builtins.h"
#include "script/compiler/lexer.h"
#include "script/core/vocabulary.h"
#include "script/image/upcalls.h"

namespace ruvi {
namespace {

// The tag is a template argument, so each predicate in the table is a function of its own. The
// match is exact: an integer is no float here.
template <ValueTag tag>
ScriptValue bi_TagTest(ScriptCall& call) {
  return call[1].tag() == tag;
}

template <Symbol ilk>
ScriptValue bi_IlkTest(ScriptCall& call) {
  // The object test must come first, as only an object can be asked for its ilk. Other values
  // answer false without an error.
  return call[1].isObject() && call[1].object()->ilk(call.vm) == ilk;
}

// A list of a movie playing in a window or a sprite, read from here, is a list too.
ScriptValue isList(ScriptCall& call) {
  // Proxies may be nested, so they are opened until a value has no inner one. The pointer avoids a
  // copy at each step.
  const ScriptValue* value = &call[1];
  while (const ScriptValue* inner = obj_ProxyInner(*value)) value = inner;
  return value->as<ListStorage>() || value->as<PropListStorage>();
}

ScriptValue factory(ScriptCall& call) {
  ScriptValue name = call[1];
  // This compares the order of symbols: those up to and including `sprite` answer 0 without a
  // lookup, so moving symbols across that point changes which names are refused.
  if (!ocmp_StringToSymbol(call.vm, name) || name.symbol() <= sym::sprite) return 0;
  const ScriptValue* entry = call.vm.globals.methodObjects.find(name.symbol());
  return entry && entry->isNative() ? *entry : ScriptValue(0);
}

constexpr BuiltinRecord kBuiltins[] = {
    {sym::void_, [](ScriptCall&) { return kVoid; }, "x0"},
    {sym::ilk, bi_Ilk, "x"},
    {sym::integerp, bi_TagTest<ValueTag::Integer>, "x1"},
    {sym::stringp, bi_TagTest<ValueTag::String>, "x1"},
    {sym::floatp, bi_TagTest<ValueTag::Float>, "x1"},
    {sym::symbolp, bi_TagTest<ValueTag::Symbol>, "x1"},
    {sym::voidp, bi_TagTest<ValueTag::Void>, "x1"},
    {sym::objectp, [](ScriptCall& call) -> ScriptValue { return call[1].isObject() || call[1].isNative(); }, "x1"},
    {sym::picturep, bi_IlkTest<sym::picture>, "x1"},
    {sym::vectorp, bi_IlkTest<sym::vector>, "x1"},
    {sym::listp, isList, "x1"},
    {sym::factory, factory, "x1"},
};

}  // namespace

void registerTypeBuiltins(VmGlobals& globals) { bi_Register(globals, kBuiltins); }

}  // namespace ruvi
