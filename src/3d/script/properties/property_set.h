// The script properties of a 3D member or sprite: a static table of rows over the owner's stored values. The set
// answers gets and sets by symbol, converting to and from script values with the row's limits and kind, resets rows
// to their defaults (a default may be a script expression such as "vector(0.0, 0.0, 250.0)"), copies rows between
// sets, tells its owner of every change, and writes itself to and reads itself from a typed big-endian stream.
//
// The stream: a 32-bit version, then each stored row that applies, in table order: integers, booleans and
// enumerations as 32 bits, points and rects as 32-bit coordinates, floats as IEEE singles, strings as a length and
// their bytes, script values as a 32-bit value type and a body. A symbol is written by name the first time in a
// stream and by its index with bit 31 set after that.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "interfaces/script_value.h"
#include "platform/base/bytes.h"
#include "platform/base/geometry.h"
#include "registry/callback.h"

namespace ruvi {

class IZunMmUtils;

enum class PropertyKind : uint8_t { Integer = 1, Boolean, Point, Rect, Float, String, Enumeration, Value };

enum PropertyAccess : uint8_t { kPropertyReadable = 1, kPropertyWritable = 2, kPropertyInternal = 4 };

// The variant of a row that exists in every variant of its owner, and the set's variant that sees every row.
inline constexpr uint8_t kEveryVariant = 3;
inline constexpr uint8_t kSeesEveryRow = 4;

// A row's default: a number for integers, booleans, enumerations (the index) and floats; coordinates for points
// and rects; a text for strings and script values (evaluated, unless `literal`); nothing leaves a value void.
struct PropertyDefault {
  int64_t number = 0;
  std::array<int32_t, 4> coordinates{};
  std::string_view text{};
};

struct PropertyRow {
  std::string_view name;
  PropertyKind kind = PropertyKind::Integer;
  uint8_t access = kPropertyReadable | kPropertyWritable;
  uint8_t variant = kEveryVariant;
  bool computed = false;                       // the owner keeps the value; gets and sets go to the change callback
  uint32_t size = 0;                           // a string's buffer, its terminator included
  std::array<PropertyDefault, 2> defaults{};   // for variants 0 and 1
  double minimum = -9.2e18, maximum = 9.2e18;  // integers, booleans and floats are clamped to these
  bool literal = false;                        // a script value's default text is a string, not an expression
  bool typeLocked = false;                     // a script value keeps the value type it has
  std::span<const std::string_view> enumeration{};
};

// What the change callback hears.
enum class PropertyChange : uint8_t { Reset = 0, Set = 2, Copied = 3, Announced = 4, GetComputed = 5, SetComputed = 6 };

using PropertyValue = std::variant<std::monostate, int64_t, GfxPoint, GfxRect, float, std::string, ScriptValue>;

class PropertySet {
 public:
  // Told the row, the change, and the previous value (for a stored row) or the value got or set (computed).
  using ChangeCallback = std::function<ZunResult(size_t row, PropertyChange change, PropertyValue& value)>;

  PropertySet(std::span<const PropertyRow> rows, int32_t version, IZunCallback& host);
  ~PropertySet();
  PropertySet(const PropertySet&) = delete;
  PropertySet& operator=(const PropertySet&) = delete;

  void setChangeCallback(ChangeCallback callback) { changed_ = std::move(callback); }
  void setVariant(uint8_t variant) { variant_ = variant; }
  uint8_t variant() const { return variant_; }

  // -1 when no row has that name, or it is internal or of another variant.
  int32_t findRow(Symbol name) const;
  ZunResult get(size_t row, ScriptValue& out);
  ZunResult get(Symbol name, ScriptValue& out);
  ZunResult set(size_t row, const ScriptValue& value);
  ZunResult set(Symbol name, const ScriptValue& value);
  // An integer row's word as it stands, without its limits, internal rows included: the owner's own access.
  ZunResult setStoredWord(size_t row, int64_t word);
  const PropertyValue& stored(size_t row) const { return values_.at(row); }
  // Whether setting a stored row to `value` leaves what it streams as it is; a value that the row refuses leaves it
  // too.
  bool keeps(size_t row, const ScriptValue& value) const;

  void resetRow(size_t row);
  void resetAll();
  void announceAll();
  void clearAll();
  // Copies the row of that name in `from` into this set; false when there is none of the same kind and size.
  bool copyRow(const PropertySet& from, size_t fromRow);
  void copyAll(const PropertySet& from);

  // Prints every row that scripts see to the message window, one "name: value" line each, the values in their
  // string form lined up at the 26th column.
  void print();

  // An upper bound of the stream's size.
  size_t streamSize() const;
  // `cutSymbols`, when given, receives the names of symbols longer than the stream keeps, which it cuts.
  Bytes streamOut(std::vector<std::string>* cutSymbols = nullptr) const;
  // Rows missing from a stream of another version keep their defaults.
  ZunResult streamIn(ByteSpan stream);
  int32_t streamVersion() const { return streamVersion_; }

 private:
  bool applies(const PropertyRow& row) const;
  ZunResult toValue(size_t row, const PropertyValue& value, ScriptValue& out) const;
  ZunResult fromValue(size_t row, const ScriptValue& value, PropertyValue& out) const;
  PropertyValue defaultOf(size_t row) const;
  ZunResult notify(size_t row, PropertyChange change, PropertyValue& value);

  std::span<const PropertyRow> rows_;
  std::vector<PropertyValue> values_;
  std::vector<Symbol> symbols_;
  int32_t version_;
  int32_t streamVersion_ = 0;
  uint8_t variant_ = 0;
  Ref<IZunCallback> host_;
  Ref<IZunMmUtils> utils_;
  ChangeCallback changed_;
};

}  // namespace ruvi
