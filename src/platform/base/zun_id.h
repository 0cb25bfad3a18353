// The 16-byte identifier of a component class, an interface or a notification type.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

namespace ruvi {

struct ZunID {
  std::array<uint8_t, 16> bytes{};  // in the order of the text form

  constexpr ZunID() = default;
  // From the text form, "AC734D52-005D-042A-0000-080007160DC3".
  constexpr explicit ZunID(const char (&text)[37]) {
    size_t nibble = 0;
    for (const char c : text) {
      if (c == '-' || c == '\0') continue;
      uint8_t& byte = bytes[nibble++ / 2];
      byte = static_cast<uint8_t>(byte << 4 | (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10));
    }
  }

  auto operator<=>(const ZunID&) const = default;
  std::string toString() const;
};

class ByteReader;
class ByteWriter;

// Stored as a 32-bit and two 16-bit integers in the byte order of the reader or writer, then eight bytes.
ZunID readZunId(ByteReader& in);
void writeZunId(ByteWriter& out, const ZunID& id);

// A fresh random id.
ZunID uid_New();

}  // namespace ruvi
