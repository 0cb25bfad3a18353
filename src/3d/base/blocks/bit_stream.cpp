/*
 * Moves bits in and out of an array of 32-bit words, lowest bit first, either directly or through
 * an arithmetic coder. Wider plain values and strings go down to WriteU8 and ReadU8, which choose
 * between raw bits and the coder. Compressed values go through writeCompressed and readCompressed,
 * which fall back to plain bytes after an escape. Both sides narrow the same interval and learn
 * values in the same order, so reads have to repeat the contexts, widths and sequence of the
 * writes. Reading and writing share one position and one coder state.
 */
#include "3d/base/blocks/bit_stream.h"

#include <bit>
#include <cstring>
#include <new>
#include <type_traits>

namespace ruvi {

namespace {

constexpr uint32_t kLastAdaptiveContext = 1024;
constexpr uint32_t kLastUniformContext = 17406;
constexpr uint32_t kByteContextSymbols = 256;
constexpr uint32_t kContextSlack = 37;
constexpr uint64_t kWordGrowth = 9210;
constexpr uint64_t kMaxWords = uint64_t{1} << 30;
constexpr uint64_t kMaxContexts = uint64_t{1} << 29;

bool plainContext(uint32_t context) { return context == 0 || context > kLastUniformContext; }
// Also true for 0, so plainContext has to be asked first. What lies between the two, 1025 to
// 17406, gives uniform contexts of 1 to 16382 symbols.
bool adaptiveContext(uint32_t context) { return context <= kLastAdaptiveContext; }

// Turns the bit order of a byte round, 0x12 into 0x48. The coder emits a symbol's top bit first
// while raw bytes go lowest bit first; with this, a byte coded from the full interval lands as the
// same eight bits. Byte 1 becomes symbol 128 of 256, the interval 0x8000 to 0x80FF, and so a 1
// followed by seven 0s.
uint8_t reversed(uint8_t value) {
  static constexpr uint8_t kNibble[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  return static_cast<uint8_t>(kNibble[value & 15] << 4 | kNibble[value >> 4]);
}

// A field read as a word by `read` and handed out as T, bit for bit for a float; `out` takes the word even when
// the read fails, and the read's result is the answer.
template <class T, class Read>
QLXRESULT readAs(T* out, Read read) {
  if (!out) return qlx::kNullPointer;
  // Starts at 0, so a read that fails before it fills the word leaves 0 in out.
  uint32_t value = 0;
  const QLXRESULT result = read(&value);
  if constexpr (std::is_floating_point_v<T>) {
    *out = std::bit_cast<T>(value);
  } else {
    *out = static_cast<T>(value);
  }
  return result;
}

}  // namespace

CQLXBitStream::CQLXBitStream() = default;
CQLXBitStream::~CQLXBitStream() = default;

QLXRESULT CQLXBitStream::writeBit(uint32_t bit) {
  if (wordIndex_ >= words_.size()) {
    const uint64_t wanted = wordIndex_ + kWordGrowth;
    if (wanted >= kMaxWords) return qlx::kOutOfMemory;
    try {
      words_.resize(wanted);
    } catch (const std::bad_alloc&) {
      return qlx::kOutOfMemory;
    }
  }
  uint32_t& word = words_[wordIndex_];
  // The old bit is cleared first, so that one left by a loaded block does not show through.
  word = (word & ~(1u << bitOffset_)) | (bit & 1) << bitOffset_;
  if (++bitOffset_ == 32) bitOffset_ = 0, ++wordIndex_;
  return qlx::kOk;
}

uint32_t CQLXBitStream::readBit() {
  // Past the stored words the bit is 0, yet the position still moves, which is what lets PastEnd
  // notice.
  const uint32_t bit = wordIndex_ < words_.size() ? words_[wordIndex_] >> bitOffset_ & 1 : 0;
  if (++bitOffset_ == 32) bitOffset_ = 0, ++wordIndex_;
  return bit;
}

QLXRESULT CQLXBitStream::AlignToNibble() {
  // Offset 5 goes to 8 and 8 stays; 29 to 31 give 32, which is bit 0 of the next word.
  bitOffset_ = (bitOffset_ + 3) & ~3u;
  if (bitOffset_ == 32) bitOffset_ = 0, ++wordIndex_;
  return qlx::kOk;
}

QLXRESULT CQLXBitStream::AlignToWord() {
  if (bitOffset_ != 0) bitOffset_ = 0, ++wordIndex_;
  return qlx::kOk;
}

// Narrows the interval to the symbol's share of total, then writes out the top bits on which both
// ends agree. high_ is computed before low_ because both need the old low_.
QLXRESULT CQLXBitStream::encode(uint32_t cumulative, uint32_t frequency, uint32_t total, bool escape) {
  const uint32_t range = high_ - low_ + 1;
  high_ = low_ + range * (cumulative + frequency) / total - 1;
  low_ = low_ + range * cumulative / total;
  while (((high_ ^ low_) & 0x8000) == 0) {
    const uint32_t bit = low_ >> 15 & 1;
    if (const QLXRESULT written = writeBit(bit); qlxFailed(written)) return written;
    // The bits held back by the loop below are settled by this one: each is its opposite.
    for (; underflow_ > 0; --underflow_) {
      if (const QLXRESULT written = writeBit(bit ^ 1); qlxFailed(written)) return written;
    }
    high_ = (high_ << 1 & 0xFFFF) | 1;
    low_ = low_ << 1 & 0xFFFF;
  }
  // The ends lie close on both sides of the middle and agree on no bit, so their second bit is
  // dropped and counted. 0x7000 to 0x8FFF widens to 0x0000 to 0xFFFF in three rounds, with
  // underflow_ at 3. Afterwards the range is above 16384, so each symbol of the largest uniform
  // context, 16382 symbols, still gets a share.
  while ((high_ & 0x4000) == 0 && (low_ & 0x4000) != 0) {
    high_ = (high_ << 1 & 0x7FFE) | 0x8001;
    low_ = low_ << 1 & 0x7FFE;
    ++underflow_;
  }
  // An escape is a success with its own code, which tells writeCompressed to append the plain
  // value.
  return escape ? qlx::kValueNotYetKnown : qlx::kOk;
}

// Looks ahead at the 16-bit code and scales it to a count within total. The position is put back,
// because how many bits the symbol uses is known only in consume.
QLXRESULT CQLXBitStream::decodeTarget(uint32_t total, uint32_t* target) {
  const uint64_t word = wordIndex_;
  const uint32_t offset = bitOffset_;
  uint32_t code = readBit() << 15;
  // Held-back bits follow the first bit in the stream and are no part of the code.
  for (uint32_t skipped = 0; skipped < underflow_; ++skipped) readBit();
  for (int bit = 14; bit >= 0; --bit) code |= readBit() << bit;
  wordIndex_ = word, bitOffset_ = offset;
  const uint32_t range = high_ + 1 - low_;
  // An empty interval would divide by zero below.
  if (range == 0) return qlx::kBadFileData;
  *target = (total * (code - low_ + 1) - 1) / range;
  return qlx::kOk;
}

// Repeats encode's narrowing; given the same three numbers, the reader's interval stays equal to
// the writer's.
void CQLXBitStream::consume(uint32_t cumulative, uint32_t frequency, uint32_t total) {
  const uint32_t range = high_ - low_ + 1;
  high_ = low_ + range * (cumulative + frequency) / total - 1;
  low_ = low_ + range * cumulative / total;
  uint32_t shifts = 0;
  while (((high_ ^ low_) & 0x8000) == 0) {
    high_ = (high_ << 1 & 0xFFFF) | 1;
    low_ = low_ << 1 & 0xFFFF;
    ++shifts;
  }
  if (shifts > 0) {
    // Held-back bits are passed together with the first settled bit: 2 shifts with underflow_ at 3
    // move on 5 bits. Without a shift the position stays and the count is kept for later.
    const uint64_t bits = bitPosition() + shifts + underflow_;
    wordIndex_ = bits / 32, bitOffset_ = static_cast<uint32_t>(bits % 32);
    underflow_ = 0;
  }
  while ((high_ & 0x4000) == 0 && (low_ & 0x4000) != 0) {
    high_ = (high_ << 1 & 0x7FFE) | 0x8001;
    low_ = low_ << 1 & 0x7FFE;
    ++underflow_;
  }
}

QLXRESULT CQLXBitStream::WriteU8(uint8_t value) {
  if (!idle()) return encode(reversed(value), 1, kByteContextSymbols, reversed(value) == 0);
  for (int bit = 0; bit < 8; ++bit) {
    if (const QLXRESULT written = writeBit(value >> bit & 1); qlxFailed(written)) return written;
  }
  return qlx::kOk;
}

QLXRESULT CQLXBitStream::ReadU8(uint8_t* out) {
  if (!out) return qlx::kNullPointer;
  if (idle()) {
    uint8_t value = 0;
    for (int bit = 0; bit < 8; ++bit) value |= static_cast<uint8_t>(readBit() << bit);
    *out = value;
    return qlx::kOk;
  }
  uint32_t symbol = 0;
  if (const QLXRESULT found = decodeTarget(kByteContextSymbols, &symbol); qlxFailed(found)) return found;
  // A code outside the interval can give a symbol beyond the last; it is refused before consume
  // changes any state.
  if (symbol >= kByteContextSymbols) {
    *out = 0;
    return qlx::kBadFileData;
  }
  consume(symbol, 1, kByteContextSymbols);
  *out = reversed(static_cast<uint8_t>(symbol));
  return qlx::kOk;
}

QLXRESULT CQLXBitStream::writePlain(uint32_t value, int width) {
  QLXRESULT result = qlx::kOk;
  for (int shift = 0; shift < width; shift += 8) {
    const QLXRESULT written = WriteU8(static_cast<uint8_t>(value >> shift));
    if (qlxFailed(written)) return written;
    // A zero byte sent through the coder is symbol 0 and answers kValueNotYetKnown. That is no
    // failure, so the remaining bytes are still written and the code is passed on at the end.
    if (written != qlx::kOk) result = written;
  }
  return result;
}

QLXRESULT CQLXBitStream::readPlain(uint32_t* out, int width) {
  uint32_t value = 0;
  for (int shift = 0; shift < width; shift += 8) {
    uint8_t byte = 0;
    if (const QLXRESULT read = ReadU8(&byte); qlxFailed(read)) return read;
    value |= uint32_t{byte} << shift;
  }
  *out = value;
  return qlx::kOk;
}

QLXRESULT CQLXBitStream::WriteU16(uint16_t value) { return writePlain(value, 16); }
QLXRESULT CQLXBitStream::WriteU32(uint32_t value) { return writePlain(value, 32); }
QLXRESULT CQLXBitStream::WriteF32(float value) { return writePlain(std::bit_cast<uint32_t>(value), 32); }

QLXRESULT CQLXBitStream::ReadU16(uint16_t* out) {
  return readAs(out, [this](uint32_t* value) { return readPlain(value, 16); });
}

QLXRESULT CQLXBitStream::ReadU32(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  // Unlike the reads through readAs, a failure here leaves out as it was.
  return readPlain(out, 32);
}

QLXRESULT CQLXBitStream::ReadI32(int32_t* out) {
  return readAs(out, [this](uint32_t* value) { return readPlain(value, 32); });
}

QLXRESULT CQLXBitStream::ReadF32(float* out) {
  return readAs(out, [this](uint32_t* value) { return readPlain(value, 32); });
}

QLXRESULT CQLXBitStream::WriteString(const std::string& text) {
  // Checked before the count goes out, so a refused text writes nothing.
  if (text.size() > 0xFFFF) return qlx::kOutOfRange;
  if (const QLXRESULT written = WriteU16(static_cast<uint16_t>(text.size())); qlxFailed(written)) return written;
  for (const char c : text) {
    if (const QLXRESULT written = WriteU8(static_cast<uint8_t>(c)); qlxFailed(written)) return written;
  }
  return qlx::kOk;
}

QLXRESULT CQLXBitStream::ReadString(std::string* out) {
  if (!out) return qlx::kNullPointer;
  uint16_t length = 0;
  if (const QLXRESULT read = ReadU16(&length); qlxFailed(read)) return read;
  std::string text(length, '\0');
  for (char& c : text) {
    uint8_t byte = 0;
    if (const QLXRESULT read = ReadU8(&byte); qlxFailed(read)) return read;
    c = static_cast<char>(byte);
  }
  *out = text;
  // The converter gets the raw text as a separate string, so it can write to out while reading its
  // source.
  return converter_ ? converter_->ConvertName(text, *out) : qlx::kOk;
}

QLXRESULT CQLXBitStream::SetNameMap(QLXNameConverter* converter) {
  converter_ = converter;
  return qlx::kOk;
}

QLXRESULT CQLXBitStream::GetDataBlock(Ref<QLXDataBlock>* out) {
  if (!out) return qlx::kNullPointer;
  AlignToNibble();
  const uint64_t bytes = bitPosition() / 8;
  const auto block = makeRef<CQLXDataBlock>();
  if (const QLXRESULT sized = block->SetSize(static_cast<uint32_t>(bytes)); qlxFailed(sized)) return sized;
  for (uint64_t i = 0; i < bytes; ++i) {
    const uint64_t word = i / 4;
    // Reads past the end move the position without storing words, so the words may end before the
    // byte count does.
    block->data()[i] = word < words_.size() ? static_cast<uint8_t>(words_[word] >> (i % 4 * 8)) : 0;
  }
  *out = block;
  return qlx::kOk;
}

QLXRESULT CQLXBitStream::SetDataBlock(QLXDataBlock* block) {
  if (!block) return qlx::kNullPointer;
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  block->GetSize(&size);
  block->GetPointer(&bytes);
  if (size != 0) {
    try {
      words_.assign((size + 3) / 4 + 5, 0);
    } catch (const std::bad_alloc&) {
      return qlx::kOutOfMemory;
    }
    // Byte 0 goes to the lowest bits of word 0, the order in which readBit takes them, whatever
    // the byte order of the machine.
    for (uint32_t i = 0; i < size; ++i) words_[i / 4] |= uint32_t{bytes[i]} << (i % 4 * 8);
  }
  dataBits_ = uint64_t{size} * 8;
  wordIndex_ = 0, bitOffset_ = 0;
  return qlx::kOk;
}

// A table receives the limit when it is first made, so the limit has to be set before a context's
// first use, and alike for writing and reading.
QLXRESULT CQLXBitStream::SetCountLimit(uint32_t limit) {
  countLimit_ = limit;
  return qlx::kOk;
}

// Makes a context's table at its first use. Tables are held by pointer, so one handed out stays
// valid when the list grows; context 40 grows an empty list to 77 entries.
QLXRESULT CQLXBitStream::table(uint32_t context, CHistogramDynamicSparse** out) {
  if (context >= contexts_.size()) {
    if (uint64_t{context} + kContextSlack >= kMaxContexts) return qlx::kOutOfMemory;
    try {
      contexts_.resize(context + kContextSlack);
    } catch (const std::bad_alloc&) {
      return qlx::kOutOfMemory;
    }
  }
  auto& entry = contexts_[context];
  if (!entry) entry = std::make_unique<CHistogramDynamicSparse>(countLimit_);
  *out = entry.get();
  return qlx::kOk;
}

// Codes a known value as one symbol, any other as the escape followed by its plain bytes. In an
// adaptive context a first 7 goes out as escape and plain 7 and is then counted as symbol 8; while
// that count is above 0, the next 7 is symbol 8 alone.
QLXRESULT CQLXBitStream::writeCompressed(uint32_t context, uint32_t value, int width) {
  if (plainContext(context)) return writePlain(value, width);
  // 0xFFFFFFFF wraps to 0, the escape, and so goes out plain.
  const uint32_t symbol = value + 1;
  QLXRESULT coded;
  CHistogramDynamicSparse* histogram = nullptr;
  if (!adaptiveContext(context)) {
    const uint32_t symbols = context - kLastAdaptiveContext;
    // In context 1028, with 4 symbols, the values 0 to 2 are symbols 1 to 3, and 3 or more
    // escapes.
    const bool known = symbol > 0 && symbol < symbols;
    coded = encode(known ? symbol : 0, 1, symbols, !known);
  } else {
    if (const QLXRESULT made = table(context, &histogram); qlxFailed(made)) return made;
    const uint32_t coding = histogram->GetSymbolFrequency(symbol) > 0 ? symbol : 0;
    coded = encode(histogram->GetCumulativeFrequency(coding), histogram->GetSymbolFrequency(coding),
                   histogram->GetTotalFrequency(), coding == 0);
    if (qlxFailed(coded)) return coded;
    // Counted only after coding, because the reader has to decode the symbol with the counts from
    // before it.
    if (const QLXRESULT added = histogram->AddSymbol(coding); qlxFailed(added)) return added;
  }
  if (coded != qlx::kValueNotYetKnown) return coded;
  const QLXRESULT written = writePlain(value, width);
  if (qlxFailed(written) || !histogram) return written;
  const QLXRESULT added = histogram->AddSymbol(symbol);
  return qlxFailed(added) ? added : written;
}

QLXRESULT CQLXBitStream::readCompressed(uint32_t context, uint32_t* out, int width) {
  if (plainContext(context)) return readPlain(out, width);
  uint32_t symbol = 0;
  CHistogramDynamicSparse* histogram = nullptr;
  if (!adaptiveContext(context)) {
    const uint32_t symbols = context - kLastAdaptiveContext;
    if (const QLXRESULT found = decodeTarget(symbols, &symbol); qlxFailed(found)) {
      *out = 0;
      return found;
    }
    if (symbol >= symbols) {
      *out = 0;
      return qlx::kBadFileData;
    }
    consume(symbol, 1, symbols);
  } else {
    if (const QLXRESULT made = table(context, &histogram); qlxFailed(made)) return made;
    uint32_t target = 0;
    if (const QLXRESULT found = decodeTarget(histogram->GetTotalFrequency(), &target); qlxFailed(found)) {
      *out = 0;
      return found;
    }
    uint32_t cumulative = 0;
    symbol = histogram->GetSymbolFromFrequency(target, &cumulative);
    // Has to use the counts that decodeTarget used, so it comes before AddSymbol.
    consume(cumulative, histogram->GetSymbolFrequency(symbol), histogram->GetTotalFrequency());
    if (const QLXRESULT added = histogram->AddSymbol(symbol); qlxFailed(added)) return added;
  }
  if (symbol != 0) {
    // A shift by 32 is undefined, hence the separate case. The mask matters when a context is
    // shared between widths: a learned 300 read as 8 bits gives 44.
    const uint32_t mask = width == 32 ? 0xFFFFFFFF : (1u << width) - 1;
    *out = (symbol - 1) & mask;
    return qlx::kOk;
  }
  if (const QLXRESULT read = readPlain(out, width); qlxFailed(read)) return read;
  // Learns the escaped value after the escape itself, in the writer's order; otherwise the two
  // tables would drift apart.
  return histogram ? histogram->AddSymbol(*out + 1) : qlx::kOk;
}

QLXRESULT CQLXBitStream::ReadCompressedU32(uint32_t context, uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  return readCompressed(context, out, 32);
}

QLXRESULT CQLXBitStream::ReadCompressedU16(uint32_t context, uint16_t* out) {
  return readAs(out, [&](uint32_t* value) { return readCompressed(context, value, 16); });
}

QLXRESULT CQLXBitStream::ReadCompressedU8(uint32_t context, uint8_t* out) {
  return readAs(out, [&](uint32_t* value) { return readCompressed(context, value, 8); });
}

}  // namespace ruvi
