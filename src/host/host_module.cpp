/*
 * Lists the classes that the host registers, finds services by interface id and counts the host's
 * live objects. A module that creates the host service object can ask it for an interface, and the
 * request goes through host_GetInterface to one service family after another. The count rises and
 * falls with LiveHostObject, a base class of counted objects, and decides whether the host may be
 * unloaded.
 */
#include "host/host_module.h"

#include <atomic>

#include "host/support/host_classes.h"
#include "interfaces/host/object_refs.h"
#include "interfaces/receptors.h"
#include "registry/registry.h"

namespace ruvi {
namespace {

// Asked from first to last, and the first family that knows an id wins. A family missing from this
// list cannot be found through host_GetInterface.
constexpr QueryServices* kServiceFamilies[] = {
    queryValueServices,   queryListServices,   queryRichValueServices,   queryImageServices,   queryMediaServices,
    queryMemoryServices,  queryPlayerServices, queryApplicationServices, queryIdleServices,    queryTextServices,
    queryCharsetServices, queryMemberServices, queryMovieServices,       queryUtilityServices, querySoundServices,
};

// Objects are made and freed on the engine thread, but a module may drop its last reference on one of its own.
std::atomic<int64_t> liveObjects{0};

class HostServiceObject final : public IZunUnknown, private LiveHostObject {
 public:
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override {
    // Only the base interface is answered by this object itself. For other ids the holder is
    // filled by a family, so it may refer to a different object than the one asked.
    if (id != IZunUnknown::kId) return host_GetInterface(id, holder);
    holder = this;
    return holder.get();
  }
};

// Pairs a class id with the function that makes an object of it. reg_CreateInstance for
// kChunkStreamClassId, for one, depends on its row here.
constexpr ClassRow kHostClassTable[] = {
    classRow<HostServiceObject>(kHostServiceClassId),
    {kMovieClassId, createMovieObject},
    {kCastLibClassId, createCastLibObject},
    {kCastMemberClassId, createCastMemberObject},
    {kGraphicsContextClassId, createGraphicsContext},
    {kScoreAccessClassId, createScoreAccess},
    {kScoreFrameClassId, createScoreFrame},
    {kScoreSoundClassId, createScoreSound},
    {kScoreSpriteClassId, createScoreSprite},
    {kChunkStreamClassId, createChunkStream},
    {kSpriteInvalidateClassId, createSpriteInvalidate},
    {kAssetCallbackClassId, createAssetCallback},
    {kSpriteCallbackClassId, createSpriteCallback},
    {kMemberChangedClassId, createMemberChanged},
    {kImageReceptorClassId, createImageReceptor},
    {kPaletteReceptorClassId, createPaletteReceptor},
};

}  // namespace

const ModuleRow kHostModule = {"Host", kHostClassTable};

LiveHostObject::LiveHostObject() { ++liveObjects; }
LiveHostObject::~LiveHostObject() { --liveObjects; }

int64_t host_LiveObjectCount() { return liveObjects; }

// A snapshot of the count. The service object is counted too, so a module that keeps nothing else
// still gets kErrInUse.
ZunResult host_CanUnloadNow() { return liveObjects != 0 ? kErrInUse : kOk; }

void* host_GetInterface(const ZunID& id, Ref<IZunUnknown>& holder) {
  for (QueryServices* family : kServiceFamilies) {
    // Null moves on to the next family; an id that none of them knows ends as null for the caller.
    if (void* found = family(id, holder)) return found;
  }
  return nullptr;
}

}  // namespace ruvi
