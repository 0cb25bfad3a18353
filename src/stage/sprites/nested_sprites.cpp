// Film loops and movies in sprites. Each plays in a stage of its own, which is scaled and clipped to the sprite and
// lives until the sprite is released or shows another member. That long the member's media stays locked.

#include <utility>

#include "movie/member/linked_media.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/records/movie_record.h"
#include "platform/base/scoped_value.h"
#include "stage/channels/channel_walks.h"
#include "stage/cycle/frame_advance.h"
#include "stage/members/nested_media.h"
#include "stage/movie_state.h"
#include "stage/sprites/sprite_drawing.h"
#include "stage/sprites/sprite_filters.h"
#include "stage/sprites/sprite_media.h"
#include "stage/sprites/sprite_redraw.h"
#include "stage/sprites/sprite_types.h"
#include "stage/upcalls.h"
#include "stage/view/placement.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

constexpr int kDeepestNesting = 19;
// A loop that shows itself twice doubles at every level.
constexpr int kMostNestedStages = 4096;

constexpr uint32_t kRebuildingChanges = kSpriteMember | kSpriteContent | kSpriteReadiness;
constexpr uint32_t kMovingChanges = kSpriteLoc | kSpriteSize | kSpriteStretch | kSpriteScaling;

// Makes a nested stage the one of its linked movie, and so the one that its scripts see.
class LinkedMovieScope {
 public:
  explicit LinkedMovieScope(const SpriteMedia& media)
      : movie_(media.linkedMovie), stage_(media.nested), pointed_(movie_->stage, stage_.get()) {}

  MovieRecord& movie() const { return *movie_; }
  StageContext& stage() const { return *stage_; }
  // Null once a script has released the sprite.
  MovieScriptEnv* env() const { return stage_->isPlayable() ? movie_->scriptEnv : nullptr; }

 private:
  const std::shared_ptr<MovieRecord> movie_;
  const Ref<StageContext> stage_;
  const ScopedValue<StageContext*> pointed_;
};

Ref<ScoreData> scoreOf(const NestedMediaData& data) {
  if (!data.linkedMovie) {
    if (!data.score) return nullptr;
    const Ref<ScoreData> copy = score_CopyData(*data.score);
    copy->frames.header.spriteCount = std::clamp(score_CountUsedChannels(copy->frames), 1, kMaxSpriteChannels);
    return copy;
  }
  const Ref<ScoreRecord>& score = data.linkedMovie->stage->score;
  return score ? score->data : nullptr;
}

// The new stage stands before its first frame.
bool openNested(StageContext& stage, SpriteRecord& sprite, MemberRecord& member) {
  const NestedMediaData& data = member.data<NestedMediaData>();
  const bool isMovie = member.type == MemberType::Movie;
  const Ref<ScoreData> score = scoreOf(data);
  if (!score || !stage.view || stage.view->nestedStages >= kMostNestedStages || !mbr_LockMedia(&stage, member)) {
    return false;
  }
  const auto nested = makeRef<StageContext>();
  sprite.media = {.nested = nested, .nestedMember = member.ref, .linkedMovie = data.linkedMovie};
  ++stage.view->nestedStages;

  stage_InitContext(*nested, isMovie ? *data.linkedMovie : *stage.movie);
  nested->parent = &stage;
  nested->isRoot = nested->isNestedCopy = nested->needsStartEvents = isMovie;
  stage_AttachWindow(*nested, *stage.view);
  if (!stage_AttachScore(*nested, score, 0, false)) return false;
  if (!isMovie) score_SetFilmLoopSource(*nested->score, stage.movie, member.ref.castLib);
  stage_RewindScore(*nested);
  nested->loops = !data.has(kLoopPlaysOnce);
  return true;
}

// A stage that plays the sound that `leaving` started in that slot of its movie: another sprite that shows the same
// movie, or the movie around a film loop, whose frame holds the same sound.
StageContext* otherHolderOf(StageContext& stage, const StageContext& leaving, size_t slot) {
  if (&stage != &leaving && stage.movie == leaving.movie && stage.lastSound[slot] == leaving.lastSound[slot]) {
    return &stage;
  }
  StageContext* found = nullptr;
  forEachActiveSprite(stage, [&](const SpriteRecord& sprite) {
    if (!found && sprite.hasNestedStage() && sprite.media.nested)
      found = otherHolderOf(*sprite.media.nested, leaving, slot);
  });
  return found;
}

// Its frames are gone, and with them the frame sounds that it started, unless another stage's frame still holds one.
void stopFrameSounds(StageContext& stage, StageContext& leaving) {
  if (!leaving.movie) return;
  MovieRecord& movie = *leaving.movie;
  for (size_t slot = 0; slot < kScoreSoundChannels; ++slot) {
    if (movie.scoreSoundStage[slot] != &leaving) continue;
    if (StageContext* holder = otherHolderOf(stage_GetTopContext(stage), leaving, slot)) {
      plr_HandOverScoreSound(movie, static_cast<int>(slot), leaving, *holder);
    }
  }
  plr_StopStageScoreSounds(movie, leaving);
}

void closeNested(StageContext& stage, const SpriteMedia& media) {
  if (media.nested->view) --media.nested->view->nestedStages;
  stopFrameSounds(stage, *media.nested);
  stage_Dispose(*media.nested);
  if (MemberRecord* member = mbr_FindMember(*stage.player, media.nestedMember)) {
    mbr_UnlockMedia(*member);
    mbr_TouchPurgeList(*member);
  }
}

// A sprite inside that has the rollover hears the pointer go while its stage is there; its handler may release the
// sprite itself.
void endRolloverWithin(SpriteRecord& sprite) {
  if (const Ref<StageContext> nested = sprite.media.nested) evt_EndRolloverWithin(*nested);
}

// Takes the stage away first, since ending it runs scripts that may release the sprite again.
SpriteMedia takeNested(SpriteRecord& sprite) {
  spr_InvalidateTree(sprite);
  return std::exchange(sprite.media, {});
}

// Where the member's rectangle goes, in the coordinates of the sprite's stage.
GfxRect destinationOf(const SpriteRecord& sprite, const TimedData& data) {
  if (data.has(kTimedScaled)) return sprite.rect;
  const GfxRect placed = data.rect.offset(sprite.rect.topLeft() - data.rect.topLeft());
  if (!data.has(kTimedCentered)) return placed;
  return placed.offset(wrappingSub(sprite.rect.width(), placed.width()) / 2,
                       wrappingSub(sprite.rect.height(), placed.height()) / 2);
}

void layOut(StageContext& nested, const GfxRect& source, const GfxRect& destination, bool moved) {
  if (stage_SetScaleRects(nested, source, destination) || !moved) return;
  forEachActiveSprite(nested, [&nested](SpriteRecord& inner) {
    if (inner.draw.shown) spr_Update(nested, inner, kSpriteScaling);
  });
}

// Without asking for anything to be drawn again.
void layOutAt(StageContext& nested, const NestedLayout& layout) {
  nested.scaleDestination = layout.destination;
  nested.clipRect = layout.clip;
  nested.isScaled = layout.scaled;
  nested.laidApart = layout.apart;
  forEachActiveSprite(nested, [&nested](SpriteRecord& inner) {
    if (inner.draw.shown) spr_Prepare(nested, inner, kSpriteScaling);
  });
}

// How far to move a rectangle of `stage` so that every pixel in it moves as far in the window, a whole number of
// pixels and at least `least` on each axis: a whole number of the steps of each scaling it is drawn through. Answers
// the move in the stage and in the window, which is worked out from the steps: mapping the rectangle would round an
// edge that lies half a pixel off differently on each side of the window's origin. Nothing when the steps are too
// long to find.
std::optional<std::pair<GfxPoint, GfxPoint>> wholeStep(const StageContext& stage, GfxPoint least) {
  constexpr int64_t kLongestStep = 1 << 14;
  const auto along = [&stage](int64_t least, bool across) -> std::optional<std::pair<int32_t, int32_t>> {
    const auto shown = [&stage, across](int64_t by) -> std::optional<int64_t> {
      for (const StageContext* level = &stage; level; level = level->parent) {
        if (!level->isScaled) continue;
        const int64_t from = across ? level->scaleSource.width() : level->scaleSource.height();
        const int64_t to = across ? level->scaleDestination.width() : level->scaleDestination.height();
        if (from <= 0 || to <= 0 || (by * to) % from != 0) return std::nullopt;
        by = by * to / from;
      }
      return by;
    };
    for (int64_t step = 1; step <= kLongestStep; ++step) {
      const std::optional<int64_t> out = shown(step);
      if (!out) continue;
      const int64_t steps = least >= 0 ? (least + *out - 1) / *out : -(-least / *out);
      return std::pair(static_cast<int32_t>(steps * step), static_cast<int32_t>(steps * *out));
    }
    return std::nullopt;
  };
  const auto x = along(least.x, true), y = along(least.y, false);
  if (!x || !y) return std::nullopt;
  return std::pair(GfxPoint{x->first, y->first}, GfxPoint{x->second, y->second});
}

void prime(StageContext& nested) {
  const ScopedValue priming(nested.priming, true);
  stage_NextFrame(nested);
  nested.primedInEntry = nested.parent ? nested.parent->framesEntered : -1;
}

bool prepareNested(StageContext& stage, SpriteRecord& sprite, MemberRecord& member, uint32_t changes) {
  if (stage_GetContextDepth(stage) > kDeepestNesting) return false;
  const bool isMovie = member.type == MemberType::Movie;
  sprite.drawType = isMovie ? SpriteDrawType::Movie : SpriteDrawType::FilmLoop;
  sprite.inkFlags = {};

  const bool rebuilds = !sprite.media.nested || (changes & kRebuildingChanges);
  if (rebuilds) {
    isMovie ? spr_ReleaseMovie(stage, sprite) : spr_ReleaseFilmLoop(stage, sprite);
    if (!stage.isPlayable() || member.type != (isMovie ? MemberType::Movie : MemberType::FilmLoop)) return false;
    const bool arrived = plr_IsMemberMediaReady(*stage.movie, member, false);
    const bool loaded = arrived && MediaLock(&stage, member);
    const bool waits = !arrived || member.has(kMemberNotReady);
    if (!waits && !(loaded && openNested(stage, sprite, member))) return false;
  }

  spr_ComputeGeometry(sprite, &member, false);
  const TimedData data = member.data<NestedMediaData>();
  const GfxRect destination = destinationOf(sprite, data);
  sprite.drawnRect = sprite.rect = sprite.ownRectScaled = stage_MapRectOut(stage, sprite.rect);
  sprite.quad = geo_QuadFromRect(sprite.rect);
  sprite.filterCount = evt_FilterBounds(sprite, sprite.drawnRect);
  markShown(sprite);

  const Ref<StageContext> nested = sprite.media.nested;
  if (!nested) return true;
  nested->clipRect = sprite.rect;
  nested->soundsOnEntry = data.has(kTimedSound);
  nested->memberPalettes = data.has(kTimedPalettes);
  nested->trailsMode = sprite.draw.trails ? TrailsMode::All : TrailsMode::None;
  layOut(*nested, isMovie ? data.rect.offset(-data.rect.topLeft()) : data.rect, destination, changes & kMovingChanges);
  if (rebuilds && sprite.media.linkedMovie) {
    // The first frame's sounds start here, so the movie must already see this stage as its own, as it does at every
    // later step: its sound objects belong to that stage.
    const LinkedMovieScope scope(sprite.media);
    prime(scope.stage());
  } else if (rebuilds) {
    prime(*nested);
  }
  return true;
}

void prepareLinkedMovie(const LinkedMovieScope& scope) {
  StageContext& nested = scope.stage();
  score_GoToFrame(*nested.score, 1, Tracking::On);
  plr_SetMovieLatch(scope.movie(), true);
  // It starts afresh, as a movie opened on the stage does: a lock on its updates that it left set is gone with the
  // showing that set it.
  if (std::exchange(scope.movie().settings.updatesLocked, false)) spr_HoldMovieSprites(nested, false);
  evt_ResetForPrepareMovie(*scope.env());
  plr_SetMovieLatchValue(scope.movie(), 1);
  if (nested.isPlayable()) score_GoToFrame(*nested.score, 0, Tracking::On);
}

// A score that began while this frame was entered shows its first frame in it, and moves on with the next.
bool beganInThisFrame(const StageContext& stage, const SpriteRecord& sprite) {
  return sprite.media.nested->primedInEntry == stage.framesEntered;
}

void spr_StepMovieSprite(StageContext& stage, SpriteRecord& sprite) {
  MemberRecord* member = memberOfType(stage, sprite, MemberType::Movie);
  if (!member || member->has(kMemberNotReady)) return;
  const LinkedMovieScope scope(sprite.media);
  StageContext& nested = scope.stage();
  if (!member->data<NestedMediaData>().has(kMovieRunsScripts) || !scope.env()) {
    if (!beganInThisFrame(stage, sprite)) stage_NextFrame(nested);
    return;
  }

  const bool starts = std::exchange(nested.needsStartEvents, false);
  if (starts) prepareLinkedMovie(scope);
  // A go that its prepareMovie or a beginSprite asked for goes as this step begins, as the stage's does, in place of
  // leaving the frame: the frame it enters is run as the step runs the next.
  const bool entered = !starts && scope.env() && plr_TakeDeferredGo(*scope.env());
  if (!scope.env()) return;
  // Between the frame's enterFrame and its exitFrame, as on the stage; a frame that is kept, or paused, has it too.
  const auto idle = [&scope] {
    if (scope.env()) evt_IdleForNested(*scope.env());
  };
  if (!entered) {
    if (stage_GetCurrentFrame(nested) >= 1 && !evt_ExitFrameForNested(*scope.env())) return idle();
    if (const int frame = std::exchange(nested.pendingFrame, 0); frame != 0) {
      stage_GoToFrame(nested, frame);
    } else {
      stage_NextFrame(nested);
    }
  }
  if (scope.env()) evt_PrepareFrame(*scope.env());
  // An inner movie hears its first enterFrame before its startMovie, as movies made for it expect.
  if (scope.env()) evt_EnterNestedFrame(*scope.env());
  nested.startEventsSent |= starts;
  if (starts && scope.env()) evt_StartMovie(*scope.env());
  idle();
}

}  // namespace

bool spr_PrepareFilmLoop(StageContext& stage, SpriteRecord& sprite, uint32_t changes) {
  MemberRecord* member = memberOfType(stage, sprite, MemberType::FilmLoop);
  return member && prepareNested(stage, sprite, *member, changes);
}

bool spr_PrepareMovie(StageContext& stage, SpriteRecord& sprite, uint32_t changes) {
  MemberRecord* member = memberOfType(stage, sprite, MemberType::Movie);
  return member && prepareNested(stage, sprite, *member, changes);
}

void spr_ReleaseFilmLoop(StageContext& stage, SpriteRecord& sprite) {
  endRolloverWithin(sprite);
  if (sprite.media.nested) closeNested(stage, takeNested(sprite));
}

void spr_ReleaseMovie(StageContext& stage, SpriteRecord& sprite) {
  endRolloverWithin(sprite);
  if (!sprite.media.nested) return;
  const SpriteMedia media = takeNested(sprite);
  const LinkedMovieScope scope(media);
  if (std::exchange(scope.stage().startEventsSent, false) && scope.env()) evt_StopMovie(*scope.env());
  stage_EndAllSprites(scope.stage(), true);
  closeNested(stage, media);
}

std::optional<NestedLayout> spr_MoveNestedLayout(StageContext& stage, SpriteRecord& sprite, GfxPoint& by) {
  const Ref<StageContext> nested = sprite.media.nested;
  if (!nested) return std::nullopt;
  const auto step = wholeStep(stage, by);
  if (!step) return std::nullopt;
  const NestedLayout was{nested->scaleDestination, nested->clipRect, nested->isScaled, nested->laidApart};
  const GfxRect moved = was.destination.offset(step->first);
  by = step->second;
  layOutAt(*nested, {moved, was.clip.offset(by), nested->scaleSource != moved, was.apart + by});
  return was;
}

void spr_RestoreNestedLayout(SpriteRecord& sprite, const NestedLayout& layout) {
  if (const Ref<StageContext> nested = sprite.media.nested) layOutAt(*nested, layout);
}

void spr_HoldMovieSprites(StageContext& stage, bool locked) {
  StageContext* parent = stage.parent;
  if (!parent || !stage.isNestedCopy) return;
  forEachActiveSprite(*parent, [&](SpriteRecord& sprite) {
    if (!sprite.media.nested || sprite.media.linkedMovie.get() != stage.movie) return;
    if (!locked) {
      if (std::exchange(sprite.media.heldPicture, nullptr)) spr_InvalidateRect(sprite, 0);
    } else if (!sprite.media.heldPicture) {
      spr_HoldNestedPicture(*parent, sprite);
    }
  });
}

bool spr_TakesCuePoints(StageContext& stage, const void* context) {
  if (&stage == context) return true;
  bool takes = false;
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) {
    // A sprite steps its movie only while it is shown.
    if (takes || !sprite.hasNestedStage() || !sprite.media.nested || sprite.state.invisible || !sprite.draw.shown)
      return;
    if (sprite.media.nested.get() != context) {
      takes = spr_TakesCuePoints(*sprite.media.nested, context);
      return;
    }
    MemberRecord* member =
        sprite.drawType == SpriteDrawType::Movie ? memberOfType(stage, sprite, MemberType::Movie) : nullptr;
    takes = member && member->data<NestedMediaData>().has(kMovieRunsScripts) && sprite.media.linkedMovie &&
            sprite.media.linkedMovie->scriptEnv;
  });
  return takes;
}

void spr_StepNested(StageContext& stage, SpriteRecord& sprite) {
  if (!sprite.draw.shown || !sprite.media.nested) return;
  if (sprite.drawType == SpriteDrawType::Movie) return spr_StepMovieSprite(stage, sprite);
  if (beganInThisFrame(stage, sprite)) return;
  // A loop runs no frame events of its own, so its sprite under the pointer hears the pointer go as the loop steps.
  const Ref<StageContext> nested = sprite.media.nested;
  if (const int next = stage_NextFrameNumber(*nested); next > 0) evt_EndRolloverOutside(*nested, next);
  if (nested == sprite.media.nested) stage_NextFrame(*nested);
}

}  // namespace ruvi
