#include "player/sprites/sprite_props.h"

#include <algorithm>
#include <bit>

#include "graphics/geometry/quad.h"
#include "movie/cast/cast_table.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_message.h"
#include "movie/movie_change.h"
#include "movie/records/entry_scope.h"
#include "movie/records/movie_versions.h"
#include "player/events/delivery.h"
#include "player/sprites/sprite_dragging.h"
#include "script/collections/list.h"
#include "script/core/conversions.h"
#include "stage/channels/sprite_channels.h"
#include "stage/score/recording.h"
#include "stage/sprites/sprite_filters.h"
#include "stage/sprites/sprite_geometry.h"
#include "stage/sprites/sprite_types.h"
#include "stage/view/placement.h"

namespace ruvi {
namespace {

using namespace sprite_field;
using Code = SpritePropCode;

constexpr MovieChange kVisibilityChanged{30};

struct ColorFields {
  ChannelField red, green, blue, isRgb;
};
constexpr ColorFields kForeFields{kForeColor, kForeGreen, kForeBlue, kForeIsRgb};
constexpr ColorFields kBackFields{kBackColor, kBackGreen, kBackBlue, kBackIsRgb};
// The channel keeps a line size plus one in four bits.
constexpr int32_t kWidestSpriteLine = 14;

// The field of the record that an integer property is kept in.
constexpr std::optional<ChannelField> fieldOf(Code code) {
  switch (code) {
    case Code::Type: return kType;
    case Code::Ink: return kInk;
    case Code::Stretch: return kStretch;
    case Code::Trails: return kTrails;
    case Code::Blend: return kBlend;
    case Code::Moveable: return kMoveable;
    case Code::Editable: return kEditable;
    case Code::ScoreColor: return kScoreColor;
    case Code::Tweened: return kTweened;
    case Code::FlipH: return kFlipH;
    case Code::FlipV: return kFlipV;
    default: return std::nullopt;
  }
}

// The properties that read the sprite's place as the stage works it out from the channel.
constexpr bool readsDrawnGeometry(Code code) {
  switch (code) {
    case Code::Rect:
    case Code::DrawnRect:
    case Code::TextRect:
    case Code::Width:
    case Code::Height:
    case Code::Quad:
    case Code::FilterRect: return true;
    default: return false;
  }
}

// One channel of a stage, for one read or write.
class Channel {
 public:
  static bool exists(const StageContext& stage, int channel) {
    return channel > 0 && stage.scoreAttached && stage.hasChannel(channel - 1) &&
           channel <= stage.score->bufferedSprites();
  }

  Channel(StageContext& stage, int channel, bool marks = false)
      : stage_(stage), index_(channel - 1), sprite_(stage.sprites[index_]), marks_(marks) {}

  SpritePropValue read(Code code) const;
  bool write(Code code, const SpritePropValue& value);
  MemberRecord* member() const { return mov_GetMember(*stage_.movie, record().member(kMember)); }

  // Code that runs inside the frame's events sees its change at once, and so does a script recording the score, which
  // goes on to read and set what it just made, as a turned sprite's rectangle is fitted from its member's size. Other
  // changes wait for the next update.
  void refresh() {
    if (stage_.inPrepareFrame || sprite_.eventDepth > 0 || stage_.score->recording)
      stage_UpdateSpriteChannel(stage_, index_);
  }

  // What the stage made of the channel is made anew before it is read, when a script has changed the channel since:
  // a sprite given a rectangle, or a puppet given a member and a loc, reads the rectangle that it will be drawn in,
  // whenever the script runs, and not the one that the stage last drew.
  void catchUp() {
    if (record() != stage_.score->appliedSprite(index_)) stage_UpdateSpriteChannel(stage_, index_);
  }

 private:
  ChannelRecord& record() const { return stage_.score->sprite(index_); }
  int32_t get(ChannelField field) const { return record().get(field); }
  double degrees(ChannelField field) const { return get(field) / double{kAngleUnitsPerDegree}; }
  GfxRect authoredRect() const;
  // The quad in the sprite's own movie's pixels, as its rect reads.
  GfxQuad authoredQuad() const {
    if (!sprite_.draw.scriptQuad && sprite_.rect == sprite_.ownRectScaled) return sprite_.ownQuad;
    return stage_MapQuadIn(stage_, sprite_.quad);
  }

  void mark(ChannelField field) {
    if (marks_) return score_MarkChanged(*stage_.score, index_, field);
    stage_.frameDataChanged = true;
  }

  void set(ChannelField field, int32_t value) {
    record().set(field, std::has_single_bit(field.mask) ? value != 0 : value);
    mark(field);
  }

  GfxPoint loc() const { return sprite_.hasLocOverride ? sprite_.locOverride : GfxPoint{get(kLocH), get(kLocV)}; }

  bool sizeIsStored() const {
    return get(kStretch) || mov_GetProductVersion(stage_.movie->config) < kProductWithHandlerMasks;
  }

  GfxPoint sizeToFit() const;
  int32_t height() const;
  ColorRecord color(const ColorFields& fields) const;
  ScriptValue filterList() const;
  GfxRect filterRect() const;

  bool setInteger(Code code, int32_t value);
  void setColor(const ColorFields& fields, ColorRecord color);
  void setCoordinate(ChannelField field, int32_t GfxPoint::*axis, int32_t value);
  void setMember(PlayerMemberRef id, bool setsType);
  void setPuppet(bool on);
  void setQuad(const GfxQuad& quad);
  void setRect(const GfxRect& rect);
  void setVisible(bool visible);

  StageContext& stage_;
  const int index_;
  SpriteRecord& sprite_;
  const bool marks_;
};

// A sprite of a movie shown scaled reads its rect in its own movie's pixels, as that movie placed it, and not scaled
// onto the outer stage and back, which would round its edges to the outer grid: an upright sprite reads the rect it
// was placed in, at its own place when its size was fitted after scaling (a field's box); a turned one the bounds of
// its quad turned in its own pixels; one drawn onto a quad the bounds of the quad mapped back.
GfxRect Channel::authoredRect() const {
  if (sprite_.rect == sprite_.ownRectScaled) return sprite_.ownRect;
  if (!sprite_.rectMode) {
    if (sprite_.rect != geo_QuadBoundsRect(sprite_.quad)) return stage_MapRectIn(stage_, sprite_.rect);
    return geo_QuadBoundsRect(stage_MapQuadIn(stage_, sprite_.quad));
  }
  const GfxRect scaledBack = stage_MapRectIn(stage_, sprite_.rect);
  if (sprite_.rect.topLeft() != sprite_.ownRectScaled.topLeft()) return scaledBack;
  return scaledBack.offset(sprite_.ownRect.topLeft() - scaledBack.topLeft());
}

// The upright size that a new rectangle is fitted from. A sprite never stretched draws at its member's size, which its
// width and height do not tell once it is turned: they read the box around it.
GfxPoint Channel::sizeToFit() const {
  if (get(kStretch)) return {get(kWidth), get(kHeight)};
  if (!sprite_.rectMode && !sprite_.draw.scriptQuad && sprite_.drawnWidth > 0 && sprite_.drawnHeight > 0)
    return {sprite_.drawnWidth, sprite_.drawnHeight};
  const GfxRect rect = authoredRect();
  return {rect.width(), rect.height()};
}

// A field grows with its text, whatever the score says.
int32_t Channel::height() const {
  MemberRecord* shown = member();
  MemberPropertyValue boxType;
  const bool ownBox = shown && shown->type == MemberType::Field &&
                      getMediaProperty(&stage_, *shown, MemberPropertyCode::BoxType, boxType) && boxType.integer != 0;
  return sizeIsStored() && !ownBox ? get(kHeight) : authoredRect().height();
}

ColorRecord Channel::color(const ColorFields& fields) const {
  const auto part = [this](ChannelField field) { return static_cast<uint8_t>(get(field)); };
  return {part(fields.red), part(fields.green), part(fields.blue),
          get(fields.isRgb) ? ColorKind::Rgb : ColorKind::Index};
}

ScriptValue Channel::filterList() const {
  const MovieScriptEnv* env = stage_.movie->scriptEnv;
  // The score's filters, as the sprite is drawn with them, even before the stage has drawn it.
  if (env && !sprite_.filterList.isObject()) sprite_.filterList = evt_BuildFilterList(stage_, sprite_);
  if (env && !sprite_.filterList.isObject()) sprite_.filterList = val_NewFilterList(env->vm());
  return sprite_.filterList;
}

GfxRect Channel::filterRect() const {
  GfxRect covered = sprite_.drawnRect;
  if (sprite_.draw.filtersChanged) {
    covered = sprite_.rect;
    evt_FilterBounds(sprite_, covered);
  }
  return stage_MapRectIn(stage_, covered);
}

SpritePropValue Channel::read(Code code) const {
  if (const auto field = fieldOf(code)) return get(*field);
  switch (code) {
    case Code::Puppet: return int32_t{score_GetPuppet(*stage_.score, index_)};
    case Code::Member:
    case Code::RawMember: return plr_CastLibPosToId(*stage_.movie, record().member(kMember));
    case Code::StoredMember: return record().member(kMember);
    case Code::Span: return get(kSpan);
    case Code::BackColor: return color(kBackFields);
    case Code::ForeColor: return color(kForeFields);
    case Code::LineSize: return std::max(get(kLineSizePlusOne) - 1, 0);  // a stored 0 is no line too
    case Code::Rect: return authoredRect();
    case Code::DrawnRect: return sprite_.rect;
    case Code::TextRect:
      if (sprite_.drawType != SpriteDrawType::Field || !sprite_.member) return {};
      return spr_GetFieldTextRect(sprite_, *sprite_.member);
    case Code::LocH: return loc().x;
    case Code::LocV: return loc().y;
    case Code::Width: return sizeIsStored() ? get(kWidth) : authoredRect().width();
    case Code::Height: return height();
    case Code::LocZ: return sprite_.locZ;
    case Code::Visible: return int32_t{!sprite_.state.invisible};
    case Code::ActorEvents: return sprite_.drawType == SpriteDrawType::Plix ? int32_t{sprite_.media.actorFlags} : 0;
    case Code::Quad: return authoredQuad();
    case Code::Rotation: return degrees(kRotation);
    case Code::Skew: return degrees(kSkew);
    case Code::MediaReady: return int32_t{member() && plr_IsMemberMediaReady(*stage_.movie, *member(), false)};
    case Code::TransformCaps: return static_cast<int32_t>(spr_GetGeometryCaps(sprite_, member()));
    case Code::FilterList: return filterList();
    case Code::FilterRect: return filterRect();
    default: return {};
  }
}

void Channel::setColor(const ColorFields& fields, ColorRecord color) {
  set(fields.red, color.red);
  set(fields.green, color.green);
  set(fields.blue, color.blue);
  set(fields.isRgb, color.isRgb());
}

void Channel::setCoordinate(ChannelField field, int32_t GfxPoint::*axis, int32_t value) {
  GfxPoint distance;
  distance.*axis = static_cast<int16_t>(value) - loc().*axis;
  set(field, value);
  if (sprite_.hasLocOverride) sprite_.locOverride.*axis = get(field);
  if (sprite_.draw.scriptQuad) spr_MoveQuad(sprite_, distance.x, distance.y);
}

void Channel::setMember(PlayerMemberRef id, bool setsType) {
  const bool wasEmpty = get(kMemberNumber) == 0 && get(kType) == 0;
  record().setMember(kMember, plr_CastLibIdToPos(*stage_.movie, id));
  mark(kMember);
  score_MarkChannelChanged(*stage_.score, recordOfSprite(index_));
  if (!setsType || !member() || member()->type == MemberType::Empty) return;
  record().set(kType, static_cast<int>(SpriteKind::AsMember));
  stage_.frameDataChanged = true;
  if (!wasEmpty) return;
  stage_InitScriptRecord(record());
  // A new sprite of a shape is drawn with the shape's own outline, unless the script gave the channel one first. An
  // outline wider than the channel keeps is drawn at its widest, not wrapped to another width or to none.
  MemberPropertyValue lineSize;
  if (member()->type == MemberType::Shape && !get(kLineSizePlusOne) &&
      getMediaProperty(&stage_, *member(), MemberPropertyCode::LineSize, lineSize))
    record().set(kLineSizePlusOne, std::clamp(lineSize.integer, -1, kWidestSpriteLine) + 1);
  if (mov_GetProductVersion(stage_.movie->config) > kProductWithDotSyntax) widenActiveRange(stage_, index_);
}

void Channel::setPuppet(bool on) {
  score_SetPuppet(*stage_.score, index_, on);
  if (on) return;
  sprite_.locZ = index_ + 1;
  sprite_.draw.quadMoved |= std::exchange(sprite_.draw.scriptQuad, false);
  sprite_.draw.locZChanged = stage_.frameDataChanged = true;
}

// The fields that the quad stands in for are marked, so that the score does not move the sprite from under it. The
// sprite takes in what the script changed before, first: a new member, applied later, would drop the quad.
void Channel::setQuad(const GfxQuad& quad) {
  catchUp();
  spr_SetQuad(sprite_, member(), quad);
  for (const ChannelField field : {kLocH, kLocV, kWidth, kHeight, kRotation, kSkew}) mark(field);
}

void Channel::setRect(const GfxRect& rect) {
  const GfxPoint size = sizeToFit();
  const SpritePose before{{get(kLocH), get(kLocV)}, size.x,           size.y,          degrees(kRotation),
                          degrees(kSkew),           get(kFlipH) != 0, get(kFlipV) != 0};
  const SpritePose place = spr_RectToRotation(stage_, sprite_, member(), rect, before);
  set(kLocH, place.loc.x);
  set(kLocV, place.loc.y);
  set(kWidth, place.width);
  set(kHeight, place.height);
  set(kStretch, true);
  if (place.rotation != before.rotation) write(Code::Rotation, place.rotation);
  if (place.skew != before.skew) write(Code::Skew, place.skew);
  if (sprite_.hasLocOverride) sprite_.locOverride = {get(kLocH), get(kLocV)};
}

void Channel::setVisible(bool visible) {
  if (std::exchange(sprite_.state.invisible, !visible) == !visible) return;
  mov_NotifyMovieChange(&stage_, kVisibilityChanged, index_ + 1);
}

bool Channel::setInteger(Code code, int32_t value) {
  const auto field = fieldOf(code);
  if (field) set(*field, value);
  switch (code) {
    case Code::Puppet: setPuppet(value != 0); break;
    case Code::Type:
      if (get(kType) == 0) score_MarkChannelChanged(*stage_.score, recordOfSprite(index_));
      break;
    // Four bits hold the line: a wider one is drawn as wide as they keep, not wrapped round to a thin one or none.
    case Code::LineSize: set(kLineSizePlusOne, std::clamp(value, -1, kWidestSpriteLine) + 1); break;
    case Code::LocH: setCoordinate(kLocH, &GfxPoint::x, value); break;
    case Code::LocV: setCoordinate(kLocV, &GfxPoint::y, value); break;
    case Code::Width:
    case Code::Height:
      // The side that is not set keeps the size that shows, upright: the box around a turned sprite is no side of it.
      if (!sizeIsStored()) {
        const GfxPoint shown = sizeToFit();
        set(kWidth, shown.x);
        set(kHeight, shown.y);
      }
      set(code == Code::Width ? kWidth : kHeight, value);
      set(kStretch, true);
      break;
    case Code::LocZ:
      sprite_.locZ = value;
      sprite_.draw.locZChanged = true;
      break;
    case Code::Visible: setVisible(value != 0); break;
    case Code::Blend: set(kBlendEnabled, get(kBlend)); break;
    case Code::Moveable:
    case Code::Editable: stage_ApplyChannelRecord(stage_, index_); break;
    default: return field.has_value();
  }
  return true;
}

// Calls `set` with the value, when that is of the type.
template <class T, class Set>
bool with(const SpritePropValue& value, Set set) {
  const T* typed = std::get_if<T>(&value);
  if (typed) set(*typed);
  return typed != nullptr;
}

bool Channel::write(Code code, const SpritePropValue& value) {
  switch (code) {
    case Code::Member:
    case Code::RawMember:
      return with<PlayerMemberRef>(value, [&](PlayerMemberRef id) { setMember(id, code == Code::Member); });
    case Code::BackColor: return with<ColorRecord>(value, [&](ColorRecord color) { setColor(kBackFields, color); });
    case Code::ForeColor: return with<ColorRecord>(value, [&](ColorRecord color) { setColor(kForeFields, color); });
    case Code::Rect: return with<GfxRect>(value, [&](const GfxRect& rect) { setRect(rect); });
    case Code::Quad: return with<GfxQuad>(value, [&](const GfxQuad& quad) { setQuad(quad); });
    case Code::Rotation:
    case Code::Skew:
      return with<double>(value, [&](double angle) {
        set(code == Code::Skew ? kSkew : kRotation, truncateToInt32(angle * kAngleUnitsPerDegree));
      });
    case Code::Script:
      return with<PlayerMemberRef>(value, [&](PlayerMemberRef id) {
        score_CommitChannelEdit(*stage_.score, recordOfSprite(index_), plr_CastLibIdToPos(*stage_.movie, id));
      });
    default: return std::holds_alternative<int32_t>(value) && setInteger(code, std::get<int32_t>(value));
  }
}

}  // namespace

void plr_CatchUpSpriteModule(StageContext& stage, int channel) {
  if (!Channel::exists(stage, channel)) return;
  const SpriteRecord& sprite = stage.sprites[channel - 1];
  const MemberRecord* member = Channel(stage, channel).member();
  const bool makesModuleSprite = (member && member->type == MemberType::Plix) || sprite.memberType == MemberType::Plix;
  if (member != sprite.member && makesModuleSprite) stage_UpdateSpriteChannel(stage, channel - 1);
}

SpritePropValue plr_GetSpriteProp(StageContext& stage, int channel, SpritePropCode code) {
  const EntryScope scope(stage);
  if (!Channel::exists(stage, channel)) return {};
  Channel target(stage, channel);
  if (readsDrawnGeometry(code)) target.catchUp();
  return target.read(code);
}

bool plr_SetSpriteProp(StageContext& stage, int channel, SpritePropCode code, const SpritePropValue& value,
                       bool record) {
  const EntryScope scope(stage);
  const Ref<StageContext> hold(&stage);
  if (!Channel::exists(stage, channel)) return false;
  Channel target(stage, channel, record);
  if (!target.write(code, value)) return false;
  target.refresh();
  return true;
}

MemberRecord* plr_GetChannelMember(StageContext& stage, int channel) {
  return Channel::exists(stage, channel) ? Channel(stage, channel).member() : nullptr;
}

MemberType channelMemberType(StageContext& stage, int channel) {
  const MemberRecord* member = plr_GetChannelMember(stage, channel);
  return member ? member->type : MemberType::Empty;
}

// The sprite takes its new place at once: a release that comes before the stage draws again is hit-tested where the
// pointer left the sprite, not where the last frame showed it.
void plr_DragSpriteTo(StageContext& stage, int channel, GfxPoint loc) {
  plr_SetSpriteProp(stage, channel, Code::LocH, loc.x, false);
  plr_SetSpriteProp(stage, channel, Code::LocV, loc.y, false);
  if (Channel::exists(stage, channel)) stage_UpdateSpriteChannel(stage, channel - 1);
}

}  // namespace ruvi
