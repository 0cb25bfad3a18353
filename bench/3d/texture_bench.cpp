// Building every mipmap level of a 1024 by 1024 texture on the processor, uploading it whole through the texture
// object onto a recording layer, and decoding PVRTC levels of 4 and 2 bits a pixel, counted in megapixels a
// second.
#include <benchmark/benchmark.h>

#include <vector>

#include "3d/render/recording/recording_layer.h"
#include "3d/render/textures/pvrtc.h"
#include "3d/render/textures/texture_object.h"
#include "3d/render/textures/texture_upload.h"

namespace ruvi {
namespace {

std::vector<uint8_t> pattern(size_t bytes) {
  std::vector<uint8_t> pixels(bytes);
  for (size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 10));
  return pixels;
}

void mipmapChain(benchmark::State& state) {
  const std::vector<uint8_t> source = pattern(1024 * 1024 * 4);
  std::vector<uint8_t> current, next;
  for (auto _ : state) {
    uint32_t width = 1024, height = 1024;
    const uint8_t* pixels = source.data();
    while (DownsampleHalf(pixels, upload_format::kBgra, &width, &height, &next) == qlx::kOk) {
      current.swap(next);
      pixels = current.data();
    }
    benchmark::DoNotOptimize(current.data());
  }
}
BENCHMARK(mipmapChain)->Unit(benchmark::kMillisecond);

// A source that hands out the same 1024 by 1024 map every time.
class FixedSource final : public QLXTextureChild, public QLXTextureMapSrc {
 public:
  FixedSource() {
    map_->Allocate(1024, 1024, 5);
    uint8_t* pixels = nullptr;
    map_->GetPixels(&pixels);
    const std::vector<uint8_t> source = pattern(1024 * 1024 * 4);
    std::copy(source.begin(), source.end(), pixels);
  }
  QLXRESULT GetImage(uint32_t* width, uint32_t* height, uint32_t* format, Ref<QLXTextureMap>* map,
                     QLXRenderLayer2*) override {
    *width = *height = 1024;
    *format = 5;
    if (map) *map = map_;
    return qlx::kOk;
  }
  int32_t IsImageChanged(QLXRenderLayer2*) override { return 1; }

 private:
  Ref<QLXTextureMap> map_ = CQLXTextureMap::Create();
};

void uploadWithMipmaps(benchmark::State& state) {
  CQLXRecordingRenderLayer::Options options;
  options.limits.maxTextureSize = 2048;
  auto layer = CQLXRecordingRenderLayer::Create(options);
  QLXRenderLayerInit init;
  layer->Initialize(layer.get(), &init);
  auto texture = makeRef<CQLXTextureObject>();
  texture->SetImageSource(0, makeRef<FixedSource>().get());
  const uint8_t keep = 1;
  texture->SetAttribute(texture_key::kKeepDecompressed, 1, &keep);
  const uint32_t format = 5;
  for (auto _ : state) {
    // A setting that changes the image makes every bind upload again.
    texture->SetAttribute(texture_key::kFormat, 4, &format);
    texture->Bind(layer.get(), 0);
    layer->clearCalls();
  }
}
BENCHMARK(uploadWithMipmaps)->Unit(benchmark::kMillisecond);

void decodePvrtc(benchmark::State& state) {
  const bool twoBits = state.range(0) == 2;
  constexpr uint32_t kSide = 1024;
  const std::vector<uint8_t> level = pattern(PvrtcLevelSize(kSide, kSide, twoBits));
  std::vector<uint8_t> rgba(kSide * kSide * 4);
  for (auto _ : state) {
    DecodePvrtc(level.data(), level.size(), kSide, kSide, twoBits, rgba.data());
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["megapixels_per_second"] =
      benchmark::Counter(double(kSide) * kSide / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(decodePvrtc)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
