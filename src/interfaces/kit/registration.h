// The entries through which the player learns of a module's script classes and member types.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/module/asset.h"
#include "registry/module.h"
#include "registry/reg_cache.h"

namespace ruvi {

// Whether a movie in restricted playback may use the class.
enum class Safety : bool { UnrestrictedOnly, SafeWhenRestricted };

// "plix NAME -- version 12.1.6.r156"
std::string scriptBanner(std::string_view name);
RegistryDict& registerScript(RegCache& cache, const ZunID& classId, std::string messageTable, Safety safety);

struct MemberTypeInfo {
  std::string_view symbol;
  std::string_view displayName;
  uint32_t caps = 0;
  Safety safety = Safety::UnrestrictedOnly;
  std::string_view category = "Media";
  ActorType actorType = ActorType::Sprite;
};

RegistryDict& registerMemberType(RegCache& cache, const ZunID& classId, const MemberTypeInfo& info);

}  // namespace ruvi
