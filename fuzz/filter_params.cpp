// Arbitrary stored parameters for each bitmap filter: the first byte picks the filter, the rest is its record. A
// record that loads applies to a small image in bounded time, and writes back as it was read.
#include <cstdlib>

#include "graphics/port/port.h"
#include "host/graphics/draw_targets.h"
#include "interfaces/module/bitmap_filter.h"
#include "modules/bitmapfilters/filters.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "support/deadline.h"
#include "support/headless_player.h"

using namespace ruvi;
using namespace ruvi::filters;

namespace {

constexpr ZunID kClasses[] = {kBlurFilterClassId,        kDropShadowFilterClassId,   kGlowFilterClassId,
                              kBevelFilterClassId,       kGradientGlowFilterClassId, kGradientBevelFilterClassId,
                              kAdjustColorFilterClassId, kConvolutionFilterClassId,  kDisplacementMapFilterClassId};

// The player that the filters draw in.
AuthoringSession& session() {
  static AuthoringSession player;
  return player;
}

void applyToSmallImage(IZunBitmapFilter& filter) {
  constexpr int kSide = 24;
  GfxPort port(pix_NewPixmap(kFormatArgb32, {}, kSide, kSide), nullptr);
  for (int y = 6; y < 18; ++y) {
    for (int x = 6; x < 18; ++x) port.pixmap()->row32(y)[x] = 0xFF000000 | static_cast<uint32_t>(x * 9 << 16 | y * 9);
  }
  const Ref<IZunMmGC> surface = host_NewGraphicsContext(plr_GetPortOffscreenTarget(port));
  (void)filter.Apply(*surface, {1, {4, 4, 20, 20}});
}

}  // namespace

// The player, and what each filter makes on its first use, are made here, so that the first input allocates no more
// than it frees: libFuzzer would run it a second time as a suspected leak and report the two runs' time as the input's.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzDeadline::readTimeout(*argc, *argv);
  session();
  for (const ZunID kind : kClasses) {
    Ref<IZunBitmapFilter> filter;
    if (failed(reg_CreateInstance(kind, filter))) std::abort();
    applyToSmallImage(*filter);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzDeadline deadline;
  session();
  if (size == 0) return 0;
  Ref<IZunBitmapFilter> filter;
  if (failed(reg_CreateInstance(kClasses[data[0] % std::size(kClasses)], filter))) std::abort();
  const Bytes record(data + 1, data + size);
  if (failed(filter->ReadParams(*makeRef<CMemStream>(record)))) return 0;

  // Sizes and qualities that drive the work are held in range as they load, so what is written reads back the same.
  const auto written = makeRef<CMemStream>(), again = makeRef<CMemStream>();
  Ref<IZunBitmapFilter> copy;
  if (failed(filter->WriteParams(*written)) ||
      failed(reg_CreateInstance(kClasses[data[0] % std::size(kClasses)], copy)) ||
      failed(copy->ReadParams(*makeRef<CMemStream>(written->handle()->bytes()))) || failed(copy->WriteParams(*again)) ||
      again->handle()->bytes() != written->handle()->bytes())
    std::abort();
  applyToSmallImage(*filter);
  return 0;
}
