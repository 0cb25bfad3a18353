#include <gtest/gtest.h>

#include "3d/render/layer/id_manager.h"
#include "3d/render/recording/recording_layer.h"

namespace ruvi {
namespace {

TEST(RenderLayerIds, RecyclesReturnedIds) {
  CQLXRLObjectIdManager ids;
  uint32_t id = 0;
  for (uint32_t expected : {1u, 2u, 3u}) {
    ASSERT_EQ(ids.GetId(&id), qlx::kOk);
    EXPECT_EQ(id, expected);
  }
  ids.ReleaseId(2);
  ids.ReleaseId(2);  // kept once
  ids.ReleaseId(3);  // the highest lowers the next id, though 2 is free
  EXPECT_EQ(ids.nextId(), 3u);
  ids.GetId(&id);
  EXPECT_EQ(id, 2u);
  ids.GetId(&id);
  EXPECT_EQ(id, 3u);
  ids.GetId(&id);
  EXPECT_EQ(id, 4u);
  EXPECT_EQ(ids.GetId(nullptr), qlx::kNullPointer);
  EXPECT_EQ(ids.AddLayer(nullptr), qlx::kNullPointer);
}

TEST(RenderLayerIds, TheTextureIdManagerIsSharedWhileHeld) {
  Ref<QLXTextureIdManager> first = CQLXTextureIdManager::Get();
  Ref<QLXTextureIdManager> second = CQLXTextureIdManager::Get();
  EXPECT_EQ(first.get(), second.get());
}

// Hands out names of its own, as a context does.
class NameSource final : public TextureNameSource {
 public:
  explicit NameSource(uint32_t first) : next_(first) {}
  uint32_t GenerateName() override { return next_++; }
  void DeleteName(uint32_t) override {}

 private:
  uint32_t next_;
};

// While any context that makes names lives, ids are its names: when the newest goes, the one before it names again,
// where counting ids would hand out a name that the older context has already given to another texture.
TEST(RenderLayerIds, TextureIdsComeFromTheNewestNameSourceThatLives) {
  const Ref<QLXTextureIdManager> ids = CQLXTextureIdManager::Get();
  NameSource older(100), newer(200);
  CQLXTextureIdManager::SetNameSource(&older);
  CQLXTextureIdManager::SetNameSource(&newer);
  uint32_t id = 0;
  ids->GetId(&id);
  EXPECT_EQ(id, 200u);
  CQLXTextureIdManager::RemoveNameSource(&newer);
  ids->GetId(&id);
  EXPECT_EQ(id, 100u);
  CQLXTextureIdManager::RemoveNameSource(&older);
  CQLXTextureIdManager::RemoveNameSource(&older);
  ids->GetId(&id);
  EXPECT_LT(id, 100u) << "counted again once no source lives";
  ids->ReleaseId(id);
}

// No GPU program is ever recorded, so no program set can be made from one.
TEST(RenderLayerPrograms, RecordsProgramIdsButMakesNoProgramSet) {
  auto layer = CQLXRecordingRenderLayer::Create();
  QLXRenderLayerInit init;
  ASSERT_EQ(layer->Initialize(layer.get(), &init), qlx::kOk);
  bool present = true;
  ASSERT_EQ(layer->IsShaderProgram(0, &present), qlx::kOk);
  EXPECT_FALSE(present);

  uint32_t id = 0;
  ASSERT_EQ(layer->GenerateShaderProgramId(&id), qlx::kOk);
  int program = 0;
  ASSERT_EQ(layer->CreateShaderProgram(id, reinterpret_cast<QLXGPUProgramSourceInfo*>(&program)), qlx::kOk);
  layer->IsShaderProgram(id, &present);
  EXPECT_TRUE(present);
  EXPECT_EQ(layer->CreateShaderProgram(id, nullptr), qlx::kNullPointer);

  uint32_t setId = 0;
  layer->GenerateShaderProgramSetId(&setId);
  EXPECT_EQ(layer->CreateShaderProgramSet(setId, &id, 1), qlx::kNullPointer);
  EXPECT_EQ(layer->CreateShaderProgramSet(setId, &id, 0), qlx::kNullPointer);
  layer->IsShaderProgramSet(setId, &present);
  EXPECT_FALSE(present);
  EXPECT_EQ(layer->SetShaderProgramSet(0), qlx::kOk);
  EXPECT_EQ(layer->SetShaderProgramSet(setId), qlx::kOutOfRange);
  EXPECT_EQ(layer->SetShaderProgramConstant(setId, 0, "colour", 0, 1, &program), qlx::kOutOfRange);

  ASSERT_EQ(layer->DeleteShaderProgram(id), qlx::kOk);
  EXPECT_EQ(layer->DeleteShaderProgram(id), qlx::kNotFound);
  EXPECT_EQ(layer->DeleteShaderProgram(0), qlx::kOutOfRange);

  // Profiles: the hardware has no programs, so an allowed profile 5 is refused and nothing listed.
  const uint32_t profiles[] = {5, 12};
  uint32_t list[2] = {0, 0};
  uint32_t count = 1;
  EXPECT_EQ(layer->GetSupportedVertexProfiles(profiles, 2, list, &count), qlx::kOutOfRange);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(list[0], 0u);
  EXPECT_EQ(layer->GetSupportedFragmentProfiles(profiles, 2, list, nullptr), qlx::kNullPointer);
}

}  // namespace
}  // namespace ruvi
