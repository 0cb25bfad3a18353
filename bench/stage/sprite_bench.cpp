// A frame of 1000 moving 64 x 64 alpha sprites on a 1024 x 768 stage, stepped and composed. It runs turn about with
// pixman doing the same frame: it steps its own frame counter, erases the stage to its colour and composes the
// sprites at their new places. The time shown is ours, and `vs_pixman` is the ratio of the two.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>

#include "support/pixels.h"
#include "support/sprite_stage.h"

namespace ruvi {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSide = 64;
constexpr int kFrames = 50;

GfxPoint placeOf(int index, int frame) {
  return {(index * 197 + frame * 3) % (kWidth - kSide), (index * 389 + frame * 2) % (kHeight - kSide)};
}

void thousandSprites(benchmark::State& state) {
  SpriteStage movie(kWidth, kHeight, kWhiteColor);
  const Ref<Pixmap> art = randomPixmap(kFormatArgb32, kSide, kSide, 1);
  movie.addBitmap(1, art);
  movie.play(buildScore(kFrames, [](int number, FrameBuffer& frame) {
    for (int index = 0; index < kMaxSpriteChannels; ++index) {
      frame[recordOfSprite(index)] = spriteAt(1, placeOf(index, number));
    }
  }));
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, art->row32(0), art->rowBytes);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
  const pixman_color_t white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  const pixman_rectangle16_t stage{0, 0, kWidth, kHeight};
  int peerFrame = 0;

  using Clock = std::chrono::steady_clock;
  std::chrono::duration<double> ours{}, theirs{};
  for (auto _ : state) {
    const auto start = Clock::now();
    movie.step();
    const auto composed = Clock::now();
    peerFrame = peerFrame % kFrames + 1;
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, to, &white, 1, &stage);
    for (int index = 0; index < kMaxSpriteChannels; ++index) {
      const GfxPoint at = placeOf(index, peerFrame);
      pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, to, 0, 0, 0, 0, at.x, at.y, kSide, kSide);
    }
    theirs += Clock::now() - composed;
    ours += composed - start;
    state.SetIterationTime(std::chrono::duration<double>(composed - start).count());
  }
  state.counters["vs_pixman"] = ours / theirs;
  for (pixman_image_t* image : {from, to}) pixman_image_unref(image);
}
BENCHMARK(thousandSprites)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
