// Text in a named character set, as the byte array and FileIO read and write it. Scripts hold UTF-8; a UTF-16 set is
// written without a byte-order mark, in the order its name gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/encoding.h"

namespace ruvi {

enum class CharsetKind { Utf8, Utf16Little, Utf16Big, Other, Unknown };

// Names are compared without regard to case.
CharsetKind charsetKind(std::string_view charset);
inline bool isUtf16(CharsetKind kind) { return kind == CharsetKind::Utf16Little || kind == CharsetKind::Utf16Big; }
// Whether the name is UTF-16 without an order of its own ("utf-16", "unicode"): little-endian unless text begins
// with a byte-order mark that says otherwise.
bool takesOrderFromMark(std::string_view charset);
// The code page of a set whose characters of two or more bytes may go on with bytes of ASCII, as 0x95 0x5C in
// Shift_JIS, so that a byte of ASCII in such text need not be that character; none for another set.
std::optional<CodePage> asciiTrailCodePage(std::string_view charset);
// In such a set, the bytes of the character that begins with these two (1, 2 or 4): a byte of ASCII is a character
// of its own.
size_t asciiTrailCharacterLength(CodePage page, uint8_t first, uint8_t second);
// Whether the set is ISO-2022-JP, whose text is read in the state that the last designation before it sets. No byte of
// a character is 0x1B, which begins every designation, so the state at any byte is found by looking back for one.
bool shiftsByDesignation(std::string_view charset);
// The designation that the bytes begin with, of 3 bytes; whether it enters the set of two-byte characters.
struct Designation {
  std::string_view escape;
  bool doubleByte;
};
const Designation* designationAt(std::string_view bytes);
inline constexpr size_t kDesignationSize = 3;

// Whether the set is UTF-7, whose characters inside a run of base64 lie across bytes: each byte there carries six
// bits, a character 16 or 32, so the state at a byte is the run it lies in and the bits that the bytes before it left.
bool isUtf7(std::string_view charset);
struct Utf7State {
  bool inRun = false;
  bool justOpened = false;  // the byte before was the "+" that opened the run, so that "-" now is a plus sign
  uint8_t bitCount = 0;     // the bits of the unit begun, lowest in `bits`
  uint32_t bits = 0;
  char16_t high = 0;  // a high surrogate that waits for its low one
  // Whether bytes stopped here would cut a character short, beyond the zero bits that end a run.
  bool cutsCharacter() const { return high != 0 || bitCount >= 6 || bits != 0; }
};
// Takes one byte on from the state, appending to `text` the character that it completes: none for the "+" that
// opens a run, a byte of base64 that ends no unit, or the "-" that closes the run. False for a byte that is not
// allowed there, after which the state is outside any run.
bool stepUtf7(Utf7State& state, uint8_t byte, std::string& text);
// The text of the bytes read on from the state, which they leave as it is after them; none when a byte is not allowed.
std::optional<std::string> decodeUtf7(Utf7State& state, std::string_view bytes);

// UTF-8 up to its first invalid or zero byte.
std::string_view validUtf8Prefix(std::string_view bytes);
// UTF-8 up to its first zero byte, each ill-formed byte before it read as U+FFFD, so that text in another set still
// reads whole.
std::string repairedUtf8(std::string_view bytes);

// None for a set that the platform does not convert. Characters the set lacks become "?".
std::optional<std::string> encodeText(std::string_view charset, std::string_view utf8);
// UTF-8 ends at its first zero byte, and reads each byte that is no UTF-8 as U+FFFD; UTF-16 ends at its first zero
// unit (an odd last byte is dropped), and in a set that names no order begins with the order that a mark gives. None
// for a set that the platform does not convert, or bytes that are not text in it.
std::optional<std::string> decodeText(std::string_view charset, std::string_view bytes);
// The same, each zero byte or unit read as the character 0, as a file's text holds it, rather than ending the text.
std::optional<std::string> decodeWholeText(std::string_view charset, std::string_view bytes);

}  // namespace ruvi
