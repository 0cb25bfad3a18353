#include "text/module/text_member_module.h"

#include "interfaces/kit/registration.h"
#include "text/member/text_asset.h"

namespace ruvi {

namespace {

// Rectangle settable, linkable, reads its own linked file, takes filters.
constexpr uint32_t kTextAssetCaps = 0x10230;

ZunResult registerTextMembers(RegCache& cache, IZunCallback&) {
  RegistryDict& entry = registerMemberType(cache, CTextAsset::kClassId,
                                           {.symbol = "text",
                                            .displayName = "** String Not Available! **",
                                            .caps = kTextAssetCaps,
                                            .safety = Safety::SafeWhenRestricted});
  (void)entry;
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<CTextAsset>()};

}  // namespace

const ModuleRow kTextMemberModule = {"TextMember", kClasses, &registerTextMembers};

}  // namespace ruvi
