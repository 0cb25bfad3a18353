// Where readers deliver images and palettes. The target of the first is a DecodedImage, of the second a
// Ref<ColorTable>.

#include "graphics/codecs/image_io.h"
#include "graphics/mask/mask.h"
#include "graphics/port/port.h"
#include "host/support/host_classes.h"
#include "interfaces/receptors.h"
#include "registry/module.h"

namespace ruvi {
namespace {

constexpr int kByteBits = 8;
constexpr uint8_t kOpaque = 0xFF;
constexpr ReceptorColor kTwoTones[] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}};

// Entries beyond those offered repeat the last. Null unless there are 1 to `count` of them.
Ref<ColorTable> tableOf(std::span<const ReceptorColor> colors, size_t count) {
  if (colors.empty() || colors.size() > count || count > kMaxColorCount) return nullptr;
  const Ref<ColorTable> table = clr_NewColorTable(static_cast<int>(count));
  if (!table) return nullptr;
  std::vector<ColorSpec> entries;
  for (const ReceptorColor& color : colors) entries.push_back({0, color.red, color.green, color.blue});
  entries.resize(count, entries.back());
  return clr_SetColors(*table, 0, entries) ? table : nullptr;
}

class ImageReceptor final : public HostComponent<IZunReceptorPixels> {
 public:
  ZunResult SetSourceInfo(void* target) override { return target_ = static_cast<DecodedImage*>(target), kOk; }

  // Indices with a transparency each are taken as the colours with alpha that they stand for, where the reader
  // offers them: plain indices would keep none of the transparency, and one transparent index too little of it.
  ZunResult ChoosePixelType(std::span<const PixelLayout> offered, PixelLayout& chosen) override {
    using enum PixelLayout;
    const auto usable = std::ranges::find_if(
        offered, [](PixelLayout layout) { return layout <= IndexedWithAlpha || layout == TwoTone; });
    const bool withAlpha = std::ranges::find(offered, Rgba) != offered.end();
    chosen = usable == offered.end() ? Rgb : *usable != IndexedWithAlpha ? *usable : withAlpha ? Rgba : Indexed;
    return kOk;
  }

  ZunResult BeginImage(const ImageInfo& info) override {
    constexpr int64_t kDeepestPixel = 256;
    pixmap_ = nullptr;
    table_ = nullptr;
    const int64_t bits = int64_t{info.components} * info.bitsPerComponent;
    const bool indexed = info.layout == PixelLayout::Indexed || info.layout == PixelLayout::TwoTone;
    const bool direct = info.layout == PixelLayout::Rgb || info.layout == PixelLayout::Rgba;
    const bool fits = indexed ? info.components == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == kByteBits)
                              : direct && bits >= 3 * kByteBits && bits <= kDeepestPixel && bits % kByteBits == 0;
    if (!target_ || !fits) return kErrBadParam;
    sourceBits_ = static_cast<int>(bits);
    transparentIndex_ = info.layout == PixelLayout::Indexed ? info.transparentIndex : ImageInfo::kNoTransparentIndex;
    if (indexed && !takeColors(info.layout == PixelLayout::TwoTone ? std::span(kTwoTones) : std::span(info.colors)))
      return kErrBadParam;
    const PixelFormat format = indexed                            ? PixelFormat{sourceBits_}
                               : info.layout == PixelLayout::Rgba ? kFormatArgb32
                                                                  : kFormatRgb32;
    pixmap_ = pix_NewPixmap(format, nullptr, info.width, info.height);
    return pixmap_ ? kOk : kErrOutOfMemory;
  }

  ZunResult WriteRow(int32_t row, ByteSpan pixels) override {
    if (!pixmap_ || row < 0 || row >= pixmap_->height) return kErrBadParam;
    if (pixmap_->isIndexed()) {
      const uint8_t flip = reversed_ ? 0xFF : 0;
      std::ranges::transform(pixels.first(std::min<size_t>(pixels.size(), pixmap_->rowBytes)), pixmap_->row(row),
                             [flip](uint8_t byte) -> uint8_t { return byte ^ flip; });
      return kOk;
    }
    const size_t step = sourceBits_ / kByteBits;
    const size_t count = std::min<size_t>(pixels.size() / step, pixmap_->width);
    const bool withAlpha = pixmap_->hasAlpha() && step > 3;
    uint32_t* out = pixmap_->row32(row);
    for (size_t x = 0; x < count; ++x) {
      const uint8_t* in = &pixels[x * step];
      out[x] = uint32_t{withAlpha ? in[3] : kOpaque} << 24 | in[0] << 16 | in[1] << 8 | in[2];
    }
    return kOk;
  }

  ZunResult EndImage() override {
    if (!pixmap_) return kErrBadParam;
    DecodedImage image{std::exchange(pixmap_, nullptr), nullptr, table_};
    if (table_ && transparentIndex_ >= 0 && transparentIndex_ < table_->entries()) {
      const int index = reversed_ ? table_->entries() - 1 - transparentIndex_ : transparentIndex_;
      image.mask = pix_NewMaskFromPort(GfxPort(image.pixmap, table_), MaskKind::Keyed,
                                       ColorRecord::fromIndex(static_cast<uint8_t>(index)));
      if (!image.mask) return kErrOutOfMemory;
    }
    *target_ = std::move(image);
    return kOk;
  }

 private:
  bool takeColors(std::span<const ReceptorColor> colors) {
    const size_t count = size_t{1} << sourceBits_;
    table_ = tableOf(colors.first(std::min(colors.size(), count)), count);
    if (!table_) return false;
    reversed_ = !clr_IsWhiteToBlack(*table_);
    if (reversed_) clr_ReverseEntries(*table_);
    return true;
  }

  DecodedImage* target_ = nullptr;
  Ref<Pixmap> pixmap_;
  Ref<ColorTable> table_;
  int sourceBits_ = 0;
  int transparentIndex_ = ImageInfo::kNoTransparentIndex;
  bool reversed_ = false;  // the table was, so every index is too
};

class PaletteReceptor final : public HostComponent<IZunReceptorPalette> {
 public:
  ZunResult SetSourceInfo(void* target) override { return target_ = static_cast<Ref<ColorTable>*>(target), kOk; }

  // A table in the standard order, white first and black last, has 2, 4, 16 or 256 colours; any other is taken last
  // colour first. A table of another count has room for more colours than it was given, which stay where they are.
  ZunResult SetPalette(std::span<const ReceptorColor> colors) override {
    if (!target_) return kErrBadParam;
    const Ref<ColorTable> table = tableOf(colors, colors.size());
    if (!table) return kErrOutOfMemory;
    const auto given = std::span(table->colors).first(colors.size());
    if (table->entries() != std::ssize(colors) || !given.front().isWhite() || !given.back().isBlack()) {
      std::vector<ColorSpec> reversed(given.rbegin(), given.rend());
      clr_SetColors(*table, 0, reversed);
    }
    *target_ = table;
    return kOk;
  }

 private:
  Ref<ColorTable>* target_ = nullptr;
};

}  // namespace

ZunResult createImageReceptor(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<ImageReceptor>(callback, object);
}

ZunResult createPaletteReceptor(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<PaletteReceptor>(callback, object);
}

}  // namespace ruvi
