// Cast libraries and members as modules see them.
#pragma once

#include "host/cast/member_keys.h"
#include "interfaces/host/cast.h"

namespace ruvi {

Ref<IZunVtCastLib> host_NewCastLibObject(const CastLibKey& key);
Ref<IZunVtMember> host_NewCastMemberObject(const MemberKey& key);

}  // namespace ruvi
