#include "pending/pending.h"
#include "script/upcalls.h"

namespace ruvi {

void plr_TheProperty(VmContext&, int, int, bool, ScriptValue&, bool) { pending(); }
ScriptValue plr_SpriteIntersectTest(VmContext&, bool, const ScriptValue&, const ScriptValue&) {
  return pending(), ScriptValue();
}
void plr_NoteAncestorChange(VmContext&) { pending(); }

}  // namespace ruvi
