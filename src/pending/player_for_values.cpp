#include "pending/pending.h"
#include "script/image/upcalls.h"
#include "script/modules/upcalls.h"
#include "script/values/upcalls.h"

namespace ruvi {

void plr_SpriteListChanged(VmContext&, ListObject&) { pending(); }
int plr_FilterListChanged(VmContext&, ListObject&) { return pending(), kNoSpriteKey; }
void val_ConvertColorKind(VmContext&, ColorRecord&, ColorKind) { pending(); }

ZunResult spr_NewBitmapFilter(VmContext&, Symbol, int, Ref<IZunBitmapFilter>&) { return pendingResult(); }
ZunResult spr_ApplyBitmapFilter(VmContext&, IZunBitmapFilter&, Pixmap&, const GfxRect&) { return pendingResult(); }
void spr_MarkSpriteForRedraw(VmContext&, int) { pending(); }

}  // namespace ruvi
