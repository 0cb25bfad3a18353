/*
 * Loads a cast library's scripts from a chunk file into a new context slot, and saves a slot back.
 * Loading starts with the context, since it holds the chunk indexes of the names and the scripts,
 * and an error closes the slot again. Saving first settles and marks chunk indexes, then writes
 * the chunks, then clears the marks. Those marks, kept in the flags of the context and its
 * entries, are how the three steps tell each other what is new.
 */
#include "script/stored/context_file.h"

#include <unordered_set>

#include "container/chunk_file.h"
#include "platform/base/log.h"
#include "script/core/vm_context.h"
#include "script/stored/script_chunks.h"
#include "script/stored/upcalls.h"

namespace ruvi {
namespace {

constexpr FourCC kNamesCode = fourCC("Lnam");
constexpr FourCC kScriptCode = fourCC("Lscr");
constexpr uint32_t kScriptDeleted = kScriptKeepsSource;  // what the flag means in a file

// A missing chunk for which the file reports no error counts as damage, so a failed read is not
// taken for success.
int readFailure(const ChunkFile& file) {
  return rif_GetError(file) == ChunkError::None ? kErrScriptDamaged : static_cast<int>(rif_GetError(file));
}

class ContextLoader {
 public:
  ContextLoader(VmContext& vm, ChunkFile& file, ScriptContextSlot& slot, int version)
      : vm_(vm), file_(file), slot_(slot), context_(slot.context), version_(version) {}

  int load(int32_t castLibId, int32_t contextChunk) {
    const Ref<MemHandle> data = rif_ReadChunk(file_, contextChunk);
    if (!data) return readFailure(file_);
    if (const int error = lcontext_ReadContext(data->bytes(), context_, version_)) return error;
    context_.castLibId = castLibId;
    // Of the stored flags just these two survive. A kContextNamesAssigned left over from the save
    // would make a later failed save give up a names chunk that it had not assigned.
    context_.flags &= kContextChanged | kContextModified;
    if (const int error = loadNames()) return error;
    if (const int error = loadScripts()) return error;
    zvq_ReenterMovieHandlers(slot_);
    return 0;
  }

 private:
  int loadNames() {
    if (context_.namesChunk == kNoChunk) return 0;
    const Ref<MemHandle> data = rif_ReadChunk(file_, context_.namesChunk);
    if (!data) return readFailure(file_);
    NameIndex expected = 0;
    bool whole = true;
    const std::vector<std::string> names = lcontext_ReadNames(data->bytes(), &whole);
    slot_.namesCut = !whole;
    for (const std::string& stored : names) {
      const std::string name = storedTextToUtf8(vm_, stored, version_);
      const Symbol symbol = sym_NameStoreFind(name);
      const NameIndex index = zvq_NameIndexCreate(slot_, symbol);
      // Scripts refer to names by position, so each name must get the index it had in the file. If
      // the third comes back as 0 instead of 2, the loop stops, the names before it stay, and
      // loading goes on.
      if (index != expected) {
        logLine("lcontext_FileRead: symRef={} index={} nameStr={} sym={}", index, expected, name, symbolNumber(symbol));
        break;
      }
      ++expected;
    }
    return 0;
  }

  // A chunk index below kNoChunk ends the list.
  int loadScripts() {
    // A chunk may belong to one entry; a second entry with the same index fails the load.
    std::unordered_set<int32_t> seen;
    bool ended = false;
    for (int index = 0; index < std::ssize(context_.entries); ++index) {
      ScriptEntry& entry = context_.entries[index];
      // The context is written while this mark is set, so it has to be dropped on the way in.
      entry.flags &= ~kEntryChunkAssigned;
      ended = ended || entry.chunkIndex < kNoChunk;
      if (ended) {
        // Entries past the end hold no chunk and, unlike the free ones, do not join the free list.
        entry.chunkIndex = kNoChunk;
      } else if (entry.chunkIndex == kNoChunk) {
        freeEntry(index);
      } else if (const int error = seen.insert(entry.chunkIndex).second ? loadScript(index) : kErrScriptDamaged) {
        return error;
      }
    }
    return 0;
  }

  int loadScript(int index) {
    const int32_t chunk = context_.entries[index].chunkIndex;
    const Ref<MemHandle> data = rif_ReadChunk(file_, chunk);
    if (!data) return readFailure(file_);
    const auto script = makeRef<ScriptBlock>(vm_);
    if (const int error = lcontext_ReadScript(vm_, data->bytes(), *script, version_)) return error;
    if (script->hasFlag(kScriptDeleted)) {
      rif_RemoveChunk(file_, chunk);
      freeEntry(index);
      return 0;
    }
    script->flags &= ~kScriptUnsaved;
    zvq_PlaceScriptInContext(slot_, *script, index);
    if (script->hasFlag(kScriptJavaScript)) jsb_LoadCompiledScript(vm_, *script, version_);
    return 0;
  }

  void freeEntry(int index) {
    context_.entries[index].chunkIndex = kNoChunk;
    // Puts the entry at the head of the free list: after 2 and then 5 are freed, firstFree is 5
    // and entry 5 links to 2.
    context_.entries[index].nextFree = std::exchange(context_.firstFree, index);
  }

  VmContext& vm_;
  ChunkFile& file_;
  ScriptContextSlot& slot_;
  ScriptContext& context_;
  int version_;
};

bool isStored(const ScriptEntry& entry) {
  return entry.script && !entry.script->hasFlag(kScriptDeleted | kScriptUnsaved);
}

// Takes the writer's optional result, so that a count that does not fit becomes an error before
// the file is touched.
int writeChunk(ChunkFile& file, int32_t chunk, std::optional<Bytes> bytes) {
  if (!bytes) return kErrScriptTooLarge;
  return static_cast<int>(rif_WriteChunk(file, chunk, makeRef<MemHandle>(std::move(*bytes))));
}

}  // namespace

int lcontext_FileRead(VmContext& vm, ChunkFile& file, int32_t castLibId, int32_t contextChunk, int& slotIndex,
                      int version) {
  ScriptContextSlot& slot = zvq_NewContextSlot(vm.globals);
  const CastLibScope scope(vm, slot.index);
  const int error = ContextLoader(vm, file, slot, version).load(castLibId, contextChunk);
  slotIndex = error ? -1 : slot.index;
  if (error) zvq_CloseContextSlot(vm, slot, false);
  return error;
}

// In a full save the old indexes belong to another file, so they are replaced or forgotten but no
// chunk is removed. An incremental save adds chunks for stored scripts that have none, and removes
// those of entries that are no longer stored.
void lcontext_AssignChunks(ScriptContextSlot& slot, ChunkFile& file, ScriptSaveMode mode) {
  ScriptContext& context = slot.context;
  const bool full = mode == ScriptSaveMode::Full;
  if (full || context.namesChunk == kNoChunk) {
    context.namesChunk = rif_AddChunk(file, kNamesCode);
    context.flags |= kContextNamesAssigned | kContextChanged;
  }
  for (ScriptEntry& entry : context.entries) {
    if (isStored(entry) && (full || entry.chunkIndex == kNoChunk)) {
      entry.chunkIndex = rif_AddChunk(file, kScriptCode);
      entry.flags |= kEntryChunkAssigned;
      context.flags |= kContextChanged;
    } else if (!isStored(entry) && entry.chunkIndex != kNoChunk) {
      if (!full) rif_RemoveChunk(file, entry.chunkIndex);
      entry.chunkIndex = kNoChunk;
      context.flags |= kContextChanged;
    }
  }
}

int lcontext_SaveContext(const ScriptContextSlot& slot, ChunkFile& file, int32_t contextChunk, ScriptSaveMode mode) {
  const ScriptContext& context = slot.context;
  const bool full = mode == ScriptSaveMode::Full;
  // Assigning an index sets kContextChanged, which is how new indexes reach the file in an
  // incremental save.
  if (full || (context.flags & (kContextChanged | kContextModified))) {
    if (const int error = writeChunk(file, contextChunk, lcontext_WriteContext(context))) return error;
  }
  for (const ScriptEntry& entry : context.entries) {
    if (!isStored(entry) || entry.chunkIndex == kNoChunk || !(full || (entry.flags & kEntryChunkAssigned))) continue;
    if (const int error = writeChunk(file, entry.chunkIndex, lcontext_WriteScript(*entry.script))) return error;
  }
  std::vector<std::string> names;
  for (const ScriptNameEntry& name : slot.names) names.emplace_back(sym_GetName(name.symbol));
  return writeChunk(file, context.namesChunk, lcontext_WriteNames(names));
}

void lcontext_ClearWriteMarks(ScriptContextSlot& slot, ScriptSaveMode mode, bool forget) {
  ScriptContext& context = slot.context;
  const bool full = mode == ScriptSaveMode::Full;
  // After a failure kContextChanged stays set, so the next save writes the context again.
  if (!forget) context.flags &= ~kContextChanged;
  if (forget && (full || (context.flags & kContextNamesAssigned))) context.namesChunk = context.contextChunk = kNoChunk;
  context.flags &= ~kContextNamesAssigned;
  for (ScriptEntry& entry : context.entries) {
    // When an incremental save fails, an entry just given chunk 40 goes back to kNoChunk and gets
    // a new one next time, while an entry that had its chunk before keeps it. The mark must be
    // read before the next line clears it.
    if (forget && (full || (entry.flags & kEntryChunkAssigned))) entry.chunkIndex = kNoChunk;
    entry.flags &= ~kEntryChunkAssigned;
  }
}

}  // namespace ruvi
