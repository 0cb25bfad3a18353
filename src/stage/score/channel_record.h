// The 48 bytes that say what one channel does in one frame, and the names of the fields inside them.
//
// Records stay in their stored, big-endian form even while they play: frames are byte deltas over them, and the
// changes of scripts are bit masks over them. A `ChannelField` says where a value lies.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interfaces/member_refs.h"

namespace ruvi {

// The record numbers of a frame. Sprite channel n (from 1) is record n + 5.
enum EffectChannel : int {
  kScriptChannel,
  kTempoChannel,
  kTransitionChannel,
  kSound2Channel,
  kSound1Channel,
  kPaletteChannel,
};

constexpr int kEffectChannelCount = 6;
constexpr int kMaxSpriteChannels = 1000;
constexpr int kMaxFrameChannels = kEffectChannelCount + kMaxSpriteChannels;
constexpr int kChannelRecordSize = 48;
constexpr int kMaxFrameBytes = kMaxFrameChannels * kChannelRecordSize;

// The record number of a sprite channel counted from 0.
constexpr int recordOfSprite(int index) { return index + kEffectChannelCount; }

struct ChannelField {
  enum Kind : uint8_t { Unsigned, Signed };

  uint8_t offset;
  uint8_t size = 1;
  Kind kind = Unsigned;
  uint8_t mask = 0xFF;  // the bits that a one-byte field takes

  static constexpr ChannelField bits(uint8_t offset, uint8_t mask) { return {offset, 1, Unsigned, mask}; }
};

namespace sprite_field {
constexpr ChannelField kType{0};
constexpr ChannelField kInkByte{1};
constexpr ChannelField kInk = ChannelField::bits(1, 0x3F);
constexpr ChannelField kTrails = ChannelField::bits(1, 0x40);
constexpr ChannelField kStretch = ChannelField::bits(1, 0x80);
constexpr ChannelField kForeColor{2};  // a palette index, or red
constexpr ChannelField kBackColor{3};
constexpr ChannelField kMember{4, 4};
constexpr ChannelField kCastLib{4, 2, ChannelField::Signed};
constexpr ChannelField kMemberNumber{6, 2, ChannelField::Signed};
constexpr ChannelField kSpan{8, 4};
constexpr ChannelField kLocV{12, 2, ChannelField::Signed};
constexpr ChannelField kLocH{14, 2, ChannelField::Signed};
constexpr ChannelField kHeight{16, 2, ChannelField::Signed};
constexpr ChannelField kWidth{18, 2, ChannelField::Signed};
constexpr ChannelField kScoreColor = ChannelField::bits(20, 0x0F);
constexpr ChannelField kForeIsRgb = ChannelField::bits(20, 0x10);
constexpr ChannelField kBackIsRgb = ChannelField::bits(20, 0x20);
constexpr ChannelField kEditable = ChannelField::bits(20, 0x40);
constexpr ChannelField kMoveable = ChannelField::bits(20, 0x80);
constexpr ChannelField kBlend{21};                                       // 0 opaque, 255 transparent
constexpr ChannelField kLineSizePlusOne = ChannelField::bits(22, 0x0F);  // 0 also means no line
constexpr ChannelField kBlendEnabled = ChannelField::bits(22, 0x10);
constexpr ChannelField kFlipH = ChannelField::bits(22, 0x20);
constexpr ChannelField kFlipV = ChannelField::bits(22, 0x40);
constexpr ChannelField kTweened = ChannelField::bits(22, 0x80);
constexpr ChannelField kForeGreen{24};
constexpr ChannelField kBackGreen{25};
constexpr ChannelField kForeBlue{26};
constexpr ChannelField kBackBlue{27};
constexpr ChannelField kRotation{28, 4, ChannelField::Signed};  // hundredths of a degree
constexpr ChannelField kSkew{32, 4, ChannelField::Signed};
}  // namespace sprite_field

// The frame script, transition, sound and palette channels all begin with a member.
namespace effect_field {
constexpr ChannelField kMember{0, 4};
constexpr ChannelField kCastLib{0, 2, ChannelField::Signed};
constexpr ChannelField kMemberNumber{2, 2, ChannelField::Signed};
constexpr ChannelField kSpan{4, 4};  // not in the palette channel
constexpr ChannelField kScoreColor{8};
}  // namespace effect_field

namespace tempo_field {
constexpr ChannelField kSpan{0, 4};
constexpr ChannelField kArgument{4, 2, ChannelField::Signed};
constexpr ChannelField kWaitCode{6, 1, ChannelField::Signed};
constexpr ChannelField kScoreColor{7};
}  // namespace tempo_field

namespace palette_field {
constexpr ChannelField kRate{4};
constexpr ChannelField kCycleRate = ChannelField::bits(4, 0x1F);
constexpr ChannelField kFlags{5};
constexpr ChannelField kSpansFrames = ChannelField::bits(5, 0x04);
constexpr ChannelField kBounce = ChannelField::bits(5, 0x10);
constexpr ChannelField kFadeToBlack = ChannelField::bits(5, 0x20);
constexpr ChannelField kFades = ChannelField::bits(5, 0x40);
constexpr ChannelField kCycles = ChannelField::bits(5, 0x80);
constexpr ChannelField kFirstColor{6};  // stored with the top bit inverted
constexpr ChannelField kLastColor{7};
constexpr ChannelField kFrames{8, 2};
constexpr ChannelField kCycleCount{10, 2};
constexpr ChannelField kHoldTicks{13, 1, ChannelField::Signed};
constexpr ChannelField kSpan{16, 4};
}  // namespace palette_field

// The tempo channel's wait codes. A positive one waits for the sprite in that channel.
enum WaitCode : int {
  kWaitNone = 0,
  kWaitSound1 = -1,
  kWaitSound2 = -2,
  kWaitClick = -8,
  kWaitSeconds = -9,
  kWaitTempo = -10,
};

// The argument of a wait for a sound or a sprite is a cue point, or one of these.
constexpr int kWaitForNextCue = -1;
constexpr int kWaitForEnd = -2;

struct ChannelRecord {
  std::array<uint8_t, kChannelRecordSize> bytes{};

  constexpr int32_t get(ChannelField field) const {
    const uint8_t* at = bytes.data() + field.offset;
    if (field.mask != 0xFF) return (*at & field.mask) / (field.mask & -field.mask);
    uint32_t value = field.kind == ChannelField::Signed && (*at & 0x80) ? ~0u : 0u;
    for (int i = 0; i < field.size; ++i) value = value << 8 | at[i];
    return static_cast<int32_t>(value);
  }

  // Stores as many low bits of the value as the field has.
  constexpr void set(ChannelField field, int32_t value) {
    uint8_t* at = bytes.data() + field.offset;
    auto rest = static_cast<uint32_t>(value);
    if (field.mask != 0xFF) {
      *at = static_cast<uint8_t>((*at & ~field.mask) | (rest * (field.mask & -field.mask) & field.mask));
      return;
    }
    for (int i = field.size; i-- > 0; rest >>= 8) at[i] = static_cast<uint8_t>(rest);
  }

  // `field` is one of the two `kMember` fields.
  constexpr MovieMemberRef member(ChannelField field) const {
    const int32_t stored = get(field);
    return {static_cast<int16_t>(stored >> 16), static_cast<int16_t>(stored)};
  }

  constexpr void setMember(ChannelField field, MovieMemberRef ref) {
    set(field, ref.castLib << 16 | static_cast<uint16_t>(ref.member));
  }

  bool operator==(const ChannelRecord&) const = default;
};

static_assert(sizeof(ChannelRecord) == kChannelRecordSize);

// One decoded frame, by record number.
using FrameBuffer = std::vector<ChannelRecord>;

// Where the record with that number names its span.
constexpr ChannelField spanFieldOf(int channel) {
  if (channel >= kEffectChannelCount) return sprite_field::kSpan;
  if (channel == kTempoChannel) return tempo_field::kSpan;
  return channel == kPaletteChannel ? palette_field::kSpan : effect_field::kSpan;
}

// A built-in transition sits where a member would, marked by the top bit of both halves.
constexpr bool stage_IsBuiltinWord(MovieMemberRef transition) {
  return transition.castLib < 0 && transition.member < 0;
}

constexpr bool isBuiltinPalette(MovieMemberRef palette) { return palette.castLib == -1 && palette.member < 0; }

}  // namespace ruvi
