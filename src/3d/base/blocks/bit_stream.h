// The bit stream through which every world-file block payload is read and written: plain little-endian values,
// and compressed unsigned values coded by a 16-bit arithmetic coder in numbered contexts. Context 0 and contexts
// above 17406 are plain; 1 to 1024 are adaptive tables that learn the values seen; 1025 + R - 1 is a uniform
// context of R symbols. Symbol 0 escapes to the plain value, and a value v is the symbol v + 1. Plain bytes go
// through the uniform 256-symbol context whenever the coder is not idle, so a block of plain values alone is an
// ordinary byte sequence.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3d/base/blocks/data_block.h"
#include "3d/base/blocks/histogram.h"
#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

// Turns names read from a file into the engine's encoding (the core services' language tools).
class QLXNameConverter : public virtual QLXUnknown {
 public:
  virtual QLXRESULT ConvertName(const std::string& source, std::string& destination) = 0;
};

// Takes the text encoding that a file declares for the names that follow: a kind and a code.
class QLXTextEncodingSink : public virtual QLXUnknown {
 public:
  virtual void SetFileEncoding(uint8_t kind, uint16_t code) = 0;
};

inline constexpr uint32_t kQlxDefaultCountLimit = 8191;
// Geometry and motion blocks are read with this count limit.
inline constexpr uint32_t kQlxGeometryCountLimit = 256;

class CQLXBitStream final : public QLXUnknown {
 public:
  CQLXBitStream();
  ~CQLXBitStream() override;

  QLXRESULT AlignToNibble();
  QLXRESULT AlignToWord();

  QLXRESULT WriteU8(uint8_t value);
  QLXRESULT WriteU16(uint16_t value);
  QLXRESULT WriteU32(uint32_t value);
  QLXRESULT WriteI32(int32_t value) { return WriteU32(static_cast<uint32_t>(value)); }
  QLXRESULT WriteF32(float value);
  // A 16-bit byte count and the bytes; longer texts are refused.
  QLXRESULT WriteString(const std::string& text);

  QLXRESULT ReadU8(uint8_t* out);
  QLXRESULT ReadU16(uint16_t* out);
  QLXRESULT ReadU32(uint32_t* out);
  QLXRESULT ReadI32(int32_t* out);
  QLXRESULT ReadF32(float* out);
  QLXRESULT ReadString(std::string* out);

  QLXRESULT SetNameMap(QLXNameConverter* converter);
  // A new data block with the bytes written so far.
  QLXRESULT GetDataBlock(Ref<QLXDataBlock>* out);
  // Copies the block's bytes in and rewinds; the coder and its contexts are not reset.
  QLXRESULT SetDataBlock(QLXDataBlock* block);

  QLXRESULT WriteCompressedU32(uint32_t context, uint32_t value) { return writeCompressed(context, value, 32); }
  QLXRESULT WriteCompressedU16(uint32_t context, uint16_t value) { return writeCompressed(context, value, 16); }
  QLXRESULT WriteCompressedU8(uint32_t context, uint8_t value) { return writeCompressed(context, value, 8); }
  QLXRESULT ReadCompressedU32(uint32_t context, uint32_t* out);
  QLXRESULT ReadCompressedU16(uint32_t context, uint16_t* out);
  QLXRESULT ReadCompressedU8(uint32_t context, uint8_t* out);
  QLXRESULT SetCountLimit(uint32_t limit);

  // Reading past the data gives zeros without error, so that fixed fields of a short block read as 0; a loop
  // over a count from the file stops once the stream has consumed more than the block holds.
  bool PastEnd() const { return bitPosition() > dataBits_; }
  uint64_t bitPosition() const { return wordIndex_ * 32 + bitOffset_; }
  // The bits the block still holds after the read position; a count from the file is checked against it before
  // anything is allocated for it.
  uint64_t RemainingBits() const { return PastEnd() ? 0 : dataBits_ - bitPosition(); }

 private:
  bool idle() const { return high_ == 0xFFFF && low_ == 0 && underflow_ == 0; }
  QLXRESULT writeBit(uint32_t bit);
  uint32_t readBit();
  QLXRESULT writePlain(uint32_t value, int width);
  QLXRESULT readPlain(uint32_t* out, int width);
  QLXRESULT encode(uint32_t cumulative, uint32_t frequency, uint32_t total, bool escape);
  QLXRESULT decodeTarget(uint32_t total, uint32_t* target);
  void consume(uint32_t cumulative, uint32_t frequency, uint32_t total);
  QLXRESULT table(uint32_t context, CHistogramDynamicSparse** out);
  QLXRESULT writeCompressed(uint32_t context, uint32_t value, int width);
  QLXRESULT readCompressed(uint32_t context, uint32_t* out, int width);

  std::vector<uint32_t> words_;
  uint64_t wordIndex_ = 0;
  uint32_t bitOffset_ = 0;
  uint64_t dataBits_ = 0;
  uint32_t high_ = 0xFFFF, low_ = 0, underflow_ = 0;
  std::vector<std::unique_ptr<CHistogramDynamicSparse>> contexts_;
  uint32_t countLimit_ = kQlxDefaultCountLimit;
  Ref<QLXNameConverter> converter_;
};

}  // namespace ruvi
