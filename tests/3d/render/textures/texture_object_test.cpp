/*
 * Follows a texture object from its attributes and image source to its copies in recording layers,
 * whose call logs show what was uploaded. A source is attached first; Bind then uploads when the
 * layer has no current copy and makes the texture active. Setting an attribute can make a copy
 * stale, so many tests bind, clear the log, change something and bind again. The upload helpers
 * for halving, formats and filters are also tested directly, and the residency list is checked as
 * textures gain and lose copies.
 */
#include <gtest/gtest.h>

#include "3d/render/textures/texture_fixture.h"
#include "3d/render/textures/texture_residency.h"
#include "3d/render/textures/texture_upload.h"

namespace ruvi {
namespace {

TEST(TextureObject, StartsAsAFlatImageTextureWithItsDefaultSettings) {
  auto texture = makeRef<CQLXTextureObject>();
  // The temporary reference ends with this statement, so the texture has to hold the source itself
  // for the size to be read further down.
  texture->SetImageSource(0, makeRef<PlainSource>(4, 4, 5).get());
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kMagMode), 1u);
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kMinMode), 1u);
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kMipMode), 1u);
  EXPECT_EQ(getWord<uint8_t>(*texture, texture_key::kRenderFormat), 0u);
  EXPECT_EQ(getWord<uint8_t>(*texture, texture_key::kSource), 1u);
  EXPECT_EQ(getWord<bool>(*texture, texture_key::kAnimated), false);
  EXPECT_EQ(getWord<bool>(*texture, texture_key::kKeepDecompressed), false);
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kCubeEdge), 0u);
  // Starts at 99 so that the 0 below must have been written by the call.
  uint32_t size = 99;
  texture->GetAttributeSize(texture_key::kMemberId, &size);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(texture->GetPriority(), 1024u);
  // Reading the size first asks the source for it.
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kWidth), 4u);
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kFormat), 5u);
}

TEST(TextureObject, RefusesWhatItsKindDoesNotHave) {
  auto texture = makeRef<CQLXTextureObject>();
  uint32_t width = 0;
  EXPECT_EQ(texture->GetAttribute(texture_key::kWidth, 4, &width), qlx::kTextureNoSource);
  texture->SetImageSource(0, makeRef<PlainSource>(2, 2, 5).get());
  EXPECT_EQ(texture->GetAttribute(texture_key::kRenderTargetFlags, 4, &width), qlx::kNotSupported);
  EXPECT_EQ(setWord<uint32_t>(*texture, texture_key::kRenderTargetFlags, 3), qlx::kNotSupported);
  auto source = makeRef<PlainSource>(2, 2, 5);
  // A flat texture has source slot 0 alone; the cube map further down accepts slot 1.
  EXPECT_EQ(texture->SetImageSource(1, source.get()), qlx::kTextureSourceIndex);
  EXPECT_EQ(texture->SetImageSource(0, source.get()), qlx::kTextureSourceTaken);
  // Slot 0 is already filled here, so the answer also shows that a null source is refused before
  // the slot is looked at.
  EXPECT_EQ(texture->SetImageSource(0, nullptr), qlx::kTextureNoSource);
  EXPECT_EQ(texture->BindRenderTarget(recordingLayer().get()), qlx::kTextureNotRenderTarget);

  auto layer = recordingLayer();
  EXPECT_EQ(texture->Bind(layer.get(), 8), qlx::kOutOfRange);
  EXPECT_EQ(texture->Bind(nullptr, 0), qlx::kNullPointer);

  auto cube = makeRef<CQLXTextureObject>();
  setWord<uint8_t>(*cube, texture_key::kSource, texture_source_kind::kCubeMap);
  EXPECT_EQ(cube->SetImageSource(1, source.get()), qlx::kOk);
  auto target = makeRef<CQLXTextureObject>();
  setWord<uint8_t>(*target, texture_key::kSource, texture_source_kind::kRenderTarget);
  EXPECT_EQ(getWord<uint32_t>(*target, texture_key::kRenderTargetFlags), 1u);
  EXPECT_EQ(setWord<uint32_t>(*target, texture_key::kRenderTargetFlags, 3), qlx::kOk);
  EXPECT_EQ(getWord<uint32_t>(*target, texture_key::kRenderTargetFlags), 3u);
}

TEST(TextureObject, UploadsOnItsFirstBindAndAgainOnlyWhenASettingChangesTheImage) {
  auto layer = recordingLayer();
  auto texture = makeRef<CQLXTextureObject>();
  auto source = makeRef<PlainSource>(4, 4, 5);
  texture->SetImageSource(0, source.get());
  ASSERT_EQ(texture->Bind(layer.get(), 1), qlx::kOk);
  const uint32_t id = texture->GetTextureId();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(layer->callsTo("SetTextureData").size(), 3u);  // 4x4, 2x2, 1x1
  EXPECT_EQ(layer->callsTo("SetActiveTexture").back(), "SetActiveTexture 1 " + std::to_string(id));
  uint32_t a = 0, b = 0, c = 0;
  texture->GetUseCounters(&a, &b, &c);
  EXPECT_EQ(a + b + c, 3u);

  // The rows run in order on one texture and build on each other. Writing a filter or mipmap mode
  // that is already set uploads nothing: magnification 1 is the default, and 0 then differs from
  // it. Minification 1 uploads because the row before left 0. Width and format upload even when
  // the value written is the one already there, 4 and 5.
  struct Case {
    int32_t key;
    uint32_t value;
    bool uploads;
  } cases[] = {
      {texture_key::kMagMode, 1, false}, {texture_key::kMagMode, 0, true}, {texture_key::kMinMode, 0, false},
      {texture_key::kMinMode, 1, true},  {texture_key::kWidth, 4, true},   {texture_key::kFormat, 5, true},
      {texture_key::kMipMode, 1, false},
  };
  for (const Case& change : cases) {
    // Puts the mode at 0 beforehand and lets the next bind absorb that upload, so the row itself
    // writes an unchanged value.
    if (change.key == texture_key::kMinMode && !change.uploads) setWord<uint32_t>(*texture, change.key, 0);
    // Settles any pending upload before the log is cleared; otherwise it would be counted against
    // the row under test.
    texture->Bind(layer.get(), 0);
    layer->clearCalls();
    setWord<uint32_t>(*texture, change.key, change.value);
    EXPECT_EQ(texture->Bind(layer.get(), 0), qlx::kOk);
    EXPECT_EQ(!layer->callsTo("SetTextureData").empty(), change.uploads) << change.key << " " << change.value;
  }
  EXPECT_EQ(texture->Purge(layer.get()), qlx::kOk);
  EXPECT_EQ(texture->GetTextureId(), 0u);
}

TEST(TextureUpload, MipmapsHalveByABoxFilterDroppingAnOddLastColumnOrRow) {
  // 4 x 1 of two bytes a pixel's worth as B, G, R, A: each level averages neighbours.
  const uint8_t row[16] = {0, 10, 20, 30, 4, 14, 24, 34, 100, 0, 0, 0, 200, 0, 0, 255};
  uint32_t width = 4, height = 1;
  std::vector<uint8_t> level;
  ASSERT_EQ(DownsampleHalf(row, upload_format::kBgra, &width, &height, &level), qlx::kOk);
  // Averages are cut, not rounded: the last alpha is (0 + 255) / 2 = 127. The next level shows it
  // again, with (32 + 127) / 2 giving 79.
  EXPECT_EQ((std::vector<uint8_t>(level)), (std::vector<uint8_t>{2, 12, 22, 32, 150, 0, 0, 127}));
  EXPECT_EQ(width, 2u);
  // The output vector is written by the next call, so its input has to be a separate copy.
  const std::vector<uint8_t> second = level;
  ASSERT_EQ(DownsampleHalf(second.data(), upload_format::kBgra, &width, &height, &level), qlx::kOk);
  EXPECT_EQ(level, (std::vector<uint8_t>{76, 6, 11, 79}));
  const std::vector<uint8_t> last = level;
  // A 1 by 1 level cannot be halved, and this distinct answer is what marks the end of the chain.
  EXPECT_EQ(DownsampleHalf(last.data(), upload_format::kBgra, &width, &height, &level), qlx::kDefaultEntry);

  // 5 x 5 of three bytes: level 1 is 2 x 2 from the top-left 4 x 4.
  std::vector<uint8_t> square(5 * 5 * 3);
  for (size_t i = 0; i < square.size(); ++i) square[i] = static_cast<uint8_t>(i);
  width = height = 5;
  ASSERT_EQ(DownsampleHalf(square.data(), upload_format::kBgr, &width, &height, &level), qlx::kOk);
  ASSERT_EQ(level.size(), 12u);
  const auto at = [&](int x, int y, int c) { return square[(y * 5 + x) * 3 + c]; };
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int sum =
            at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
        // For the first byte the four inputs are 0, 3, 15 and 18, whose sum of 36 gives 9. The
        // fifth column and row appear in no sum.
        EXPECT_EQ(level[(y * 2 + x) * 3 + c], sum >> 2);
      }
    }
  }
  // One column: only the height shrinks.
  const uint8_t column[6] = {10, 20, 30, 20, 40, 50};
  width = 1;
  height = 2;
  ASSERT_EQ(DownsampleHalf(column, upload_format::kBgr, &width, &height, &level), qlx::kOk);
  EXPECT_EQ(level, (std::vector<uint8_t>{15, 30, 40}));
}

TEST(TextureUpload, ChoosesFormatsAndFiltersFromTheAttributes) {
  EXPECT_EQ(MinificationFilter(1, 1), 0x2701u);
  EXPECT_EQ(MinificationFilter(0, 2), 0x2702u);
  // With mipmap mode 3 the result is 0x2601, the filter that samples level 0 alone, although the
  // minification mode is the same as in the first line.
  EXPECT_EQ(MinificationFilter(1, 3), 0x2601u);
  EXPECT_EQ(MagnificationFilter(2), 0x2600u);
  EXPECT_EQ(UploadTargetFormat(3, false, false), 2u);
  EXPECT_EQ(UploadTargetFormat(0, false, false), 9u);
  // Compressed targets only for compressed data: other pixels would be read as a list of levels.
  EXPECT_EQ(UploadTargetFormat(7, false, false), 9u);
  EXPECT_EQ(UploadTargetFormat(8, true, false), 7u);
  // The third argument overrides the second: even compressed data gets the plain format 9 once it
  // is set.
  EXPECT_EQ(UploadTargetFormat(7, true, true), 9u);
  EXPECT_EQ(UploadSourceFormat(6), upload_format::kBgr);
  // Format 25 is what a texture reports after loading PVR data; it has no layout as plain pixels.
  EXPECT_EQ(UploadSourceFormat(25), upload_format::kNone);
}

TEST(TextureUpload, RetriesARefusedSizeOnceAtTheLargestSquareTheLayerTakes) {
  auto layer = recordingLayer(64);
  auto texture = makeRef<CQLXTextureObject>();
  auto source = makeRef<PlainSource>(128, 32, 5);
  texture->SetImageSource(0, source.get());
  // Without mipmaps the last recorded upload is level 0, which is the one compared below.
  setWord<uint32_t>(*texture, texture_key::kMipMode, 0);
  ASSERT_EQ(texture->Bind(layer.get(), 0), qlx::kOk);
  // The width of 128 is over the limit of 64, and the retry asks for 64 by 64 instead of scaling
  // 32 down to 16. The proportions are therefore not kept, and the texture's own size attributes
  // take the new values.
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kWidth), 64u);
  EXPECT_EQ(getWord<uint32_t>(*texture, texture_key::kHeight), 64u);
  EXPECT_EQ(layer->callsTo("SetTextureData").back(), "SetTextureData 1 level 0 layout 0 flag 1 format 9 64x64");
  EXPECT_EQ(texture_residency::Resident().size(), 1u);
}

TEST(TextureUpload, AFailedRetryIsReportedAndLeavesTheTextureWithoutACopy) {
  auto texture = makeRef<CQLXTextureObject>();
  // A layer that takes nothing at all: every size is beyond it.
  auto tiny = recordingLayer(0);
  texture->SetImageSource(0, makeRef<PlainSource>(8, 8, 5).get());
  // Called directly, the upload passes on the out of range error; Bind, a few lines on, answers
  // instead that the texture is not resident.
  EXPECT_EQ(TextureUpload::Flat(*texture, *tiny), qlx::kOutOfRange);
  EXPECT_EQ(texture->GetTextureId(), 0u);
  EXPECT_EQ(texture->Bind(tiny.get(), 0), qlx::kTextureNotResident);
}

TEST(TextureUpload, ExpandsLuminanceToFourBytesAPixel) {
  CQLXRecordingRenderLayer::Options options;
  // Makes the layer keep the bytes of an upload, which lastTexels returns at the end.
  options.keepTexels = true;
  auto layer = CQLXRecordingRenderLayer::Create(options);
  const QLXRenderLayerInit init;
  ASSERT_EQ(layer->Initialize(layer.get(), &init), qlx::kOk);
  auto texture = makeRef<CQLXTextureObject>();
  texture->SetImageSource(0, makeRef<PlainSource>(2, 2, 1).get());
  // One level only; with mipmaps the last texels would be those of the 1 by 1 level.
  setWord<uint32_t>(*texture, texture_key::kMipMode, 0);
  ASSERT_EQ(texture->Bind(layer.get(), 0), qlx::kOk);
  EXPECT_EQ(layer->callsTo("SetTextureData"),
            (std::vector<std::string>{"SetTextureData 1 level 0 layout 0 flag 1 format 9 2x2"}));
  // The source's grey levels 0, 7, 14 and 21, each as blue, green and red with full alpha.
  EXPECT_EQ(layer->lastTexels(), (std::vector<uint8_t>{0, 0, 0, 255, 7, 7, 7, 255, 14, 14, 14, 255, 21, 21, 21, 255}));
}

TEST(TextureUpload, CubeMapsGetNoMipmapsAndKeepTheirId) {
  auto layer = recordingLayer();
  auto cube = makeRef<CQLXTextureObject>();
  // The kind has to be set before the sources, since a flat texture refuses every slot but 0.
  setWord<uint8_t>(*cube, texture_key::kSource, texture_source_kind::kCubeMap);
  setWord<uint32_t>(*cube, texture_key::kMipMode, 2);
  for (uint32_t face = 0; face < 6; ++face) cube->SetImageSource(face, makeRef<PlainSource>(4, 4, 5).get());
  EXPECT_EQ(cube->Bind(layer.get(), 0), qlx::kOk);
  EXPECT_NE(cube->GetTextureId(), 0u);
  // Binding resets the mode of 2 that was set above, so a later reader of the attribute sees that
  // the cube map has no mipmaps.
  EXPECT_EQ(getWord<uint32_t>(*cube, texture_key::kMipMode), 0u);
  EXPECT_TRUE(layer->callsTo("SetTextureData").empty());
}

// Two layers drawing one texture, as two sprites of one world do: each holds a copy of its own, uploaded on its first
// bind and after a change of the image, once; one layer shutting down leaves the other's copy where it is.
TEST(TextureObject, KeepsACopyInEachLayerThatDrawsItAndUploadsOncePerLayer) {
  Ref<CQLXRecordingRenderLayer> first = recordingLayer(), second = recordingLayer();
  auto texture = makeRef<CQLXTextureObject>();
  texture->SetImageSource(0, makeRef<PlainSource>(4, 4, 5).get());
  // Counts the uploads since the last call and clears the log, so each frame is judged by itself.
  const auto uploads = [](CQLXRecordingRenderLayer& layer) {
    const size_t count = layer.callsTo("SetTextureData").size();
    layer.clearCalls();
    return count;
  };
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(texture->Bind(first.get(), 0), qlx::kOk);
    ASSERT_EQ(texture->Bind(second.get(), 0), qlx::kOk);
    EXPECT_EQ(uploads(*first), frame == 0 ? 3u : 0u) << frame;  // 4x4, 2x2, 1x1
    EXPECT_EQ(uploads(*second), frame == 0 ? 3u : 0u) << frame;
  }
  const uint32_t inFirst = texture->GetTextureIdIn(first.get()), inSecond = texture->GetTextureIdIn(second.get());
  EXPECT_NE(inFirst, 0u);
  EXPECT_NE(inSecond, 0u);
  texture->Bind(second.get(), 2);
  EXPECT_EQ(second->callsTo("SetActiveTexture").back(), "SetActiveTexture 2 " + std::to_string(inSecond));
  // The list counts textures, not copies: two layers hold this one, yet it has one entry.
  EXPECT_EQ(texture_residency::Resident().size(), 1u);

  // The format is already 5, but writing it makes the image stale in both layers. Staleness has to
  // be tracked per copy: with one mark for the whole texture, the first layer's bind would clear
  // it and the second would go on drawing the old image.
  setWord<uint32_t>(*texture, texture_key::kFormat, 5);
  for (int frame = 0; frame < 2; ++frame) {
    texture->Bind(first.get(), 0);
    texture->Bind(second.get(), 0);
    EXPECT_EQ(uploads(*first), frame == 0 ? 3u : 0u) << frame;
    EXPECT_EQ(uploads(*second), frame == 0 ? 3u : 0u) << frame;
  }

  // Read again instead of using inSecond, because the uploads since then may have given the copy
  // another id.
  const uint32_t kept = texture->GetTextureIdIn(second.get());
  first->Shutdown();
  texture->Bind(second.get(), 0);
  EXPECT_EQ(uploads(*second), 0u);
  EXPECT_EQ(texture->GetTextureIdIn(second.get()), kept);
  EXPECT_EQ(texture->copies().size(), 1u);
  EXPECT_EQ(texture_residency::Resident().size(), 1u);

  // Purging from one layer and deleting the texture take its copies from the layers that hold them.
  const Ref<CQLXRecordingRenderLayer> third = recordingLayer();
  texture->Bind(third.get(), 0);
  ASSERT_EQ(texture->Purge(third.get()), qlx::kOk);
  EXPECT_EQ(texture->GetTextureIdIn(third.get()), 0u);
  EXPECT_EQ(texture->GetTextureIdIn(second.get()), kept);
  // Gives the third layer a copy again after the purge, so that two layers hold one when the
  // texture is deleted.
  texture->Bind(third.get(), 0);
  const uint32_t inThird = texture->GetTextureIdIn(third.get());
  texture.reset();
  // Starts true, so the first check passes only if the layer reports the id as gone.
  bool present = true;
  second->IsTexture(kept, &present);
  EXPECT_FALSE(present);
  third->IsTexture(inThird, &present);
  EXPECT_FALSE(present);
  EXPECT_TRUE(texture_residency::Resident().empty());
}

}  // namespace
}  // namespace ruvi
