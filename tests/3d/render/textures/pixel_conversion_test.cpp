/*
 * Checks the conversions between byte pixels and packed 16-bit ones on images of one or two
 * pixels. The cases pin down the channel order, the alpha given to sources that have none, and
 * that unknown formats leave the output as it was.
 */
#include "3d/render/textures/pixel_conversion.h"

#include <gtest/gtest.h>

#include <vector>

namespace ruvi {
namespace {

TEST(PixelConversion, PacksEachSixteenBitLayout) {
  struct Case {
    uint32_t target;
    uint8_t b, g, r, a;
    uint16_t packed;
  };
  // Four-bit channels divide by 17, so red 51, green 34, blue 17 and alpha 255 give 3, 2, 1 and F.
  // One-bit alpha turns on between 127 and 128.
  const Case cases[] = {
      {pixel::kPacked565, 0, 0, 255, 255, 0xF800},   {pixel::kPacked565, 255, 255, 255, 0, 0xFFFF},
      {pixel::kPacked565, 0, 85, 0, 0, 21 << 5},  // 85 of 255 is exactly 21 of 63
      {pixel::kPacked5551, 255, 0, 0, 128, 0x003F},  {pixel::kPacked5551Too, 0, 255, 0, 127, 0x07C0},
      {pixel::kPacked4444, 17, 34, 51, 255, 0x321F},
  };
  for (const Case& c : cases) {
    uint16_t out = 0;
    PackPixel16(&out, c.target, c.b, c.g, c.r, c.a);
    EXPECT_EQ(out, c.packed) << "target " << c.target;
  }
  uint16_t untouched = 0x1234;
  // No layout has the number 9, so nothing is written.
  PackPixel16(&untouched, 9, 1, 2, 3, 4);
  EXPECT_EQ(untouched, 0x1234);
}

TEST(PixelConversion, ReadsBlueFirstSourcesAndFillsMissingAlpha) {
  const uint8_t bgr[] = {0, 0, 255};
  uint16_t out = 0;
  ConvertTo16Plain(bgr, pixel::kBGR, &out, pixel::kPacked4444, 1, 1);
  EXPECT_EQ(out, 0xF00F);
  // The same red pixel with red and blue exchanged: the full nibble moves from the top to just
  // above alpha.
  ConvertTo16(bgr, pixel::kBGR, &out, pixel::kPacked4444, true, 1, 1);
  EXPECT_EQ(out, 0x00FF);

  const uint8_t bgra[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> bytes(8);
  ConvertToBytes(bgra, pixel::kBGRA, bytes.data(), 4, 1, 2);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  bytes.assign(4, 0);
  ConvertToBytes(bgr, pixel::kBGR, bytes.data(), 4, 1, 1);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{255, 0, 0, 255}));
  bytes.assign(3, 9);
  // Format 1 is not converted here, so the 9s stay.
  ConvertToBytes(bgr, 1, bytes.data(), 3, 1, 1);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 9, 9}));
}

TEST(PixelConversion, SwapsRedAndBlueOnlyOfBlueFirstFormats) {
  uint8_t four[] = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapRedBlue(four, pixel::kBGRA, 1, 2);
  EXPECT_EQ(std::vector<uint8_t>(four, four + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  uint8_t three[] = {1, 2, 3};
  SwapRedBlue(three, pixel::kRGB, 1, 1);
  EXPECT_EQ(three[0], 1);
  SwapRedBlue(three, pixel::kBGR, 1, 1);
  EXPECT_EQ(three[0], 3);
}

}  // namespace
}  // namespace ruvi
