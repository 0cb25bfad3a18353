// The layer drawing into the stage's own window, in the context that the stage's presenter draws with.
#include <gtest/gtest.h>

#include <cstring>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/gles/gles_layer.h"
#include "platform/window/gl_view.h"

namespace ruvi {
namespace {

// Window, layer and presented images share this side, so a pixel read back from the view can be
// compared with the uploaded image one to one.
constexpr int32_t kSize = 32;

Frame stageImage(uint32_t pixel) {
  return {kSize, kSize, std::vector<uint32_t>(static_cast<size_t>(kSize) * kSize, pixel)};
}

// The presenter draws first and the layer is created afterwards in the same context, so each test
// begins on a stage that already shows 0xFF204060 and any pixel the layer leaves alone keeps that
// colour.
class GlesStage : public ::testing::Test {
 protected:
  void SetUp() override {
    view_ = GlView::open({0, 0, kSize, kSize}, "stage");
    // Skipping here keeps the test body from running, but TearDown still runs, with both members
    // null, which reset accepts.
    if (!view_) GTEST_SKIP() << "no OpenGL ES window";
    view_->upload(stageImage(0xFF204060), {0, 0, kSize, kSize});
    view_->draw();
    layer_ = CQLXRenderLayerOpenGL::Create();
    QLXRenderLayerInit init;
    init.windowKind = 4;
    init.bottom = init.right = kSize;
    ASSERT_EQ(layer_->Initialize(view_.get(), &init), qlx::kOk);
    layer_->SetWindowRect(0, 0, kSize, kSize, false);
  }
  void TearDown() override {
    // The layer goes first because it draws into the view's window and context, which must outlive
    // it.
    layer_.reset();
    view_.reset();
  }

  std::unique_ptr<GlView> view_;
  Ref<CQLXRenderLayerOpenGL> layer_;
};

// A square from -1 to 1 at z = -2, facing the eye. With a field of view of 90 degrees the visible
// half width at depth 2 is 2, so it fills the middle half of the viewport: for the 16 pixel
// viewport at 8, pixels 12 to 20, which hold the sampled centre 16.
std::unique_ptr<QLXMeshInterleaved> litSquare() {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  EXPECT_EQ(mesh->Allocate(vertex::kPositions | vertex::kNormals | vertex::withLayers(0, 1), 4, 2), qlx::kOk);
  const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (uint32_t v = 0; v < 4; ++v) {
    uint8_t* at = mesh->GetVertexData() + v * mesh->GetVertexSize();
    const float position[3] = {corners[v][0], corners[v][1], -2}, normal[3] = {0, 0, 1};
    std::memcpy(at + mesh->GetElementOffsets().position, position, 12);
    std::memcpy(at + mesh->GetElementOffsets().normal, normal, 12);
  }
  // Both triangles run counter-clockwise as seen from the eye, so culling treats them alike.
  const uint16_t faces[6] = {0, 1, 2, 2, 1, 3};
  mesh->SetFaceIndices(faces, 6);
  return mesh;
}

// A viewport in the stage's top-left quarter lands there, although the hardware counts rows from the bottom.
TEST_F(GlesStage, PlacesTheViewportOnTheStageWithRowsFromTheTop) {
  ASSERT_EQ(layer_->SetViewport(0, 0, kSize / 2, kSize / 2), qlx::kOk);
  const float red[] = {1, 0, 0, 1};
  layer_->SetClearValue(kQlxColorBuffer, red);
  layer_->Clear(kQlxColorBuffer);
  // The presenter reads once the layer has handed the context back.
  layer_->RestoreSharedState();
  const Frame frame = view_->read();
  // The viewport covers pixels 0 to 15 on both axes. Samples at 15 and 17 on either side of the
  // edge catch a wrong offset, and the one at row 17 catches a quarter counted from the bottom.
  EXPECT_EQ(frame.at(2, 2), 0xFFFF0000u);
  EXPECT_EQ(frame.at(kSize / 2 - 1, kSize / 2 - 1), 0xFFFF0000u);
  EXPECT_EQ(frame.at(kSize / 2 + 1, 2), 0xFF204060u);
  EXPECT_EQ(frame.at(2, kSize / 2 + 1), 0xFF204060u);
}

// After a frame with lighting, depth, blending, culling, scissor and texture units the presenter draws the
// stage exactly; the next 3D frame finds its own state again.
TEST_F(GlesStage, HandsTheContextBackToThePresenterAndTakesItsStateBack) {
  layer_->SetClipNearFar(1, 100);
  layer_->SetProjection(90);
  ASSERT_EQ(layer_->SetViewport(8, 8, 16, 16), qlx::kOk);
  const float black[] = {0, 0, 0, 1};
  layer_->SetClearValue(kQlxColorBuffer, black);
  layer_->Clear(kQlxColorBuffer | kQlxDepthBuffer);
  layer_->Enable(QLXFeature::DepthTest, 0);
  layer_->Enable(QLXFeature::Culling, 0);
  layer_->Enable(QLXFeature::Transparency, 0);
  layer_->Enable(QLXFeature::Light, 0);
  // The light shines along the square's normal and ambient is black, so the diffuse term alone has
  // to bring the surface to full white.
  const std::array<float, 4> towards{0, 0, 1, 0}, white{1, 1, 1, 1}, none{0, 0, 0, 1};
  layer_->SetLightPosition(0, &towards);
  layer_->SetGlobalAmbient(&none);
  layer_->SetMaterial(gl_enum::kAmbient, &none);
  layer_->SetMaterial(gl_enum::kDiffuse, &white);
  uint32_t texture = 0;
  layer_->GenerateTextureId(&texture);
  // With white texels the expected colour does not depend on where in the texture a pixel samples.
  const uint8_t texels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  QLXTextureImage image;
  image.width = image.height = 2;
  image.sourceFlag = 1;
  image.data = texels;
  layer_->SetTextureData(texture, image);
  // Using a second unit leaves state beyond unit 0 that must not reach the presenter.
  for (uint32_t unit : {0u, 1u}) {
    layer_->SetActiveTexture(unit, texture);
    layer_->Enable(QLXFeature::TextureUnit, unit);
  }
  auto mesh = litSquare();
  ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  EXPECT_EQ(view_->read().at(kSize / 2, kSize / 2), 0xFFFFFFFFu);
  ASSERT_EQ(layer_->RestoreSharedState(), qlx::kOk);

  view_->upload(stageImage(0xFF336699), {0, 0, kSize, kSize});
  view_->draw();
  const Frame presented = view_->read();
  // Comparing the whole image matters: a scissor left behind would confine the new picture to 16
  // by 16 pixels, which a sample at the centre would miss.
  EXPECT_EQ(presented.pixels, stageImage(0xFF336699).pixels);

  ASSERT_EQ(layer_->MakeCurrent(), qlx::kOk);
  // Depth alone is cleared, so the square is not tested against its earlier self and the presented
  // colours stay around the viewport.
  layer_->Clear(kQlxDepthBuffer);
  ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  const Frame again = view_->read();
  EXPECT_EQ(again.at(kSize / 2, kSize / 2), 0xFFFFFFFFu);
  EXPECT_EQ(again.at(2, 2), 0xFF336699u);  // outside the viewport's scissor
}

}  // namespace
}  // namespace ruvi
