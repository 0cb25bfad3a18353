/*
 * Turns the filter records of a sprite's score span into a script list of live filter objects and
 * back, and runs that list over the sprite's bounds and picture. The bounds and the drawing walk
 * the enabled filters in list order and hand each one the rectangle as the filters before it have
 * grown it. Calls into a filter go through reg_CallOut, and their loops run over copies or fresh
 * lookups, since a filter's module can change the list meanwhile.
 */
#include "stage/sprites/sprite_filters.h"

#include "interfaces/host/graphics_context.h"
#include "interfaces/hosting/plix_class_table.h"
#include "movie/media/plix_asset.h"
#include "movie/modules/call_context.h"
#include "movie/modules/hosting.h"
#include "player/records/script_env.h"
#include "registry/streams/mem_stream.h"
#include "script/collections/list.h"
#include "script/image/filter_object.h"
#include "stage/score/span_table.h"
#include "stage/sprites/sprite_types.h"
#include "stage/upcalls.h"
#include "stage/view/placement.h"

namespace ruvi {
namespace {

// A copy, since a filter's module may run scripts that change the list.
std::vector<Ref<IZunBitmapFilter>> enabledFilters(const ListObject& list) {
  std::vector<Ref<IZunBitmapFilter>> filters;
  for (int64_t index = 0; index < val_ListCount(list); ++index) {
    // Empty items are skipped along with disabled ones, so an index here need not match one in the
    // list.
    const FilterObject* filter = img_GetFilterListItem(list, index);
    if (filter && filter->enabled) filters.push_back(filter->instance);
  }
  return filters;
}

// A filter never makes the rectangle smaller.
FilterRect spr_GetFilterBounds(StageContext* stage, const Ref<IZunBitmapFilter>& filter, const FilterRect& object) {
  // Starts as the object's own rectangle, so a filter that succeeds without writing an answer
  // leaves the bounds alone.
  FilterRect effect = object;
  const bool answered = succeeded(reg_CallOut(stage, filter, &IZunBitmapFilter::GetEffectRect, object, effect));
  // Only the sizes are compared. An answer of the same size at another place is taken, but one
  // that is a pixel narrower is dropped whole, even if it is taller.
  const bool grew = effect.rect.width() >= object.rect.width() && effect.rect.height() >= object.rect.height();
  return {object.scale, answered && grew ? effect.rect : object.rect};
}

ScriptValue loadFilter(StageContext& stage, VmContext& vm, const SpanObjectRecord& record, int channel) {
  const PlixClassTable& classes = reg_GetPlixClassTable(*stage.player);
  Symbol type = kNoSymbol;
  // A class id without a registered class gives void, which the caller leaves out of the list.
  if (failed(reg_PlixClassKeyAt(classes, reg_FindPlixClass(classes, record.classId), type))) return {};
  const ScriptValue value = flt_New(vm, type, record.creationValue, channel);
  if (const FilterObject* filter = value.as<FilterObject>()) {
    reg_CallOut(&stage, filter->instance, &IZunBitmapFilter::ReadParams, *makeRef<CMemStream>(record.data));
  }
  return value;
}

}  // namespace

ScriptValue evt_BuildFilterList(StageContext& stage, const SpriteRecord& sprite) {
  MovieScriptEnv* env = stage.movie->scriptEnv;
  const SpanRecord* span = env && stage.isPlayable() ? span_Get(*stage.score->data, sprite.span) : nullptr;
  if (!span || span->contents.objects.empty()) return {};
  std::vector<ScriptValue> filters;
  for (const SpanObjectRecord& record : std::vector(span->contents.objects)) {
    // The sprite counts its channels from 0 and the filter from 1: index 4 is passed as 5.
    const ScriptValue filter = loadFilter(stage, env->vm(), record, sprite.channelIndex + 1);
    if (flt_IsFilter(filter)) filters.push_back(filter);
  }
  return val_NewList(env->vm(), std::move(filters), ListKind::Filter);
}

std::vector<SpanObjectRecord> evt_StoreFilterList(StageContext& stage, const SpriteRecord& sprite) {
  const ListObject* list = val_AsList(sprite.filterList);
  if (!list) return {};
  const PlixClassTable& classes = reg_GetPlixClassTable(*stage.player);
  std::vector<SpanObjectRecord> records;
  for (int64_t index = 0; index < val_ListCount(*list); ++index) {
    const FilterObject* filter = img_GetFilterListItem(*list, index);
    const PlixClass* found = filter ? classes.find(filter->type) : nullptr;
    // Without a registered class there is no id to store, and loadFilter could not find the filter
    // again.
    if (!found) continue;
    const auto stream = makeRef<CMemStream>();
    if (failed(reg_CallOut(&stage, filter->instance, &IZunBitmapFilter::WriteParams, *stream))) continue;
    records.push_back({0, filter->enabled, found->registration.classId, stream->handle()->bytes()});
  }
  return records;
}

// Two filters that each add 5 pixels on every side make 120 by 120 out of 100 by 100.
int evt_FilterBounds(const SpriteRecord& sprite, GfxRect& rect) {
  const ListObject* list = val_AsList(sprite.filterList);
  if (!list) return 0;
  const auto count = static_cast<int>(val_ListCount(*list));
  const auto filters = enabledFilters(*list);
  FilterRect covered{stage_GetVerticalScale(*sprite.stage), rect};
  for (const auto& filter : filters) covered = spr_GetFilterBounds(sprite.stage, filter, covered);
  rect = covered.rect;
  // Disabled filters count too: one enabled filter among three gives 3.
  return filters.empty() ? 0 : count;
}

bool spr_CanFilter(StageContext& stage, SpriteRecord& sprite) {
  // This count comes from the last spr_ComputeGeometry, so a changed list shows here only after
  // the next one.
  if (sprite.filterCount == 0) return false;
  MemberRecord* member = memberOfType(stage, sprite, MemberType::Plix);
  return !member ||
         ((member->data<PlixData>().caps & kAssetTakesFilters) && !(sprite.media.actorFlags & kActorDrawsInWindow));
}

bool applyFilters(StageContext& stage, const SpriteRecord& sprite, GfxPort& port, const GfxRect& rect) {
  const ListObject* list = val_AsList(sprite.filterList);
  const Ref<IZunMmGC> surface = list ? host_NewGraphicsContext(stage, port) : nullptr;
  if (!surface) return true;
  FilterRect object{stage_GetVerticalScale(stage), rect};
  for (const auto& filter : enabledFilters(*list)) {
    // Apply gets the bounds from before this filter; they grow only afterwards, for the next one.
    // A failure ends the run at once.
    if (failed(reg_CallOut(&stage, filter, &IZunBitmapFilter::Apply, *surface, object))) return false;
    object = spr_GetFilterBounds(&stage, filter, object);
  }
  return true;
}

}  // namespace ruvi
