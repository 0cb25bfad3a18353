// What scripts do with a byte array: its properties, and typed reads and writes at its position in its byte order.
#include <fmt/format.h>

#include <bit>
#include <cstring>

#include "interfaces/kit/vocabulary.h"
#include "modules/bytearray/byte_array.h"
#include "modules/bytearray/byte_array_compression.h"
#include "modules/common/charset_text.h"
#include "modules/common/module_results.h"
#include "platform/text/text.h"

namespace ruvi {

// Carries out the script calls and property accesses that CByteArray's CallMethod, GetProp and
// SetProp look up by name in the two tables near the end. A typed read takes bytes at the array's
// position and decodes them through fromBytes; a typed write encodes through toBytes and hands the
// result to PutBytes, so the array's byte order is applied in those two places. Scripts count
// positions and indexes from 1 while the fields count from 0, and each method converts at its
// edge. The code relies on position_ never passing length_, since the unsigned difference of the
// two is taken as the number of bytes left.
struct ByteArrayMethods {
  using Self = CByteArray;

  static ZunResult integerOf(Self& self, const ScriptValue& value, int64_t& number) {
    return self.utils().ValueToInteger(value, number);
  }
  static ZunResult textOf(Self& self, const ScriptValue& value, std::string& text) {
    return self.utils().ValueToString(value, text);
  }

  // Builds the value from its most significant byte down, and for little-endian picks the bytes
  // from the far end. The bytes 12 34 give 0x1234 in big-endian order and 0x3412 in little-endian.
  // The span must hold at least sizeof(Integer) bytes, as nothing here checks it.
  template <class Integer>
  static Integer fromBytes(const Self& self, ByteSpan bytes) {
    Integer value = 0;
    for (size_t i = 0; i < sizeof(Integer); ++i) {
      const size_t at = self.littleEndian_ ? sizeof(Integer) - 1 - i : i;
      value = static_cast<Integer>(value << 8 | bytes[at]);
    }
    return value;
  }
  // The inverse of fromBytes: step i takes bits 8*i and up, the least significant byte first, and
  // the byte order decides the end at which it lands. Integer is unsigned in the calls made here,
  // so the right shift brings in zeros.
  template <class Integer>
  static Bytes toBytes(const Self& self, Integer value) {
    Bytes bytes(sizeof(Integer));
    for (size_t i = 0; i < sizeof(Integer); ++i) {
      const size_t at = self.littleEndian_ ? i : sizeof(Integer) - 1 - i;
      bytes[at] = static_cast<uint8_t>(value >> (8 * i));
    }
    return bytes;
  }

  // Typed values: a read takes no argument, a write one.
  template <class Integer>
  static ZunResult readTyped(Self& self, ZunMmCallInfo& call, Integer& value) {
    // args[0] is not a script argument but stands for the array itself, so a count of 1 means that
    // none was given and the script's own arguments begin at args[1]. The same holds in the other
    // methods of this struct.
    if (call.args.size() != 1) return kErrReadArguments;
    ByteSpan taken;
    if (const ZunResult result = self.takeBytes(sizeof(Integer), taken); failed(result)) return result;
    value = fromBytes<Integer>(self, taken);
    return kOk;
  }
  template <class Signed>
  static ZunResult readInteger(Self& self, ZunMmCallInfo& call) {
    // The bytes are gathered unsigned and made signed only at the end, which gives the sign its
    // meaning before the value widens: the single byte FF reads as -1, not 255.
    std::make_unsigned_t<Signed> bits = 0;
    const ZunResult result = readTyped(self, call, bits);
    if (succeeded(result)) call.result = self.utils().IntegerToValue(static_cast<Signed>(bits));
    return result;
  }
  template <class Unsigned>
  static ZunResult writeInteger(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() != 2) return kErrWriteArguments;
    int64_t number = 0;
    if (const ZunResult result = integerOf(self, call.args[1], number); failed(result)) return result;
    // The cast keeps the low bits and reports no overflow: as a single byte, 300 is written as 2C
    // (44) and -1 as FF. Negative numbers thus come out in two's complement, which readInteger
    // turns back.
    return self.PutBytes(toBytes(self, static_cast<Unsigned>(number)));
  }

  static ZunResult readBoolean(Self& self, ZunMmCallInfo& call) {
    uint8_t byte = 0;
    const ZunResult result = readTyped(self, call, byte);
    // Any byte other than zero reads as 1, so a script gets 0 or 1 even from data that
    // writeBoolean did not write.
    if (succeeded(result)) call.result = self.utils().IntegerToValue(byte != 0);
    return result;
  }
  static ZunResult writeBoolean(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() != 2) return kErrWriteArguments;
    const ScriptValue& value = call.args[1];
    uint8_t byte = 0;
    // Integers count as true when they are not zero, and of the symbols only true and false are
    // taken. Any other value is refused before a byte is written, so no text or float is converted
    // here.
    if (value.isInteger()) {
      byte = value.integer() != 0;
    } else if (value.isSymbol() &&
               (value.symbol() == Self::symbolFor("true") || value.symbol() == Self::symbolFor("false"))) {
      byte = value.symbol() == Self::symbolFor("true");
    } else {
      return kErrBadParam;
    }
    return self.PutBytes(ByteSpan(&byte, 1));
  }
  static ZunResult readFloat32(Self& self, ZunMmCallInfo& call) {
    // Reading the bits as an integer first lets the byte order apply to floats too. In big-endian
    // order 3F 80 00 00 becomes 0x3F800000, which is 1.0.
    uint32_t bits = 0;
    const ZunResult result = readTyped(self, call, bits);
    if (succeeded(result)) call.result = self.utils().FloatToValue(std::bit_cast<float>(bits));
    return result;
  }
  static ZunResult readFloat64(Self& self, ZunMmCallInfo& call) {
    uint64_t bits = 0;
    const ZunResult result = readTyped(self, call, bits);
    if (succeeded(result)) call.result = self.utils().FloatToValue(std::bit_cast<double>(bits));
    return result;
  }
  template <class Float>
  static ZunResult writeFloat(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() != 2) return kErrWriteArguments;
    double number = 0;
    if (const ZunResult result = self.utils().ValueToFloat(call.args[1], number); failed(result)) return result;
    using Bits = std::conditional_t<sizeof(Float) == 4, uint32_t, uint64_t>;
    // The number is narrowed to Float before its bits are taken, so a 32-bit write rounds: 0.1
    // reads back as the nearest single-precision value. The bits then go through toBytes like any
    // integer of the same size.
    return self.PutBytes(toBytes(self, std::bit_cast<Bits>(static_cast<Float>(number))));
  }

  // Strings, with a length prefix or of a given size, in an optional character set.
  static ZunResult charsetOf(Self& self, ValueSpan args, size_t at, std::string& charset) {
    // The default stands when the argument is absent. `at` is the index in args, which differs
    // between callers because the character set comes after the other arguments.
    charset = "utf-8";
    return args.size() > at ? textOf(self, args[at], charset) : kOk;
  }
  static ZunResult decodedResult(Self& self, const std::string& charset, ByteSpan bytes, ZunMmCallInfo& call) {
    // decodeText ends UTF-8 and UTF-16 text at its first zero character, so zero padding from
    // writeRawString does not reach the script. An unknown character set, or bytes that do not
    // convert, gives kErrBadParam.
    const std::optional<std::string> text = decodeText(charset, asText(bytes));
    if (!text) return kErrBadParam;
    call.result = self.utils().StringToValue(*text);
    return kOk;
  }
  static ZunResult readString(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() > 2) return kErrArguments;
    std::string charset;
    // The argument is converted before the prefix is read, so a value that cannot become text
    // fails without taking any bytes.
    if (const ZunResult result = charsetOf(self, call.args, 1, charset); failed(result)) return result;
    uint32_t declared = 0;
    if (const ZunResult result = readLengthPrefix(self, declared); failed(result)) return result;
    // A prefix that promises more than the array holds is cut to what is left, not refused: with
    // 10 declared and 4 bytes remaining, 4 are decoded. The remainder is worked out only after the
    // prefix has been taken.
    return takeDecoded(self, std::min<size_t>(declared, self.length_ - self.position_), charset, call);
  }
  static ZunResult readLengthPrefix(Self& self, uint32_t& declared) {
    ByteSpan taken;
    if (const ZunResult result = self.takeBytes(4, taken); failed(result)) return result;
    // The prefix follows the array's byte order, as in writeString. If the order changes between
    // writing and reading, a length of 3 comes back as 0x03000000, which readString then cuts to
    // the bytes left.
    declared = fromBytes<uint32_t>(self, taken);
    return kOk;
  }
  static ZunResult takeDecoded(Self& self, size_t count, const std::string& charset, ZunMmCallInfo& call) {
    ByteSpan taken;
    if (const ZunResult result = self.takeBytes(count, taken); failed(result)) return result;
    return decodedResult(self, charset, taken, call);
  }
  static ZunResult writeString(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() < 2 || call.args.size() > 3) return kErrArguments;
    std::string text, charset;
    if (const ZunResult result = textOf(self, call.args[1], text); failed(result)) return result;
    if (const ZunResult result = charsetOf(self, call.args, 2, charset); failed(result)) return result;
    const std::optional<std::string> encoded = encodeText(charset, text);
    // The limit is that of the 32-bit prefix, which counts encoded bytes and not characters.
    // Without it a larger size would wrap in the cast below.
    if (!encoded || encoded->size() > UINT32_MAX) return kErrBadParam;
    // Prefix and text are joined so that one PutBytes call writes both. In big-endian order "Hi"
    // becomes 00 00 00 02 48 69, and an empty string still writes its four zero bytes.
    Bytes record = toBytes(self, static_cast<uint32_t>(encoded->size()));
    record.insert(record.end(), encoded->begin(), encoded->end());
    return self.PutBytes(record);
  }
  static ZunResult readRawString(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() < 2 || call.args.size() > 3) return kErrArguments;
    int64_t count = 0;
    std::string charset;
    if (const ZunResult result = integerOf(self, call.args[1], count); failed(result)) return result;
    if (const ZunResult result = charsetOf(self, call.args, 2, charset); failed(result)) return result;
    if (count < 0) return kErrBadParam;
    // The comparison is with the whole length, which keeps the cast to size_t from losing bits.
    // Whether enough bytes remain after the position is left to takeBytes.
    if (static_cast<uint64_t>(count) > self.length_) return kErrTooFewBytes;
    return takeDecoded(self, static_cast<size_t>(count), charset, call);
  }
  static ZunResult writeRawString(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() < 3 || call.args.size() > 4) return kErrArguments;
    std::string text, charset;
    int64_t count = 0;
    if (const ZunResult result = textOf(self, call.args[1], text); failed(result)) return result;
    if (const ZunResult result = integerOf(self, call.args[2], count); failed(result)) return result;
    if (count < 0) return kErrBadParam;
    // Checked before the resize, so that a huge count fails here and does not first allocate a
    // string of that size.
    if (static_cast<uint64_t>(count) > Self::kMaxSize) return kErrOutOfMemory;
    const size_t size = static_cast<size_t>(count);
    // Without a character set the text is cut or padded byte by byte, which may split a character:
    // size 5 writes "abc" as 61 62 63 00 00, and size 2 writes 61 62.
    if (call.args.size() < 4) {
      text.resize(size, '\0');
      return self.PutBytes(asBytes(text));
    }
    if (const ZunResult result = charsetOf(self, call.args, 3, charset); failed(result)) return result;
    // Only whole characters are encoded.
    std::string piece(txt_Truncate(text, size));
    // The padding is added before encoding, so the zeros go through the character set along with
    // the text, and `size` counts bytes of UTF-8 at this point.
    piece.resize(size, '\0');
    const std::optional<std::string> encoded = encodeText(charset, piece);
    return encoded ? self.PutBytes(asBytes(*encoded)) : kErrBadParam;
  }

  // Copies between byte arrays.
  static ZunResult readByteArray(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() < 2 || call.args.size() > 4) return kErrArguments;
    int64_t count = 0;
    if (const ZunResult result = integerOf(self, call.args[1], count); failed(result)) return result;
    if (count < 0 || static_cast<uint64_t>(count) > self.length_) return kErrTooFewBytes;
    Ref<IZunByteArray> target;
    int64_t offset = 1;
    // The bytes go to the array given as the second argument, at an optional 1-based offset.
    // Without that argument they go to a newly created array, from its first byte.
    if (call.args.size() > 2) {
      if (const ZunResult result = self.unwrap(call.args[2], target); failed(result)) return result;
      if (call.args.size() > 3) {
        if (const ZunResult result = integerOf(self, call.args[3], offset); failed(result)) return result;
      }
      if (offset < 1 || static_cast<uint64_t>(offset) > Self::kMaxSize) return kErrBadParam;
    } else if (const ZunResult result = self.callback().CreateInstance(kByteArrayClassId, target); failed(result)) {
      return result;
    }
    // The earlier check bounded the count by the whole length; this one bounds it by what follows
    // the position. With length 10, position_ 8 and a count of 5, the first passes and this one
    // fails, as 2 bytes are left.
    if (static_cast<size_t>(count) > self.length_ - self.position_) return kErrTooFewBytes;
    // A copy, not a view, because the target may be this very array, and writing to it could move
    // the storage being read.
    const Bytes taken(self.storage_.begin() + static_cast<ptrdiff_t>(self.position_),
                      self.storage_.begin() + static_cast<ptrdiff_t>(self.position_ + static_cast<size_t>(count)));
    if (const ZunResult result = target->WriteBytes(static_cast<size_t>(offset - 1), taken); failed(result)) {
      return result;
    }
    // The position moves only once the write has succeeded. length_ is read again here, and the
    // minimum keeps position_ within it whatever the write did to this array.
    self.position_ = std::min(self.position_ + taken.size(), self.length_);
    const auto value = query<IZunMmXValue>(target);
    // The target is returned in both cases, so a script gets the new array or the one it passed
    // in.
    return value ? self.wrap(*value, call.result) : kErrNoInterface;
  }
  static ZunResult writeByteArray(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() < 2 || call.args.size() > 4) return kErrArguments;
    Ref<IZunByteArray> source;
    if (const ZunResult result = self.unwrap(call.args[1], source); failed(result)) return result;
    int64_t offset = 1;
    if (call.args.size() > 2) {
      if (const ZunResult result = integerOf(self, call.args[2], offset); failed(result)) return result;
    }
    // Left empty when the script gives no count, which means everything from the offset on. That
    // differs from a count of 0, and the two treat an offset past the end differently below.
    std::optional<int64_t> count;
    if (call.args.size() > 3) {
      int64_t given = 0;
      if (const ZunResult result = integerOf(self, call.args[3], given); failed(result)) return result;
      if (given < 0) return kErrBadParam;
      count = given;
    }
    const int64_t size = static_cast<int64_t>(source->GetSize());
    // A count of zero succeeds before the offset is judged, so even an offset out of range is
    // accepted with it. An empty optional does not compare equal to 0 and goes on.
    if (count == 0) return kOk;
    // Nothing before the source's first byte is ever read.
    if (offset < 1 || (count && offset > size)) return kErrBadParam;
    const int64_t available = size - offset + 1;
    // Reached only without a count, since an offset past the end has already been refused when one
    // was given. Copying the tail from beyond the end writes nothing and succeeds.
    if (available <= 0) return kOk;
    // A count larger than the tail is cut to it: a source of 10 bytes with offset 8 and count 5
    // gives 3 bytes. They are copied out first, so the source may be the array being written.
    Bytes bytes(static_cast<size_t>(count ? std::min(*count, available) : available));
    source->GetBytes(static_cast<size_t>(offset - 1), bytes);
    return self.PutBytes(bytes);
  }

  // Single bytes, by 1-based index.
  static ZunResult getAt(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() != 2) return kErrArguments;
    int64_t index = 0;
    if (const ZunResult result = integerOf(self, call.args[1], index); failed(result)) return result;
    // The position and the byte order play no part in single-byte access. An empty array has no
    // valid index.
    if (index < 1 || static_cast<uint64_t>(index) > self.length_) return kErrByteIndex;
    call.result = self.utils().IntegerToValue(self.storage_[static_cast<size_t>(index - 1)]);
    return kOk;
  }
  static ZunResult setAt(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() != 3) return kErrArguments;
    int64_t index = 0, value = 0;
    if (const ZunResult result = integerOf(self, call.args[1], index); failed(result)) return result;
    if (const ZunResult result = integerOf(self, call.args[2], value); failed(result)) return result;
    // One index past the end is allowed and appends a byte; anything further would leave a gap and
    // is refused. An array of 4 bytes takes indexes 1 to 5.
    if (index < 1 || static_cast<uint64_t>(index) > self.length_ + 1) return kErrByteIndex;
    const size_t at = static_cast<size_t>(index - 1);
    if (at == self.length_) {
      // Room must exist before the byte is stored, and length_ grows only after Reserve succeeds,
      // so a failure leaves the length as it was.
      if (const ZunResult result = self.Reserve(at + 1, false); failed(result)) return result;
      self.length_ = at + 1;
    }
    // Only the low eight bits are kept: 256 stores 0 and -1 stores 255. The change is announced
    // after the byte is in place.
    self.storage_[at] = static_cast<uint8_t>(value);
    self.edited(kAssetMediaChanged);
    return kOk;
  }

  static ZunResult toHexString(Self& self, ZunMmCallInfo& call) {
    if (call.args.size() != 3) return kErrTwoArguments;
    int64_t start = 0, count = 0;
    if (const ZunResult result = integerOf(self, call.args[1], start); failed(result)) return result;
    if (const ZunResult result = integerOf(self, call.args[2], count); failed(result)) return result;
    const int64_t length = static_cast<int64_t>(self.length_);
    // The start must name an existing byte, except that 1 is accepted for an empty array, which
    // then gives an empty string.
    if (start < 1 || (start > length && !(length == 0 && start == 1)) || count < 0) return kErrBadParam;
    // A count beyond the end is cut to the bytes there are. For the bytes 0A FF 01, start 2 and
    // count 9 give "ff 01", with a space between bytes and none at the end.
    count = std::min(count, length - start + 1);
    std::string text;
    for (int64_t i = 0; i < count; ++i) {
      text += fmt::format("{:02x}", self.storage_[static_cast<size_t>(start - 1 + i)]);
      if (i + 1 < count) text += ' ';
    }
    call.result = self.utils().StringToValue(text);
    return kOk;
  }

  static ZunResult compress(Self& self, ZunMmCallInfo& call) {
    return call.args.size() == 1 ? compressByteArray(self, CompressionPass::Deflate) : kErrReadArguments;
  }
  static ZunResult uncompress(Self& self, ZunMmCallInfo& call) {
    return call.args.size() == 1 ? compressByteArray(self, CompressionPass::Inflate) : kErrReadArguments;
  }

  // Properties.
  static ZunResult getLength(Self& self, ScriptValue& value) {
    value = self.utils().IntegerToValue(static_cast<int64_t>(self.length_));
    return kOk;
  }
  static ZunResult getPosition(Self& self, ScriptValue& value) {
    value = self.utils().IntegerToValue(static_cast<int64_t>(self.position_) + 1);
    return kOk;
  }
  static ZunResult setPosition(Self& self, const ScriptValue& value) {
    int64_t position = 0;
    if (const ZunResult result = integerOf(self, value, position); failed(result)) return result;
    // One past the last byte is a valid position, the end of the array. With length 4, scripts may
    // set 1 to 5; 5 is stored as 4 and leaves no bytes remaining.
    if (position < 1 || static_cast<uint64_t>(position) > self.length_ + 1) return kErrOutOfRange;
    self.position_ = static_cast<size_t>(position - 1);
    return kOk;
  }
  static ZunResult getBytesRemaining(Self& self, ScriptValue& value) {
    value = self.utils().IntegerToValue(static_cast<int64_t>(self.length_ - self.position_));
    return kOk;
  }
  static ZunResult getEndian(Self& self, ScriptValue& value) {
    value = Self::symbolValue(self.littleEndian_ ? "LittleEndian" : "BigEndian");
    return kOk;
  }
  static ZunResult setEndian(Self& self, const ScriptValue& value) {
    Symbol order{};
    if (const ZunResult result = self.utils().ValueToSymbol(value, order); failed(result)) return result;
    // A symbol other than these two is refused and the present order stays.
    if (order != Self::symbolFor("LittleEndian") && order != Self::symbolFor("BigEndian")) return kErrBadParam;
    self.setLittleEndian(order == Self::symbolFor("LittleEndian"));
    return kOk;
  }
};

namespace {

using M = ByteArrayMethods;

// Plain function pointers suffice because the methods are static and take the array as a
// parameter, which also lets a template instantiation fill a row.
struct MethodRow {
  std::string_view name;
  ZunResult (*call)(CByteArray&, ZunMmCallInfo&);
};

// Integer reads name signed types, as the sign must be restored, and writes name unsigned ones, as
// only the low bits matter there. A new method needs nothing but a row here, since CallMethod
// searches this table.
constexpr MethodRow kMethods[] = {
    {"getAt", &M::getAt},
    {"setAt", &M::setAt},
    {"readBoolean", &M::readBoolean},
    {"writeBoolean", &M::writeBoolean},
    {"readInt8", &M::readInteger<int8_t>},
    {"writeInt8", &M::writeInteger<uint8_t>},
    {"readInt16", &M::readInteger<int16_t>},
    {"writeInt16", &M::writeInteger<uint16_t>},
    {"readInt32", &M::readInteger<int32_t>},
    {"writeInt32", &M::writeInteger<uint32_t>},
    {"readFloat32", &M::readFloat32},
    {"writeFloat32", &M::writeFloat<float>},
    {"readFloat64", &M::readFloat64},
    {"writeFloat64", &M::writeFloat<double>},
    {"readByteArray", &M::readByteArray},
    {"writeByteArray", &M::writeByteArray},
    {"readString", &M::readString},
    {"writeString", &M::writeString},
    {"readRawString", &M::readRawString},
    {"writeRawString", &M::writeRawString},
    {"compress", &M::compress},
    {"uncompress", &M::uncompress},
    {"toHexString", &M::toHexString},
};

// A null `set` marks a read-only property. `get` is called without a test, so every row must
// supply one.
struct PropertyRow {
  std::string_view name;
  ZunResult (*get)(CByteArray&, ScriptValue&);
  ZunResult (*set)(CByteArray&, const ScriptValue&);
};

constexpr PropertyRow kProperties[] = {
    {"length", &M::getLength, nullptr},
    {"position", &M::getPosition, &M::setPosition},
    {"bytesRemaining", &M::getBytesRemaining, nullptr},
    {"endian", &M::getEndian, &M::setEndian},
};

}  // namespace

ZunResult CByteArray::CallMethod(ZunMmCallInfo& call) {
  const MethodRow* row = findNamed<kMethods>(call.method);
  return row ? row->call(*this, call) : kErrNoSuchMethod;
}

ZunResult CByteArray::GetProp(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& value) {
  const PropertyRow* row = findNamed<kProperties>(property);
  return row ? row->get(*this, value) : kErrNoSuchProperty;
}

ZunResult CByteArray::SetProp(Symbol property, ValueSpan, const ScriptValue& value) {
  const PropertyRow* row = findNamed<kProperties>(property);
  if (!row) return kErrNoSuchProperty;
  // An unknown name and a property without a setter give different errors, so a script can tell a
  // misspelling from an attempt to set length or bytesRemaining.
  return row->set ? row->set(*this, value) : kErrReadOnlyProperty;
}

}  // namespace ruvi
