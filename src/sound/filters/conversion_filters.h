// The filters that the sound services put into a chain: a pass-through under the filter stream's resampler, stereo
// to mono, mono to stereo, and 8 to 16 bits and back. Each object has buffers of its own.
#pragma once

#include "sound/formats/sound_filter.h"

namespace ruvi {

Ref<IZunSoundResample> snd_NewResampleFilter();
Ref<IZunSoundMix> snd_NewMixFilter();
Ref<IZunSoundSplit> snd_NewSplitFilter();
Ref<IZunSoundDepth> snd_NewDepthFilter();

}  // namespace ruvi
