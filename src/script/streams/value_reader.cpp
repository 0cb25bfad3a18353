/*
 * Turns a stream of tagged tokens back into script values by recursive descent. vs_ReadValue
 * counts the nesting and calls read, which hands a token to readRecord; that chooses by the
 * highest set bit, and containers come back to vs_ReadValue through readValues. Back references
 * index values_ and instance types are checked against classCount_, so one reader must serve a
 * value from start to end. A number has to be taken exactly where the writer takes one, or later
 * references point to the wrong values. An empty Result is a failure and ends the whole read,
 * while a Result holding an empty ScriptValue is a success.
 */
#include "script/streams/value_reader.h"

#include <algorithm>
#include <bit>

#include "platform/streams/buf_stream.h"
#include "script/collections/list.h"
#include "script/collections/prop_list.h"
#include "script/core/script_instance.h"
#include "script/modules/plix_modules.h"
#include "script/values/color.h"
#include "script/values/date.h"
#include "script/values/media.h"
#include "script/values/upcalls.h"

namespace ruvi {

using namespace streamToken;
using Result = ValueReader::Result;

namespace {

using Fields = std::span<const ScriptValue>;

constexpr size_t kMaxSymbolLength = 256;

bool allIntegers(Fields fields) { return std::ranges::all_of(fields, &ScriptValue::isInteger); }

// One field gives an indexed colour and three give a direct one: fields 10, 20, 30 become
// fromRgb(10, 30, 20). Each number keeps its low eight bits. Integers in any other count give an
// empty value, not a failure.
Result val_ReadColor(VmContext&, Fields fields) {
  if (!allIntegers(fields)) return std::nullopt;
  const auto byte = [&](size_t index) { return static_cast<uint8_t>(fields[index].integer()); };
  if (fields.size() == 1) return val_ColorToValue(ColorRecord::fromIndex(byte(0)));
  // Blue comes before green in a stream.
  return fields.size() == 3 ? val_ColorToValue(ColorRecord::fromRgb(byte(0), byte(2), byte(1))) : ScriptValue();
}

Result val_ReadDate(VmContext&, Fields fields) {
  if (!allIntegers(fields)) return std::nullopt;
  return fields.size() == 2 ? val_NewDateObject({fields[0].integer(), fields[1].integer()}) : ScriptValue();
}

// The member's number word and name, and two texts that are not needed to find it.
Result val_ReadScriptRef(VmContext& vm, Fields fields) {
  constexpr size_t kTextCount = 3;
  // At least four fields are needed. The size is tested first because subspan(1, 3) must not reach
  // past the end.
  if (fields.size() <= kTextCount || !fields[0].isInteger() ||
      !std::ranges::all_of(fields.subspan(1, kTextCount), &ScriptValue::isString))
    return std::nullopt;
  ScriptBlock* script = plr_FindScriptByMember(vm, fields[1].text(), static_cast<int32_t>(fields[0].integer()));
  return script ? ScriptValue(script) : ScriptValue();
}

Result readModule(VmContext& vm, Fields fields) {
  if (fields.empty() || !fields[0].isString()) return std::nullopt;
  return findPlixModule(vm, fields[0].text());
}

ListKind listKindOf(StreamObjectType type) {
  if (type == StreamObjectType::Rect) return ListKind::Rect;
  return type == StreamObjectType::Point ? ListKind::Point : ListKind::Plain;
}

}  // namespace

Result vs_ReadValue(ValueReader& reader) {
  // The thousandth level is still read; the next one fails before it takes a token. depth_ goes
  // down again on both paths, so siblings do not add up.
  Result value = ++reader.depth_ <= kMaxStreamDepth ? reader.read() : std::nullopt;
  --reader.depth_;
  return value;
}

// A class definition is a prefix: its value is read for the numbers it takes and then dropped, and
// the loop goes on to the token behind it. Looping keeps a run of definitions from deepening the
// recursion.
Result ValueReader::read() {
  while (const auto token = readBigEndian(sizeof(uint16_t))) {
    if (*token != kClassDefinition) return readRecord(static_cast<uint16_t>(*token));
    if (!vs_ReadValue(*this)) break;
    ++classCount_;
  }
  return std::nullopt;
}

// The tests must run from the highest bit down, since the lower bits of a token are data. 0x8309
// is an object of type 9 with 3 values, and 0x2082 a raw record of type 2 with 2 bytes.
Result ValueReader::readRecord(uint16_t token) {
  if (token & kShortObject) {
    return readObject(StreamObjectType(token & kLowByte), token >> kShortCountShift & kMaxShortCount);
  }
  if (token & kLongObject) {
    const auto count = readLength();
    return count ? readObject(StreamObjectType(token ^ kLongObject), *count) : std::nullopt;
  }
  if (token & kShortRaw) {
    return readRaw(StreamRawType(token & kShortRawTypeMask), token >> kShortLengthShift & kMaxShortCount);
  }
  if (token & kSmallInteger) {
    // Bit 11 is the sign: 0x1005 gives 5 - 0, and 0x1FFF gives 2047 - 2048 = -1.
    return (token & (kSmallIntegerLimit - 1)) - (token & kSmallIntegerLimit);
  }
  if (token & kBackReference) return backReference(token ^ kBackReference);
  if ((token & ~kLowByte) == kLongRaw) {
    const auto length = readLength();
    return length ? readRaw(StreamRawType(token & kLowByte), *length) : std::nullopt;
  }
  if (token == kNoValue || token == kOldNoValue) return ScriptValue();
  if (token == kVoidValue) return kVoid;
  if (token == kFloatZero || token == kFloatOne) return token == kFloatOne ? 1.0 : 0.0;
  return std::nullopt;
}

// Symbols, doubles, strings and media take a number here; integers and singles do not, just as in
// the writer. A type without a case fails.
Result ValueReader::readRaw(StreamRawType type, size_t length) {
  switch (type) {
    // A width that readInteger refuses becomes -1, which backReference turns down.
    case StreamRawType::BackReference: return backReference(readInteger(length).value_or(-1));
    case StreamRawType::Integer:
      if (const auto number = readInteger(length)) return *number;
      break;
    case StreamRawType::Single:
      if (const auto bits = length == sizeof(float) ? readBigEndian(length) : std::nullopt) {
        return std::bit_cast<float>(static_cast<uint32_t>(*bits));
      }
      break;
    case StreamRawType::Double:
      if (const auto bits = readBigEndian(sizeof(double))) return numbered(std::bit_cast<double>(*bits));
      break;
    case StreamRawType::Symbol:
      // The name is taken as it stands rather than read as a word, so that every symbol written reads back.
      if (const auto name = length <= kMaxSymbolLength ? stream_.readBytes(length) : std::nullopt) {
        const Symbol symbol = name->empty() ? kNoSymbol : sym_NameStoreFind(asText(*name));
        if (symbol != kNoSymbol) return numbered(symbol);
      }
      break;
    case StreamRawType::String:
      if (const auto text = stream_.readBytes(length)) return numbered(asText(*text));
      break;
    case StreamRawType::Media:
      if (auto data = stream_.readBytes(length))
        return numbered(val_MakeMediaObject(makeRef<MemHandle>(std::move(*data))));
      break;
  }
  return std::nullopt;
}

Result ValueReader::readObject(StreamObjectType type, size_t count) {
  using enum StreamObjectType;
  switch (type) {
    case Empty:
    case Retired17:
    case Retired18: return ScriptValue();
    case List:
    case Point:
    case Rect: return readList(type, count);
    case PropList: return readPropList(count);
    case Script:
    case Module:
    case Color:
    case Date: return readPlainObject(type, count);
    default: break;
  }
  if (type >= FirstClass) {
    // Type 64 is class 0 and needs one definition before it, type 65 needs two, and so on.
    if (static_cast<size_t>(type) - static_cast<size_t>(FirstClass) >= classCount_) return std::nullopt;
    numbered({});  // an instance is dropped, but the writer counted it
  }
  // The fields are read although they are dropped: this moves the stream past the record and gives
  // the values inside their numbers.
  return readValues(count) ? Result(ScriptValue()) : std::nullopt;
}

// A collection is numbered before its contents are read, since they may refer back to it. It grows as they arrive:
// the count is only a claim.
Result ValueReader::readList(StreamObjectType type, size_t count) {
  // The count includes the flags, so 0 is a fault. Integers take no number, so reading the flags
  // before the list is numbered keeps in step with the writer, which numbers the object first.
  const auto order = count > 0 ? readOrder() : std::nullopt;
  if (!order) return std::nullopt;
  Result result = numbered(val_NewList(vm_, {}, listKindOf(type)));
  auto items = readValues(count - 1);
  if (!items) return std::nullopt;
  // Until this line the list is empty, and a reference from inside its own contents has been given
  // that same list.
  val_AsList(*result)->elements = std::move(*items);
  val_AsList(*result)->setOrder(*order);
  return result;
}

Result ValueReader::readPropList(size_t count) {
  const auto order = count > 0 ? readOrder() : std::nullopt;
  if (!order) return std::nullopt;
  Result result = numbered(val_NewPropList(vm_));
  // Keys and values alternate behind the flags: a count of 5 gives four values, two pairs.
  // Rounding down to an even number keeps items[i + 1] in range below.
  const auto items = readValues((count - 1) / 2 * 2);
  if (!items) return std::nullopt;
  PropListObject& list = *val_AsPropList(*result);
  for (size_t i = 0; i < items->size(); i += 2) val_PropListAppend(list, (*items)[i], (*items)[i + 1]);
  list.setOrder(*order);
  return result;
}

// An object that is made from its fields once they have all been read.
Result ValueReader::readPlainObject(StreamObjectType type, size_t count) {
  // The slot is taken before the fields are read, as they take the numbers after it. It is kept as
  // an index because values_ may reallocate meanwhile. A field that refers to this object gets an
  // empty value.
  const size_t slot = values_.size();
  numbered({});
  const auto fields = readValues(count);
  if (!fields) return std::nullopt;
  const auto make = type == StreamObjectType::Color    ? val_ReadColor
                    : type == StreamObjectType::Date   ? val_ReadDate
                    : type == StreamObjectType::Script ? val_ReadScriptRef
                                                       : readModule;
  Result result = make(vm_, *fields);
  if (result) values_[slot] = *result;
  return result;
}

// Valid numbers run from 0 to size - 1, so a record can only refer to something that has already
// started.
Result ValueReader::backReference(int64_t index) const {
  return index >= 0 && index < std::ssize(values_) ? Result(values_[index]) : std::nullopt;
}

Result ValueReader::numbered(ScriptValue value) { return values_.emplace_back(std::move(value)); }

std::optional<ListOrder> ValueReader::readOrder() {
  const Result flags = vs_ReadValue(*this);
  if (!flags || !flags->isInteger()) return std::nullopt;
  return ListOrder{(flags->integer() & kStreamListSorted) != 0, (flags->integer() & kStreamListRawOrder) != 0};
}

std::optional<std::vector<ScriptValue>> ValueReader::readValues(size_t count) {
  std::vector<ScriptValue> values;
  while (values.size() < count) {
    Result value = vs_ReadValue(*this);
    if (!value) return std::nullopt;
    values.push_back(std::move(*value));
  }
  return values;
}

// Only widths of 2 and 4 are integers. The narrowing cast restores the sign: the bytes FF FE give
// 0xFFFE, which is -2.
std::optional<int64_t> ValueReader::readInteger(size_t width) {
  const auto bits = width == sizeof(int16_t) || width == sizeof(int32_t) ? readBigEndian(width) : std::nullopt;
  if (!bits) return std::nullopt;
  return width == sizeof(int16_t) ? static_cast<int16_t>(*bits) : static_cast<int32_t>(*bits);
}

// Lengths are signed 32-bit numbers, so one with its top bit set is refused.
std::optional<size_t> ValueReader::readLength() {
  const int64_t length = readInteger(sizeof(int32_t)).value_or(-1);
  return length >= 0 ? std::optional<size_t>(length) : std::nullopt;
}

// The width may be at most 8, the size of the buffer. Shifting makes the result independent of the
// machine's byte order: 12 34 gives 0x1234.
std::optional<uint64_t> ValueReader::readBigEndian(size_t width) {
  uint8_t bytes[sizeof(uint64_t)];
  if (!stream_.read(std::span(bytes, width))) return std::nullopt;
  uint64_t bits = 0;
  for (size_t i = 0; i < width; ++i) bits = bits << 8 | bytes[i];
  return bits;
}

}  // namespace ruvi
