/*
 * Answers what the rest of the engine asks of a compiled script: which handler has a name, which
 * source line a code byte came from, how large the script is. Handler names are resolved through
 * the context slot's name table, and the lookup map is filled once, at the first question, so
 * handlers and names must be in place by then. Destroying a script takes it out of its context.
 */
#include "script/core/script_block.h"

#include "script/core/script_context.h"
#include "script/core/script_instance.h"
#include "script/core/vm_context.h"

namespace ruvi {

int zvq_LineOfOffset(const HandlerRecord& handler, size_t offset) {
  constexpr uint8_t kTwoBytes = 0x80;
  const std::vector<uint8_t>& table = handler.lineTable;
  int64_t line = handler.firstLine;
  for (size_t i = 0; i < table.size(); ++i, ++line) {
    size_t length = table[i];
    if (length >= kTwoBytes && i + 1 < table.size()) length = (length - kTwoBytes) << 8 | table[++i];
    if (length > offset) break;
    offset -= length;
  }
  return static_cast<int>(line);
}

ScriptBlock::ScriptBlock(VmContext& vm) : ContainerObject(vm.globals.roots, ObjectKind::Script) {}

ScriptBlock::~ScriptBlock() { zvq_RemoveScriptFromContext(*this); }

Symbol ScriptBlock::nameSymbol(NameIndex index) const { return slot ? slot->symbolAt(index) : kNoSymbol; }

size_t ScriptBlock::byteSize() const {
  size_t size = sizeof(*this) + (properties.size() + globals.size() + eventHandlers.size()) * sizeof(NameIndex);
  for (const HandlerRecord& handler : handlers)
    size += sizeof(handler) + handler.code.size() + handler.lineTable.size();
  for (const LiteralRecord& literal : literals) size += sizeof(literal) + literal.value.text().size();
  return size;
}

ScriptInstance& ScriptBlock::staticInstance(VmContext& vm) {
  if (!staticInstance_) staticInstance_ = makeRef<ScriptInstance>(vm, *this, ScriptInstance::Role::Static);
  return *staticInstance_;
}

void ScriptBlock::visitChildren(const ChildVisitor& visit) const {
  if (staticInstance_) visit(*staticInstance_);
}

void ScriptBlock::releaseChildren() { staticInstance_.reset(); }

int zvq_HandlerIndex(const ScriptBlock& script, Symbol name) {
  auto& indexes = script.handlerIndexes_;
  if (indexes.empty()) {
    // These go in first, so a handler that really bears one of the names replaces the entry below.
    if (script.hasFlag(kScriptOneHandler) && !script.handlers.empty())
      indexes = {{sym::mouseUp, 0}, {sym::exitFrame, 0}};
    for (int i = 0; i < std::ssize(script.handlers); ++i) indexes[script.nameSymbol(script.handlers[i].name)] = i;
    // Keeps the map from staying empty for a script without handlers, which would refill it at
    // each call, and overrides any handler whose name index has no symbol.
    indexes[kNoSymbol] = -1;
  }
  const auto found = indexes.find(name);
  return found == indexes.end() ? -1 : found->second;
}

const HandlerRecord* zvq_HandlerRecordAt(const ScriptBlock& script, int index) {
  // The cast turns -1, the answer for an unknown name, into a huge number, so one comparison
  // rejects both ends.
  return static_cast<size_t>(index) < script.handlers.size() ? &script.handlers[index] : nullptr;
}

}  // namespace ruvi
