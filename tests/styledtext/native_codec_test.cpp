/*
 * Pins down the byte form of native payloads and of the record headers in front of them. Numbers
 * and blocks become items closed by \x03, which the tests compare with literal bytes, and the
 * reader is fed both the writer's output and hand-made broken payloads. An item carries a kind and
 * a value but no name, so reads have to follow the order of the writes.
 */
#include "styledtext/native/native_codec.h"

#include <gtest/gtest.h>

namespace ruvi {
namespace {

// All the numbers go through one writer, so that equal neighbours can turn into repeats: {S, 7}
// three times gives 01 '7' 81 81 03.
std::string payloadOf(std::initializer_list<std::pair<SteNumberKind, int64_t>> numbers) {
  SteNativeWriter writer;
  for (const auto& [kind, value] : numbers) ste_PutNumber(writer, kind, value);
  ste_FinishPayload(writer);
  return writer.bytes;
}

constexpr auto S = SteNumberKind::Short;
constexpr auto L = SteNumberKind::Long;

TEST(NativeCodec, WritesNumbersRepeatsAndRuns) {
  struct Case {
    const char* name;
    std::string payload;
    std::string bytes;
  };
  // Five equal shorts are one item and four repeats, hence C1 04 after the digit. The literals are
  // split after \x01 and \x02 because a hex escape would swallow the digits that follow it.
  const Case cases[] = {
      {"five equal numbers pack their repeats", payloadOf({{S, 5}, {S, 5}, {S, 5}, {S, 5}, {S, 5}}),
       std::string("\x01"
                   "5\xC1\x04\x03",
                   5)},
      {"zero and minus one", payloadOf({{L, 0}, {L, -1}}),
       std::string("\x02"
                   "0\x02-1\x03",
                   6)},
      {"only the low 32 bits", payloadOf({{L, 0x123456789}}),
       std::string("\x02"
                   "23456789\x03")},
      {"two repeats stay unpacked", payloadOf({{S, 7}, {S, 7}, {S, 7}}),
       std::string("\x01"
                   "7\x81\x81\x03")},
      {"upper-case digits", payloadOf({{S, 0xBEEF}}),
       std::string("\x01"
                   "BEEF\x03")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.payload, c.bytes) << c.name;
}

TEST(NativeCodec, LongRunsSplitAtTheLongestCount) {
  SteNativeWriter writer;
  for (int i = 0; i < 1 + 130; ++i) ste_PutShort(writer, 9);
  ste_FinishPayload(writer);
  // 130 repeats: one counted run of 127, then three more, which pack again.
  EXPECT_EQ(writer.bytes, std::string("\x01"
                                      "9\xC1\x7F\xC1\x03\x03",
                                      7));

  SteNativeReader reader(writer.bytes);
  // One item and 130 repeats make 131 reads; a read past the end then gives 0 instead of failing.
  for (int i = 0; i < 131; ++i) ASSERT_EQ(reader.number(), 9) << i;
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.number(), 0);
}

TEST(NativeCodec, ReadsWhatItWrites) {
  SteNativeWriter writer;
  const int64_t values[] = {0, -1, 1, 0x7FFFFFFF, -0x7FFFFFFF, 42, 42, 42, 42, 7};
  for (int64_t value : values) ste_PutLong(writer, value);
  ste_PutBlock(writer, std::string("a\x03\x81,b", 5));  // bytes that look like items stay inside the block
  ste_PutShort(writer, 7);
  ste_PutShort(writer, 7);
  ste_PutShort(writer, 7);
  ste_PutShort(writer, 7);
  ste_FinishPayload(writer);

  SteNativeReader reader(writer.bytes);
  // number() is not told a kind, so shorts and longs come back through the same call.
  for (int64_t value : values) EXPECT_EQ(reader.number(), value);
  std::string block;
  ASSERT_TRUE(reader.block(block, 64));
  EXPECT_EQ(block, std::string("a\x03\x81,b", 5));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reader.number(), 7);
  EXPECT_TRUE(reader.atEnd());
}

TEST(NativeCodec, DamagedPayloadsReadAsZeros) {
  std::string into;
  // A block longer than the room given gives zeros and ends the payload.
  const std::string tooLongBytes(
      "\x00"
      "10,abc\x01"
      "5\x03",
      10);
  SteNativeReader tooLong(tooLongBytes);
  ASSERT_TRUE(tooLong.block(into, 4));
  EXPECT_EQ(into, std::string(4, '\0'));
  // The claimed length, hex 10 or 16, exceeds the room of 4, so the 5 behind the block is not
  // reached.
  EXPECT_EQ(tooLong.number(), 0);

  // So does one whose length runs past what any room holds; one that the payload holds only in part keeps what it
  // holds, with zeros after it.
  const struct {
    std::string bytes;
    size_t room;
    std::string read;
  } blocks[] = {
      {std::string("\x00"
                   "FFFFFFFFFFFFFFFFFFFF,ab",
                   24),
       2, std::string(2, '\0')},
      {std::string("\x00"
                   "5,hel",
                   6),
       8, std::string("hel\0\0", 5)},
  };
  for (const auto& each : blocks) {
    SteNativeReader reader(each.bytes);
    ASSERT_TRUE(reader.block(into, each.room));
    EXPECT_EQ(into, each.read);
  }

  // A number where a block is wanted reads nothing; a block where a number is wanted reads as 0.
  const std::string mixedBytes(
      "\x01"
      "3\x00"
      "1,x\x03",
      7);
  SteNativeReader mixed(mixedBytes);
  // A refused read consumes nothing: the 3 is still there for number(), and the 0 after it leaves
  // the block in place for the last read.
  EXPECT_FALSE(mixed.block(into, 8));
  EXPECT_EQ(mixed.number(), 3);
  EXPECT_EQ(mixed.number(), 0);
  ASSERT_TRUE(mixed.block(into, 8));
  EXPECT_EQ(into, "x");

  SteNativeReader cut("\x01");
  EXPECT_EQ(cut.number(), 0);
  EXPECT_EQ(cut.number(), 0);
}

TEST(NativeCodec, KeyHeaders) {
  EXPECT_EQ(ste_FormatKeyHeader(kSteSignatureKey, 6, kSteNativeVersion), "FFFF0000000600040003");
  EXPECT_EQ(ste_FormatKeyHeader(kSteEndKey, 6, 0x40003), "FFFE0000000600040003");
  // A header is 20 upper-case hex digits: 4 of key, 8 of length and 8 of count, so 0129 is key
  // 297.
  const auto header = ste_ParseKeyHeader("0129000000FF0000000A");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->key, 297);
  EXPECT_EQ(header->length, 0xFFu);
  EXPECT_EQ(header->count, 10u);
  EXPECT_FALSE(ste_ParseKeyHeader("0129000000ff0000000A"));
  EXPECT_FALSE(ste_ParseKeyHeader("FFFF"));

  SteNativeWriter writer;
  ste_PutShort(writer, kSteSignatureNumber);
  ste_FinishPayload(writer);
  EXPECT_EQ(writer.bytes, kSteSignaturePayload);
  // In the signature record the count field holds the version. The payload number has to match as
  // well, so 77AB fails under a correct header.
  EXPECT_TRUE(ste_HasNativeSignature(std::string(kSteSignatureStart) + "00040003" + writer.bytes));
  EXPECT_FALSE(
      ste_HasNativeSignature("FFFF0000000600040003\x01"
                             "77AB\x03"));
}

}  // namespace
}  // namespace ruvi
