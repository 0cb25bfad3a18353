// The script value that stands for a cast member. It holds only the member's position, so it stays valid while the
// member is replaced, erased or not made yet.
#pragma once

#include "interfaces/member_refs.h"
#include "interfaces/script_value.h"
#include "platform/base/ref.h"

namespace ruvi {

// The member half of a reference that names no member: one that was not found, or is still to be chosen.
inline constexpr int16_t kNoMember = -1;

ScriptValue obj_NewMemberObject(MovieMemberRef ref);
// What `_movie.member` answers, to be indexed.
inline ScriptValue obj_NewMemberAccessor() { return obj_NewMemberObject({0, kNoMember}); }
// The reference of a member object, also behind context proxies.
std::optional<MovieMemberRef> obj_IsMemberObject(const ScriptValue& value);

class IZunMmPropertyAccess;
class VmContext;
// How a module's member takes properties and chunks of itself; null for the player's own kinds of member.
Ref<IZunMmPropertyAccess> plr_GetPlixMemberValue(VmContext& vm, MovieMemberRef ref);

}  // namespace ruvi
