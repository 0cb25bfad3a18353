// The motions that a world's models had queued on their players when the world was loaded, kept so that a restart
// of the simulation can play them over from the beginning, as the file had them.
#include <string>
#include <vector>

#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/scene/models/model.h"
#include "3d/scene/modifiers/modifier_param.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/script/modifiers/attachment.h"
#include "3d/script/support/results.h"
#include "3d/script/world/world_object.h"

namespace ruvi {
namespace {

constexpr std::string_view kPlayerKinds[] = {"keyframePlayer", "bonesPlayer"};

Ref<CQLXSkeletonModifierParam> playerOf(CZun3dWorld& world, QLXModel& model, Symbol player) {
  const Ref<QLXMarker> found = FindModifierObject(world, model, player);
  return found ? qlxQuery<CQLXSkeletonModifierParam>(found.get()) : nullptr;
}

}  // namespace

void CZun3dWorld::capturePlayLists() {
  keyframePlayLists_.clear();
  bonesPlayLists_.clear();
  Ref<QLXPalette> entries;
  if (failed(palette(Family3d::Models, entries))) return;
  const Symbol keyframes = sym_NameStoreFind(kPlayerKinds[0]), bones = sym_NameStoreFind(kPlayerKinds[1]);
  for (int32_t at = 0, models = count(Family3d::Models); at < models; ++at) {
    Ref<QLXMarker> found;
    uint32_t id = 0;
    if (failed(nodeAt(Family3d::Models, at, found, &id))) continue;
    const auto model = qlxQuery<QLXModel>(found.get());
    if (!model) continue;
    std::string name;
    entries->GetName(id, &name);
    // A model whose key-frame player cannot be read has its bones player left out too.
    if (!failed(capturePlayList(*model, name, keyframes, keyframePlayLists_))) {
      capturePlayList(*model, name, bones, bonesPlayLists_);
    }
  }
}

// A model without the player has nothing to capture; a parameter of the player's kind that is no player, or an
// entry that cannot be read, ends the capture as a failure, keeping what was taken before it.
ZunResult CZun3dWorld::capturePlayList(QLXModel& model, const std::string& modelName, Symbol player,
                                       PlayListCache& cache) {
  const Ref<QLXMarker> found = FindModifierObject(*this, model, player);
  const auto queue = qlxQuery<CQLXSkeletonModifierParam>(found.get());
  if (!queue) return found && qlxQuery<QLXModifierParam>(found.get()) ? kErrNoInterface : kOk;
  for (uint32_t i = 0, entries = queue->GetPlayListCount(); i < entries; ++i) {
    CQLXSkeletonMixer* entry = queue->GetPlayListEntry(i);
    if (!entry) return kErrBadIndex;
    cache.push_back({.modelName = modelName,
                     .motionName = entry->GetName(),
                     .start = *entry->GetStartTime(),
                     .end = *entry->GetEndTime(),
                     .scale = *entry->GetRate(),
                     .hasEnd = *entry->GetEndGiven(),
                     .hasOffset = !*entry->GetNoOffset(),
                     .offset = *entry->GetOffset(),
                     .loop = *entry->GetLoop(),
                     .synchronised = *entry->GetSync()});
  }
  return kOk;
}

std::vector<std::string> CZun3dWorld::motionsListedBy(QLXModel& model) {
  std::vector<std::string> names;
  for (const std::string_view kind : kPlayerKinds) {
    const Ref<CQLXSkeletonModifierParam> queue = playerOf(*this, model, sym_NameStoreFind(kind));
    for (uint32_t i = 0, entries = queue ? queue->GetPlayListCount() : 0; i < entries; ++i) {
      if (CQLXSkeletonMixer* entry = queue->GetPlayListEntry(i)) names.push_back(entry->GetName());
    }
  }
  return names;
}

ZunResult CZun3dWorld::restartSimulation(bool restore) {
  if (!scheduler_) return kErr3dGone;
  const ZunResult restarted = MapEngineResult(scheduler_->Restart());
  if (failed(restarted) || !restore) return restarted;
  restorePlayLists(sym_NameStoreFind(kPlayerKinds[0]), keyframePlayLists_);
  restorePlayLists(sym_NameStoreFind(kPlayerKinds[1]), bonesPlayLists_);
  return restarted;
}

// Each model's player is emptied once, at its first member, and takes its motions again in their order.
void CZun3dWorld::restorePlayLists(Symbol player, const PlayListCache& cache) {
  const std::string* previous = nullptr;
  Ref<CQLXSkeletonModifierParam> queue;
  for (const PlayListMember& member : cache) {
    if (!previous || *previous != member.modelName) {
      previous = &member.modelName;
      queue = nullptr;
      Ref<QLXMarker> found;
      const auto model =
          failed(byName(Family3d::Models, member.modelName, found)) ? nullptr : qlxQuery<QLXModel>(found);
      if (model) queue = playerOf(*this, *model, player);
      while (queue && queue->GetPlayListCount() > 0) {
        if (qlxFailed(queue->RemoveEntry(1))) break;
      }
    }
    if (!queue) continue;
    QLXPlayOptions options;
    options.start = &member.start;
    if (member.hasEnd) options.end = &member.end;
    options.rate = &member.scale;
    options.loop = &member.loop;
    options.sync = &member.synchronised;
    if (member.hasOffset) options.offset = &member.offset;
    queue->Queue(member.motionName, options);
  }
}

}  // namespace ruvi
