/*
 * Turns a height image into a normal map by comparing each pixel with its right and upper
 * neighbours. The arguments are checked and a 32-bit target made before either image is locked;
 * one pass then writes four bytes a pixel. Both images are unlocked before the result is set, so a
 * failed call leaves it untouched.
 */
#include "3d/script/module/bump_map.h"

#include <cmath>
#include <cstddef>

#include "interfaces/host/images.h"
#include "interfaces/host/values.h"

namespace ruvi {

namespace {

// One pixel's first byte as a height from 0 to 1: in an image of fewer than 8 bits a pixel, the byte that holds it.
double heightAt(const uint8_t* pixels, const MmImageInfo& info, int32_t x, int32_t row) {
  const size_t byte = static_cast<size_t>(x) * static_cast<size_t>(info.depth) / 8;
  return pixels[static_cast<size_t>(row) * static_cast<size_t>(info.rowBytes) + byte] / 255.0;
}

// The image's row shown at `y` from the top.
int32_t rowOf(const MmImageInfo& info, int32_t y) { return info.topRowFirst ? y : info.height - 1 - y; }

// Takes -0.5 to 0.5 onto 0 to 255, cutting the fraction: 0 gives 127.5, stored as 127. A value
// outside that range would not fit the byte.
uint8_t component(double value) { return static_cast<uint8_t>(static_cast<int32_t>((value + 0.5) * 255.0)); }

}  // namespace

ZunResult BumpMapToNormalMap(IZunCallback& host, ValueSpan arguments, ScriptValue& result) {
  if (arguments.size() != 2) return kErrBadParam;
  const auto images = query<IZunMmImage>(host);
  if (!images) return kErrNoInterface;
  int64_t bumpiness = 1;
  // A bumpiness that does not convert counts as 1, not as an error. 0 flattens every slope, and a
  // negative number turns them round.
  if (const auto values = query<IZunMmValue>(host); !values || failed(values->ValueToInteger(arguments[1], bumpiness)))
    bumpiness = 1;
  const double k = static_cast<double>(bumpiness);

  const ScriptValue& source = arguments[0];
  MmImageInfo info;
  if (const ZunResult read = images->GetImageInfo(source, info); failed(read)) return read;
  if (info.width <= 0 || info.height <= 0 || info.depth <= 0) return kErrBadParam;
  ScriptValue made;
  if (const ZunResult created = images->NewImage(info.width, info.height, 32, 8, nullptr, made); failed(created))
    return created;
  // The new image's row length and row order are read back, since they may differ from the
  // source's.
  MmImageInfo out;
  if (const ZunResult read = images->GetImageInfo(made, out); failed(read)) return read;

  uint8_t* from = nullptr;
  if (const ZunResult locked = images->LockPixels(source, from); failed(locked) || !from)
    return failed(locked) ? locked : kErrFailed;
  uint8_t* to = nullptr;
  if (const ZunResult locked = images->LockPixels(made, to); failed(locked) || !to) {
    (void)images->UnlockPixels(source);
    return failed(locked) ? locked : kErrFailed;
  }
  for (int32_t y = 0; y < info.height; ++y) {
    const int32_t row = rowOf(info, y);
    uint8_t* line = to + static_cast<size_t>(rowOf(out, y)) * static_cast<size_t>(out.rowBytes);
    for (int32_t x = 0; x < info.width; ++x) {
      const double h = heightAt(from, info, x, row);
      // Past the right edge and above the top row the height counts as 0.
      const double right = x + 1 < info.width ? heightAt(from, info, x + 1, row) : 0.0;
      const double above = y > 0 ? heightAt(from, info, x, rowOf(info, y - 1)) : 0.0;
      const double across = (h - right) * k, up = (h - above) * k;
      // The factor 2 keeps each quotient within the range component() takes. With k 1, a height of
      // 1, right 0 and above 1, length is 2.83 and the bytes are 217, 217, 127, 255.
      const double length = 2.0 * std::sqrt(up * up + across * across + 1.0);
      uint8_t* pixel = line + static_cast<size_t>(x) * 4;
      pixel[0] = component(1.0 / length);
      pixel[1] = component(across / length);
      pixel[2] = component(up / length);
      pixel[3] = 255;
    }
  }
  (void)images->UnlockPixels(made);
  (void)images->UnlockPixels(source);
  result = made;
  return kOk;
}

}  // namespace ruvi
