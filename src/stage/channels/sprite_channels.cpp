/*
 * Brings the sprites of a stage in line with the score's channel records. For each channel in use,
 * the record is compared with the one last applied, the differences become change bits, and these
 * decide what is erased, released, prepared and drawn again. Behaviours begin once their sprite is
 * up to date, and the clicks, rollovers and editing that the sprite takes are worked out around
 * that. Preparing a sprite or beginning its behaviours can run scripts that change or end the
 * stage, so playability is tested again after such steps. The pass ends by narrowing the active
 * range and summarising the channels.
 */
#include "stage/channels/sprite_channels.h"

#include <algorithm>
#include <utility>

#include "movie/cast/cast_table.h"
#include "movie/media/field_data.h"
#include "movie/media/timed_media.h"
#include "movie/member/media_message.h"
#include "movie/member/member_info.h"
#include "stage/score/recording.h"
#include "stage/score/span_table.h"
#include "stage/sprites/sprite_actor.h"
#include "stage/sprites/sprite_media.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

using namespace sprite_field;

// The bits set for each sprite when everything must be redone. kSpriteAnything among them also
// makes applyChanges look the member up again.
constexpr uint32_t kFullUpdate =
    kSpriteAnything | kSpriteInk | kSpriteColor | kSpriteLineSize | kSpriteLoc | kSpriteSize | kSpriteStretch;
// How far apart changed areas may lie and still be drawn as one. Trails must not be painted over, so they allow none.
constexpr int kMergeSlop = 20;

// Which change bit a difference in each field raises; several fields share one. Width and height
// are missing because they count only for stretched sprites, which compareChannelRecords tests by
// itself. The moveable and editable options go through takeOptions.
constexpr std::pair<ChannelField, SpriteChange> kComparedFields[] = {
    {kType, kSpriteType},
    {kMember, kSpriteMember},
    {kInk, kSpriteInk},
    {kTrails, kSpriteInk},
    {kBlend, kSpriteInk},
    {kBlendEnabled, kSpriteInk},
    {kForeColor, kSpriteColor},
    {kBackColor, kSpriteColor},
    {kForeGreen, kSpriteColor},
    {kBackGreen, kSpriteColor},
    {kForeBlue, kSpriteColor},
    {kBackBlue, kSpriteColor},
    {kForeIsRgb, kSpriteColor},
    {kBackIsRgb, kSpriteColor},
    {kLocH, kSpriteLoc},
    {kLocV, kSpriteLoc},
    {kRotation, kSpriteTransform},
    {kSkew, kSpriteTransform},
    {kFlipH, kSpriteTransform},
    {kFlipV, kSpriteTransform},
    {kStretch, kSpriteStretch},
    {kLineSizePlusOne, kSpriteLineSize},
    {kSpan, kSpriteSpan},
};

// A property that the member cannot answer reads as 0, which callers take as off.
int memberProperty(StageContext& stage, MemberRecord& member, MemberPropertyCode code) {
  MemberPropertyValue value;
  return getMediaProperty(&stage, member, code, value) ? value.integer : 0;
}

ColorRecord colorOf(const ChannelRecord& record, ChannelField red, ChannelField green, ChannelField blue, bool isRgb) {
  const auto part = [&record](ChannelField field) { return static_cast<uint8_t>(record.get(field)); };
  // An indexed colour keeps its index in the field that holds red for an RGB colour; green and
  // blue are then ignored.
  return isRgb ? ColorRecord::fromRgb(part(red), part(green), part(blue)) : ColorRecord::fromIndex(part(red));
}

void takeRecord(SpriteRecord& sprite, const ChannelRecord& record) {
  sprite.kind = static_cast<SpriteKind>(record.get(kType));
  sprite.memberRef = record.member(kMember);
  sprite.span = record.get(kSpan);
  sprite.ink = static_cast<uint8_t>(record.get(kInk));
  sprite.blend = static_cast<uint8_t>(record.get(kBlend));
  // The record stores the line size plus one, so 3 means 2, and both 1 and 0 mean no line.
  sprite.lineSize = static_cast<uint8_t>(std::max(record.get(kLineSizePlusOne) - 1, 0));
  sprite.blendEnabled = record.get(kBlendEnabled);
  sprite.stretch = record.get(kStretch);
  sprite.storedTrails = record.get(kTrails);
  sprite.flipH = record.get(kFlipH);
  sprite.flipV = record.get(kFlipV);
  sprite.foreColor = colorOf(record, kForeColor, kForeGreen, kForeBlue, record.get(kForeIsRgb));
  sprite.backColor = colorOf(record, kBackColor, kBackGreen, kBackBlue, record.get(kBackIsRgb));
  sprite.loc = {record.get(kLocH), record.get(kLocV)};
  sprite.width = record.get(kWidth);
  sprite.height = record.get(kHeight);
  sprite.rotation = record.get(kRotation);
  sprite.skew = record.get(kSkew);
}

// Once a sprite can be dragged, it stays where it was dropped for the rest of its span, whatever the score says.
void applyLocOverride(StageContext& stage, SpriteRecord& sprite, ChannelRecord& record) {
  // The override ends when the sprite is no longer moveable, its channel is empty or the movie is
  // not ready.
  if (!record.get(kMoveable) || !record.get(kType) || !stage_IsMovieReady(stage)) {
    sprite.hasLocOverride = false;
  } else if (sprite.hasLocOverride && sprite.events.moveable && sprite.span == record.get(kSpan)) {
    // Writes into the score's own buffer, so that the comparison and the drawing both see the held
    // place. With an override at (50, 60), a record that says (12, 20) is read as (50, 60).
    record.set(kLocH, sprite.locOverride.x);
    record.set(kLocV, sprite.locOverride.y);
  } else {
    // A new span, or a sprite that was not moveable until now, starts from the score's position.
    sprite.hasLocOverride = true;
    sprite.locOverride = {record.get(kLocH), record.get(kLocV)};
  }
}

// Answers whether the moveable or the editable option changed.
bool takeOptions(SpriteRecord& sprite, const ChannelRecord& record) {
  const bool wasMoveable = std::exchange(sprite.moveable, record.get(kMoveable));
  const bool wasEditable = std::exchange(sprite.editable, record.get(kEditable));
  return wasMoveable != sprite.moveable || wasEditable != sprite.editable;
}

// Collects what was asked for outside the score. Each request is cleared as it is read, so it
// counts for one update only.
uint32_t takeRequests(SpriteDrawFlags& draw) {
  uint32_t changes = 0;
  if (std::exchange(draw.quadMoved, false)) changes |= kSpriteTransform;
  // A change of depth also counts as a change of place.
  if (std::exchange(draw.locZChanged, false)) changes |= kSpriteLocZ | kSpriteLoc;
  if (std::exchange(draw.filtersChanged, false)) changes |= kSpriteFilters;
  return changes;
}

uint32_t recordChanges(StageContext& stage, SpriteRecord& sprite, const ChannelRecord& record,
                       ChannelRecord& previous) {
  // The comparison must come before the record is stored as the previous one further down, or no
  // difference would be found.
  uint32_t changes = compareChannelRecords(record, previous) | takeRequests(sprite.draw);
  // A pending actor forces the same full update for its own sprite alone. Filters are added only
  // when there is a filter cache to renew.
  if (stage.fullUpdate || sprite.actorPending) changes |= kFullUpdate | (sprite.filterCache ? kSpriteFilters : 0u);
  // The old record counts too, so the update in which a sprite's trails are turned off is still
  // treated as one with trails.
  if (record.get(kTrails) || previous.get(kTrails)) stage.effectsChanged = stage.effectsChangedSeen = true;
  previous = record;
  return changes;
}

uint32_t memberChanges(StageContext& stage, const SpriteRecord& sprite, MemberRecord* member) {
  const MemberType type = member ? member->type : MemberType::Empty;
  // The sprite still has the type from its last update here; takeRecord's caller replaces it
  // later.
  uint32_t changes = type != sprite.memberType ? kSpriteType : 0u;
  // Raised on each update, so a loop or movie is prepared again even when its record stays the
  // same.
  if (type == MemberType::FilmLoop || type == MemberType::Movie) changes |= kSpriteAnimates;
  if (type == MemberType::Field && !sprite.state.invisible && sprite.drawType != SpriteDrawType::None) {
    // Either the sprite or the member can make a field editable. This has to match how the
    // interaction flags are worked out, or the field would seem changed on each update.
    const bool editable = sprite.editable || memberProperty(stage, *member, MemberPropertyCode::Editable);
    if (editable != sprite.events.editable) changes |= kSpriteEditable;
  }
  return changes;
}

// Marks the area that the sprite covered before it takes over its changes.
void eraseOldImage(SpriteRecord& sprite, uint32_t changes) {
  // An actor that is replaced takes its image along, unless it leaves trails.
  const bool actorGoes =
      sprite.memberType == MemberType::Plix && !sprite.draw.trails && (changes & (kSpriteType | kSpriteMember));
  const bool justHidden = (changes & kSpriteVisibility) && sprite.state.invisible;
  if (actorGoes || justHidden) {
    // An actor that goes, or a sprite just hidden, is no longer shown by its new state, so the
    // test is whether it was drawn.
    spr_InvalidateIfDrawn(sprite);
  } else if ((changes & ~kSpriteAnimates) || sprite.memberType == MemberType::DigitalVideo) {
    spr_InvalidateIfShown(sprite);
  }
}

bool leavesTrails(StageContext& stage, const ChannelRecord& record) {
  // The stage's mode can follow the record, give trails to each sprite, or give them to none.
  const bool wanted =
      stage.trailsMode == TrailsMode::AsStored ? record.get(kTrails) : stage.trailsMode == TrailsMode::All;
  // No trails are left while the root stage has a transition to run.
  return wanted && stage_GetRootContext(stage).transitionRef.isNull();
}

void refreshUnchanged(SpriteRecord& sprite) {
  // With no change in the record, only an actor may still have something new to show.
  if (sprite.memberType != MemberType::Plix) return;
  if (sprite.draw.windowDrawn) {
    spr_Invalidate(sprite, 0);
  } else if (stage_RefreshActorImage(sprite)) {
    // Marked as changed only if the actor really gave a new image, which spares the drawing
    // otherwise.
    sprite.draw.changed = true;
  }
}

void prepareChanged(StageContext& stage, SpriteRecord& sprite, uint32_t changes, bool keepsFilters) {
  // A loop's or a movie's next frame alone leaves its filters as they were: what it draws tells whether it changed.
  Ref<Pixmap> filtered = changes == kSpriteAnimates ? sprite.filterSource : nullptr;
  spr_Prepare(stage, sprite, changes);
  // Puts the saved source back after preparing. With any change besides animation it is null,
  // which drops the old source.
  sprite.filterSource = std::move(filtered);
  // Preparing may have ended the stage, and the sprite must then be left alone.
  if (!stage.isPlayable()) return;
  // A sprite that ends up drawing nothing has no use for its filters, unless the score asks to
  // keep them.
  if (sprite.drawType == SpriteDrawType::None && !keepsFilters) spr_ReleaseFilters(stage, sprite);
  sprite.draw.changed = true;
  spr_Invalidate(sprite, stage.effectsChanged ? 0 : kMergeSlop);
  // Records the depth now taken over, once the request to change it has been handled.
  if (changes & kSpriteLocZ) sprite.filedLocZ = sprite.locZ;
}

// `record` is a copy, since modules may run scripts that move the score's buffers.
void applyChanges(StageContext& stage, SpriteRecord& sprite, const ChannelRecord& record, uint32_t& changes,
                  bool keepsFilters) {
  // The lookup is skipped while nothing points to another member, and the sprite's own pointer is
  // used again.
  const bool mayBeAnother = !sprite.member || (changes & (kSpriteAnything | kSpriteType | kSpriteMember));
  MemberRecord* member = mayBeAnother ? stage_LookupChannelMember(*stage.movie, record) : sprite.member;
  changes |= memberChanges(stage, sprite, member);
  // Compares with the state at the last update and stores the present one for the next, so each
  // showing or hiding is noticed once.
  if (std::exchange(sprite.previousState, sprite.state).invisible != sprite.state.invisible)
    changes |= kSpriteVisibility;

  eraseOldImage(sprite, changes);
  // Releases while the sprite still holds its old member and type; the new ones are taken over
  // below.
  if (changes & (kSpriteType | kSpriteEditable)) spr_Release(stage, sprite);
  if (!stage.isPlayable()) return;
  sprite.draw.trails = leavesTrails(stage, record);

  if (changes != 0) {
    // Has to come before takeRecord, which overwrites the old span. Filters do not carry over to a
    // new span unless the score keeps them.
    if (sprite.span != record.get(kSpan) && !keepsFilters) spr_ReleaseFilters(stage, sprite);
    takeRecord(sprite, record);
    sprite.member = member;
    sprite.memberType = member ? member->type : MemberType::Empty;
  }
  // Asked only now, since the answer depends on the member just taken over. A change of readiness
  // alone is enough to prepare the sprite again.
  if (spr_IsMediaReady(stage, sprite, member) != sprite.draw.mediaReady && sprite.kind != SpriteKind::Empty) {
    changes |= kSpriteReadiness;
  }
  // Tested a second time, as readiness may have added a change. The bits also go back to the
  // caller by reference.
  if (changes != 0) {
    prepareChanged(stage, sprite, changes, keepsFilters);
  } else {
    refreshUnchanged(sprite);
  }
}

bool needsBehaviors(const StageContext& stage, int channel, SpanItem span) {
  // Channel 0 is the frame script and sprites count from 1. Behaviours begin when the channel has
  // no instances yet, or when its instances still wait for their sprite, and only if the span has
  // any behaviours.
  return span != 0 && stage.isPlayable() && channel <= stage.channelCount && stage.movie->scriptEnv &&
         (!stage.channelScripts[channel].instances.isObject() || stage.channelScripts[channel].awaitsSprite) &&
         stage_IsMovieReady(stage) && span_BehaviorCount(*stage.score->data, span) > 0;
}

void beginBehaviors(StageContext& stage, int channel, SpanItem span) {
  // The old value is put back afterwards, so that a call from inside a prepareFrame does not end
  // that state early.
  const bool outer = std::exchange(stage.inPrepareFrame, true);
  evt_BeginChannelScripts(*stage.movie->scriptEnv, stage, channel, span, true);
  stage.inPrepareFrame = outer;
}

bool hasRecordFor(const StageContext& stage, int index) {
  // The score may buffer fewer sprites than the stage has channels, so both limits are needed.
  return stage.isPlayable() && stage.hasChannel(index) && index < stage.score->bufferedSprites();
}

bool isInUse(StageContext& stage, int index) {
  const ChannelRecord& record = stage.score->sprite(index);
  // The record last applied counts as well: a channel that the score has just emptied needs one
  // more update to erase its sprite.
  return record.get(kType) || record.get(kSpan) || stage.score->appliedSprite(index).get(kType) ||
         stage.channelKind(index) != SpriteDrawType::None;
}

void addMemberInterest(StageContext& stage, SpriteRecord& sprite, MemberRecord& member) {
  SpriteEventFlags& events = sprite.events;
  const auto property = [&](MemberPropertyCode code) { return memberProperty(stage, member, code); };
  switch (member.type) {
    case MemberType::Button: events.clicks = true; break;
    case MemberType::FilmLoop: events.animates = true; break;
    case MemberType::Movie:
      // A movie sprite animates for events only if its nested stage exists and the member runs
      // scripts.
      events.animates = sprite.media.nested && (property(MemberPropertyCode::Flags) & kMovieRunsScripts);
      break;
    case MemberType::DigitalVideo:
      // Adds to the clicks that scripts already asked for instead of replacing them; the field
      // case does the same.
      events.clicks |= (property(MemberPropertyCode::Flags) & kVideoHasController) != 0;
      break;
    case MemberType::Field:
      events.editable |= property(MemberPropertyCode::Editable) != 0;
      events.clicks |= property(MemberPropertyCode::BoxType) == static_cast<int>(BoxType::Scroll);
      break;
    default: break;
  }
  events.highlights = member.info.flag(MemberInfoFlag::AutoHilite);
}

int scriptInterest(StageContext& stage, SpriteRecord& sprite) {
  MovieScriptEnv* env = stage.movie->scriptEnv;
  if (!env) return 0;
  // The script side counts channels from 1, the sprite's own index from 0.
  const int channel = sprite.channelIndex + 1;
  int interest = evt_SpriteMouseInterest(*env, stage, channel);
  // The member's own script, compiled into its cast's script context, takes the clicks that it handles too.
  if (sprite.member && mbr_GetScriptIndex(*sprite.member) > 0)
    interest |= evt_ScriptMouseInterest(*env, sprite, *sprite.member);
  return interest;
}

}  // namespace

uint32_t compareChannelRecords(const ChannelRecord& record, const ChannelRecord& previous) {
  // Most of the work is saved here when nothing changed. Records that differ only in a field
  // outside the table still give 0.
  if (record == previous) return 0;
  const auto differs = [&](ChannelField field) { return record.get(field) != previous.get(field); };
  uint32_t changes = 0;
#pragma GCC unroll 32
  for (const auto& [field, change] : kComparedFields) {
    if (differs(field)) changes |= change;
  }
  // Size matters if the sprite is stretched now or was before. Going from width 100 to 120 without
  // stretch in either record raises nothing.
  if ((record.get(kStretch) || differs(kStretch)) && (differs(kWidth) || differs(kHeight))) changes |= kSpriteSize;
  return changes;
}

void stage_UpdateSpriteChannel(StageContext& stage, int index) {
  if (!hasRecordFor(stage, index)) return;
  const Ref<StageContext> hold(&stage);
  SpriteRecord& sprite = stage.sprites[index];
  // Must precede the copy below, so that the copy holds the place a dragged sprite was left at.
  applyLocOverride(stage, sprite, stage.score->sprite(index));
  const ChannelRecord record = stage.score->sprite(index);

  const bool keepsFilters = score_KeepsSpriteFilters(*stage.score, recordOfSprite(index));
  bool interactionStale = takeOptions(sprite, record);
  // Also stores this record as the applied one, so a second update with the same record finds no
  // difference.
  uint32_t changes = recordChanges(stage, sprite, record, stage.score->appliedSprite(index));
  applyChanges(stage, sprite, record, changes, keepsFilters);

  // A depth other than 0 means that the channel's behaviours are beginning now, so an update made
  // by one of them does not begin them again.
  if (sprite.eventDepth == 0 && needsBehaviors(stage, index + 1, record.get(kSpan))) {
    // The sprite takes clicks and the keyboard focus from its beginSprite on.
    stage_ComputeSpriteInteraction(stage, sprite);
    ++sprite.eventDepth;
    beginBehaviors(stage, index + 1, record.get(kSpan));
    sprite.eventDepth = 0;
    interactionStale = true;
  }
  // The behaviours may have closed the stage or shortened the score's buffers.
  if (!hasRecordFor(stage, index)) return;
  // The flags are worked out again after any change, during prepareFrame, and when scripts have
  // touched the sprite's behaviours. Until the movie is ready this is done on each update.
  interactionStale |= changes != 0 || stage.inPrepareFrame || sprite.state.scriptListExposed ||
                      sprite.state.scriptListChanged || stage.channelScripts[index + 1].setByScript;
  if (interactionStale || !stage_IsMovieReady(stage)) stage_ComputeSpriteInteraction(stage, sprite);
}

void stage_UpdateSpriteChannels(StageContext& stage) {
  if (!stage.isPlayable()) return;
  const Ref<StageContext> hold(&stage);
  // Gathers whether this pass meets trails. The result replaces effectsChanged at the end, so that
  // flag outlasts the last trails by the rest of a pass.
  stage.effectsChangedSeen = false;
  const SpanItem frameSpan = stage.score->effect(kScriptChannel).get(effect_field::kSpan);
  // The frame script begins before the sprites are updated.
  if (needsBehaviors(stage, 0, frameSpan)) beginBehaviors(stage, 0, frameSpan);

  for (int index = 0; hasRecordFor(stage, index); ++index) {
    if (!isInUse(stage, index)) continue;
    // Widened first, so that walks started by this channel's behaviours already include its
    // sprite.
    widenActiveRange(stage, index);
    stage_UpdateSpriteChannel(stage, index);
  }

  // Narrowed last, and from the outside: a behaviour may have filled a channel that the walk had passed.
  const auto isIdle = [&stage](int index) { return !hasRecordFor(stage, index) || !isInUse(stage, index); };
  // References, so the loops below shrink the stage's own range. With 2 to 9 active and only 3 and
  // 6 in use, it becomes 3 to 6; idle channels in between stay inside.
  int& first = stage.firstActiveChannel;
  int& last = stage.lastActiveChannel;
  while (last >= first && isIdle(last)) --last;
  while (first <= last && isIdle(first)) ++first;
  // An emptied range goes back to its starting form, in which last lies below first.
  if (first > last) first = 0, last = kNoChannel;

  // Cleared only after the walk, since each channel reads it.
  stage.fullUpdate = false;
  stage.effectsChanged = stage.effectsChangedSeen;
  stage_SummarizeChannels(stage);
}

void widenActiveRange(StageContext& stage, int index) {
  // An empty range takes the index for both ends: index 7 gives 7 to 7, where the minimum with the
  // old first of 0 would give 0 to 7.
  const bool wasEmpty = stage.lastActiveChannel < stage.firstActiveChannel;
  stage.firstActiveChannel = wasEmpty ? index : std::min(stage.firstActiveChannel, index);
  stage.lastActiveChannel = std::max(stage.lastActiveChannel, index);
}

// Takes over dragging and options only. Nothing is compared or stored as applied, so the next
// update still finds the differences that need drawing.
void stage_ApplyChannelRecord(StageContext& stage, int index) {
  if (!hasRecordFor(stage, index)) return;
  SpriteRecord& sprite = stage.sprites[index];
  widenActiveRange(stage, index);
  applyLocOverride(stage, sprite, stage.score->sprite(index));
  takeOptions(sprite, stage.score->sprite(index));
  stage_ComputeSpriteInteraction(stage, sprite);
  stage_SummarizeChannels(stage);
}

void stage_ComputeSpriteInteraction(StageContext& stage, SpriteRecord& sprite) {
  sprite.state.interestStale = false;
  // Starts from nothing, because the steps below partly add to the flags.
  SpriteEventFlags& events = sprite.events = {};
  if (sprite.drawType == SpriteDrawType::None) return;
  // Set even for an invisible sprite, as applyLocOverride needs it to hold the sprite's place. All
  // other interest ends with visibility.
  events.moveable = sprite.moveable;
  if (sprite.state.invisible) return;

  const int interest = scriptInterest(stage, sprite);
  events.clicks = interest & kWantsClicks;
  events.rollovers = interest & kWantsRollovers;
  // Assigned before the member is asked, which can turn editing on but not off.
  events.editable = sprite.editable;
  if (sprite.member) addMemberInterest(stage, sprite, *sprite.member);
  // A sprite that can be dragged, edited or highlighted needs the mouse even if no script wants
  // it, so this comes after all three are known.
  events.clicks |= events.moveable || events.editable || events.highlights;
}

void stage_SummarizeChannels(StageContext& stage) {
  // Reset first, because noteFirst fills in a channel only while none is noted.
  stage.firstActorChannel = stage.firstEditableChannel = stage.firstMoveableChannel = kNoChannel;
  stage.anyMouseSprite = false;
  forEachActiveSprite(stage, [&stage](const SpriteRecord& sprite) {
    const auto noteFirst = [&sprite](int& first, bool applies) {
      if (applies && first == kNoChannel) first = sprite.channelIndex;
    };
    noteFirst(stage.firstActorChannel, sprite.drawType == SpriteDrawType::Plix);
    noteFirst(stage.firstEditableChannel, sprite.events.editable);
    noteFirst(stage.firstMoveableChannel, sprite.events.moveable);
    stage.anyMouseSprite |= sprite.events.clicks || sprite.state.scriptListExposed;
  });
}

void stage_InitScriptRecord(ChannelRecord& record) {
  constexpr int kBlackIndex = 255;
  record.set(kType, static_cast<int>(SpriteKind::AsMember));
  // Black is given only when both colours are 0 and the background is not RGB, so a record whose
  // colours were set keeps them.
  if (!record.get(kForeColor) && !record.get(kBackColor) && !record.get(kBackIsRgb))
    record.set(kForeColor, kBlackIndex);
}

MemberRecord* stage_LookupChannelMember(const MovieRecord& movie, const ChannelRecord& record) {
  const auto kind = static_cast<SpriteKind>(record.get(kType));
  // Empty channels and shapes have no cast member, so the answer is null whatever the member field
  // holds.
  return kind == SpriteKind::Empty || isShapeKind(kind) ? nullptr : mov_GetMember(movie, record.member(kMember));
}

}  // namespace ruvi
