// The stored property record of text members: field order, sign, the record without hinting, and bounds.
#include <gtest/gtest.h>

#include "platform/base/byte_writer.h"
#include "text/companion/buddy_record.h"
#include "text/member/member_props.h"

namespace ruvi {
namespace {

// Builds the expected or input bytes for a record, four big-endian bytes per value in the order
// given. padTo only lengthens the result with zeros; a list already that long is left whole, so
// nothing is cut off.
Bytes fields(std::initializer_list<int32_t> values, size_t padTo = 0) {
  ByteWriter out;
  for (const int32_t value : values) out.i32(value);
  Bytes bytes = out.take();
  if (bytes.size() < padTo) bytes.resize(padTo, 0);
  return bytes;
}

TEST(TextMemberProps, WriteBigEndianFieldsInOrderAndReadThemBackWithTheirSign) {
  TextMemberProps props;
  props.editable = 1;
  props.boxType = 2;
  props.scrollTop = 40;
  props.rectBottom = 90;
  props.rectRight = 300;
  props.regPointV = -12;
  props.regPointH = -7;
  props.hinting = 3;
  const Bytes bytes = txt_WriteProps(props);
  ASSERT_EQ(bytes.size(), kTextPropsSize);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), fields({1, 2, 40}));
  // Each field takes four bytes, so offset 56 is field 14. The vertical registration point comes
  // before the horizontal one, and both must keep their minus sign.
  EXPECT_EQ(Bytes(bytes.begin() + 56, bytes.begin() + 64), fields({-12, -7}));

  TextMemberProps read;
  // Set apart from the stored 3, so the comparison below passes only if hinting really came from
  // the bytes.
  read.hinting = 0;
  EXPECT_EQ(txt_ReadProps(bytes, kTextPropsWithHintingStream, read), kTextPropsSize);
  EXPECT_EQ(read, props);
}

TEST(TextMemberProps, AShortStreamHasNoHintingAndARecordThatEndsEarlyKeepsTheRest) {
  TextMemberProps stored;
  stored.hinting = 0;
  const Bytes bytes = txt_WriteProps(stored);

  TextMemberProps read;
  read.hinting = 2;
  // The stream length passed in, not the size of the span, decides whether hinting is read. One
  // below the threshold, the last four bytes are left unread and the caller's 2 survives, although
  // the record holds 0.
  EXPECT_EQ(txt_ReadProps(bytes, kTextPropsWithHintingStream - 1, read), kTextPropsSize - 4);
  EXPECT_EQ(read.hinting, 2);
  EXPECT_EQ(txt_ReadProps(bytes, kTextPropsWithHintingStream, read), kTextPropsSize);
  EXPECT_EQ(read.hinting, 0);

  TextMemberProps partial;
  partial.kerning = 0;
  const Bytes three = fields({1, 1, 25});
  // Twelve bytes less two leaves ten: two whole fields and half of scrollTop. The half field is
  // neither stored nor counted, hence the 8 returned.
  const Bytes torn(three.begin(), three.end() - 2);
  EXPECT_EQ(txt_ReadProps(torn, torn.size(), partial), 8u);
  EXPECT_EQ(partial.editable, 1);
  EXPECT_EQ(partial.boxType, 1);
  EXPECT_EQ(partial.scrollTop, 0);
  EXPECT_EQ(partial.kerning, 0);
}

TEST(TextMemberProps, AStoredBoxLiesAtTheOriginWithinTheWidthsAMemberCanHave) {
  struct Case {
    int32_t top, left, bottom, right;
    int64_t width, height;
  };
  // Width is right minus left held within 16 to 8000, and height is bottom minus top held within 0
  // to 32767. The inverted row gives 40 - 100 = -60, which becomes 16; the last row gives 0 - 100
  // = -100, which becomes 0.
  const Case cases[] = {
      {10, 20, 110, 320, 300, 100},  // moved to the origin
      {0, 0, 50, 5, 16, 50},         // too narrow
      {0, 0, 50, 100000, 8000, 50},  // too wide
      {0, 100, 50, 40, 16, 50},      // inverted
      {0, 0, 2000000000, 200, 200, 32767},
      {100, 0, 0, 200, 200, 0},
  };
  for (const Case& c : cases) {
    TextMemberProps props;
    // The box occupies fields 7 to 10 in the order top, left, bottom, right, so seven values must
    // precede it.
    const Bytes bytes = fields({0, 0, 0, 0, 0, 2, 0, c.top, c.left, c.bottom, c.right}, kTextPropsSize);
    txt_ReadProps(bytes, bytes.size(), props);
    EXPECT_EQ(props.rectTop, 0);
    EXPECT_EQ(props.rectLeft, 0);
    EXPECT_EQ(props.rectRight, c.width) << c.left << " " << c.right;
    EXPECT_EQ(props.rectBottom, c.height) << c.top << " " << c.bottom;
  }
}

TEST(TextMemberProps, TheCompanionRecordKeepsItsFieldsAndIgnoresAForeignOrShortRecord) {
  TextBuddyRecord record;
  record.displayMode = 1;
  record.bevelType = 2;
  record.specularColor = {10, 20, 30, 0};
  // These values have exact binary fractions, so the round trip can be compared for equality
  // without a tolerance.
  record.cameraPosition = {1.5f, -2, 3, 1};
  record.textureMember = "Marble";
  record.cameraOverrides = 3;
  const Bytes bytes = txt_WriteBuddyRecord(record);
  ASSERT_EQ(bytes.size(), kBuddyRecordSize);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16),
            Bytes({'3', 'T', 'E', 'X', 0, 0, 0, 0, 0, 0, 1, 0xA0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(bytes.begin() + 72, bytes.begin() + 80), Bytes({0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(bytes[148], 'M');
  // The default tunnel depth is 50 in 16.16.
  EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.begin() + 28), Bytes({0, 0x32, 0, 0}));

  TextBuddyRecord read;
  ASSERT_TRUE(txt_ReadBuddyRecord(bytes, read));
  EXPECT_EQ(read, record);

  // Only the first byte of the leading tag differs, so the refusal must come from the tag and not
  // from the length.
  Bytes foreign = bytes;
  foreign[0] = 'X';
  TextBuddyRecord kept;
  EXPECT_FALSE(txt_ReadBuddyRecord(foreign, kept));
  EXPECT_FALSE(txt_ReadBuddyRecord(ByteSpan(bytes).first(kBuddyRecordSize - 1), kept));
  // Both refused reads must leave the caller's record at its defaults, with no partly filled
  // fields.
  EXPECT_EQ(kept, TextBuddyRecord{});
}

}  // namespace
}  // namespace ruvi
