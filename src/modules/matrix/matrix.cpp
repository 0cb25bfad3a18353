/*
 * Keeps a grid of floats in one row-major vector and serves it in bulk to other modules, element
 * by element to scripts, and as bytes to a stream. SetData is the one place here where the sizes
 * and the vector change, and they change together, so values_ holds rows_ times columns_ elements;
 * ReadFrom and the script call newMatrix go through it. setVal alters a single element in place,
 * and elementAt turns its row and column, like those of getVal, into an index.
 */
#include "modules/matrix/matrix.h"

#include <bit>
#include <iterator>

#include <fmt/format.h>

#include "interfaces/host/callbacks.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {
namespace {

constexpr size_t kSizesRecord = 8;

// Dividing the limit instead of multiplying the sizes keeps the test free of overflow. With
// 8388608 columns, 2^24 / 2^23 is 2, so 2 rows fit and 3 do not; with no columns, any number of
// rows fits.
bool fits(int64_t rows, int64_t columns) {
  return rows >= 0 && columns >= 0 && (columns == 0 || rows <= CMatrix::kMaxElements / columns);
}

}  // namespace

CMatrix::~CMatrix() = default;

ZunResult CMatrix::SetData(int32_t rows, int32_t columns, std::span<const float> values) {
  if (rows < 0 || columns < 0) return kErrOutOfRange;
  if (!fits(rows, columns)) return kErrOutOfMemory;
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  // An empty span is accepted for any sizes that fit and leaves the zeros of the new vector in
  // place.
  if (!values.empty() && values.size() != count) return kErrOutOfRange;
  std::vector<float> made(count, 0.0f);
  std::copy(values.begin(), values.end(), made.begin());
  // The old elements are replaced after the checks have passed, so a refused call leaves the
  // matrix as it was.
  values_ = std::move(made);
  rows_ = rows;
  columns_ = columns;
  sized_ = true;
  return kOk;
}

ZunResult CMatrix::GetData(int32_t rows, int32_t columns, std::span<float> destination) {
  // The sizes must match exactly, since 2 by 3 and 3 by 2 have equal counts; a longer destination
  // is allowed and its tail stays untouched.
  if (rows != rows_ || columns != columns_ || destination.size() < values_.size()) return kErrOutOfRange;
  std::copy(values_.begin(), values_.end(), destination.begin());
  return kOk;
}

ZunResult CMatrix::GetSize(int32_t& rows, int32_t& columns) {
  rows = rows_;
  columns = columns_;
  return kOk;
}

ZunResult CMatrix::WriteTo(IZunStream* stream) {
  if (!stream) return kErrBadParam;
  // A 2 by 3 matrix gives 8 bytes of sizes and 24 of elements, the layout that ReadFrom takes
  // apart.
  ByteWriter out;
  out.u32(static_cast<uint32_t>(rows_));
  out.u32(static_cast<uint32_t>(columns_));
  for (const float value : values_) out.u32(std::bit_cast<uint32_t>(value));
  const Bytes bytes = out.take();
  return stream->Write(bytes, nullptr);
}

// The sizes come from a file: they are checked before anything is allocated for them.
ZunResult CMatrix::ReadFrom(IZunStream* stream) {
  if (!stream) return kErrBadParam;
  uint8_t sizes[kSizesRecord];
  if (const ZunResult result = stream->Read(sizes, nullptr); failed(result)) return result;
  ByteReader in(sizes);
  const int32_t rows = in.i32(), columns = in.i32();
  if (rows < 0 || columns < 0) return kErrOutOfRange;
  if (!fits(rows, columns)) return kErrOutOfMemory;
  // After fits this is at most 4 * 2^24 bytes, 64 MiB.
  Bytes bytes(4 * static_cast<size_t>(rows) * static_cast<size_t>(columns));
  if (const ZunResult result = stream->Read(bytes, nullptr); failed(result)) return result;
  ByteReader elements(bytes);
  std::vector<float> values(bytes.size() / 4);
  for (float& value : values) value = elements.f32();
  return SetData(rows, columns, values);
}

ZunResult CMatrix::SetOwner(IZunMmMemberChanged* owner) {
  if (!owner) return kErrBadParam;
  owner_ = Ref<IZunMmMemberChanged>(owner);
  return kOk;
}

ZunResult CMatrix::GetProp(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& value) {
  if (property == symbolFor("numRows")) return value = utils().IntegerToValue(rows_), kOk;
  if (property == symbolFor("numColumns")) return value = utils().IntegerToValue(columns_), kOk;
  return kErrNoSuchProperty;
}

ZunResult CMatrix::SetProp(Symbol property, ValueSpan, const ScriptValue&) {
  const bool known = property == symbolFor("numRows") || property == symbolFor("numColumns");
  return known ? kErrAccessNotSupported : kErrNoSuchProperty;
}

// The row and column of a call, from 1.
ZunResult CMatrix::elementAt(ValueSpan args, size_t& index) {
  int64_t row = 0, column = 0;
  if (const ZunResult result = utils().ValueToInteger(args[0], row); failed(result)) return result;
  if (const ZunResult result = utils().ValueToInteger(args[1], column); failed(result)) return result;
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return kErrOutOfRange;
  // In a 2 by 3 matrix, row 2 and column 3 give 1 * 3 + 2 = 5, the last element. The sum is formed
  // in 64 bits because row is.
  index = static_cast<size_t>((row - 1) * columns_ + (column - 1));
  return kOk;
}

ZunResult CMatrix::CallMethod(ZunMmCallInfo& call) {
  // The first argument is dropped, so the counts below are of those after it. An empty list is
  // kept as it is, because a subspan from 1 would lie outside it.
  const ValueSpan args = call.args.subspan(call.args.empty() ? 0 : 1);
  size_t index = 0;
  if (call.method == symbolFor("setVal")) {
    if (args.size() != 3) return kErrArgumentCount + 3;
    double number = 0;
    if (const ZunResult result = elementAt(args, index); failed(result)) return result;
    if (const ZunResult result = utils().ValueToFloat(args[2], number); failed(result)) return result;
    values_[index] = static_cast<float>(number);
    if (owner_) owner_->MemberChanged();
    return kOk;
  }
  if (call.method == symbolFor("getVal")) {
    if (args.size() != 2) return kErrArgumentCount + 2;
    if (const ZunResult result = elementAt(args, index); failed(result)) return result;
    call.result = utils().FloatToValue(values_[index]);
    return kOk;
  }
  if (call.method == symbolFor("newMatrix")) {
    if (args.size() != 2) return kErrArgumentCount + 2;
    int64_t rows = 0, columns = 0;
    if (const ZunResult result = utils().ValueToInteger(args[0], rows); failed(result)) return result;
    if (const ZunResult result = utils().ValueToInteger(args[1], columns); failed(result)) return result;
    // Tested before the casts to int32_t below, which would change a larger number; the limit on
    // elements is left to SetData.
    if (rows < 0 || columns < 0 || rows > INT32_MAX || columns > INT32_MAX) return kErrOutOfRange;
    Ref<IZunMatrix> made;
    if (const ZunResult result = callback().CreateInstance(kMatrixClassId, made); failed(result)) return result;
    const ZunResult result = made->SetData(static_cast<int32_t>(rows), static_cast<int32_t>(columns), {});
    return failed(result) ? result : wrap(*query<IZunMmXValue>(made), call.result);
  }
  return kErrNoSuchMethod;
}

ZunResult CMatrix::IsIlk(const ScriptValue&, ScriptValue& answer) {
  answer = symbolValue("matrix");
  return kOk;
}

// Its rows of numbers, so that a matrix put by a script, alone or in a list, shows what it holds.
ZunResult CMatrix::StringRep(ScriptValue& text) {
  // A matrix of 0 rows that went through SetData passes this test and shows as "<Matrix []>".
  if (!sized_) return kErrOutOfMemory;
  std::string shown = "<Matrix [";
  for (int32_t row = 0; row < rows_; ++row) {
    // A 2 by 2 matrix of 1 to 4 becomes "<Matrix [[1.0000, 2.0000], [3.0000, 4.0000]]>".
    shown += row ? ", [" : "[";
    for (int32_t column = 0; column < columns_; ++column) {
      fmt::format_to(std::back_inserter(shown), "{}{:.4f}", column ? ", " : "",
                     values_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)]);
    }
    shown += ']';
  }
  shown += "]>";
  text = utils().StringToValue(shown);
  return kOk;
}

ZunResult CMatrix::GetIlk(Symbol& ilk) {
  ilk = symbolFor("matrix");
  return kOk;
}

}  // namespace ruvi
