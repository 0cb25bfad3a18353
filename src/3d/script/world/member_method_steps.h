// The steps of a 3D member's methods, each in the file of its concern: making and deleting the world's objects,
// events, models under a ray, and files and other members' worlds; and what reads their arguments.
#pragma once

#include <string_view>

#include "3d/script/world/world_object.h"
#include "interfaces/module/script_object.h"

namespace ruvi::member_method {

// The arguments after the receiver.
size_t argumentCount(const ZunMmCallInfo& call);
const ScriptValue& argument(const ZunMmCallInfo& call, size_t n);

// A name, or a place from 1 made into an index from 0.
struct NameOrIndex {
  std::string_view name;
  int32_t index = -1;
};
ZunResult readNameOrIndex(const ScriptValue& value, NameOrIndex& out);

ZunResult create(CZun3dWorld& world, Family3d family, ZunMmCallInfo& call);
ZunResult newModelResource(CZun3dWorld& world, ZunMmCallInfo& call);
ZunResult newMesh(CZun3dWorld& world, ZunMmCallInfo& call);
ZunResult newParticle(CZun3dWorld& world, ZunMmCallInfo& call);
ZunResult newShader(CZun3dWorld& world, ZunMmCallInfo& call);

ZunResult registerForEvent(CZun3dWorld& world, ZunMmCallInfo& call);
ZunResult sendEvent(CZun3dWorld& world, ZunMmCallInfo& call);

ZunResult modelsUnderRay(CZun3dWorld& world, ZunMmCallInfo& call);

ZunResult loadFile(CZun3dWorld& world, ZunMmCallInfo& call);
ZunResult savew3d(CZun3dWorld& world, ZunMmCallInfo& call);
ZunResult cloneFromMember(CZun3dWorld& world, Family3d family, ZunMmCallInfo& call);

}  // namespace ruvi::member_method
