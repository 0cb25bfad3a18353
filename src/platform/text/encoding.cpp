#include "platform/text/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>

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

std::optional<std::string> txt_FromUtf8(std::string_view text, CodePage to, Unconvertible unconvertible) {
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
  // The first units say; a few that are all outside Latin have no zero bytes and tell nothing.
  constexpr size_t kLookedAt = 512;
  constexpr size_t kFewestUnits = 2;
  if (bytes.size() % 2 != 0 || bytes.size() < 2 * kFewestUnits) return std::nullopt;
  bytes = bytes.substr(0, std::min(bytes.size(), kLookedAt));
  size_t zeroLow = 0, zeroHigh = 0;  // zero bytes at even places, at odd ones
  for (size_t i = 0; i < bytes.size(); i += 2) {
    zeroLow += bytes[i] == '\0';
    zeroHigh += bytes[i + 1] == '\0';
  }
  const size_t units = bytes.size() / 2;
  // At least half the units are Latin, and no unit is a zero of the other kind.
  if (zeroHigh * 2 >= units && zeroLow == 0) return kCodePageUtf16Little;
  if (zeroLow * 2 >= units && zeroHigh == 0) return kCodePageUtf16Big;
  return std::nullopt;
}

std::string txt_SystemToUtf8(std::string_view text) { return txt_ToUtf8(text, txt_GetSystemCodePage()).value_or(""); }

}  // namespace ruvi
