/*
 * Sets up, resets, reloads and takes down a stage context, and walks the chain of parents above
 * it. Channels are released and numbered by the current channelCount, so they are released before
 * the count changes and numbered after it. Attaching score data and reloading both pass through
 * stage_ResetPlayback, which does nothing unless the context has a score and a view.
 */
#include "stage/stage_context.h"

#include "movie/modules/notifications.h"
#include "movie/records/movie_versions.h"
#include "movie/records/player_record.h"
#include "stage/channels/channel_walks.h"
#include "stage/channels/effect_channels.h"
#include "stage/cycle/frame_advance.h"
#include "stage/cycle/frame_cycle.h"
#include "stage/movie_state.h"
#include "stage/sprites/sprite_media.h"
#include "stage/upcalls.h"
#include "stage/view/stage_palette.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

constexpr int32_t kArrowCursorNumber = -1;
constexpr int32_t kBuiltInCursorKind = 1;
constexpr int64_t kArrowCursorId = 1;

void releaseChannels(StageContext& stage) {
  stage.drawOrder.clear();
  for (int index = 0; index < stage.channelCount; ++index) {
    SpriteRecord& sprite = stage.sprites[index];
    if (sprite.drawType != SpriteDrawType::None) spr_Release(stage, sprite);
    stage.channelScripts[index + 1] = {};
  }
  // The first entry loses only its instances. Its cursor stays, since stage_AllocChannels sets the
  // arrow only when the table is first made.
  if (!stage.channelScripts.empty()) stage.channelScripts[0].instances = {};
}

// Runs in each allocation, because assigning an empty record to a sprite wipes its stage and
// index. Index 0 gets locZ 1, index 9 gets 10.
void numberSprites(StageContext& stage) {
  for (int index = 0; index < stage.channelCount; ++index) {
    SpriteRecord& sprite = stage.sprites[index];
    sprite.stage = &stage;
    sprite.channelIndex = index;
    sprite.locZ = sprite.filedLocZ = index + 1;
  }
}

// A range of 0 to -1 makes forEachActiveSprite stop before its first visit.
void clearActiveRange(StageContext& stage) {
  stage.firstActiveChannel = 0;
  stage.lastActiveChannel = kNoChannel;
}

}  // namespace

void stage_InitContext(StageContext& stage, MovieRecord& movie) {
  stage.movie = &movie;
  stage.player = &playerOf(movie);
  stage.score = score_New(stage.player, 0, &stage);
  stage.scoreAttached = stage.loops = stage.paused = stage.soundsOnEntry = false;
  stage.trailsMode = TrailsMode::AsStored;
  stage.speed = kNormalSpeed;
  clearActiveRange(stage);
  stage.disposed = false;
}

void stage_AllocChannels(StageContext& stage, int count) {
  if (stage.channelScripts.empty()) {
    ChannelCursor& cursor = stage.channelScripts.emplace_back().cursor;
    cursor.number = kArrowCursorNumber;
    cursor.kind = kBuiltInCursorKind;
    cursor.id = kArrowCursorId;
  }
  // The tables only grow: 48 channels followed by 10 leave 48 sprites and 49 script entries, with
  // the count at 10. Growing a deque at its end does not move its elements, so pointers to sprites
  // hold.
  if (count > std::ssize(stage.sprites)) {
    stage.sprites.resize(count);
    stage.channelScripts.resize(count + 1);
  }
  stage.channelCount = count;
  numberSprites(stage);
}

void stage_AttachWindow(StageContext& stage, StageView& view) { stage.view = &view; }

bool stage_AttachScore(StageContext& stage, Ref<ScoreData> data, int16_t tempo, bool buildSnapshots) {
  // Something else may still hold the old score, so its pointer back to this context is cleared
  // before the reference is dropped.
  if (stage.score) stage.score->ownerStage = nullptr;
  stage.scoreAttached = false;
  stage.score = score_New(stage.player, tempo, &stage);
  if (!data) return true;

  if (!score_SetData(*stage.score, std::move(data), mov_GetProductVersion(stage.movie->config), buildSnapshots)) {
    // An empty score replaces the one that failed to load, and scoreAttached stays false, so the
    // context is not playable.
    stage.score = score_New(stage.player, tempo, &stage);
    err_SetPlayerError(*stage.player, PlayerError::OutOfMemory);
    return false;
  }
  stage.scoreAttached = true;
  stage_ResetPlayback(stage);
  stage_UnpuppetAll(stage);
  return true;
}

void stage_ResetPlayback(StageContext& stage) {
  if (!stage.isPlayable()) return;
  const Ref<StageContext> hold(&stage);
  stage_EndAllSprites(stage, false);
  if (!stage.isPlayable()) return;
  stage_RewindScore(stage);
  stage_ResetChannels(stage);
  for (int index = 0; index < stage.channelCount; ++index) stage.sprites[index].draw.videoOpen = false;
  stage_ResetCycle(stage);
  stage.restartPending = false;
}

void stage_ResetChannels(StageContext& stage) {
  releaseChannels(stage);
  const int count = stage.score ? score_GetSpriteChannelCount(*stage.score) : kMaxSpriteChannels;
  // Compared before stage_AllocChannels overwrites the count. Going from 48 channels to 10 sets
  // the active range to 0 through 9.
  if (count != stage.channelCount) {
    stage.firstActiveChannel = 0;
    stage.lastActiveChannel = count - 1;
  }
  stage_AllocChannels(stage, count);
  stage.fullUpdate = true;
}

void stage_ClearForReload(StageContext& stage) {
  stage_ResetPlayback(stage);
  // Needed even after the reset, which returns early when the context is not playable. The sprites
  // are released before they are overwritten, as the release looks at drawType.
  releaseChannels(stage);
  for (SpriteRecord& sprite : stage.sprites) sprite = {};
  stage_ResetChannels(stage);
  if (stage.view) {
    stage.view->windowSprites.clear();
    stage_ForgetInstalledPalette(*stage.view);
  }
  stage.firstMoveableChannel = stage.firstEditableChannel = kNoChannel;
  stage.effectsChanged = false;
  stage.lastSound = {};
}

void stage_Dispose(StageContext& stage) {
  if (stage.player) reg_ForgetPlixNotificationTarget(*stage.player, stage);
  if (stage.movie && stage.movie->scriptEnv) evt_ForgetStage(*stage.movie->scriptEnv, stage);
  releaseChannels(stage);
  if (stage.view) {
    // Must come before the sprites are cleared, since the match reads each sprite's stage pointer.
    // Sprites of other contexts in the same window stay.
    std::erase_if(stage.view->windowSprites, [&](const SpriteRecord* sprite) { return sprite->stage == &stage; });
  }
  for (SpriteRecord& sprite : stage.sprites) sprite = {};
  if (stage.score) stage.score->ownerStage = nullptr;
  stage.score = {};
  stage.scoreAttached = stage.cycleEnabled = false;
  stage.movieObject = nullptr;
  stage.disposed = true;
  stage.tempoTable.clear();
  stage.channelCount = 0;
  clearActiveRange(stage);
  stage.view = nullptr;
  stage.parent = nullptr;
}

// Stops at the nearest context marked as root, while stage_GetTopContext goes on past roots to the
// outermost one.
StageContext& stage_GetRootContext(StageContext& stage) {
  return stage.isRoot || !stage.parent ? stage : stage_GetRootContext(*stage.parent);
}

StageContext& stage_GetTopContext(StageContext& stage) {
  return stage.parent ? stage_GetTopContext(*stage.parent) : stage;
}

int stage_GetContextDepth(const StageContext& stage) {
  return stage.parent ? stage_GetContextDepth(*stage.parent) + 1 : 1;
}

bool stage_IsMovieReady(const StageContext& stage) { return plr_IsLatchPending(*stage.movie) && !stage.priming; }

bool stage_IsMainRoot(const StageContext& stage) {
  return stage.isRoot && stage.movie == stage.movie->context->movie.get();
}

}  // namespace ruvi
