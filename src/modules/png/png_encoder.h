// Encoding PNG: a pixel receptor that a source reader feeds, and that writes the file to a stream when the image
// ends.
#pragma once

#include <array>

#include "interfaces/receptors.h"

namespace ruvi::png {

// What a writer's options ask for, by their bits per pixel.
enum class WriterType : int32_t {
  FirstOffered = -1,  // no options were given: the source's first layout
  Palette = 0,        // 8
  Rgb = 1,            // 24, and anything unknown
  Rgba = 2,           // 32
  Rgb555 = 3,         // 16
  Cmyk = 4,           // 48
  Deep = 5,           // 64
};
WriterType writerTypeOf(int64_t bitsPerPixel);
int64_t bitsPerPixelOf(WriterType type);

class PngEncoder final : public Component<IZunReceptorPixels> {
 public:
  PngEncoder(Ref<IZunStream> output, WriterType type, bool interlaced)
      : output_(std::move(output)), type_(type), interlaced_(interlaced) {}

  ZunResult ChoosePixelType(std::span<const PixelLayout> offered, PixelLayout& chosen) override;
  ZunResult BeginImage(const ImageInfo& info) override;
  ZunResult WriteRow(int32_t row, ByteSpan pixels) override;
  // Writes the whole file: kErrOutOfMemory when the library or the stream fails.
  ZunResult EndImage() override;

 private:
  Ref<IZunStream> output_;
  WriterType type_;
  bool interlaced_;
  bool chose_ = false;
  PixelLayout chosen_ = PixelLayout::Rgb;
  ImageInfo info_;
  size_t rowBytes_ = 0;  // as the rows arrive
  Bytes rows_;
  std::array<uint8_t, 256> pairAlphas_{};  // layout 3: the alpha that came with each index
  bool pairs_ = false;
};

}  // namespace ruvi::png
