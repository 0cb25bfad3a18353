/*
 * Tests a shader that draws particles whose size and colour blend from a start to an end value.
 * Interpolate is called directly to check the numbers, while the drawing tests read the layer's
 * calls. The particle data reaches the shader through its record and is changed in place between
 * draws.
 */
#include "3d/render/shaders/stylised/particle_shader.h"

#include <gtest/gtest.h>

#include "3d/render/shaders/stylised/stylised_fixture.h"

namespace ruvi {
namespace {

class ParticleShader : public StylisedTest {
 protected:
  void SetUp() override {
    StylisedTest::SetUp();
    shader_->SetSceneGraph(graph_.get());
    data_->SetParticleData(&particlesPtr_);
    // Ages 0, 5 and 10 of a lifetime of 10; squared speeds 1, 4 and 9.
    records_ = {{0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 2, 0, 5}, {2, 0, 0, 0, 0, 3, 10}};
    // The data points into the vector's own storage, so records_ must not grow after this without
    // setting the pointer again.
    particles_.particles = records_.data();
    particles_.count = 3;
    addLight(QLXLightType::Ambient, {1, 1, 1, 1});
  }
  Ref<CQLXShaderParticle> shader_ = makeRef<CQLXShaderParticle>();
  std::vector<QLXParticleRecord> records_;
  QLXParticleData particles_;
  const QLXParticleData* particlesPtr_ = &particles_;
};

TEST_F(ParticleShader, SizesAndColoursGoFromStartToEndByAgeOrBySpeed) {
  particles_.sizeStart = 2, particles_.sizeEnd = 4;
  particles_.colorEnd = {0, 1, 1, 0};
  std::vector<float> sizes, colours;
  CQLXShaderParticle::Interpolate(particles_, &sizes, &colours);
  // Age over lifetime gives 0, 0.5 and 1, so the middle size is 2 + 0.5 * (4 - 2) = 3.
  EXPECT_EQ(sizes, (std::vector<float>{2, 3, 4}));
  EXPECT_EQ(colours, (std::vector<float>{1, 1, 1, 1, 0.5f, 1, 1, 0.5f, 0, 1, 1, 0}));

  // By speed: squared speeds 1, 4 and 9 lie at 0, 3/8 and 1 between the slowest and the fastest.
  particles_.tweenByAge = 0;
  CQLXShaderParticle::Interpolate(particles_, &sizes, &colours);
  // The middle particle lies at (4 - 1) / (9 - 1) = 3/8, so its size is 2 + 3/8 * 2 = 2.75.
  EXPECT_EQ(sizes, (std::vector<float>{2, 2.75f, 4}));
  // All alike, they keep the start values; equal ends give one value for all.
  for (QLXParticleRecord& r : records_) r.vx = 1, r.vy = r.vz = 0;
  CQLXShaderParticle::Interpolate(particles_, &sizes, &colours);
  EXPECT_EQ(sizes, (std::vector<float>{2, 2, 2}));
  particles_.sizeEnd = 2;
  particles_.colorEnd = particles_.colorStart;
  CQLXShaderParticle::Interpolate(particles_, &sizes, &colours);
  // The result is now one entry and not one per particle, so its reader has to go by the length
  // before indexing.
  EXPECT_EQ(sizes, std::vector<float>{2});
  EXPECT_EQ(colours, (std::vector<float>{1, 1, 1, 1}));
  // A lifetime of 0 keeps every particle at the start.
  particles_.tweenByAge = 1, particles_.lifetime = 0, particles_.sizeEnd = 8;
  CQLXShaderParticle::Interpolate(particles_, &sizes, &colours);
  // There are three entries again because the two ends differ, even though each particle stays at
  // the start.
  EXPECT_EQ(sizes, (std::vector<float>{2, 2, 2}));
}

TEST_F(ParticleShader, DrawsBlendedAndUntexturedWhenTheTextureIsMissing) {
  // No texture has this id, yet the draw goes on with the unit off and does not fail.
  particles_.texture = 7;
  auto next = makeRef<NoteShader>();
  shader_->SetNextShader(next.get());
  ASSERT_EQ(render(*shader_), qlx::kOk);
  EXPECT_TRUE(callsInOrder(layer_->calls(),
                           {"Disable TextureUnit 0", "SetTextureFunc 0 2", "Enable Transparency 0", "SetModelMatrix",
                            "DrawParticles 3 false true", "Disable TextureUnit 0", "Disable Transparency 0"}));
  EXPECT_EQ(next->renders, 1);

  // The default texture is entry 0; an empty system is still handed over.
  particles_.texture = 0;
  particles_.count = 0;
  particles_.faceCamera = 0;
  layer_->clearCalls();
  ASSERT_EQ(render(*shader_), qlx::kOk);
  // A count of 0 still reaches DrawParticles, and the last argument follows faceCamera, now false.
  EXPECT_TRUE(
      callsInOrder(layer_->calls(), {"Enable TextureUnit 0", "SetTextureFunc 0 2", "DrawParticles 0 false false"}));
}

TEST_F(ParticleShader, AFailedCheckStopsTheChain) {
  auto next = makeRef<NoteShader>();
  shader_->SetNextShader(next.get());
  shader_->SetShaderData(data_.get());
  // The null list of lights is refused before anything is handed on, so the next shader stays at 0
  // draws.
  EXPECT_EQ(shader_->Render(layer_.get(), 0, nullptr, view_.get()), qlx::kNullPointer);
  EXPECT_EQ(next->renders, 0);
  // A disabled shader passes straight on without those checks, so the same null list, and a null
  // view, do no harm.
  shader_->SetEnabled(false);
  EXPECT_EQ(shader_->Render(layer_.get(), 0, nullptr, nullptr), qlx::kOk);
  EXPECT_EQ(next->renders, 1);
}

}  // namespace
}  // namespace ruvi
