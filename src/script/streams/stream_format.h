// The binary form of a script value: a sequence of 16-bit big-endian tokens, told apart by their highest set bit.
//
//   1ccccccc tttttttt   object of type t; c values follow
//   01tttttt tttttttt   object of type t; a 32-bit count and that many values follow
//   001lllll lltttttt   raw record of type t; l bytes follow
//   0001nnnn nnnnnnnn   the integer n
//   00001iii iiiiiiii   the value numbered i, again
//   00000111 tttttttt   raw record of type t; a 32-bit length and that many bytes follow
//   00000001 ........   a class definition or a constant
//
// Objects, strings, symbols and doubles are numbered from 0 in the order they start, so that shared and cyclic
// structures keep their shape.
#pragma once

#include <cstdint>

namespace ruvi {

// Records inside records, beyond which reading and writing fail rather than exhaust the stack.
constexpr int kMaxStreamDepth = 1000;

namespace streamToken {
constexpr uint16_t kShortObject = 0x8000;
constexpr uint16_t kLongObject = 0x4000;
constexpr uint16_t kShortRaw = 0x2000;
constexpr uint16_t kSmallInteger = 0x1000;
constexpr uint16_t kBackReference = 0x0800;
constexpr uint16_t kLongRaw = 0x0700;

constexpr uint16_t kClassDefinition = 0x0100;
constexpr uint16_t kNoValue = 0x0101;
constexpr uint16_t kVoidValue = 0x0102;
constexpr uint16_t kOldNoValue = 0x0103;
constexpr uint16_t kFloatZero = 0x0104;
constexpr uint16_t kFloatOne = 0x0105;

constexpr uint16_t kLowByte = 0xFF;
constexpr uint16_t kMaxShortCount = 0x7F;  // of values and of bytes alike
constexpr int kShortCountShift = 8;
constexpr int kShortLengthShift = 6;
constexpr uint16_t kShortRawTypeMask = 0x3F;
constexpr int kSmallIntegerLimit = 0x800;  // -limit to limit - 1
}  // namespace streamToken

enum class StreamRawType : uint8_t {
  BackReference = 0,
  Integer = 2,
  Symbol = 3,
  Double = 4,
  Single = 5,
  String = 6,
  Media = 8,
};

enum class StreamObjectType : uint16_t {
  Empty = 1,
  List = 9,
  Point = 10,
  Rect = 11,
  PropList = 12,
  Script = 13,
  Module = 14,
  Color = 15,
  Date = 16,
  Retired17 = 17,
  Retired18 = 18,
  FirstClass = 64,  // an instance; the distance from here numbers its class
};

// The first value of a list, point, rect or property list record.
enum StreamListFlag { kStreamListSorted = 1, kStreamListRawOrder = 2 };

}  // namespace ruvi
