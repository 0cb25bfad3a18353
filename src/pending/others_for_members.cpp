#include "pending/pending.h"
#include "stage/members/clipboard_paste.h"

namespace ruvi {}  // namespace ruvi
