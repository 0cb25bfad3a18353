/*
 * Turns the 32-bit word at the start of an MPEG audio frame into checked fields and the sizes that
 * follow from them. Reserved or unusable values are turned away before a table is indexed, so a
 * valid header has non-zero rates and a non-zero frame size. The side information's size depends
 * only on the parsed version and channel count.
 */
#include "sound/layer3/mpeg_header.h"

#include "sound/layer3/layer3_tables.h"

namespace ruvi::layer3 {

namespace {

constexpr int kLayer1BitRates[2][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
};
constexpr int kLayer2BitRates[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};

}  // namespace

CMpegHeader CMpegHeader::parse(uint32_t word) {
  CMpegHeader h;
  h.word = word;
  const uint32_t sync = word >> 21;
  const uint32_t versionBits = (word >> 19) & 3;
  const uint32_t layerBits = (word >> 17) & 3;
  h.bitRateIndex = static_cast<int>((word >> 12) & 15);
  h.samplingIndex = static_cast<int>((word >> 10) & 3);
  if (sync != 0x7FF || versionBits == 1 || layerBits == 0 || h.bitRateIndex == 0 || h.bitRateIndex == 15 ||
      h.samplingIndex == 3) {
    // Only the word is kept, so version reads as Mpeg1 and the sizes as 0; callers must test valid
    // first.
    return CMpegHeader{.word = word};
  }
  h.version = versionBits == 3 ? Mpeg1 : versionBits == 2 ? Mpeg2 : Mpeg25;
  h.layer = 4 - static_cast<int>(layerBits);
  h.isProtected = ((word >> 16) & 1) == 0;
  h.padding = (word >> 9) & 1;
  h.mode = static_cast<int>((word >> 6) & 3);
  h.modeExtension = static_cast<int>((word >> 4) & 3);
  h.channels = h.mode == kMono ? 1 : 2;
  h.sampleRate = kSampleRates[h.version][h.samplingIndex];
  const int lower = h.version == Mpeg1 ? 0 : 1;
  const int kbps = h.layer == 1   ? kLayer1BitRates[lower][h.bitRateIndex]
                   : h.layer == 2 ? (lower ? kBitRates[1][h.bitRateIndex] : kLayer2BitRates[h.bitRateIndex])
                                  : kBitRates[lower][h.bitRateIndex];
  h.bitRate = kbps * 1000;
  h.samplesPerFrame = h.layer == 1 ? 384 : (h.layer == 3 && lower) ? 576 : 1152;
  const int slot = h.layer == 1 ? 4 : 1;
  h.frameBytes = slot * ((h.samplesPerFrame / 8 * h.bitRate / h.sampleRate) / slot + (h.padding ? 1 : 0));
  h.valid = true;
  return h;
}

int CMpegHeader::sideInfoBytes() const {
  if (lowerRates()) return channels == 1 ? 9 : 17;
  return channels == 1 ? 17 : 32;
}

}  // namespace ruvi::layer3
