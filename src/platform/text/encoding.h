// Character sets, known by name or by Windows code page, and conversions between them and our UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ruvi {

using CodePage = int32_t;
inline constexpr CodePage kCodePageUtf16Little = 1200;
inline constexpr CodePage kCodePageUtf16Big = 1201;
inline constexpr CodePage kCodePageWindowsLatin = 1252;
inline constexpr CodePage kCodePageAscii = 20127;
inline constexpr CodePage kCodePageLatin1 = 28591;
inline constexpr CodePage kCodePageMacRoman = 10000;
inline constexpr CodePage kCodePageUtf8 = 65001;

struct Charset {
  std::string_view name;  // in lower case
  CodePage codePage;
  const char* converter = nullptr;  // iconv's name; given in the row of the code page's preferred name
};

std::span<const Charset> txt_CharsetTable();
std::optional<CodePage> txt_LookupCharset(std::string_view name);
// The preferred name of a code page; empty for one that we do not know.
std::string_view txt_GetCharsetName(CodePage codePage);
// The encoding of text that is not UTF-8 and does not say what it is.
constexpr CodePage txt_GetSystemCodePage() { return kCodePageWindowsLatin; }

enum class Unconvertible { Fail, Replace };  // the replacement is U+FFFD in UTF-8, and "?" elsewhere

// Both fail for an unknown code page.
std::optional<std::string> txt_ToUtf8(std::string_view text, CodePage from, Unconvertible = Unconvertible::Replace);
std::optional<std::string> txt_FromUtf8(std::string_view text, CodePage to, Unconvertible = Unconvertible::Replace);

std::string txt_SystemToUtf8(std::string_view text);

// Text of a code page that comes in pieces, turned into UTF-8 a piece at a time: a character cut at the end of a
// piece waits for the next, and a set with shift states keeps the state that one piece leaves for the next. A byte
// that starts no character reads as U+FFFD.
class TextDecoder {
 public:
  explicit TextDecoder(CodePage from);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // None for a code page that we do not know. After the last piece, a character still cut short reads as U+FFFD.
  std::optional<std::string> decode(std::string_view piece, bool last);

 private:
  struct Converter;
  CodePage from_;
  std::unique_ptr<Converter> converter_;  // none for a set of single bytes, which needs no state
  std::string carried_;                   // the start of a character cut at the end of a piece
};

// UTF-16 that has no byte-order mark, told by its zero bytes: one byte of every unit of Latin text is zero, and the
// other never is. Answers the order of the units, or none for text that does not look so.
std::optional<CodePage> txt_UnmarkedUtf16(std::string_view bytes);
// From the bytes of little-endian UTF-16.
inline std::optional<std::string> txt_Utf16ToUtf8(std::string_view bytes) {
  return txt_ToUtf8(bytes, kCodePageUtf16Little);
}

}  // namespace ruvi
