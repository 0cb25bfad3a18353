// Conversions between character sets, all by way of UTF-8.

#include <bit>
#include <cstring>

#include "host/support/host_classes.h"
#include "interfaces/host/text_services.h"
#include "platform/text/encoding.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

// Converts text between a named character set, UTF-8 and UTF-16, with UTF-8 as the middle step, so
// each character set needs only its two conversions with UTF-8. The UTF-16 methods chain the UTF-8
// ones with Utf8ToUnicode or UnicodeToUtf8. The code page chosen here follows the machine's byte
// order, which lets char16_t units pass to and from the converters as raw bytes.
constexpr CodePage kNativeUtf16 = std::endian::native == std::endian::little ? kCodePageUtf16Little : kCodePageUtf16Big;

// Turns an empty optional into kErrBadParam and leaves `out` untouched in that case.
ZunResult deliver(std::optional<std::string> text, std::string& out) {
  if (!text) return kErrBadParam;
  out = std::move(*text);
  return kOk;
}

// Converts one character at a time, so that each one the target lacks costs exactly one
// substitute. With '?', "a€b" becomes "a?b" for a set without the euro sign, though that sign is
// three bytes in UTF-8.
std::string convertEach(std::string_view utf8, CodePage to, char substitute) {
  std::string converted;
  for (size_t at = 0, next; at < utf8.size(); at = next) {
    next = txt_NextChar(utf8, at);
    converted += txt_FromUtf8(utf8.substr(at, next - at), to, Unconvertible::Fail).value_or(std::string(1, substitute));
  }
  return converted;
}

class CharsetServices final : public Service<IZunCharset> {
 public:
  ZunResult ToUtf8(std::string_view charset, std::string_view source, std::string& utf8) override {
    const std::optional<CodePage> from = txt_LookupCharset(charset);
    return from ? deliver(txt_ToUtf8(source, *from), utf8) : kErrBadParam;
  }
  ZunResult FromUtf8(std::string_view charset, std::string_view utf8, std::string& converted,
                     std::optional<char> substitute) override {
    // This check also proves that the lookup below has a value to dereference.
    if (!IsCharsetAvailable(charset)) return kErrBadParam;
    const CodePage to = *txt_LookupCharset(charset);
    // With a substitute the first attempt is strict, so that its failure shows the substitute is
    // needed; without one the converter puts in its own replacement.
    std::optional<std::string> whole =
        txt_FromUtf8(utf8, to, substitute ? Unconvertible::Fail : Unconvertible::Replace);
    // The slower pass starts over from the first character and runs only after the strict attempt
    // failed.
    if (!whole && substitute) whole = convertEach(utf8, to, *substitute);
    return deliver(std::move(whole), converted);
  }

  ZunResult ToUnicode(std::string_view charset, std::string_view source, std::u16string& units) override {
    std::string utf8;
    const ZunResult result = ToUtf8(charset, source, utf8);
    // `units` is written only once both steps have succeeded.
    return failed(result) ? result : Utf8ToUnicode(utf8, units);
  }
  ZunResult FromUnicode(std::string_view charset, std::u16string_view units, std::string& converted,
                        std::optional<char> substitute) override {
    std::string utf8;
    const ZunResult result = UnicodeToUtf8(units, utf8);
    return failed(result) ? result : FromUtf8(charset, utf8, converted, substitute);
  }
  ZunResult Utf8ToUnicode(std::string_view utf8, std::u16string& units) override {
    const std::optional<std::string> bytes = txt_FromUtf8(utf8, kNativeUtf16);
    if (!bytes) return kErrBadParam;
    // The size changes from bytes to units, 6 bytes making 3. The bytes are copied because a char
    // buffer need not be aligned for char16_t.
    units.resize(bytes->size() / sizeof(char16_t));
    std::memcpy(units.data(), bytes->data(), units.size() * sizeof(char16_t));
    return kOk;
  }
  ZunResult UnicodeToUtf8(std::u16string_view units, std::string& utf8) override {
    return deliver(
        txt_ToUtf8({reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t)}, kNativeUtf16), utf8);
  }

  bool IsValidUtf8(std::string_view text, size_t* stop) override {
    const bool valid = txt_IsValidUtf8(text, stop);
    // For valid text the stop is the full length, 5 for five bytes, so callers can use it without
    // looking at the result first.
    if (valid && stop) *stop = text.size();
    return valid;
  }
  ZunResult GetCharsetNumber(std::string_view charset, int32_t& codePage) override {
    if (!IsCharsetName(charset)) return kErrBadParam;
    codePage = *txt_LookupCharset(charset);
    return kOk;
  }
  ZunResult GetCharsetName(int32_t codePage, std::string& charset) override {
    // An empty name marks a number that has no character set.
    if (txt_GetCharsetName(codePage).empty()) return kErrBadParam;
    charset = txt_GetCharsetName(codePage);
    return kOk;
  }
  bool IsCharsetAvailable(std::string_view charset) override {
    // A known name is not enough: converting a single space tests whether the conversion can be
    // done here. The name is checked first because the lookup is dereferenced.
    return IsCharsetName(charset) && txt_FromUtf8(" ", *txt_LookupCharset(charset)).has_value();
  }
  bool IsCharsetName(std::string_view text) override { return txt_LookupCharset(text).has_value(); }
};

}  // namespace

void* queryCharsetServices(const ZunID& id, Ref<IZunUnknown>& holder) {
  return queryAmong<CharsetServices>(id, holder);
}

}  // namespace ruvi
