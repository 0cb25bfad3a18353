/*
 * Checks that the byte reader stays failed after an impossible count, and that ids and 80-bit
 * floats decode exactly.
 */
#include <gtest/gtest.h>

#include "platform/base/byte_reader.h"
#include "platform/base/zun_id.h"

namespace ruvi {

TEST(ByteReader, FailsForGoodPastTheEnd) {
  const Bytes data = {0, 0, 0, 2, 1, 2, 3};
  ByteReader in(data);
  // The count read is 2, and two items of 2 bytes need 4 where 3 remain.
  EXPECT_FALSE(in.countOf(2));
  EXPECT_FALSE(in.seek(0));
  EXPECT_EQ(in.u8(), 0);
}

TEST(ByteReader, ReadsIdsAndExtendedFloats) {
  const Bytes id = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
  ByteReader in(id, ByteOrder::Little);
  EXPECT_EQ(readZunId(in), ZunID("01020304-0506-0708-090a-0B0C0D0E0F10"));
  EXPECT_EQ(imFloatFromFloat80(std::array<uint8_t, 10>{0x40, 0x0e, 0xac, 0x44}), 44100.0);
}

}  // namespace ruvi
