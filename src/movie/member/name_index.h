// Keeps a cast's index of member names in step with its slots. A record that is not in a slot is ignored.
#pragma once

#include "movie/records/member_record.h"

namespace ruvi {

void addToNameIndex(const MemberRecord& member);
void removeFromNameIndex(const MemberRecord& member);

}  // namespace ruvi
