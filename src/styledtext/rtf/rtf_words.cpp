#include "styledtext/rtf/rtf_words.h"

#include "styledtext/formats/font_pattern.h"

namespace ruvi {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view rtf_ListWords(RtfList list) {
  switch (list) {
    case RtfList::Special: return kRtfSpecialWords;
    case RtfList::Destination: return kRtfDestinationWords;
    case RtfList::Document: return kRtfDocumentWords;
    case RtfList::Page: return kRtfPageWords;
    case RtfList::Paragraph: return kRtfParagraphWords;
    case RtfList::Character: return kRtfCharacterWords;
    case RtfList::Table: return kRtfTableWords;
    case RtfList::Info: return kRtfInfoWords;
    case RtfList::None: break;
  }
  return {};
}

int16_t ReadRtfNumber(std::string_view digits, size_t* used) {
  size_t at = 0;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) ++at;
  uint32_t value = 0;
  for (; at < digits.size() && isDigit(digits[at]); ++at)
    value = (value * 10 + static_cast<uint32_t>(digits[at] - '0')) & 0xFFFF;
  if (used) *used = at;
  return static_cast<int16_t>(negative ? 0 - value : value);
}

RtfWordMatch FindControlWord(std::string_view list, std::string_view word) {
  RtfWordMatch match;
  if (word.empty()) return match;
  uint16_t index = 0;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(' ', at);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(at, end - at);
    at = end + 1;
    if (entry.empty()) continue;
    ++index;
    if (entry[0] > word[0]) break;
    if (!word.starts_with(entry)) continue;
    if (word.size() > entry.size() && isLetter(word[entry.size()])) continue;
    match.index = index;
    match.length = entry.size();
    if (word.size() > entry.size()) {
      const std::string_view rest = word.substr(entry.size());
      if (isDigit(rest[0]) || rest[0] == '-') {
        match.number = ReadRtfNumber(rest);
        match.hasNumber = true;
      } else {
        match.number = static_cast<int16_t>(static_cast<unsigned char>(rest[0]));
      }
    }
    return match;
  }
  return match;
}

std::string_view rtf_FontFamilyWord(std::string_view fontName) {
  const std::string_view family = ste_MapFontName(ste_RtfFamilyMap(), fontName);
  return family.empty() ? std::string_view("fnil") : family;
}

namespace {

struct CharsetRow {
  int64_t charset;
  CodePage codePage;
};
constexpr CharsetRow kCharsetCodePages[] = {
    {77, kCodePageMacRoman},
    {128, 932},
    {129, 949},
    {134, 936},
    {136, 950},
    {161, 1253},
    {162, 1254},
    {163, 1258},
    {177, 1255},
    {178, 1256},
    {186, 1257},
    {204, 1251},
    {222, 874},
    {238, 1250},
    {255, 437},
};

}  // namespace

std::optional<CodePage> rtf_CharsetCodePage(int64_t charset) {
  for (const CharsetRow& row : kCharsetCodePages) {
    if (row.charset == charset) return row.codePage;
  }
  return std::nullopt;
}

}  // namespace ruvi
