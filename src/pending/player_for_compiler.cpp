#include "pending/pending.h"
#include "script/builtins/upcalls.h"
#include "script/chunks/upcalls.h"
#include "script/compiler/compile_state.h"
#include "script/compiler/upcalls.h"
#include "script/stored/upcalls.h"
#include "script/trace/upcalls.h"

namespace ruvi {

void plr_ConvertLegacyText(VmContext&, std::string&) { pending(); }
void jsb_LoadCompiledScript(VmContext&, ScriptBlock&, int) { pending(); }
ScriptValue val_FieldTextOrError(VmContext&, FieldRef) { return pending(), ScriptValue(); }
ScriptValue obj_GetFieldText(VmContext&, FieldRef) { return pending(), ScriptValue(); }
void plr_ReplaceFieldRange(VmContext&, FieldRef, ChunkRange, std::string_view) { pending(); }
void plr_HiliteFieldChunk(VmContext&, const TextChunkSpec*, FieldRef) { pending(); }
void plr_FieldChunkProperty(VmContext&, FieldRef, const TextChunkSpec&, bool, Symbol, ScriptValue&) { pending(); }
void plr_MovieProperty(VmContext&, bool, Symbol, ScriptValue&) { pending(); }
void plr_DetachGlobalScript(VmContext&, ValueObject*) { pending(); }
void plr_CreateTopLevelObjects(VmContext&) { pending(); }
void plr_ReleaseTopLevelObjects(VmContext&) { pending(); }

}  // namespace ruvi
