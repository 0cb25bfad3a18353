#include "sound/layer3/layer3_decoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/base/wide_vectors.h"
#include "sound/layer3/layer3_tables.h"

namespace ruvi::layer3 {

namespace {

constexpr int kGranuleSamples = 576;
constexpr int kSubbands = 32;
constexpr int kSubbandSamples = 18;
constexpr int kMaxBigValues = 288;
constexpr size_t kMaxFrameBytes = 4096;
constexpr size_t kReservoirSize = 4096;
constexpr int kMaxLinbitsValue = 15 + (1 << 13);
constexpr int kShortBlock = 2;

// Eight samples side by side, which the wide clone of a function keeps in one register, so that sums over many inputs
// stay there until they are done; four, which every processor keeps in one.
constexpr int kLanes = 8;
using SampleLanes = float __attribute__((vector_size(kLanes * sizeof(float))));
using RoundedLanes = int32_t __attribute__((vector_size(kLanes * sizeof(int32_t))));
using QuarterLanes = float __attribute__((vector_size(4 * sizeof(float))));

// Taken by reference: a wide vector passed by value would pass differently in the two clones.
template <typename Lanes>
void load(Lanes& lanes, const float* values) {
  std::memcpy(&lanes, values, sizeof lanes);
}

// MSB-first bits of a run of bytes; reads past its end give zeros.
class CBitStream {
 public:
  CBitStream(const uint8_t* data, size_t size, size_t bit = 0) : data_(data), size_(size), position_(bit) {}

  // The next `count` bits, 1 to 24, without taking them.
  uint32_t peek(int count) const {
    const size_t byte = position_ >> 3;
    uint32_t word = 0;
    if (byte + 4 <= size_) {
      std::memcpy(&word, data_ + byte, sizeof word);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    } else {
      for (size_t i = 0; i < 4; ++i) word = word << 8 | (byte + i < size_ ? data_[byte + i] : 0);
    }
    return (word << (position_ & 7)) >> (32 - count);
  }
  void skip(int count) { position_ += static_cast<size_t>(count); }
  uint32_t read(int count) {
    if (count == 0) return 0;
    uint32_t value = 0;
    if (count > 24) {
      value = read(count - 16) << 16;
      count = 16;
    }
    value |= peek(count);
    skip(count);
    return value;
  }
  uint32_t bit() { return read(1); }
  size_t position() const { return position_; }
  void seek(size_t bit) { position_ = bit; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_;
};

// A Huffman code as a table of its first eight bits, with a binary tree for the longer codes: node n's children are
// at 2n and 2n + 1, and a leaf holds -(value + 1). A pair's value is x * 16 + y.
struct CHuffmanTable {
  static constexpr int kLookupBits = 8;
  static constexpr uint16_t kLonger = 0x8000;

  std::vector<int32_t> nodes;
  std::array<uint16_t, 1 << kLookupBits> lookup{};  // length << 8 | value, or kLonger | node

  CHuffmanTable(std::span<const HuffmanCode> codes, int size) {
    nodes.assign(2, 0);
    for (size_t index = 0; index < codes.size(); ++index) {
      const auto value = static_cast<int32_t>(
          size ? index / static_cast<size_t>(size) * 16 + index % static_cast<size_t>(size) : index);
      size_t node = 0;
      for (int b = codes[index].length - 1; b >= 0; --b) {
        const size_t slot = node * 2 + ((codes[index].bits >> b) & 1);
        if (b == 0) {
          nodes[slot] = -value - 1;
        } else {
          if (nodes[slot] <= 0) {
            nodes[slot] = static_cast<int32_t>(nodes.size() / 2);
            nodes.resize(nodes.size() + 2, 0);
          }
          node = static_cast<size_t>(nodes[slot]);
        }
      }
    }
    for (uint32_t prefix = 0; prefix < lookup.size(); ++prefix) {
      size_t node = 0;
      for (int b = kLookupBits - 1; b >= 0; --b) {
        const int32_t next = nodes[node * 2 + ((prefix >> b) & 1)];
        if (next < 0) {
          lookup[prefix] = static_cast<uint16_t>((kLookupBits - b) << 8 | (-next - 1));
          break;
        }
        if (next == 0) break;  // no code begins so
        node = static_cast<size_t>(next);
        if (b == 0) lookup[prefix] = static_cast<uint16_t>(kLonger | node);
      }
    }
  }

  // The value, or -1 for a run of bits that is no code.
  int decode(CBitStream& in) const {
    const uint16_t entry = lookup[in.peek(kLookupBits)];
    if (!(entry & kLonger)) {
      if (entry == 0) return -1;
      in.skip(entry >> 8);
      return entry & 0xFF;
    }
    // The rest of the longest code lies within the next 24 bits.
    in.skip(kLookupBits);
    const uint32_t rest = in.peek(24);
    size_t node = entry & ~kLonger;
    for (int used = 1; used <= 24; ++used) {
      const int32_t next = nodes[node * 2 + ((rest >> (24 - used)) & 1)];
      if (next <= 0) {
        in.skip(used);
        return next < 0 ? -next - 1 : -1;
      }
      node = static_cast<size_t>(next);
    }
    in.skip(24);
    return -1;
  }
};

struct Tables {
  std::vector<CHuffmanTable> pairs;
  CHuffmanTable quadA{kQuadTableA, 0};
  std::array<float, kMaxLinbitsValue + 1> pow43{};
  std::array<float, 512> window{};  // the synthesis window, in the order of the standard
  std::array<std::array<float, 36>, 4> imdctWindow{};
  // Laid out by input, so that each input adds to a row of outputs. The long transform's outputs come in pairs, equal
  // or opposite, so only the first of each pair is computed: outputs 0 to 8 and 18 to 26.
  std::array<std::array<float, 18>, 18> cos36{};
  std::array<std::array<float, 12>, 6> cos12{};
  // The DCT of 32 values splits into odd outputs from differences and a DCT of 16 sums, twice over.
  std::array<std::array<float, 16>, 16> odd32{};
  std::array<std::array<float, 8>, 8> odd16{};
  std::array<std::array<float, 8>, 8> dct8{};
  std::array<float, 8> cs{};
  std::array<float, 8> ca{};

  Tables() {
    for (const PairTable& table : kPairTables) pairs.emplace_back(table.codes, table.size);
    for (size_t i = 0; i < pow43.size(); ++i) pow43[i] = static_cast<float>(std::pow(static_cast<double>(i), 4.0 / 3));
    for (int i = 0; i < 512; ++i) {
      const int mirrored = i <= 256 ? i : 512 - i;
      const double sign = (i / 64) % 2 ? -1.0 : 1.0;
      window[i] = static_cast<float>(sign * kWindowHalf[mirrored] / 65536.0);
    }
    using std::numbers::pi;
    for (int i = 0; i < 36; ++i) {
      const double longWindow = std::sin(pi / 36 * (i + 0.5));
      imdctWindow[0][i] = static_cast<float>(longWindow);
      imdctWindow[1][i] = static_cast<float>(i < 18   ? longWindow
                                             : i < 24 ? 1.0
                                             : i < 30 ? std::sin(pi / 12 * (i - 18 + 0.5))
                                                      : 0);
      imdctWindow[3][i] = static_cast<float>(i < 6    ? 0
                                             : i < 12 ? std::sin(pi / 12 * (i - 6 + 0.5))
                                             : i < 18 ? 1.0
                                                      : longWindow);
      const int column = i < 9 ? i : i >= 18 && i < 27 ? i - 9 : -1;
      for (int k = 0; k < 18 && column >= 0; ++k) {
        cos36[k][column] = static_cast<float>(std::cos(pi / 72 * (2 * i + 1 + 18) * (2 * k + 1)));
      }
    }
    for (int i = 0; i < 12; ++i) {
      imdctWindow[2][i] = static_cast<float>(std::sin(pi / 12 * (i + 0.5)));
      for (int k = 0; k < 6; ++k) cos12[k][i] = static_cast<float>(std::cos(pi / 24 * (2 * i + 1 + 6) * (2 * k + 1)));
    }
    for (int k = 0; k < 16; ++k) {
      for (int p = 0; p < 16; ++p) odd32[k][p] = static_cast<float>(std::cos((2 * p + 1) * (2 * k + 1) * pi / 64));
    }
    for (int k = 0; k < 8; ++k) {
      for (int q = 0; q < 8; ++q) {
        odd16[k][q] = static_cast<float>(std::cos((2 * q + 1) * (2 * k + 1) * pi / 32));
        dct8[k][q] = static_cast<float>(std::cos(q * (2 * k + 1) * pi / 16));
      }
    }
    constexpr double kAlias[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
      const double root = std::sqrt(1 + kAlias[i] * kAlias[i]);
      cs[i] = static_cast<float>(1 / root);
      ca[i] = static_cast<float>(kAlias[i] / root);
    }
  }
};

const Tables& tables() {
  static const Tables shared;
  return shared;
}

struct GranuleChannel {
  int part23Length = 0;
  int bigValues = 0;
  int globalGain = 0;
  int scalefacCompress = 0;
  bool windowSwitching = false;
  int blockType = 0;
  bool mixed = false;
  int tableSelect[3] = {};
  int subblockGain[3] = {};
  int region0Count = 0;
  int region1Count = 0;
  bool preflag = false;
  int scalefacScale = 0;
  int count1Table = 0;
};

struct SideInfo {
  int mainDataBegin = 0;
  int scfsi[2][4] = {};
  GranuleChannel gr[2][2];
};

uint16_t crc16(const uint8_t* data, size_t bits, uint16_t crc) {
  for (size_t i = 0; i < bits; ++i) {
    const bool in = (data[i >> 3] >> (7 - (i & 7))) & 1;
    const bool top = crc & 0x8000;
    crc = static_cast<uint16_t>(crc << 1);
    if (top != in) crc ^= 0x8005;
  }
  return crc;
}

}  // namespace

struct Layer3Decoder::State {
  std::array<uint8_t, kReservoirSize> reservoir{};
  size_t reservoirSize = 0;
  std::array<uint8_t, kMaxFrameBytes> frame{};
  // Per channel: the spectrum, the scale factors of long bands and of short bands by window, the IMDCT's overlap,
  // and the synthesis filter's history.
  float xr[2][kGranuleSamples]{};
  int scaleLong[2][23]{};
  int scaleShort[2][13][3]{};
  int isMaxLong[23]{};
  int isMaxShort[13][3]{};
  int nonZero[2]{};  // spectrum values past the last non-zero one are zero
  float overlap[2][kSubbands][kSubbandSamples]{};
  float v[2][2048]{};  // each value twice, 1024 apart, so that the window reads it without wrapping
  int vOffset[2]{};
  float subbands[kSubbandSamples][kSubbands]{};

  void clear() {
    reservoirSize = 0;
    std::memset(overlap, 0, sizeof overlap);
    std::memset(v, 0, sizeof v);
    vOffset[0] = vOffset[1] = 0;
  }

  void decodeFrame(const CMpegHeader& h, const SideInfo& side, CBitStream& in, bool silent, int16_t* pcm);
  void readScaleFactors(const CMpegHeader& h, const SideInfo& side, int gr, int ch, CBitStream& in);
  void readSpectrum(const CMpegHeader& h, const GranuleChannel& g, int ch, CBitStream& in, size_t end);
  void requantize(const CMpegHeader& h, const GranuleChannel& g, int ch);
  void stereo(const CMpegHeader& h, const GranuleChannel& right);
  void reorder(const CMpegHeader& h, const GranuleChannel& g, int ch);
  void antialias(const GranuleChannel& g, int ch);
  void hybrid(const GranuleChannel& g, int ch);
  void synthesize(int ch, int channels, int16_t* pcm);
};

namespace {

bool readSideInfo(const CMpegHeader& h, CBitStream& in, SideInfo& side) {
  const bool lower = h.lowerRates();
  const int channels = h.channels;
  side.mainDataBegin = static_cast<int>(in.read(lower ? 8 : 9));
  in.read(lower ? (channels == 1 ? 1 : 2) : (channels == 1 ? 5 : 3));
  if (!lower) {
    for (int ch = 0; ch < channels; ++ch) {
      for (int& band : side.scfsi[ch]) band = static_cast<int>(in.bit());
    }
  }
  for (int gr = 0; gr < h.granules(); ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      GranuleChannel& g = side.gr[gr][ch];
      g.part23Length = static_cast<int>(in.read(12));
      g.bigValues = static_cast<int>(in.read(9));
      g.globalGain = static_cast<int>(in.read(8));
      g.scalefacCompress = static_cast<int>(in.read(lower ? 9 : 4));
      g.windowSwitching = in.bit();
      if (g.windowSwitching) {
        g.blockType = static_cast<int>(in.read(2));
        g.mixed = in.bit();
        for (int r = 0; r < 2; ++r) g.tableSelect[r] = static_cast<int>(in.read(5));
        g.tableSelect[2] = 0;
        for (int& gain : g.subblockGain) gain = static_cast<int>(in.read(3));
        g.region0Count = g.blockType == kShortBlock && !g.mixed ? 8 : 7;
        g.region1Count = 36;
      } else {
        for (int& table : g.tableSelect) table = static_cast<int>(in.read(5));
        g.region0Count = static_cast<int>(in.read(4));
        g.region1Count = static_cast<int>(in.read(3));
      }
      if (!lower) g.preflag = in.bit();
      g.scalefacScale = static_cast<int>(in.bit());
      g.count1Table = static_cast<int>(in.bit());
      if (lower) g.preflag = false;
      // Damaged side information makes an empty granule.
      if (g.bigValues > kMaxBigValues || (g.windowSwitching && g.blockType == 0)) {
        g = GranuleChannel{};
      }
    }
  }
  return true;
}

}  // namespace

void Layer3Decoder::State::readScaleFactors(const CMpegHeader& h, const SideInfo& side, int gr, int ch,
                                            CBitStream& in) {
  const GranuleChannel& g = side.gr[gr][ch];
  const bool shortBlocks = g.windowSwitching && g.blockType == kShortBlock;
  if (!h.lowerRates()) {
    const int slen1 = kSlen[0][g.scalefacCompress];
    const int slen2 = kSlen[1][g.scalefacCompress];
    if (shortBlocks) {
      int sfb = 0;
      if (g.mixed) {
        for (; sfb < 8; ++sfb) scaleLong[ch][sfb] = static_cast<int>(in.read(slen1));
        sfb = 3;
      }
      for (; sfb < 12; ++sfb) {
        for (int w = 0; w < 3; ++w) scaleShort[ch][sfb][w] = static_cast<int>(in.read(sfb < 6 ? slen1 : slen2));
      }
      for (int w = 0; w < 3; ++w) scaleShort[ch][12][w] = 0;
    } else {
      constexpr int kGroups[5] = {0, 6, 11, 16, 21};
      for (int group = 0; group < 4; ++group) {
        const bool reuse = gr == 1 && side.scfsi[ch][group];
        for (int sfb = kGroups[group]; sfb < kGroups[group + 1]; ++sfb) {
          if (!reuse) scaleLong[ch][sfb] = static_cast<int>(in.read(group < 2 ? slen1 : slen2));
        }
      }
      scaleLong[ch][21] = scaleLong[ch][22] = 0;
    }
    return;
  }

  // The lower rates split the scale factors into four partitions with lengths of their own.
  int slen[4] = {};
  int table = 0;
  const int sfc = g.scalefacCompress;
  const bool intensityRight = ch == 1 && h.mode == CMpegHeader::kJointStereo && (h.modeExtension & 1);
  bool preflag = false;
  if (!intensityRight) {
    if (sfc < 400) {
      slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3;
    } else if (sfc < 500) {
      const int s = sfc - 400;
      slen[0] = (s >> 2) / 5, slen[1] = (s >> 2) % 5, slen[2] = s & 3;
      table = 1;
    } else {
      const int s = sfc - 500;
      slen[0] = s / 3, slen[1] = s % 3;
      table = 2;
      preflag = true;
    }
  } else {
    const int s = sfc >> 1;
    if (s < 180) {
      slen[0] = s / 36, slen[1] = (s % 36) / 6, slen[2] = (s % 36) % 6;
      table = 3;
    } else if (s < 244) {
      const int t = s - 180;
      slen[0] = (t & 63) >> 4, slen[1] = (t & 15) >> 2, slen[2] = t & 3;
      table = 4;
    } else {
      const int t = s - 244;
      slen[0] = t / 3, slen[1] = t % 3;
      table = 5;
    }
  }
  const_cast<GranuleChannel&>(g).preflag = preflag;
  const int kind = shortBlocks ? (g.mixed ? 2 : 1) : 0;
  int index = 0;
  for (int part = 0; part < 4; ++part) {
    const int count = kPartitionBands[table][kind][part];
    const int bits = slen[part];
    const int max = (1 << bits) - 1;
    for (int i = 0; i < count; ++i, ++index) {
      const int value = static_cast<int>(in.read(bits));
      if (kind == 0) {
        if (index < 23) scaleLong[ch][index] = value, isMaxLong[index] = max;
      } else {
        const int longs = kind == 2 ? 6 : 0;
        if (index < longs) {
          scaleLong[ch][index] = value, isMaxLong[index] = max;
        } else {
          const int k = index - longs;
          const int sfb = (kind == 2 ? 3 : 0) + k / 3;
          if (sfb < 13) scaleShort[ch][sfb][k % 3] = value, isMaxShort[sfb][k % 3] = max;
        }
      }
    }
  }
  for (int sfb = index; sfb < 23 && kind == 0; ++sfb) scaleLong[ch][sfb] = 0, isMaxLong[sfb] = 0;
  if (kind != 0) {
    for (int w = 0; w < 3; ++w) scaleShort[ch][12][w] = 0, isMaxShort[12][w] = 0;
  }
}

namespace {

// A decoded whole number to the power 4/3, with its sign.
float dequantised(const Tables& t, int value) {
  const float magnitude = t.pow43[static_cast<size_t>(std::min(std::abs(value), kMaxLinbitsValue))];
  return value < 0 ? -magnitude : magnitude;
}

}  // namespace

void Layer3Decoder::State::readSpectrum(const CMpegHeader& h, const GranuleChannel& g, int ch, CBitStream& in,
                                        size_t end) {
  const Tables& t = tables();
  const BandTable& bands = kBands[h.version * 3 + h.samplingIndex];
  float* out = xr[ch];
  int region1 = 0;
  int region2 = 0;
  if (g.windowSwitching && g.blockType == kShortBlock && !g.mixed) {
    region1 = bands.shortBands[3] * 3;
    region2 = kGranuleSamples;
  } else if (g.windowSwitching) {
    region1 = bands.longBands[8];
    region2 = kGranuleSamples;
  } else {
    region1 = bands.longBands[std::min(g.region0Count + 1, 22)];
    region2 = bands.longBands[std::min(g.region0Count + g.region1Count + 2, 22)];
  }
  const int bigEnd = std::min(g.bigValues * 2, kGranuleSamples);
  int i = 0;
  // Each value is kept as its magnitude to the power 4/3 here; requantisation scales it by its band's gain.
  const int regionEnds[3] = {region1, region2, kGranuleSamples};
  bool damaged = false;
  for (int region = 0; region < 3 && !damaged; ++region) {
    const int table = g.tableSelect[region];
    const PairTable& pt = kPairTables[table];
    const CHuffmanTable& code = t.pairs[table];
    for (const int end = std::min(regionEnds[region], bigEnd); i < end; i += 2) {
      if (pt.size == 0) {
        out[i] = out[i + 1] = 0;
        continue;
      }
      const int value = code.decode(in);
      if (value < 0) {
        damaged = true;
        break;
      }
      int x = value >> 4;
      int y = value & 15;
      if (pt.linbits == 0 || (x < 15 && y < 15)) {
        // Without extra bits the two sign bits follow one another, read in one go.
        const int count = (x != 0) + (y != 0);
        const uint32_t signs = in.read(count) << ((32 - count) % 32);
        const uint32_t xSign = x != 0 ? signs & 0x80000000u : 0;
        const uint32_t ySign = y != 0 ? (signs << (x != 0)) & 0x80000000u : 0;
        out[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(t.pow43[static_cast<size_t>(x)]) | xSign);
        out[i + 1] = std::bit_cast<float>(std::bit_cast<uint32_t>(t.pow43[static_cast<size_t>(y)]) | ySign);
        continue;
      }
      if (x == 15) x += static_cast<int>(in.read(pt.linbits));
      if (x && in.bit()) x = -x;
      if (y == 15) y += static_cast<int>(in.read(pt.linbits));
      if (y && in.bit()) y = -y;
      out[i] = dequantised(t, x);
      out[i + 1] = dequantised(t, y);
    }
  }
  for (int k = i; k < bigEnd; ++k) out[k] = 0;
  i = bigEnd;
  while (i + 4 <= kGranuleSamples && in.position() < end) {
    const size_t before = in.position();
    int value = 0;
    if (g.count1Table) {
      value = 15 - static_cast<int>(in.read(4));
    } else {
      value = t.quadA.decode(in);
      if (value < 0) break;
    }
    // Each of the four is 0 or 1 in magnitude, and 1 to the power 4/3 is 1. The sign bits of the ones follow in
    // their order, read in one go.
    const int ones = ((value >> 3) & 1) + ((value >> 2) & 1) + ((value >> 1) & 1) + (value & 1);
    const uint32_t signs = in.read(ones) << ((32 - ones) % 32);
    // A quadruple that runs past the granule's bits is not part of it.
    if (in.position() > end) {
      in.seek(before);
      break;
    }
    int taken = 0;
    for (int k = 0; k < 4; ++k) {
      const auto one = static_cast<uint32_t>(value >> (3 - k) & 1);
      const uint32_t sign = (signs << taken) & 0x80000000u & (0u - one);
      taken += static_cast<int>(one);
      out[i + k] = std::bit_cast<float>(one * std::bit_cast<uint32_t>(1.0f) | sign);
    }
    i += 4;
  }
  nonZero[ch] = i;
  for (int k = i; k < kGranuleSamples; ++k) out[k] = 0;
}

void Layer3Decoder::State::requantize(const CMpegHeader& h, const GranuleChannel& g, int ch) {
  const BandTable& bands = kBands[h.version * 3 + h.samplingIndex];
  float* out = xr[ch];
  const int shift = g.scalefacScale ? 2 : 1;  // quarter steps of a scale factor, halved
  auto gainOf = [&](int quarters) { return static_cast<float>(std::exp2(0.25 * quarters)); };
  auto scale = [&](int i, float gain) { out[i] *= gain; };
  const int limit = nonZero[ch];
  const int base = g.globalGain - 210;
  const bool shortBlocks = g.windowSwitching && g.blockType == kShortBlock;
  int i = 0;
  if (!shortBlocks || g.mixed) {
    const int longEnd = shortBlocks ? bands.longBands[h.lowerRates() ? 6 : 8] : kGranuleSamples;
    for (int sfb = 0; sfb < 22 && i < std::min(longEnd, limit); ++sfb) {
      const int pre = g.preflag ? kPretab[sfb] : 0;
      const float gain = gainOf(base - ((scaleLong[ch][sfb] + pre) << shift));
      for (; i < bands.longBands[sfb + 1] && i < limit; ++i) scale(i, gain);
    }
    if (!shortBlocks) return;
    i = longEnd;
  }
  for (int sfb = g.mixed ? 3 : 0; sfb < 13 && i < limit; ++sfb) {
    const int width = bands.shortBands[sfb + 1] - bands.shortBands[sfb];
    for (int w = 0; w < 3; ++w) {
      const float gain = gainOf(base - 8 * g.subblockGain[w] - (scaleShort[ch][sfb][w] << shift));
      const int start = bands.shortBands[sfb] * 3 + w * width;
      for (int k = 0; k < width; ++k) {
        if (start + k < kGranuleSamples) scale(start + k, gain);
      }
    }
    i = bands.shortBands[sfb + 1] * 3;
  }
}

void Layer3Decoder::State::stereo(const CMpegHeader& h, const GranuleChannel& right) {
  const bool ms = h.mode == CMpegHeader::kJointStereo && (h.modeExtension & 2);
  const bool intensity = h.mode == CMpegHeader::kJointStereo && (h.modeExtension & 1);
  float* l = xr[0];
  float* r = xr[1];
  const BandTable& bands = kBands[h.version * 3 + h.samplingIndex];
  // Where intensity stereo applies: bands above the right channel's last non-zero value.
  std::array<bool, kGranuleSamples> byIntensity{};
  if (intensity) {
    const bool lower = h.lowerRates();
    auto apply = [&](int start, int width, int position, int illegal, int scaleBit) {
      if (position == illegal) return;
      float kl = 1;
      float kr = 1;
      if (!lower) {
        if (position >= 7) return;
        const double ratio = std::tan(position * std::numbers::pi / 12);
        kl = static_cast<float>(ratio / (1 + ratio));
        kr = static_cast<float>(1 / (1 + ratio));
        if (position == 6) kl = 1, kr = 0;
      } else if (position != 0) {
        const double io = scaleBit ? std::numbers::sqrt2 / 2 : std::pow(2.0, -0.25);
        const double factor = std::pow(io, (position + 1) / 2);
        if (position & 1) {
          kl = static_cast<float>(factor);
        } else {
          kr = static_cast<float>(std::pow(io, position / 2));
        }
      }
      for (int k = start; k < start + width && k < kGranuleSamples; ++k) {
        const float value = l[k];
        l[k] = value * kl;
        r[k] = value * kr;
        byIntensity[static_cast<size_t>(k)] = true;
      }
    };
    const int scaleBit = right.scalefacCompress & 1;
    const bool shortBlocks = right.windowSwitching && right.blockType == kShortBlock;
    if (shortBlocks) {
      const int firstShort = right.mixed ? 3 : 0;
      bool shortPartEmpty = true;
      for (int w = 0; w < 3; ++w) {
        int lastNonZero = -1;
        for (int sfb = firstShort; sfb < 13; ++sfb) {
          const int width = bands.shortBands[sfb + 1] - bands.shortBands[sfb];
          const int start = bands.shortBands[sfb] * 3 + w * width;
          for (int k = 0; k < width; ++k) {
            if (r[start + k] != 0) lastNonZero = sfb;
          }
        }
        if (lastNonZero >= 0) shortPartEmpty = false;
        for (int sfb = std::max(lastNonZero + 1, firstShort); sfb < 13; ++sfb) {
          const int width = bands.shortBands[sfb + 1] - bands.shortBands[sfb];
          const int band = sfb == 12 ? 11 : sfb;
          const int illegal = lower ? isMaxShort[band][w] : 7;
          apply(bands.shortBands[sfb] * 3 + w * width, width, scaleShort[1][band][w], illegal, scaleBit);
        }
      }
      // The long bands of a mixed block take part only when every window of its short part is empty.
      if (right.mixed && shortPartEmpty) {
        const int longBands = lower ? 6 : 8;
        int lastNonZero = -1;
        for (int sfb = 0; sfb < longBands; ++sfb) {
          for (int k = bands.longBands[sfb]; k < bands.longBands[sfb + 1]; ++k) {
            if (r[k] != 0) lastNonZero = sfb;
          }
        }
        for (int sfb = lastNonZero + 1; sfb < longBands; ++sfb) {
          const int illegal = lower ? isMaxLong[sfb] : 7;
          apply(bands.longBands[sfb], bands.longBands[sfb + 1] - bands.longBands[sfb], scaleLong[1][sfb], illegal,
                scaleBit);
        }
      }
    } else {
      int lastNonZero = -1;
      for (int sfb = 0; sfb < 22; ++sfb) {
        for (int k = bands.longBands[sfb]; k < bands.longBands[sfb + 1]; ++k) {
          if (r[k] != 0) lastNonZero = sfb;
        }
      }
      for (int sfb = lastNonZero + 1; sfb < 22; ++sfb) {
        const int band = sfb == 21 ? 20 : sfb;
        const int illegal = lower ? isMaxLong[band] : 7;
        apply(bands.longBands[sfb], bands.longBands[sfb + 1] - bands.longBands[sfb], scaleLong[1][band], illegal,
              scaleBit);
      }
    }
  }
  if (ms) {
    constexpr float kHalfRoot = std::numbers::sqrt2_v<float> / 2;
    for (int k = 0; k < kGranuleSamples; ++k) {
      if (byIntensity[static_cast<size_t>(k)]) continue;
      const float m = l[k];
      const float s = r[k];
      l[k] = (m + s) * kHalfRoot;
      r[k] = (m - s) * kHalfRoot;
    }
  }
  nonZero[0] = nonZero[1] = kGranuleSamples;
}

void Layer3Decoder::State::reorder(const CMpegHeader& h, const GranuleChannel& g, int ch) {
  if (!(g.windowSwitching && g.blockType == kShortBlock)) return;
  const BandTable& bands = kBands[h.version * 3 + h.samplingIndex];
  float* x = xr[ch];
  float sorted[kGranuleSamples];
  for (int sfb = g.mixed ? 3 : 0; sfb < 13; ++sfb) {
    const int start = bands.shortBands[sfb] * 3;
    const int width = bands.shortBands[sfb + 1] - bands.shortBands[sfb];
    for (int w = 0; w < 3; ++w) {
      for (int k = 0; k < width; ++k) sorted[start + 3 * k + w] = x[start + w * width + k];
    }
    std::copy_n(sorted + start, 3 * width, x + start);
  }
}

void Layer3Decoder::State::antialias(const GranuleChannel& g, int ch) {
  const Tables& t = tables();
  const bool shortBlocks = g.windowSwitching && g.blockType == kShortBlock;
  if (shortBlocks && !g.mixed) return;
  const int limit = shortBlocks ? 2 : kSubbands;
  float* x = xr[ch];
  for (int sb = 1; sb < limit; ++sb) {
    for (int i = 0; i < 8; ++i) {
      float& up = x[sb * kSubbandSamples - 1 - i];
      float& down = x[sb * kSubbandSamples + i];
      const float bu = up;
      const float bd = down;
      up = bu * t.cs[i] - bd * t.ca[i];
      down = bd * t.cs[i] + bu * t.ca[i];
    }
  }
}

namespace {

// The eighteen sums of the long IMDCT, each over all eighteen inputs in their order, held in registers of `Lanes`
// until they are done: outputs 0 to 7, 8 to 15 and 10 to 17 in eight lanes, the third register's last two being
// outputs 16 and 17; 0 to 3 on to 12 to 15 and 14 to 17 in four. Lanes that two registers share get the same sums.
template <typename Lanes, int... part>
[[gnu::always_inline]] inline void sumsIn(const Tables& t, const float* in, float* half,
                                          std::integer_sequence<int, part...>) {
  constexpr int kWidth = sizeof(Lanes) / sizeof(float);
  constexpr int kFirst[] = {std::min(part * kWidth, 18 - kWidth)...};
  Lanes sums[sizeof...(part)]{};
  for (int k = 0; k < 18; ++k) {
    const float* row = t.cos36[k].data();
    Lanes column[sizeof...(part)];
    (load(column[part], row + kFirst[part]), ...);
    ((sums[part] += in[k] * column[part]), ...);
  }
  (std::memcpy(half + kFirst[part], &sums[part], sizeof(Lanes)), ...);
}

template <typename Lanes>
[[gnu::always_inline]] inline void sumsIn(const Tables& t, const float* in, float* half) {
  constexpr int kWidth = sizeof(Lanes) / sizeof(float);
  sumsIn<Lanes>(t, in, half, std::make_integer_sequence<int, (18 + kWidth - 1) / kWidth>{});
}

#if RUVI_WIDE_VERSIONS
RUVI_WIDE_VERSION void longSums(const Tables& t, const float* in, float* half) { sumsIn<SampleLanes>(t, in, half); }
RUVI_NARROW_VERSION void longSums(const Tables& t, const float* in, float* half) { sumsIn<QuarterLanes>(t, in, half); }
#else
void longSums(const Tables& t, const float* in, float* half) { sumsIn<QuarterLanes>(t, in, half); }
#endif

}  // namespace

RUVI_WIDE_VECTORS void Layer3Decoder::State::hybrid(const GranuleChannel& g, int ch) {
  static constexpr float kSilence[36] = {};
  const Tables& t = tables();
  const float* x = xr[ch];
  for (int sb = 0; sb < kSubbands; ++sb) {
    const float* in = x + sb * kSubbandSamples;
    const int type = g.windowSwitching && !(g.mixed && sb < 2) ? g.blockType : 0;
    // The inputs' bits without their signs, which are none for a subband of zeros: either transform gives zeros.
    uint32_t present = 0;
    for (int k = 0; k < kSubbandSamples; ++k) present |= std::bit_cast<uint32_t>(in[k]) & 0x7FFFFFFFu;
    float transformed[36];
    const float* z = present == 0 ? kSilence : transformed;
    if (present != 0 && type == kShortBlock) {
      std::fill_n(transformed, 36, 0.0f);
      for (int w = 0; w < 3; ++w) {
        float y[12] = {};
        for (int k = 0; k < 6; ++k) {
          for (int i = 0; i < 12; ++i) y[i] += in[3 * k + w] * t.cos12[k][i];
        }
        for (int i = 0; i < 12; ++i) transformed[6 + 6 * w + i] += y[i] * t.imdctWindow[2][i];
      }
    } else if (present != 0) {
      // Every input is taken, zeros too: adding nothing changes no sum, and the loops keep no branch to mispredict.
      float half[18];
      longSums(t, in, half);
      // Output 17 - n is the opposite of output n, and output 53 - n equals output n. Each is windowed as it is
      // placed, since reading the placed values back as wide vectors would wait on their narrow stores.
      const float* window = t.imdctWindow[type].data();
      for (int n = 0; n < 9; ++n) {
        transformed[n] = half[n] * window[n];
        transformed[17 - n] = -half[n] * window[17 - n];
        transformed[18 + n] = half[9 + n] * window[18 + n];
        transformed[35 - n] = half[9 + n] * window[35 - n];
      }
    }
    for (int i = 0; i < kSubbandSamples; ++i) {
      float value = z[i] + overlap[ch][sb][i];
      overlap[ch][sb][i] = z[18 + i];
      if ((sb & 1) && (i & 1)) value = -value;  // frequency inversion
      subbands[i][sb] = value;
    }
  }
}

namespace {

// c[m] = sum over k of s[k] cos(m (2k + 1) pi / 64).
RUVI_WIDE_VECTORS void dct32(const Tables& t, const float* s, float* c) {
  float sums[16];
  float differences[16] = {};
  float odd[16] = {};
  for (int k = 0; k < 16; ++k) {
    sums[k] = s[k] + s[31 - k];
    differences[k] = s[k] - s[31 - k];
  }
  for (int k = 0; k < 16; ++k) {
    for (int p = 0; p < 16; ++p) odd[p] += differences[k] * t.odd32[k][p];
  }
  float sums8[8];
  float differences8[8];
  float odd8[8] = {};
  float even8[8] = {};
  for (int k = 0; k < 8; ++k) {
    sums8[k] = sums[k] + sums[15 - k];
    differences8[k] = sums[k] - sums[15 - k];
  }
  for (int k = 0; k < 8; ++k) {
    for (int q = 0; q < 8; ++q) {
      odd8[q] += differences8[k] * t.odd16[k][q];
      even8[q] += sums8[k] * t.dct8[k][q];
    }
  }
  for (int q = 0; q < 8; ++q) {
    c[4 * q] = even8[q];
    c[4 * q + 2] = odd8[q];
  }
  for (int p = 0; p < 16; ++p) c[2 * p + 1] = odd[p];
}

}  // namespace

// The matrixing of each slot is a DCT of 32 values, from which the 64 new values of the filter's history follow by
// symmetry; the window then sums 16 of every 32 of the history's 1024 values.
RUVI_WIDE_VECTORS void Layer3Decoder::State::synthesize(int ch, int channels, int16_t* pcm) {
  const Tables& t = tables();
  for (int slot = 0; slot < kSubbandSamples; ++slot) {
    float c[32];
    dct32(t, subbands[slot], c);
    vOffset[ch] = (vOffset[ch] + 1024 - 64) & 1023;
    float* history = v[ch] + vOffset[ch];
    float fresh[64];
    for (int i = 0; i < 16; ++i) fresh[i] = c[16 + i];
    fresh[16] = 0;
    for (int i = 17; i < 48; ++i) fresh[i] = -c[48 - i];
    for (int i = 48; i < 64; ++i) fresh[i] = -c[i - 48];
    std::memcpy(history, fresh, sizeof fresh);
    std::memcpy(history + 1024, fresh, sizeof fresh);
    int16_t* out = pcm + slot * 32 * channels + ch;
    // Eight outputs at a time, whose sums stay in one register through the window's eight rows.
    for (int first = 0; first < 32; first += kLanes) {
      SampleLanes sum{};
      for (int i = 0; i < 8; ++i) {
        const float* a = history + i * 128 + first;
        const float* d = t.window.data() + i * 64 + first;
        SampleLanes a0, a1, d0, d1;
        load(a0, a);
        load(a1, a + 96);
        load(d0, d);
        load(d1, d + 32);
        sum += a0 * d0 + a1 * d1;
      }
      // Rounded half away from zero, and clipped symmetrically; what is no number goes to the lower clip.
      const SampleLanes low = SampleLanes{} - 32767.0f, high = SampleLanes{} + 32767.0f;
      SampleLanes scaled = sum * 32768.0f;
      scaled = scaled > low ? scaled : low;
      scaled = scaled < high ? scaled : high;
      // The half takes the sign's bit by bit operations, which every processor does on eight lanes as on four, where
      // choosing between two sums lane by lane takes branches without SSE4.1.
      const RoundedLanes half = ((RoundedLanes)scaled & INT32_MIN) | std::bit_cast<int32_t>(0.5f);
      const RoundedLanes rounded = __builtin_convertvector(scaled + (SampleLanes)half, RoundedLanes);
      for (int j = 0; j < kLanes; ++j) out[(first + j) * channels] = static_cast<int16_t>(rounded[j]);
    }
  }
}

void Layer3Decoder::State::decodeFrame(const CMpegHeader& h, const SideInfo& side, CBitStream& in, bool silent,
                                       int16_t* pcm) {
  const int channels = h.channels;
  for (int gr = 0; gr < h.granules(); ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      const GranuleChannel& g = side.gr[gr][ch];
      if (silent) {
        std::fill_n(xr[ch], kGranuleSamples, 0.0f);
        nonZero[ch] = 0;
        continue;
      }
      const size_t start = in.position();
      readScaleFactors(h, side, gr, ch, in);
      const size_t end = start + static_cast<size_t>(g.part23Length);
      readSpectrum(h, g, ch, in, end);
      in.seek(end);
      requantize(h, g, ch);
    }
    if (channels == 2 && !silent) stereo(h, side.gr[gr][1]);
    for (int ch = 0; ch < channels; ++ch) {
      const GranuleChannel& g = side.gr[gr][ch];
      reorder(h, g, ch);
      antialias(g, ch);
      hybrid(g, ch);
      synthesize(ch, channels, pcm + gr * kGranuleSamples * channels);
    }
  }
}

Layer3Decoder::Layer3Decoder() : state_(std::make_unique<State>()) { tables(); }

Layer3Decoder::~Layer3Decoder() = default;

void Layer3Decoder::reset() {
  inputStart_ = inputEnd_ = 0;
  bitOffset_ = 0;
  ended_ = false;
  status_ = DecodeStatus::NoSync;
  signature_ = 0;
  lastBeforeLoss_ = false;
  framesDecoded_ = 0;
  state_->clear();
}

size_t Layer3Decoder::inputRoom() const { return kInputSize - (inputEnd_ - inputStart_); }

size_t Layer3Decoder::feed(std::span<const uint8_t> bytes) {
  if (inputStart_ > 0) {
    std::memmove(input_.data(), input_.data() + inputStart_, inputEnd_ - inputStart_);
    inputEnd_ -= inputStart_;
    inputStart_ = 0;
  }
  const size_t taken = std::min(bytes.size(), kInputSize - inputEnd_);
  std::memcpy(input_.data() + inputEnd_, bytes.data(), taken);
  inputEnd_ += taken;
  return taken;
}

uint32_t Layer3Decoder::peekWord(int64_t bit) const {
  CBitStream in(input_.data() + inputStart_, inputEnd_ - inputStart_, static_cast<size_t>(bitOffset_ + bit));
  return in.read(32);
}

DecodeStatus Layer3Decoder::sync() {
  if (status_ == DecodeStatus::EndOfStream) return status_;
  int64_t readable = static_cast<int64_t>(inputEnd_ - inputStart_) * 8 - bitOffset_;
  const bool locked = status_ == DecodeStatus::Ok || status_ == DecodeStatus::NeedMore;
  if (readable < 32) {
    status_ = locked ? DecodeStatus::NeedMore : DecodeStatus::NoSync;
  } else if (locked && std::exchange(lastBeforeLoss_, false)) {
    status_ = DecodeStatus::SyncLost;
  } else if (locked) {
    const uint32_t word = peekWord(0);
    header_ = CMpegHeader::parse(word);
    if ((word & kSignatureMask) != signature_ || !header_.isLayer3()) {
      status_ = DecodeStatus::SyncLost;
    } else if (readable < header_.frameBits() + 32) {
      status_ = readable < header_.frameBits() ? DecodeStatus::NeedMore : DecodeStatus::Ok;
    } else {
      // A frame whose header the frame before confirmed is decoded whole though no frame follows it, as none follows
      // the last one before a tag at the end of a file; the sync is lost after it.
      const uint32_t next = peekWord(header_.frameBits());
      status_ = DecodeStatus::Ok;
      lastBeforeLoss_ = (next & kSignatureMask) != signature_;
    }
  } else {
    status_ = DecodeStatus::NoSync;
    while (readable >= 32) {
      const uint32_t word = peekWord(0);
      const CMpegHeader candidate = CMpegHeader::parse(word);
      if (candidate.isLayer3()) {
        if (readable >= candidate.frameBits() + 32) {
          if ((peekWord(candidate.frameBits()) & kSignatureMask) == (word & kSignatureMask)) {
            header_ = candidate;
            signature_ = word & kSignatureMask;
            status_ = DecodeStatus::Ok;
            break;
          }
        } else {
          // The last frame of a stream has no header after it.
          if (ended_ && readable >= candidate.frameBits()) {
            header_ = candidate;
            signature_ = word & kSignatureMask;
            status_ = DecodeStatus::Ok;
          }
          break;
        }
      }
      ++bitOffset_;
      if (bitOffset_ == 8) {
        bitOffset_ = 0;
        ++inputStart_;
      }
      --readable;
    }
  }
  if (ended_ && (status_ == DecodeStatus::NoSync || status_ == DecodeStatus::NeedMore)) {
    status_ = DecodeStatus::EndOfStream;
  }
  return status_;
}

DecodeStatus Layer3Decoder::decode(std::span<int16_t> pcm, size_t& produced) {
  produced = 0;
  const DecodeStatus synced = sync();
  if (synced == DecodeStatus::SyncLost) {
    state_->clear();
    return synced;
  }
  if (synced != DecodeStatus::Ok) return synced;
  const CMpegHeader h = header_;
  const size_t samples = static_cast<size_t>(h.samplesPerFrame * h.channels);
  if (pcm.size() < samples) return DecodeStatus::NoRoom;

  // The frame, moved to the start of a buffer of its own.
  State& s = *state_;
  const auto frameBytes = static_cast<size_t>(h.frameBytes);
  {
    CBitStream in(input_.data() + inputStart_, inputEnd_ - inputStart_, static_cast<size_t>(bitOffset_));
    for (size_t i = 0; i < frameBytes && i < kMaxFrameBytes; ++i) s.frame[i] = static_cast<uint8_t>(in.read(8));
    const int64_t next = bitOffset_ + h.frameBits();
    inputStart_ += static_cast<size_t>(next / 8);
    bitOffset_ = next % 8;
  }
  const size_t headerBytes = 4 + (h.isProtected ? 2 : 0);
  const auto sideBytes = static_cast<size_t>(h.sideInfoBytes());
  SideInfo side;
  CBitStream sideIn(s.frame.data() + headerBytes, sideBytes);
  readSideInfo(h, sideIn, side);
  bool crcFailed = false;
  if (h.isProtected) {
    uint16_t crc = crc16(s.frame.data() + 2, 16, 0xFFFF);
    crc = crc16(s.frame.data() + headerBytes, sideBytes * 8, crc);
    if (crc != (s.frame[4] << 8 | s.frame[5])) {
      crcFailed = true;
      side = SideInfo{};
    }
  }
  // This frame's main data goes behind what earlier frames left; it begins `mainDataBegin` bytes before that.
  const size_t mainStart = headerBytes + sideBytes;
  const size_t mainBytes = frameBytes > mainStart ? frameBytes - mainStart : 0;
  if (s.reservoirSize + mainBytes > kReservoirSize) {
    const size_t drop = s.reservoirSize + mainBytes - kReservoirSize;
    std::memmove(s.reservoir.data(), s.reservoir.data() + drop, s.reservoirSize - drop);
    s.reservoirSize -= drop;
  }
  const bool missing = static_cast<size_t>(side.mainDataBegin) > s.reservoirSize;
  const size_t begin = missing ? 0 : s.reservoirSize - static_cast<size_t>(side.mainDataBegin);
  std::memcpy(s.reservoir.data() + s.reservoirSize, s.frame.data() + mainStart, mainBytes);
  s.reservoirSize += mainBytes;
  CBitStream mainIn(s.reservoir.data(), s.reservoirSize, begin * 8);
  s.decodeFrame(h, side, mainIn, missing, pcm.data());
  if (crcFailed) s.reservoirSize = 0;

  info_ = {h.sampleRate, h.channels, h.samplesPerFrame, h.bitRate};
  // The first frame of a variable-rate file may hold a Xing header where its side information ends, and that of a
  // constant-rate one the same header tagged "Info". It is no sound, and the file's count of frames leaves it out: it
  // gives no samples, though its bytes stay for the next frame.
  const size_t tagAt = 4 + sideBytes;
  const auto tagged = [&](const char* tag) { return std::memcmp(s.frame.data() + tagAt, tag, 4) == 0; };
  if (framesDecoded_++ == 0 && tagAt + 4 <= frameBytes && (tagged("Xing") || tagged("Info"))) {
    return DecodeStatus::Ok;
  }
  produced = samples * sizeof(int16_t);
  if (missing) return DecodeStatus::ReservoirMissing;
  return crcFailed ? DecodeStatus::CrcFailed : DecodeStatus::Ok;
}

}  // namespace ruvi::layer3
