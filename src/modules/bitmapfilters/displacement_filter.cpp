// Moves pixels by amounts read from another image, the map: one channel of a map pixel gives the horizontal shift,
// another the vertical one, 128 meaning none. The map is a bitmap member's image, placed at the map point.
#include <algorithm>
#include <bit>
#include <cstring>

#include "interfaces/host/cast.h"
#include "interfaces/host/images.h"
#include "interfaces/host/media.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "modules/bitmapfilters/filters.h"
#include "platform/base/byte_writer.h"

namespace ruvi::filters {
namespace {

constexpr int32_t kNoShift = 128;
constexpr int kMapDepth = 32;
constexpr int kMapAlphaDepth = 8;
// Added before truncation to round a scaled size up: 33 pixels at half scale give 16.5 + 0.99, cut
// to 17, while an exact 16 stays 16.
constexpr float kRoundUp = 0.99f;

// What a sample outside the bitmap reads: the opposite side, the nearest edge pixel, or the edge
// colour. Ignore instead drops the whole-pixel shift along an axis that would leave the bitmap.
// The numbers are stored in saved parameters.
enum class EdgeMode : int32_t { Wrap = 0, Clamp = 1, Ignore = 2, Color = 3 };

struct ChannelName {
  std::string_view name;
  int32_t code;
  int shift;
};
// The codes are matched whole, not as bit flags: 3 is not red plus green but no channel at all.
// "none" is code 0 and has no row. The shift is the channel's place in a Pixel.
constexpr ChannelName kChannels[] = {{"red", 1, 16}, {"green", 2, 8}, {"blue", 4, 0}, {"alpha", 8, 24}};

// A map image with its pixels locked, unlocked and released when it goes.
class LockedMap {
 public:
  LockedMap(Ref<IZunMmImage> images, ScriptValue image) : images_(std::move(images)), image_(std::move(image)) {}
  LockedMap(const LockedMap&) = delete;
  ~LockedMap() {
    // Only a lock that gave pixels is undone, so a map that failed its checks is left alone.
    if (pixels_) (void)images_->UnlockPixels(image_);
  }
  // Must succeed before at() is called. The depth is checked because at() reads four bytes for
  // each pixel.
  bool lock() {
    return succeeded(images_->GetImageInfo(image_, info_)) && info_.depth == kMapDepth &&
           succeeded(images_->LockPixels(image_, pixels_)) && pixels_;
  }
  // Transparent black where the map is transparent.
  Pixel at(int32_t x, int32_t y) const {
    // An image stored bottom row first is read upside down: with a height of 10, y 0 is stored row
    // 9.
    const int32_t row = info_.topRowFirst ? y : info_.height - 1 - y;
    Pixel p;
    std::memcpy(&p, pixels_ + static_cast<ptrdiff_t>(row) * info_.rowBytes + 4 * x, sizeof p);
    // Without an alpha channel the top byte carries no alpha, so it is set, or the pixel could
    // pass for a clear one. A clear pixel reads 0 in each channel, which is the full negative
    // shift and not the neutral 128.
    if (info_.alphaDepth == 0) p |= kOpaque;
    return alphaOf(p) == 0 ? 0 : p;
  }
  const MmImageInfo& info() const { return info_; }

 private:
  Ref<IZunMmImage> images_;
  ScriptValue image_;
  MmImageInfo info_;
  uint8_t* pixels_ = nullptr;
};

// The remainder of a negative number is negative or zero in C++, hence the second step: -1 in a
// size of 10 gives -1, then 9. The size must not be 0.
int64_t wrapped(int64_t c, int32_t size) { return ((c % size) + size) % size; }

// Apply finds the map member's image, locks it, builds the moved pixels in a copy of the bitmap
// and copies the touched region back. The member reference and the two channel choices need
// conversion, so GetProp and SetProp handle them by name and leave the rest to the property table.
class DisplacementMapFilter final : public TableFilter<DisplacementMapFilter> {
 public:
  using TableFilter::TableFilter;

  ZunResult init() {
    if (const ZunResult result = FilterBase::init(); failed(result)) return result;
    images_ = query<IZunMmImage>(callback());
    media_ = query<IZunMmMediaUtils>(callback());
    // Fails unless both interfaces are there, so the other methods use them without a check.
    return images_ && media_ ? kOk : kErrNoInterface;
  }

  ZunResult GetProp(Symbol name, ScriptValue& value) override {
    if (name == symbolFor("map")) return media_->MemberRefToValue(map_, value);
    if (name == symbolFor("componentX") || name == symbolFor("componentY")) {
      const int32_t code = name == symbolFor("componentX") ? componentX_ : componentY_;
      const auto* found = std::ranges::find(kChannels, code, &ChannelName::code);
      value = utils().SymbolToValue(symbolFor(found == std::end(kChannels) ? "none" : found->name));
      return kOk;
    }
    return TableFilter::GetProp(name, value);
  }

  ZunResult SetProp(Symbol name, const ScriptValue& value) override {
    if (name == symbolFor("map")) {
      // Converted into a local first, so that a value that is no member reference leaves the old
      // map in place.
      MovieMemberRef member;
      if (const ZunResult result = media_->ValueToMemberRef(value, member); failed(result)) return result;
      map_ = member;
      return kOk;
    }
    if (name == symbolFor("componentX") || name == symbolFor("componentY")) {
      Symbol channel = {};
      if (const ZunResult result = utils().ValueToSymbol(value, channel); failed(result)) return result;
      // -1 marks a symbol that names no channel; 0 cannot, as it is the valid code of "none". An
      // unknown name is refused with the field unchanged.
      int32_t code = -1;
      if (channel == symbolFor("none")) code = 0;
      for (const ChannelName& each : kChannels) {
        if (channel == symbolFor(each.name)) code = each.code;
      }
      if (code < 0) return kErrOutOfRange;
      (name == symbolFor("componentX") ? componentX_ : componentY_) = code;
      return kOk;
    }
    return TableFilter::SetProp(name, value);
  }

  ZunResult GetEffectRect(const FilterRect& object, FilterRect& effect) override {
    // Pixels are only written inside the object's rectangle, so the effect needs no margin,
    // however far the samples lie.
    effect = object;
    return kOk;
  }

  ZunResult Apply(IZunMmGC& surface, const FilterRect& object) override {
    const std::optional<Raster> pixels = bitmapOf(surface);
    if (!pixels) return kOk;
    GfxRect clip;
    if (!RectIntersect(clip, object.rect, pixels->bounds())) return kOk;
    const std::optional<ScriptValue> image = mapImage(object.scale);
    if (!image) return kOk;
    // Holds the lock until Apply returns, by whichever path.
    LockedMap map(images_, *image);
    if (!map.lock()) return kOk;

    const float s = object.scale;
    // The map point scales with the object and is measured from the bitmap's origin. Pixels
    // outside the placed map stay as they are.
    const int32_t left = truncToInt(s * static_cast<float>(mapX_)), top = truncToInt(s * static_cast<float>(mapY_));
    const GfxRect placed{left, top, wrappingAdd(left, map.info().width), wrappingAdd(top, map.info().height)};
    GfxRect region;
    if (!RectIntersect(region, placed, clip)) return kOk;

    // The scales carry 8 fraction bits, and the products below are 64-bit so that large scales do
    // not overflow.
    const int64_t bx = truncToInt(scaleX_ * s * 256), by = truncToInt(scaleY_ * s * 256);
    // The edge takes its alpha from alpha_ alone; the top byte of the colour word is masked off.
    const Pixel edge = static_cast<uint32_t>(alpha_) << 24 | (colorWord_ & 0x00FFFFFF);
    const Raster& in = *pixels;
    const auto fetch = [&](int64_t x, int64_t y) -> Pixel {
      switch (static_cast<EdgeMode>(mode_)) {
        case EdgeMode::Wrap:
          return in.at(static_cast<int32_t>(wrapped(x, in.width)), static_cast<int32_t>(wrapped(y, in.height)));
        case EdgeMode::Clamp:
        case EdgeMode::Ignore:
          // Ignore needs the clamp too: its sample point is inside, but the right and lower
          // neighbours of a point on the last column or row are not.
          return in.at(static_cast<int32_t>(std::clamp<int64_t>(x, 0, in.width - 1)),
                       static_cast<int32_t>(std::clamp<int64_t>(y, 0, in.height - 1)));
        case EdgeMode::Color:
          return x < 0 || y < 0 || x >= in.width || y >= in.height
                     ? edge
                     : in.at(static_cast<int32_t>(x), static_cast<int32_t>(y));
      }
      // Reached when loaded parameters hold a mode that is none of the four; the sample is then
      // clear.
      return 0;
    };

    // Samples come from the untouched bitmap and results go to the copy. Writing in place would
    // let later pixels sample ones already moved.
    PixelBuffer work = PixelBuffer::copyOf(in);
    for (int32_t y = region.top; y < region.bottom; ++y) {
      for (int32_t x = region.left; x < region.right; ++x) {
        const Pixel m = map.at(x - placed.left, y - placed.top);
        // The shift in pixels is scale * (channel - 128) / 256, kept with 8 fraction bits. A scale
        // of 10 makes bx 2560; a channel of 192 gives 2560 * 64 >> 8 = 640, which is 2.5 pixels.
        const int64_t dx = (bx * (channel(m, componentX_) - kNoShift)) >> 8;
        const int64_t dy = (by * (channel(m, componentY_) - kNoShift)) >> 8;
        // The right shift rounds down, so the fraction taken below is never negative: -640 becomes
        // -3 whole pixels and 128/256, which is -2.5.
        int64_t sx = x + (dx >> 8), sy = y + (dy >> 8);
        if (static_cast<EdgeMode>(mode_) == EdgeMode::Ignore) {
          // Each axis is tested alone, so a pixel may keep its vertical shift while losing the
          // horizontal one.
          if (sx < 0 || sx >= in.width) sx = x;
          if (sy < 0 || sy >= in.height) sy = y;
        }
        const Pixel tl = fetch(sx, sy), tr = fetch(sx + 1, sy), bl = fetch(sx, sy + 1), br = fetch(sx + 1, sy + 1);
        const uint32_t fx = static_cast<uint32_t>(dx & 0xFF), fy = static_cast<uint32_t>(dy & 0xFF);
        // With no fraction the top left weight would be 256 and the others 0, so taking that pixel
        // directly gives the same result without the arithmetic.
        work.raster.at(x, y) = fx == 0 && fy == 0 ? tl : bilinear(tl, tr, bl, br, fx, fy);
      }
    }
    for (int32_t y = region.top; y < region.bottom; ++y) {
      CopyRow(&in.at(region.left, y), &work.raster.at(region.left, y), static_cast<size_t>(region.width()));
    }
    return kOk;
  }

  static const FilterProperty<DisplacementMapFilter> kProperties[7];

 private:
  // A channel code that names no channel reads the middle, which shifts nothing.
  static int32_t channel(Pixel m, int32_t code) {
    const auto* found = std::ranges::find(kChannels, code, &ChannelName::code);
    return found == std::end(kChannels) ? kNoShift : static_cast<int32_t>((m >> found->shift) & 0xFF);
  }

  static Pixel bilinear(Pixel tl, Pixel tr, Pixel bl, Pixel br, uint32_t fx, uint32_t fy) {
    // Each weight is rounded down by itself, so the four add up to 256 at most and a blended
    // channel cannot pass 255. Fractions of 128 and 128 give 64 each.
    const uint32_t wTL = ((256 - fy) * (256 - fx)) >> 8, wTR = ((256 - fy) * fx) >> 8, wBL = (fy * (256 - fx)) >> 8,
                   wBR = (fy * fx) >> 8;
    Pixel out = 0;
    for (int c = 0; c < 32; c += 8) {
      const uint32_t sum =
          ((tl >> c) & 0xFF) * wTL + ((tr >> c) & 0xFF) * wTR + ((bl >> c) & 0xFF) * wBL + ((br >> c) & 0xFF) * wBR;
      out |= std::min<uint32_t>(sum >> 8, 0xFF) << c;
    }
    return out;
  }

  // The map member's image at this scale; none when there is no such member or image.
  std::optional<ScriptValue> mapImage(float scale) {
    // Looked up anew for each Apply, so the member's current image is used. In the condition each
    // call depends on the ones before it, so their order matters.
    const auto player = query<IZunVtPlayer>(callback());
    Ref<IZunVtMovie> movie;
    Ref<IZunVtMember> member;
    ScriptValue image;
    if (!player || failed(player->GetActiveMovie(movie)) || failed(movie->GetMemberFromMemberRef(map_, member)) ||
        !member || failed(member->GetProp(symbolFor("image"), image)) || image.isVoid() || image.isNone())
      return std::nullopt;
    MmImageInfo info;
    if (failed(images_->GetImageInfo(image, info))) return std::nullopt;
    const int32_t width = truncToInt(info.width * scale + kRoundUp),
                  height = truncToInt(info.height * scale + kRoundUp);
    // Only an image of the right size and more than 24 bits can be used directly. Others go
    // through the copy even at scale 1, because lock() accepts nothing but 32 bits.
    if (width == info.width && height == info.height && info.depth > 24) return image;
    // A map with alpha is scaled into a clear image, over which the copy lays its pixels and their alpha as they are;
    // an opaque one would take them over its own white, and a clear map pixel would read as white.
    const int32_t alphaDepth = info.alphaDepth > 0 ? kMapAlphaDepth : 0;
    ScriptValue scaled;
    // A map scaled to nothing is refused before an image is made.
    if (width <= 0 || height <= 0 || failed(images_->NewImage(width, height, kMapDepth, alphaDepth, nullptr, scaled)) ||
        (alphaDepth > 0 && failed(images_->SetAlpha(scaled, ScriptValue(0)))) ||
        failed(images_->CopyPixels(scaled, image, utils().RectToValue({0, 0, width, height}),
                                   utils().RectToValue({0, 0, info.width, info.height}), nullptr)))
      return std::nullopt;
    return scaled;
  }

  void saveParams(ByteWriter& out) override {
    // Fills the first of the twelve words, which loadParams reads and ignores. Dropping it would
    // move the others out of place.
    out.u32(0);
    out.i32(map_.castLib);
    out.i32(map_.member);
    for (const int32_t word : {mapX_, mapY_, componentX_, componentY_, mode_, static_cast<int32_t>(colorWord_)}) {
      out.i32(word);
    }
    out.f32(scaleX_);
    out.f32(scaleY_);
    out.i32(alpha_);
  }
  ZunResult loadParams(IZunStream& in) override {
    std::vector<uint32_t> w;
    if (const ZunResult result = readWords(in, 12, w); failed(result)) return result;
    // Both halves of the reference are cut to 16 bits.
    map_ = {static_cast<int16_t>(w[1]), static_cast<int16_t>(w[2])};
    mapX_ = static_cast<int32_t>(w[3]);
    mapY_ = static_cast<int32_t>(w[4]);
    componentX_ = static_cast<int32_t>(w[5]);
    componentY_ = static_cast<int32_t>(w[6]);
    mode_ = static_cast<int32_t>(w[7]);
    colorWord_ = w[8];
    // The floats were stored as their bits, so they are taken back by bit pattern and not
    // converted from integers.
    scaleX_ = std::bit_cast<float>(w[9]);
    scaleY_ = std::bit_cast<float>(w[10]);
    alpha_ = static_cast<int32_t>(w[11]);
    return kOk;
  }
  // Twelve words of 4 bytes; it must change along with saveParams and loadParams.
  int64_t paramsSize() override { return 48; }
  std::span<const std::string_view> listedNames() override { return kListed; }
  static constexpr std::string_view kListed[] = {"map",    "mapX",   "mapY", "componentX", "componentY",
                                                 "scaleX", "scaleY", "mode", "color",      "alpha"};

  Ref<IZunMmImage> images_;
  Ref<IZunMmMediaUtils> media_;
  MovieMemberRef map_;
  // With these defaults both channels are "none" and both scales 0, so nothing moves until the
  // script sets them.
  int32_t mapX_ = 0;
  int32_t mapY_ = 0;
  int32_t componentX_ = 0;
  int32_t componentY_ = 0;
  int32_t mode_ = 0;
  uint32_t colorWord_ = 0;
  float scaleX_ = 0;
  float scaleY_ = 0;
  int32_t alpha_ = 0;
};

// The pointer slot that is filled follows the field's type: int32_t first, uint32_t second, float
// last. The limit of mode is one past EdgeMode::Color.
constexpr FilterProperty<DisplacementMapFilter> DisplacementMapFilter::kProperties[7] = {
    {"mapX", PropertyKind::Unlimited, 0, &DisplacementMapFilter::mapX_},
    {"mapY", PropertyKind::Unlimited, 0, &DisplacementMapFilter::mapY_},
    {"scaleX", PropertyKind::Float, 0, nullptr, nullptr, nullptr, &DisplacementMapFilter::scaleX_},
    {"scaleY", PropertyKind::Float, 0, nullptr, nullptr, nullptr, &DisplacementMapFilter::scaleY_},
    {"mode", PropertyKind::Integer, 4, &DisplacementMapFilter::mode_},
    {"color", PropertyKind::Color, 0, nullptr, &DisplacementMapFilter::colorWord_},
    {"alpha", PropertyKind::Integer, kAlphaLimit, &DisplacementMapFilter::alpha_},
};

}  // namespace

const ClassRow kDisplacementMapFilterRow = classRow<DisplacementMapFilter>(kDisplacementMapFilterClassId);

}  // namespace ruvi::filters
