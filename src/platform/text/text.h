// Our text is UTF-8. These step through it, classify its characters and compare it; none of them trusts it to be
// well formed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruvi {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool txt_IsContinuation(char byte) { return (static_cast<uint8_t>(byte) & 0xC0) == 0x80; }

// The length of the sequence that a lead byte announces.
constexpr size_t txt_CharLength(char lead) {
  const auto byte = static_cast<uint8_t>(lead);
  return byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : byte < 0xF8 ? 4 : byte < 0xFC ? 5 : 6;
}

// One character that separates chunks of text, held as its UTF-8 bytes; empty when there is none.
class TextDelimiter {
 public:
  static constexpr size_t kMaxBytes = 4;

  constexpr TextDelimiter() = default;
  // A zero byte stands for no delimiter.
  constexpr TextDelimiter(char byte)
      : bytes_{byte}, size_(byte == '\0' ? 0 : 1) {}  // NOLINT(google-explicit-constructor)

  // The first character of a text, as much of it as the text holds.
  static constexpr TextDelimiter firstOf(std::string_view text) {
    TextDelimiter delimiter;
    if (text.empty() || text.front() == '\0') return delimiter;
    size_t size = 1;
    const size_t wanted = std::min({txt_CharLength(text.front()), kMaxBytes, text.size()});
    while (size < wanted && txt_IsContinuation(text[size])) ++size;
    for (size_t i = 0; i < size; ++i) delimiter.bytes_[i] = text[i];
    delimiter.size_ = static_cast<uint8_t>(size);
    return delimiter;
  }

  constexpr std::string_view bytes() const { return {bytes_, size_}; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr bool is(char byte) const { return size_ == 1 && bytes_[0] == byte; }
  // Whether it begins at `offset` of the text.
  constexpr bool at(std::string_view text, size_t offset) const {
    return size_ != 0 && offset < text.size() && text[offset] == bytes_[0] && text.substr(offset).starts_with(bytes());
  }

  constexpr bool operator==(const TextDelimiter& other) const { return bytes() == other.bytes(); }

 private:
  char bytes_[kMaxBytes] = {};
  uint8_t size_ = 0;
};

// The offsets of the characters after and before the one at `offset`, kept within the text.
size_t txt_NextChar(std::string_view text, size_t offset);
size_t txt_PrevChar(std::string_view text, size_t offset);
size_t txt_CountChars(std::string_view text);
// The byte length of the first `count` characters, or of all when there are fewer.
size_t txt_CharsToBytes(std::string_view text, size_t count);
// The longest start of the text that has whole characters and at most `size` bytes.
std::string_view txt_Truncate(std::string_view text, size_t size);

// The first character, when it is a well-formed Unicode scalar value.
std::optional<char32_t> txt_DecodeScalar(std::string_view text);
// A value that is no scalar becomes U+FFFD.
void txt_AppendScalar(std::string& text, char32_t scalar);
// Noncharacters count as ill formed. `stop` receives the offset of the first bad byte.
bool txt_IsValidUtf8(std::string_view text, size_t* stop = nullptr);
// The text with each ill-formed byte replaced by U+FFFD, and each noncharacter by one.
std::string txt_RepairUtf8(std::string_view text);

// A packed character holds the one to four bytes of its UTF-8 form, the first one highest.
uint32_t txt_PackChar(std::string_view character);
std::string txt_UnpackChar(uint32_t packed);

enum CharClass : uint16_t {
  kCharBreaksAnywhere = 0x0020,  // ideographs and kana: a line may break on either side
  kCharNoLineStart = 0x0040,
  kCharNoLineEnd = 0x0080,
  kCharLineEnd = 0x1000,
  kCharSpace = 0x2000,
  kCharDigit = 0x4000,
  kCharPunctuation = 0x8000,
};
uint16_t txt_CharClass(char32_t scalar);
// Whether the character is drawn as one with the character before it: a mark set on it, a joiner, a variation
// selector, an emoji's skin tone or a tag.
bool txt_ExtendsCharacter(char32_t scalar);
char32_t txt_ToLowerChar(char32_t scalar);
char32_t txt_ToUpperChar(char32_t scalar);

constexpr char txt_ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string txt_FoldCase(std::string_view text);
std::string txt_FoldCaseAscii(std::string_view text);
int txt_CompareNoCase(std::string_view a, std::string_view b);
int txt_CompareNoCaseAscii(std::string_view a, std::string_view b);
inline bool txt_EqualNoCase(std::string_view a, std::string_view b) { return txt_CompareNoCase(a, b) == 0; }
inline bool txt_EqualNoCaseAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && txt_CompareNoCaseAscii(a, b) == 0;
}
inline bool txt_StartsNoCaseAscii(std::string_view text, std::string_view start) {
  return txt_EqualNoCaseAscii(text.substr(0, start.size()), start);
}

// With a precision of 1 to 15 that many decimals; 0 rounds to a whole number; a negative precision gives at most
// that many decimals, without trailing zeros.
std::string txt_FormatFloat(int precision, double value);
// The value of a text that is one decimal number, after any leading white space.
std::optional<double> txt_ParseNumber(std::string_view text);

}  // namespace ruvi
