#include "modules/common/charset_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/text/encoding.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

struct KindRow {
  std::string_view name;
  CharsetKind kind;
  bool orderFromMark = false;  // a UTF-16 name that gives no order, where a byte-order mark may give one
};

constexpr std::array kNamedKinds = {
    KindRow{"utf-8", CharsetKind::Utf8},
    KindRow{"unicode-2-0-utf-8", CharsetKind::Utf8},
    KindRow{"unicode-1-1-utf-8", CharsetKind::Utf8},
    KindRow{"x-unicode-2-0-utf-8", CharsetKind::Utf8},
    KindRow{"utf-16", CharsetKind::Utf16Little, true},
    KindRow{"unicode", CharsetKind::Utf16Little, true},
    KindRow{"iso-10646-ucs-2", CharsetKind::Utf16Little, true},
    KindRow{"csunicode", CharsetKind::Utf16Little, true},
    KindRow{"utf-16le", CharsetKind::Utf16Little},
    KindRow{"unicodefffe", CharsetKind::Utf16Big},
    KindRow{"utf-16be", CharsetKind::Utf16Big},
};

// Whether every byte is ASCII other than zero, which is all that most text holds: tested eight bytes at a time, the
// last eight overlapping those before.
bool isPlainAscii(std::string_view bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHighBits = 0x8080808080808080;
  if (bytes.size() < sizeof(uint64_t)) {
    return std::ranges::all_of(bytes, [](char c) { return static_cast<uint8_t>(static_cast<uint8_t>(c) - 1) < 0x7F; });
  }
  // A byte with its high bit set, or a zero byte.
  const auto flaws = [&](size_t at) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return (word | ((word - kOnes) & ~word)) & kHighBits;
  };
  uint64_t found = flaws(bytes.size() - sizeof(uint64_t));
  for (size_t at = 0; at + sizeof(uint64_t) <= bytes.size(); at += sizeof(uint64_t)) found |= flaws(at);
  return found == 0;
}

// Out of line, so that plain text, the common case, saves no registers for it.
[[gnu::noinline]] std::string_view cutAtFirstFlaw(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  size_t stop = bytes.size();
  if (!txt_IsValidUtf8(bytes, &stop)) bytes = bytes.substr(0, stop);
  return bytes;
}

}  // namespace

std::string_view validUtf8Prefix(std::string_view bytes) { return isPlainAscii(bytes) ? bytes : cutAtFirstFlaw(bytes); }

std::string repairedUtf8(std::string_view bytes) {
  if (isPlainAscii(bytes)) return std::string(bytes);
  return txt_RepairUtf8(bytes.substr(0, bytes.find('\0')));
}

CharsetKind charsetKind(std::string_view charset) {
  for (const KindRow& row : kNamedKinds) {
    if (txt_CompareNoCaseAscii(row.name, charset) == 0) return row.kind;
  }
  const std::optional<CodePage> page = txt_LookupCharset(txt_FoldCaseAscii(charset));
  return page && txt_FromUtf8(" ", *page) ? CharsetKind::Other : CharsetKind::Unknown;
}

bool takesOrderFromMark(std::string_view charset) {
  return std::ranges::any_of(kNamedKinds, [&](const KindRow& row) {
    return row.orderFromMark && txt_CompareNoCaseAscii(row.name, charset) == 0;
  });
}

namespace {

constexpr CodePage kShiftJis = 932, kGb18030 = 54936;
// Shift_JIS, GBK, Korean unified Hangul, Big5 and GB18030. The EUC sets keep every byte of such a character above
// ASCII.
constexpr std::array<CodePage, 5> kAsciiTrailPages = {kShiftJis, 936, 949, 950, kGb18030};

bool within(uint8_t byte, uint8_t low, uint8_t high) { return byte >= low && byte <= high; }

}  // namespace

std::optional<CodePage> asciiTrailCodePage(std::string_view charset) {
  const std::optional<CodePage> page = txt_LookupCharset(txt_FoldCaseAscii(charset));
  if (!page || std::ranges::find(kAsciiTrailPages, *page) == kAsciiTrailPages.end()) return std::nullopt;
  return page;
}

size_t asciiTrailCharacterLength(CodePage page, uint8_t first, uint8_t second) {
  // Bytes that start no character of two count as one, as a reader that meets them passes on.
  if (page == kShiftJis) return within(first, 0x81, 0x9F) || within(first, 0xE0, 0xFC) ? 2 : 1;
  if (!within(first, 0x81, 0xFE)) return 1;
  return page == kGb18030 && within(second, '0', '9') ? 4 : 2;
}

namespace {

constexpr CodePage kIso2022Jp = 50220;
// ASCII, JIS Roman, and the two editions of JIS X 0208; the converter reads any other escape as a byte of its own.
constexpr Designation kDesignations[] = {
    {"\x1B(B", false},
    {"\x1B(J", false},
    {"\x1B$@", true},
    {"\x1B$B", true},
};

}  // namespace

bool shiftsByDesignation(std::string_view charset) {
  return txt_LookupCharset(txt_FoldCaseAscii(charset)) == kIso2022Jp;
}

const Designation* designationAt(std::string_view bytes) {
  const auto found =
      std::ranges::find_if(kDesignations, [&](const Designation& d) { return bytes.starts_with(d.escape); });
  return found == std::end(kDesignations) ? nullptr : found;
}

std::optional<std::string> encodeText(std::string_view charset, std::string_view utf8) {
  switch (charsetKind(charset)) {
    case CharsetKind::Utf8: return std::string(utf8);
    case CharsetKind::Utf16Little: return txt_FromUtf8(utf8, kCodePageUtf16Little);
    case CharsetKind::Utf16Big: return txt_FromUtf8(utf8, kCodePageUtf16Big);
    case CharsetKind::Other: return txt_FromUtf8(utf8, *txt_LookupCharset(txt_FoldCaseAscii(charset)));
    case CharsetKind::Unknown: break;
  }
  return std::nullopt;
}

std::optional<std::string> decodeText(std::string_view charset, std::string_view bytes) {
  const CharsetKind kind = charsetKind(charset);
  if (isUtf16(kind)) {
    bool big = kind == CharsetKind::Utf16Big;
    // Text in a set that names no order says its own with a mark, which is no text.
    if (bytes.size() >= 2 && takesOrderFromMark(charset)) {
      const bool littleMark = bytes.starts_with("\xFF\xFE"), bigMark = bytes.starts_with("\xFE\xFF");
      if (littleMark || bigMark) big = bigMark, bytes.remove_prefix(2);
    }
    size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
      if (bytes[2 * i] == 0 && bytes[2 * i + 1] == 0) {
        units = i;
        break;
      }
    }
    return txt_ToUtf8(bytes.substr(0, units * 2), big ? kCodePageUtf16Big : kCodePageUtf16Little, Unconvertible::Fail);
  }
  switch (kind) {
    case CharsetKind::Utf8: return repairedUtf8(bytes);
    case CharsetKind::Other:
      return txt_ToUtf8(bytes, *txt_LookupCharset(txt_FoldCaseAscii(charset)), Unconvertible::Fail);
    default: return std::nullopt;
  }
}

}  // namespace ruvi
