/*
 * Builds, fills and tears down the state that the script environments of one player share, and
 * keeps the chunk cursors of recent long strings. Construction leaves one context slot and no
 * built-ins; zvq_InitVmGlobals then registers those of the language before the player's, because
 * languageBuiltinCount marks where the first group ends. releaseValues empties the containers and
 * ends with a fresh first slot again, while the built-ins stay registered.
 */
#include "script/core/vm_globals.h"

#include "platform/system/heap.h"
#include "script/builtins/language_builtins.h"
#include "script/upcalls.h"

namespace ruvi {

VmGlobals::VmGlobals() : variables(makeRef<ScriptInstance>(roots)) {
  for (size_t code = 0; code < asciiCharacters.size(); ++code) {
    const char character = static_cast<char>(code);
    asciiCharacters[code] = std::string_view(&character, 1);
  }
  zvq_NewContextSlot(*this);
}

VmGlobals::~VmGlobals() { releaseValues(); }

TextChunkCursors* TextChunkCursorCache::cursorsOf(const ScriptValue& string) {
  if (!string.isString() || string.text().size() < kShortest) return nullptr;
  for (Entry& entry : entries_) {
    if (entry.text.identical(string)) return &entry.cursors;
  }
  // Entries are replaced in turn, so a fifth distinct string takes the first one's place and a
  // pointer answered for that one then serves the new text.
  Entry& entry = entries_[next_];
  next_ = (next_ + 1) % entries_.size();
  entry = {string, {}};
  return &entry.cursors;
}

void VmGlobals::releaseValues() {
  chunkCursors.clear();
  // Everything is held meanwhile, so that nothing dies while the tables are being taken apart.
  const auto rootObjects = roots.snapshot();
  const auto otherObjects = references.snapshot();
  for (const auto& object : otherObjects) object->releaseChildren();
  for (const auto& object : rootObjects) object->releaseChildren();
  methodObjects.clear();
  for (const auto& slot : slots) {
    if (!slot) continue;
    for (const ScriptEntry& entry : slot->context.entries) {
      // The snapshots can keep a script alive beyond its slot, so its pointer back is cleared
      // before slots.clear() destroys the slot.
      if (entry.script) entry.script->slot = nullptr;
    }
  }
  slots.clear();
  zvq_NewContextSlot(*this);
}

void zvq_InitVmGlobals(VmGlobals& globals) {
  mem_KeepFreedBlocks();
  bi_RegisterLanguageBuiltins(globals);
  globals.languageBuiltinCount = std::ssize(globals.builtins);
  plr_RegisterBuiltins(globals);
}

void bi_Register(VmGlobals& globals, const BuiltinRecord& builtin) {
  // The size before push_back is the new record's index. Registering a name again redirects the
  // map and leaves the older record in place, so indexes already handed out stay valid.
  globals.builtinIndexes[builtin.name] = std::ssize(globals.builtins);
  globals.builtins.push_back(builtin);
}

void bi_Register(VmGlobals& globals, std::span<const BuiltinRecord> builtins) {
  for (const BuiltinRecord& builtin : builtins) bi_Register(globals, builtin);
}

}  // namespace ruvi
