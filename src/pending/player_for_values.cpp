/*
 * Defines filter, window-list, colour and stage-object functions that do no work of their own:
 * each leaves its arguments untouched, calls pending() or pendingResult(), and returns that call's
 * result or a constant or empty value where one is due.
 */
#include "pending/pending.h"
#include "script/image/upcalls.h"
#include "script/modules/upcalls.h"
#include "script/values/upcalls.h"

namespace ruvi {

void plr_SpriteListChanged(VmContext&, ListObject&) { pending(); }
// The comma runs pending() first and drops its result, so the caller gets kNoSpriteKey.
int plr_FilterListChanged(VmContext&, ListObject&) { return pending(), kNoSpriteKey; }
void plr_SyncWindowList(VmContext&, ListObject&) { pending(); }
void val_ConvertColorKind(VmContext&, ColorRecord&, ColorKind) { pending(); }

// The Ref is not assigned, so the caller still holds whatever it passed in.
ZunResult spr_NewBitmapFilter(VmContext&, Symbol, int, Ref<IZunBitmapFilter>&) { return pendingResult(); }
ZunResult spr_ApplyBitmapFilter(VmContext&, IZunBitmapFilter&, Pixmap&, const GfxRect&) { return pendingResult(); }
void spr_MarkSpriteForRedraw(VmContext&, int) { pending(); }
Ref<Pixmap> stage_GetObjectPixmap(VmContext&, const ScriptValue&) { return pending(), Ref<Pixmap>(); }
MovieMemberRef stage_GetObjectPalette(VmContext&, const ScriptValue&) { return pending(), MovieMemberRef(); }
std::optional<StageFrames> stage_GetObjectRects(VmContext&, const ScriptValue&) {
  return pending(), std::optional<StageFrames>();
}
void stage_InvalidateObjectRect(VmContext&, const ScriptValue&, const GfxRect&) { pending(); }
const ScriptValue* obj_ProxyInner(const ScriptValue&) { return pending(); }

}  // namespace ruvi
