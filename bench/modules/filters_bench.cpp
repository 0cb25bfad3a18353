// Bitmap filters over 1024 x 768 pixels, each run turn about with a peer doing like work: a box blur as a running
// sum over rows and then columns of the colours weighted by their alpha, whose cost stays with the size as ours
// should, and whose picture must be ours to within one; a shadow as that blur of the alpha, composited by pixman
// under the image; and a 3 x 3 convolution as pixman's convolution filter. The time shown is ours, and `vs_pixman` is
// the ratio of the two.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <span>
#include <vector>

#include "graphics/port/port.h"
#include "host/graphics/draw_targets.h"
#include "interfaces/module/bitmap_filter.h"
#include "modules/bitmapfilters/filters.h"
#include "platform/base/byte_writer.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

using namespace filters;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

template <class Work>
double secondsFor(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An image with a hole of transparency, so that the shadow has edges to follow.
Ref<Pixmap> picture() {
  Ref<Pixmap> pixmap = pix_NewPixmap(kFormatArgb32, {}, kWidth, kHeight);
  std::mt19937 random;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x > kWidth / 4 && x < 3 * kWidth / 4 && y > kHeight / 4 && y < 3 * kHeight / 4;
      pixmap->row32(y)[x] = inside ? 0xFF000000 | (random() & 0xFFFFFF) : 0;
    }
  }
  return pixmap;
}

// A box of `size` pixels a side over each channel of `channels` bytes a pixel, in place: a sum that slides along
// each row, then sums of rows that slide down the columns. Beyond the edges counts as zero.
void runningSumBlur(uint8_t* pixels, int width, int height, ptrdiff_t stride, int channels, int size) {
  const int before = size / 2, after = size - 1 - before;
  const int rowValues = width * channels;
  std::vector<uint32_t> row(static_cast<size_t>(rowValues));
  std::vector<uint32_t> across(static_cast<size_t>(rowValues) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = pixels + y * stride;
    uint32_t* sums = &across[static_cast<size_t>(y) * rowValues];
    for (int c = 0; c < channels; ++c) {
      uint32_t sum = 0;
      for (int x = 0; x < std::min(after, width); ++x) sum += line[x * channels + c];
      for (int x = 0; x < width; ++x) {
        if (x + after < width) sum += line[(x + after) * channels + c];
        sums[x * channels + c] = sum;
        if (x - before >= 0) sum -= line[(x - before) * channels + c];
      }
    }
  }
  const uint32_t area = static_cast<uint32_t>(size) * static_cast<uint32_t>(size);
  std::fill(row.begin(), row.end(), 0);
  for (int y = 0; y < std::min(after, height); ++y) {
    for (int i = 0; i < rowValues; ++i) row[i] += across[static_cast<size_t>(y) * rowValues + i];
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* line = pixels + y * stride;
    const uint32_t* adding = y + after < height ? &across[static_cast<size_t>(y + after) * rowValues] : nullptr;
    const uint32_t* leaving = y - before >= 0 ? &across[static_cast<size_t>(y - before) * rowValues] : nullptr;
    for (int i = 0; i < rowValues; ++i) {
      if (adding) row[i] += adding[i];
      line[i] = static_cast<uint8_t>(row[i] / area);
      if (leaving) row[i] -= leaving[i];
    }
  }
}

// Colours weighted by their alpha for the blur and taken back after it, as a blur of pixels with alpha must, so that
// a clear pixel's colour does not bleed into its neighbours. Opaque and clear pixels are left as they are.
void premultiply(Pixmap& pixmap) {
  for (int y = 0; y < pixmap.height; ++y) {
    for (uint32_t& pixel : std::span(pixmap.row32(y), static_cast<size_t>(pixmap.width))) {
      const uint32_t alpha = pixel >> 24;
      if (alpha == 255) continue;
      uint32_t weighted = pixel & 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8) weighted |= ((pixel >> shift & 0xFF) * alpha + 127) / 255 << shift;
      pixel = weighted;
    }
  }
}

void unpremultiply(Pixmap& pixmap) {
  for (int y = 0; y < pixmap.height; ++y) {
    for (uint32_t& pixel : std::span(pixmap.row32(y), static_cast<size_t>(pixmap.width))) {
      const uint32_t alpha = pixel >> 24;
      if (alpha == 0 || alpha == 255) continue;
      uint32_t colour = pixel & 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8) {
        colour |= std::min<uint32_t>(255, ((pixel >> shift & 0xFF) * 255 + alpha / 2) / alpha) << shift;
      }
      pixel = colour;
    }
  }
}

enum class Peer { Blur, Shadow, Convolution };

void filter(benchmark::State& state, const ZunID& classId, std::vector<std::pair<std::string_view, ScriptValue>> props,
            Peer peer) {
  AuthoringSession session;
  Ref<IZunBitmapFilter> instance;
  if (failed(reg_CreateInstance(classId, instance))) return state.SkipWithError("no filter");
  for (const auto& [name, value] : props) (void)instance->SetProp(sym_NameStoreFind(name), value);
  if (peer == Peer::Convolution) {
    // A 3 x 3 box as the stored record gives it: the matrix, then bias, divisor, alpha, colour, clamp, preserveAlpha.
    ByteWriter record;
    for (const uint32_t word : {0u, 3u, 3u}) record.u32(word);
    for (int i = 0; i < 9; ++i) record.f32(1);
    record.f32(0);
    record.f32(9);
    for (const uint32_t word : {0u, 0u, 1u, 1u}) record.u32(word);
    (void)instance->ReadParams(*makeRef<CMemStream>(record.data()));
  }
  const Ref<Pixmap> original = picture();
  GfxPort port(pix_Duplicate(original.get()), nullptr);
  const Ref<IZunMmGC> surface = host_NewGraphicsContext(plr_GetPortOffscreenTarget(port));
  const FilterRect object{1, {0, 0, kWidth, kHeight}};

  const Ref<Pixmap> peerCopy = pix_Duplicate(original.get());
  const Ref<Pixmap> peerOut = pix_NewPixmap(kFormatArgb32, {}, kWidth, kHeight);
  pixman_image_t* from =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, peerCopy->row32(0), peerCopy->rowBytes);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, peerOut->row32(0), peerOut->rowBytes);
  pixman_image_t* alpha = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, nullptr, 0);
  const pixman_color_t black{0, 0, 0, 0xFFFF};
  pixman_image_t* ink = pixman_image_create_solid_fill(&black);
  const auto size = static_cast<int>(state.range(0));
  if (peer == Peer::Convolution) {
    const pixman_fixed_t kernel[] = {
        pixman_int_to_fixed(3),          pixman_int_to_fixed(3),          pixman_double_to_fixed(1 / 9.0),
        pixman_double_to_fixed(1 / 9.0), pixman_double_to_fixed(1 / 9.0), pixman_double_to_fixed(1 / 9.0),
        pixman_double_to_fixed(1 / 9.0), pixman_double_to_fixed(1 / 9.0), pixman_double_to_fixed(1 / 9.0),
        pixman_double_to_fixed(1 / 9.0), pixman_double_to_fixed(1 / 9.0)};
    pixman_image_set_filter(from, PIXMAN_FILTER_CONVOLUTION, kernel, 11);
  }

  double ours = 0, theirs = 0;
  for (auto _ : state) {
    std::copy_n(original->base, original->byteSize(), port.pixmap()->base);
    const double seconds = secondsFor([&] { (void)instance->Apply(*surface, object); });
    state.SetIterationTime(seconds);
    ours += seconds;
    if (peer == Peer::Blur) std::copy_n(original->base, original->byteSize(), peerOut->base);  // the same picture
    theirs += secondsFor([&] {
      if (peer == Peer::Shadow) {
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, alpha, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        runningSumBlur(reinterpret_cast<uint8_t*>(pixman_image_get_data(alpha)), kWidth, kHeight,
                       pixman_image_get_stride(alpha), 1, size);
        pixman_image_composite32(PIXMAN_OP_SRC, ink, alpha, to, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, to, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
      } else if (peer == Peer::Blur) {
        premultiply(*peerOut);
        runningSumBlur(peerOut->base, kWidth, kHeight, peerOut->rowBytes, 4, size);
        unpremultiply(*peerOut);
      } else {
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
      }
    });
  }
  if (peer == Peer::Blur) {
    // The two must make the same picture, each colour weighted by its alpha as it shows over black, since a pixel
    // nearly clear keeps little of its colour's precision.
    const auto shown = [](uint32_t pixel, int shift) {
      const int alpha = static_cast<int>(pixel >> 24), value = static_cast<int>(pixel >> shift & 0xFF);
      return shift == 24 ? alpha : (value * alpha + 127) / 255;
    };
    int most = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        for (int shift = 0; shift < 32; shift += 8) {
          most =
              std::max(most, std::abs(shown(port.pixmap()->row32(y)[x], shift) - shown(peerOut->row32(y)[x], shift)));
        }
      }
    }
    if (most > 1) state.SkipWithError("the two blurs make different pictures");
  }
  state.counters["vs_pixman"] = ours / theirs;
  for (pixman_image_t* image : {from, to, alpha, ink}) pixman_image_unref(image);
}

void blur(benchmark::State& state) {
  const auto size = static_cast<int>(state.range(0));
  filter(state, kBlurFilterClassId, {{"blurX", size}, {"blurY", size}}, Peer::Blur);
}

void shadow(benchmark::State& state) {
  const auto size = static_cast<int>(state.range(0));
  filter(state, kDropShadowFilterClassId, {{"blurX", size}, {"blurY", size}}, Peer::Shadow);
}

void convolution(benchmark::State& state) { filter(state, kConvolutionFilterClassId, {}, Peer::Convolution); }

// The blur's own time stays while its size grows, as the running sum's does.
BENCHMARK(blur)->Arg(5)->Arg(15)->Arg(45)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(shadow)->Arg(5)->Arg(15)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(convolution)->Arg(3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
