#include "3d/render/textures/pvrtc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ruvi {
namespace {

// A block as the format lays it out: the modulation word, then the colour word, each least significant byte first.
void putBlock(std::vector<uint8_t>& data, uint32_t index, uint32_t modulation, uint32_t colour) {
  for (uint32_t b = 0; b < 4; ++b) {
    data[index * 8 + b] = static_cast<uint8_t>(modulation >> (8 * b));
    data[index * 8 + 4 + b] = static_cast<uint8_t>(colour >> (8 * b));
  }
}

constexpr uint32_t kOpaqueRedA = 0x8000 | 31 << 10;  // colour A: opaque, red 31
constexpr uint32_t kOpaqueBlueB = 0x80000000u | 31 << 16;
constexpr uint32_t kOpaqueGreenA = 0x8000 | 31 << 5;
constexpr uint32_t kOpaqueWhiteB = 0x80000000u | 0x7FFF0000u;

uint8_t eighths(int weight) { return static_cast<uint8_t>(std::lround(255.0 * weight / 8)); }

TEST(Pvrtc, MixesEachBlocksTwoColoursByItsModulation) {
  // Four 4 by 4 blocks of one kind: the mix does not depend on the neighbours. Value 1 is 3/8 of colour B.
  std::vector<uint8_t> data(32);
  for (uint32_t i = 0; i < 4; ++i) putBlock(data, i, 0x55555555, kOpaqueRedA | kOpaqueBlueB);
  std::vector<uint8_t> rgba(8 * 8 * 4);
  ASSERT_EQ(DecodePvrtc(data.data(), data.size(), 8, 8, false, rgba.data()), qlx::kOk);
  for (size_t p = 0; p < 64; ++p) {
    EXPECT_EQ(rgba[p * 4], eighths(5));
    EXPECT_EQ(rgba[p * 4 + 1], 0);
    EXPECT_EQ(rgba[p * 4 + 2], eighths(3));
    EXPECT_EQ(rgba[p * 4 + 3], 255);
  }
}

TEST(Pvrtc, FindsBlocksInMortonOrderAndBlendsBetweenTheirCentres) {
  // Block (1, 0) is the third in the data, (0, 1) the second; all pixels take colour A.
  std::vector<uint8_t> data(32);
  putBlock(data, 0, 0, kOpaqueRedA | kOpaqueBlueB);
  putBlock(data, 1, 0, kOpaqueRedA | kOpaqueBlueB);
  putBlock(data, 2, 0, kOpaqueGreenA | kOpaqueBlueB);
  putBlock(data, 3, 0, kOpaqueRedA | kOpaqueBlueB);
  std::vector<uint8_t> rgba(8 * 8 * 4);
  ASSERT_EQ(DecodePvrtc(data.data(), data.size(), 8, 8, false, rgba.data()), qlx::kOk);
  const auto pixel = [&](uint32_t x, uint32_t y) { return &rgba[(y * 8 + x) * 4]; };
  EXPECT_EQ(pixel(2, 2)[0], 255);  // the centre of block (0, 0)
  EXPECT_EQ(pixel(6, 2)[1], 255);  // the centre of block (1, 0) is green
  EXPECT_EQ(pixel(6, 2)[0], 0);
  EXPECT_EQ(pixel(4, 2)[0], 128);  // half-way between them, rounded
  EXPECT_EQ(pixel(4, 2)[1], 128);
}

TEST(Pvrtc, PunchesHolesAndKeepsTranslucentAlpha) {
  std::vector<uint8_t> data(32);
  // Punch-through mode: value 2 is a transparent hole, value 3 all colour B.
  const uint32_t translucentA = 7 << 12 | 15 << 8;  // alpha 7 of 3 bits, red 15 of 4
  for (uint32_t i = 0; i < 4; ++i) putBlock(data, i, 0xEEEEEEEE, 1 | translucentA | kOpaqueBlueB);
  std::vector<uint8_t> rgba(8 * 8 * 4);
  ASSERT_EQ(DecodePvrtc(data.data(), data.size(), 8, 8, false, rgba.data()), qlx::kOk);
  EXPECT_EQ(rgba[3], 0);        // pixel 0: value 2
  EXPECT_EQ(rgba[4 + 2], 255);  // pixel 1: value 3, all blue
  EXPECT_EQ(rgba[4 + 3], 255);
  // Translucent colours at either rate: all colour A, or with every modulation bit set all colour B.
  for (const bool twoBits : {false, true}) {
    SCOPED_TRACE(twoBits);
    const uint32_t width = twoBits ? 16 : 8;
    std::vector<uint8_t> pixels(width * 8 * 4);
    for (const uint32_t modulation : {0u, 0xFFFFFFFFu}) {
      const uint32_t translucentB = 3u << 28 | 15u << 16;  // alpha 3 of 3 bits, blue 15 of 4
      for (uint32_t i = 0; i < 4; ++i) putBlock(data, i, modulation, translucentA | translucentB);
      ASSERT_EQ(DecodePvrtc(data.data(), data.size(), width, 8, twoBits, pixels.data()), qlx::kOk);
      if (modulation == 0) {
        EXPECT_EQ(pixels[3], 238);  // alpha 14 of 15
        EXPECT_EQ(pixels[0], 255);
      } else {
        EXPECT_EQ(pixels[3], 102);  // alpha 6 of 15
        EXPECT_EQ(pixels[2], 255);
        EXPECT_EQ(pixels[0], 0);
      }
    }
  }
}

TEST(Pvrtc, DecodesTwoBitBlocksOfEightByFour) {
  std::vector<uint8_t> data(32);
  // One bit a pixel: the first row all colour B, the rest colour A.
  for (uint32_t i = 0; i < 4; ++i) putBlock(data, i, 0xFF, kOpaqueRedA | kOpaqueWhiteB);
  std::vector<uint8_t> rgba(16 * 8 * 4);
  ASSERT_EQ(DecodePvrtc(data.data(), data.size(), 16, 8, true, rgba.data()), qlx::kOk);
  EXPECT_EQ(rgba[1], 255);         // row 0: white
  EXPECT_EQ(rgba[16 * 4 + 1], 0);  // row 1: red
  EXPECT_EQ(rgba[16 * 4 + 0], 255);
  EXPECT_EQ(PvrtcLevelSize(16, 8, true), 32u);
  EXPECT_EQ(PvrtcLevelSize(1, 1, false), 32u);
}

TEST(Pvrtc, RefusesShortDataAndSidesThatAreNoPowerOfTwo) {
  std::vector<uint8_t> data(31), rgba(8 * 8 * 4);
  EXPECT_EQ(DecodePvrtc(data.data(), data.size(), 8, 8, false, rgba.data()), qlx::kShortRead);
  EXPECT_EQ(DecodePvrtc(data.data(), data.size(), 12, 8, false, rgba.data()), qlx::kOutOfRange);
}

}  // namespace
}  // namespace ruvi
