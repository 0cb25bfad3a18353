/*
 * Keeps the table of context slots and, in each slot, its scripts, its names and its movie
 * handlers. A script enters through an entry index and leaves when it is destroyed, and
 * loadedCount follows both. Closing a slot that still has scripts only marks it and drops its
 * references; the removal of the last script then frees it. Movie handlers are bound in the name
 * table by precedence, and are entered again when a removed script may have hidden others.
 */
#include "script/core/script_context.h"

#include <algorithm>

#include "script/core/vm_context.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

// Scripts belong to the player as a whole, so any of its contexts serves to tell it about them.
VmContext* anyContext(const ScriptContextSlot& slot) {
  return slot.globals.contexts.empty() ? nullptr : slot.globals.contexts.front();
}

void removeChunk(const ScriptContextSlot& slot, int32_t& chunkIndex) {
  // The index is cleared even when no chunk is removed, so a second call does nothing. Without a
  // castLib there is nothing to remove from.
  const int32_t chunk = std::exchange(chunkIndex, -1);
  VmContext* vm = anyContext(slot);
  if (vm && chunk >= 0 && slot.context.castLibId != 0) plr_RemoveCastLibChunk(*vm, slot.context.castLibId, chunk);
}

// Slot 0 serves whatever belongs to no castLib, and stays.
void zvq_FreeContextSlot(ScriptContextSlot& slot) {
  // Slot 0 loses its closing mark and can be used again. Any other slot is destroyed here, so
  // callers must not touch it afterwards.
  if (slot.index == 0) {
    slot.context.flags &= ~kContextClosing;
  } else {
    slot.globals.slots[slot.index].reset();
  }
}

bool hasEventSlot(const HandlerRecord& handler) {
  return handler.eventSlot >= 0 && handler.eventSlot < kEventSlotCount;
}

// Answers the references that the context held to the scripts that `owner` owns.
std::vector<Ref<ScriptBlock>> detachDependents(ScriptContext& context, const ScriptBlock& owner) {
  std::vector<Ref<ScriptBlock>> dependents;
  for (ScriptEntry& entry : context.entries) {
    if (!entry.script || entry.script->dependsOn != owner.number) continue;
    // Clearing the owner's number matters because that entry number is already back on the free
    // list and may soon belong to an unrelated script.
    entry.script->dependsOn = -1;
    entry.script->flags |= kScriptUnsaved;
    dependents.push_back(std::move(entry.held));
  }
  return dependents;
}

}  // namespace

ScriptContextSlot& zvq_NewContextSlot(VmGlobals& globals) {
  // The lowest empty place is reused before the table grows: with slots 0 and 2 in use, the new
  // one gets index 1.
  const auto index = std::find(globals.slots.begin(), globals.slots.end(), nullptr) - globals.slots.begin();
  if (index == std::ssize(globals.slots)) globals.slots.emplace_back();
  globals.slots[index] = std::make_unique<ScriptContextSlot>(globals, index);
  return *globals.slots[index];
}

void zvq_CloseContextSlot(VmContext& vm, ScriptContextSlot& slot, bool removeChunks) {
  ScriptContext& context = slot.context;
  // The chunks must go before castLibId is zeroed below, since removeChunk skips a context without
  // a castLib.
  if (removeChunks) {
    removeChunk(slot, context.contextChunk);
    removeChunk(slot, context.namesChunk);
    for (ScriptEntry& entry : context.entries) removeChunk(slot, entry.chunkIndex);
  }
  context.castLibId = 0;
  context.flags |= kContextClosing;
  if (vm.selectedSlot == slot.index) vm.selectedSlot = -1;
  if (context.loadedCount == 0) return zvq_FreeContextSlot(slot);

  // The slot may go with these, so they go last.
  const auto eventScripts = std::exchange(slot.eventScripts, {});
  // Moving every reference out first lets the loop finish before any script dies. The releases at
  // return may destroy scripts, which change the entries and may free the slot itself.
  std::vector<Ref<ScriptBlock>> held;
  for (ScriptEntry& entry : context.entries) held.push_back(std::move(entry.held));
}

void zvq_SelectCastLibContext(VmContext& vm, int slotIndex) {
  if (vm.globals.slotAt(slotIndex)) vm.selectedSlot = slotIndex;
}

ScriptContextSlot& firstCastLibContext(VmContext& vm) {
  // A castLib number is one more than its slot's index, so number 1 is looked up as slot 0.
  ScriptContextSlot* first = plr_CastLibCount(vm) > 0 ? vm.globals.slotAt(plr_CastLibNumberAt(vm, 1) - 1) : nullptr;
  return first ? *first : *vm.globals.slots.front();
}

CastLibScope::CastLibScope(VmContext& vm) : vm_(vm), previous_(vm.selectedSlot) {}

// The delegated constructor saves the old selection before the new one is made. If the slot does
// not exist, the old selection simply stays.
CastLibScope::CastLibScope(VmContext& vm, int slotIndex) : CastLibScope(vm) { zvq_SelectCastLibContext(vm, slotIndex); }

CastLibScope::~CastLibScope() { vm_.selectedSlot = previous_; }

NameIndex zvq_NameIndex(const ScriptContextSlot& slot, Symbol symbol) {
  const auto found = slot.nameIndexes.find(symbol);
  return found == slot.nameIndexes.end() ? -1 : found->second;
}

NameIndex zvq_NameIndexCreate(ScriptContextSlot& slot, Symbol symbol) {
  if (symbol == kNoSymbol) return -1;
  // The new index is the size of the names vector before the push, so each index in the map is the
  // symbol's position in that vector. A symbol already present keeps its index.
  const auto [entry, added] = slot.nameIndexes.try_emplace(symbol, slot.names.size());
  if (added) slot.names.push_back({symbol});
  return entry->second;
}

int zvq_AddScriptToContext(ScriptContextSlot& slot, ScriptBlock& script) {
  ScriptContext& context = slot.context;
  // Free entries form a list through nextFree, last freed first. With entries 0 to 2, removing 1
  // and then 0 makes the next scripts take 0, then 1, then the new entry 3.
  int entry = context.firstFree;
  if (entry >= 0) {
    context.firstFree = context.entries[entry].nextFree;
    context.entries[entry] = {};
  } else {
    entry = std::ssize(context.entries);
    context.entries.emplace_back();
  }
  zvq_PlaceScriptInContext(slot, script, entry);
  context.flags |= kContextChanged;
  return entry;
}

void zvq_PlaceScriptInContext(ScriptContextSlot& slot, ScriptBlock& script, int entry) {
  script.slot = &slot;
  script.number = entry;
  slot.context.entries[entry].script = &script;
  if (!script.hasFlag(kScriptUnsaved)) slot.context.entries[entry].held = &script;
  // Counts unsaved scripts as well, though the context holds no reference to them. Each placement
  // must be matched by one removal, or a closing slot would be freed too early or not at all.
  ++slot.context.loadedCount;
}

ScriptBlock* zvq_ContextScriptAt(const ScriptContextSlot& slot, int entry) {
  return static_cast<size_t>(entry) < slot.context.entries.size() ? slot.context.entries[entry].script : nullptr;
}

void zvq_MarkScriptUnsaved(ScriptBlock& script) {
  // The flag is set first because dropping the reference may destroy the script; nothing may use
  // it after the reset.
  script.flags |= kScriptUnsaved;
  if (script.slot) script.slot->context.entries[script.number].held.reset();
}

void zvq_RemoveScriptFromContext(ScriptBlock& script) {
  if (!script.slot) return;
  ScriptContextSlot& slot = *script.slot;
  ScriptContext& context = slot.context;
  // The player hears of it while the script still has its slot and entry.
  if (VmContext* vm = anyContext(slot)) plr_DisposeScriptHook(*vm, script);

  ScriptEntry& entry = context.entries[script.number];
  // Reads the chunk index, so it must come before the entry is wiped.
  removeChunk(slot, entry.chunkIndex);
  entry = {};
  entry.nextFree = std::exchange(context.firstFree, script.number);
  context.flags |= kContextChanged;
  // Needs script.slot, which is therefore cleared only further down. The entry is already empty,
  // so re-entering the handlers cannot bring this script back.
  if (script.hasFlag(kScriptMovie)) zvq_RemoveMovieHandlers(script);

  std::vector<Ref<ScriptBlock>> dependents;  // released last: the slot may go with them
  if (script.hasFlag(kScriptOwnsDependents)) dependents = detachDependents(context, script);
  script.slot = nullptr;
  // Dependents are still counted here, so the slot outlasts them and goes with the last one
  // released.
  if (--context.loadedCount == 0 && (context.flags & kContextClosing)) zvq_FreeContextSlot(slot);
}

void zvq_EnterMovieHandlers(ScriptBlock& script) {
  ScriptContextSlot& slot = *script.slot;
  for (int i = 0; i < std::ssize(script.handlers); ++i) {
    const HandlerRecord& handler = script.handlers[i];
    if (slot.symbolAt(handler.name) == kNoSymbol) continue;
    ScriptNameEntry& entry = slot.names[handler.name];
    if (entry.binding == NameBinding::MovieHandler && entry.script != &script) {
      slot.context.flags |= kContextDuplicateHandlers;
      // The lower precedence keeps the name: member 5 of castLib 1 is 0x10005 and beats member 3
      // of castLib 2, 0x20003. At a tie the script entered later takes it. The duplicate flag is
      // raised either way, since one handler is now hidden.
      if (entry.script->precedence < script.precedence) continue;
    }
    entry = {entry.symbol, NameBinding::MovieHandler, &script, i};
    if (hasEventSlot(handler)) slot.context.eventNames[handler.eventSlot] = handler.name;
  }
}

void zvq_RemoveMovieHandlers(ScriptBlock& script) {
  ScriptContextSlot& slot = *script.slot;
  // Set before the handlers are entered again, so that a script still in its context is passed
  // over.
  script.flags |= kScriptHidesHandlers;
  for (const HandlerRecord& handler : script.handlers) {
    if (slot.symbolAt(handler.name) == kNoSymbol || slot.names[handler.name].script != &script) continue;
    const Symbol name = slot.symbolAt(handler.name);
    // Resets the binding to unresolved and drops the script pointer, which would otherwise dangle
    // once the script is gone.
    slot.names[handler.name] = {name};
    std::ranges::replace(slot.context.eventNames, handler.name, -1);
  }
  if (slot.context.flags & kContextDuplicateHandlers) zvq_ReenterMovieHandlers(slot);
}

void zvq_ReenterMovieHandlers(ScriptContextSlot& slot) {
  // Cleared first; entering the handlers raises it again if duplicates remain.
  slot.context.flags &= ~kContextDuplicateHandlers;
  for (const ScriptEntry& entry : slot.context.entries) {
    ScriptBlock* script = entry.script;
    if (script && script->hasFlag(kScriptMovie) && !script->hasFlag(kScriptHidesHandlers))
      zvq_EnterMovieHandlers(*script);
  }
}

}  // namespace ruvi
