// What the event code asks of a stage's sprites. Channels count from 1, and 0 is none.
#pragma once

#include <memory>

#include "interfaces/module/sprite_actor.h"
#include "player/records/script_env.h"

namespace ruvi {

struct ChannelHit {
  int channel = 0;
  StageContext* nested = nullptr;  // the stage of that channel, when it is not the one asked
};

// The topmost sprite at a point of the window; `mode` is one of the hit-test modes.
ChannelHit plr_HitTestChannel(StageContext& stage, GfxPoint point, uint32_t mode, bool intoNested = true);
bool plr_PointInSprite(StageContext& stage, GfxPoint point, int channel);
bool plr_PointInSpriteRect(StageContext& stage, GfxPoint point, int channel);
// The channel of the parent stage that shows a nested one.
int plr_ParentSpriteOf(const StageContext& nested);

// While the handlers of a movie that a sprite plays run for a click or a key, that movie's stage is the sprite's, as
// while the sprite steps it: what they change is then drawn in the stage that shows it. Nothing for any other stage.
class PlayedMovieStage {
 public:
  explicit PlayedMovieStage(StageContext& stage);
  ~PlayedMovieStage();
  PlayedMovieStage(const PlayedMovieStage&) = delete;
  PlayedMovieStage& operator=(const PlayedMovieStage&) = delete;

 private:
  const Ref<StageContext> stage_;
  std::shared_ptr<MovieRecord> movie_;
  StageContext* saved_ = nullptr;
};

bool plr_SendActorEvent(StageContext& stage, int channel, ActorEvent event, const EventRecord& record);
bool plr_IsSpriteMoveable(StageContext& stage, int channel);

struct SpriteInput {
  EditKind kind = EditKind::None;
  bool autoTab = false;
};
SpriteInput plr_GetSpriteInputKind(StageContext& stage, int channel);

// Answers whether it changed.
bool plr_SetSpriteHilite(SpriteRecord& sprite, bool on);

}  // namespace ruvi
