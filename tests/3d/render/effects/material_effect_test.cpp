/*
 * Checks how material passes, techniques, profiles and effects store what they are given, and what
 * they answer when something is absent or out of range. A technique holds passes by index, and an
 * effect holds profiles by index and properties by name. Ownership is checked through reference
 * counts, and the rest through result codes and values read back. Each test makes its own objects,
 * so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "3d/render/effects/material_effect.h"
#include "3d/render/recording/recording_layer.h"

namespace ruvi {
namespace {

// Adds nothing of its own, so the tests see the behaviour of the base class.
class PlainEffect final : public CQLXMaterialEffect {};

TEST(MaterialEffect, PassesNeedProgramsBeforeTheyApply) {
  const auto layer = CQLXRecordingRenderLayer::Create();
  CQLXMaterialPass pass;
  EXPECT_TRUE(pass.NeedsUpload(layer.get()));
  // A pass without programs tells two failures apart: a valid layer gives kNotInitialised, a null
  // one kNullPointer.
  EXPECT_EQ(pass.Apply(layer.get()), qlx::kNotInitialised);
  EXPECT_EQ(pass.Apply(nullptr), qlx::kNullPointer);
  Ref<QLXShaderProgramData> found;
  EXPECT_EQ(pass.FindProgram(kQlxVertexStage, &found), qlx::kNotInitialised);
  EXPECT_EQ(pass.SetPrograms(nullptr, 1), qlx::kNullPointer);
  QLXRenderPassCallback* callback = nullptr;
  EXPECT_EQ(pass.GetCallback(&callback), qlx::kNullPointer);
  // No callback has been set, and beginning the pass succeeds all the same.
  EXPECT_EQ(pass.BeginPass({}), qlx::kOk);
}

TEST(MaterialEffect, TechniquesAndProfilesKeepCountedPlaces) {
  CQLXMaterialTechnique technique;
  technique.SetPassCount(3);
  Ref<CQLXMaterialPass> passes[3] = {makeRef<CQLXMaterialPass>(), makeRef<CQLXMaterialPass>(),
                                     makeRef<CQLXMaterialPass>()};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(technique.SetPass(i, passes[i].get()), qlx::kOk);
  EXPECT_EQ(technique.SetPass(3, passes[0].get()), qlx::kOutOfRange);
  EXPECT_EQ(technique.SetPass(0, nullptr), qlx::kNullPointer);
  // One reference is held by the array here and one by the technique. Shrinking to a single place
  // releases the technique's hold on passes 1 and 2, which brings each back to 1.
  EXPECT_EQ(passes[1]->refCount(), 2);
  technique.SetPassCount(1);
  EXPECT_EQ(passes[1]->refCount(), 1);
  EXPECT_EQ(passes[2]->refCount(), 1);
  uint32_t count = 0;
  technique.GetPassCount(&count);
  EXPECT_EQ(count, 1u);
  Ref<QLXMaterialPass> got;
  EXPECT_EQ(technique.GetPass(1, &got), qlx::kOutOfRange);

  PlainEffect effect;
  const auto profile = makeRef<CQLXMaterialEffectProfile>();
  // Setting place 2 of an empty effect extends it to three places and leaves 0 and 1 empty.
  // Reading an empty place succeeds with a null reference, so callers must test the reference as
  // well as the result. Place 3 is refused.
  EXPECT_EQ(effect.SetProfile(2, profile.get()), qlx::kOk);
  EXPECT_EQ(effect.GetProfileCount(), 3u);
  Ref<QLXMaterialEffectProfile> held;
  EXPECT_EQ(effect.GetProfile(0, &held), qlx::kOk);
  EXPECT_FALSE(held);
  EXPECT_EQ(effect.SetProfile(3, profile.get()), qlx::kOutOfRange);
  EXPECT_EQ(effect.GetProfile(3, &held), qlx::kOutOfRange);
  EXPECT_EQ(profile->GetProfileKind(), 3u);
  EXPECT_EQ(effect.GetProfileForRenderLayer(nullptr, &held), qlx::kNullPointer);
}

TEST(MaterialEffect, PropertiesKeepOneTypedValueAName) {
  PlainEffect effect;
  int32_t type = 0;
  const void* data = nullptr;
  EXPECT_EQ(effect.GetProperty("parallaxHeight", &type, &data), qlx::kNotFound);
  const float first = 0.25f, second = 0.5f;
  EXPECT_EQ(effect.SetProperty("parallaxHeight", 1, 2, &first), qlx::kOk);
  EXPECT_EQ(effect.SetProperty("parallaxHeight", 2, 2, &second), qlx::kOk);
  EXPECT_EQ(effect.GetProperty("parallaxHeight", &type, &data), qlx::kOk);
  EXPECT_EQ(type, 2);
  float read = 0;
  // The value comes back as an untyped pointer, so its bytes are copied into a float.
  std::memcpy(&read, data, sizeof read);
  EXPECT_EQ(read, 0.5f);
  const int32_t kind = 7;
  EXPECT_EQ(effect.SetProperty("type", 3, 1, &kind), qlx::kOk);
  std::string names[4];
  // The count goes in as the room in the array, 4, and comes out as the number of names, 2;
  // setting a name twice adds no second entry.
  uint32_t count = 4;
  EXPECT_EQ(effect.GetPropertyNames(names, &count), qlx::kOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(names[0], "parallaxHeight");
  EXPECT_EQ(names[1], "type");
  // Vectors and the fourth type are refused, and the name loses the value it had.
  for (const int32_t refused : {4, 5}) {
    EXPECT_EQ(effect.SetProperty("parallaxHeight", 1, refused, &first), qlx::kNotSupported);
    EXPECT_EQ(effect.GetProperty("parallaxHeight", &type, &data), qlx::kNotFound);
  }
  // The integer 7 is converted on reading, and a name without a value gives the fallback passed
  // in.
  EXPECT_EQ(effect.floatProperty("type", 0), 7.0f);
  EXPECT_EQ(effect.floatProperty("missing", 0.3f), 0.3f);
}

}  // namespace
}  // namespace ruvi
