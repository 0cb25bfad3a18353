#include <gtest/gtest.h>

#include <cstring>

#include "3d/render/textures/pvrtc.h"
#include "3d/render/textures/texture_fixture.h"

namespace ruvi {
namespace {

void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A file image: the header, then `data` bytes of level data counting up.
std::vector<uint8_t> pvrFile(uint32_t width, uint32_t height, uint32_t mipmaps, uint32_t format, uint32_t data,
                             uint32_t statedData = 0) {
  std::vector<uint8_t> file(kPvrHeaderSize + data);
  putWord(file, 0, kPvrHeaderSize);
  putWord(file, 4, height);
  putWord(file, 8, width);
  putWord(file, 12, mipmaps);
  putWord(file, 16, format);
  putWord(file, 20, statedData ? statedData : data);
  putWord(file, 40, 0xFF);
  std::memcpy(file.data() + 44, "PVR!", 4);
  for (uint32_t i = 0; i < data; ++i) file[kPvrHeaderSize + i] = static_cast<uint8_t>(i % 251);
  return file;
}

Ref<CQLXTextureObject> pvrTexture() {
  auto texture = makeRef<CQLXTextureObject>();
  setWord<uint8_t>(*texture, texture_key::kSource, texture_source_kind::kPvr);
  return texture;
}

QLXRESULT load(CQLXTextureObject& texture, const std::vector<uint8_t>& file, uint32_t length = 0) {
  return texture.LoadPVR(0, length ? length : static_cast<uint32_t>(file.size()), file.data());
}

TEST(PvrFile, KeepsEveryLevelThatTheFileHoldsAtItsBlockSize) {
  EXPECT_EQ(PvrtcLevelSize(256, 256, true), 16384u);
  const uint32_t sizes[] = {32768, 8192, 2048, 512, 128, 32, 32, 32, 32};
  uint32_t total = 0;
  for (uint32_t size : sizes) total += size;
  const auto file = pvrFile(256, 256, 8, kPvrtc4Bits, total);
  auto texture = pvrTexture();
  ASSERT_EQ(load(*texture, file), qlx::kOk);
  const PVRTextureInfo& info = *texture->pvr();
  ASSERT_EQ(info.levels.size(), 9u);
  EXPECT_EQ(info.levelList.back(), nullptr);
  EXPECT_TRUE(info.hasAlpha);
  uint32_t offset = 0, width = 256;
  for (uint32_t level = 0; level < 9; ++level) {
    EXPECT_EQ(PvrtcLevelSize(width, width, false), sizes[level]);
    EXPECT_EQ(info.levels[level][0], offset % 251) << level;
    offset += sizes[level];
    width = width <= 3 ? 1 : width / 2;
  }
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kFormat), 25u);
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kWidth), 256u);
}

TEST(PvrFile, TakesNoLevelBeyondTheBytesGivenOrTheLengthStated) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t length;
    size_t levels;
  } cases[] = {
      {"stated length below level 0", pvrFile(16, 16, 0, kPvrtc4Bits, 128, 100), 0, 0},
      {"a short text", pvrFile(256, 256, 8, kPvrtc4Bits, 64, 43776), 0, 0},
      {"a count that runs on", pvrFile(8, 8, 0xFFFFFFFF, kPvrtc4Bits, 96), 0, 3},
      {"fewer bytes than the file", pvrFile(8, 8, 3, kPvrtc4Bits, 128), kPvrHeaderSize + 64, 2},
      {"a level larger than 32 bits can count", pvrFile(1u << 31, 8, 0, kPvrtc4Bits, 64), 0, 0},
  };
  for (const Case& test : cases) {
    auto texture = pvrTexture();
    ASSERT_EQ(load(*texture, test.file, test.length), qlx::kOk) << test.what;
    EXPECT_EQ(texture->pvr()->levels.size(), test.levels) << test.what;
    EXPECT_EQ(texture->pvr()->levelList.back(), nullptr) << test.what;
  }
}

TEST(PvrFile, ARefusedFileChangesNothingAndStillAnswersSuccess) {
  auto texture = pvrTexture();
  ASSERT_EQ(load(*texture, pvrFile(8, 8, 0, kPvrtc4Bits, 32)), qlx::kOk);
  auto refused = pvrFile(64, 64, 0, 0x1A, 2048);
  EXPECT_EQ(load(*texture, refused), qlx::kOk);
  auto untagged = pvrFile(64, 64, 0, kPvrtc4Bits, 2048);
  untagged[44] = 'X';
  EXPECT_EQ(load(*texture, untagged), qlx::kOk);
  // PVRTC data has no picture at sides other than powers of two.
  for (const auto& [width, height] : {std::pair{12u, 12u}, {24u, 8u}, {8u, 0u}}) {
    EXPECT_EQ(load(*texture, pvrFile(width, height, 0, kPvrtc4Bits, 128)), qlx::kOk);
    EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kWidth) * getWord<uint32_t>(*texture, texture_key::kHeight), 64u)
        << width << " by " << height;
  }
  EXPECT_EQ(texture->LoadPVR(0, 10, refused.data()), qlx::kOk);
  EXPECT_EQ(texture->LoadPVR(1, static_cast<uint32_t>(refused.size()), refused.data()), qlx::kOk);
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kWidth), 8u);
  EXPECT_EQ(texture->pvr()->levels.size(), 1u);
  EXPECT_EQ(makeRef<CQLXTextureObject>()->LoadPVR(0, 0, nullptr), qlx::kNullPointer);
}

TEST(PvrFile, UploadsTheLevelListInOneCallWithoutSoftwareLevels) {
  auto layer = recordingLayer();
  auto texture = pvrTexture();
  ASSERT_EQ(load(*texture, pvrFile(8, 8, 1, kPvrtc4Bits, 64)), qlx::kOk);
  ASSERT_EQ(texture->Bind(layer.get(), 0), qlx::kOk);
  EXPECT_EQ(layer->callsTo("SetTextureData"),
            (std::vector<std::string>{"SetTextureData 1 level 0 layout 9 flag 1 format 6 8x8"}));
  // Two levels stop short of 1 by 1, and a mipmapped filter would sample nothing: level 0 is sampled alone.
  EXPECT_EQ(layer->callsTo("SetTextureFilterMin"), (std::vector<std::string>{"SetTextureFilterMin 1 0x2601"}));
  // The compressed format goes to the layer alone: the texture keeps the render format that a script reads.
  EXPECT_EQ(getWord<uint8_t>(*texture, texture_key::kRenderFormat), 0u);
  layer->clearCalls();
  texture->Bind(layer.get(), 0);
  EXPECT_TRUE(layer->callsTo("SetTextureData").empty());

  // Every level down to 1 by 1 is sampled through mipmaps.
  auto whole = pvrTexture();
  ASSERT_EQ(load(*whole, pvrFile(8, 8, 3, kPvrtc4Bits, 128)), qlx::kOk);
  layer->clearCalls();
  ASSERT_EQ(whole->Bind(layer.get(), 0), qlx::kOk);
  EXPECT_EQ(layer->callsTo("SetTextureFilterMin"), (std::vector<std::string>{"SetTextureFilterMin 2 0x2701"}));
}

// A texture larger than the layer takes is sent again from its first level that fits: a 16 by 16 file at 4 bits a
// pixel, levels of 128, 32, 32, 32 and 32 bytes, under a limit of 4 by 4 goes up from its third level, which with the
// two after it reaches 1 by 1 and is sampled through mipmaps; the same file with its first three levels alone goes up
// from its last, sampled alone.
TEST(PvrFile, ATextureBeyondTheLayersLimitGoesUpFromItsFirstLevelThatFits) {
  const struct {
    uint32_t mipmaps, data;
    const char* filter;
  } cases[] = {{4, 256, "SetTextureFilterMin 1 0x2701"}, {2, 192, "SetTextureFilterMin 1 0x2601"}};
  for (const auto& c : cases) {
    auto layer = recordingLayer(4);
    auto texture = pvrTexture();
    ASSERT_EQ(load(*texture, pvrFile(16, 16, c.mipmaps, kPvrtc4Bits, c.data)), qlx::kOk);
    ASSERT_EQ(texture->Bind(layer.get(), 0), qlx::kOk);
    EXPECT_EQ(layer->callsTo("SetTextureData").back(), "SetTextureData 1 level 0 layout 9 flag 1 format 6 4x4");
    EXPECT_EQ(layer->callsTo("SetTextureFilterMin").back(), c.filter) << c.mipmaps;
    EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kWidth), 4u);
  }
}

}  // namespace
}  // namespace ruvi
