#include "pending/pending.h"
#include "player/javascript/behaviours.h"
#include "stage/members/clipboard_paste.h"

namespace ruvi {

[[gnu::weak]] bool mbr_PasteFromClipboard(MovieContext&, PlayerMemberRef) { return pending(); }
void jsb_UnloadScript(VmContext&, ScriptBlock&) { pending(); }

}  // namespace ruvi
