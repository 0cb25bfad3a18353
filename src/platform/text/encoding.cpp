#include "platform/text/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr Charset kCharsets[] = {
    {"ibm437", 437, "CP437"},
    {"cp437", 437},
    {"ibm850", 850, "CP850"},
    {"cp850", 850},
    {"ibm852", 852, "CP852"},
    {"cp852", 852},
    {"cp866", 866, "CP866"},
    {"ibm866", 866},
    {"windows-874", 874, "CP874"},
    {"tis-620", 874},
    {"shift_jis", 932, "CP932"},
    {"shift-jis", 932},
    {"sjis", 932},
    {"x-sjis", 932},
    {"ms_kanji", 932},
    {"windows-31j", 932},
    {"gb2312", 936, "CP936"},
    {"gbk", 936},
    {"ks_c_5601-1987", 949, "CP949"},
    {"korean", 949},
    {"big5", 950, "CP950"},
    {"utf-16", 1200, "UTF-16LE"},
    {"utf-16le", 1200},
    {"unicode", 1200},
    {"utf-16be", 1201, "UTF-16BE"},
    {"unicodefffe", 1201},
    {"windows-1250", 1250, "CP1250"},
    {"cp1250", 1250},
    {"windows-1251", 1251, "CP1251"},
    {"cp1251", 1251},
    {"windows-1252", 1252, "CP1252"},
    {"cp1252", 1252},
    {"windows-1253", 1253, "CP1253"},
    {"cp1253", 1253},
    {"windows-1254", 1254, "CP1254"},
    {"cp1254", 1254},
    {"windows-1255", 1255, "CP1255"},
    {"cp1255", 1255},
    {"windows-1256", 1256, "CP1256"},
    {"cp1256", 1256},
    {"windows-1257", 1257, "CP1257"},
    {"cp1257", 1257},
    {"windows-1258", 1258, "CP1258"},
    {"cp1258", 1258},
    {"macintosh", 10000, "MACINTOSH"},
    {"macroman", 10000},
    {"x-mac-roman", 10000},
    {"x-mac-cyrillic", 10007, "MAC-CYRILLIC"},
    {"x-mac-ce", 10029, "MAC-CENTRALEUROPE"},
    {"us-ascii", 20127, "ASCII"},
    {"ascii", 20127},
    {"koi8-r", 20866, "KOI8-R"},
    {"koi8-u", 21866, "KOI8-U"},
    {"iso-8859-1", 28591, "ISO-8859-1"},
    {"latin1", 28591},
    {"iso-8859-2", 28592, "ISO-8859-2"},
    {"latin2", 28592},
    {"iso-8859-3", 28593, "ISO-8859-3"},
    {"iso-8859-4", 28594, "ISO-8859-4"},
    {"iso-8859-5", 28595, "ISO-8859-5"},
    {"iso-8859-6", 28596, "ISO-8859-6"},
    {"iso-8859-7", 28597, "ISO-8859-7"},
    {"iso-8859-8", 28598, "ISO-8859-8"},
    {"iso-8859-9", 28599, "ISO-8859-9"},
    {"iso-8859-13", 28603, "ISO-8859-13"},
    {"iso-8859-15", 28605, "ISO-8859-15"},
    {"latin9", 28605},
    {"iso-2022-jp", 50220, "ISO-2022-JP"},
    {"euc-jp", 51932, "EUC-JP"},
    {"euc-kr", 51949, "EUC-KR"},
    {"gb18030", 54936, "GB18030"},
    {"utf-7", 65000, "UTF-7"},
    {"utf-8", 65001, "UTF-8"},
    {"utf8", 65001},
};

// Windows Latin and Mac Roman, the sets that movies' text is mostly in, convert through tables of our own, which give
// what iconv gives, byte for byte. Iconv loads a module for each set as a conversion opens, and unloads it again once
// a few other conversions have closed, so that opening a movie loaded the same modules again and again, each load
// behind the dynamic loader's lock, which the GL driver's loading holds for tens of milliseconds.
struct ByteSet {
  // A scalar above ASCII and its byte.
  struct Encoded {
    char16_t scalar;
    uint8_t byte;
  };

  constexpr ByteSet(CodePage set, const std::array<char16_t, 128>& scalars) : codePage(set), upper(scalars) {
    for (size_t i = 0; i < scalars.size(); ++i) encoded[i] = {scalars[i], static_cast<uint8_t>(0x80 + i)};
    std::ranges::sort(encoded, {}, &Encoded::scalar);
  }

  std::optional<char> byteOf(char32_t scalar) const {
    if (scalar < 0x80) return static_cast<char>(scalar);
    const auto found = std::ranges::lower_bound(encoded, scalar, {}, &Encoded::scalar);
    return found != encoded.end() && found->scalar == scalar ? std::optional(static_cast<char>(found->byte))
                                                             : std::nullopt;
  }

  CodePage codePage;
  // The scalars of the bytes 0x80 to 0xFF, and 0 where the set has none; below them both sets are ASCII.
  std::array<char16_t, 128> upper;
  std::array<Encoded, 128> encoded{};  // in the order of their scalars
};

constexpr ByteSet kByteSets[] = {
    {kCodePageWindowsLatin,
     {0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
      0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
      0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
      0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
      0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
      0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
      0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
      0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
      0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
      0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF}},
    // Iconv gives 0xF0 a scalar of the private use area.
    {kCodePageMacRoman,
     {0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
      0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
      0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
      0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
      0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
      0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x0394, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
      0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
      0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
      0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xE01E, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
      0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7}},
};

// Iconv leaves out the tag characters, which mark the language of plain text, wherever it writes a single-byte set.
constexpr char32_t kFirstTag = 0xE0000, kLastTag = 0xE007F;

const ByteSet* byteSetOf(CodePage codePage) {
  const auto found = std::ranges::find(kByteSets, codePage, &ByteSet::codePage);
  return found == std::end(kByteSets) ? nullptr : found;
}

std::optional<std::string> byteSetToUtf8(std::string_view text, const ByteSet& set, Unconvertible unconvertible) {
  std::string output;
  output.reserve(text.size());
  for (const char byte : text) {
    const auto code = static_cast<uint8_t>(byte);
    if (code < 0x80) {
      output += byte;
      continue;
    }
    const char32_t scalar = set.upper[code - 0x80];
    if (scalar == 0 && unconvertible == Unconvertible::Fail) return std::nullopt;
    txt_AppendScalar(output, scalar == 0 ? kReplacementCharacter : scalar);
  }
  return output;
}

std::optional<std::string> utf8ToByteSet(std::string_view text, const ByteSet& set, Unconvertible unconvertible) {
  std::string output;
  output.reserve(text.size());
  while (!text.empty()) {
    const std::optional<char32_t> scalar = txt_DecodeScalar(text);
    const bool tag = scalar && *scalar >= kFirstTag && *scalar <= kLastTag;
    const std::optional<char> byte = scalar && !tag ? set.byteOf(*scalar) : std::nullopt;
    if (byte || tag) {
      if (byte) output += *byte;
      text.remove_prefix(txt_CharLength(text[0]));
      continue;
    }
    if (unconvertible == Unconvertible::Fail) return std::nullopt;
    output += '?';
    text.remove_prefix(txt_NextChar(text, 0));
  }
  return output;
}

const Charset* preferredCharset(CodePage codePage) {
  for (const Charset& charset : kCharsets) {
    if (charset.codePage == codePage) return &charset;
  }
  return nullptr;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : state_(iconv_open(to, from)) {}
  ~Converter() {
    if (*this) iconv_close(state_);
  }
  Converter(const Converter&) = delete;
  explicit operator bool() const { return reinterpret_cast<intptr_t>(state_) != -1; }

  // Moves converted text from `input` to `output`, and stops at what cannot be converted.
  void feed(std::string_view& input, std::string& output) {
    char* in = const_cast<char*>(input.data());
    size_t left = input.size();
    while (left > 0 && step(&in, &left, output)) {
    }
    input.remove_prefix(input.size() - left);
  }
  // Returns an encoding with shift states to its first one.
  void finish(std::string& output) { step(nullptr, nullptr, output); }

 private:
  bool step(char** in, size_t* left, std::string& output) {
    char block[4096];
    char* out = block;
    size_t room = sizeof block;
    const bool more = iconv(state_, in, left, &out, &room) == SIZE_MAX && errno == E2BIG;
    output.append(block, out);
    return more;
  }

  iconv_t state_;
};

}  // namespace

std::span<const Charset> txt_CharsetTable() { return kCharsets; }

std::optional<CodePage> txt_LookupCharset(std::string_view name) {
  for (const Charset& charset : kCharsets) {
    if (txt_EqualNoCaseAscii(charset.name, name)) return charset.codePage;
  }
  return std::nullopt;
}

std::string_view txt_GetCharsetName(CodePage codePage) {
  const Charset* charset = preferredCharset(codePage);
  return charset ? charset->name : "";
}

std::optional<std::string> txt_ToUtf8(std::string_view text, CodePage from, Unconvertible unconvertible) {
  if (const ByteSet* set = byteSetOf(from)) return byteSetToUtf8(text, *set, unconvertible);
  const Charset* charset = preferredCharset(from);
  if (!charset) return std::nullopt;
  Converter converter("UTF-8", charset->converter);
  if (!converter) return std::nullopt;
  const size_t unit = from == kCodePageUtf16Little || from == kCodePageUtf16Big ? 2 : 1;
  std::string output;
  for (converter.feed(text, output); !text.empty(); converter.feed(text, output)) {
    if (unconvertible == Unconvertible::Fail) return std::nullopt;
    txt_AppendScalar(output, kReplacementCharacter);
    text.remove_prefix(std::min(unit, text.size()));
  }
  converter.finish(output);
  return output;
}

struct TextDecoder::Converter {
  iconv_t state;
};

TextDecoder::TextDecoder(CodePage from) : from_(from) {
  if (byteSetOf(from)) return;
  const Charset* charset = preferredCharset(from);
  if (!charset) return;
  const iconv_t state = iconv_open("UTF-8", charset->converter);
  if (reinterpret_cast<intptr_t>(state) != -1) converter_ = std::make_unique<Converter>(Converter{state});
}

TextDecoder::~TextDecoder() {
  if (converter_) iconv_close(converter_->state);
}

std::optional<std::string> TextDecoder::decode(std::string_view piece, bool last) {
  if (!converter_) return byteSetOf(from_) ? txt_ToUtf8(piece, from_) : std::nullopt;
  std::string text = std::exchange(carried_, {}) + std::string(piece);
  char* in = text.data();
  size_t left = text.size();
  std::string output;
  while (left > 0) {
    char block[4096];
    char* out = block;
    size_t room = sizeof block;
    const bool stopped = iconv(converter_->state, &in, &left, &out, &room) == SIZE_MAX;
    output.append(block, out);
    if (!stopped || errno == E2BIG) continue;
    if (errno == EINVAL && !last) {  // a character cut short, whose rest is still to come
      carried_.assign(in, left);
      break;
    }
    txt_AppendScalar(output, kReplacementCharacter);
    if (errno == EINVAL) break;
    ++in, --left;
  }
  if (last) {  // back to the first shift state, for a text that follows
    char block[64];
    char* out = block;
    size_t room = sizeof block;
    iconv(converter_->state, nullptr, nullptr, &out, &room);
    output.append(block, out);
  }
  return output;
}

std::optional<std::string> txt_FromUtf8(std::string_view text, CodePage to, Unconvertible unconvertible) {
  if (const ByteSet* set = byteSetOf(to)) return utf8ToByteSet(text, *set, unconvertible);
  const Charset* charset = preferredCharset(to);
  if (!charset) return std::nullopt;
  Converter converter(charset->converter, "UTF-8");
  if (!converter) return std::nullopt;
  std::string output;
  for (converter.feed(text, output); !text.empty(); converter.feed(text, output)) {
    if (unconvertible == Unconvertible::Fail) return std::nullopt;
    std::string_view replacement = "?";
    converter.feed(replacement, output);
    text.remove_prefix(txt_NextChar(text, 0));
  }
  converter.finish(output);
  return output;
}

std::optional<CodePage> txt_UnmarkedUtf16(std::string_view bytes) {
  // The first units say; a few that are all outside Latin have no zero bytes and tell nothing. A text cut short in
  // its last unit is judged by its whole units, as one with a mark is read up to the cut.
  constexpr size_t kLookedAt = 512;
  constexpr size_t kFewestUnits = 2;
  if (bytes.size() < 2 * kFewestUnits) return std::nullopt;
  bytes = bytes.substr(0, std::min(bytes.size() & ~size_t{1}, kLookedAt));
  size_t zeroLow = 0, zeroHigh = 0;  // zero bytes at even places, at odd ones
  for (size_t i = 0; i < bytes.size(); i += 2) {
    zeroLow += bytes[i] == '\0';
    zeroHigh += bytes[i + 1] == '\0';
  }
  const size_t units = bytes.size() / 2;
  // At least half the units are Latin, and few have their zero byte on the other side: those are characters such as
  // U+0100, or the second half of an emoji such as U+1F600, which text in the other order would hold in every letter.
  if (zeroHigh * 2 >= units && zeroLow * 4 < zeroHigh) return kCodePageUtf16Little;
  if (zeroLow * 2 >= units && zeroHigh * 4 < zeroLow) return kCodePageUtf16Big;
  return std::nullopt;
}

std::string txt_SystemToUtf8(std::string_view text) { return txt_ToUtf8(text, txt_GetSystemCodePage()).value_or(""); }

}  // namespace ruvi
