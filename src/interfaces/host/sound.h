// The movie's sound channels, counted from 1, and the built-in palettes.
#pragma once

#include <span>
#include <string_view>

#include "interfaces/script_value.h"
#include "interfaces/sound_description.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

class IZunSoundEngineEx;
class IZunVtMovie;

// A channel that does not exist answers kErrBadSoundChannel.
class IZunVtSound : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("57A629DE-43FD-11D0-917B-00059A80E82F");

  virtual int32_t GetChannelCount() = 0;
  // kOk when it is busy, kFalse when it is not.
  virtual ZunResult IsChannelPlaying(int32_t channel) = 0;
  // Takes the highest channel that is free for the calling movie; 0 and kFalse when none is.
  virtual ZunResult GetPlayingChannel(int32_t& channel) = 0;

  // A sound file. Cue points go to `tag`, a sprite or a sound channel; it and the movie may be null.
  virtual ZunResult PlayMember(int32_t channel, IZunStream& file, std::string_view formatName, const ScriptValue* tag,
                               IZunVtMovie* movie) = 0;
  // Raw samples.
  virtual ZunResult PlayStream(int32_t channel, IZunStream& samples, const SoundDescription& description,
                               std::span<const CueItem> cues, const ScriptValue* tag, IZunVtMovie* movie) = 0;
  virtual ZunResult StopChannel(int32_t channel) = 0;
  // 0 to 255.
  virtual ZunResult SetVolume(int32_t channel, int32_t volume) = 0;
  virtual ZunResult GetChannelInfo(int32_t channel, int64_t& milliseconds) = 0;
};

class IZunVtSound2 : public IZunVtSound {
 public:
  static constexpr ZunID kId = ZunID("250CAB9E-9BB9-11D3-888E-0090277204FA");
  using Extends = IZunVtSound;

  virtual ZunResult PauseChannel(int32_t channel, bool pause) = 0;
};

class IZunVtSound3 : public IZunVtSound2 {
 public:
  static constexpr ZunID kId = ZunID("EA6815B6-7C6B-45E8-A4DD-CE6A5E3AF0C9");
  using Extends = IZunVtSound2;

  // Null without a sound engine.
  virtual ZunResult GetSoundEngineEx(Ref<IZunSoundEngineEx>& engine) = 0;
  // Gives up the module's hold on it, which may be null.
  virtual ZunResult ReleaseSoundEngineEx(Ref<IZunSoundEngineEx>& engine) = 0;
};

class IZunVtPalettes : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("7C29A966-4150-11D0-ADEF-00059A80E82F");

  virtual int32_t GetPaletteCount() = 0;
  // Counts from 0.
  virtual ZunResult GetPaletteSymbol(int32_t index, Symbol& palette) = 0;
  // As an object of the platform, which here has none.
  virtual ZunResult GetPalette(Symbol palette, void*& platformPalette) = 0;
};

}  // namespace ruvi
