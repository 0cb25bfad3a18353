// The channels of an edited score's current frame, and their properties.

#include "host/score/score_edit.h"
#include "host/support/host_classes.h"
#include "host/support/host_properties.h"
#include "interfaces/host/object_refs.h"
#include "registry/module.h"
#include "script/values/color.h"
#include "script/values/rect_point.h"
#include "script/values/upcalls.h"
#include "stage/score/span_table.h"

namespace ruvi {
namespace {

// A view of one record for the length of a single property call. ChannelObject::enter builds it
// from references, so it must not be kept after the call.
struct Channel {
  VmContext& vm;
  ScoreRecord& score;
  int number;  // of the record; the frame object addresses several

  ChannelRecord& record() const { return score.head.current[number]; }
  // Tempo and palette are reached through the score's effect channels, whatever `number` is.
  ChannelRecord& tempo() const { return score.effect(kTempoChannel); }
  ChannelRecord& palette() const { return score.effect(kPaletteChannel); }
  // Returns kOk so that a setter can end with it.
  ZunResult mark(int channel) const { return score_MarkChannelChanged(score, channel), kOk; }
};

template <ChannelField kField>
ScriptValue getField(Channel& c) {
  return c.record().get(kField);
}

// Any nonzero value counts as true. The channel is not marked as changed.
template <ChannelField kField>
ZunResult setFlag(Channel& c, int64_t on) {
  return c.record().set(kField, on != 0), kOk;
}

// The frame.

constexpr int kDefaultPaletteSpeed = 30;
constexpr int kFastestPaletteSpeed = 60;
// A palette number holds the cast library above the low 16 bits: library 3, member 5 is 3 * 65536
// + 5 = 196613.
constexpr int kCastLibStep = 0x10000;
constexpr int kFades = palette_field::kFades.mask;
constexpr int kFadeToBlack = palette_field::kFadeToBlack.mask;
constexpr int kOverTime = palette_field::kSpansFrames.mask;

template <EffectChannel kChannel>
ScriptValue getEffectMember(Channel& c) {
  return memberRefValue(c.score.effect(kChannel).member(effect_field::kMember));
}

template <EffectChannel kChannel>
ZunResult setEffectMember(Channel& c, MovieMemberRef member) {
  c.score.effect(kChannel).setMember(effect_field::kMember, member);
  // A script channel that already belongs to a span has its edit committed through the score. In
  // every other case marking the channel is enough.
  if (kChannel != kScriptChannel || c.score.effect(kChannel).get(effect_field::kSpan) == 0) return c.mark(kChannel);
  score_CommitChannelEdit(c.score, kChannel, member);
  return kOk;
}

// The rate is read as a signed byte, so a stored 255 comes out as -1 and counts as no palette in
// paletteOf.
int paletteSpeed(const Channel& c) { return static_cast<int8_t>(c.palette().get(palette_field::kRate)); }

// The rate decides whether there is a palette: below 1 the result is a null reference, even if a
// member is still stored.
MovieMemberRef paletteOf(const Channel& c) {
  return paletteSpeed(c) < 1 ? MovieMemberRef() : c.palette().member(effect_field::kMember);
}

ScriptValue getPaletteNumber(Channel& c) {
  const MovieMemberRef palette = paletteOf(c);
  // Libraries 0 and 1 add nothing, so member 5 of library 1 reads as plain 5.
  return palette.castLib > 1 ? palette.castLib * kCastLibStep + palette.member : palette.member;
}

// Choosing a palette resets the whole palette setup: flags, colour range and hold are cleared, and
// frames and cycles go back to 1. Speed, fade and frame count must therefore be set after the
// palette.
ZunResult setPalette(Channel& c, MovieMemberRef palette) {
  using namespace palette_field;
  if (palette.isBuiltIn()) palette.castLib = kBuiltInCastLib;
  ChannelRecord& record = c.palette();
  record.setMember(effect_field::kMember, palette);
  // A null palette gets rate 0, which is what makes paletteOf report none.
  record.set(kRate, palette.isNull() ? 0 : kDefaultPaletteSpeed);
  for (const ChannelField cleared : {kFlags, kFirstColor, kLastColor, kHoldTicks}) record.set(cleared, 0);
  record.set(kFrames, 1);
  record.set(kCycleCount, 1);
  return c.mark(kPaletteChannel);
}

ZunResult setPaletteNumber(Channel& c, int64_t number) {
  // A plain 5 divides to 0 and is raised to library 1, while 196613 gives library 3, and its low
  // 16 bits give member 5. Zero and negative numbers get library 0.
  const int64_t castLib = number > 0 ? std::max<int64_t>(number / kCastLibStep, 1) : 0;
  return setPalette(c, {static_cast<int16_t>(castLib), static_cast<int16_t>(number)});
}

// One code holds the kind of wait, so a frame has one wait at a time. Setting another kind
// replaces it, and the property for the old kind then reads as 0.
int waitCode(const Channel& c) { return c.tempo().get(tempo_field::kWaitCode); }

template <WaitCode kCode>
ScriptValue getWaitArgument(Channel& c) {
  return waitCode(c) == kCode ? c.tempo().get(tempo_field::kArgument) : 0;
}

// Code and argument are written together, since the argument has a meaning only under its code.
ZunResult setWait(Channel& c, int64_t code, int64_t argument) {
  c.tempo().set(tempo_field::kWaitCode, static_cast<int32_t>(code));
  c.tempo().set(tempo_field::kArgument, static_cast<int32_t>(argument));
  return c.mark(kTempoChannel);
}

template <WaitCode kCode>
ZunResult setWaitArgument(Channel& c, int64_t argument) {
  // The range is checked before anything is written, so a refused value leaves the old wait as it
  // was.
  return argument >= 0 && argument <= INT16_MAX ? setWait(c, kCode, argument) : kErrOutOfRange;
}

ScriptValue getFadeKind(Channel& c) {
  const int flags = c.palette().get(palette_field::kFlags);
  // The fade bits say that there is a fade at all, and the black bit only picks its colour. A fade
  // without the black bit is to white.
  return !(flags & kFades) ? sym::normal : flags & kFadeToBlack ? sym::fadeToBlack : sym::fadeToWhite;
}

ZunResult setFadeKind(Channel& c, Symbol kind) {
  if (kind != sym::normal && kind != sym::fadeToBlack && kind != sym::fadeToWhite) return kErrBadParam;
  // The whole flag field is replaced, so setting a fade also turns off the over-time flag.
  c.palette().set(palette_field::kFlags, kind == sym::normal        ? 0
                                         : kind == sym::fadeToBlack ? kFades | kFadeToBlack
                                                                    : kFades);
  return kOk;
}

// Only the black bit survives from the old flags. The fade bits go whether `on` is set or not, so
// the fade kind then reads as normal.
ZunResult setOverTime(Channel& c, int64_t on) {
  c.palette().set(palette_field::kFlags,
                  (c.palette().get(palette_field::kFlags) & kFadeToBlack) | (on ? kOverTime : 0));
  return kOk;
}

// Speed 0 is allowed and makes the palette read as null, though its member stays stored. Any
// accepted speed also clears the hold.
ZunResult setPaletteSpeed(Channel& c, int64_t speed) {
  if (speed < 0 || speed > kFastestPaletteSpeed) return kErrOutOfRange;
  c.palette().set(palette_field::kRate, static_cast<int32_t>(speed));
  c.palette().set(palette_field::kHoldTicks, 0);
  return kOk;
}

// A count out of range is not refused: it stores 0 and turns the over-time flag off. A valid count
// keeps that flag as it was, but passing through setOverTime still drops a fade.
ZunResult setPaletteFrames(Channel& c, int64_t frames) {
  const bool valid = frames >= 1 && frames <= INT16_MAX;
  c.palette().set(palette_field::kFrames, valid ? static_cast<int32_t>(frames) : 0);
  return setOverTime(c, valid && c.palette().get(palette_field::kSpansFrames));
}

// Effect members, palettes and waits mark their channel as changed. The fade, over-time, speed and
// frame count setters write the record and mark nothing.
constexpr HostProperty<Channel> kFrameProperties[] = {
    {sym::script, getEffectMember<kScriptChannel>, &setEffectMember<kScriptChannel>},
    {sym::transition, getEffectMember<kTransitionChannel>, &setEffectMember<kTransitionChannel>},
    {sym::palette, getPaletteNumber, setPaletteNumber},
    {sym::paletteRef, [](Channel& c) { return memberRefValue(paletteOf(c)); }, setPalette},
    {sym::tempo, getWaitArgument<kWaitTempo>, &setWaitArgument<kWaitTempo>},
    {sym::waitSeconds, getWaitArgument<kWaitSeconds>, &setWaitArgument<kWaitSeconds>},
    {sym::waitClick, [](Channel& c) -> ScriptValue { return waitCode(c) == kWaitClick; },
     [](Channel& c, int64_t on) {
       // The old argument is kept. Turning this off writes kWaitNone, which also ends a wait of
       // another kind.
       return setWait(c, on ? kWaitClick : kWaitNone, c.tempo().get(tempo_field::kArgument));
     }},
    {sym::waitSound,
     [](Channel& c) -> ScriptValue {
       // Sound waits use negative codes: sound 2 is stored as -2 and negated again on reading.
       return waitCode(c) == kWaitSound1 || waitCode(c) == kWaitSound2 ? -waitCode(c) : 0;
     },
     [](Channel& c, int64_t sound) {
       return sound >= 0 && sound <= kFrameSoundCount ? setWait(c, -sound, kWaitForEnd) : kErrOutOfRange;
     }},
    // Written as a channel from 0, read as one from 1; the stored byte holds no more.
    {sym::waitDigitalVideo, [](Channel& c) -> ScriptValue { return std::max(waitCode(c), 0); },
     [](Channel& c, int64_t index) {
       // Index 0 is stored as code 1. The highest index accepted is 126, stored as 127.
       return index >= 0 && index < INT8_MAX ? setWait(c, index + 1, kWaitForEnd) : kErrOutOfRange;
     }},
    {sym::paletteTransitionType, getFadeKind, setFadeKind},
    {sym::paletteOverTime, [](Channel& c) -> ScriptValue { return c.palette().get(palette_field::kSpansFrames); },
     setOverTime},
    {sym::paletteSpeed, [](Channel& c) -> ScriptValue { return paletteSpeed(c); }, setPaletteSpeed},
    {sym::paletteFrames,
     [](Channel& c) -> ScriptValue {
       // A stored count shows only while the over-time flag is on. Until then it reads as 0,
       // though the count is still there.
       return c.palette().get(palette_field::kSpansFrames) ? c.palette().get(palette_field::kFrames) : 0;
     },
     setPaletteFrames},
};

// Sounds.

constexpr HostProperty<Channel> kSoundProperties[] = {
    {sym::member, [](Channel& c) { return memberRefValue(c.record().member(effect_field::kMember)); },
     [](Channel& c, MovieMemberRef member) {
       return c.record().setMember(effect_field::kMember, member), c.mark(c.number);
     }},
    {sym::scoreColor, getField<effect_field::kScoreColor>,
     [](Channel& c, int64_t color) {
       // The check keeps the value within one byte, and a refused colour leaves the record
       // unchanged.
       if (color < 0 || color > UINT8_MAX) return kErrOutOfRange;
       c.record().set(effect_field::kScoreColor, static_cast<int32_t>(color));
       return kOk;
     }},
};

// Sprites.

using namespace sprite_field;

constexpr int kBlendInk = 32;
constexpr int kPercent = 100;
constexpr int kTransparent = 255;
constexpr uint8_t kBlackIndex = 255;

struct ColorFields {
  ChannelField red, green, blue, isRgb;
};
constexpr ColorFields kFore{kForeColor, kForeGreen, kForeBlue, kForeIsRgb};
constexpr ColorFields kBack{kBackColor, kBackGreen, kBackBlue, kBackIsRgb};

ColorRecord colorOf(const Channel& c, const ColorFields& fields) {
  const auto byte = [&](ChannelField field) { return static_cast<uint8_t>(c.record().get(field)); };
  return {byte(fields.red), byte(fields.green), byte(fields.blue), ColorKind{byte(fields.isRgb)}};
}

template <ColorFields kFields>
ScriptValue getColorIndex(Channel& c) {
  ColorRecord color = colorOf(c, kFields);
  // The conversion works on a local copy, so reading an RGB colour as an index does not change the
  // record.
  val_ConvertColorKind(c.vm, color, ColorKind::Index);
  return color.index();
}

// All four fields are written together, so that no part of an earlier colour stays behind when the
// kind changes.
template <ColorFields kFields>
ZunResult setColor(Channel& c, ColorRecord color) {
  c.record().set(kFields.red, color.red);
  c.record().set(kFields.green, color.green);
  c.record().set(kFields.blue, color.blue);
  c.record().set(kFields.isRgb, color.isRgb());
  return kOk;
}

template <ColorFields kFields>
ZunResult setColorIndex(Channel& c, int64_t index) {
  // Only the low byte of the index is used: 300 becomes 44.
  return setColor<kFields>(c, ColorRecord::fromIndex(static_cast<uint8_t>(index)));
}

template <ChannelField kAcross, ChannelField kDown>
ScriptValue getPair(Channel& c) {
  return val_NewPoint(c.vm, {.v = c.record().get(kDown), .h = c.record().get(kAcross)});
}

template <ChannelField kAcross, ChannelField kDown>
ZunResult setPair(Channel& c, GfxPoint point) {
  c.record().set(kAcross, point.x);
  c.record().set(kDown, point.y);
  return kOk;
}

ZunResult setSpriteMember(Channel& c, MovieMemberRef member) {
  // A sprite counts as blank if its type is 0 and both colours are at their defaults. It then gets
  // black as its foreground. The test has to run before kType is written below, or it would never
  // be true.
  const bool blank =
      c.record().get(kType) == 0 && colorOf(c, kFore) == ColorRecord() && colorOf(c, kBack) == ColorRecord();
  if (blank) c.record().set(kForeColor, kBlackIndex);
  c.record().setMember(kMember, member);
  c.record().set(kType, static_cast<int32_t>(SpriteKind::AsMember));
  return c.mark(c.number);
}

ScriptValue getBehaviour(Channel& c) {
  // Only the behaviour at index 0 of the sprite's span is reported, even if the span has more.
  return memberRefValue(span_GetBehaviorRef(*c.score.data, c.record().get(kSpan), 0));
}

ZunResult setBehaviour(Channel& c, MovieMemberRef script) {
  // The script belongs to the span, not to the channel record, so it goes through a commit instead
  // of a field write.
  return score_CommitChannelEdit(c.score, c.number, script), kOk;
}

ZunResult setInk(Channel& c, int64_t ink) {
  c.record().set(kInk, static_cast<int32_t>(ink));
  // The blend ink also turns blending on. Other inks leave that flag alone, so changing back from
  // ink 32 does not turn it off.
  return ink == kBlendInk ? setFlag<kBlendEnabled>(c, true) : kOk;
}

ZunResult setBlend(Channel& c, int64_t percent) {
  // The byte holds transparency, the reverse of the percentage: 100 gives 0, 0 gives 255, and 50
  // gives 50 * 255 / 100 = 127. Reading 127 back gives 100 * 130 / 255 = 50.
  const auto stored =
      static_cast<uint8_t>((kPercent - int64_t{static_cast<int32_t>(percent)}) * kTransparent / kPercent);
  c.record().set(kBlend, stored);
  // Full blend is stored as 0, which turns the flag off; other stored values turn it on.
  return setFlag<kBlendEnabled>(c, stored);
}

// The stored byte was rounded down, so reading allows for two steps.
ScriptValue getBlend(Channel& c) { return kPercent * (kTransparent + 2 - c.record().get(kBlend)) / kTransparent; }

// The member setter marks the channel and the script setters commit an edit; the others only write
// fields. Setting a size also turns stretch on, so a caller who wants it off must clear it
// afterwards.
constexpr HostProperty<Channel> kSpriteProperties[] = {
    {sym::member, [](Channel& c) { return memberRefValue(c.record().member(kMember)); }, setSpriteMember},
    {sym::script, getBehaviour, setBehaviour},
    {sym::scriptNum, getBehaviour, setBehaviour},
    {sym::color, [](Channel& c) { return val_ColorToValue(colorOf(c, kFore)); }, &setColor<kFore>},
    {sym::bgColor, [](Channel& c) { return val_ColorToValue(colorOf(c, kBack)); }, &setColor<kBack>},
    {sym::foreColor, getColorIndex<kFore>, &setColorIndex<kFore>},
    {sym::backColor, getColorIndex<kBack>, &setColorIndex<kBack>},
    {sym::loc, getPair<kLocH, kLocV>, &setPair<kLocH, kLocV>},
    {sym::size, getPair<kWidth, kHeight>,
     [](Channel& c, GfxPoint size) { return setPair<kWidth, kHeight>(c, size), setFlag<kStretch>(c, true); }},
    {sym::stretch, getField<kStretch>, &setFlag<kStretch>},
    {sym::ink, getField<kInk>, setInk},
    {sym::blend, getBlend, setBlend},
    {sym::moveableSprite, getField<kMoveable>, &setFlag<kMoveable>},
    {sym::editableText, getField<kEditable>, &setFlag<kEditable>},
    {sym::trails, getField<kTrails>, &setFlag<kTrails>},
    {sym::tweened, getField<kTweened>, &setFlag<kTweened>},
    {sym::scoreColor, getField<kScoreColor>,
     [](Channel& c, int64_t color) { return c.record().set(kScoreColor, static_cast<int32_t>(color)), kOk; }},
};

// The objects.

constexpr int kNoRecord = -1;

// `kRecordOf` gives the record number of the object's channel.
template <class Interface, class RefInterface, const auto& kProperties, int (*kRecordOf)(int32_t)>
class ChannelObject : public HostComponent<Interface, RefInterface> {
 public:
  // The defaults let the create functions at the end make an object with no edit. Its property
  // calls return kErrNoScore until one is attached.
  ChannelObject(ScoreEdit* edit = nullptr, int32_t channel = 0) : edit_(edit), channel_(channel) {}

  ZunResult GetProp(Symbol property, ScriptValue& value) override {
    return enter([&](Channel& channel) { return getHostProperty(kProperties, channel, property, value); });
  }
  ZunResult SetProp(Symbol property, const ScriptValue& value) override {
    // Writing needs a running update, while reading does not. The test is skipped when there is no
    // score, so that enter can answer with kErrNoScore.
    if (edit_ && edit_->score && !edit_->isUpdating()) return kErrNotUpdating;
    return enter([&](Channel& channel) { return setHostProperty(kProperties, channel, property, value); });
  }

 protected:
  Ref<ScoreEdit> edit_;
  int32_t channel_;

 private:
  template <class Work>
  ZunResult enter(Work work) {
    if (!edit_ || !edit_->score) return kErrNoScore;
    return inMovie(edit_->stage, kErrNoScore, [&](StageContext& stage) -> ZunResult {
      const int record = kRecordOf(channel_);
      // A channel number that maps to no record is the caller's error. A record beyond those of
      // the current frame, or a missing script machine, is reported as internal.
      if (record == kNoRecord) return kErrOutOfRange;
      if (record >= std::ssize(edit_->score->head.current) || !vmOf(stage)) return kErrInternal;
      Channel channel{*vmOf(stage), *edit_->score, record};
      return work(channel);
    });
  }
};

// The frame has no channel number, so the argument is ignored. Any record that exists would do, as
// the frame properties pick their effect channels themselves.
int recordOfFrame(int32_t) { return kScriptChannel; }
int recordOfSound(int32_t channel) { return channel == 1 ? kSound1Channel : channel == 2 ? kSound2Channel : kNoRecord; }
int recordOfChannel(int32_t channel) {
  // Callers count sprites from 1 and recordOfSprite from 0, so channel 1 becomes sprite 0.
  return channel >= 1 && channel <= kMaxSpriteChannels ? recordOfSprite(channel - 1) : kNoRecord;
}

class ScoreFrameObject final
    : public ChannelObject<IZunVtScoreFrame, IZunVtScoreFrameRef, kFrameProperties, recordOfFrame> {
 public:
  using ChannelObject::ChannelObject;
  ScoreEdit* GetEdit() override { return edit_.get(); }
  void SetEdit(ScoreEdit* edit) override { edit_ = edit; }
};

// Adds the exchange of edit and channel as one key, so that an object can be pointed at another
// channel.
template <class Base>
class Numbered final : public Base {
 public:
  using Base::Base;
  ScoreChannelKey GetChannelRef() override { return {this->edit_.get(), this->channel_}; }
  void SetChannelRef(const ScoreChannelKey& key) override {
    this->edit_ = key.edit;
    // The number is not checked here. A bad one shows up as kErrOutOfRange at the next property
    // call on a score.
    this->channel_ = key.channel;
  }
};

using ScoreSoundObject =
    Numbered<ChannelObject<IZunVtScoreSound, IZunVtScoreSoundRef, kSoundProperties, recordOfSound>>;
using ScoreSpriteObject =
    Numbered<ChannelObject<IZunVtScoreSprite, IZunVtScoreSpriteRef, kSpriteProperties, recordOfChannel>>;

}  // namespace

// The object takes its own reference to the edit, so the edit stays valid after the access object
// has gone.
Ref<IZunVtScoreFrame> newScoreFrameObject(ScoreEdit& edit) { return makeRef<ScoreFrameObject>(&edit); }
Ref<IZunVtScoreSound> newScoreSoundObject(ScoreEdit& edit, int32_t channel) {
  return makeRef<ScoreSoundObject>(&edit, channel);
}
Ref<IZunVtScoreSprite> newScoreSpriteObject(ScoreEdit& edit, int32_t channel) {
  return makeRef<ScoreSpriteObject>(&edit, channel);
}

// Objects made this way start detached: SetEdit, or SetChannelRef for sounds and sprites, has to
// supply the edit.
ZunResult createScoreFrame(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<ScoreFrameObject>(callback, object);
}
ZunResult createScoreSound(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<ScoreSoundObject>(callback, object);
}
ZunResult createScoreSprite(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<ScoreSpriteObject>(callback, object);
}

}  // namespace ruvi
