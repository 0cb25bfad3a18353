// What filter values need of the player: their modules, and the sprites whose lists they are in.
#include "graphics/port/port.h"
#include "interfaces/host/graphics_context.h"
#include "interfaces/module/bitmap_filter.h"
#include "movie/modules/hosting.h"
#include "movie/records/entry_scope.h"
#include "player/events/delivery.h"
#include "player/sprites/script_stage.h"
#include "registry/registry.h"
#include "script/collections/list.h"
#include "script/image/upcalls.h"
#include "script/values/upcalls.h"
#include "stage/upcalls.h"

namespace ruvi {

// A sprite's key is its channel.
void spr_MarkSpriteForRedraw(VmContext& vm, int spriteKey) {
  StageContext* stage = scriptStage(vm);
  if (SpriteRecord* sprite = stage ? spriteOf(*stage, spriteKey) : nullptr) sprite->draw.filtersChanged = true;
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

// The filter gets no owner to tell of its changes: its script value does that.
ZunResult spr_NewBitmapFilter(VmContext& vm, Symbol type, int, Ref<IZunBitmapFilter>& out) {
  StageContext* stage = scriptStage(vm);
  if (!stage) return kErrNoSuchClass;
  const EntryScope scope(*stage);
  const PlixClass* found = reg_GetPlixClassTable(*stage->player).find(type);
  return found ? reg_CreateInstance(found->registration.classId, out) : kErrOutOfRange;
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
