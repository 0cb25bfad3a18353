// Texture blocks: image blocks handed to the texture's decoder under its palette name, options applied, and the
// blocks of several textures written in turns.
#include "3d/worldfile/blocks/texture_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/base/blocks/block_types.h"
#include "3d/render/textures/compressed_source.h"
#include "3d/render/textures/texture_manager.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {
namespace {

// A payload as the format lays it out: a 16-bit length and the bytes of each string, then single bytes.
Ref<CQLXDataBlock> block(uint32_t type, const std::string& name, std::vector<uint8_t> rest, uint32_t priority = 0) {
  // The length goes low byte first: "wood" gives 4, 0 and then its four letters. Every test
  // payload starts this way, so expected bytes can be built with the same helper.
  std::vector<uint8_t> bytes = {uint8_t(name.size()), uint8_t(name.size() >> 8)};
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  auto made = makeRef<CQLXDataBlock>();
  made->SetBlockType(type);
  made->SetPriority(priority);
  made->Write(bytes.data(), 0, uint32_t(bytes.size()));
  return made;
}

// The cast is unchecked, so the block handed in must really be a CQLXDataBlock. The bytes are
// copied out, so the result may outlive a temporary block.
std::vector<uint8_t> bytesOf(QLXDataBlock& written) {
  const auto& data = static_cast<CQLXDataBlock&>(written);
  return {data.data(), data.data() + data.size()};
}

class TextureBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(services_->Initialize(), qlx::kOk);
    services_->GetSceneGraph(&graph_);
    graph_->GetPalette(QLXPaletteType::Textures, &textures_);
    ASSERT_EQ(loader_->Initialize(services_.get()), qlx::kOk);
  }
  // Gives an empty reference when the palette has no such name, so callers assert on it before
  // use.
  Ref<QLXTextureObject> texture(const std::string& name) {
    uint32_t id = 0;
    Ref<QLXTextureObject> out;
    if (qlxSucceeded(textures_->Find(name, &id))) textures_->GetResourcePtr(id, &out);
    return out;
  }
  // The size passed is that of T, so T must be as wide as the attribute: one byte for the render
  // format, four for the filter modes. The call's result is dropped, and an attribute that was not
  // written reads as zero.
  template <class T>
  T attribute(QLXTextureObject& object, int32_t key) {
    T value{};
    object.GetAttribute(key, sizeof value, &value);
    return value;
  }
  // A texture whose image source holds `count` image blocks.
  Ref<QLXTextureObject> withImages(const std::string& name, int count) {
    Ref<QLXTextureObject> made;
    CQLXTextureManager::Get()->CreateTexture(&made);
    made->SetSceneGraph(graph_.get());
    // A texture that knows its size answers its settings without decoding its image.
    const uint32_t side = 2;
    made->SetAttribute(texture_key::kWidth, 4, &side);
    made->SetAttribute(texture_key::kHeight, 4, &side);
    Ref<QLXTextureSource> source;
    // The source is created on the texture itself, which makes it the texture's image source
    // without a separate call to attach it.
    CQLXTextureManager::Get()->CreateImageSourceOfKind(made.get(), kCompressedSourceKind, &source);
    qlxQuery<QLXDecoder>(source)->InitializeDecoder(services_.get());
    for (int i = 0; i < count; ++i) {
      // The payloads differ in their last byte alone, the index i, which is how the writer test
      // tells the blocks and their order apart.
      qlxQuery<QLXDecoder>(source)->PutNextBlock(block(block::kTextureImage, name, {3, uint8_t(i)}).get());
    }
    return made;
  }

  // Members are destroyed in reverse order, so the loader lets go before the palette, the graph
  // and the services it was initialized with.
  Ref<CQLXCoreServices> services_ = makeRef<CQLXCoreServices>();
  Ref<QLXSceneGraph> graph_;
  Ref<QLXPalette> textures_;
  Ref<CQLXTextureLoader> loader_ = makeRef<CQLXTextureLoader>();
};

TEST_F(TextureBlocks, ImageBlocksMakeTheTextureAndReachItsDecoderWhole) {
  const std::vector<uint8_t> declaration = {7, 4, 0, 0, 0, 2, 0, 0, 0, 1};
  const std::vector<uint8_t> image = {3, 4, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(loader_->QueueBlock(block(block::kTextureDeclaration, "wood", declaration).get()), qlx::kOk);
  // Priority 20 differs from the declaration's default of 0, so a decoder that lost or swapped
  // priorities would show up in the last comparison.
  ASSERT_EQ(loader_->QueueBlock(block(block::kTextureImage, "wood", image, 20).get()), qlx::kOk);
  ASSERT_EQ(loader_->Process(), qlx::kOk);
  const Ref<QLXTextureObject> wood = texture("wood");
  ASSERT_TRUE(wood);
  Ref<QLXTextureChild> first;
  wood->GetImageSource(0, &first);
  const auto encoder = qlxQuery<QLXEncoder>(first);
  ASSERT_TRUE(encoder) << "the texture's decoder is its first image";
  // What the decoder keeps comes out again when the texture is written.
  std::vector<std::vector<uint8_t>> kept;
  std::vector<uint32_t> priorities;
  // A block may come together with a result other than kOk. It is still kept, because the result
  // is looked at again only after the body; an empty block ends the loop too.
  for (QLXRESULT taken = qlx::kOk; taken == qlx::kOk;) {
    Ref<QLXDataBlock> out;
    taken = encoder->GetNextBlock(&out);
    if (!out) break;
    kept.push_back(bytesOf(*out));
    priorities.push_back(out->GetPriority());
  }
  // The expected blocks get type 0 because bytes alone are compared. The name and its length
  // belong to those bytes, so the decoder must have been given the payload from its start.
  EXPECT_EQ(kept, (std::vector<std::vector<uint8_t>>{bytesOf(*block(0, "wood", declaration)),
                                                     bytesOf(*block(0, "wood", image))}));
  EXPECT_EQ(priorities, (std::vector<uint32_t>{0, 20}));

  // Queueing accepts the block without complaint; the bad kind is reported by Process.
  EXPECT_EQ(loader_->QueueBlock(block(block::kTextureImage, "wood", {6, 1}).get()), qlx::kOk);
  EXPECT_EQ(loader_->Process(), qlx::kFailed) << "an image of an unknown kind";
}

TEST_F(TextureBlocks, OptionsSetFilteringFormatAndTheImagesFlag) {
  const Ref<QLXTextureObject> cloth = withImages("cloth", 0);
  uint32_t id = 0;
  textures_->Add("cloth", &id);
  // The palette takes its resources as QLXMarker pointers, hence the explicit cast to that base.
  textures_->SetResourcePtr(id, static_cast<QLXMarker*>(cloth.get()));
  // Render format 3, mip mode 2, magnification on.
  ASSERT_EQ(loader_->QueueBlock(block(block::kTextureOptions, "cloth", {3, 2, 1, 1}).get()), qlx::kOk);
  ASSERT_EQ(loader_->Process(), qlx::kOk);
  EXPECT_EQ(attribute<uint8_t>(*cloth, texture_key::kRenderFormat), 3);
  EXPECT_EQ(attribute<uint32_t>(*cloth, texture_key::kMipMode), 2u);
  // The block has no byte of its own for the min mode. It follows from the mip byte: 2 gives mip
  // mode 2 and min mode 1.
  EXPECT_EQ(attribute<uint32_t>(*cloth, texture_key::kMinMode), 1u);
  EXPECT_EQ(attribute<uint32_t>(*cloth, texture_key::kMagMode), 1u);

  // Mip mode 3 leaves the filters and still sets the magnification.
  ASSERT_EQ(loader_->QueueBlock(block(block::kTextureOptions, "cloth", {3, 3, 0, 1}).get()), qlx::kOk);
  ASSERT_EQ(loader_->Process(), qlx::kOk);
  // The 2 is left from the first options block, while the third byte, now 0, has turned the
  // magnification off.
  EXPECT_EQ(attribute<uint32_t>(*cloth, texture_key::kMipMode), 2u);
  EXPECT_EQ(attribute<uint32_t>(*cloth, texture_key::kMagMode), 0u);

  // A flag of 0 lets the first image let go of its compressed form.
  ASSERT_EQ(loader_->QueueBlock(block(block::kTextureDeclaration, "stone", {7, 2, 0, 0, 0, 2, 0, 0, 0, 1}).get()),
            qlx::kOk);
  ASSERT_EQ(loader_->QueueBlock(block(block::kTextureOptions, "stone", {0, 0, 0, 0}).get()), qlx::kOk);
  ASSERT_EQ(loader_->Process(), qlx::kOk);
  Ref<QLXTextureChild> image;
  ASSERT_TRUE(texture("stone"));
  texture("stone")->GetImageSource(0, &image);
  // Starts at 1 so that a call that writes nothing cannot pass for a cleared flag.
  uint8_t keep = 1;
  qlxQuery<QLXAttributes>(image)->GetAttribute(source_key::kKeepCompressed, 1, &keep);
  EXPECT_EQ(keep, 0);

  // Options may come before the images, as they do in a file still arriving: they make the texture, which the
  // images then fill.
  ASSERT_EQ(loader_->QueueBlock(block(block::kTextureOptions, "later", {3, 1, 0, 1}).get()), qlx::kOk);
  ASSERT_EQ(loader_->Process(), qlx::kOk);
  const Ref<QLXTextureObject> later = texture("later");
  ASSERT_TRUE(later);
  EXPECT_EQ(attribute<uint8_t>(*later, texture_key::kRenderFormat), 3);
  ASSERT_EQ(loader_->QueueBlock(block(block::kTextureDeclaration, "later", {7, 2, 0, 0, 0, 2, 0, 0, 0, 1}).get()),
            qlx::kOk);
  ASSERT_EQ(loader_->Process(), qlx::kOk);
  // The declaration must fill the texture that the options made. A second texture put under the
  // name would leave holders of the first one with no images.
  EXPECT_EQ(texture("later"), later);
  uint32_t images = 0;
  later->GetImageSourceCount(&images);
  EXPECT_EQ(images, 1u);
}

TEST_F(TextureBlocks, TheWriterTakesTheImagesOfSeveralTexturesInTurnsAndWritesTheirOptions) {
  CQLXWriterTexture writer;
  ASSERT_EQ(writer.Initialize(services_.get()), qlx::kOk);
  const Ref<QLXTextureObject> first = withImages("first", 3), second = withImages("second", 3);
  // These modes are set on the first texture before Encode, so that its options block has known
  // filter values to carry.
  const uint32_t mip = 2, min = 0;
  first->SetAttribute(texture_key::kMipMode, 4, &mip);
  first->SetAttribute(texture_key::kMinMode, 4, &min);
  ASSERT_EQ(writer.Encode(first.get(), "first"), qlx::kOk);
  ASSERT_EQ(writer.Encode(second.get(), "second"), qlx::kOk);
  std::vector<std::vector<uint8_t>> images;
  QLXRESULT taken = qlx::kOk;
  // The last block may arrive along with kWriterComplete, so it is collected before the condition
  // is tested again. The assertion on failure also keeps a failing writer from looping forever.
  while (taken != qlx::kWriterComplete) {
    Ref<QLXDataBlock> out;
    taken = writer.GetNextBlock(&out);
    ASSERT_FALSE(qlxFailed(taken));
    if (out) images.push_back(bytesOf(*out));
  }
  std::vector<std::vector<uint8_t>> expected;
  // The order is first 0, second 0, first 1, second 1 and so on: one block from each texture per
  // turn, not one texture after the other.
  for (uint8_t i = 0; i < 3; ++i) {
    expected.push_back(bytesOf(*block(0, "first", {3, i})));
    expected.push_back(bytesOf(*block(0, "second", {3, i})));
  }
  EXPECT_EQ(images, expected);

  Ref<QLXDataBlock> options;
  writer.GetNextOptionBlock(&options);
  ASSERT_TRUE(options);
  // Mip mode 2 with min mode 0 is written as 1; an image without the flag writes it on.
  const uint8_t renderFormat = attribute<uint8_t>(*first, texture_key::kRenderFormat);
  // Format and magnification are read from the texture, so the expected bytes do not depend on its
  // defaults.
  const uint8_t magnified = attribute<uint32_t>(*first, texture_key::kMagMode) == 1 ? 1 : 0;
  EXPECT_EQ(bytesOf(*options), bytesOf(*block(0, "first", {renderFormat, 1, magnified, 1})));
  const uint32_t minOne = 1;
  second->SetAttribute(texture_key::kMinMode, 4, &minOne);
  second->SetAttribute(texture_key::kMipMode, 4, &mip);
  // The modes changed after Encode, so the options are encoded once more.
  ASSERT_EQ(writer.EncodeOptions(*second, "second"), qlx::kOk);
  // Two blocks are taken: the one Encode left for this texture, then the one from EncodeOptions,
  // which replaces it in the variable and is checked.
  writer.GetNextOptionBlock(&options);
  writer.GetNextOptionBlock(&options);
  ASSERT_TRUE(options);
  // The last four bytes are format, mip mode, magnification and flag. For "second" the payload has
  // 2 + 6 + 4 = 12 bytes, so index 9 is the mip mode.
  EXPECT_EQ(bytesOf(*options)[bytesOf(*options).size() - 3], 2) << "mip mode 2 over min mode 1";
}

}  // namespace
}  // namespace ruvi
