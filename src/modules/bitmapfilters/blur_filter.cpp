// Softens every channel of the object with a separable box blur, repeated `quality` times in each direction.
#include "modules/bitmapfilters/filters.h"

#include <algorithm>
#include <memory>

#include "platform/base/byte_writer.h"

namespace ruvi::filters {
namespace {

// A reach up to this counts as no blur in that direction; the margin above 1 absorbs rounding in
// the scaled size.
constexpr double kSharp = 1.00001;

class BlurFilter final : public TableFilter<BlurFilter> {
 public:
  using TableFilter::TableFilter;

  ZunResult Apply(IZunMmGC& surface, const FilterRect& object) override {
    const std::optional<Raster> pixels = bitmapOf(surface);
    if (!pixels) return kOk;
    FilterRect effect;
    // The blur spreads past the object, so the work covers the widened rectangle, cut to the
    // bitmap, and not just the object's own.
    if (const ZunResult result = GetEffectRect(object, effect); failed(result)) return result;
    GfxRect clip;
    if (!RectIntersect(clip, effect.rect, pixels->bounds())) return kOk;
    const BlurReach reach = sizes(object.scale);
    // One direction above the threshold is enough to go on; the other is then raised to at least 1
    // for its pass.
    if (quality_ == 0 || (reach.sx <= kSharp && reach.sy <= kSharp)) return kOk;

    const int32_t width = clip.width(), height = clip.height();
    // Every pixel of it is written by the first pass before the second reads it.
    const auto scratch =
        std::make_unique_for_overwrite<Pixel[]>(static_cast<size_t>(width) * static_cast<size_t>(height));
    ptrdiff_t stride = 0;
    Pixel* at = PixelAddress(*pixels, clip, &stride);
    // The first pass writes the picture turned on its side, with rows of `height` pixels, and the
    // second turns it back into place. A clip of 100 by 40 lies in the scratch as 100 rows of 40.
    // Both strides and both sizes must therefore swap together between the two calls.
    BoxBlur32(at, stride, scratch.get(), height, width, height, quality_, 0, std::max(reach.sx, 1.0));
    BoxBlur32(scratch.get(), height, at, stride, height, width, quality_, 1, std::max(reach.sy, 1.0));
    return kOk;
  }

  ZunResult GetEffectRect(const FilterRect& object, FilterRect& effect) override {
    effect = object;
    const BlurReach reach = sizes(object.scale);
    const float factor = QualityFactor(quality_);
    // Half of the widened blur goes on each side. A reach of 5 with a factor of 1 gives 6 >> 1, or
    // 3 pixels. The margin must cover what the passes spread, since Apply touches nothing outside
    // it.
    const int32_t hx = truncToInt(std::max(reach.sx, 1.0) * factor + 1) >> 1;
    const int32_t hy = truncToInt(std::max(reach.sy, 1.0) * factor + 1) >> 1;
    effect.rect = {wrappingSub(object.rect.left, hx), wrappingSub(object.rect.top, hy),
                   wrappingAdd(object.rect.right, hx), wrappingAdd(object.rect.bottom, hy)};
    return kOk;
  }

  static const FilterProperty<BlurFilter> kProperties[3];

 private:
  BlurReach sizes(float scale) const { return blurReach(blurX_, blurY_, quality_, scale); }

  void saveParams(ByteWriter& out) override {
    // Three 32-bit words, in the order loadParams reads them; paramsSize must stay at their 12
    // bytes.
    out.i32(blurX_);
    out.i32(blurY_);
    out.i32(quality_);
  }
  ZunResult loadParams(IZunStream& in) override {
    std::vector<uint32_t> words;
    if (const ZunResult result = readWords(in, 3, words); failed(result)) return result;
    // Stored words can hold any value, so they pass through the clamps before they become fields.
    blurX_ = clampedBlur(words[0]);
    blurY_ = clampedBlur(words[1]);
    quality_ = clampedQuality(words[2]);
    return kOk;
  }
  int64_t paramsSize() override { return 12; }
  std::span<const std::string_view> listedNames() override { return kListed; }

  static constexpr std::string_view kListed[] = {"blurX", "blurY", "quality"};

  int32_t blurX_ = 5;
  int32_t blurY_ = 5;
  int32_t quality_ = 1;
};

// The limits are one past the largest value.
constexpr FilterProperty<BlurFilter> BlurFilter::kProperties[3] = {
    {"blurX", PropertyKind::Integer, kLargestBlurSize + 1, &BlurFilter::blurX_},
    {"blurY", PropertyKind::Integer, kLargestBlurSize + 1, &BlurFilter::blurY_},
    {"quality", PropertyKind::Integer, kHighestQuality + 1, &BlurFilter::quality_},
};

}  // namespace

const ClassRow kBlurFilterRow = classRow<BlurFilter>(kBlurFilterClassId);

}  // namespace ruvi::filters
