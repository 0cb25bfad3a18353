/*
 * Reverses the bytes of each 16-bit or 24-bit sample in place; other widths and an incomplete last
 * sample stay unchanged.
 */
#include <utility>

#include "sound/sound_reading.h"

namespace ruvi {

void snd_SwapSamples(MutableByteSpan samples, int64_t bitsPerSample) {
  if (bitsPerSample != 16 && bitsPerSample != 24) return;
  const size_t width = bitsPerSample / 8;
  for (size_t at = 0; at + width <= samples.size(); at += width) std::swap(samples[at], samples[at + width - 1]);
}

}  // namespace ruvi
