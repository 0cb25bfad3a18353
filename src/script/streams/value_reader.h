// Reads one script value in the format of stream_format.h. The data is not trusted: any fault in it gives no value.
#pragma once

#include <optional>
#include <vector>

#include "interfaces/script_value.h"
#include "script/streams/stream_format.h"

namespace ruvi {

class BufStream;
struct ListOrder;

class ValueReader {
 public:
  using Result = std::optional<ScriptValue>;

  ValueReader(VmContext& vm, BufStream& stream) : vm_(vm), stream_(stream) {}

 private:
  friend Result vs_ReadValue(ValueReader& reader);

  Result read();
  Result readRecord(uint16_t token);
  Result readRaw(StreamRawType type, size_t length);
  Result readObject(StreamObjectType type, size_t count);
  Result readList(StreamObjectType type, size_t count);
  Result readPropList(size_t count);
  Result readPlainObject(StreamObjectType type, size_t count);
  Result backReference(int64_t index) const;
  Result numbered(ScriptValue value);

  std::optional<ListOrder> readOrder();
  std::optional<std::vector<ScriptValue>> readValues(size_t count);
  std::optional<int64_t> readInteger(size_t width);
  std::optional<size_t> readLength();
  std::optional<uint64_t> readBigEndian(size_t width);

  VmContext& vm_;
  BufStream& stream_;
  std::vector<ScriptValue> values_;
  size_t classCount_ = 0;
  int depth_ = 0;
};

// An instance reads as a value with no tag, and so does a script or module that this player does not have.
ValueReader::Result vs_ReadValue(ValueReader& reader);

}  // namespace ruvi
