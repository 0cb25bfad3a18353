// Decoding a 1024 x 768 picture, each run turn about with the library that does the same work alone: a PNG with
// alpha, decoded by us to RGBA rows, beside libpng's decoding of the same file to RGBA; a JPEG, which we read into a
// new 32-bit pixmap, beside libjpeg decoding the same file into a new buffer of the same 32-bit pixels. The time
// shown is ours, and `vs_library` is the ratio of the two.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <chrono>
#include <random>
#include <vector>

#include "graphics/codecs/jpeg.h"
#include "modules/png/png_decoder.h"
#include "platform/base/component.h"

namespace ruvi {
namespace {

// Both benchmarks first make their file in memory, with libpng or libjpeg, from the pixels of
// `picture`, so that neither disk nor encoding is timed. Each iteration then times our decoder and
// the library's separately over the same bytes, reports ours and adds both to running sums for the
// ratio. The PNG decoder delivers its rows to a `RowsReceptor`, while the JPEG reader returns a
// result of its own.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

template <class Work>
double secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Gradients under some noise, as a photograph has, with alpha that fades across.
std::vector<uint8_t> picture(int components) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * components);
  // The fixed seed gives the same picture in every run. One draw is made per pixel whatever the
  // number of components, so the PNG and the JPEG start from the same colours.
  std::mt19937 random(3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* pixel = &pixels[(static_cast<size_t>(y) * kWidth + x) * components];
      const int noise = static_cast<int>(random() % 16);
      // The gradient reaches 255 at the right edge, so noise can carry it past a byte and the mask
      // wraps it: 255 + 15 becomes 14.
      pixel[0] = static_cast<uint8_t>((x / 4 + noise) & 0xFF);
      pixel[1] = static_cast<uint8_t>((y / 3 + noise) & 0xFF);
      pixel[2] = static_cast<uint8_t>(((x + y) / 7) & 0xFF);
      // Alpha runs from 0 at the left to 1023 * 255 / 1024 = 254 at the right, so no pixel is
      // fully opaque.
      if (components == 4) pixel[3] = static_cast<uint8_t>(x * 255 / kWidth);
    }
  }
  return pixels;
}

std::vector<uint8_t> pngFile() {
  const std::vector<uint8_t> pixels = picture(4);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // Given no buffer, libpng only reports the size needed. The second call writes the file and sets
  // `size` to the bytes used, to which the vector is then cut. A failed write returns an empty
  // file, which `decodePng` checks for.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> file(size);
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  file.resize(size);
  return file;
}

std::vector<uint8_t> jpegFile() {
  const std::vector<uint8_t> pixels = picture(3);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be in place before the compressor is created, since creation itself may
  // report errors. The standard one exits the process on a fatal error, so no failure is returned
  // from here.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates and enlarges the memory itself. The pointer and
  // size are final only after `jpeg_finish_compress`, and the buffer is ours to free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; the quality follows, or
  // the defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPLE*>(&pixels[static_cast<size_t>(info.next_scanline) * kWidth * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> file(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return file;
}

// Takes RGBA rows into one buffer, as a bitmap member's image would.
class RowsReceptor final : public Component<IZunReceptorPixels> {
 public:
  ZunResult ChoosePixelType(std::span<const PixelLayout>, PixelLayout& chosen) override {
    chosen = PixelLayout::Rgba;
    return kOk;
  }
  ZunResult BeginImage(const ImageInfo& info) override {
    rowBytes_ = static_cast<size_t>(info.rowBytes);
    // From the second iteration on the size is unchanged, so the resize neither allocates nor
    // clears, and our decoding writes into existing memory as libpng's does into `theirs`.
    pixels.resize(rowBytes_ * static_cast<size_t>(info.height));
    return kOk;
  }
  ZunResult WriteRow(int32_t row, ByteSpan bytes) override {
    // Each row goes to its own offset, so the order of rows does not matter, but `BeginImage` must
    // have set the row size and made the room.
    std::copy(bytes.begin(), bytes.end(), pixels.begin() + static_cast<ptrdiff_t>(row * rowBytes_));
    return kOk;
  }
  ZunResult EndImage() override { return kOk; }

  std::vector<uint8_t> pixels;

 private:
  size_t rowBytes_ = 0;
};

void decodePng(benchmark::State& state) {
  const std::vector<uint8_t> file = pngFile();
  if (file.empty()) return state.SkipWithError("libpng wrote no file");
  const auto receptor = makeRef<RowsReceptor>();
  std::vector<uint8_t> theirs(static_cast<size_t>(kWidth) * kHeight * 4);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const double seconds = secondsOf([&] {
      if (failed(png::decodeInto(file, *receptor))) state.SkipWithError("the file did not decode");
    });
    state.SetIterationTime(seconds);
    ours += seconds;
    peer += secondsOf([&] {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      png_image_begin_read_from_memory(&image, file.data(), file.size());
      // Reading the header sets `format` to the file's own, so the format wanted is asked for
      // after it and before the pixels are read.
      image.format = PNG_FORMAT_RGBA;
      png_image_finish_read(&image, nullptr, theirs.data(), 0, nullptr);
    });
  }
  state.counters["vs_library"] = ours / peer;
}
BENCHMARK(decodePng)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void decodeJpeg(benchmark::State& state) {
  const std::vector<uint8_t> file = jpegFile();
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const double seconds = secondsOf([&] {
      // The result is dropped inside the timed work, so releasing it counts, as releasing the
      // peer's vector does.
      if (!img_ReadJpeg(file)) state.SkipWithError("the file did not decode");
    });
    state.SetIterationTime(seconds);
    ours += seconds;
    peer += secondsOf([&] {
      jpeg_decompress_struct info{};
      jpeg_error_mgr errors{};
      info.err = jpeg_std_error(&errors);
      jpeg_create_decompress(&info);
      jpeg_mem_src(&info, file.data(), file.size());
      jpeg_read_header(&info, TRUE);
      // `jpeg_read_header` picks a default output colour space, so this must come after it, and
      // before decompression starts.
      info.out_color_space = JCS_EXT_BGRA;
      std::vector<uint8_t> theirs(static_cast<size_t>(info.image_width) * info.image_height * 4);
      jpeg_start_decompress(&info);
      while (info.output_scanline < info.output_height) {
        JSAMPLE* row = &theirs[static_cast<size_t>(info.output_scanline) * info.image_width * 4];
        jpeg_read_scanlines(&info, &row, 1);
      }
      jpeg_finish_decompress(&info);
      jpeg_destroy_decompress(&info);
      benchmark::DoNotOptimize(theirs.data());
    });
  }
  state.counters["vs_library"] = ours / peer;
}
BENCHMARK(decodeJpeg)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
