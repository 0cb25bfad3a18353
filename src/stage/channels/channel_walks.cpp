/*
 * Carries events, notices and searches to the sprites of a stage. Actor events, control updates
 * and video idling descend through nested stages and hand on the stage that owns each sprite,
 * while activation and preparing stay on the stage they are given. The member search and the hit
 * test go by the draw order instead of the active range.
 */
#include "stage/channels/channel_walks.h"

#include <algorithm>

#include "movie/cast/cast_table.h"
#include "movie/upcalls.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

// Null when the sprite has no nested stage. The pointer is borrowed from the sprite's media.
StageContext* nestedStageOf(const SpriteRecord& sprite) {
  return sprite.hasNestedStage() ? sprite.media.nested.get() : nullptr;
}

// Visits the sprites that are no stages themselves, each with the stage that it is in.
template <typename Visit>
void forEachLeafSprite(StageContext& stage, const Visit& visit) {
  // A sprite that holds a nested stage is not visited itself; its contents are, with the nested
  // stage as their owner.
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) {
    if (StageContext* nested = nestedStageOf(sprite)) {
      forEachLeafSprite(*nested, visit);
    } else {
      visit(stage, sprite);
    }
  });
}

}  // namespace

void stage_BroadcastActorEvent(StageContext& stage, ActorEvent event, int64_t data) {
  forEachLeafSprite(stage, [=](StageContext& owner, SpriteRecord& sprite) {
    if (sprite.drawType == SpriteDrawType::Plix) stage_SendActorEvent(owner, sprite, event, data);
  });
}

void stage_HandEditsToMembers(StageContext& stage) { stage_BroadcastActorEvent(stage, ActorEvent::Saving, 0); }

void stage_BroadcastActivation(StageContext& stage, bool on) {
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) { spr_ModuleNotice(stage, sprite, on); });
}

void stage_EndAllSprites(StageContext& stage, bool recursive) {
  // Keeps the stage alive to the end of the call, even if ending the scripts drops the other
  // references to it.
  const Ref<StageContext> hold(&stage);
  if (recursive) {
    forEachActiveSprite(stage, [](SpriteRecord& sprite) {
      // Nested stages end before this stage's own channels do.
      if (StageContext* nested = nestedStageOf(sprite)) stage_EndAllSprites(*nested, true);
    });
  }
  if (stage.channelCount == 0) return;
  if (stage.movie->scriptEnv) {
    evt_EndAllChannelScripts(*stage.movie->scriptEnv, stage);
  } else {
    // Without a script environment there is nobody to send endSprite through, so the instances are
    // just dropped.
    for (ChannelScripts& scripts : stage.channelScripts) scripts.instances = {};
  }
}

void stage_AfterDraw(StageContext& stage, bool firstDraw) {
  forEachLeafSprite(stage, [firstDraw](StageContext& owner, SpriteRecord& sprite) {
    using enum SpriteDrawType;
    const bool hasControls = sprite.drawType == Field || sprite.drawType == DigitalVideo || sprite.drawType == RichText;
    if (hasControls && !sprite.state.invisible) spr_UpdateControls(owner, sprite, firstDraw);
  });
}

void stage_IdleMedia(StageContext& stage) {
  forEachLeafSprite(stage, [](StageContext& owner, SpriteRecord& sprite) {
    if (sprite.drawType == SpriteDrawType::DigitalVideo && !sprite.state.invisible) spr_VideoIdleIf(owner, sprite);
  });
}

void stage_PrepareAllSprites(StageContext& stage) {
  forEachActiveSprite(stage, [&stage](SpriteRecord& sprite) { spr_Activate(stage, sprite); });
}

bool stage_FindSpriteOfMember(StageContext& stage, PlayerMemberRef member) {
  return std::ranges::any_of(stage.drawOrder, [&](const DrawOrderEntry& entry) {
    const SpriteRecord& sprite = stage.sprites[entry.channel];
    // Skipping an invisible sprite also skips whatever its nested stage shows.
    if (sprite.drawType == SpriteDrawType::None || sprite.state.invisible) return false;
    if (plr_CastLibPosToId(*stage.movie, sprite.memberRef) == member) return true;
    StageContext* nested = nestedStageOf(sprite);
    return nested && stage_FindSpriteOfMember(*nested, member);
  });
}

SpriteHit stage_HitTest(StageContext& stage, GfxPoint point, uint32_t mode, bool intoNested) {
  const Ref<StageContext> hold(&stage);
  // Goes from the end of the order to its start and clamps the place again after each test, in
  // case the order shrank meanwhile: from place 8, with only 3 entries left, it goes on at place
  // 3.
  for (size_t place = stage.drawOrder.size(); place > 0; place = std::min(place - 1, stage.drawOrder.size())) {
    SpriteRecord& sprite = stage.sprites[stage.drawOrder[place - 1].channel];
    if (sprite.drawType == SpriteDrawType::None) continue;
    if (const SpriteHit hit = spr_HitTest(stage, sprite, point, mode, intoNested)) {
      // A hit without a stage is on the sprite itself, so this stage and channel are filled in.
      return hit.stage ? hit : SpriteHit{hit.code, &stage, sprite.channelIndex};
    }
  }
  return {};
}

MemberAtPoint stage_GetMemberAtPoint(StageContext& stage, GfxPoint point) {
  const SpriteHit hit = stage_HitTest(stage, point, kHitAnyVisible);
  if (!hit) return {};
  return {hit.stage->sprites[hit.channelIndex].member, hit.channelIndex + 1};
}

}  // namespace ruvi
