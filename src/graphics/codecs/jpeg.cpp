#include "graphics/codecs/jpeg.h"

#include <csetjmp>
#include <cstdio>

// It needs <cstdio> first.
#include <jpeglib.h>
// After it, for the codes of its messages.
#include <jerror.h>

#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

// libjpeg can only report an error by not returning. `attempt` is where it lands, and the steps given to it hold
// nothing that needs destroying.
class Decompressor {
 public:
  Decompressor() {
    info.err = jpeg_std_error(&errors_);
    info.client_data = this;
    errors_.error_exit = [](j_common_ptr common) {
      std::longjmp(static_cast<Decompressor*>(common->client_data)->onError_, 1);
    };
    // A warning is no failure; the one that matters is the data ending before the picture.
    errors_.emit_message = [](j_common_ptr common, int level) {
      if (level < 0 && common->err->msg_code == JWRN_JPEG_EOF)
        static_cast<Decompressor*>(common->client_data)->ended = true;
    };
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() { jpeg_destroy_decompress(&info); }

  template <typename Step>
  bool attempt(const Step& step) {
    if (setjmp(onError_) != 0) return false;
    step();
    return true;
  }

  // The memory source supplies an end-of-image marker where the data runs out.
  bool readHeader(ByteSpan file) {
    return !file.empty() && attempt([&] {
      jpeg_create_decompress(&info);
      jpeg_mem_src(&info, file.data(), file.size());
      jpeg_read_header(&info, TRUE);
    });
  }

  jpeg_decompress_struct info{};
  bool ended = false;  // the data ran out before the end of the picture

 private:
  jpeg_error_mgr errors_{};
  std::jmp_buf onError_{};
};

void readScanlines(jpeg_decompress_struct& info, const Pixmap& pixmap) {
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixmap.row(static_cast<int>(info.output_scanline));
    if (jpeg_read_scanlines(&info, &row, 1) == 0) return;
  }
  jpeg_finish_decompress(&info);
}

// In place. Files with the colour-transform marker store the light that an ink leaves, others the ink.
void convertFromCmyk(const Pixmap& pixmap, bool storesLight) {
  for (int y = 0; y < pixmap.height; ++y) {
    const uint8_t* inks = pixmap.row(y);
    for (int x = 0; x < pixmap.width; ++x, inks += 4) {
      const auto light = [&](int i) -> uint32_t { return storesLight ? inks[i] : 255 - inks[i]; };
      const auto channel = [&](int i) { return (light(i) * light(3) + 127) / 255; };
      pixmap.row32(y)[x] = kAlphaBits | packRgb(channel(0), channel(1), channel(2));
    }
  }
}

}  // namespace

Ref<Pixmap> img_ReadJpeg(ByteSpan file, bool* cutShort) {
  Decompressor jpeg;
  if (!jpeg.readHeader(file)) return {};
  jpeg_decompress_struct& info = jpeg.info;
  const bool isCmyk = info.out_color_space == JCS_CMYK;
  if (!isCmyk) info.out_color_space = JCS_EXT_BGRA;

  Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, {}, int(info.image_width), int(info.image_height));
  if (!pixmap || !jpeg.attempt([&] { readScanlines(info, *pixmap); })) return {};
  if (isCmyk) convertFromCmyk(*pixmap, info.saw_Adobe_marker);
  if (cutShort) *cutShort = jpeg.ended;
  return pixmap;
}

// Undoes the library's scaling of the standard table, whose first coefficient is 16.
int img_EstimateJpegQuality(ByteSpan file) {
  constexpr int kCoarsestCoefficient = 800;
  constexpr int kCoarsestScale = 5000;
  Decompressor jpeg;
  if (!jpeg.readHeader(file) || !jpeg.info.quant_tbl_ptrs[0]) return -1;
  const int coefficient = jpeg.info.quant_tbl_ptrs[0]->quantval[0];
  const int scale = coefficient > kCoarsestCoefficient ? kCoarsestScale : (coefficient * 100 + 8) >> 4;
  return scale <= 100 ? 100 - scale / 2 : kCoarsestScale / scale;
}

}  // namespace ruvi
