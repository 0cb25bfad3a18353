// A member's properties by number. The player answers those that every member has, and passes the others to the
// member type's handler.
//
// Texts and info items travel in `text`. FileName takes its LinkSearch in `start`, and answers in `integer` whether the
// file was found and in `end` the style of its path. Streams travel in `object`. Chunk takes its code in `integer`, and
// answers its ChunkReadStatus in `start`, its length in `end` and its bytes in `handle`.
#pragma once

#include "movie/member/member_property.h"

namespace ruvi {

struct MovieContext;
struct StageContext;
class VmContext;

// A failed read leaves an empty value.
bool plr_GetMemberProp(MovieContext& context, StageContext* stage, PlayerMemberRef id, MemberPropertyCode code,
                       MemberPropertyValue& value);
bool plr_SetMemberProp(MovieContext& context, StageContext* stage, PlayerMemberRef id, MemberPropertyCode code,
                       MemberPropertyValue& value);

// The same in the movie of a script. `query` holds what the property is about, such as an offset.
MemberPropertyValue getMemberProp(VmContext& vm, PlayerMemberRef id, MemberPropertyCode code,
                                  MemberPropertyValue query = {});
bool setMemberProp(VmContext& vm, PlayerMemberRef id, MemberPropertyCode code, MemberPropertyValue value);

}  // namespace ruvi
