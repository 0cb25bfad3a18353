// The bevel, which compares the object's blurred alpha at two points along the light and paints a highlight or a
// shadow by the difference, and the two gradient filters, whose colours come from a list of colour stops: the
// gradient glow by the strength of an offset glow, the gradient bevel by the bevel's difference.
#include <algorithm>
#include <array>

#include "modules/bitmapfilters/filters.h"
#include "modules/bitmapfilters/gradient_stops.h"
#include "platform/base/byte_writer.h"

namespace ruvi::filters {
namespace {

// Start value of a word that the gradient filters load and save between quality and strength. No
// pass reads it, but dropping it would shift the three words that follow it in the record.
constexpr uint32_t kReservedWord = 0xFF000000;
// The largest value of inner that a script row allows for. A value of 1 cuts the effect to the
// object's rectangle, while 0 and 2 leave it uncut.
constexpr int32_t kFullBevel = 2;

// A compile-time choice that settles three things together: the rule for the effect rectangle, the
// rule for the mask's rectangle, and the pass that applyWith runs.
enum class Reach { Bevel, Glow };

// The properties that the three share, and the frame of their Apply.
template <class Self, Reach kReach>
class LightFilter : public TableFilter<Self> {
 public:
  using TableFilter<Self>::TableFilter;

  // The object is copied whole first so that the effect keeps the other fields, such as the scale,
  // and then its rectangle is replaced. applyWith takes its area from here too, so the reported
  // and the painted area follow one rule.
  ZunResult GetEffectRect(const FilterRect& object, FilterRect& effect) override {
    effect = object;
    const BlurReach reach = blurReach(blurX_, blurY_, quality_, object.scale);
    effect.rect = kReach == Reach::Bevel ? bevelEffect(object.rect, angle_, distance_, object.scale, reach)
                                         : shadowEffect(object.rect, angle_, distance_, object.scale, reach);
    if (inner_ != 0 && inner_ != kFullBevel) RectIntersect(effect.rect, effect.rect, object.rect);
    return kOk;
  }

  // The rows of the properties that the three share.
  using Rows = std::array<FilterProperty<Self>, 9>;
  // A function and not a constant, because the member pointers name fields of Self, which is still
  // incomplete while this base is being instantiated. BevelFilter appends its own rows from index
  // 9, so a row added here must move those. The rows strengthPercent and strength both work on
  // strength_.
  static constexpr Rows lightRows() {
    return {{
        {"angle", PropertyKind::Integer, kAngleLimit, &Self::angle_},
        {"blurX", PropertyKind::Integer, kLargestBlurSize + 1, &Self::blurX_},
        {"blurY", PropertyKind::Integer, kLargestBlurSize + 1, &Self::blurY_},
        {"distance", PropertyKind::Signed, kLongestBevel, &Self::distance_},
        {"quality", PropertyKind::Integer, kHighestQuality + 1, &Self::quality_},
        {"strengthPercent", PropertyKind::StrengthPercent, kPercentLimit, nullptr, nullptr, &Self::strength_},
        {"strength", PropertyKind::Strength, 0, nullptr, nullptr, &Self::strength_},
        {"inner", PropertyKind::Integer, kFullBevel + 1, &Self::inner_},
        {"knockout", PropertyKind::Boolean, 0, &Self::knockout_},
    }};
  }

 protected:
  BevelMode mode() const { return {inner_, knockout_ != 0}; }

  // Runs the pass that the filter's reach calls for, with the colours that `colorOf` gives.
  template <class ColorOf>
  ZunResult applyWith(const Raster& pixels, const FilterRect& object, ColorOf colorOf) {
    // The same offset and reach must go into the mask's rectangle and into the pass; with
    // different values the pass would look up alpha at the wrong place in the mask.
    const ShadowOffset offset = offsetRule(angle_, distance_, object.scale);
    FilterRect effect;
    if (const ZunResult result = GetEffectRect(object, effect); failed(result)) return result;
    GfxRect clip;
    // An effect that lies wholly off the surface is a success with nothing drawn, and no mask is
    // built for it.
    if (!RectIntersect(clip, effect.rect, pixels.bounds())) return kOk;
    const BlurReach reach = blurReach(blurX_, blurY_, quality_, object.scale);
    const GfxRect place =
        kReach == Reach::Bevel ? bevelMaskPlace(clip, offset, reach) : shadowMaskPlace(clip, offset, reach);
    // The mask covers only the place worked out from the clipped area. An empty result is reported
    // as lack of memory, before either pass has run.
    std::optional<AlphaMask> mask = shadowMask(pixels, place, 0, false, reach, quality_, room_);
    if (!mask) return kErrOutOfMemory;
    // The pass takes the object's pixels from the surface and writes into this separate buffer, so
    // that it does not read back its own results; finish then ends the work on the clipped area.
    ShadowWork work(pixels, false);
    const BevelMode how = mode();
    if constexpr (kReach == Reach::Bevel) {
      bevelPass(pixels, work.buffer.raster, clip, *mask, place, offset, how, colorOf);
    } else {
      shadowPass(pixels, work.buffer.raster, clip, *mask, offset, reach, colorOf,
                 [&how](Pixel worked, Pixel original, Pixel color) { return how.combine(worked, original, color); });
    }
    work.finish(pixels, clip, how.drawsObjectOver());
    // Hands the mask's bytes back to room_ for a later Apply. This has to follow the pass, which
    // still reads them through the mask.
    room_.mask = std::move(mask->bytes);
    return kOk;
  }

  // Storage for the mask that outlives one Apply. Calls of Apply on the same filter share it, so
  // they must not overlap.
  MaskRoom room_;
  int32_t angle_ = 45;
  int32_t blurX_ = 4;
  int32_t blurY_ = 4;
  int32_t distance_ = 4;
  int32_t quality_ = 1;
  double strength_ = 1;
  int32_t inner_ = 1;
  int32_t knockout_ = 0;
};

class BevelFilter final : public LightFilter<BevelFilter, Reach::Bevel> {
 public:
  using LightFilter::LightFilter;

  // The sign of the difference d picks the colour and its size sets the strength: above 0 gives
  // the highlight, otherwise the shadow.
  ZunResult Apply(IZunMmGC& surface, const FilterRect& object) override {
    const std::optional<Raster> pixels = bitmapOf(surface);
    if (!pixels) return kErrBadParam;
    // The colour is made opaque before it is scaled by its own alpha, so that alpha counts once. A
    // highlight of 0x80FF0000 becomes 0xFFFF0000 and then about half of that in alpha and red;
    // without the opaque step its alpha would be halved twice.
    const Pixel light = AlphaScale(highlight_ | kOpaque, alphaOf(highlight_));
    const Pixel dark = AlphaScale(shadow_ | kOpaque, alphaOf(shadow_));
    const double strength = strength_;
    return applyWith(*pixels, object,
                     [=](int32_t d) { return AlphaScale(d > 0 ? light : dark, strengthAlpha(std::abs(d), strength)); });
  }

  static const std::array<FilterProperty<BevelFilter>, 13> kProperties;

 private:
  // Ten words whose order is the record's format; loadParams takes them back by position, so both
  // must change together.
  void saveParams(ByteWriter& out) override {
    for (const int32_t word : {angle_, blurX_, blurY_, distance_, static_cast<int32_t>(highlight_), quality_,
                               static_cast<int32_t>(shadow_), strengthWord(strength_), inner_, knockout_}) {
      out.i32(word);
    }
  }
  // The words are read in full before a field is set, so a failed read leaves the filter as it
  // was. Blur, distance and quality pass through their clamps because a record can hold values
  // that no script row would give.
  ZunResult loadParams(IZunStream& in) override {
    std::vector<uint32_t> w;
    if (const ZunResult result = readWords(in, 10, w); failed(result)) return result;
    angle_ = static_cast<int32_t>(w[0]);
    blurX_ = clampedBlur(w[1]);
    blurY_ = clampedBlur(w[2]);
    distance_ = clampedDistance(w[3], kLongestBevel);
    highlight_ = w[4];
    quality_ = clampedQuality(w[5]);
    shadow_ = w[6];
    strength_ = storedStrength(w[7]);
    inner_ = static_cast<int32_t>(w[8]);
    knockout_ = static_cast<int32_t>(w[9]);
    return kOk;
  }
  int64_t paramsSize() override { return 48; }
  std::span<const std::string_view> listedNames() override { return kListed; }
  static constexpr std::string_view kListed[] = {"angle",           "blurX",          "blurY",       "distance",
                                                 "highlightAlpha",  "highlightColor", "shadowAlpha", "shadowColor",
                                                 "strengthPercent", "inner",          "knockout"};

  uint32_t highlight_ = 0xFFFFFFFF;
  uint32_t shadow_ = kOpaque;
};

// The shared rows fill places 0 to 8 and the bevel's own follow. A colour row and an alpha row
// point at the same packed word, so each colour is one field with two script names.
constexpr std::array<FilterProperty<BevelFilter>, 13> BevelFilter::kProperties = [] {
  std::array<FilterProperty<BevelFilter>, 13> rows{};
  std::ranges::copy(lightRows(), rows.begin());
  rows[9] = {"highlightColor", PropertyKind::Color, 0, nullptr, &BevelFilter::highlight_};
  rows[10] = {"highlightAlpha", PropertyKind::Alpha, kAlphaLimit, nullptr, &BevelFilter::highlight_};
  rows[11] = {"shadowColor", PropertyKind::Color, 0, nullptr, &BevelFilter::shadow_};
  rows[12] = {"shadowAlpha", PropertyKind::Alpha, kAlphaLimit, nullptr, &BevelFilter::shadow_};
  return rows;
}();

// The colour list, the method that edits it, and the record that the two gradient filters share.
template <class Self, Reach kReach>
class GradientFilter : public LightFilter<Self, kReach> {
  using Base = LightFilter<Self, kReach>;

 public:
  explicit GradientFilter(IZunCallback& callback) : Base(callback), stops_(*this, this->colorService()) {}

  // The base init has to come first: it checks the colour service whose pointer the stops already
  // hold.
  ZunResult initStops(std::span<const ColorRatioRecord> defaults) {
    if (const ZunResult result = FilterBase::init(); failed(result)) return result;
    return stops_.init(defaults);
  }

  // The list is not in the property table, so its name is caught before the table is searched. The
  // script gets a reference to the held list itself and can change it later without calling
  // SetProp.
  ZunResult GetProp(Symbol name, ScriptValue& value) override {
    if (name != colorListSymbol()) return Base::GetProp(name, value);
    value = this->utils().ValueAddRef(stops_.list());
    return kOk;
  }
  ZunResult SetProp(Symbol name, const ScriptValue& value) override {
    return name == colorListSymbol() ? stops_.setList(value) : Base::SetProp(name, value);
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    static const Symbol change = ModuleServices::symbolFor("ChangeColorList");
    return call.method == change ? stops_.changeColorList(call) : Base::CallMethod(call);
  }
  // The owner goes to the items of the list, and the stops keep it for lists that are set later.
  ZunResult SetOwner(IZunMmMemberChanged* owner) override { return stops_.setOwner(owner); }

  // The colours of the held list, ready for a pass.
  ZunResult prepareStops() {
    // Runs at the start of each Apply, since a script may have edited the list in place. The list
    // must be read before the table is built from the stops, and an unreadable list ends Apply
    // before the surface is touched.
    if (const ZunResult result = stops_.readList(); failed(result)) return result;
    stops_.buildTable();
    return kOk;
  }

 protected:
  // The record has 42 words: 4 in front, 33 for the stops (16 colours, 16 ratios and the count),
  // and 5 behind.
  void saveParams(ByteWriter& out) override {
    for (const int32_t word : {this->angle_, this->blurX_, this->blurY_, this->distance_}) out.i32(word);
    stops_.save(out);
    for (const int32_t word : {this->quality_, static_cast<int32_t>(reserved_), strengthWord(this->strength_),
                               this->inner_, this->knockout_}) {
      out.i32(word);
    }
  }
  // saveParams writes the stops and not the list, so they are refreshed from the list first;
  // otherwise edits since the last Apply would be lost.
  ZunResult WriteParams(IZunStream& stream) override {
    if (const ZunResult result = stops_.readList(); failed(result)) return result;
    return Base::WriteParams(stream);
  }
  ZunResult loadParams(IZunStream& in) override {
    constexpr size_t kLead = 4, kTail = 5;
    std::vector<uint32_t> w;
    if (const ZunResult result = readWords(in, kLead + GradientStops::kRecordWords + kTail, w); failed(result))
      return result;
    this->angle_ = static_cast<int32_t>(w[0]);
    this->blurX_ = clampedBlur(w[1]);
    this->blurY_ = clampedBlur(w[2]);
    this->distance_ = clampedDistance(w[3], kLongestBevel);
    stops_.load(std::span(w).subspan(kLead, GradientStops::kRecordWords));
    // The tail begins at word 37, after the 4 leading words and the 33 of the stops.
    const auto* tail = &w[kLead + GradientStops::kRecordWords];
    this->quality_ = clampedQuality(tail[0]);
    reserved_ = tail[1];
    this->strength_ = storedStrength(tail[2]);
    this->inner_ = static_cast<int32_t>(tail[3]);
    this->knockout_ = static_cast<int32_t>(tail[4]);
    // The loaded stops must also go into the list. If they did not, the next prepareStops would
    // read the old list over them.
    return stops_.writeList();
  }
  std::span<const std::string_view> listedNames() override { return kListed; }

  GradientStops stops_;

 private:
  static Symbol colorListSymbol() {
    static const Symbol name = ModuleServices::symbolFor("colorList");
    return name;
  }
  static constexpr std::string_view kListed[] = {"blurX",           "blurY",    "distance", "colorList", "quality",
                                                 "strengthPercent", "strength", "inner",    "knockout"};

  uint32_t reserved_ = kReservedWord;
};

class GradientGlowFilter final : public GradientFilter<GradientGlowFilter, Reach::Glow> {
 public:
  // The shared default of 1 would cut the glow to the object's rectangle; 0 lets it spread
  // outside.
  explicit GradientGlowFilter(IZunCallback& callback) : GradientFilter(callback) { inner_ = 0; }

  ZunResult init() {
    // Transparent white at ratio 0 up to opaque black at 255, so the glow fades out where its
    // alpha is low.
    static constexpr ColorRatioRecord kStops[] = {{0x00FFFFFF, 0}, {0xFF000000, 255}};
    return initStops(kStops);
  }

  ZunResult Apply(IZunMmGC& surface, const FilterRect& object) override {
    if (const ZunResult result = prepareStops(); failed(result)) return result;
    const std::optional<Raster> pixels = bitmapOf(surface);
    if (!pixels) return kErrBadParam;
    const double strength = strength_;
    return applyWith(*pixels, object, [this, strength](int32_t a) { return stops_.color(strengthAlpha(a, strength)); });
  }

  static const Rows kProperties;

 private:
  // 42 words of 4 bytes each.
  int64_t paramsSize() override { return 168; }
};

constexpr GradientGlowFilter::Rows GradientGlowFilter::kProperties = lightRows();

class GradientBevelFilter final : public GradientFilter<GradientBevelFilter, Reach::Bevel> {
 public:
  using GradientFilter::GradientFilter;

  ZunResult init() {
    // The middle stop is transparent because a difference of 0 lands on index 128; the two ends
    // colour the two signs.
    static constexpr ColorRatioRecord kStops[] = {{0xFFFFFFFF, 0}, {0x00FF00FF, 128}, {0xFF000000, 255}};
    return initStops(kStops);
  }

  ZunResult Apply(IZunMmGC& surface, const FilterRect& object) override {
    if (const ZunResult result = prepareStops(); failed(result)) return result;
    const std::optional<Raster> pixels = bitmapOf(surface);
    if (!pixels) return kErrBadParam;
    const double strength = strength_;
    return applyWith(*pixels, object, [this, strength](int32_t d) {
      constexpr int32_t kMiddle = 256, kTop = 511;
      // Maps a signed difference to a table index with 0 in the middle. At strength 1, a d of 0
      // gives 256 and index 128, 255 gives 511 and index 255, and -255 gives 1 and index 0. An n
      // of -1 may pass the lower test because integer division turns it into 0; smaller values
      // must be caught before the cast to an unsigned index.
      const int32_t n = truncToInt(d * strength + kMiddle);
      return stops_.color(n > kTop ? 255 : n < -1 ? 0 : static_cast<size_t>(n / 2));
    });
  }

  static const Rows kProperties;

 private:
  int64_t paramsSize() override { return 336; }
};

constexpr GradientBevelFilter::Rows GradientBevelFilter::kProperties = lightRows();

}  // namespace

// The filter classes are local to this file, so these rows, which tie each class to its id, are
// how they are reached from outside.
const ClassRow kBevelFilterRow = classRow<BevelFilter>(kBevelFilterClassId);
const ClassRow kGradientGlowFilterRow = classRow<GradientGlowFilter>(kGradientGlowFilterClassId);
const ClassRow kGradientBevelFilterRow = classRow<GradientBevelFilter>(kGradientBevelFilterClassId);

}  // namespace ruvi::filters
