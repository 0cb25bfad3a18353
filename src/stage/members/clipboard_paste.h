// Making a member from what the clipboard holds.
#pragma once

#include "interfaces/member_refs.h"

namespace ruvi {

struct MovieContext;

// Answers whether a member was made.
bool mbr_PasteFromClipboard(MovieContext& context, PlayerMemberRef ref);

}  // namespace ruvi
