// Reordering and repacking the pixels of decoded texture images, rows by columns tightly packed, into memory that
// the caller provides. Source formats are the texture pixel formats: 3 R, G, B; 4 R, G, B, A; 5 B, G, R, A;
// 6 B, G, R. The 16-bit targets are 2 (5:6:5), 3 and 4 (5:5:5:1) and 5 (4:4:4:4).
#pragma once

#include <cstdint>

#include "3d/base/result.h"

namespace ruvi {

namespace pixel {

inline constexpr uint32_t kRGB = 3;
inline constexpr uint32_t kRGBA = 4;
inline constexpr uint32_t kBGRA = 5;
inline constexpr uint32_t kBGR = 6;

inline constexpr uint32_t kPacked565 = 2;
inline constexpr uint32_t kPacked5551 = 3;
inline constexpr uint32_t kPacked5551Too = 4;
inline constexpr uint32_t kPacked4444 = 5;

}  // namespace pixel

// Swaps the first and third byte of every pixel of format 5 or 6 in place; other formats stay as they are.
QLXRESULT SwapRedBlue(uint8_t* pixels, uint32_t format, uint32_t rows, uint32_t columns);
// Writes R, G, B pixels (destination bytes 3) or R, G, B, A pixels (any other count); sources without alpha give 255.
// Other source formats write nothing.
QLXRESULT ConvertToBytes(const uint8_t* source, uint32_t sourceFormat, uint8_t* destination, uint32_t destinationBytes,
                         uint32_t rows, uint32_t columns);
// Components 0 to 255, each truncated to its width; other targets leave out as it was.
void PackPixel16(uint16_t* out, uint32_t targetFormat, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha);
QLXRESULT ConvertTo16(const uint8_t* source, uint32_t sourceFormat, uint16_t* destination, uint32_t targetFormat,
                      bool swapRedAndBlue, uint32_t rows, uint32_t columns);
QLXRESULT ConvertTo16Plain(const uint8_t* source, uint32_t sourceFormat, uint16_t* destination, uint32_t targetFormat,
                           uint32_t rows, uint32_t columns);

}  // namespace ruvi
