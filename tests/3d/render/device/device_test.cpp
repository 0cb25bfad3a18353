/*
 * Drives the render device against a layer that records its calls as text, so that the order of
 * calls can be compared as strings. A device is given its layer and view first, and then takes
 * BeginFrame, Render and EndFrame for each frame. The recorded calls are cleared before a step
 * whose calls are to be compared or counted. The level-of-detail scale is shared by the whole
 * process and outlives the device that set it, so the pacing test carries the last value from one
 * device to the next.
 */
#include <gtest/gtest.h>

#include "3d/render/defaults/render_factory.h"
#include "3d/render/device/device.h"
#include "3d/render/recording/recording_layer.h"
#include "3d/scene/scene_fixture.h"

namespace ruvi {
namespace {

using testing_scene::addNode;
using testing_scene::makeWorld;
using testing_scene::worldRoot;

// Drops the calls that Initialize recorded, so a test's list starts with what the device itself
// does.
Ref<CQLXRecordingRenderLayer> initialisedLayer() {
  auto layer = CQLXRecordingRenderLayer::Create();
  QLXRenderLayerInit init;
  EXPECT_EQ(layer->Initialize(layer.get(), &init), qlx::kOk);
  layer->clearCalls();
  return layer;
}

TEST(RenderDevice, WithoutALayerOnlyKeepsItsSettings) {
  auto device = makeRef<CQLXDevice>();
  EXPECT_EQ(device->BeginFrame(), qlx::kNotInitialised);
  EXPECT_FALSE(device->drawnThisFrame());
  EXPECT_EQ(device->EndFrame(), qlx::kNotInitialised);
  // A null view is an empty chain and succeeds even without a layer, while asking for the viewport
  // position fails.
  EXPECT_EQ(device->RenderViews(nullptr), qlx::kOk);
  float x = 0, y = 0;
  EXPECT_EQ(device->GetViewportPosition(&x, &y), qlx::kNullPointer);
  EXPECT_EQ(device->SetPixelAspectRatio(0), qlx::kOutOfRange);
  EXPECT_EQ(device->SetPixelAspectRatio(-1), qlx::kOutOfRange);
  float rate = 0;
  device->GetTargetFrameRate(&rate);
  EXPECT_EQ(rate, 30.0f);
}

TEST(RenderDevice, StartsEachFrameOnItsLayerAndSetsAWideViewportWithoutAView) {
  auto layer = initialisedLayer();
  auto device = makeRef<CQLXDevice>();
  ASSERT_EQ(device->SetRenderLayer(layer.get()), qlx::kOk);
  // The whole list is compared, so a state call added, dropped or moved in SetRenderLayer makes
  // this fail.
  EXPECT_EQ(layer->calls(),
            (std::vector<std::string>{"MakeCurrent", "SetCullMode 0x405", "Enable Culling 0", "Enable DepthTest 0",
                                      "Enable TextureUnit 0", "Enable Lighting 0"}));
  layer->clearCalls();
  device->SetPixelAspectRatio(2);
  ASSERT_EQ(device->BeginFrame(), qlx::kOk);
  EXPECT_EQ(device->EndFrame(), qlx::kOk);
  // The layer is made current before anything is set on it. With no view to place a viewport, the
  // device sets one of 100000 by 100000 from the origin.
  EXPECT_EQ(layer->calls(),
            (std::vector<std::string>{"MakeCurrent", "SetPixelAspectRatio 2", "SetViewport 0 0 100000 100000"}));
}

TEST(RenderDevice, PacesTheLevelOfDetailAgainstTheTargetFrameRate) {
  uint32_t now = 0;
  // The clock is handed in and reads now by reference, so the test moves time by changing the
  // variable. It is declared before the device and therefore outlives it.
  auto device = makeRef<CQLXDevice>([&] { return now; });
  auto layer = initialisedLayer();
  device->SetRenderLayer(layer.get());
  auto world = makeWorld();
  auto view = addNode<CQLXView>(world.get(), "Camera", worldRoot(world.get()).get());
  device->SetView(view.get());
  // Pacing off: the scale is 1.
  device->BeginFrame();
  EXPECT_EQ(qlxLevelOfDetailScale(), 1.0f);

  device->SetUseTargetFrameRate(1);
  // The measured rate is the samples so far over the time since the oldest: behind the goal by 9 or more gives
  // a tenth, behind by d gives 1 / (d + 1), ahead by d gives d + 1.
  struct Case {
    uint32_t step;
    int frames;
    float target;
    // Times are in milliseconds. One sample over 100 is 10 a second, 20 behind 30, which gives
    // 0.1; two over 80 is 25, 5 behind, which gives 1/6; two over 50 is 40, 10 ahead, which gives
    // 11; two over 100 is 20, exactly the goal, which gives 1.
    float scale;
  } cases[] = {{100, 2, 30, 0.1f}, {40, 3, 30, 1.0f / 6}, {25, 3, 30, 11.0f}, {50, 3, 20, 1.0f}};
  float before = qlxLevelOfDetailScale();
  for (const Case& pace : cases) {
    // A new device starts with no samples, so the frames of one case don't enter the rate of the
    // next.
    device = makeRef<CQLXDevice>([&] { return now; });
    device->SetRenderLayer(layer.get());
    device->SetView(view.get());
    device->SetUseTargetFrameRate(1);
    device->SetTargetFrameRate(pace.target);
    // The first frame has no samples to measure: the scale stays.
    device->BeginFrame();
    EXPECT_EQ(qlxLevelOfDetailScale(), before);
    for (int frame = 1; frame < pace.frames; ++frame) {
      now += pace.step;
      device->BeginFrame();
    }
    EXPECT_FLOAT_EQ(qlxLevelOfDetailScale(), pace.scale) << pace.step;
    before = qlxLevelOfDetailScale();
  }
  float quality = 0;
  EXPECT_TRUE(qlxRenderFactory().GetFrameRateQuality(&quality));
  EXPECT_EQ(quality, before);

  // Goes on with the device of the last case, which has begun 3 frames. After 133 samples the
  // count stays at the ring's 128 places, and the position has wrapped to 133 - 128 = 5.
  for (int frame = 0; frame < 130; ++frame) {
    now += 10;
    device->BeginFrame();
  }
  EXPECT_EQ(device->sampleCount(), 128u);
  EXPECT_EQ(device->ringPosition(), (3 + 130) % 128u);
}

TEST(RenderDevice, RendersEveryViewOfTheChainAndAnswersZeroWhateverTheyDid) {
  auto world = makeWorld();
  auto root = worldRoot(world.get());
  auto first = addNode<CQLXView>(world.get(), "First", root.get());
  auto second = addNode<CQLXView>(world.get(), "Second", root.get());
  first->SetSceneRoot(root.get());
  second->SetSceneRoot(root.get());
  // The device is given the first view alone and reaches the second through this link.
  first->SetChainedView(second.get());
  auto layer = initialisedLayer();
  layer->SetWindowRect(0, 0, 64, 64, false);
  first->SetViewportSize(64, 64);
  auto device = makeRef<CQLXDevice>();
  device->SetRenderLayer(layer.get());
  device->SetView(first.get());
  ASSERT_EQ(device->BeginFrame(), qlx::kOk);
  layer->clearCalls();
  EXPECT_EQ(device->RenderViews(first.get()), qlx::kOk);
  // RenderViews has just drawn both views, so its calls are dropped and the counts of 2 below come
  // from Render.
  layer->clearCalls();
  EXPECT_EQ(device->Render(), qlx::kOk);
  EXPECT_TRUE(device->drawnThisFrame());
  // Each view places its viewport, clears and projects.
  EXPECT_EQ(layer->callsTo("SetViewport").size(), 2u);
  EXPECT_EQ(layer->callsTo("Clear").size(), 2u);
  EXPECT_EQ(layer->callsTo("SetProjection").size(), 2u);
  EXPECT_EQ(device->EndFrame(), qlx::kOk);

  // A view that cannot draw leaves the frame undrawn, and Render still answers 0.
  auto lost = makeRef<CQLXView>();
  device->SetView(lost.get());
  device->BeginFrame();
  EXPECT_EQ(device->RenderViews(lost.get()), qlx::kNullPointer);
  EXPECT_EQ(device->Render(), qlx::kOk);
  // The flag was true after the previous frame, so it has to be reset for each new one.
  EXPECT_FALSE(device->drawnThisFrame());
}

}  // namespace
}  // namespace ruvi
