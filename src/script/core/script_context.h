// The scripts of one cast library, the names that their code refers to by index, and the movie handlers among them.
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include "script/core/script_block.h"

namespace ruvi {

class VmGlobals;

inline constexpr int kEventSlotCount = 25;
inline constexpr int kEventScriptCount = 5;

// What a call of a name was last found to mean.
enum class NameBinding : uint8_t { Unresolved, MovieHandler, Builtin };

struct ScriptNameEntry {
  Symbol symbol = kNoSymbol;
  NameBinding binding = NameBinding::Unresolved;
  ScriptBlock* script = nullptr;  // of the movie handler; a script takes its entries out when it goes
  int32_t index = 0;              // of the handler, or of the built-in
};
using ScriptNameTable = std::vector<ScriptNameEntry>;

enum ContextFlags : uint32_t {
  kContextChanged = 0x1,
  kContextClosing = 0x2,
  kContextNamesAssigned = 0x4,
  kContextDuplicateHandlers = 0x8,
  kContextModified = 0x40,
};
inline constexpr uint32_t kEntryChunkAssigned = 0x4;

struct ScriptEntry {
  ScriptBlock* script = nullptr;
  Ref<ScriptBlock> held;  // the context's own reference; it has none to an unsaved script
  int32_t chunkIndex = -1;
  uint32_t flags = 0;
  int32_t nextFree = -1;
};

struct ScriptContext {
  ScriptContext() { eventNames.fill(-1); }

  int32_t valueA = 0;
  int32_t valueB = 0;
  int32_t castLibId = 0;
  int32_t contextChunk = -1;  // the stored "auxiliary" chunk index
  int32_t namesChunk = -1;
  int32_t loadedCount = 0;
  uint32_t flags = 0;
  int32_t firstFree = -1;
  int32_t fallbackSlot = -1;  // asked for the events that this context has no handler for
  std::array<NameIndex, kEventSlotCount> eventNames;
  std::vector<ScriptEntry> entries;
};

struct ScriptContextSlot {
  ScriptContextSlot(VmGlobals& owner, int slotIndex) : globals(owner), index(slotIndex) {}

  Symbol symbolAt(NameIndex name) const {
    return static_cast<size_t>(name) < names.size() ? names[name].symbol : kNoSymbol;
  }

  VmGlobals& globals;
  const int index;  // the player's "castLib number" of a context is this + 1
  std::unordered_map<Symbol, NameIndex> nameIndexes;
  ScriptNameTable names;
  ScriptContext context;
  std::array<Ref<ScriptBlock>, kEventScriptCount> eventScripts;  // the mouseDownScript and its kin
  // The stored name table was cut short: the names that its scripts use past its end are missing.
  bool namesCut = false;
};

ScriptContextSlot& zvq_NewContextSlot(VmGlobals& globals);
// Gives up the context's scripts. The slot goes with the last of them, which may still be running.
void zvq_CloseContextSlot(VmContext& vm, ScriptContextSlot& slot, bool removeChunks);
void zvq_SelectCastLibContext(VmContext& vm, int slotIndex);  // nothing changes when there is no such slot

ScriptContextSlot& firstCastLibContext(VmContext& vm);  // slot 0 without a movie

// Selects a castLib context for its lifetime.
class CastLibScope {
 public:
  explicit CastLibScope(VmContext& vm);
  CastLibScope(VmContext& vm, int slotIndex);
  CastLibScope(const CastLibScope&) = delete;
  CastLibScope& operator=(const CastLibScope&) = delete;
  ~CastLibScope();

 private:
  VmContext& vm_;
  int previous_;
};

NameIndex zvq_NameIndex(const ScriptContextSlot& slot, Symbol symbol);  // -1 when absent
NameIndex zvq_NameIndexCreate(ScriptContextSlot& slot, Symbol symbol);

// Gives the script a free entry, and the context a reference to it unless it is flagged unsaved.
int zvq_AddScriptToContext(ScriptContextSlot& slot, ScriptBlock& script);
// The same for a loader, which has made the entries and knows the script's.
void zvq_PlaceScriptInContext(ScriptContextSlot& slot, ScriptBlock& script, int entry);
ScriptBlock* zvq_ContextScriptAt(const ScriptContextSlot& slot, int entry);
// The context lets go of the script, which leaves it when its last reference goes: at once, unless the caller has one.
void zvq_MarkScriptUnsaved(ScriptBlock& script);
void zvq_RemoveScriptFromContext(ScriptBlock& script);  // the script's destructor calls it

void zvq_EnterMovieHandlers(ScriptBlock& script);
void zvq_RemoveMovieHandlers(ScriptBlock& script);  // for good; the handlers that they hid come back
void zvq_ReenterMovieHandlers(ScriptContextSlot& slot);

}  // namespace ruvi
