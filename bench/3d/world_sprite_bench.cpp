// A 3D sprite's frame of a lit plane, 400 by 300 pixels on a 640 by 480 stage, drawn straight into the window's frame
// over the stage's picture, turn about with the same frame drawn in a hidden context, read back and uploaded into the
// window's picture as the sprite's pixels; the time shown is the straight frame's and `vs_read_back` the ratio of
// the two. Each frame ends with the window's frame drawn, and the two must leave the same picture. And the picture a
// sprite straight to the stage holds when its updates are suspended: the same frame read back over two colours,
// turn about with one frame read back.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "3d/script/actor/world_renderer.h"
#include "peer_timing.h"
#include "platform/window/gl_calls.h"
#include "platform/window/window.h"
#include "support/world_fixture.h"

namespace ruvi {
namespace {

constexpr GfxRect kStage = {0, 0, 640, 480};
constexpr GfxRect kSprite = {120, 90, 520, 390};

// Draws the world through a renderer of its own, as a sprite straight to the stage does.
class StraightSprite final : public WindowGlLayer {
 public:
  explicit StraightSprite(QLXView& view) : view_(view) {}
  void drawInWindow(const GfxRect& area, GfxPoint windowSize) override {
    renderer_.RenderInWindow(view_, area, windowSize, false);
  }
  void windowContextEnds() override { renderer_.LeaveWindow(); }

 private:
  QLXView& view_;
  CZun3dWorldRenderer renderer_;
};

// Has a headless window show every frame, as a window on a screen does.
class NoLayer final : public WindowGlLayer {
 public:
  void drawInWindow(const GfxRect&, GfxPoint) override {}
  void windowContextEnds() override {}
};

Surface surfaceOf(std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
  return {reinterpret_cast<uint8_t*>(pixels.data()), static_cast<ptrdiff_t>(width) * 4, width, height, 32};
}

void spriteFrameStraightToTheWindow(benchmark::State& state) {
  Window window(kStage);
  window.setVisible(true);
  std::vector<uint32_t> stage(static_cast<size_t>(kStage.width()) * kStage.height(), 0xFFFFFFFF);
  window.update(surfaceOf(stage, kStage.width(), kStage.height()), kStage);
  const Ref<CZun3dWorldEngine> world = testing_world::litPlane(120);
  const Ref<CQLXView> view = world->DefaultView();
  if (!view) return state.SkipWithError("no default view");
  StraightSprite straight(*view);
  NoLayer none;
  CZun3dWorldRenderer hidden;
  if (!window.drawWithGl(none, {})) return state.SkipWithError("no OpenGL ES window");
  using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
  const auto readPixels = reinterpret_cast<ReadPixels>(gl_GetEntryPoint("glReadPixels"));
  const auto finish = [&] {
    uint32_t pixel = 0;
    readPixels(0, 0, 1, 1, 0x1908, 0x1401, &pixel);  // RGBA, unsigned bytes
  };

  const auto ourFrame = [&] {
    window.drawWithGl(straight, kSprite);
    window.present();
    finish();
  };
  const auto readBackFrame = [&] {
    hidden.Render(*view, kSprite.width(), kSprite.height());
    std::vector<uint32_t> pixels = hidden.pixels();
    const Surface sprite = surfaceOf(pixels, hidden.width(), hidden.height());
    // The window takes the sprite's rows where the stage's image would hold them.
    for (int32_t y = 0; y < sprite.height; ++y) {
      std::copy_n(reinterpret_cast<const uint32_t*>(sprite.row(y)), sprite.width,
                  &stage[static_cast<size_t>(kSprite.top + y) * kStage.width() + kSprite.left]);
    }
    window.update(surfaceOf(stage, kStage.width(), kStage.height()), kSprite);
    window.drawWithGl(none, {});
    window.present();
    finish();
  };
  PeerTiming timing(state);
  for (auto _ : state) {
    timing.time(ourFrame, readBackFrame);
  }
  timing.report("vs_read_back");
  ourFrame();
  const Frame straightPicture = window.readBack();
  window.removeGlLayer(straight);
  readBackFrame();
  if (window.readBack().pixels != straightPicture.pixels) state.SkipWithError("the two frames differ");
}
BENCHMARK(spriteFrameStraightToTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void heldFrameReadBackOverTwoColours(benchmark::State& state) {
  const Ref<CZun3dWorldEngine> world = testing_world::litPlane(120);
  const Ref<CQLXView> view = world->DefaultView();
  if (!view) return state.SkipWithError("no default view");
  CZun3dWorldRenderer hidden;
  static constexpr std::array<float, 3> kBlack{0, 0, 0}, kGrey{0.5f, 0.5f, 0.5f};
  const int32_t width = kSprite.width(), height = kSprite.height();
  if (qlxFailed(hidden.Render(*view, width, height))) return state.SkipWithError("no OpenGL ES context");
  const auto held = [&] {
    hidden.Render(*view, width, height, &kBlack);
    hidden.Render(*view, width, height, &kGrey);
  };
  const auto once = [&] { hidden.Render(*view, width, height); };
  AlternateTiming timing(state);
  for (auto _ : state) {
    timing.time(held, once);
  }
  timing.report("vs_one_read_back");
}
BENCHMARK(heldFrameReadBackOverTwoColours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace ruvi
