/*
 * Turns a script value and what it contains into tokens, recursively. val_WriteToStream counts the
 * nesting and calls write, which puts out constants, integers and unboxed floats directly and
 * looks up the rest in values_: a value found there becomes a back reference, a new one goes to
 * writeNumbered. Objects write themselves in writeToStream, which calls back into the public
 * methods here. Numbers are given before contents are written, in the order in which ValueReader
 * will count the same records, so the two must change together.
 */
#include "script/streams/value_writer.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "platform/streams/buf_stream.h"
#include "script/collections/compare.h"

namespace ruvi {

using namespace streamToken;

// Tags are compared first, so that texts are only compared with texts and native words only within
// one kind.
bool ValueStreamContext::ValueLess::operator()(const ScriptValue& a, const ScriptValue& b) const {
  if (a.tag() != b.tag()) return a.tag() < b.tag();
  if (a.isString()) return a.text() < b.text();
  return a.nativeWord() < b.nativeWord();
}

// Levels are counted as in vs_ReadValue, a class definition being one level below its instance in
// both, so nesting accepted here is accepted there.
bool val_WriteToStream(ValueStreamContext& writer, const ScriptValue& value) {
  const bool written = ++writer.depth_ <= kMaxStreamDepth && writer.write(value);
  --writer.depth_;
  return written;
}

bool ValueStreamContext::write(const ScriptValue& value) {
  if (value.isNone()) return writeToken(kNoValue);
  if (value.isVoid()) return writeToken(kVoidValue);
  if (value.isInteger()) return writeInteger(value.integer());
  if (value.isFloat() && value.storedTag() != kValueBoxedFloat)
    return writeSingle(static_cast<float>(value.floating()));
  const auto known = values_.find(value);
  if (known == values_.end()) return writeNumbered(value);
  // Number 2047 is the last to fit beside the marker bit, as 0x0FFF. Number 2048 becomes the raw
  // record 0x2080 0x0800.
  if (known->second < kBackReference) return writeToken(kBackReference | known->second);
  return writeRawInteger(StreamRawType::BackReference, known->second);
}

bool ValueStreamContext::writeNumbered(const ScriptValue& value) {
  if (value.isObject()) {
    // The object takes its number in the header methods, not here. One that answers NoForm must
    // have written nothing, as a void token, which has no number, stands in for its record.
    const StreamOutcome outcome = value.object()->writeToStream(*this);
    return outcome == StreamOutcome::NoForm ? writeToken(kVoidValue) : outcome == StreamOutcome::Written;
  }
  assignNumber(value);
  if (value.isString()) return writeRaw(StreamRawType::String, asBytes(value.text()));
  if (value.isSymbol()) return writeRaw(StreamRawType::Symbol, asBytes(sym_GetName(value.symbol())));
  return value.isFloat() &&
         writeRawNumber(StreamRawType::Double, std::bit_cast<uint64_t>(value.floating()), sizeof(double));
}

bool ValueStreamContext::writeInteger(int64_t number) {
  if (number < -kSmallIntegerLimit || number >= kSmallIntegerLimit)
    return writeRawInteger(StreamRawType::Integer, number);
  // Masking keeps twelve bits of two's complement: -1 becomes 0x1FFF and 2047 becomes 0x17FF.
  return writeToken(kSmallInteger | (number & (kSmallInteger - 1)));
}

bool ValueStreamContext::writeSingle(float number) {
  if (number == 0 || number == 1) return writeToken(number == 0 ? kFloatZero : kFloatOne);
  return writeRawNumber(StreamRawType::Single, std::bit_cast<uint32_t>(number), sizeof(float));
}

bool ValueStreamContext::writeObjectHeader(ValueObject& object, StreamObjectType type, size_t count) {
  assignNumber(ScriptValue(&object));
  const auto code = static_cast<unsigned>(type);
  // A type 9 record of 3 values is 0x8309. With 128 values, or a type above 255, the long form is
  // needed.
  if (count <= kMaxShortCount && code <= kLowByte) return writeToken(kShortObject | count << kShortCountShift | code);
  return writeToken(kLongObject | code) && writeLength(count);
}

bool ValueStreamContext::writeInstanceHeader(ValueObject& object, const ScriptValue& classObject, size_t count) {
  // The size is taken before the insertion, so the first class gets 0 and type 64. A class already
  // present keeps its entry.
  const auto [entry, isNew] = classes_.emplace(classObject, classes_.size());
  const int64_t type = static_cast<int64_t>(StreamObjectType::FirstClass) + entry->second;
  // A type that reached bit 14 would run into the marker of the long form.
  if (type >= kLongObject) return false;
  // The definition must come before the object is numbered, because the class value takes its own
  // numbers first and the reader meets it first.
  if (isNew && !(writeToken(kClassDefinition) && val_WriteToStream(*this, classObject))) return false;
  return writeObjectHeader(object, static_cast<StreamObjectType>(type), count);
}

bool ValueStreamContext::writeCollectionHeader(ValueObject& object, StreamObjectType type, size_t count,
                                               const ListOrder& order) {
  // The extra value is the flags. For a property list the count covers keys and values separately,
  // two for each pair.
  return writeObjectHeader(object, type, count + 1) &&
         writeInteger((order.sorted ? kStreamListSorted : 0) | (order.raw ? kStreamListRawOrder : 0));
}

bool ValueStreamContext::writeIntegerRecord(ValueObject& object, StreamObjectType type,
                                            std::initializer_list<int64_t> numbers) {
  return writeObjectHeader(object, type, numbers.size()) &&
         std::ranges::all_of(numbers, [this](int64_t number) { return writeInteger(number); });
}

bool ValueStreamContext::writeRawObject(ValueObject& object, StreamRawType type, ByteSpan bytes) {
  assignNumber(ScriptValue(&object));
  return writeRaw(type, bytes);
}

// A negative number survives the unsigned parameter because only its low bytes are written: -3000
// goes out as F4 48.
bool ValueStreamContext::writeRawInteger(StreamRawType type, int64_t number) {
  return std::in_range<int32_t>(number) &&
         writeRawNumber(type, number, std::in_range<int16_t>(number) ? sizeof(int16_t) : sizeof(int32_t));
}

bool ValueStreamContext::writeRawNumber(StreamRawType type, uint64_t bits, size_t width) {
  return writeRawHeader(type, width) && writeBigEndian(bits, width);
}

bool ValueStreamContext::writeRawHeader(StreamRawType type, size_t length) {
  const auto code = static_cast<unsigned>(type);
  if (length <= kMaxShortCount) return writeToken(kShortRaw | length << kShortLengthShift | code);
  return writeToken(kLongRaw | code) && writeLength(length);
}

bool ValueStreamContext::writeRaw(StreamRawType type, ByteSpan bytes) {
  return writeRawHeader(type, bytes.size()) && stream_.write(bytes);
}

bool ValueStreamContext::writeLength(size_t length) {
  return std::in_range<int32_t>(length) && writeBigEndian(length, sizeof(int32_t));
}

// Filled from the last byte backwards, so the lowest bits end up last; bits above the width are
// dropped.
bool ValueStreamContext::writeBigEndian(uint64_t bits, size_t width) {
  uint8_t bytes[sizeof bits];
  for (size_t i = width; i-- > 0; bits >>= 8) bytes[i] = static_cast<uint8_t>(bits);
  return stream_.write(ByteSpan(bytes, width));
}

// The number is the size before insertion, so numbers run from 0 without gaps.
void ValueStreamContext::assignNumber(ScriptValue value) { values_.emplace(std::move(value), values_.size()); }

}  // namespace ruvi
