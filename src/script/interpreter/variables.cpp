/*
 * Finds the storage behind a variable reference, for the opcodes as well as for code that lists a
 * frame's variables. A reference is a position for arguments and locals, and an index into a name
 * table for the other kinds. Lookups hand out a pointer to the slot itself, through which callers
 * read and write, and null where there is none. Such a pointer should be used at once, since
 * creating another variable may move the table's contents.
 */
#include "script/interpreter/variables.h"

#include <algorithm>

#include "platform/base/log.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

ScriptValue* slotIn(SymbolTable& table, Symbol name, bool create) { return create ? &table[name] : table.find(name); }

ScriptValue* zvq_GlobalSlot(VmContext& vm, Symbol name, bool create) {
  return slotIn(vm.globals.variables->properties, name, create);
}

// Method objects are reached only when create is false, as creating always yields a global slot.
ScriptValue* zvq_GlobalOrMethodSlot(VmContext& vm, Symbol name, bool create) {
  ScriptValue* global = zvq_GlobalSlot(vm, name, create);
  return global ? global : vm.globals.methodObjects.find(name);
}

ScriptValue* propertySlot(VmContext& vm, const CallFrame& frame, Symbol name, bool create) {
  if (!frame.receiver) return nullptr;
  // Noted as the slot is handed out, since the caller then writes through the pointer without
  // coming back here.
  if (create && name == sym::ancestor) plr_NoteAncestorChange(vm, *frame.receiver);
  return slotIn(frame.receiver->properties, name, create);
}

// Compares symbols, not name indexes, because the name may come from another script with its own
// name table. The result is the position that local() and argument() take.
std::optional<size_t> positionIn(const std::vector<NameIndex>& names, const ScriptBlock& script, Symbol name) {
  const auto found = std::ranges::find(names, name, [&](NameIndex index) { return script.nameSymbol(index); });
  return found == names.end() ? std::nullopt : std::optional<size_t>(found - names.begin());
}

// Text that is compiled at run time runs as a handler of its own, and finds by name the variables of its caller.
ScriptValue* zvq_VariableSlot(VmContext& vm, Symbol name, bool create) {
  CallFrame& frame = vm.frames.back();
  if (ScriptValue* own = propertySlot(vm, frame, name, false)) return own;

  // A frame entered from outside in the only active run has no caller: what lies beneath it are
  // suspended frames of earlier runs. In a nested run the frame beneath belongs to the run that
  // led here, and counts.
  const bool hasCaller = vm.frames.size() > 1 && (!frame.enteredFromOutside || vm.activeRuns > 1);
  const CallFrame* caller = hasCaller ? &frame - 1 : nullptr;
  if (caller) {
    const ScriptBlock& script = *caller->script;
    if (const auto local = positionIn(caller->handler->locals, script, name)) return &caller->local(*local);
    if (const auto argument = positionIn(caller->handler->arguments, script, name)) return &caller->argument(*argument);
    // The caller's declared properties and globals get a slot even when only read, so a declared
    // name does not fall through to the lookups below.
    if (positionIn(script.properties, script, name)) return propertySlot(vm, *caller, name, true);
    if (positionIn(caller->handler->globals, script, name) || positionIn(script.globals, script, name)) {
      return zvq_GlobalSlot(vm, name, true);
    }
  }
  if (!create) return zvq_GlobalOrMethodSlot(vm, name, false);
  if (caller && caller->script->hasFlag(kScriptFreeNamesAreGlobal)) return zvq_GlobalSlot(vm, name, true);
  // The text's own frame gets an instance to hold names found nowhere else. After `x = 1` the slot
  // is in that instance, and the first test of this function finds it when the same text reads x.
  if (!frame.receiver) frame.receiver = makeRef<ScriptInstance>(vm.globals.references);
  return &frame.receiver->properties[name];
}

// Depth 0 is the newest frame, and a negative depth counts as 0. With three frames, depth 2 is the
// oldest and depth 3 gives null.
const CallFrame* frameAtDepth(VmContext& vm, int depth) {
  const size_t skipped = std::max(depth, 0);
  return skipped < vm.frames.size() ? &vm.frames[vm.frames.size() - 1 - skipped] : nullptr;
}

}  // namespace

ScriptValue zvq_GetGlobal(VmContext& vm, Symbol name) {
  const ScriptValue* global = zvq_GlobalSlot(vm, name, false);
  return global ? *global : kVoid;
}

void zvq_SetGlobal(VmContext& vm, Symbol name, const ScriptValue& value) {
  const ScriptValue copy = value;  // the value may lie in the table, which may grow
  *zvq_GlobalSlot(vm, name, true) = copy;
}

Symbol zvq_NameSymbol(VmContext& vm, NameIndex name) {
  // A name index means something only in its own table: the running script's, or the selected
  // castLib's when no handler runs.
  const ScriptBlock* script = vm.runningScript();
  return script ? script->nameSymbol(name) : vm.castLib().symbolAt(name);
}

ScriptValue* zvq_VarSlot(VmContext& vm, VarKind kind, int64_t reference, bool create) {
  const CallFrame* frame = vm.frame();
  if (!frame) return nullptr;
  // A negative reference turns into a huge number here, and so fails the range tests below.
  const auto slot = static_cast<size_t>(reference);
  if (kind == VarKind::Local) return slot < frame->handler->locals.size() ? &frame->local(slot) : nullptr;
  if (kind == VarKind::Argument) {
    // Covers declared and passed arguments: with two declared, a call with four has slots 0 to 3
    // and a call with one has 0 and 1.
    return slot < std::max<size_t>(frame->handler->arguments.size(), frame->argumentCount) ? &frame->argument(slot)
                                                                                           : nullptr;
  }
  const Symbol name = zvq_NameSymbol(vm, static_cast<NameIndex>(reference));
  // Argument and Local have returned by now, so a kind above Local is one that has no slot, and is
  // treated as damaged code.
  if (name == kNoSymbol || kind > VarKind::Local) {
    zvq_RaiseError(vm, ScriptError::CorruptCode);
    return nullptr;
  }
  switch (kind) {
    case VarKind::ByName: return zvq_VariableSlot(vm, name, create);
    case VarKind::GlobalOrMethod: return zvq_GlobalOrMethodSlot(vm, name, create);
    case VarKind::Global: return zvq_GlobalSlot(vm, name, create);
    default: return propertySlot(vm, *frame, name, create);
  }
}

NameIndex zvq_VarRefToSymRef(VmContext& vm, VarKind kind, int64_t reference) {
  // Relies on the enum's order: kinds before Argument already carry a name index.
  if (kind < VarKind::Argument) return static_cast<NameIndex>(reference);
  const CallFrame* frame = vm.frame();
  if (!frame || kind > VarKind::Local) return -1;
  const auto& names = kind == VarKind::Local ? frame->handler->locals : frame->handler->arguments;
  // Only declared arguments have names. With two declared and four passed, reference 3 has a slot
  // in zvq_VarSlot but gives -1 here.
  if (static_cast<size_t>(reference) < names.size()) return names[reference];
  logLine("Invalid varRef value in zvq_VarRefToSymRef. File may be corrupted");
  return -1;
}

std::vector<FrameVariable> zvq_GetFrameVars(VmContext& vm, int depth) {
  const CallFrame* frame = frameAtDepth(vm, depth);
  if (!frame) return {};
  std::vector<FrameVariable> variables;
  const auto list = [&](const std::vector<NameIndex>& names, VarKind kind) {
    for (size_t i = 0; i < names.size(); ++i) {
      const Symbol name = frame->script->nameSymbol(names[i]);
      variables.push_back({name, kind,
                           kind == VarKind::Argument ? frame->argument(i)
                           : kind == VarKind::Local  ? frame->local(i)
                                                     : zvq_GetGlobal(vm, name)});
    }
  };
  list(frame->handler->arguments, VarKind::Argument);
  list(frame->handler->locals, VarKind::Local);
  list(frame->handler->globals, VarKind::Global);
  // A global declared by both the handler and the script is listed twice.
  list(frame->script->globals, VarKind::Global);
  // Lists what the receiver holds, not just what the script declares. The condition leaves out an
  // instance that zvq_VariableSlot made for run-time text without properties of its own.
  if (frame->receiver && (!frame->script->properties.empty() || frame->script->hasFlag(kScriptFactory))) {
    for (const auto& [name, value] : frame->receiver->properties) variables.push_back({name, VarKind::Property, value});
  }
  return variables;
}

Symbol zvq_GetFrameHandlerName(VmContext& vm, int depth) {
  const CallFrame* frame = frameAtDepth(vm, depth);
  return frame ? frame->script->nameSymbol(frame->handler->name) : kNoSymbol;
}

}  // namespace ruvi
