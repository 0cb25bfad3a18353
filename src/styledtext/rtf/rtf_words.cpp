/*
 * Looks up control words for the reader and the writer of rich text, reads the numbers behind
 * them, and maps fonts and character sets to characters and code pages. A lookup starts from a
 * list chosen by its enum value, scans it for the entry that begins the given text, and yields a
 * 1-based index that lines up with the enum declared beside that list. The remaining functions
 * search small constant tables from the top and return an empty optional when no row fits. Nothing
 * here keeps state between calls.
 */
#include "styledtext/rtf/rtf_words.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/text/text.h"

#include "styledtext/formats/font_pattern.h"

namespace ruvi {
namespace {

// Only ASCII letters count, whatever the locale, so a byte above 0x7F ends a control word instead
// of extending it.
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
  // Reached for None and for a value outside the enum. The empty list makes FindControlWord report
  // index 0, the same as a word not found.
  return {};
}

// Cutting the value to 16 bits after each digit keeps a long run of digits from overflowing, and
// the result wraps instead of saturating: "70000" gives 4464 and "40000" gives -25536. `used`
// counts the sign and all digits, so a lone "-" gives 0 with one character used.
int16_t ReadRtfNumber(std::string_view digits, size_t* used) {
  size_t at = 0;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) ++at;
  uint32_t value = 0;
  for (; at < digits.size() && isDigit(digits[at]); ++at)
    value = (value * 10 + static_cast<uint32_t>(digits[at] - '0')) & 0xFFFF;
  if (used) *used = at;
  // Negating in unsigned arithmetic is well defined even for 32768, so "-32768" comes out exactly.
  return static_cast<int16_t>(negative ? 0 - value : value);
}

int64_t ReadRtfCount(std::string_view digits) {
  // Far beyond any source that could hold the bytes, and still far from overflowing.
  constexpr int64_t kMostBytes = int64_t{1} << 48;
  int64_t count = 0;
  // The cap is applied at each digit, so the product never exceeds ten times 2^48, well inside 64
  // bits. Once reached, the cap holds however many digits follow.
  for (size_t at = 0; at < digits.size() && isDigit(digits[at]); ++at)
    count = std::min(count * 10 + (digits[at] - '0'), kMostBytes);
  return count;
}

// Traced with "fs24" in the character list: "f" is passed over because the letter 's' follows it,
// "fcharset" is no prefix, and "fs" matches with index 16, length 2 and number 24. The length
// leaves out the number's own characters.
RtfWordMatch FindControlWord(std::string_view list, std::string_view word) {
  RtfWordMatch match;
  if (word.empty()) return match;
  uint16_t index = 0;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(' ', at);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(at, end - at);
    at = end + 1;
    // Skipped before the index is counted, so a doubled space in a list does not shift the places
    // of later words.
    if (entry.empty()) continue;
    ++index;
    // Relies on the lists being ordered by first character; an entry placed after one with a
    // greater first character could be missed. Order among entries sharing a first character does
    // not matter.
    if (entry[0] > word[0]) break;
    if (!word.starts_with(entry)) continue;
    // Keeps "footer" from claiming "footerl", which has its own entry further on.
    if (word.size() > entry.size() && isLetter(word[entry.size()])) continue;
    match.index = index;
    match.length = entry.size();
    if (word.size() > entry.size()) {
      const std::string_view rest = word.substr(entry.size());
      // A '-' with no digits behind it still sets hasNumber, with the number 0.
      if (isDigit(rest[0]) || rest[0] == '-') {
        match.number = ReadRtfNumber(rest);
        match.hasNumber = true;
      } else {
        // Going through unsigned char keeps high bytes positive, so 0xE9 gives 233 and not -23
        // where char is signed. hasNumber stays false, which tells "par" before a space (number
        // 32) from "par32".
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

// One table serves both directions, and both searches take the first row that fits. A second row
// for a code page already listed would therefore never be returned by rtf_CodePageCharset.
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

// The characters of the symbol font's own encoding, from 0x20 on; 0 where it has none. Its Greek letters, signs and
// arrows stand at the places of Latin letters and accented ones.
constexpr char16_t kSymbolFontChars[] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399,
    0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5,
    0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260,
    0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F,
    0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x3008, 0x00AE, 0x00A9,
    0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x0000, 0x3009,
    0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000,
};
// symbolFontChar indexes the table with any byte from 0x20 to 0xFF, so a missing entry would shift
// characters and let the last byte read past the end.
static_assert(std::size(kSymbolFontChars) == 0x100 - 0x20);

std::optional<char32_t> symbolFontChar(uint8_t byte) {
  // The range test must come first, since a byte below 0x20 would give a negative index. As an
  // example, 0x61 reads entry 0x41, which is 0x03B1, the Greek alpha.
  if (byte < 0x20 || kSymbolFontChars[byte - 0x20] == 0) return std::nullopt;
  return kSymbolFontChars[byte - 0x20];
}

// The bullets of word processors' lists in the Wingdings font: the filled circle and square, the shadowed square,
// the diamond, the small square, the arrowhead and the check mark. Its other pictures keep their bytes.
constexpr std::pair<uint8_t, char16_t> kWingdingsBullets[] = {
    {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x71, 0x2751}, {0x76, 0x2756}, {0xA7, 0x25AA}, {0xD8, 0x27A2}, {0xFC, 0x2713},
};

std::optional<char32_t> wingdingsChar(uint8_t byte) {
  for (const auto& [at, shown] : kWingdingsBullets) {
    if (at == byte) return shown;
  }
  return std::nullopt;
}

// Pairs a font's name with the function that decodes its bytes. A further font needs only such a
// function and a row in kSymbolFonts.
struct SymbolFontRow {
  std::string_view name;
  std::optional<char32_t> (*character)(uint8_t byte);
};
constexpr SymbolFontRow kSymbolFonts[] = {
    {"Symbol", &symbolFontChar},
    {"Wingdings", &wingdingsChar},
};

// The pointer refers to a constant table, so it stays valid for the whole run; null means the font
// is not listed.
const SymbolFontRow* symbolFontNamed(std::string_view font) {
  for (const SymbolFontRow& row : kSymbolFonts) {
    if (txt_EqualNoCaseAscii(font, row.name)) return &row;
  }
  return nullptr;
}

}  // namespace

bool rtf_IsSymbolFont(std::string_view font) { return symbolFontNamed(font) != nullptr; }

// An empty result covers both an unlisted font and a byte without a character; rtf_IsSymbolFont
// tells the two apart.
std::optional<char32_t> rtf_SymbolFontChar(std::string_view font, uint8_t byte) {
  const SymbolFontRow* row = symbolFontNamed(font);
  return row ? row->character(byte) : std::nullopt;
}

std::optional<CodePage> rtf_CharsetCodePage(int64_t charset) {
  for (const CharsetRow& row : kCharsetCodePages) {
    if (row.charset == charset) return row.codePage;
  }
  return std::nullopt;
}

std::optional<int64_t> rtf_CodePageCharset(CodePage codePage) {
  for (const CharsetRow& row : kCharsetCodePages) {
    if (row.codePage == codePage) return row.charset;
  }
  return std::nullopt;
}

}  // namespace ruvi
