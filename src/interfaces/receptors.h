// Where readers deliver what they decode: pixels, palettes, samples and markers. The player has a receptor of each
// kind, and so may a writer.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "interfaces/sound_description.h"
#include "platform/base/mem_handle.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

class RegistryDict;

inline constexpr ZunID kImageReceptorClassId = ZunID("5D0A2E60-15FA-11D0-80E9-00A0C9086956");
inline constexpr ZunID kPaletteReceptorClassId = ZunID("8880DE20-3CAD-11D0-A183-444553540000");
inline constexpr ZunID kSoundReceptorClassId = ZunID("3FB2C380-2B81-11D0-A183-444553540000");
inline constexpr ZunID kSoundImportClassId = ZunID("25A8C710-F4EA-11D1-A6FF-00A0C98B9FF5");

class IZunReceptor : public virtual IZunUnknown {
 public:
  // Where the results go: a record that the receptor's class names, and that the caller owns.
  virtual ZunResult SetSourceInfo(void* /*target*/) { return kOk; }
  virtual ZunResult SetStatus(ZunResult /*status*/) { return kOk; }
};

enum class PixelLayout : int32_t {
  Rgb = 0,
  Rgba = 1,
  Indexed = 2,
  IndexedWithAlpha = 3,
  Cmyk = 4,
  Rgb16 = 5,
  Deep = 6,  // 16 bits a component.
  TwoTone = 7,
};

struct ReceptorColor {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  bool operator==(const ReceptorColor&) const = default;
};

struct ImageInfo {
  static constexpr int32_t kDefaultDpi = 72;
  static constexpr int32_t kNoTransparentIndex = -1;

  int32_t width = 0;
  int32_t height = 0;
  int32_t horizontalDpi = kDefaultDpi;
  int32_t verticalDpi = kDefaultDpi;
  int64_t rowBytes = 0;
  PixelLayout layout = PixelLayout::Rgb;
  int32_t components = 0;
  int32_t bitsPerComponent = 0;
  int32_t transparentIndex = kNoTransparentIndex;
  std::vector<ReceptorColor> colors;
};

class IZunReceptorPixels : public IZunReceptor {
 public:
  static constexpr ZunID kId = ZunID("BCC00E6A-B303-11CF-9432-080007160DC3");

  // The reader's preference comes first.
  virtual ZunResult ChoosePixelType(std::span<const PixelLayout> offered, PixelLayout& chosen) = 0;
  virtual ZunResult BeginImage(const ImageInfo& info) = 0;
  // Row 0 is the top. kErrEndOfStream asks the reader to end the image.
  virtual ZunResult WriteRow(int32_t row, ByteSpan pixels) = 0;
  virtual ZunResult EndImage() = 0;
};

class IZunReceptorPalette : public IZunReceptor {
 public:
  static constexpr ZunID kId = ZunID("BEDDE900-3CAC-11D0-A183-444553540000");

  virtual ZunResult SetPalette(std::span<const ReceptorColor> colors) = 0;
};

// What a reader can deliver. The receptor writes its choice into the first element of each list.
struct SoundOffer {
  std::vector<int64_t> frameRates;
  std::vector<int64_t> sampleSizes;
  std::vector<ZunID> sampleTypes;
  std::vector<ZunID> compressionTypes;
};

// The two kinds negotiate differently, so one object cannot be both.
class IZunReceptorSound : public IZunReceptor {
 public:
  virtual ZunResult Negotiate(SoundOffer& offer) = 0;
  virtual ZunResult SetFormat(const SoundDescription& description) = 0;
};

class IZunReceptorSoundSamples : public IZunReceptorSound {
 public:
  static constexpr ZunID kId = ZunID("0D28C804-1AD0-11D0-A429-000502E85810");

  // Room for up to `size` more bytes, until ReleaseBuffer says how many were written.
  virtual ZunResult GetBuffer(size_t size, std::span<uint8_t>& room) = 0;
  virtual ZunResult ReleaseBuffer(size_t written) = 0;
};

class IZunReceptorSoundStream : public IZunReceptorSound {
 public:
  static constexpr ZunID kId = ZunID("0D28AD06-1AD0-11D0-A429-000502E85810");

  virtual ZunResult SetStream(Ref<IZunStream> samples) = 0;
};

// The record that a data object carries in the format of plain sound samples.
struct SoundImportSource : RefCounted {
  Ref<MemHandle> samples;
  SoundDescription description;
  std::vector<CueItem> cues;
};

struct AnchorSetInfo {
  static constexpr uint64_t kHasCount = 0x10;

  uint64_t flags = 0;
  double count = 0;
};

namespace key {
inline constexpr std::string_view kAnchorId = "Anchor_Id";
inline constexpr std::string_view kAnchorFrameStart = "Anchor_FrameStart";
inline constexpr std::string_view kAnchorFrameCount = "Anchor_FrameCount";
inline constexpr std::string_view kAnchorLabel = "Anchor_Label";
}  // namespace key

class IZunReceptorAnchors : public IZunReceptor {
 public:
  static constexpr ZunID kId = ZunID("4DFF9690-7356-11CF-A786-080007160DC3");

  virtual ZunResult Begin(const AnchorSetInfo& info) = 0;
  virtual ZunResult AddAnchor(RegistryDict& anchor) = 0;
  virtual ZunResult End() = 0;
};

}  // namespace ruvi
