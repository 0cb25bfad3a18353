/*
 * Walks a shift register through its nonzero states and copies the pixel that each state names, so
 * an area is covered in scattered order with no record of what is done. prepareDissolve must run
 * first: it fits the register to the area and stores the start state in the record. stepDissolve
 * carries on from that state, call after call, until it returns true.
 */
#include "graphics/blit/dissolve.h"

#include <algorithm>
#include <bit>

#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

// Taps that give the full period, by the register's width in bits.
constexpr uint32_t kMaximalTaps[] = {0,         0x1,        0x3,        0x6,       0xC,       0x14,      0x30,
                                     0x60,      0xB8,       0x110,      0x240,     0x500,     0xCA0,     0x1B00,
                                     0x3500,    0x6000,     0xB400,     0x12000,   0x20400,   0x72000,   0x90000,
                                     0x140000,  0x300000,   0x420000,   0xD80000,  0x1200000, 0x3880000, 0x7200000,
                                     0x9000000, 0x14000000, 0x32800000, 0x48000000};

// Works on whole bytes, so packed pixels are translated together with their neighbours.
uint32_t translatedPixel(const DissolveRecord& record, int x, int y) {
  // At depth 4, x = 3 starts at bit 12, so byte 1 is mapped and its second index taken.
  const int depth = record.source.depth;
  const int bit = x * depth;
  uint8_t bytes[4] = {};
  for (int i = 0; i < std::max(depth / 8, 1); ++i) bytes[i] = record.byteMap[record.source.row(y)[bit / 8 + i]];
  return depth < 8 ? loadIndex(bytes, bit % 8 / depth, depth) : std::bit_cast<uint32_t>(bytes);
}

void copyPixel(const DissolveRecord& record, uint32_t x, uint32_t y) {
  // The register covers a box with power-of-two sides, so states outside the area are dropped
  // here.
  if (int64_t{x} >= record.areaWidth || int64_t{y} >= record.areaHeight) return;
  const GfxPoint from{record.sourceStart.x + int(x), record.sourceStart.y + int(y)};
  const std::optional<uint32_t> pixel = pix_GetRawPixel(record.source, from.x, from.y);
  if (!pixel) return;
  pix_SetRawPixel(record.destination, record.destinationStart.x + int(x), record.destinationStart.y + int(y),
                  record.useMap ? translatedPixel(record, from.x, from.y) : *pixel);
}

}  // namespace

// Each side gets the bits of its highest coordinate, at least one: 100 by 50 takes 7 + 6 = 13 bits
// and 8191 states.
uint32_t prepareDissolve(DissolveRecord& record) {
  const auto bitsFor = [](int size) { return int(std::bit_width(static_cast<unsigned>(std::max(size, 2) - 1))); };
  record.yShift = bitsFor(record.areaWidth);
  record.xMask = (1u << record.yShift) - 1;
  const int width = std::min(record.yShift + bitsFor(record.areaHeight), int(std::size(kMaximalTaps)) - 1);
  record.lfsrState = record.lfsrTaps = kMaximalTaps[width];
  return (1u << width) - 1;
}

bool stepDissolve(DissolveRecord& record) {
  uint32_t state = record.lfsrState;
  int64_t handled = 0;
  do {
    // This state's pixel is not copied yet, so the next call begins with it.
    if (record.pixelsPerCall > 0 && handled++ == record.pixelsPerCall) {
      record.lfsrState = state;
      return false;
    }
    copyPixel(record, state & record.xMask, state >> record.yShift);
    // For a 2 by 2 area the taps are 3, and the states 3, 2, 1 copy (1,1), (0,1) and (1,0).
    state = state >> 1 ^ (state & 1 ? record.lfsrTaps : 0);
  } while (state != record.lfsrTaps && state != 0);
  // The one pixel that the register never produces.
  copyPixel(record, 0, 0);
  return true;
}

}  // namespace ruvi
