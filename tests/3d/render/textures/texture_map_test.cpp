/*
 * Checks a texture map's life through its own interface: a shape has to be allocated before
 * anything can be read, and Resize then changes size and format in place. Two helpers carry the
 * tests, one filling a fresh map from bytes and the other reading its bytes back. The resizing
 * cases use grey rows or columns a few pixels long, so that the expected bytes can be worked out
 * by hand.
 */
#include "3d/render/textures/texture_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace ruvi {
namespace {

// Returns a copy, so the bytes stay valid when the map is resized later.
std::vector<uint8_t> pixelsOf(QLXTextureMap& map) {
  uint32_t size = 0;
  uint8_t* pixels = nullptr;
  EXPECT_EQ(map.GetSize(&size), qlx::kOk);
  EXPECT_EQ(map.GetPixels(&pixels), qlx::kOk);
  return {pixels, pixels + size};
}

// The copy is bounded by the vector alone, so pixels must not hold more than width times height
// times the format's bytes per pixel.
Ref<QLXTextureMap> mapOf(uint32_t width, uint32_t height, uint32_t format, const std::vector<uint8_t>& pixels) {
  Ref<QLXTextureMap> map = CQLXTextureMap::Create();
  EXPECT_EQ(map->Allocate(width, height, format), qlx::kOk);
  uint8_t* out = nullptr;
  map->GetPixels(&out);
  std::copy(pixels.begin(), pixels.end(), out);
  return map;
}

TEST(TextureMap, AnswersNothingBeforeItsFirstAllocationAndRefusesBadShapes) {
  Ref<QLXTextureMap> map = CQLXTextureMap::Create();
  uint32_t width = 0;
  EXPECT_EQ(map->GetWidth(&width), qlx::kTextureMapEmpty);
  EXPECT_EQ(map->IsSame(1, 1, 1), qlx::kTextureMapEmpty);
  EXPECT_EQ(map->Allocate(0, 4, 4), qlx::kTextureMapZeroSize);
  EXPECT_EQ(map->Allocate(4, 4, 2), qlx::kTextureMapBadFormat);
  ASSERT_EQ(map->Allocate(256, 256, 4), qlx::kOk);
  // The smaller shape must replace the larger one in what the map reports: size 1, not the 262144
  // bytes of before.
  ASSERT_EQ(map->Allocate(1, 1, 1), qlx::kOk);
  uint32_t size = 0;
  map->GetSize(&size);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(map->IsSame(1, 1, 1), 1);
  EXPECT_EQ(map->IsSame(1, 1, 3), 0);
}

TEST(TextureMap, ConvertsBetweenEveryPairOfFormats) {
  // One pixel R 10, G 20, B 30, A 40 in each format, and what each other format reads of it.
  const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> forms = {
      {1, {20}}, {3, {10, 20, 30}}, {4, {10, 20, 30, 40}}, {5, {30, 20, 10, 40}}, {6, {30, 20, 10}}};
  for (const auto& [from, source] : forms) {
    for (const auto& [to, expected] : forms) {
      auto map = mapOf(1, 1, from, source);
      ASSERT_EQ(map->Resize(1, 1, to), qlx::kOk);
      std::vector<uint8_t> want = expected;
      const bool fromAlpha = from == 4 || from == 5;
      // A grey source has one value to give, so 20 goes to each colour channel. In the other
      // direction 20 is both the green and the mean of 10, 20 and 30, so this pixel cannot tell
      // those two rules apart.
      if (from == 1) want = to == 1 ? want : std::vector<uint8_t>(want.size(), 20);
      if ((to == 4 || to == 5) && !fromAlpha) want[3] = 255;
      EXPECT_EQ(pixelsOf(*map), want) << from << " to " << to;
    }
  }
  auto map = mapOf(1, 1, 3, {1, 2, 3});
  EXPECT_EQ(map->Resize(1, 1, 7), qlx::kTextureMapBadFormat);
}

TEST(TextureMap, EnlargesLinearlyAndShrinksByArea) {
  // A row of two grey pixels to four: the ends are kept, the middle is a third and two thirds of the way.
  auto wide = mapOf(2, 1, 1, {0, 90});
  ASSERT_EQ(wide->Resize(4, 1, 1), qlx::kOk);
  EXPECT_EQ(pixelsOf(*wide), (std::vector<uint8_t>{0, 30, 60, 90}));

  auto tall = mapOf(1, 2, 1, {0, 90});
  ASSERT_EQ(tall->Resize(1, 4, 1), qlx::kOk);
  EXPECT_EQ(pixelsOf(*tall), (std::vector<uint8_t>{0, 30, 60, 90}));

  auto narrow = mapOf(4, 1, 1, {0, 0, 255, 255});
  ASSERT_EQ(narrow->Resize(2, 1, 1), qlx::kOk);
  EXPECT_EQ(pixelsOf(*narrow), (std::vector<uint8_t>{0, 255}));

  // Three to two: each output takes one and a half inputs, rounded.
  auto odd = mapOf(1, 3, 1, {0, 100, 200});
  // The first output is (0 + 100 / 2) / 1.5 = 33.3, the second (100 / 2 + 200) / 1.5 = 166.7.
  // Format 5 also spreads the grey and adds full alpha in the same call.
  ASSERT_EQ(odd->Resize(1, 2, 5), qlx::kOk);
  EXPECT_EQ(pixelsOf(*odd), (std::vector<uint8_t>{33, 33, 33, 255, 167, 167, 167, 255}));
}

}  // namespace
}  // namespace ruvi
