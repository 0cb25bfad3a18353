// The sprite properties that are integers, and the rectangle, loc and name.
#include <algorithm>

#include "movie/cast/cast_table.h"
#include "player/editing/field_editing.h"
#include "player/events/behaviours.h"
#include "player/events/delivery.h"
#include "player/events/input_events.h"
#include "player/members/member_lookup.h"
#include "player/score/score_recording.h"
#include "player/sprites/script_sprite_props.h"
#include "player/sprites/script_stage.h"
#include "player/sprites/sprite_props.h"
#include "script/values/upcalls.h"
#include "stage/channels/sprite_channels.h"
#include "stage/score/span_table.h"

namespace ruvi {
namespace {

using Code = ScriptSpritePropCode;
using Stored = SpritePropCode;

// The stored blend byte runs against the percentage that scripts use: 0 is opaque, which is 100
// percent, and 255 is transparent, which is 0.
constexpr int64_t kTransparent = 255;
constexpr int64_t kPercent = 100;

// The properties that scripts see as they are stored.
constexpr std::optional<Stored> storedAs(Code code) {
  // Reads come here first, but on a write the cases of setStored go before this table. LocH, LocV,
  // Visible and Editable are therefore stored as they are listed only when read; their writes need
  // more work.
  switch (code) {
    case Code::Type: return Stored::Type;
    case Code::Height: return Stored::Height;
    case Code::Ink: return Stored::Ink;
    case Code::LineSize: return Stored::LineSize;
    case Code::LocH: return Stored::LocH;
    case Code::LocV: return Stored::LocV;
    case Code::Puppet: return Stored::Puppet;
    case Code::Stretch: return Stored::Stretch;
    case Code::Trails: return Stored::Trails;
    case Code::Visible: return Stored::Visible;
    case Code::Width: return Stored::Width;
    case Code::MoveableSprite: return Stored::Moveable;
    case Code::Editable: return Stored::Editable;
    case Code::ScoreColor: return Stored::ScoreColor;
    case Code::Tweened: return Stored::Tweened;
    default: return std::nullopt;
  }
}

// The member pointer serves both directions: the getter reads through it, and the setter replaces
// that one edge of a box. Null means that the code is no edge, and both then go on to their other
// cases.
constexpr int64_t ScriptRect::*edgeOf(Code code) {
  switch (code) {
    case Code::Left: return &ScriptRect::left;
    case Code::Top: return &ScriptRect::top;
    case Code::Right: return &ScriptRect::right;
    case Code::Bottom: return &ScriptRect::bottom;
    default: return nullptr;
  }
}

// Reads take StoredMember whichever property the member was set by; writes go to Member, RawMember
// or Script through setMember.
MovieMemberRef storedMember(StageContext& stage, int channel) {
  return spriteProp<MovieMemberRef>(stage, channel, Stored::StoredMember);
}

// Converts a copy, so reading the index of an RGB colour leaves the sprite's own colour RGB.
int paletteIndex(VmContext& vm, StageContext& stage, int channel, Stored code) {
  auto color = spriteProp<ColorRecord>(stage, channel, code);
  if (color.isRgb()) val_ConvertColorKind(vm, color, ColorKind::Index);
  return color.index();
}

// Translates the reference with plr_CastLibPosToId on the way in, so callers pass it untranslated.
void setMember(StageContext& stage, int channel, Stored code, MovieMemberRef ref) {
  plr_SetSpriteProp(stage, channel, code, plr_CastLibPosToId(*stage.movie, ref));
}

// Nothing after an error.
std::optional<MovieMemberRef> memberOfNumber(VmContext& vm, int32_t number) {
  const MovieMemberRef ref = plr_IntToMemberRef(vm, number);
  // Both conditions must fail for an error: member -1 in cast library 1 is refused, while the same
  // member in library 2 goes through.
  if (ref.member >= 0 || ref.castLib > 1) return ref;
  zvq_SetError(vm, ScriptError::BadMemberNumber, number);
  return std::nullopt;
}

// While the score is being recorded, the script is written as a property of the sprite; otherwise
// evt_SetScriptNum makes the change.
void setScript(MovieScriptEnv& env, StageContext& stage, int channel, MovieMemberRef script) {
  if (scr_IsRecording(env)) return setMember(stage, channel, Stored::Script, script);
  evt_SetScriptNum(env, stage, channel, script);
}

void setVisible(MovieScriptEnv& env, StageContext& stage, int channel, bool visible) {
  // Must be read before the store, or the comparison would be with the new value and the channel
  // would never be updated.
  const bool changes = spriteProp(stage, channel, Stored::Visible) != visible;
  plr_SetSpriteProp(stage, channel, Stored::Visible, int32_t{visible});
  if (!visible && env.focusChannel == channel) fld_EndSpriteEdit(env, true);
  // This call counts channels from 0 where scripts count sprites from 1: sprite 5 is channel 4
  // here.
  if (changes) stage_UpdateSpriteChannel(stage, channel - 1);
}

// Turning the property on begins an edit in the sprite at once. Turning it off ends an edit only
// if this sprite has the focus, so one going on in another sprite is left alone.
void setEditable(MovieScriptEnv& env, StageContext& stage, int channel, bool editable) {
  plr_SetSpriteProp(stage, channel, Stored::Editable, int32_t{editable});
  if (editable) {
    fld_BeginSpriteEdit(env, stage, channel, true, EditKind::Field);
  } else if (env.focusChannel == channel) {
    fld_EndSpriteEdit(env, true);
  }
}

// Codes that need conversion, a constraint or side effects have cases of their own; the rest are
// stored unchanged if storedAs knows them and ignored if not.
void setStored(VmContext& vm, StageContext& stage, int channel, Code code, int32_t value) {
  MovieScriptEnv& env = *envOf(vm);
  const auto set = [&](Stored stored, const SpritePropValue& to) { plr_SetSpriteProp(stage, channel, stored, to); };
  switch (code) {
    case Code::BackColor: return set(Stored::BackColor, ColorRecord::fromIndex(static_cast<uint8_t>(value)));
    case Code::ForeColor: return set(Stored::ForeColor, ColorRecord::fromIndex(static_cast<uint8_t>(value)));
    // Only the coordinate being set is taken from the constrained point, so the 0 that fills the
    // other one never reaches the sprite.
    case Code::LocH: return set(Stored::LocH, evt_ConstrainPoint(env, channel, {value, 0}).x);
    case Code::LocV: return set(Stored::LocV, evt_ConstrainPoint(env, channel, {0, value}).y);
    case Code::Visible: return setVisible(env, stage, channel, value != 0);
    case Code::Editable: return setEditable(env, stage, channel, value != 0);
    case Code::Blend: {
      // The stored byte holds no more than opaque or transparent, so a percentage past either end is that end; kept
      // as it came, 101 would wrap round to transparent.
      const int64_t percent = std::clamp<int64_t>(value, 0, kPercent);
      // Adding half the divisor rounds to the nearest byte: 50 percent gives (50 * 255 + 50) / 100
      // = 128. The getter rounds the same way, so that each whole percentage reads back as it was
      // set.
      return set(Stored::Blend, static_cast<int32_t>(((kPercent - percent) * kTransparent + kPercent / 2) / kPercent));
    }
    default:
      if (const auto stored = storedAs(code)) set(*stored, value);
  }
}

}  // namespace

int64_t scr_GetSpritePropCode(VmContext& vm, int channel, ScriptSpritePropCode code) {
  StageContext* stage = scriptStage(vm);
  // A missing stage or sprite reads as 0, which a script cannot tell from a real 0.
  if (!stage || !spriteOf(*stage, channel)) return 0;
  if (const auto stored = storedAs(code)) return spriteProp(*stage, channel, *stored);
  if (const auto edge = edgeOf(code)) return scr_GetSpriteBox(*envOf(vm), channel).*edge;
  switch (code) {
    case Code::BackColor: return paletteIndex(vm, *stage, channel, Stored::BackColor);
    case Code::ForeColor: return paletteIndex(vm, *stage, channel, Stored::ForeColor);
    case Code::CastNum:
    // Both names read the same number, though the setter writes CastNum to Member and Pattern to
    // RawMember.
    case Code::Pattern: return plr_MemberRefToInt(storedMember(*stage, channel));
    case Code::MemberNum: return storedMember(*stage, channel).member;
    case Code::CastLibNum: return storedMember(*stage, channel).castLib;
    // The constraint and `immediate` are kept with the channel's scripts, not in the sprite's
    // record.
    case Code::Constraint: return stage->channelScripts[channel].constraintChannel;
    case Code::Immediate: return stage->channelScripts[channel].immediate;
    case Code::Blend:
      // Undoes the stored scale with rounding: 128 gives (12800 + 127) / 255 = 50, and 100 - 50 is
      // 50 percent.
      return kPercent - (spriteProp(*stage, channel, Stored::Blend) * kPercent + kTransparent / 2) / kTransparent;
    case Code::ScriptNum: {
      const SpanItem span = spriteProp(*stage, channel, Stored::Span);
      // Only the span's first behaviour is reported; a sprite without a span, which has none to
      // look up, gives 0.
      return span ? plr_MemberRefToInt(span_GetBehaviorRefMapped(*stage->score, span, 0)) : 0;
    }
    default: return 0;
  }
}

void scr_SetSpritePropCode(VmContext& vm, int channel, ScriptSpritePropCode code, int64_t wide) {
  const Ref<StageContext> stage(scriptStage(vm));
  if (!stage || !spriteOf(*stage, channel)) return;
  MovieScriptEnv& env = *envOf(vm);
  const auto value = static_cast<int32_t>(wide);
  if (const auto edge = edgeOf(code)) {
    // The other three edges are kept, so setting one resizes the sprite instead of moving it. With
    // left 10 and right 50, a left of 70 crosses over, and scr_SetSpriteBox puts the edges in
    // order as 50 and 70.
    ScriptRect box = scr_GetSpriteBox(env, channel);
    box.*edge = value;
    return scr_SetSpriteBox(env, channel, box);
  }
  switch (code) {
    case Code::CastNum:
    case Code::Pattern:
      if (const auto ref = memberOfNumber(vm, value))
        setMember(*stage, channel, code == Code::CastNum ? Stored::Member : Stored::RawMember, *ref);
      return;
    case Code::ScriptNum:
      if (const auto ref = memberOfNumber(vm, value)) setScript(env, *stage, channel, *ref);
      return;
    case Code::MemberNum: {
      // A bare member number stays in the cast library of the member now shown. Only a sprite with
      // no member has the number read as a full reference.
      const MovieMemberRef shown = storedMember(*stage, channel);
      const MovieMemberRef sibling{shown.castLib, static_cast<int16_t>(value)};
      return setMember(*stage, channel, Stored::Member, shown.isNull() ? plr_IntToMemberRef(vm, value) : sibling);
    }
    case Code::CastLibNum:
      // Keeps the member's number and changes its library: member 12 of library 1, set to 3,
      // becomes member 12 of library 3.
      return setMember(*stage, channel, Stored::Member,
                       {static_cast<int16_t>(value), storedMember(*stage, channel).member});
    case Code::Constraint:
      // A channel out of range is ignored without an error, and the old constraint stays.
      if (value >= 0 && value <= stage->channelCount) stage->channelScripts[channel].constraintChannel = value;
      return;
    case Code::Immediate: stage->channelScripts[channel].immediate = value != 0; return;
    default: return setStored(vm, *stage, channel, code, value);
  }
}

void scr_SetSpriteBox(MovieScriptEnv& env, int channel, const ScriptRect& wide) {
  const Ref<StageContext> stage(&env.stage());
  const GfxRect box = wide.narrowed();
  const auto kind = static_cast<SpriteKind>(spriteProp(*stage, channel, Stored::Type));
  // The stored rectangle has its corners in order and so cannot say which way a line runs; the
  // sprite's type carries that instead.
  const GfxRect ordered{std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
                        std::max(box.top, box.bottom)};
  plr_SetSpriteProp(*stage, channel, Stored::Rect, ordered);
  if (kind != SpriteKind::LineDown && kind != SpriteKind::LineUp) return;
  // A line runs down when both axes go the same way: from (0, 0) to (10, 10) and from (10, 10) to
  // (0, 0) alike. From (10, 0) to (0, 10) the axes differ, so it runs up.
  const bool runsDown = (box.left < box.right) == (box.top < box.bottom);
  const bool down = ordered.empty() ? kind == SpriteKind::LineUp : runsDown;
  plr_SetSpriteProp(*stage, channel, Stored::Type,
                    static_cast<int32_t>(down ? SpriteKind::LineDown : SpriteKind::LineUp));
}

ScriptRect scr_GetSpriteBox(MovieScriptEnv& env, int channel) {
  return ScriptRect::from(spriteProp<GfxRect>(env.stage(), channel, Stored::Rect));
}

void scr_SetSpriteLoc(MovieScriptEnv& env, int channel, ScriptPoint loc) {
  const Ref<StageContext> stage(&env.stage());
  // The whole point is constrained once, before either coordinate is stored, so both stored values
  // come from the same result.
  const GfxPoint point = evt_ConstrainPoint(env, channel, loc.narrowed());
  plr_SetSpriteProp(*stage, channel, Stored::LocH, point.x);
  plr_SetSpriteProp(*stage, channel, Stored::LocV, point.y);
}

ScriptPoint scr_GetSpriteLoc(MovieScriptEnv& env, int channel) {
  // Designated initialisers must follow the order of declaration, in which `v` precedes `h`.
  return {.v = spriteProp(env.stage(), channel, Stored::LocV), .h = spriteProp(env.stage(), channel, Stored::LocH)};
}

std::string scr_GetSpriteSpanName(MovieScriptEnv& env, int channel) {
  const SpanItem span = spriteProp(env.stage(), channel, Stored::Span);
  return span ? span_GetName(*env.stage().score->data, span) : "";
}

// False means only that there is no score to name a span in. The movie is marked as modified just
// when span_SetName reports success, yet the result is true either way.
bool scr_SetSpriteSpanName(MovieScriptEnv& env, int channel, std::string_view name) {
  StageContext& stage = env.stage();
  if (!stage.scoreAttached || !stage.score->data) return false;
  // A sprite that no span of the score shows, as one set by a script or recorded before its first frame is, names
  // nothing.
  if (span_SetName(*stage.score->data, spriteProp(stage, channel, Stored::Span), name)) stage.movie->modified = true;
  return true;
}

}  // namespace ruvi
