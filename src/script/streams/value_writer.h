// Writes one script value, with everything it contains, in the format of stream_format.h.
// Every operation answers whether it succeeded.
#pragma once

#include <initializer_list>
#include <map>

#include "interfaces/script_value.h"
#include "platform/base/bytes.h"
#include "script/streams/stream_format.h"

namespace ruvi {

class BufStream;
struct ListOrder;

class ValueStreamContext {
 public:
  ValueStreamContext(VmContext& context, BufStream& stream) : vm(context), stream_(stream) {}

  // How an object starts its record, which also gives it its number; `count` values must follow.
  bool writeObjectHeader(ValueObject& object, StreamObjectType type, size_t count);
  // The same for an instance, whose class is defined first when it is new to the stream.
  bool writeInstanceHeader(ValueObject& object, const ScriptValue& classObject, size_t count);
  bool writeCollectionHeader(ValueObject& object, StreamObjectType type, size_t count, const ListOrder& order);

  // Whole records.
  bool writeIntegerRecord(ValueObject& object, StreamObjectType type, std::initializer_list<int64_t> numbers);
  bool writeRawObject(ValueObject& object, StreamRawType type, ByteSpan bytes);

  VmContext& vm;

 private:
  friend bool val_WriteToStream(ValueStreamContext& writer, const ScriptValue& value);

  // Equal texts and equal doubles are one value; objects are told apart by identity.
  struct ValueLess {
    bool operator()(const ScriptValue& a, const ScriptValue& b) const;
  };
  using Numbering = std::map<ScriptValue, int64_t, ValueLess>;

  bool write(const ScriptValue& value);
  bool writeNumbered(const ScriptValue& value);
  bool writeInteger(int64_t number);
  bool writeSingle(float number);
  bool writeRawInteger(StreamRawType type, int64_t number);
  bool writeRawNumber(StreamRawType type, uint64_t bits, size_t width);
  bool writeRawHeader(StreamRawType type, size_t length);
  bool writeRaw(StreamRawType type, ByteSpan bytes);
  bool writeToken(unsigned token) { return writeBigEndian(token, sizeof(uint16_t)); }
  bool writeLength(size_t length);
  bool writeBigEndian(uint64_t bits, size_t width);
  void assignNumber(ScriptValue value);

  BufStream& stream_;
  Numbering values_;
  Numbering classes_;
  int depth_ = 0;
};

inline StreamOutcome outcomeOf(bool written) { return written ? StreamOutcome::Written : StreamOutcome::Failed; }

// Fails for a native word, an integer beyond 32 bits, and nesting deeper than kMaxStreamDepth.
bool val_WriteToStream(ValueStreamContext& writer, const ScriptValue& value);

}  // namespace ruvi
