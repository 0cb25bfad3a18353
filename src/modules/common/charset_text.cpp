#include "modules/common/charset_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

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

namespace {

constexpr CodePage kUtf7 = 65000;

// Bytes that stand for themselves outside a run: letters, digits, the blanks and line ends, and the punctuation that
// UTF-7 allows directly or optionally, which leave out the backslash and the tilde.
constexpr bool isDirectUtf7(uint8_t byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || (byte >= ' ' && byte <= '}' && byte != '\\' && byte != '+');
}

// The six bits of a byte of base64, or -1.
constexpr int base64Value(uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return byte - 'A';
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 26;
  if (byte >= '0' && byte <= '9') return byte - '0' + 52;
  return byte == '+' ? 62 : byte == '/' ? 63 : -1;
}

constexpr char16_t kFirstHigh = 0xD800, kFirstLow = 0xDC00, kPastLow = 0xE000;
constexpr uint8_t kUnitBits = 16, kBase64Bits = 6;

}  // namespace

bool isUtf7(std::string_view charset) { return txt_LookupCharset(txt_FoldCaseAscii(charset)) == kUtf7; }

bool stepUtf7(Utf7State& state, uint8_t byte, std::string& text) {
  if (state.inRun) {
    if (const int value = base64Value(byte); value >= 0) {
      state.justOpened = false;
      state.bits = state.bits << kBase64Bits | static_cast<uint32_t>(value);
      state.bitCount += kBase64Bits;
      if (state.bitCount < kUnitBits) return true;
      state.bitCount -= kUnitBits;
      const auto unit = static_cast<char16_t>(state.bits >> state.bitCount);
      state.bits &= (1u << state.bitCount) - 1;
      const char16_t high = std::exchange(state.high, 0);
      if (unit >= kFirstHigh && unit < kFirstLow && !high) return state.high = unit, true;
      if ((unit >= kFirstLow && unit < kPastLow) != (high != 0)) return state = {}, false;
      txt_AppendScalar(text, high ? 0x10000 + ((high - kFirstHigh) << 10) + (unit - kFirstLow) : unit);
      return true;
    }
    // Any other byte ends the run, which must end with a whole character; "-" is taken with it.
    const bool opened = state.justOpened, cut = state.cutsCharacter();
    state = {};
    if (cut) return false;
    if (byte == '-') {
      if (opened) text += '+';
      return true;
    }
  }
  if (byte == '+') return state.inRun = state.justOpened = true, true;
  if (!isDirectUtf7(byte)) return false;
  text += static_cast<char>(byte);
  return true;
}

std::optional<std::string> decodeUtf7(Utf7State& state, std::string_view bytes) {
  std::string text;
  bool allowed = true;
  for (const char byte : bytes) allowed = stepUtf7(state, static_cast<uint8_t>(byte), text) && allowed;
  return allowed ? std::optional(std::move(text)) : std::nullopt;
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

namespace {

std::optional<std::string> decodeBytes(std::string_view charset, std::string_view bytes, bool zeroEnds) {
  const CharsetKind kind = charsetKind(charset);
  if (isUtf16(kind)) {
    bool big = kind == CharsetKind::Utf16Big;
    // Text in a set that names no order says its own with a mark, which is no text.
    if (bytes.size() >= 2 && takesOrderFromMark(charset)) {
      const bool littleMark = bytes.starts_with("\xFF\xFE"), bigMark = bytes.starts_with("\xFE\xFF");
      if (littleMark || bigMark) big = bigMark, bytes.remove_prefix(2);
    }
    size_t units = bytes.size() / 2;
    for (size_t i = 0; zeroEnds && i < units; ++i) {
      if (bytes[2 * i] == 0 && bytes[2 * i + 1] == 0) {
        units = i;
        break;
      }
    }
    return txt_ToUtf8(bytes.substr(0, units * 2), big ? kCodePageUtf16Big : kCodePageUtf16Little, Unconvertible::Fail);
  }
  switch (kind) {
    case CharsetKind::Utf8: return zeroEnds ? repairedUtf8(bytes) : txt_RepairUtf8(bytes);
    case CharsetKind::Other:
      return txt_ToUtf8(bytes, *txt_LookupCharset(txt_FoldCaseAscii(charset)), Unconvertible::Fail);
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> decodeText(std::string_view charset, std::string_view bytes) {
  return decodeBytes(charset, bytes, true);
}

std::optional<std::string> decodeWholeText(std::string_view charset, std::string_view bytes) {
  return decodeBytes(charset, bytes, false);
}

}  // namespace ruvi
