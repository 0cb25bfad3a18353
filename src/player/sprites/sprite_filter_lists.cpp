// What filter values need of the player: their modules, and the sprites whose lists they are in.
#include "graphics/port/port.h"
#include "interfaces/host/callbacks.h"
#include "interfaces/host/graphics_context.h"
#include "interfaces/module/bitmap_filter.h"
#include "movie/modules/call_context.h"
#include "movie/modules/hosting.h"
#include "movie/records/entry_scope.h"
#include "platform/base/component.h"
#include "player/events/delivery.h"
#include "player/sprites/script_stage.h"
#include "registry/registry.h"
#include "script/collections/list.h"
#include "script/image/filter_object.h"
#include "script/image/upcalls.h"
#include "script/values/upcalls.h"
#include "stage/score/recording.h"
#include "stage/upcalls.h"

namespace ruvi {

namespace {

// Drawn again, and recorded again while the score records.
void filtersChanged(StageContext& stage, int index) {
  stage.sprites[index].draw.filtersChanged = true;
  if (stage.score) score_MarkChannelChanged(*stage.score, recordOfSprite(index));
}

}  // namespace

// A sprite's key is its channel.
void spr_MarkSpriteForRedraw(VmContext& vm, int spriteKey) {
  StageContext* stage = scriptStage(vm);
  if (stage && spriteOf(*stage, spriteKey)) filtersChanged(*stage, spriteKey - 1);
}

int plr_FilterListChanged(VmContext& vm, ListObject& list) {
  StageContext* stage = scriptStage(vm);
  for (int index = 0; stage && stage->hasChannel(index); ++index) {
    if (stage->sprites[index].filterList.object() != &list) continue;
    spr_MarkSpriteForRedraw(vm, index + 1);
    return index + 1;
  }
  return kNoSpriteKey;
}

namespace {

// What a filter tells when a colour ratio or a matrix that it keeps has changed, which scripts may do long after they
// set the filter's properties: the sprites whose filter lists hold the filter are drawn again.
class FilterOwner final : public Component<IZunMmMemberChanged> {
 public:
  explicit FilterOwner(const IZunBitmapFilter* filter) : filter_(filter) {}

  ZunResult MemberChanged() override {
    const CallContext call = reg_GetCallContext();
    StageContext* stage = call.stage ? call.stage : call.vm ? scriptStage(*call.vm) : nullptr;
    for (int index = 0; stage && stage->hasChannel(index); ++index) {
      const ListObject* list = val_AsList(stage->sprites[index].filterList);
      for (int64_t item = 0; list && item < val_ListCount(*list); ++item) {
        const FilterObject* filter = img_GetFilterListItem(*list, item);
        if (filter && filter->instance.get() == filter_) filtersChanged(*stage, index);
      }
    }
    return kOk;
  }

 private:
  const IZunBitmapFilter* filter_;  // only compared: the filter holds this object, not the other way
};

}  // namespace

ZunResult spr_NewBitmapFilter(VmContext& vm, Symbol type, int, Ref<IZunBitmapFilter>& out) {
  StageContext* stage = scriptStage(vm);
  if (!stage) return kErrNoSuchClass;
  const EntryScope scope(*stage);
  const PlixClass* found = reg_GetPlixClassTable(*stage->player).find(type);
  if (!found) return kErrOutOfRange;
  if (const ZunResult result = reg_CreateInstance(found->registration.classId, out); failed(result)) return result;
  (void)out->SetOwner(makeRef<FilterOwner>(out.get()).get());  // most filters have no use for one
  return kOk;
}

ZunResult spr_ApplyBitmapFilter(VmContext& vm, IZunBitmapFilter& filter, Pixmap& pixmap, const GfxRect& rect) {
  StageContext* stage = scriptStage(vm);
  if (!stage) return kOk;
  const EntryScope scope(*stage);
  GfxPort port(Ref<Pixmap>(&pixmap), nullptr);
  const Ref<IZunMmGC> surface = host_NewGraphicsContext(*stage, port);
  return surface ? filter.Apply(*surface, {.rect = rect}) : kOk;
}

}  // namespace ruvi
