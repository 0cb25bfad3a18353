// A decoded image in memory: width, height, pixel format and the pixels, first row first. A compressed texture
// source decodes into one, and the upload resizes and converts it to what the render layer accepts. Formats are
// 1 luminance, 3 R, G, B, 4 R, G, B, A, 5 B, G, R, A and 6 B, G, R.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXTextureMap : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetWidth(uint32_t* width) = 0;
  virtual QLXRESULT GetHeight(uint32_t* height) = 0;
  virtual QLXRESULT GetFormat(uint32_t* format) = 0;
  virtual QLXRESULT GetSize(uint32_t* bytes) = 0;
  // 1 when all three match, else 0.
  virtual QLXRESULT IsSame(uint32_t width, uint32_t height, uint32_t format) = 0;
  // The buffer itself.
  virtual QLXRESULT GetPixels(uint8_t** pixels) = 0;
  // The pixels are left as they were, in no meaningful order.
  virtual QLXRESULT Allocate(uint32_t width, uint32_t height, uint32_t format) = 0;
  // Resamples to the size and converts to the format.
  virtual QLXRESULT Resize(uint32_t width, uint32_t height, uint32_t format) = 0;
};

class CQLXTextureMap : public QLXTextureMap {
 public:
  static Ref<QLXTextureMap> Create();

  QLXRESULT GetWidth(uint32_t* width) override;
  QLXRESULT GetHeight(uint32_t* height) override;
  QLXRESULT GetFormat(uint32_t* format) override;
  QLXRESULT GetSize(uint32_t* bytes) override;
  QLXRESULT IsSame(uint32_t width, uint32_t height, uint32_t format) override;
  QLXRESULT GetPixels(uint8_t** pixels) override;
  QLXRESULT Allocate(uint32_t width, uint32_t height, uint32_t format) override;
  QLXRESULT Resize(uint32_t width, uint32_t height, uint32_t format) override;

  static uint32_t BytesPerPixel(uint32_t format);

 private:
  QLXRESULT Convert(uint32_t format);
  void Resample(uint32_t width, uint32_t height);

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t format_ = 0;
  bool allocated_ = false;
  std::vector<uint8_t> pixels_;
};

}  // namespace ruvi
