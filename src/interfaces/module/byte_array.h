// A byte array as the player and other modules use it. The same object answers IZunMmXValue.
#pragma once

#include <span>

#include "platform/base/bytes.h"
#include "platform/base/component.h"

namespace ruvi {

inline constexpr ZunID kByteArrayClassId = ZunID("A5120015-7596-44BD-A450-92C23E2FDAFB");

class IZunByteArray : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("9CD7E4D3-2F9B-4E86-AD55-D362E0577E8C");

  virtual size_t GetSize() = 0;
  // Every byte becomes `fill`.
  virtual ZunResult SetSize(size_t length, uint8_t fill) = 0;
  // Replaces the contents and rewinds.
  virtual ZunResult SetBytes(ByteSpan bytes) = 0;
  // Answers how many bytes there were to copy.
  virtual size_t GetBytes(size_t offset, std::span<uint8_t> destination) = 0;
  virtual ZunResult WriteBytes(size_t offset, ByteSpan bytes) = 0;
  // True for little-endian.
  virtual bool GetEndianFlag() = 0;
  virtual void SetEndianFlag(bool littleEndian) = 0;
};

}  // namespace ruvi
