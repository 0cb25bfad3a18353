#include "pending/pending.h"
#include "stage/members/clipboard_paste.h"

namespace ruvi {

[[gnu::weak]] bool mbr_PasteFromClipboard(MovieContext&, PlayerMemberRef) { return pending(); }

}  // namespace ruvi
