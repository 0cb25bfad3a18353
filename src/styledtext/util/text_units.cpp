/*
 * Encodes single code points, measures and copies short byte strings, and tidies UTF-16 in place,
 * all in the caller's memory and without allocating.
 */
#include "styledtext/util/text_units.h"

#include <algorithm>

namespace ruvi {

int ste_EncodeUtf8(uint32_t c, char* out, const char* end) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  char bytes[4];
  int count = 0;
  if (c < 0x80) {
    bytes[count++] = static_cast<char>(c);
  } else if (c < 0x800) {
    // The lead byte holds the high bits and each following byte six more: U+00E9 gives 0xC0 | 3 =
    // 0xC3, then 0x80 | 0x29 = 0xA9.
    bytes[count++] = static_cast<char>(0xC0 | c >> 6);
    bytes[count++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes[count++] = static_cast<char>(0xE0 | c >> 12);
    bytes[count++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[count++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes[count++] = static_cast<char>(0xF0 | c >> 18);
    bytes[count++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[count++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[count++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  // The bytes were built aside, so a form that does not fit leaves no partial character in the
  // output.
  if (end - out < count) return 0;
  std::copy_n(bytes, count, out);
  return count;
}

int64_t ste_CStringLength(const char* text) {
  int64_t length = 0;
  // A null pointer counts as an empty string.
  if (text)
    while (text[length]) ++length;
  return length;
}

int ste_CopyChar(const char* source, char* destination, int64_t length) {
  // With no destination each byte is written onto itself, so the source must be writable memory
  // even when only the count is wanted.
  char* target = destination ? destination : const_cast<char*>(source);
  if (length <= 1) {
    target[0] = source[0];
    return 1;
  }
  int count = 0;
  while (count < 3 && source[count] != '\0') {
    target[count] = source[count];
    ++count;
  }
  return count;
}

int64_t ste_NormalizeUtf16(uint16_t* units, int64_t count, bool swap) {
  bool reversed = false;
  if (count > 0 && (units[0] == 0xFEFF || units[0] == 0xFFFE)) {
    reversed = units[0] == 0xFEFF;
    std::copy(units + 1, units + count, units);
    --count;
    // The shift freed the last slot, so the zero needs no room beyond the given count.
    units[count] = 0;
  }
  if (count > 0 && (swap || reversed))
    for (int64_t i = 0; i < count; ++i) units[i] = static_cast<uint16_t>(units[i] << 8 | units[i] >> 8);
  return count;
}

}  // namespace ruvi
