// The fast forms for the elements of lists and the properties of objects.
#pragma once

#include "script/interpreter/fast_ops.h"
#include "script/values/vector.h"

namespace ruvi::fast {

template <class T>
RUVI_FAST T* objectOfKind(const ScriptValue& value, ObjectKind kind) {
  return value.isObject() && value.counted()->kind() == kind ? static_cast<T*>(value.counted()) : nullptr;
}

RUVI_FAST ListStorage* plainList(const ScriptValue& value) {
  return objectOfKind<ListStorage>(value, ObjectKind::PlainList);
}

RUVI_FAST ScriptValue* valueOfKey(const ScriptValue& object, Symbol key) {
  auto* list = objectOfKind<PropListStorage>(object, ObjectKind::PropList);
  if (!list || list->sorted) return nullptr;
  // The index answers only for longer lists; asking it about a short one costs more than reading the keys.
  if (list->pairs.size() >= SymbolKeyIndex::kFewestPairs) {
    if (const auto place = list->findSymbolKey(key))
      return *place < list->pairs.size() ? &list->pairs[*place].value : nullptr;
  }
  for (PropPair& pair : list->pairs) {
    if (!pair.key.isSymbol()) break;  // a string may match the symbol too
    if (pair.key.symbol() == key) return &pair.value;
  }
  return nullptr;
}

// `container[index]`, when it exists. Writing into a sorted list unsorts it, which is left to the list.
template <bool writing>
RUVI_FAST ScriptValue* elementOf(const ScriptValue& container, const ScriptValue& index) {
  if (!index.isInteger()) [[unlikely]]
    return index.isSymbol() ? valueOfKey(container, index.symbol()) : nullptr;
  ListStorage* list = plainList(container);
  const uint64_t position = static_cast<uint64_t>(index.integer()) - 1;
  return list && position < list->elements.size() && !(writing && list->sorted) ? &list->elements[position] : nullptr;
}

// Replaces the object on top of the stack by a value that it may own.
RUVI_FAST void replaceTop(Registers& r, const ScriptValue& value) { r.store(r.top[-1], value); }

RUVI_FAST bool doGetAt(Registers& r) {
  const ScriptValue* element = elementOf<false>(r.top[-2], r.top[-1]);
  if (!element) return false;
  --r.top;
  replaceTop(r, *element);
  return r.advance(2);
}

RUVI_FAST bool doGetAtVariables(Registers& r) {
  const ScriptValue* element = elementOf<false>(r.variable(0), r.variable(1));
  if (!element) return false;
  r.push(*element);
  return r.advance(4);
}

// The list methods answer 0, which a command leaves in `the result`.
RUVI_FAST bool endListCommand(Registers& r, int length) {
  r.store(r.vm.result, 0);
  return r.advance(length);
}

RUVI_FAST bool doSetAt(Registers& r) {
  ScriptValue* element = r.top[-1].isNone() ? nullptr : elementOf<true>(r.top[-3], r.top[-2]);
  if (!element) return false;
  r.store(*element, r.pop());
  --r.top;
  r.drop();
  return endListCommand(r, 2);
}

RUVI_FAST bool doSetAtVariables(Registers& r) {
  ScriptValue* element = elementOf<true>(r.variable(0), r.variable(1));
  if (!element) return false;
  const bool fromVariable = r.at[2].opcode == Opcode::GetLocal || r.at[2].opcode == Opcode::GetParam;
  r.store(*element, fromVariable ? r.variable(2) : r.at[2].constant);
  return endListCommand(r, 5);
}

RUVI_FAST bool doAppend(Registers& r) {
  ListStorage* list = r.top[-1].isNone() ? nullptr : plainList(r.top[-2]);
  if (!list || list->sorted || list->elements.size() == list->elements.capacity()) return false;
  list->elements.push_back(r.pop());
  r.drop();
  return endListCommand(r, 2);
}

RUVI_FAST bool doCount(Registers& r) {
  const ListStorage* list = plainList(r.top[-1]);
  if (!list) return false;
  replaceTop(r, list->elements.size());
  return r.advance(2);
}

// The head of `repeat with x in list`, whose list, count and position are on the stack.
RUVI_FAST bool doNextElement(Registers& r) {
  const ScriptValue& position = r.top[-1];
  if (!position.isInteger() || !r.top[-2].isInteger()) return false;
  if (position.integer() > r.top[-2].integer()) return r.jump(3);
  const ScriptValue* element = elementOf<false>(r.top[-3], position);
  if (!element) return false;
  r.store(r.variable(8), *element);
  return r.advance(9);
}

RUVI_FAST ScriptValue* propertyOf(const ScriptValue& object, const Instruction& named) {
  if (auto* instance = objectOfKind<ScriptInstance>(object, ObjectKind::Instance)) return findIn(instance, named);
  return valueOfKey(object, named.constant.symbol());
}

// A string read as `fileName` goes through the player first.
RUVI_FAST const ScriptValue* readableProperty(const ScriptValue& object, const Instruction& named) {
  return named.constant.symbol() == sym::fileName ? nullptr : propertyOf(object, named);
}

// A property of a value that is no object is the value given to the handler or built-in of the name: `text.length`.
RUVI_FAST bool answerByBuiltin(Registers& r) {
  const int32_t builtin =
      r.at->opcode == Opcode::GetObjProp && r.at->constant.symbol() != kNoSymbol ? boundBuiltin(r, r.at->operand) : -1;
  if (builtin < 0) return false;
  r.vm.interruptBudget -= kBudgetOfMessage;
  return callQuickly(r, builtin, 1, true) ? r.advance(1) : callBuiltin(r, 1, builtin, 1, true, true);
}

// The first read of `a.b.c` from an object that the fast forms do not read, which may take the chain at once.
RUVI_FAST bool readChain(Registers& r) {
  if (r.top[-1].counted()->kind() != ObjectKind::Other) return false;
  r.frame->next = r.at + 1;
  r.vm.stack.top = r.top;
  if (!readPropertyChain(r.vm, *r.at)) return false;
  if (r.vm.runState != RunState::Running || isStepping(r.vm)) [[unlikely]] {
    r.at = &kCallEnded;
    return false;
  }
  r.load();
  return true;
}

// `v.x`, `v.y` or `v.z` of a vector.
RUVI_FAST const float* vectorComponent(const ScriptValue& object, Symbol name) {
  ScriptVector* vector = val_ToVector(object);
  if (!vector) return nullptr;
  return name == sym::x ? &vector->x : name == sym::y ? &vector->y : name == sym::z ? &vector->z : nullptr;
}

RUVI_FAST bool doGetObjectProperty(Registers& r) {
  if (const ScriptValue* value = readableProperty(r.top[-1], *r.at)) {
    replaceTop(r, *value);
  } else if (const ListStorage* list = plainList(r.top[-1]); list && r.at->constant.symbol() == sym::count) {
    replaceTop(r, list->elements.size());
  } else if (!r.top[-1].isObject()) {
    return answerByBuiltin(r);
  } else if (r.at->link > 1) {
    return readChain(r);
  } else if (const float* component = vectorComponent(r.top[-1], r.at->constant.symbol())) {
    replaceTop(r, *component);
  } else {
    return false;
  }
  return r.advance(1);
}

RUVI_FAST bool doGetVariableProperty(Registers& r) {
  const ScriptValue* value = readableProperty(r.variable(0), r.at[1]);
  if (!value) return false;
  r.push(*value);
  return r.advance(2);
}

RUVI_FAST bool doSetObjectProperty(Registers& r) {
  ScriptValue* slot = r.top[-1].isNone() ? nullptr : propertyOf(r.top[-2], *r.at);
  if (!slot) return false;
  r.store(*slot, r.pop());
  r.drop();
  return r.advance(1);
}

// `object.name[i]` and `object.name.count` are messages to the object first. This finds the property of one that is
// sure to decline them.
inline const ScriptValue* chainedProperty(const ScriptValue& object, const ScriptValue& name, const Instruction& call) {
  if (!name.isSymbol()) return nullptr;
  auto* instance = objectOfKind<ScriptInstance>(object, ObjectKind::Instance);
  if (!instance) return valueOfKey(object, name.symbol());
  const bool declines =
      instance->script() && zvq_HandlerIndex(*instance->script(), call.constant.symbol()) < 0 && !instance->ancestor();
  return declines ? instance->properties.find(name.symbol(), call.hint) : nullptr;
}

// `text.char[i]`
RUVI_FAST bool getCharacter(Registers& r) {
  const ScriptValue& text = r.top[-3];
  const uint64_t position = static_cast<uint64_t>(r.top[-1].integer()) - 1;
  if (!r.top[-1].isInteger() || !r.top[-2].identical(sym::char_) || r.at[1].constant.symbol() != sym::getProp)
    return false;
  if (position >= text.text().size() || !text.isAsciiString()) return false;
  r.top -= 2;
  r.store(r.top[-1], r.vm.globals.asciiCharacters[static_cast<unsigned char>(text.text()[position])]);
  return r.advance(2);
}

RUVI_FAST bool doGetPropertyAt(Registers& r) {
  if (r.top[-3].isString()) return getCharacter(r);
  const ScriptValue* property = chainedProperty(r.top[-3], r.top[-2], r.at[1]);
  const ScriptValue* element = property ? elementOf<false>(*property, r.top[-1]) : nullptr;
  if (!element) return false;
  r.top -= 2;
  replaceTop(r, *element);
  return r.advance(2);
}

RUVI_FAST bool doSetPropertyAt(Registers& r) {
  const ScriptValue* property = r.top[-1].isNone() ? nullptr : chainedProperty(r.top[-4], r.top[-3], r.at[1]);
  ScriptValue* element = property ? elementOf<true>(*property, r.top[-2]) : nullptr;
  if (!element) return false;
  r.store(*element, r.pop());
  r.top -= 2;
  r.drop();
  return endListCommand(r, 2);
}

RUVI_FAST bool doCountProperty(Registers& r) {
  const ScriptValue* property = r.vm.dotSyntax() ? chainedProperty(r.top[-2], r.top[-1], r.at[1]) : nullptr;
  const ListStorage* list = property ? plainList(*property) : nullptr;
  if (!list) return false;
  --r.top;
  replaceTop(r, list->elements.size());
  return r.advance(2);
}

}  // namespace ruvi::fast
