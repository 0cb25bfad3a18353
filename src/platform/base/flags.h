// A set of the bits that an enumeration names.
#pragma once

#include <initializer_list>
#include <type_traits>

namespace ruvi {

template <class Enum>
class Flags {
 public:
  using Bits = std::underlying_type_t<Enum>;

  constexpr Flags() = default;
  constexpr Flags(Enum flag) : bits_(static_cast<Bits>(flag)) {}
  constexpr Flags(std::initializer_list<Enum> flags) {
    for (const Enum flag : flags) set(flag);
  }
  static constexpr Flags fromBits(Bits bits) { return Flags(static_cast<Enum>(bits)); }

  constexpr Bits bits() const { return bits_; }
  // Whether any of the given flags is set.
  constexpr bool has(Flags flags) const { return (bits_ & flags.bits_) != 0; }
  constexpr void set(Flags flags, bool on = true) { bits_ = on ? bits_ | flags.bits_ : bits_ & ~flags.bits_; }
  constexpr void clear(Flags flags) { set(flags, false); }
  constexpr Flags operator|(Flags other) const { return fromBits(bits_ | other.bits_); }
  bool operator==(const Flags&) const = default;

 private:
  Bits bits_ = 0;
};

}  // namespace ruvi
