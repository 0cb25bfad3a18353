// The render device of a 3D sprite as the script layer drives it: the settings it keeps without an engine device and
// hands to a new one, when it asks for a new device, and what rendering off the screen gives on OpenGL ES.
#include <SDL.h>
#include <gtest/gtest.h>
#include <utility>

#include "3d/scene/views/view.h"
#include "3d/script/device/render_device.h"
#include "3d/script/member/world_asset.h"
#include "3d/script/renderer/renderer_services.h"
#include "support/world_fixture.h"

namespace ruvi {
namespace {

using SpriteRenderDevice = testing_world::MemberWorld;

TEST_F(SpriteRenderDevice, KeepsItsSettingsUntilThereIsADeviceAndHandsThemOn) {
  CZun3dDevice device(asset->callback());
  float rate = 0;
  uint64_t use = 7;
  EXPECT_EQ(device.getTargetFrameRate(rate), kOk);
  EXPECT_EQ(rate, 30.0f);
  EXPECT_EQ(device.getUseTargetFrameRate(use), kOk);
  EXPECT_EQ(use, 0u);
  EXPECT_EQ(device.setCamera(nullptr), kErr3dDeviceNotReady);
  EXPECT_EQ(device.renderFrame(10, 10), kErr3dDeviceNotReady);

  EXPECT_EQ(device.setTargetFrameRate(12.5f), kOk);
  EXPECT_EQ(device.setUseTargetFrameRate(1), kOk);
  EXPECT_EQ(device.createDevice(false), kOk);
  EXPECT_EQ(device.getTargetFrameRate(rate), kOk);
  EXPECT_EQ(rate, 12.5f);
  EXPECT_EQ(device.getUseTargetFrameRate(use), kOk);
  EXPECT_EQ(use, 1u);
  // A device without its surface has no render layer to draw with.
  EXPECT_TRUE(failed(device.renderFrame(10, 10)));
}

TEST_F(SpriteRenderDevice, TakesOnlyTheSettingsItKnows) {
  CZun3dDevice device(asset->callback());
  device.setDepthBufferDepth(24);
  device.setDepthBufferDepth(12);
  EXPECT_EQ(device.depthBufferDepthCode(), 3u);
  device.setTextureRenderFormat(5);
  device.setTextureRenderFormat(6);
  EXPECT_EQ(device.textureRenderFormat(), 5u);
  // Renderer 2 is never taken; 0 is the services' default.
  ASSERT_EQ(InitializeRenderer(), qlx::kOk);
  device.setRenderer(2);
  EXPECT_EQ(device.renderer(), rendererSettings().active);
  device.setRenderer(0);
  EXPECT_EQ(device.renderer(), rendererSettings().defaultRenderer);
  const struct { uint32_t given, kept; } kModes[] = {{3, 3}, {11, 11}, {12, 0}, {0, 0}};
  for (const auto& [given, kept] : kModes) {
    device.setAntiAliasingMode(given);
    EXPECT_EQ(device.antiAliasingMode(), kept) << given;
  }
}

// A changed antialiasing setting needs a new device; turning it on raises a low mode to 7.
TEST_F(SpriteRenderDevice, AsksForANewDeviceWhenItsSettingsChange) {
  ASSERT_EQ(InitializeRenderer(), qlx::kOk);
  RendererSettings& settings = rendererSettings();
  const bool capable = settings.antiAliasingCapable;
  settings.antiAliasingCapable = true;
  CZun3dDevice device(asset->callback());
  ASSERT_EQ(device.createDevice(false), kOk);
  EXPECT_FALSE(device.checkSettings());
  device.setAntiAliasingMode(3);
  device.createDevice(false);
  device.setAntiAliasingEnabled(1);
  EXPECT_TRUE(device.antiAliasingEnabled());
  EXPECT_EQ(device.antiAliasingMode(), 7u);
  EXPECT_TRUE(device.checkSettings());
  EXPECT_FALSE(device.ready());
  settings.antiAliasingCapable = false;
  device.createDevice(false);
  device.setAntiAliasingEnabled(0);
  device.createDevice(false);
  device.setAntiAliasingEnabled(1);
  EXPECT_FALSE(device.antiAliasingEnabled()) << "not without support";
  settings.antiAliasingCapable = capable;
}

// The renderer in use, where a new probe found it missing, is one the device cannot take: it asks for no new device,
// where it asked at every check and so at every frame.
TEST_F(SpriteRenderDevice, AsksForNoNewDeviceForARendererItCannotTake) {
  ASSERT_EQ(InitializeRenderer(), qlx::kOk);
  RendererSettings& settings = rendererSettings();
  const RendererSettings kept = settings;
  // As a probe that found OpenGL in use leaves them, whichever test probed first and whether a stage is shown.
  settings.active = 1;
  settings.present[1] = settings.probed[1] = true;
  ASSERT_EQ(GetRenderer(), 1u);
  settings.usable[1] = false;
  CZun3dDevice device(asset->callback());
  ASSERT_EQ(device.createDevice(false), kOk);
  EXPECT_FALSE(device.checkSettings());
  EXPECT_TRUE(device.ready());
  settings = kept;
}

TEST_F(SpriteRenderDevice, GivesAVoidImageOfACameraAndLeavesItsViewport) {
  CZun3dDevice device(asset->callback());
  ASSERT_EQ(device.createDevice(false), kOk);
  const Ref<CQLXView> camera = asset->World()->DefaultView();
  ASSERT_TRUE(camera);
  camera->SetViewportOrigin(5, 6);
  camera->SetViewportSize(70, 80);
  ScriptValue image = 3;
  EXPECT_EQ(device.renderViewToImage(camera.get(), 32, 32, &image), kOk);
  EXPECT_TRUE(image.isVoid());
  float x = 0, y = 0, width = 0, height = 0;
  camera->GetViewportOrigin(&x, &y);
  camera->GetViewportSizeF(&width, &height);
  EXPECT_EQ(std::vector<float>({x, y, width, height}), std::vector<float>({5, 6, 70, 80}));
  EXPECT_EQ(device.renderViewToTexture(camera.get(), nullptr, nullptr), kErr3dNoRenderTarget);
}

// Textures that set no format of their own are drawn in the settings' texture render format, 5:5:5:1 unless a
// script chose another, on the layer of the first frame and on the next device's once the setting changes.
TEST_F(SpriteRenderDevice, HandsTheTextureRenderFormatToItsRenderLayer) {
  ASSERT_EQ(InitializeRenderer(), qlx::kOk);
  CZun3dDevice device(asset->callback());
  ASSERT_EQ(device.createDevice(true), kOk);
  ASSERT_EQ(device.setCamera(asset->World()->DefaultView().get()), kOk);
  if (failed(device.renderFrame(16, 16))) GTEST_SKIP() << "no OpenGL ES context";
  EXPECT_EQ(device.frame().DefaultTextureFormat(), 3u);
  RendererSettings& settings = rendererSettings();
  const uint32_t kept = settings.textureRenderFormat;
  settings.textureRenderFormat = 5;
  EXPECT_TRUE(device.checkSettings());
  ASSERT_EQ(device.createDevice(true), kOk);
  ASSERT_EQ(device.setCamera(asset->World()->DefaultView().get()), kOk);
  ASSERT_EQ(device.renderFrame(16, 16), kOk);
  EXPECT_EQ(device.frame().DefaultTextureFormat(), 5u);
  settings.textureRenderFormat = kept;
}

// A device made before the renderers are probed, as a sprite's is when it is made, draws off the screen in 5:5:5:1
// too, where it took eight bits until its first frame.
TEST_F(SpriteRenderDevice, TakesTheDefaultTextureRenderFormatBeforeTheRenderersAreKnown) {
  RendererSettings& settings = rendererSettings();
  const bool initialised = std::exchange(settings.initialised, false);
  CZun3dDevice device(asset->callback());
  EXPECT_EQ(device.createDevice(false), kOk);
  EXPECT_EQ(device.textureRenderFormat(), kDefaultTextureRenderFormat);
  EXPECT_EQ(device.frame().DefaultTextureFormat(), kDefaultTextureRenderFormat);
  settings.initialised = initialised;
}

// A render layer that cannot start in the window leaves the sprite to its read-back frame only until its device is
// made anew, as when the sprite's window changes: then the window is tried again.
TEST(WorldRenderer, TriesTheWindowAgainOnceItsDeviceIsMadeAnew) {
  SDL_GL_MakeCurrent(nullptr, nullptr);  // no window's context to draw in
  CZun3dWorldRenderer renderer;
  const auto view = makeRef<CQLXView>();
  EXPECT_TRUE(qlxFailed(renderer.RenderInWindow(*view, {0, 0, 10, 10}, {20, 20}, false)));
  EXPECT_FALSE(renderer.CanRenderInWindow());
  EXPECT_EQ(renderer.RenderInWindow(*view, {0, 0, 10, 10}, {20, 20}, false), qlx::kNotSupported);
  renderer.ResetDevice();
  EXPECT_TRUE(renderer.CanRenderInWindow());
}

}  // namespace
}  // namespace ruvi
