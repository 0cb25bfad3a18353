// A sprite's properties by number. Each lives either in the channel's record of the current frame, where a script's
// change is marked so that it outlasts the frame, or in the sprite itself. Channels count from 1.
#pragma once

#include <variant>

#include "stage/stage_context.h"

namespace ruvi {

// Values are integers unless a code says otherwise. The codes marked "read" cannot be written.
enum class SpritePropCode : int32_t {
  Puppet = 1,
  Member = 2,        // PlayerMemberRef
  StoredMember = 3,  // read; MovieMemberRef
  Type = 4,
  Span = 5,  // read
  Ink = 6,
  RawMember = 7,  // PlayerMemberRef; leaves the sprite's type alone
  BackColor = 8,  // ColorRecord
  ForeColor = 9,  // ColorRecord
  LineSize = 10,
  Rect = 11,       // GfxRect, as authored
  DrawnRect = 12,  // read; GfxRect, in the window
  TextRect = 13,   // read; GfxRect, in the window
  LocH = 14,
  LocV = 15,
  Width = 16,
  Height = 17,
  LocZ = 18,
  Stretch = 19,
  Trails = 20,
  Visible = 21,
  Blend = 22,  // 0 opaque, 255 transparent
  Moveable = 23,
  Editable = 24,
  ScoreColor = 25,
  ActorEvents = 28,  // read
  Tweened = 29,
  Script = 32,    // only written, while recording; PlayerMemberRef
  Quad = 33,      // GfxQuad
  Rotation = 34,  // double, in degrees
  Skew = 35,      // the same
  FlipH = 36,
  FlipV = 37,
  MediaReady = 38,     // read
  TransformCaps = 40,  // read
  FilterList = 42,     // read; ScriptValue
  FilterRect = 43,     // read; GfxRect
};

using SpritePropValue = std::variant<std::monostate, int32_t, double, PlayerMemberRef, MovieMemberRef, ColorRecord,
                                     GfxRect, GfxQuad, ScriptValue>;

// Nothing for a channel that the stage lacks, and for a code that cannot be read.
SpritePropValue plr_GetSpriteProp(StageContext& stage, int channel, SpritePropCode code);
// The value must be of the code's type. Without `record`, the next frame that is decoded may undo the change.
bool plr_SetSpriteProp(StageContext& stage, int channel, SpritePropCode code, const SpritePropValue& value,
                       bool record = true);

// A read as the code's type; zero when it fails.
template <class T = int32_t>
T spriteProp(StageContext& stage, int channel, SpritePropCode code) {
  const SpritePropValue value = plr_GetSpriteProp(stage, channel, code);
  return std::holds_alternative<T>(value) ? std::get<T>(value) : T{};
}

// A sprite that a script gave another member since the stage last took in its channel still holds the module sprite of
// the old member: when either member makes one, the stage takes the channel in now, so that the sprite's properties
// and methods are the new member's.
void plr_CatchUpSpriteModule(StageContext& stage, int channel);

// The member that the channel's record names; null for none.
MemberRecord* plr_GetChannelMember(StageContext& stage, int channel);
MemberType channelMemberType(StageContext& stage, int channel);

}  // namespace ruvi
