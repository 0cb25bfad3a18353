// Shader blocks: standard and chained blocks built byte by byte from the format, decoded into a world's shader
// palette, and chains written back.
#include "3d/worldfile/blocks/shader_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "3d/base/blocks/block_types.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/render/shaders/stylised/inker_shader.h"
#include "3d/render/shaders/stylised/painter_shader.h"
#include "3d/render/shaders/stylised/print_shaders.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"

#include "3d/worldfile/block_payload.h"

namespace ruvi {
namespace {

// A block's payload with the fields these blocks add.
struct Payload : BlockPayload<Payload> {
  // Writes 16 floats counting up from first, so that an element read from the wrong place shows:
  // matrix(1) puts 1 in element 0 and 16 in element 15, and matrix(100) puts 103 in element 3. It
  // returns the payload so that calls can be chained.
  Payload& matrix(float first) {
    for (int i = 0; i < 16; ++i) f32(first + float(i));
    return *this;
  }
};

// Gives each test a new world and a shader loader bound to it. Tests hand blocks to load and look
// at the results through the palettes, by name; since the world lives for the whole test, a second
// load works on the shaders that the first one left.
class ShaderBlocks : public ::testing::Test {
 protected:
  // The services have to be initialised before the scene graph is fetched from them and before the
  // loader is bound to them.
  void SetUp() override {
    ASSERT_EQ(services_->Initialize(), qlx::kOk);
    services_->GetSceneGraph(&graph_);
    ASSERT_EQ(loader_->Initialize(services_.get()), qlx::kOk);
  }
  // Queues the whole list before processing it, in the order given, which several tests rely on.
  // The result of Process is returned unchecked so that a test can expect a refusal.
  QLXRESULT load(const std::vector<Ref<CQLXDataBlock>>& blocks) {
    for (const auto& block : blocks) EXPECT_EQ(loader_->QueueBlock(block.get()), qlx::kOk);
    return loader_->Process();
  }
  Ref<QLXPalette> palette(QLXPaletteType type) {
    Ref<QLXPalette> out;
    graph_->GetPalette(type, &out);
    return out;
  }
  // A missing name is recorded as a failure, but the call still returns, so the test goes on.
  uint32_t idOf(QLXPaletteType type, const std::string& name) {
    uint32_t id = 0;
    EXPECT_EQ(palette(type)->Find(name, &id), qlx::kOk) << name;
    return id;
  }
  template <class T>
  Ref<T> entry(QLXPaletteType type, const std::string& name) {
    // Stays null when the name exists without a resource behind it. Tests use that to tell a mere
    // name from an object that was made.
    Ref<T> out;
    palette(type)->GetResourcePtr(idOf(type, name), &out);
    return out;
  }
  // The shaders after the standard shader of the entry.
  std::vector<Ref<QLXShader>> chain(const std::string& name) {
    std::vector<Ref<QLXShader>> out;
    Ref<QLXShader> current = entry<QLXShader>(QLXPaletteType::Shaders, name);
    // The comma fetches the next shader and then tests it, so the loop ends at the first null. The
    // starting shader is not in the list, and a name without a shader gives an empty one.
    for (Ref<QLXShader> next; current && (current->GetNextShader(&next), next); current = next) out.push_back(next);
    return out;
  }
  // The head shared by the chained blocks: the name of the entry, the place in its chain counted
  // from 1 behind the standard shader, and a tag. The builder calls return a reference to the
  // temporary, so the move carries its contents into the result before the temporary ends.
  static Payload chained(const std::string& name, uint32_t position, uint32_t tag = 0) {
    return std::move(Payload{}.text(name).u32(position).u32(tag));
  }
  // The last two values are the shadow's and the highlight's shares in percent; the ones before
  // them are the same in every use.
  static Payload painterBlock(const std::string& name, uint32_t position, uint32_t shadow, uint32_t highlight) {
    return std::move(chained(name, position).u32(4).f32(0.5f).f32(2).u32(1).u32(shadow).u32(highlight));
  }

  Ref<CQLXCoreServices> services_ = makeRef<CQLXCoreServices>();
  Ref<QLXSceneGraph> graph_;
  Ref<CQLXShaderLoader> loader_ = makeRef<CQLXShaderLoader>();
};

// Layers 0 and 2 are flagged and layer 1 is not, so the payload carries two layer records and the
// second one must land in layer 2.
TEST_F(ShaderBlocks, AStandardBlockFillsItsLayersAndNamesItsMaterialAndTextures) {
  const uint32_t flags = 0x1 | lit_flag::layer(0) | lit_flag::layer(2);
  Payload p;
  p.text("gold").u32(flags).u32(0x40000).text("metal");
  // A layer record runs: texture name, intensity, blend function, blend source, blend constant,
  // texture mode, texture transform, wrap transform, repeat and stored repeat. The assertions
  // below take the values back in that order.
  p.text("base").f32(0.75f).u8(2).u8(1).f32(0.25f).u8(4).matrix(1).matrix(100).u8(1).u8(0);
  p.text("shine").f32(1).u8(3).u8(0).f32(0.5f).u8(7).matrix(0).matrix(0).u8(0).u8(1);
  // The second layer asks for texture mode 7, which the shader refuses: the block ends there.
  EXPECT_EQ(load({p.block(block::kLitTexture)}), qlx::kOutOfRange);
  const Ref<QLXShaderLitTexture> shader = entry<QLXShaderLitTexture>(QLXPaletteType::Shaders, "gold");
  ASSERT_TRUE(shader);
  EXPECT_EQ(shader->GetFlags(), flags);
  EXPECT_EQ(shader->GetAlphaLayers(), 0x40000u);
  // The block names its material and textures, while the shader keeps palette ids, so the names
  // are looked up for the comparison.
  EXPECT_EQ(shader->GetMaterialId(), idOf(QLXPaletteType::Materials, "metal"));
  uint32_t texture = 0, function = 0, source = 0, mode = 0;
  float intensity = 0, constant = 0;
  // Both start as the opposite of what is expected, so a getter that wrote nothing would be
  // noticed.
  bool repeat = false, stored = true;
  QLXMatrix4x4 *textureTransform = nullptr, *wrap = nullptr;
  shader->GetTexture(0, &texture);
  shader->GetTextureIntensity(0, &intensity);
  shader->GetBlendFunction(0, &function);
  shader->GetBlendSource(0, &source);
  shader->GetBlendConstant(0, &constant);
  shader->GetTextureMode(0, &mode);
  shader->GetTextureTransform(0, &textureTransform);
  shader->GetWrapTransform(0, &wrap);
  shader->GetTextureRepeat(0, &repeat);
  shader->GetStoredRepeat(0, &stored);
  EXPECT_EQ(texture, idOf(QLXPaletteType::Textures, "base"));
  // Numbers of different types are put into float vectors so that a failure shows the five
  // settings together; these values are exact in a float.
  EXPECT_EQ((std::vector<float>{intensity, float(function), float(source), constant, float(mode)}),
            (std::vector<float>{0.75f, 2, 1, 0.25f, 4}));
  EXPECT_EQ(textureTransform->m[0], 1);
  EXPECT_EQ(textureTransform->m[15], 16);
  EXPECT_EQ(wrap->m[3], 103);
  EXPECT_TRUE(repeat);
  EXPECT_FALSE(stored);
  // The second layer's texture is in place although its mode was refused: the fields read before
  // the refused one keep their effect.
  shader->GetTexture(2, &texture);
  EXPECT_EQ(texture, idOf(QLXPaletteType::Textures, "shine"));
  // The textures are names alone; the material is made, for its own block to fill, so that the shader has one.
  EXPECT_TRUE(entry<QLXMaterialResource>(QLXPaletteType::Materials, "metal"));
  EXPECT_FALSE(entry<QLXTextureObject>(QLXPaletteType::Textures, "base"));
}

// Loads three generations of the standard block. The first two payloads address the same layer of
// "plain", the newer layout first, so that what the older one leaves alone can be seen.
TEST_F(ShaderBlocks, TheSecondLayoutLeavesTheStoredRepeatAndTheFirstMakesWhatItNames) {
  Payload third;
  third.text("plain").u32(lit_flag::layer(1)).u32(0);
  // Ends with a byte of 1 for the stored repeat. The record for the second layout below is the
  // same without that byte.
  third.text("cloth").f32(1).u8(0).u8(0).f32(0).u8(0).matrix(0).matrix(0).u8(0).u8(1);
  Payload second;
  second.text("plain").u32(lit_flag::layer(1)).u32(0);
  second.text("cloth").f32(1).u8(0).u8(0).f32(0).u8(0).matrix(0).matrix(0).u8(0);
  Payload first;
  // The oldest layout has no layer records: after the name and a word come one material name, one
  // texture name and the intensity.
  first.text("old").u32(0xFFFFFFFF).text("wood").text("grain").f32(0.5f);
  ASSERT_EQ(load({third.block(block::kLitTexture), second.block(block::kLitTextureSecond),
                  first.block(block::kLitTextureFirst)}),
            qlx::kOk);
  bool stored = false;
  entry<QLXShaderLitTexture>(QLXPaletteType::Shaders, "plain")->GetStoredRepeat(1, &stored);
  EXPECT_TRUE(stored) << "the second layout leaves what the first block set";

  const Ref<QLXShaderLitTexture> old = entry<QLXShaderLitTexture>(QLXPaletteType::Shaders, "old");
  ASSERT_TRUE(old);
  // The flags do not follow the block's word, which has all its bits set; the shader ends up with
  // 0x10003.
  EXPECT_EQ(old->GetFlags(), 0x10003u);
  EXPECT_TRUE(entry<QLXMaterialResource>(QLXPaletteType::Materials, "wood"));
  // Here the texture object itself is made, while the newer layout in the test above leaves just
  // the name.
  EXPECT_TRUE(entry<QLXTextureObject>(QLXPaletteType::Textures, "grain"));
  uint32_t texture = 0;
  float intensity = 0;
  old->GetTexture(0, &texture);
  old->GetTextureIntensity(0, &intensity);
  EXPECT_EQ(texture, idOf(QLXPaletteType::Textures, "grain"));
  EXPECT_EQ(intensity, 0.5f);
}

// No standard block is loaded for "toon", and the chained blocks arrive as places 2, 1 and 3. The
// chain must still come out as 1, 2 and 3 behind a base that was made for it.
TEST_F(ShaderBlocks, ChainedBlocksFindTheirPlaceInAnyOrderAndTakeThePlaceOfTheOneThere) {
  // The tag 77 is there to be found again on the finished shader. Of the flags, the two bits set
  // here account for anti-aliasing and the boundary, and creases and silhouettes must come out
  // off.
  Payload inker = chained("toon", 1, 77);
  inker.u8(0x01 | 0x20).f32(-2).f32(500).f32(3).f32(1).f32(0).f32(0).f32(1);
  Payload engraver = chained("toon", 3);
  engraver.f32(100).f32(20).f32(30);
  ASSERT_EQ(load({painterBlock("toon", 2, 70, 50).block(block::kPainter), inker.block(block::kInker),
                  engraver.block(block::kEngraver)}),
            qlx::kOk);
  const Ref<QLXShaderLitTexture> base = entry<QLXShaderLitTexture>(QLXPaletteType::Shaders, "toon");
  ASSERT_TRUE(base);
  EXPECT_FALSE(base->GetOwnPass()) << "a base made for a chain draws nothing itself";
  std::vector<Ref<QLXShader>> shaders = chain("toon");
  ASSERT_EQ(shaders.size(), 3u);
  // The query gives null for a shader of another kind, so the assertion on the three together also
  // proves their order.
  const auto ink = qlxQuery<QLXShaderInker>(shaders[0]);
  const auto paint = qlxQuery<QLXShaderPainter>(shaders[1]);
  const auto engrave = qlxQuery<QLXShaderEngraver>(shaders[2]);
  ASSERT_TRUE(ink && paint && engrave);
  EXPECT_EQ(shaders[0]->GetChainTag(), 77);
  // Only the shaders that another was linked after have their own pass switched off.
  EXPECT_TRUE(shaders[0]->GetOwnPass());
  // The engraver arrived last and was linked after the painter. The inker was put in front of a
  // painter that was already there, and keeps its pass.
  EXPECT_FALSE(shaders[1]->GetOwnPass());
  EXPECT_TRUE(shaders[2]->GetOwnPass());

  bool on = false;
  ink->GetAntiAlias(&on);
  EXPECT_TRUE(on);
  ink->GetBoundary(&on);
  EXPECT_TRUE(on);
  ink->GetCreases(&on);
  EXPECT_FALSE(on);
  ink->GetSilhouettes(&on);
  EXPECT_FALSE(on) << "this layout carries the silhouettes bit";
  float value = 0;
  ink->GetLineOffset(&value);
  EXPECT_FLOAT_EQ(value, -2);
  ink->GetOffsetValue(&value);
  EXPECT_EQ(value, 500);
  // The block asks for 70 percent shadow and 50 percent highlight, 120 together. The shadow gives
  // way and ends at 100 - 50 = 50.
  uint32_t share = 0;
  paint->GetShadowPercentage(&share);
  EXPECT_EQ(share, 50u) << "the highlight's share lowers the shadow's";
  engrave->GetRotation(&value);
  EXPECT_NEAR(value, 30, 1e-4);

  // A second painter at place 2 replaces the first; an inker of the older layout keeps its silhouettes.
  Payload older = chained("toon", 4);
  older.u8(0x08).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1);
  // Works on the chain left by the first load: place 2 is taken over and place 4 is added, so the
  // chain grows from three shaders to four and not to five.
  ASSERT_EQ(load({painterBlock("toon", 2, 10, 10).block(block::kPainter), older.block(block::kInkerFirst)}), qlx::kOk);
  shaders = chain("toon");
  ASSERT_EQ(shaders.size(), 4u);
  // The old painter is still held by paint, so its address cannot have been reused and different
  // pointers do mean a different shader.
  EXPECT_NE(shaders[1], paint);
  qlxQuery<QLXShaderPainter>(shaders[1])->GetShadowPercentage(&share);
  // Shares of 10 and 10 stay below 100 together, so neither is lowered.
  EXPECT_EQ(share, 10u);
  qlxQuery<QLXShaderInker>(shaders[3])->GetSilhouettes(&on);
  EXPECT_TRUE(on);
}

// The first value of an engraver may be 100, as the test above loads it, but not 101; the loader
// hands the refusal on as its result.
TEST_F(ShaderBlocks, ARefusedValueEndsTheBlock) {
  Payload engraver = chained("bad", 1);
  engraver.f32(101).f32(20).f32(30);
  EXPECT_EQ(load({engraver.block(block::kEngraver)}), qlx::kOutOfRange);
}

// Links a chain by hand, encodes it, checks the order and contents of the blocks, and loads them
// again. The shaders are in no palette at this point; the name "ink" reaches the blocks through
// the call to Encode.
TEST_F(ShaderBlocks, AChainIsWrittenAsItsStandardBlockAndOneBlockAShaderInItsPlace) {
  auto lit = makeRef<CQLXShaderLitTexture>();
  lit->SetSceneGraph(graph_.get());
  auto inker = makeRef<CQLXShaderInker>();
  auto painter = makeRef<CQLXShaderPainter>();
  auto engraver = makeRef<CQLXShaderEngraver>();
  engraver->SetRotation(120);
  lit->SetNextShader(inker.get());
  inker->SetNextShader(painter.get());
  painter->SetNextShader(engraver.get());
  painter->SetShadowPercentage(70);

  CQLXWriterShader writer;
  ASSERT_EQ(writer.Initialize(services_.get()), qlx::kOk);
  ASSERT_EQ(writer.Encode(static_cast<QLXShader*>(lit.get()), "ink"), qlx::kOk);
  std::vector<Ref<QLXDataBlock>> written;
  // The block is set back to null after each round, and the loop ends when the writer has no more
  // to give.
  for (Ref<QLXDataBlock> block; writer.GetNextBlock(&block), block; block = nullptr) written.push_back(block);
  ASSERT_EQ(written.size(), 4u);
  std::vector<uint32_t> types;
  for (const auto& block : written) {
    uint32_t type = 0;
    block->GetBlockType(&type);
    types.push_back(type);
  }
  EXPECT_EQ(types, (std::vector<uint32_t>{block::kLitTexture, block::kInker, block::kPainter, block::kEngraver}));
  const auto* engraved = static_cast<CQLXDataBlock*>(written[3].get());
  const std::vector<uint8_t> bytes(engraved->data(), engraved->data() + engraved->size());
  // Covers everything up to the rotation, which is compared on its own with a tolerance. That is
  // why the size must be four bytes more than expected here.
  Payload expected = chained("ink", 3);
  expected.f32(0).f32(40);
  ASSERT_EQ(bytes.size(), expected.bytes.size() + 4);
  EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), bytes.begin()));
  float rotation = 0;
  // The size was asserted above, so the four bytes exist. They are copied because a float in the
  // middle of a byte buffer need not be aligned.
  std::memcpy(&rotation, bytes.data() + expected.bytes.size(), 4);
  EXPECT_NEAR(rotation, 120, 1e-4) << "the rotation is written as it was set, not folded as scripts read it";
  const auto* painted = static_cast<CQLXDataBlock*>(written[2].get());
  Payload paintBytes = chained("ink", 2);
  // Compared byte for byte, including the settings the test left as the painter was made. The
  // shares stand as 70 and 30, which add up to 100.
  paintBytes.u32(2).f32(1).f32(1).u32(0).u32(70).u32(30);
  EXPECT_EQ(std::vector<uint8_t>(painted->data(), painted->data() + painted->size()), paintBytes.bytes);

  // Read back, the chain is the same.
  std::vector<Ref<CQLXDataBlock>> again;
  for (const auto& block : written) again.emplace_back(static_cast<CQLXDataBlock*>(block.get()));
  ASSERT_EQ(load(again), qlx::kOk);
  const std::vector<Ref<QLXShader>> shaders = chain("ink");
  ASSERT_EQ(shaders.size(), 3u);
  EXPECT_TRUE(qlxQuery<QLXShaderInker>(shaders[0]));
  EXPECT_TRUE(qlxQuery<QLXShaderPainter>(shaders[1]));
  EXPECT_TRUE(qlxQuery<QLXShaderEngraver>(shaders[2]));
}

// The least that can be put into a chain: Render is overridden so that the class can be
// instantiated, and it draws nothing. The test below just links it and encodes the chain.
class ProgrammableShader final : public CQLXShader {
 public:
  QLXRESULT Render(QLXRenderLayer2*, uint32_t, QLXLight**, QLXView*) override { return qlx::kOk; }
};

// A shader that no block carries is left out and named; the one behind it takes its place in the chain.
TEST_F(ShaderBlocks, AShaderOfAKindWithoutABlockIsLeftOutAndTheChainClosesUp) {
  auto lit = makeRef<CQLXShaderLitTexture>();
  lit->SetSceneGraph(graph_.get());
  auto other = makeRef<ProgrammableShader>();
  auto painter = makeRef<CQLXShaderPainter>();
  lit->SetNextShader(other.get());
  other->SetNextShader(painter.get());
  CQLXWriterShader writer;
  writer.Initialize(services_.get());
  // Leaving a shader out does not make Encode fail, so a caller learns of it from LeftOut alone.
  EXPECT_EQ(writer.Encode(static_cast<QLXShader*>(lit.get()), "mixed"), qlx::kOk);
  // The standard shader's own surface, which the reader turns off below the painter, is named too.
  EXPECT_EQ(writer.LeftOut(), (std::vector<std::string>{"the programmable shader of shader \"mixed\"",
                                                        "the surface of shader \"mixed\" below its next shader"}));
  std::vector<Ref<CQLXDataBlock>> written;
  for (Ref<QLXDataBlock> block; writer.GetNextBlock(&block), block; block = nullptr) {
    written.emplace_back(static_cast<CQLXDataBlock*>(block.get()));
  }
  ASSERT_EQ(written.size(), 2u);
  uint32_t type = 0;
  written[1]->GetBlockType(&type);
  EXPECT_EQ(type, block::kPainter);
  // The painter was second behind the standard shader and is written with place 1, since the
  // shader before it has no block. The comparison covers the name, place and tag at the start of
  // the block and leaves the painter's own fields aside.
  const Payload position = chained("mixed", 1);
  EXPECT_TRUE(std::equal(position.bytes.begin(), position.bytes.end(), written[1]->data()));
  ASSERT_EQ(load(written), qlx::kOk);
  const std::vector<Ref<QLXShader>> shaders = chain("mixed");
  ASSERT_EQ(shaders.size(), 1u);
  EXPECT_TRUE(qlxQuery<QLXShaderPainter>(shaders[0]));
  EXPECT_EQ(writer.Encode(nullptr, "none"), qlx::kNullPointer);
}

// A model's inker draws its lines over the surface, which stays drawn when the world is read back; a shader of its
// own that follows the surface takes its place.
TEST_F(ShaderBlocks, AWorldKeepsItsShaderChainsThroughItsFile) {
  // Puts a standard shader with one shader behind it into the palette under the given name, the
  // way a world holds it, so that the write manager finds it there.
  const auto add = [&](const std::string& name, QLXShader* next) {
    auto lit = makeRef<CQLXShaderLitTexture>();
    lit->SetSceneGraph(graph_.get());
    lit->SetNextShader(next);
    uint32_t id = 0;
    palette(QLXPaletteType::Shaders)->Add(name, &id);
    palette(QLXPaletteType::Shaders)->SetResourcePtr(id, static_cast<QLXShader*>(lit.get()));
    lit->Mark();
  };
  // Two chains with opposite outcomes: the newsprint replaces the surface of its base, the inker
  // leaves it drawn.
  auto newsprint = makeRef<CQLXShaderNewsprint>();
  newsprint->SetDensity(12);
  add("paper", newsprint.get());
  auto inker = makeRef<CQLXShaderInker>();
  inker->SetChainTag(5);
  add("inked", inker.get());
  uint32_t id = 0;
  CQLXWriteManager writer;
  ASSERT_EQ(writer.Initialize(services_.get()), qlx::kOk);
  const auto file = makeRef<CQLXDataBlock>();
  ASSERT_EQ(writer.Write(file.get(), savepalette::kAll), qlx::kOk);

  // A second set of services takes the loaded world, so nothing found below can be left over from
  // the first.
  const auto target = makeRef<CQLXCoreServices>();
  ASSERT_EQ(target->Initialize(), qlx::kOk);
  const auto loading = makeRef<CQLXLoadManager>();
  ASSERT_EQ(loading->Initialize(target.get()), qlx::kOk);
  ASSERT_EQ(loading->Load(file.get(), nullptr, nullptr, true), qlx::kOk);
  Ref<QLXSceneGraph> loaded;
  target->GetSceneGraph(&loaded);
  Ref<QLXPalette> shaders;
  loaded->GetPalette(QLXPaletteType::Shaders, &shaders);
  // Looked up by name in the loaded palette, since the id from the source world need not hold
  // there.
  ASSERT_EQ(shaders->Find("paper", &id), qlx::kOk);
  Ref<QLXShader> base, next;
  shaders->GetResourcePtr(id, &base);
  ASSERT_TRUE(base);
  base->GetNextShader(&next);
  const auto read = qlxQuery<QLXShaderNewsprint>(next);
  ASSERT_TRUE(read);
  float density = 0;
  read->GetDensity(&density);
  EXPECT_EQ(density, 12);
  EXPECT_FALSE(base->GetOwnPass());
  ASSERT_EQ(shaders->Find("inked", &id), qlx::kOk);
  shaders->GetResourcePtr(id, &base);
  ASSERT_TRUE(base);
  base->GetNextShader(&next);
  EXPECT_TRUE(qlxQuery<QLXShaderInker>(next));
  // The counterpart of the newsprint case: behind an inker the base keeps its own pass.
  EXPECT_TRUE(base->GetOwnPass());
}

}  // namespace
}  // namespace ruvi
