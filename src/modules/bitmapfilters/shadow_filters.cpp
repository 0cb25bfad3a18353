// The drop shadow: a blurred, coloured and offset copy of the object's alpha behind the object, or inside it. The
// glow is the same filter with no offset and other defaults.
#include <algorithm>

#include "modules/bitmapfilters/filters.h"
#include "platform/base/byte_writer.h"

namespace ruvi::filters {
namespace {

// The default of the first stored word. loadParams keeps whatever it reads there and saveParams
// writes it back, and Apply does not look at it.
constexpr uint32_t kReservedWord = 0xFF000000;
constexpr uint64_t kDrawsBehind = 1;

// Holds the drawing, the sizing and the storage for both filters. A derived class adds its
// defaults, its property table and its list of names.
template <class Self>
class ShadowFilter : public TableFilter<Self> {
 public:
  using TableFilter<Self>::TableFilter;

  // Finds the area that the shadow can touch, builds the blurred mask for the part of it on the
  // surface, then colours the mask and merges it with the pixels. A shadow that falls wholly off
  // the surface is a success with nothing drawn.
  ZunResult Apply(IZunMmGC& surface, const FilterRect& object) override {
    const ShadowOffset offset = offsetRule(angle_, distance_, object.scale);
    const std::optional<Raster> pixels = bitmapOf(surface);
    if (!pixels) return kErrBadParam;
    FilterRect effect;
    if (const ZunResult result = GetEffectRect(object, effect); failed(result)) return result;
    GfxRect clip;
    if (!RectIntersect(clip, effect.rect, pixels->bounds())) return kOk;

    const BlurReach reach = blurReach(blurX_, blurY_, quality_, object.scale);
    std::optional<AlphaMask> mask = shadowMask(*pixels, shadowMaskPlace(clip, offset, reach), inner_ ? 255 : 0,
                                               inner_ != 0, reach, quality_, room_);
    if (!mask) return kErrOutOfMemory;
    // The alpha byte of the stored colour is replaced by 255, so that AlphaScale gives exactly the
    // alpha it is passed: 0xFF336699 at 128 becomes 0x80336699.
    const Pixel color = colorWord_ | kOpaque;
    const double strength = strength_;
    const auto colorOf = [color, strength](int32_t a) { return AlphaScale(color, strengthAlpha(a, strength)); };
    const bool inner = inner_ != 0, knockout = knockout_ != 0, hides = hideObject_ != 0;
    // A plain shadow behind a visible object needs no work buffer and returns here; the inner,
    // knockout and hidden cases go on below.
    if (!inner && !knockout && !hides) {
      shadowBehind(*pixels, clip, *mask, offset, reach, colorOf);
      room_.mask = std::move(mask->bytes);
      return kOk;
    }
    ShadowWork work(*pixels, hideObject_ && knockout_);
    shadowPass(*pixels, work.buffer.raster, clip, *mask, offset, reach, colorOf,
               [&](Pixel worked, Pixel original, Pixel shadow) {
                 // Knockout keeps the shadow only where the object is not: under an original alpha
                 // of 255 it vanishes, and under 0 it stays whole. With the object merely hidden,
                 // the shadow stands alone.
                 if (!inner) return knockout ? AlphaScale(shadow, 255 - alphaOf(original)) : shadow;
                 // An inner shadow without its object is cut to the object's shape by the original
                 // alpha.
                 if (hides || knockout) return AlphaScale(shadow, alphaOf(original));
                 // The one case that uses the worked pixel, as the object stays visible under its
                 // inner shadow.
                 return BevelMode{}.combine(worked, original, shadow);
               });
    work.finish(*pixels, clip, !knockout && !inner && !hides);
    // Hands the mask's memory back for the next Apply. It must come after the last use of the
    // mask, which is empty of bytes from here on.
    room_.mask = std::move(mask->bytes);
    return kOk;
  }

  // Apply draws within this same rectangle, and both take the reach from the same settings and
  // scale, so a change to one must be made in the other.
  ZunResult GetEffectRect(const FilterRect& object, FilterRect& effect) override {
    effect = object;
    effect.rect =
        shadowEffect(object.rect, angle_, distance_, object.scale, blurReach(blurX_, blurY_, quality_, object.scale));
    // An inner shadow never reaches past the object. The result may be an empty rectangle, which
    // is no error here.
    if (inner_) RectIntersect(effect.rect, effect.rect, object.rect);
    return kOk;
  }

  ZunResult GetFilterFlags(uint64_t& flags) override {
    flags = kDrawsBehind;
    return kOk;
  }

 protected:
  // The order of these eleven words is the stored format, and loadParams picks them out by index,
  // so the two must change together.
  void saveParams(ByteWriter& out) override {
    for (const int32_t word :
         {static_cast<int32_t>(reserved_), angle_, blurX_, blurY_, static_cast<int32_t>(colorWord_), distance_,
          quality_, strengthWord(strength_), hideObject_, inner_, knockout_}) {
      out.i32(word);
    }
  }
  ZunResult loadParams(IZunStream& in) override {
    std::vector<uint32_t> w;
    // All the words are read before any setting changes, so a failed read leaves the filter as it
    // was.
    if (const ZunResult result = readWords(in, 11, w); failed(result)) return result;
    reserved_ = w[0];
    angle_ = static_cast<int32_t>(w[1]);
    // Stored blurs, distance and quality pass through limits, while the angle and the colour are
    // taken as they are. For the three switches at the end, any value but 0 means on.
    blurX_ = clampedBlur(w[2]);
    blurY_ = clampedBlur(w[3]);
    colorWord_ = w[4];
    distance_ = clampedDistance(w[5], kLongestShadow);
    quality_ = clampedQuality(w[6]);
    strength_ = storedStrength(w[7]);
    hideObject_ = static_cast<int32_t>(w[8]);
    inner_ = static_cast<int32_t>(w[9]);
    knockout_ = static_cast<int32_t>(w[10]);
    return kOk;
  }
  // Eleven words of four bytes; it must follow any change to saveParams.
  int64_t paramsSize() override { return 44; }

  // Memory kept from one Apply to the next, so two calls at once on the same filter would share
  // it.
  MaskRoom room_;
  uint32_t reserved_ = kReservedWord;
  int32_t angle_ = 45;
  int32_t blurX_ = 4;
  int32_t blurY_ = 4;
  // Alpha and colour in one word; the "alpha" and "color" properties both point to it.
  uint32_t colorWord_ = kOpaque;
  int32_t distance_ = 4;
  int32_t quality_ = 1;
  double strength_ = 1;
  int32_t hideObject_ = 0;
  int32_t inner_ = 0;
  int32_t knockout_ = 0;
};

class DropShadowFilter final : public ShadowFilter<DropShadowFilter> {
 public:
  using ShadowFilter::ShadowFilter;
  using F = DropShadowFilter;

  static const FilterProperty<DropShadowFilter> kProperties[12];

 private:
  std::span<const std::string_view> listedNames() override { return kListed; }
  // The same names in the same order as kProperties, so a new property needs a line in both.
  static constexpr std::string_view kListed[] = {"angle",    "alpha",      "blurX",   "blurY",
                                                 "color",    "distance",   "quality", "strengthPercent",
                                                 "strength", "hideObject", "inner",   "knockout"};
};

// The last three places of an entry point to a signed, an unsigned or a double member, with
// nullptr for those passed over. "strengthPercent" and "strength" are two views of the one
// strength_. The members are protected in the base, so they have to be named through this class.
constexpr FilterProperty<DropShadowFilter> DropShadowFilter::kProperties[12] = {
    {"angle", PropertyKind::Integer, kAngleLimit, &DropShadowFilter::angle_},
    {"alpha", PropertyKind::Alpha, kAlphaLimit, nullptr, &DropShadowFilter::colorWord_},
    {"blurX", PropertyKind::Integer, kLargestBlurSize + 1, &DropShadowFilter::blurX_},
    {"blurY", PropertyKind::Integer, kLargestBlurSize + 1, &DropShadowFilter::blurY_},
    {"color", PropertyKind::Color, 0, nullptr, &DropShadowFilter::colorWord_},
    {"distance", PropertyKind::Signed, kLongestShadow, &DropShadowFilter::distance_},
    {"quality", PropertyKind::Integer, kHighestQuality + 1, &DropShadowFilter::quality_},
    {"strengthPercent", PropertyKind::StrengthPercent, kPercentLimit, nullptr, nullptr, &DropShadowFilter::strength_},
    {"strength", PropertyKind::Strength, 0, nullptr, nullptr, &DropShadowFilter::strength_},
    {"hideObject", PropertyKind::Boolean, 0, &DropShadowFilter::hideObject_},
    {"inner", PropertyKind::Boolean, 0, &DropShadowFilter::inner_},
    {"knockout", PropertyKind::Boolean, 0, &DropShadowFilter::knockout_},
};

// Its angle and distance stay 0, out of the scripts' reach.
class GlowFilter final : public ShadowFilter<GlowFilter> {
 public:
  // The base's defaults are already in place when this body runs, and it replaces those that
  // differ for a glow.
  explicit GlowFilter(IZunCallback& callback) : ShadowFilter(callback) {
    constexpr uint32_t kRed = 0xFFFF0000;
    constexpr int32_t kGlowBlur = 6;
    constexpr double kGlowStrength = 2;
    colorWord_ = kRed;
    blurX_ = blurY_ = kGlowBlur;
    strength_ = kGlowStrength;
    angle_ = distance_ = 0;
  }
  using F = GlowFilter;

  // hideObject, angle and distance have no entry here, but saveParams and loadParams still carry
  // them, so both filters store the same 44 bytes.
  static const FilterProperty<GlowFilter> kProperties[9];

 private:
  std::span<const std::string_view> listedNames() override { return kListed; }
  static constexpr std::string_view kListed[] = {"alpha",           "blurX",    "blurY", "color",   "quality",
                                                 "strengthPercent", "strength", "inner", "knockout"};
};

constexpr FilterProperty<GlowFilter> GlowFilter::kProperties[9] = {
    {"alpha", PropertyKind::Alpha, kAlphaLimit, nullptr, &GlowFilter::colorWord_},
    {"blurX", PropertyKind::Integer, kLargestBlurSize + 1, &GlowFilter::blurX_},
    {"blurY", PropertyKind::Integer, kLargestBlurSize + 1, &GlowFilter::blurY_},
    {"color", PropertyKind::Color, 0, nullptr, &GlowFilter::colorWord_},
    {"quality", PropertyKind::Integer, kHighestQuality + 1, &GlowFilter::quality_},
    {"strengthPercent", PropertyKind::StrengthPercent, kPercentLimit, nullptr, nullptr, &GlowFilter::strength_},
    {"strength", PropertyKind::Strength, 0, nullptr, nullptr, &GlowFilter::strength_},
    {"inner", PropertyKind::Boolean, 0, &GlowFilter::inner_},
    {"knockout", PropertyKind::Boolean, 0, &GlowFilter::knockout_},
};

}  // namespace

// These two rows are all that this code defines outside the unnamed namespace, so the filter
// classes are reached through them.
const ClassRow kDropShadowFilterRow = classRow<DropShadowFilter>(kDropShadowFilterClassId);
const ClassRow kGlowFilterRow = classRow<GlowFilter>(kGlowFilterClassId);

}  // namespace ruvi::filters
