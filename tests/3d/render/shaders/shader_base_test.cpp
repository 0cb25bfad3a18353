/*
 * Tests what shaders share through their base class, and the limits of a material. A small
 * counting shader stands in for a real one, so chains can be drawn with a null layer and judged by
 * their counters alone. A chain runs from the first shader through RenderNext, which carries that
 * shader's record along, and SetNextShader has to keep the chain free of loops for this to end.
 */
#include <gtest/gtest.h>

#include "3d/render/shaders/material_resource.h"
#include "3d/render/shaders/shader_base.h"

namespace ruvi {
namespace {

// A shader that counts its draws, as the smallest class over the base.
class CountingShader final : public CQLXShader {
 public:
  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) override {
    // Being disabled skips the shader's own work but not the call below, so the rest of the chain
    // still draws.
    if (GetEnabled()) ++draws;
    return RenderNext(layer, lightCount, lights, view);
  }
  int draws = 0;
};

TEST(ShaderBase, StartsAsANewPaletteShaderAndKeepsItsRecordOnANullOne) {
  auto shader = makeRef<CountingShader>();
  int32_t order = 0;
  ASSERT_EQ(shader->GetChainOrder(&order), qlx::kOk);
  EXPECT_EQ(order, -1);
  EXPECT_EQ(shader->GetChainTag(), 0);
  EXPECT_TRUE(shader->GetEnabled());
  EXPECT_FALSE(shader->GetAlphaSort());
  EXPECT_FALSE(shader->IsTransparent());
  EXPECT_EQ(shader->GetPriority(), 256u);

  auto data = makeRef<CQLXShaderData>();
  ASSERT_EQ(shader->SetShaderData(data.get()), qlx::kOk);
  // A refused null leaves the earlier record in place, which the read below confirms by its
  // address.
  EXPECT_EQ(shader->SetShaderData(nullptr), qlx::kNullPointer);
  QLXShaderData* held = nullptr;
  ASSERT_EQ(shader->GetShaderData(&held), qlx::kOk);
  EXPECT_EQ(held, data.get());
  EXPECT_EQ(shader->GetShaderData(nullptr), qlx::kNullPointer);
}

TEST(ShaderBase, AChainDrawsEachShaderWithTheFirstOnesRecord) {
  auto first = makeRef<CountingShader>();
  auto second = makeRef<CountingShader>();
  first->SetNextShader(second.get());
  Ref<QLXShader> next;
  ASSERT_EQ(first->GetNextShader(&next), qlx::kOk);
  EXPECT_EQ(next.get(), static_cast<QLXShader*>(second.get()));

  auto data = makeRef<CQLXShaderData>();
  first->SetShaderData(data.get());
  // Just the first shader is switched off and given a record. The second has to draw once and hold
  // that same record, although nobody set it there directly.
  first->SetEnabled(false);
  ASSERT_EQ(first->Render(nullptr, 0, nullptr, nullptr), qlx::kOk);
  EXPECT_EQ(first->draws, 0);
  EXPECT_EQ(second->draws, 1);
  QLXShaderData* handed = nullptr;
  second->GetShaderData(&handed);
  EXPECT_EQ(handed, data.get());
}

TEST(ShaderBase, AChainThatWouldComeBackToItselfIsRefused) {
  auto first = makeRef<CountingShader>();
  auto second = makeRef<CountingShader>();
  auto third = makeRef<CountingShader>();
  ASSERT_EQ(first->SetNextShader(second.get()), qlx::kOk);
  ASSERT_EQ(second->SetNextShader(third.get()), qlx::kOk);
  // Onto itself, or onto a shader that leads back to it: the chain stays as it was.
  EXPECT_EQ(first->SetNextShader(first.get()), qlx::kBadArgument);
  EXPECT_EQ(third->SetNextShader(first.get()), qlx::kBadArgument);
  Ref<QLXShader> next;
  first->GetNextShader(&next);
  EXPECT_EQ(next.get(), static_cast<QLXShader*>(second.get()));
  third->GetNextShader(&next);
  EXPECT_FALSE(next);
  ASSERT_EQ(first->Render(nullptr, 0, nullptr, nullptr), qlx::kOk);
  EXPECT_EQ(third->draws, 1);
  // Another shader's chain may still join this one anywhere.
  auto other = makeRef<CountingShader>();
  // Two chains may share a tail, since nothing from second onwards leads back to other.
  EXPECT_EQ(other->SetNextShader(second.get()), qlx::kOk);
}

TEST(MaterialResource, StartsWithItsDefaultsAndRefusesCoefficientsOutsideZeroToOne) {
  auto material = makeRef<CQLXMaterialResource>();
  QLXVector3 colour;
  material->GetAmbient(&colour);
  EXPECT_EQ(colour, (QLXVector3{0.25f, 0.25f, 0.25f}));
  material->GetDiffuse(&colour);
  EXPECT_EQ(colour, (QLXVector3{0.5f, 0.5f, 0.5f}));
  material->GetSpecular(&colour);
  EXPECT_EQ(colour, (QLXVector3{1, 1, 1}));
  material->GetEmission(&colour);
  EXPECT_EQ(colour, (QLXVector3{0, 0, 0}));
  float value = 0;
  material->GetShininess(&value);
  EXPECT_FLOAT_EQ(value, 0.3f);
  material->GetElasticity(&value);
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_EQ(material->GetPriority(), 0u);
  EXPECT_EQ(material->GetAmbient(nullptr), qlx::kNullPointer);

  // Values just outside either end are refused and leave the old one, so opacity still reads its
  // default of 1. The ends 0 and 1 are themselves allowed.
  for (const float refused : {1.5f, -0.1f}) {
    EXPECT_EQ(material->SetOpacity(refused), qlx::kOutOfRange);
    EXPECT_EQ(material->SetShininess(refused), qlx::kOutOfRange);
  }
  material->GetOpacity(&value);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(material->SetOpacity(0), qlx::kOk);
  EXPECT_EQ(material->SetOpacity(1), qlx::kOk);
  // Elasticity has no such range, and even a negative value is taken.
  EXPECT_EQ(material->SetElasticity(-3), qlx::kOk);

  bool transparent = false;
  material->GetTransparent(&transparent);
  EXPECT_TRUE(transparent);
  // The transparency bit works the wrong way round from its name: 0x100 is set when transparency
  // is off, turning 0x3F into 0x13F, and cleared when it is on.
  EXPECT_EQ(material->GetAttributes(), 0x3Fu);
  material->SetTransparent(false);
  EXPECT_EQ(material->GetAttributes(), 0x13Fu);
  material->SetTransparent(true);
  EXPECT_EQ(material->GetAttributes(), 0x3Fu);
}

}  // namespace
}  // namespace ruvi
