/*
 * Answers the interpreter's questions to the player with default values, and changes no property,
 * object or movie.
 */
#include "pending/pending.h"
#include "script/upcalls.h"

namespace ruvi {

// Nothing is written to the ScriptValue, so a caller that reads it back finds its own value.
void plr_TheProperty(VmContext&, int, int, bool, ScriptValue&, bool) { pending(); }
ScriptValue plr_SpriteIntersectTest(VmContext&, bool, const ScriptValue&, const ScriptValue&) {
  return pending(), ScriptValue();
}
void plr_NoteAncestorChange(VmContext&) { pending(); }
ScriptValue zvq_PushTopLevelObject(VmContext&, Symbol) { return pending(), ScriptValue(); }
ScriptValue zvq_NewObjectByType(ScriptCall&) { return pending(), ScriptValue(); }
ScriptLocation win_LocateScriptInMovies(VmContext&, const ScriptBlock&) { return pending(), ScriptLocation(); }

}  // namespace ruvi
