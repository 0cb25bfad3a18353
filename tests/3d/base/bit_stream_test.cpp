// The bit stream's plain and compressed fields: the bytes that plain values make, how contexts escape and learn,
// and that whatever is written reads back, in every kind of context and at every width.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "3d/base/blocks/bit_stream.h"
#include "3d/worldfile/hand_coded_stream.h"

namespace ruvi {
namespace {

std::vector<uint8_t> bytesOf(CQLXBitStream& stream) {
  Ref<QLXDataBlock> block;
  EXPECT_EQ(stream.GetDataBlock(&block), qlx::kOk);
  uint32_t size = 0;
  uint8_t* data = nullptr;
  block->GetSize(&size);
  block->GetPointer(&data);
  return {data, data + size};
}

Ref<CQLXDataBlock> blockOf(const std::vector<uint8_t>& bytes) {
  const auto block = makeRef<CQLXDataBlock>();
  block->Write(bytes.data(), 0, uint32_t(bytes.size()));
  return block;
}

TEST(BitStream, PlainValuesAreLittleEndianBytes) {
  CQLXBitStream out;
  out.WriteU8(0xAB);
  out.WriteU16(0x1234);
  out.WriteU32(0xDEADBEEF);
  out.WriteF32(1.5f);
  out.WriteString("hi");
  out.WriteCompressedU32(0, 5);
  EXPECT_EQ(bytesOf(out), (std::vector<uint8_t>{0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0x00, 0xC0, 0x3F, 0x02,
                                                0x00, 'h', 'i', 0x05, 0x00, 0x00, 0x00}));
}

TEST(BitStream, BlocksEndOnTheNibble) {
  CQLXBitStream thirteen;
  for (int i = 0; i < 13; ++i) thirteen.WriteCompressedU8(1025 + 1, 0);  // two symbols: one bit each
  EXPECT_EQ(bytesOf(thirteen).size(), 2u);
  CQLXBitStream nine;
  nine.WriteU8(0xFF);
  nine.WriteCompressedU8(1026, 0);
  const auto bytes = bytesOf(nine);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF}));
}

// One write of each kind, and how it reads back.
struct Field {
  int width;  // 8, 16 or 32
  uint32_t context;
  uint32_t value;
};

void roundTrip(const std::vector<Field>& fields, uint32_t countLimit = kQlxDefaultCountLimit) {
  CQLXBitStream out;
  out.SetCountLimit(countLimit);
  for (const Field& f : fields) {
    const QLXRESULT written = f.width == 8    ? out.WriteCompressedU8(f.context, uint8_t(f.value))
                              : f.width == 16 ? out.WriteCompressedU16(f.context, uint16_t(f.value))
                                              : out.WriteCompressedU32(f.context, f.value);
    ASSERT_FALSE(qlxFailed(written));
  }
  out.WriteU32(0);
  CQLXBitStream in;
  in.SetCountLimit(countLimit);
  in.SetDataBlock(blockOf(bytesOf(out)).get());
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    uint32_t value = 0;
    if (f.width == 8) {
      uint8_t v = 0;
      ASSERT_EQ(in.ReadCompressedU8(f.context, &v), qlx::kOk);
      value = v;
    } else if (f.width == 16) {
      uint16_t v = 0;
      ASSERT_EQ(in.ReadCompressedU16(f.context, &v), qlx::kOk);
      value = v;
    } else {
      ASSERT_EQ(in.ReadCompressedU32(f.context, &value), qlx::kOk);
    }
    const uint32_t mask = f.width == 32 ? 0xFFFFFFFF : (1u << f.width) - 1;
    ASSERT_EQ(value, f.value & mask) << "field " << i << " in context " << f.context;
  }
}

TEST(BitStream, EveryKindOfContextReadsBack) {
  std::mt19937 random(7);
  std::vector<Field> fields;
  const uint32_t contexts[] = {0, 1, 2, 17, 1024, 1025, 1026, 1280, 1024 + 1000, 17406, 17407, 400000};
  for (int i = 0; i < 20000; ++i) {
    const int width = 8 << (random() % 3);
    const uint32_t context = contexts[random() % std::size(contexts)];
    // Mostly a few small values, so that adaptive contexts learn; sometimes anything.
    const uint32_t value = random() % 4 ? random() % 12 : uint32_t(random());
    fields.push_back({width, context, value});
  }
  // Plain bytes interleaved with coded ones go through the coder.
  fields.push_back({8, 0, 0});
  fields.push_back({32, 1, 0xFFFFFFFF});
  fields.push_back({16, 3, 65535});
  fields.push_back({8, 4, 255});
  fields.push_back({8, 4, 255});
  roundTrip(fields);
  roundTrip(fields, kQlxGeometryCountLimit);
}

// The coder's bits, byte for byte, as an encoder written apart from this one from the format's rules lays them out:
// adaptive contexts that escape, learn and, under a count limit of 8, halve their counts; uniform contexts that escape
// their last value; plain bytes coded between compressed ones; 255 learnt at 8 bits, 65535 always escaped at 16, and
// 0xFFFFFFFF, whose symbol is the escape, followed by its plain bytes.
TEST(BitStream, CompressedValuesMakeTheBitsOfTheFormat) {
  std::vector<Field> fields = {{32, 1, 5},    {32, 1, 5},   {32, 1, 7},     {8, 0, 0xAB},   {32, 1035, 3},
                               {32, 1035, 9}, {32, 2, 300}, {32, 2, 300},   {32, 2, 300},   {16, 0, 0x1234},
                               {8, 3, 255},   {8, 3, 255},  {16, 4, 65535}, {16, 4, 65535}, {32, 1025, 0},
                               {32, 1, 5},    {32, 1, 7}};
  for (uint32_t i = 0; i < 40; ++i) fields.push_back({16, 5, i % 3});
  fields.insert(fields.end(), {{8, 0, 0}, {32, 6, 0xFFFFFFFF}, {32, 6, 0xFFFFFFFF}});
  const std::pair<uint32_t, std::string_view> expected[] = {
      {kQlxDefaultCountLimit,
       "05000000f3ff0100c4f691810000b21962ffffffffdf000000c0b72d28546190098d365231ea30be94d0dfdfffffffffffff7f2800000"
       "0"},
      {8,
       "05000000f3ff0100c4f691810000b21962ffffffffdf000000c0b72d28546190099aa134f9509e4289324ec5110d91f9da585c66e21100"
       "234c5e6898a92d71f0fe99c56ef2ffffffffffffef0c0000"},
  };
  for (const auto& [limit, hex] : expected) {
    CQLXBitStream out;
    out.SetCountLimit(limit);
    for (const Field& f : fields) {
      if (f.width == 8) out.WriteCompressedU8(f.context, uint8_t(f.value));
      if (f.width == 16) out.WriteCompressedU16(f.context, uint16_t(f.value));
      if (f.width == 32) out.WriteCompressedU32(f.context, f.value);
    }
    out.WriteU32(0);
    std::string written;
    for (const uint8_t byte : bytesOf(out)) written += fmt::format("{:02x}", byte);
    EXPECT_EQ(written, hex) << "count limit " << limit;
    roundTrip(fields, limit);
  }
}

// Large values, as finely quantised geometry codes them, make the bits that the encoder written apart lays out: tables
// that learn symbols in the tens of thousands, grow to hold them, and halve under both count limits that the files
// use; 65535 and above escape every time.
TEST(BitStream, LargeValuesMakeTheBitsOfTheFormat) {
  std::mt19937 random(11);
  std::vector<Field> fields;
  for (int i = 0; i < 12000; ++i) {
    // Values of one context cluster, so that they repeat and are learnt; some pass the largest counted symbol.
    const uint32_t context = 1 + i % 3;
    const uint32_t spread = context == 1 ? 70000 : context == 2 ? 3000 : 40;
    fields.push_back({32, context, uint32_t(random() % spread) + (context == 1 ? 0 : 60000)});
  }
  for (const uint32_t limit : {kQlxGeometryCountLimit, kQlxDefaultCountLimit}) {
    CQLXBitStream out;
    out.SetCountLimit(limit);
    HandCodedStream expected(limit);
    for (const Field& f : fields) {
      out.WriteCompressedU32(f.context, f.value);
      expected.compressed(f.context, f.value);
    }
    out.WriteU32(0);
    // The block ends at the last whole byte of its trailing word; the coder written apart keeps the bits past it.
    std::vector<uint8_t> laid = expected.payload().bytes;
    laid.resize(bytesOf(out).size());
    EXPECT_TRUE(bytesOf(out) == laid) << "count limit " << limit;
    roundTrip(fields, limit);
  }
}

TEST(BitStream, AdaptiveContextsEscapeThenLearn) {
  // First use of a value: the escape (count 1 of total 1) costs nothing, so the plain bytes follow at once.
  CQLXBitStream out;
  out.WriteCompressedU32(1, 7);
  EXPECT_EQ(bytesOf(out), (std::vector<uint8_t>{7, 0, 0, 0}));
  // The second occurrence is coded: far fewer bits than a plain value.
  CQLXBitStream twice;
  twice.WriteCompressedU32(1, 7);
  const uint64_t afterFirst = twice.bitPosition();
  twice.WriteCompressedU32(1, 7);
  EXPECT_LT(twice.bitPosition() - afterFirst, 8u);
  // 65535 never enters a 16-bit table; 255 does enter an 8-bit one.
  roundTrip({{16, 2, 65535}, {16, 2, 65535}, {8, 3, 255}, {8, 3, 255}});
}

TEST(BitStream, UniformContextsEscapeTheirLastValue) {
  constexpr uint32_t kSymbols = 10, kContext = 1024 + kSymbols;
  CQLXBitStream coded, escaped;
  coded.WriteCompressedU8(kContext, kSymbols - 2);
  escaped.WriteCompressedU8(kContext, kSymbols - 1);
  EXPECT_LT(coded.bitPosition(), 8u);
  EXPECT_GE(escaped.bitPosition(), 8u);
  roundTrip({{8, kContext, kSymbols - 2}, {8, kContext, kSymbols - 1}, {32, 1025, 0}, {32, 1025, 99}});
}

TEST(BitStream, ReadsPastTheEndGiveZerosAndSayWhere) {
  CQLXBitStream in;
  in.SetDataBlock(blockOf({1, 2}).get());
  uint32_t value = 99;
  EXPECT_EQ(in.ReadU32(&value), qlx::kOk);
  EXPECT_EQ(value, 0x0201u);
  EXPECT_TRUE(in.PastEnd());
  std::string text = "x";
  CQLXBitStream empty;
  empty.SetDataBlock(blockOf({0, 0}).get());
  EXPECT_EQ(empty.ReadString(&text), qlx::kOk);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(empty.PastEnd());
}

}  // namespace
}  // namespace ruvi
