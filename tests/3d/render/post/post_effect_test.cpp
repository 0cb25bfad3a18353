/*
 * Builds post-processing effects by kind name through qlxCreatePPEffect and checks the properties
 * and lists they expose. An effect answers from two places: its descriptors give the declared
 * names, their order and types, while GetProperty returns a value that is actually stored. The
 * float defaults read here are present from creation, but the colour matrix is declared without
 * one. SetProperty then replaces or drops stored values by name, ignoring case.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "3d/render/post/post_effect.h"
#include "3d/render/textures/texture_object.h"

namespace ruvi {
namespace {

// The expectations are non-fatal, so when the property is missing this still returns -1, which
// differs from each value the tests compare it with. The value is copied out because GetProperty
// hands back an untyped pointer to it.
float storedFloat(QLXPPEffect& effect, const char* name) {
  int32_t type = 0;
  const void* data = nullptr;
  EXPECT_EQ(effect.GetProperty(name, &type, &data), qlx::kOk) << name;
  EXPECT_EQ(type, ppproperty::kFloat) << name;
  float value = -1;
  if (data) std::memcpy(&value, data, sizeof value);
  return value;
}

TEST(PostEffect, EachKindHasItsDescriptorsListsAndDefaults) {
  struct Row {
    const char* kind;
    uint32_t count;
    bool textures, ops;
  };
  // Kind names are matched without regard to case: this table asks for "ppBlendTextures" and a
  // later test for "ppblendtextures". Accepting textures does not imply accepting ops, as
  // ppnightvision shows.
  for (const Row& row :
       {Row{"ppadjustcolor", 1, false, false}, Row{"ppBlendTextures", 2, true, true}, Row{"ppbloom", 7, false, false},
        Row{"ppconvolution", 1, false, false}, Row{"ppnightvision", 9, true, false},
        Row{"ppblurmotion", 1, false, false}, Row{"ppdepthoffield", 3, false, false}}) {
    const Ref<QLXPPEffect> effect = qlxCreatePPEffect(row.kind);
    ASSERT_TRUE(effect) << row.kind;
    uint32_t count = 0;
    EXPECT_EQ(effect->GetPropertyCount(&count), qlx::kOk);
    EXPECT_EQ(count, row.count) << row.kind;
    EXPECT_EQ(effect->AcceptsTextureList(), row.textures) << row.kind;
    EXPECT_EQ(effect->AcceptsOpList(), row.ops) << row.kind;
    EXPECT_TRUE(qlxQuery<QLXPPEffectRender>(effect)) << row.kind;
  }
  // A name that is merely the beginning of a known kind, here ppblurmotion, gives an empty Ref.
  EXPECT_FALSE(qlxCreatePPEffect("ppblur"));

  const Ref<QLXPPEffect> bloom = qlxCreatePPEffect("ppbloom");
  EXPECT_EQ(storedFloat(*bloom, "BloomThreshold"), 0.25f);
  EXPECT_EQ(storedFloat(*bloom, "blurx"), 4.0f);
  const Ref<QLXPPEffect> night = qlxCreatePPEffect("ppnightvision");
  EXPECT_EQ(storedFloat(*night, "linewidth"), 15.0f);
  EXPECT_EQ(storedFloat(*night, "lineopacity"), 0.1f);
  const Ref<QLXPPEffect> depth = qlxCreatePPEffect("ppdepthoffield");
  EXPECT_EQ(storedFloat(*depth, "depthrange"), 1.0f);
}

TEST(PostEffect, MatrixPropertiesAreDeclaredButStartEmpty) {
  const Ref<QLXPPEffect> effect = qlxCreatePPEffect("ppadjustcolor");
  int32_t type = -1;
  // Pointing data at a local gives it a recognisable non-null value, so the checks below can tell
  // that a failed GetProperty leaves both outputs untouched.
  const void* data = &type;
  EXPECT_EQ(effect->GetProperty("adjustcolormatrix", &type, &data), qlx::kNotFound);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(data, &type);
  EXPECT_TRUE(effect->HasProperty("AdjustColorMatrix"));
  EXPECT_EQ(effect->GetPropertyType("adjustcolormatrix", &type), qlx::kOk);
  EXPECT_EQ(type, ppproperty::kMatrix);
  EXPECT_FALSE(effect->HasProperty("bloomthreshold"));
  EXPECT_EQ(effect->GetPropertyType("bloomthreshold", &type), qlx::kOutOfRange);
  int32_t index = 5;
  // An unknown name is not an error here: the call succeeds and reports -1 through the index, so a
  // caller must test the index and not the result. GetPropertyType answers kOutOfRange instead.
  EXPECT_EQ(effect->FindPropertyIndex("nothing", &index), qlx::kOk);
  EXPECT_EQ(index, -1);
}

TEST(PostEffect, PropertyNamesFollowTheDescriptorTable) {
  const Ref<QLXPPEffect> bloom = qlxCreatePPEffect("ppbloom");
  std::string names[20];
  // The count goes in as the room in the array and comes out as the number of names written. With
  // 2, names[2] stays empty; with 20, the seven declared names are written and the count drops to
  // 7.
  uint32_t count = 2;
  EXPECT_EQ(bloom->GetPropertyNames(names, &count), qlx::kOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(names[0], "bloomthreshold");
  EXPECT_EQ(names[1], "bloomintensity");
  EXPECT_EQ(names[2], "");
  count = 20;
  EXPECT_EQ(bloom->GetPropertyNames(names, &count), qlx::kOk);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(names[6], "blurY");
}

TEST(PostEffect, SettingANameReplacesItsValueWhateverTheKey) {
  const Ref<QLXPPEffect> bloom = qlxCreatePPEffect("ppbloom");
  const float half = 0.5f;
  EXPECT_EQ(bloom->SetProperty("BloomIntensity", 900, ppproperty::kFloat, &half), qlx::kOk);
  EXPECT_EQ(storedFloat(*bloom, "bloomintensity"), 0.5f);
  const int32_t three = 3;
  // The name alone identifies the value: a new key and a new type still replace the float stored
  // under key 900.
  EXPECT_EQ(bloom->SetProperty("bloomintensity", 901, ppproperty::kInteger, &three), qlx::kOk);
  int32_t type = 0;
  const void* data = nullptr;
  EXPECT_EQ(bloom->GetProperty("bloomintensity", &type, &data), qlx::kOk);
  EXPECT_EQ(type, ppproperty::kInteger);
  // A refused type drops the value that was there.
  for (const int32_t refused : {4, 5, 7}) {
    // The first pass, with type 4, removes the default of 0.25; the later passes show that a
    // refused type stores nothing either.
    EXPECT_EQ(bloom->SetProperty("bloomthreshold", 0, refused, &half), qlx::kNotSupported) << refused;
    EXPECT_EQ(bloom->GetProperty("bloomthreshold", &type, &data), qlx::kNotFound) << refused;
  }
  // A matrix keeps its sixteen floats.
  float matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(i);
  EXPECT_EQ(bloom->SetProperty("anything", 7, ppproperty::kMatrix, matrix), qlx::kOk);
  EXPECT_EQ(bloom->GetProperty("ANYTHING", &type, &data), qlx::kOk);
  EXPECT_EQ(std::memcmp(data, matrix, sizeof matrix), 0);
}

TEST(PostEffect, ListsAreMadeOnceAndKeptByTheEffect) {
  const Ref<QLXPPEffect> blend = qlxCreatePPEffect("ppblendtextures");
  std::vector<Ref<QLXTextureObject>>* textures = nullptr;
  std::vector<Ref<QLXTextureObject>>* again = nullptr;
  // The effect hands out the address of its own vector, so both calls must give the same pointer,
  // and what a caller pushes is there on the next request, as the op list shows below.
  EXPECT_EQ(blend->GetTextureList(&textures), qlx::kOk);
  EXPECT_EQ(blend->GetTextureList(&again), qlx::kOk);
  EXPECT_EQ(textures, again);
  EXPECT_TRUE(textures->empty());
  std::vector<uint32_t>* ops = nullptr;
  EXPECT_EQ(blend->GetOpList(&ops), qlx::kOk);
  ops->push_back(ppop::kMultiply);
  std::vector<uint32_t>* opsAgain = nullptr;
  blend->GetOpList(&opsAgain);
  EXPECT_EQ(opsAgain->size(), 1u);
  EXPECT_EQ(blend->GetTextureList(nullptr), qlx::kBadArgument);
  EXPECT_EQ(blend->GetOpList(nullptr), qlx::kBadArgument);
}

}  // namespace
}  // namespace ruvi
