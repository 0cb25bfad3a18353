/*
 * Finds the sprite at a point, tells what input a sprite takes, and lends a linked movie the stage
 * that shows it while its handlers run. Callers number channels from 1 while the sprite array
 * counts from 0, so results gain one on the way out and lose one before indexing.
 */
#include "player/playback/sprite_input.h"

#include <utility>

#include "movie/cast/cast_table.h"
#include "movie/member/media_message.h"
#include "player/events/delivery.h"
#include "stage/channels/channel_walks.h"
#include "stage/sprites/sprite_actor.h"
#include "stage/sprites/sprite_redraw.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

bool isOnStage(const StageContext& stage, GfxPoint point) {
  // The stage must be found playable first, because the view is dereferenced next.
  return stage.isPlayable() && stage.view->bounds().contains(point);
}

}  // namespace

ChannelHit plr_HitTestChannel(StageContext& stage, GfxPoint point, uint32_t mode, bool intoNested) {
  const SpriteHit hit = isOnStage(stage, point) ? stage_HitTest(stage, point, mode, intoNested) : SpriteHit{};
  // Index 4 becomes channel 5. A hit inside a nested stage gives that stage's own channel number,
  // so it must be read together with `nested`.
  return hit ? ChannelHit{hit.channelIndex + 1, hit.stage == &stage ? nullptr : hit.stage} : ChannelHit{};
}

bool plr_PointInSprite(StageContext& stage, GfxPoint point, int channel) {
  SpriteRecord* sprite = spriteOf(stage, channel);
  // Asks the sprite's hit test, whereas plr_PointInSpriteRect below compares with its rectangle
  // and also wants the point inside the view.
  return sprite && stage.isPlayable() && spr_HitTest(stage, *sprite, point, kHitAnyVisible, false);
}

bool plr_PointInSpriteRect(StageContext& stage, GfxPoint point, int channel) {
  const SpriteRecord* sprite = spriteOf(stage, channel);
  return sprite && isOnStage(stage, point) && sprite->rect.contains(point);
}

int plr_ParentSpriteOf(const StageContext& nested) {
  for (int index = 0; nested.parent && index < nested.parent->channelCount; ++index) {
    if (nested.parent->sprites[index].media.nested == &nested) return index + 1;
  }
  // Reached when the stage has no parent or when no sprite of the parent shows it.
  return 0;
}

PlayedMovieStage::PlayedMovieStage(StageContext& stage) : stage_(&stage) {
  if (!stage.isNestedCopy || !stage.parent) return;
  // A stage that no sprite shows gives index -1, which hasChannel turns away.
  const int index = plr_ParentSpriteOf(stage) - 1;
  if (!stage.parent->hasChannel(index)) return;
  const SpriteMedia& media = stage.parent->sprites[index].media;
  if (media.nested.get() != &stage || !media.linkedMovie || media.linkedMovie.get() != stage.movie) return;
  // Sharing ownership keeps the movie alive until the destructor has put its stage back, even if a
  // handler empties the sprite.
  movie_ = media.linkedMovie;
  saved_ = std::exchange(movie_->stage, &stage);
}

PlayedMovieStage::~PlayedMovieStage() {
  // Guards on one movie must end in reverse order, since each puts back the stage it found.
  if (movie_) movie_->stage = saved_;
}

bool plr_SendActorEvent(StageContext& stage, int channel, ActorEvent event, const EventRecord& record) {
  SpriteRecord* sprite = spriteOf(stage, channel);
  return sprite && sprite->drawType == SpriteDrawType::Plix && stage_SendActorEvent(stage, *sprite, event, 0, &record);
}

bool plr_IsSpriteMoveable(StageContext& stage, int channel) {
  const SpriteRecord* sprite = spriteOf(stage, channel);
  return sprite && !sprite->state.invisible && sprite->events.moveable;
}

SpriteInput plr_GetSpriteInputKind(StageContext& stage, int channel) {
  SpriteRecord* sprite = spriteOf(stage, channel);
  if (!sprite || sprite->drawType == SpriteDrawType::None) return {};
  // For a Plix sprite the actor's capabilities decide, and `editable` is not consulted; other
  // sprites need both a member and `editable`.
  if (sprite->drawType == SpriteDrawType::Plix) {
    const bool takesKeys = sprite->media.actorCaps & kActorWantsFocus;
    return takesKeys ? SpriteInput{EditKind::Module, (sprite->media.actorFlags & kActorFocusOption) != 0}
                     : SpriteInput{};
  }
  MemberRecord* member = mov_GetMember(*stage.movie, sprite->memberRef);
  if (!member || !sprite->events.editable) return {};
  MemberPropertyValue autoTab;
  getMediaProperty(&stage, *member, MemberPropertyCode::AutoTab, autoTab);
  return {EditKind::Field, autoTab.integer != 0};
}

bool plr_SetSpriteHilite(SpriteRecord& sprite, bool on) {
  if (sprite.state.hilite == on) return false;
  spr_SetHilite(sprite, on);
  return true;
}

}  // namespace ruvi
