#include "host/host_module.h"

#include "host/support/host_classes.h"
#include "interfaces/host/object_refs.h"
#include "interfaces/receptors.h"
#include "registry/registry.h"

namespace ruvi {
namespace {

constexpr QueryServices* kServiceFamilies[] = {
    queryValueServices,   queryListServices,   queryRichValueServices,   queryImageServices,   queryMediaServices,
    queryMemoryServices,  queryPlayerServices, queryApplicationServices, queryIdleServices,    queryTextServices,
    queryCharsetServices, queryMemberServices, queryMovieServices,       queryUtilityServices, querySoundServices,
};

class HostServiceObject final : public IZunUnknown {
 public:
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override {
    if (id != IZunUnknown::kId) return host_GetInterface(id, holder);
    holder = this;
    return holder.get();
  }
};

constexpr ClassRow kHostClassTable[] = {
    classRow<HostServiceObject>(kHostServiceClassId), {kMovieClassId, createMovieObject},
    {kCastLibClassId, createCastLibObject},           {kCastMemberClassId, createCastMemberObject},
    {kGraphicsContextClassId, createGraphicsContext}, {kScoreAccessClassId, createScoreAccess},
    {kScoreFrameClassId, createScoreFrame},           {kScoreSoundClassId, createScoreSound},
    {kScoreSpriteClassId, createScoreSprite},         {kChunkStreamClassId, createChunkStream},
    {kChunkFileStreamClassId, createChunkFileStream}, {kSpriteInvalidateClassId, createSpriteInvalidate},
    {kAssetCallbackClassId, createAssetCallback},     {kSpriteCallbackClassId, createSpriteCallback},
    {kMemberChangedClassId, createMemberChanged},     {kImageReceptorClassId, createImageReceptor},
    {kPaletteReceptorClassId, createPaletteReceptor},
};

}  // namespace

const ModuleRow kHostModule = {"Host", kHostClassTable};

void* host_GetInterface(const ZunID& id, Ref<IZunUnknown>& holder) {
  for (QueryServices* family : kServiceFamilies) {
    if (void* found = family(id, holder)) return found;
  }
  return nullptr;
}

}  // namespace ruvi
