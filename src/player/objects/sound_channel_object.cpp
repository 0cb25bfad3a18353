/*
 * Makes a sound channel number into a script value whose methods and properties control that
 * channel. The object holds nothing but the number: each row of the two tables hands it on to the
 * sound functions, so two objects with the same number act on the same channel. Messages and
 * properties are answered only while there is a script stage, and are otherwise reported as not
 * handled. Fades end in fadeSoundChannel, which turns a duration into the period and step of a
 * repeated volume change.
 */
#include "player/objects/sound_channel_object.h"

#include "player/objects/numbered_object.h"
#include "player/properties/script_sounds.h"
#include "player/score/effect_channels.h"
#include "player/sprites/script_stage.h"
#include "script/core/conversions.h"

namespace ruvi {
namespace {

constexpr int kSoundChannelTextFormat = 2250;
constexpr int kFadeTicksPerTempo = 15;

class SoundChannelObject final : public NumberedObject<SoundChannelObject, sym::sound, kSoundChannelTextFormat> {
 public:
  using NumberedObject::NumberedObject;

  // The base class turns down an empty message for numbers below 1; here the answer does not
  // depend on the number.
  bool respondsTo(VmContext&, Symbol) const override { return true; }
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
};
using Self = SoundChannelObject;

template <bool in>
ScriptValue fade(Self& self, ScriptCall& call) {
  // The object itself counts as the first argument, so 2 allows for one more, the optional
  // duration.
  if (call.count() > 2) return call.fail(ScriptError::WrongArgumentCount);
  const auto ticks = call.has(2) ? std::optional(call.integer(2)) : std::nullopt;
  if (!call.failed()) fadeSoundChannel(call.vm, self.number, in, ticks);
  return kVoid;
}

ScriptValue playFile(Self& self, ScriptCall& call) {
  if (call.count() != 2) return call.fail(ScriptError::WrongArgumentCount);
  const std::string_view name = call.text(2);
  if (call.failed()) return {};
  vm_SoundPlayFile(*envOf(call.vm), self.number, name);
  // The answer tells whether the channel is busy right after the start, which is how a script
  // learns if the file began to play.
  return vm_SoundBusy(*envOf(call.vm), self.number);
}

ScriptValue isPastCuePoint(Self& self, ScriptCall& call) {
  if (call.count() != 2) return call.fail(ScriptError::WrongArgumentCount);
  // A cue point is given by name or by number; anything that is not a string has to convert to an
  // integer, or the call fails and answers 0.
  const ScriptValue cue = call[2].isString() ? call[2] : ScriptValue(call.integer(2));
  // The channel goes in negated, unlike in the other calls here.
  return call.failed() ? 0 : vm_IsPastCuePoint(*envOf(call.vm), -self.number, cue);
}

constexpr MethodRow<Self> kMethods[] = {
    {sym::ilk, &ilkMethod<Self>},
    {sym::stop, [](Self& self, ScriptCall& call) { return vm_SoundStop(*envOf(call.vm), self.number), kVoid; }},
    {sym::close, [](Self& self, ScriptCall& call) { return vm_SoundClose(*envOf(call.vm), self.number), kVoid; }},
    {sym::fadeIn, &fade<true>},
    {sym::fadeOut, &fade<false>},
    {sym::playFile, &playFile},
    {sym::isPastCuePoint, &isPastCuePoint},
};

void setVolume(VmContext& vm, Self& self, const ScriptValue& value) {
  // Volumes out of range are clamped and not refused: 300 becomes 255 and -5 becomes 0.
  if (const auto volume = val_ToIntegerOrError(vm, value))
    vm_SetChannelVolume(*envOf(vm), self.number, static_cast<int>(std::clamp<int64_t>(*volume, 0, UINT8_MAX)));
}

constexpr PropertyRow<Self> kProperties[] = {
    {sym::volume, [](VmContext& vm, Self& self) -> ScriptValue { return vm_GetChannelVolume(*envOf(vm), self.number); },
     &setVolume},
    {sym::mostRecentCuePoint,
     [](VmContext& vm, Self& self) -> ScriptValue { return vm_MostRecentCuePoint(*envOf(vm), self.number); }},
    {sym::currentTime, [](VmContext&, Self& self) -> ScriptValue { return vm_ChannelTime(self.number); }},
};

bool Self::handleMessage(ScriptCall& call) { return scriptStage(call.vm) && callMethod(kMethods, *this, call); }

bool Self::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  return scriptStage(vm) && readProperty(kProperties, *this, vm, name, out);
}

bool Self::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  return scriptStage(vm) && writeProperty(kProperties, *this, vm, name, value, ReadOnly::Refused);
}

}  // namespace

// The number is cut to 16 bits, the width in which the base class compares it.
ScriptValue obj_NewSoundChannelObject(int channel) { return makeRef<Self>(static_cast<int16_t>(channel)); }

std::optional<int16_t> obj_SoundChannelNumFromValue(const ScriptValue& value) { return Self::numberOf(value); }

ScriptValue bi_SoundChannel(ScriptCall& call) {
  const auto channel = static_cast<int>(call.integer(1));
  return call.failed() ? ScriptValue() : obj_NewSoundChannelObject(channel);
}

void fadeSoundChannel(VmContext& vm, int channel, bool in, std::optional<int64_t> ticks) {
  const StageContext* stage = scriptStage(vm);
  if (!stage) return;
  // Without a duration the fade takes 15 ticks per unit of tempo, so 450 ticks at a tempo of 30.
  // The lower bound of 1 also keeps the division below from dividing by zero.
  const int64_t duration =
      std::clamp<int64_t>(ticks.value_or(frameTempoChannel(*stage) * kFadeTicksPerTempo), 1, INT32_MAX);
  // The step covers the whole way of the side heard loudest in the time given, so that a panned sound, or one whose
  // fade out this cuts short, fades for as long as asked.
  const int volume = std::max(vm_GetChannelFadeLevel(*envOf(vm), channel, in), 1);
  // A fade that is slow for its volume gets a longer period with a step of 1, a quick one a period
  // of 1 with a larger step. Volume 100 over 450 ticks gives a period of 4, and 400 / 450 is
  // raised to a step of 1, so it takes 400 ticks. Volume 200 over 60 ticks gives a period of 1 and
  // a step of 3, which takes 67.
  const int64_t period = std::max<int64_t>(duration / volume, 1);
  const int step = std::max(static_cast<int>(volume * period / duration), 1);
  vm_SoundFade(*envOf(vm), channel, static_cast<int>(period), in ? step : -step);
}

}  // namespace ruvi
