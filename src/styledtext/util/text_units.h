// Small helpers over UTF-8 bytes and UTF-16 units that the engine and its filters share.
#pragma once

#include <cstdint>

namespace ruvi {

// Writes the UTF-8 form of a code point between `out` and `end`; 0 and nothing written when it does not fit.
// A surrogate or a value beyond U+10FFFF is written as U+FFFD.
int ste_EncodeUtf8(uint32_t codePoint, char* out, const char* end);
int64_t ste_CStringLength(const char* text);
// Copies one character of at most three bytes, stopping before a zero byte; with no destination the bytes stay
// where they are. Answers the bytes before the zero byte, or 3.
int ste_CopyChar(const char* source, char* destination, int64_t length);
// Drops a leading byte-order mark, and swaps every unit when asked to or when the mark said the order is
// reversed. The units are then followed by a zero unit. Answers the count.
int64_t ste_NormalizeUtf16(uint16_t* units, int64_t count, bool swap);

}  // namespace ruvi
