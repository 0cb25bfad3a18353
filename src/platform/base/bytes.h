// Runs of bytes, their views as text, and big-endian access to memory whose bounds are already known.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ruvi {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;
using MutableByteSpan = std::span<uint8_t>;

enum class ByteOrder : uint8_t { Big, Little };

// Both views borrow their memory, so the source must outlive them and must not reallocate
// meanwhile; toBytes makes a copy.
inline ByteSpan asBytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }
inline std::string_view asText(ByteSpan bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
inline Bytes toBytes(ByteSpan bytes) { return {bytes.begin(), bytes.end()}; }
inline Bytes toBytes(std::string_view text) { return {text.begin(), text.end()}; }

// Built from single bytes, so the address needs no alignment and the host's order does not matter.
// The caller ensures that two bytes are there.
constexpr uint16_t be_ReadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
constexpr uint32_t be_ReadU32(const uint8_t* at) { return uint32_t{be_ReadU16(at)} << 16 | be_ReadU16(at + 2); }
// The high byte goes first: 0x1234 is stored as 12 34.
constexpr void be_WriteU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}
constexpr void be_WriteU32(uint8_t* at, uint32_t value) {
  // The high half comes first, so 0x12345678 is stored as 12 34 56 78.
  be_WriteU16(at, static_cast<uint16_t>(value >> 16));
  be_WriteU16(at + 2, static_cast<uint16_t>(value));
}
// Swaps on any host, whatever its byte order.
constexpr uint16_t be_Swap16(uint16_t value) { return __builtin_bswap16(value); }
constexpr uint32_t be_Swap32(uint32_t value) { return __builtin_bswap32(value); }

// The value of a big-endian 80-bit extended float.
double imFloatFromFloat80(std::span<const uint8_t, 10> extended);

}  // namespace ruvi
