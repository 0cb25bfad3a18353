/*
 * Follows a compressed texture source from its data blocks to the upload, and the texture manager
 * that creates such sources. Fake image tools, handed out by a small services object, stand in for
 * the real decoder and encoder, so a test picks the decoded size and counts the decodes. Most
 * source tests start from textureWithSource, which gives the source its services and then a first
 * block. The manager is one shared object, so settings such as its tick interval outlast the test
 * that makes them.
 */
#include <gtest/gtest.h>

#include "3d/render/textures/texture_fixture.h"
#include "3d/render/textures/texture_manager.h"
#include "3d/render/textures/texture_residency.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {
namespace {

// Image tools that decode every queue into an image of a set size, and keep what they are asked to encode.
class FakeImageTools final : public QLXImageTools {
 public:
  // Ignores the queue: the answer depends on the fields below alone, so a test sets them before
  // the first image is asked for.
  QLXRESULT Decompress(QLXDataBlockQueue*, QLXImageDescription* description, std::vector<uint8_t>* pixels) override {
    ++decodes;
    description->width = width;
    description->height = height;
    description->format = format;
    // Four bytes a pixel in format 4 and three in others: 300 by 200 gives 240000 bytes, or 4 when
    // the image is uniform.
    description->byteCount = (uniform ? 1 : width * height) * (format == 4 ? 4 : 3);
    description->uniform = uniform;
    pixels->assign(description->byteCount, 50);
    return qlx::kOk;
  }
  QLXRESULT Compress(const QLXImageDescription& description, const uint8_t* pixels, uint32_t,
                     QLXDataBlockQueue* blocks) override {
    encoded = description;
    // Copies the bytes, so that a test can compare them after the call has returned.
    encodedPixels.assign(pixels, pixels + description.byteCount);
    auto block = makeRef<CQLXDataBlock>();
    block->SetBlockType(kTextureDeclarationBlock);
    return blocks->AppendBlock(block.get());
  }
  uint32_t width = 300, height = 200;
  uint8_t format = 4;
  bool uniform = false;  // one pixel that stands for all, as a declaration without an image decodes
  int decodes = 0;
  QLXImageDescription encoded;
  std::vector<uint8_t> encodedPixels;
};

// Core services that hand out only the image tools.
class ToolServices final : public QLXCoreServices {
 public:
  using QLXCoreServices::GetImageTools;
  QLXRESULT Initialize() override { return qlx::kOk; }
  QLXRESULT GetScheduler(Ref<QLXUnknown>*) override { return qlx::kNotSupported; }
  QLXRESULT GetSceneGraph(Ref<QLXUnknown>*) override { return qlx::kNotSupported; }
  QLXRESULT GetDataBlockQueue(Ref<QLXUnknown>*) override { return qlx::kNotSupported; }
  QLXRESULT GetImageTools(Ref<QLXUnknown>* out) override {
    *out = Ref<QLXUnknown>(tools.get());
    return qlx::kOk;
  }
  QLXRESULT GetWeakInterface(Ref<QLXCoreServices>*) override { return qlx::kNotSupported; }
  QLXRESULT GetLanguageTools(Ref<QLXUnknown>*) override { return qlx::kNotSupported; }
  QLXRESULT GetOptionValue(uint32_t*) override { return qlx::kNotSupported; }
  QLXRESULT SetOptionValue(uint32_t) override { return qlx::kNotSupported; }
  uint32_t GetMilliseconds() override { return 0; }
  Ref<FakeImageTools> tools = makeRef<FakeImageTools>();
};

// Holds references to a texture and to its source, so that a test can reach either directly.
struct Made {
  Ref<QLXTextureObject> texture;
  Ref<QLXTextureSource> source;
};

Made textureWithSource(ToolServices& services) {
  Made made;
  auto manager = CQLXTextureManager::Get();
  EXPECT_EQ(manager->CreateTexture(&made.texture), qlx::kOk);
  EXPECT_EQ(manager->CreateImageSourceOfKind(made.texture.get(), kCompressedSourceKind, &made.source), qlx::kOk);
  // The services come before the first block, since it is through them that the source reaches the
  // image tools.
  EXPECT_EQ(qlxQuery<QLXDecoder>(made.source)->InitializeDecoder(&services), qlx::kOk);
  // An empty block is enough, as the fake tools never look into the queue.
  qlxQuery<QLXDecoder>(made.source)->PutNextBlock(makeRef<CQLXDataBlock>().get());
  return made;
}

TEST(CompressedTextureSource, FitsADecodedImageToTheNearestPowersOfTwoWithinTheLayersLimits) {
  // 300 is nearer to 256 than to 512, and 200 nearer to 256 than to 128. 384 and 96 lie midway
  // between two powers and go down, to 256 and 64. 512 is a power already but is cut to the
  // layer's limit of 256.
  struct Case {
    uint32_t width, height;
    int32_t limit;
    uint32_t fittedWidth, fittedHeight;
  } cases[] = {{300, 200, 1024, 256, 256}, {384, 96, 1024, 256, 64}, {512, 512, 256, 256, 256}};
  for (const Case& image : cases) {
    auto held = makeRef<ToolServices>();
    ToolServices& services = *held;
    services.tools->width = image.width;
    services.tools->height = image.height;
    Made made = textureWithSource(services);
    auto layer = recordingLayer(image.limit);
    uint32_t width = 0, height = 0, format = 0;
    Ref<QLXTextureMap> map;
    ASSERT_EQ(made.source->GetImage(&width, &height, &format, &map, layer.get()), qlx::kOk);
    EXPECT_EQ(width, image.fittedWidth);
    EXPECT_EQ(height, image.fittedHeight);
    // The upload takes B, G, R, A.
    EXPECT_EQ(format, 5u);
    EXPECT_EQ(getWord<uint8_t>(*made.source, source_key::kFormat), 5u);
    // The source still tells the decoded width after fitting, 300 where the image handed out is
    // 256 wide.
    EXPECT_EQ(getWord<uint32_t>(*made.source, source_key::kOriginalWidth), image.width);
  }
}

TEST(CompressedTextureSource, DropsItsPixelsAfterUploadAndDecodesAgainWhenNeeded) {
  auto held = makeRef<ToolServices>();
  ToolServices& services = *held;
  // A power of two within the limit, so fitting leaves the size alone.
  services.tools->width = services.tools->height = 16;
  Made made = textureWithSource(services);
  auto layer = recordingLayer();
  ASSERT_EQ(made.texture->Bind(layer.get(), 0), qlx::kOk);
  EXPECT_EQ(services.tools->decodes, 1);
  // After the upload the source reports 1 by 1, as its pixels are gone, while the texture keeps
  // the size of 16.
  EXPECT_EQ(getWord<uint32_t>(*made.source, source_key::kWidth), 1u);
  EXPECT_EQ(getWord<uint32_t>(*made.source, source_key::kHeight), 1u);
  EXPECT_EQ(getWord<uint32_t>(*made.texture, texture_key::kWidth), 16u);
  // Writing the mode makes the next Bind need the image again; with the pixels dropped, that costs
  // a second decode.
  setWord<uint32_t>(*made.texture, texture_key::kMagMode, 0);
  ASSERT_EQ(made.texture->Bind(layer.get(), 0), qlx::kOk);
  EXPECT_EQ(services.tools->decodes, 2);
}

// An image of one colour goes to the layer as its one pixel, and samples as it would at its size, which the texture
// keeps; its pixels are made at that size only for the one who asks for a copy of them, and the source stays small.
TEST(CompressedTextureSource, AUniformImageIsUploadedAsItsOnePixelAndCopiedOutAtItsSize) {
  auto held = makeRef<ToolServices>();
  ToolServices& services = *held;
  services.tools->width = 64;
  services.tools->height = 32;
  services.tools->uniform = true;
  Made made = textureWithSource(services);
  auto layer = recordingLayer();
  ASSERT_EQ(made.texture->Bind(layer.get(), 0), qlx::kOk);
  const std::vector<std::string> sent = layer->callsTo("SetTextureData");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].ends_with("level 0 layout 0 flag 1 format 9 1x1")) << sent[0];
  EXPECT_EQ(getWord<uint32_t>(*made.texture, texture_key::kWidth), 64u);
  EXPECT_EQ(getWord<uint32_t>(*made.texture, texture_key::kHeight), 32u);

  QLXImageDescription description;
  std::vector<uint8_t> pixels;
  const auto source = qlxQuery<QLXCompressedTextureSource>(made.source);
  // The copy is filled out from the single pixel to 64 * 32 * 4 = 8192 bytes, each with the 50
  // that the fake decoder wrote.
  ASSERT_EQ(source->GetImageData(&description, &pixels), qlx::kOk);
  EXPECT_EQ(description.width, 64u);
  EXPECT_EQ(description.height, 32u);
  EXPECT_EQ(description.byteCount, 64u * 32 * 4);
  EXPECT_EQ(pixels, std::vector<uint8_t>(64 * 32 * 4, 50));
  uint32_t mapped = 0;
  Ref<QLXTextureMap> map;
  // The outputs that are not wanted may be null, and so may the layer.
  ASSERT_EQ(made.source->GetImage(nullptr, nullptr, nullptr, &map, nullptr), qlx::kOk);
  ASSERT_EQ(map->GetSize(&mapped), qlx::kOk);
  // Still one pixel of four bytes: making the full copy above did not enlarge what the source
  // holds.
  EXPECT_EQ(mapped, 4u);

  // Pixels set directly are the image at their size from then on.
  description.format = 5;
  ASSERT_EQ(source->SetImageData(&description, std::vector<uint8_t>(64 * 32 * 4, 90).data()), qlx::kOk);
  ASSERT_EQ(made.source->GetImage(nullptr, nullptr, nullptr, &map, nullptr), qlx::kOk);
  ASSERT_EQ(map->GetSize(&mapped), qlx::kOk);
  // Now 8192 bytes, as the pixels set above replace the single one.
  EXPECT_EQ(mapped, 64u * 32 * 4);
}

TEST(CompressedTextureSource, ADeclarationBlockStartsTheBlocksAfresh) {
  auto held = makeRef<ToolServices>();
  ToolServices& services = *held;
  Made made = textureWithSource(services);
  auto decoder = qlxQuery<QLXDecoder>(made.source);
  auto declaration = makeRef<CQLXDataBlock>();
  declaration->SetBlockType(kTextureDeclarationBlock);
  // The source already holds the plain block from textureWithSource. The declaration throws it
  // out, so it is both the first and the last block read back.
  decoder->PutNextBlock(declaration.get());
  auto encoder = qlxQuery<QLXEncoder>(made.source);
  Ref<QLXDataBlock> block;
  // kLastBlock comes together with a valid block; it marks the end and is no failure.
  EXPECT_EQ(encoder->GetNextBlock(&block), qlx::kLastBlock);
  EXPECT_EQ(block.get(), static_cast<QLXDataBlock*>(declaration.get()));
  // The source was given its services in textureWithSource, and a second call is refused.
  EXPECT_EQ(decoder->InitializeDecoder(&services), qlx::kWrongState);
}

TEST(CompressedTextureSource, EncodesPixelsSetDirectlyAsRedGreenBlue) {
  auto held = makeRef<ToolServices>();
  ToolServices& services = *held;
  Made made = textureWithSource(services);
  auto compressed = qlxQuery<QLXCompressedTextureSource>(made.source);
  QLXImageDescription description;
  description.width = 1;
  description.height = 2;
  description.format = 5;
  description.byteCount = 8;
  // Two pixels, blue first. Encoding swaps bytes 0 and 2 of each and leaves alpha in place: 1, 2,
  // 3, 4 becomes 3, 2, 1, 4.
  const uint8_t bgra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(compressed->SetImageData(&description, bgra), qlx::kOk);
  Ref<QLXDataBlock> block;
  // Asking for a block is enough to get the directly set pixels encoded; the test makes no
  // separate call for it.
  EXPECT_EQ(qlxQuery<QLXEncoder>(made.source)->GetNextBlock(&block), qlx::kLastBlock);
  EXPECT_EQ(services.tools->encoded.format, 4);
  EXPECT_EQ(services.tools->encodedPixels, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

// A world holds its textures, so a texture's source must not hold its world: else neither ever goes.
TEST(CompressedTextureSource, LetsItsWorldGo) {
  // The real services are used here, since ToolServices hands out no weak interface.
  auto services = makeRef<CQLXCoreServices>();
  ASSERT_EQ(services->Initialize(), qlx::kOk);
  Ref<QLXCoreServices> weak;
  ASSERT_EQ(services->GetWeakInterface(&weak), qlx::kOk);
  const auto source = makeRef<CQLXCompressedTextureSource>();
  ASSERT_EQ(source->InitializeDecoder(services.get()), qlx::kOk);
  // Drops the test's strong reference while the source is still alive. If the source held one too,
  // the services would live on and the weak interface below would still reach them.
  services.reset();
  Ref<QLXSceneGraph> graph;
  EXPECT_EQ(weak->GetSceneGraph(&graph), qlx::kNotInitialised);
}

TEST(TextureManager, IsOneObjectAndFillsOnlyFreeSlots) {
  auto first = CQLXTextureManager::Get();
  EXPECT_EQ(CQLXTextureManager::Get().get(), first.get());
  Ref<QLXTextureObject> texture;
  first->CreateTexture(&texture);
  Ref<QLXTextureSource> source;
  // Neither a missing kind nor an unknown one uses up the slot: the compressed source still fits
  // afterwards, and the next one finds the texture full.
  EXPECT_EQ(first->CreateImageSource(texture.get(), &source), qlx::kTextureSourceKindUnknown);
  EXPECT_EQ(first->CreateImageSourceOfKind(texture.get(), 3, &source), qlx::kTextureSourceKindUnknown);
  EXPECT_EQ(first->CreateImageSourceOfKind(texture.get(), kCompressedSourceKind, &source), qlx::kOk);
  EXPECT_EQ(first->CreateImageSourceOfKind(texture.get(), kCompressedSourceKind, &source), qlx::kTextureSourcesFull);
  EXPECT_EQ(first->CreateImageSource(nullptr, &source), qlx::kTextureMissing);
}

TEST(TextureManager, GivesResidentTexturesTheirShareOfTheBindsEveryIntervalthTick) {
  auto manager = CQLXTextureManager::Get();
  auto layer = recordingLayer();
  auto a = makeRef<CQLXTextureObject>();
  auto b = makeRef<CQLXTextureObject>();
  a->SetImageSource(0, makeRef<PlainSource>(2, 2, 5).get());
  b->SetImageSource(0, makeRef<PlainSource>(2, 2, 5).get());
  // Three binds against one, four in all, give the shares 0.75 and 0.25 expected below.
  for (int i = 0; i < 3; ++i) a->Bind(layer.get(), 0);
  b->Bind(layer.get(), 0);
  const int context = 0;
  manager->SetTickInterval(30);
  // With an interval of 30 the first 30 ticks leave nothing pending; the 31st works out the
  // priorities.
  for (int i = 0; i < 30; ++i) manager->Tick(&context);
  EXPECT_TRUE(texture_residency::Pending().ids.empty());
  EXPECT_EQ(manager->Tick(&context), qlx::kOk);
  EXPECT_EQ(texture_residency::Pending().priorities, (std::vector<float>{0.75f, 0.25f}));
  // Clears the counted binds, so neither texture has a share to go by and both get 1.0 below.
  a->SetUseCounters(0, 0, 0);
  b->SetUseCounters(0, 0, 0);
  // An interval of 0 lets the very next tick do the work.
  manager->SetTickInterval(0);
  EXPECT_EQ(manager->Tick(nullptr), qlx::kNullPointer);
  // The tick without a context reported an error, yet the priorities were worked out all the same.
  EXPECT_EQ(texture_residency::Pending().priorities, (std::vector<float>{1.0f, 1.0f}));
}

}  // namespace
}  // namespace ruvi
