// The device drawing a view into a render-target texture on the processor's rasteriser, and reading it back.
#include "3d/render/device/device.h"
#include "3d/render/gles/gles_fixture.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/scene_fixture.h"

namespace ruvi {
namespace {

using GlesDevicePixels = GlesLayerTest;

TEST_F(GlesDevicePixels, RendersTheViewsIntoATextureAndReadsItBack) {
  auto world = testing_scene::makeWorld();
  auto root = testing_scene::worldRoot(world.get());
  auto view = testing_scene::addNode<CQLXView>(world.get(), "Camera", root.get());
  view->SetSceneRoot(root.get());
  view->SetViewportSize(kSide, kSide);
  const float green[4] = {0, 1, 0, 1};
  ASSERT_EQ(view->SetClearValue(clearvalue::kColor, green), qlx::kOk);

  auto target = makeRef<CQLXTextureObject>();
  const uint8_t renderTarget = texture_source_kind::kRenderTarget;
  // An attribute is passed as its key, the size of the value in bytes and a pointer to it: 1 for
  // the kind, 4 for the width and the height.
  target->SetAttribute(texture_key::kSource, 1, &renderTarget);
  const uint32_t side = kSide;
  target->SetAttribute(texture_key::kWidth, 4, &side);
  target->SetAttribute(texture_key::kHeight, 4, &side);

  auto device = makeRef<CQLXDevice>();
  ASSERT_EQ(device->SetRenderLayer(layer_.get()), qlx::kOk);
  device->SetView(view.get());
  ASSERT_EQ(device->BeginFrame(), qlx::kOk);
  // Four bytes for each pixel of the square target; the size goes along with the pointer so that
  // the device knows how much room there is.
  std::vector<uint8_t> pixels(kSide * kSide * 4);
  ASSERT_EQ(device->RenderToTexture(target.get(), pixels.data(), static_cast<uint32_t>(pixels.size())), qlx::kOk);
  EXPECT_NE(target->GetTextureId(), 0u);
  // The scene holds no model, so the clear colour alone must fill the target. Two opposite corners
  // and one pixel inside would show a viewport that covers just part of it.
  for (const auto& [x, y] : {std::pair{0u, 0u}, {kSide - 1, kSide - 1}, {7u, 9u}}) {
    const Rgba seen = at(pixels, x, y);
    EXPECT_EQ(seen.r, 0);
    EXPECT_EQ(seen.g, 255);
    EXPECT_EQ(seen.b, 0);
  }
  EXPECT_EQ(device->EndFrame(), qlx::kOk);
  // Once the frame has ended, the call answers kNotInitialised, even though its texture is null as
  // well.
  EXPECT_EQ(device->RenderToTexture(nullptr, nullptr, 0), qlx::kNotInitialised);
}

TEST_F(GlesDevicePixels, RendersACubeFaceWithTheViewsTurnedAndLeavesThemAsTheyWere) {
  auto world = testing_scene::makeWorld();
  auto root = testing_scene::worldRoot(world.get());
  auto view = testing_scene::addNode<CQLXView>(world.get(), "Camera", root.get());
  view->SetSceneRoot(root.get());
  // A quarter turn about z with an offset of (3, -2, 5). With an identity matrix, a view that was
  // reset rather than restored would go unnoticed.
  const QLXSGMatrix placed(std::array<float, 16>{0, -1, 0, 3, 1, 0, 0, -2, 0, 0, 1, 5, 0, 0, 0, 1});
  view->SetLocalMatrix(&placed);
  auto cube = makeRef<CQLXTextureObject>();
  const uint8_t cubeTarget = texture_source_kind::kCubeRenderTarget;
  cube->SetAttribute(texture_key::kSource, 1, &cubeTarget);
  auto device = makeRef<CQLXDevice>();
  device->SetRenderLayer(layer_.get());
  device->SetView(view.get());
  device->BeginFrame();
  // The matrix is read back after each face, so a turn left behind by one is caught before the
  // next face is drawn.
  for (const uint32_t face : {0u, 2u, 5u}) {
    device->RenderToCubeFace(cube.get(), face, nullptr, 0);
    QLXSGMatrix after;
    view->GetLocalMatrix(&after);
    EXPECT_EQ(after.toMatrix4x4(), placed.toMatrix4x4()) << face;
  }
  // A texture that was given no source kind is refused. The temporary reference lives until the
  // call has returned, so the raw pointer stays valid for it.
  EXPECT_EQ(device->RenderToCubeFace(makeRef<CQLXTextureObject>().get(), 0, nullptr, 0), qlx::kTextureNotRenderTarget);
}

}  // namespace
}  // namespace ruvi
