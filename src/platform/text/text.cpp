/*
 * Steps through UTF-8 by byte offset, decodes and repairs it, and classifies, folds and compares
 * characters with GLib's Unicode tables. Counting and cutting rest on the two stepping functions,
 * which move by lead and continuation bytes without checking the sequence. Decoding is strict
 * instead, and validation, repair and folding build on it. Ill-formed input ends in a replacement
 * mark, an empty result or an unchanged byte, depending on the function.
 */
#include "platform/text/text.h"

#include <fmt/core.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ruvi {
namespace {

constexpr char32_t kIdeographicSpace = 0x3000;

bool isAscii(char byte) { return static_cast<uint8_t>(byte) < 0x80; }
bool isNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// Characters that break as they do in Japanese text, whatever Unicode says. Greek letters are letters of words here,
// as in Greek text, not symbols that a line may break on either side of.
constexpr std::u32string_view kNoLineStart = U"°’”‰′″℃％｡｣ｧ";
constexpr std::u32string_view kNoLineEnd = U"‘“＄｢､￡￥";
constexpr std::u32string_view kBreaksAnywhere = U"§¨±´¶×÷‐―†‡‥…※";

uint16_t breakClassOf(char32_t scalar) {
  if (scalar < U'§') return 0;
  // The lists go first because they override the Unicode classes, and they hold characters that
  // the width test below would turn away, such as §.
  if (kNoLineStart.find(scalar) != std::u32string_view::npos) return kCharNoLineStart;
  if (kNoLineEnd.find(scalar) != std::u32string_view::npos) return kCharNoLineEnd;
  if (kBreaksAnywhere.find(scalar) != std::u32string_view::npos) return kCharBreaksAnywhere;
  if (!g_unichar_iswide(scalar)) return 0;
  switch (g_unichar_break_type(scalar)) {
    case G_UNICODE_BREAK_IDEOGRAPHIC:
    case G_UNICODE_BREAK_HANGUL_LV_SYLLABLE:
    case G_UNICODE_BREAK_HANGUL_LVT_SYLLABLE: return kCharBreaksAnywhere;
    case G_UNICODE_BREAK_CLOSE_PUNCTUATION:
    case G_UNICODE_BREAK_CLOSE_PARANTHESIS:
    case G_UNICODE_BREAK_EXCLAMATION:
    case G_UNICODE_BREAK_NON_STARTER:
    case G_UNICODE_BREAK_CONDITIONAL_JAPANESE_STARTER: return kCharBreaksAnywhere | kCharNoLineStart;
    case G_UNICODE_BREAK_OPEN_PUNCTUATION: return kCharBreaksAnywhere | kCharNoLineEnd;
    default: return 0;
  }
}

}  // namespace

size_t txt_NextChar(std::string_view text, size_t offset) {
  if (offset >= text.size()) return text.size();
  const size_t end = std::min(text.size(), offset + txt_CharLength(text[offset]));
  // Moves at least one byte, so callers' loops end even on a stray continuation byte, and stops
  // early where a sequence is broken: E3 41 steps by 1, not 3.
  do ++offset;
  while (offset < end && txt_IsContinuation(text[offset]));
  return offset;
}

size_t txt_PrevChar(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  while (offset > 0 && txt_IsContinuation(text[--offset])) {
  }
  return offset;
}

size_t txt_CountChars(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at = txt_NextChar(text, at)) ++count;
  return count;
}

size_t txt_CharsToBytes(std::string_view text, size_t count) {
  size_t at = 0;
  for (; count > 0 && at < text.size(); --count) at = txt_NextChar(text, at);
  return at;
}

std::string_view txt_Truncate(std::string_view text, size_t size) {
  // Starts one past the limit, so that a character ending exactly there is kept: for "aé" and 2
  // bytes the step back from 3 passes A9 and lands on C3 at 1, leaving "a"; for "abc" it lands on
  // 2, leaving "ab".
  return size >= text.size() ? text : text.substr(0, txt_PrevChar(text, size + 1));
}

std::optional<char32_t> txt_DecodeScalar(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (isAscii(text[0])) return text[0];
  // GLib answers an ill-formed or cut-off sequence with values far above U+10FFFF, which the
  // validity check then turns into no result.
  const gunichar scalar = g_utf8_get_char_validated(text.data(), std::min<size_t>(text.size(), 4));
  return g_unichar_validate(scalar) ? std::optional<char32_t>(scalar) : std::nullopt;
}

void txt_AppendScalar(std::string& text, char32_t scalar) {
  char bytes[6];
  text.append(bytes, g_unichar_to_utf8(g_unichar_validate(scalar) ? scalar : kReplacementCharacter, bytes));
}

bool txt_IsValidUtf8(std::string_view text, size_t* stop) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  size_t at = 0;
  while (at < text.size()) {
    // Every ASCII byte is a whole character: they are passed eight at a time, then one by one.
    uint64_t word = 0;
    if (text.size() - at >= sizeof word && (std::memcpy(&word, text.data() + at, sizeof word), !(word & kHighBits))) {
      at += sizeof word;
      continue;
    }
    if (isAscii(text[at])) {
      ++at;
      continue;
    }
    const auto scalar = txt_DecodeScalar(text.substr(at));
    if (!scalar || isNoncharacter(*scalar)) break;
    at += txt_CharLength(text[at]);
  }
  if (stop) *stop = at;
  return at == text.size();
}

// A noncharacter is one well-formed character, which one mark stands for; each byte of an ill-formed sequence is a
// mark of its own.
std::string txt_RepairUtf8(std::string_view text) {
  std::string repaired;
  // `stop` counts from the start of what is left, as `text` shrinks each round. E2 82 41 becomes
  // two marks and "A", since neither E2 nor 82 decodes.
  for (size_t stop = 0; !txt_IsValidUtf8(text, &stop);) {
    repaired += text.substr(0, stop);
    txt_AppendScalar(repaired, kReplacementCharacter);
    const auto scalar = txt_DecodeScalar(text.substr(stop));
    text.remove_prefix(stop + (scalar && isNoncharacter(*scalar) ? txt_CharLength(text[stop]) : 1));
  }
  return repaired.append(text);
}

uint32_t txt_PackChar(std::string_view character) {
  uint32_t packed = 0;
  // The cast keeps bytes from 0x80 up from being sign-extended over those already packed: "é", C3
  // A9, gives 0xC3A9.
  for (const char byte : character.substr(0, 4)) packed = packed << 8 | static_cast<uint8_t>(byte);
  return packed;
}

// No character at all packs as 0, and unpacks as no bytes.
std::string txt_UnpackChar(uint32_t packed) {
  std::string character;
  for (; packed != 0; packed >>= 8) character.insert(character.begin(), static_cast<char>(packed));
  return character;
}

uint16_t txt_CharClass(char32_t scalar) {
  if (scalar == '\r') return kCharLineEnd;
  if (scalar <= ' ' || scalar == kIdeographicSpace) return kCharSpace;
  if (scalar >= '0' && scalar <= '9') return kCharDigit;
  return (g_unichar_ispunct(scalar) ? kCharPunctuation : 0) | breakClassOf(scalar);
}

bool txt_ExtendsCharacter(char32_t scalar) {
  constexpr char32_t kJoiners[] = {0x200C, 0x200D};
  if (std::ranges::find(kJoiners, scalar) != std::end(kJoiners)) return true;
  // Skin tones and tags are not marks by Unicode category, so they are named by range, like the
  // joiners above.
  if ((scalar >= 0x1F3FB && scalar <= 0x1F3FF) || (scalar >= 0xE0020 && scalar <= 0xE007F)) return true;
  const GUnicodeType type = g_unichar_type(scalar);
  return type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_SPACING_MARK || type == G_UNICODE_ENCLOSING_MARK;
}

char32_t txt_ToLowerChar(char32_t scalar) { return g_unichar_tolower(scalar); }
char32_t txt_ToUpperChar(char32_t scalar) { return g_unichar_toupper(scalar); }

std::string txt_FoldCase(std::string_view text) {
  std::string folded;
  for (size_t at = 0; at < text.size();) {
    const auto scalar = isAscii(text[at]) ? std::nullopt : txt_DecodeScalar(text.substr(at));
    // A byte that does not decode is copied as it is, so ill-formed text still folds. The folded
    // text can differ in length, so its offsets do not fit the original.
    if (scalar) {
      txt_AppendScalar(folded, txt_ToLowerChar(*scalar));
      at += txt_CharLength(text[at]);
    } else {
      folded += txt_ToLowerAscii(text[at++]);
    }
  }
  return folded;
}

std::string txt_FoldCaseAscii(std::string_view text) {
  std::string folded(text);
  std::ranges::transform(folded, folded.begin(), txt_ToLowerAscii);
  return folded;
}

int txt_CompareNoCase(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // All before `i` is ASCII and equal, so both rests start on a character boundary; folding,
    // which allocates, is put off until needed.
    if (!isAscii(a[i]) || !isAscii(b[i])) return txt_FoldCase(a.substr(i)).compare(txt_FoldCase(b.substr(i)));
    if (const int difference = txt_ToLowerAscii(a[i]) - txt_ToLowerAscii(b[i])) return difference;
  }
  return (a.size() > b.size()) - (a.size() < b.size());
}

int txt_CompareNoCaseAscii(std::string_view a, std::string_view b) {
  // Unsigned, so that bytes of 0x80 and up sort after ASCII; "É" and "é" stay different here.
  const auto lower = [](char c) { return static_cast<uint8_t>(txt_ToLowerAscii(c)); };
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (const int difference = lower(a[i]) - lower(b[i])) return difference;
  }
  return (a.size() > b.size()) - (a.size() < b.size());
}

std::string txt_FormatFloat(int precision, double value) {
  constexpr int kMostDecimals = 15;
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  std::string text = fmt::format("{:.{}f}", value, std::abs(std::clamp(precision, -kMostDecimals, kMostDecimals)));
  // Keeps one decimal at least: at -4, 2.5 goes from "2.5000" to "2.5", and 3 from "3.0000" to
  // "3.0".
  if (precision < 0) text.erase(std::max(text.find_last_not_of('0'), text.find('.') + 1) + 1);
  return text;
}

std::optional<double> txt_ParseNumber(std::string_view text) {
  text.remove_prefix(std::min(text.size(), text.find_first_not_of(" \t\r\n")));
  // This filter keeps out the hexadecimal, "inf" and "nan" forms that strtod reads, and trailing
  // white space too.
  if (text.empty() || text.find_first_not_of("0123456789+-.eE") != text.npos) return std::nullopt;
  const std::string terminated(text);
  char* end = nullptr;
  const double value = g_ascii_strtod(terminated.c_str(), &end);
  // The whole text must be used up: "1e" stops at the "e" and "+" at its start, so both give
  // nothing.
  return *end == '\0' ? std::optional(value) : std::nullopt;
}

}  // namespace ruvi
