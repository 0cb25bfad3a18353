/*
 * Binds a table of typed rows to the fields of an owner, then reads and writes those fields by
 * key. Each row carries a name, a key, a size and a type, and a call is checked against its row
 * before any data moves. The second test covers what is refused: unknown keys, a row marked
 * unavailable, and a table without rows.
 */
#include "3d/render/textures/attributes.h"

#include <gtest/gtest.h>

namespace ruvi {
namespace {

// Keys start at 1, which leaves 0 free as the answer for a name that is not found.
constexpr QLXAttributeRow kRows[] = {
    {"name", 1, 16, AttributeType::Text},
    {"width", 2, 4, AttributeType::Word},
    {"mipmapped", 3, 1, AttributeType::Bool},
    {"hidden", 4, 4, AttributeType::Unavailable},
};

struct Owner {
  std::optional<std::string> name;
  uint32_t width = 64;
  bool mipmapped = true;
  QLXAttributeTable table;
  // The table works on the addresses of this object's fields, so an Owner must stay where it was
  // made.
  Owner() {
    table.Init(kRows, 4);
    table.BindText(1, &name);
    table.BindValue(2, &width);
    table.BindValue(3, &mipmapped);
  }
};

TEST(AttributeTable, ReadsAndWritesTheOwnersFields) {
  Owner owner;
  uint32_t width = 0;
  ASSERT_EQ(owner.table.GetAttribute(2, 4, &width), qlx::kOk);
  EXPECT_EQ(width, 64u);
  const uint32_t wider = 128;
  ASSERT_EQ(owner.table.SetAttribute(2, 4, &wider), qlx::kOk);
  EXPECT_EQ(owner.width, 128u);
  EXPECT_EQ(owner.table.SetAttribute(2, 1, &wider), qlx::kAttributeSizeWrong);
  EXPECT_EQ(owner.width, 128u);

  // Sixteen bytes for the row's size and one for the terminator.
  char text[17] = "untouched";
  ASSERT_EQ(owner.table.GetAttribute(1, 16, text), qlx::kOk);
  EXPECT_STREQ(text, "untouched");  // no text yet
  // Text is set by its own length, 3 here, and that length is what GetAttributeSize gives. Reading
  // takes the row's full 16, so 8 is refused below.
  ASSERT_EQ(owner.table.SetAttribute(1, 3, "abc"), qlx::kOk);
  EXPECT_EQ(owner.name, "abc");
  uint32_t size = 0;
  ASSERT_EQ(owner.table.GetAttributeSize(1, &size), qlx::kOk);
  EXPECT_EQ(size, 3u);
  ASSERT_EQ(owner.table.GetAttribute(1, 16, text), qlx::kOk);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(owner.table.GetAttribute(1, 8, text), qlx::kAttributeSizeWrong);
}

TEST(AttributeTable, RefusesMissingAndUnavailableRows) {
  Owner owner;
  uint32_t value = 0;
  EXPECT_EQ(owner.table.GetAttribute(9, 4, &value), qlx::kAttributeNotFound);
  EXPECT_EQ(owner.table.GetAttribute(4, 4, &value), qlx::kNotSupported);
  EXPECT_EQ(owner.table.SetAttribute(4, 4, &value), qlx::kNotSupported);
  EXPECT_EQ(owner.table.GetAttributeSize(4, &value), qlx::kNotSupported);
  uint32_t type = 0;
  ASSERT_EQ(owner.table.GetAttributeType(3, &type), qlx::kOk);
  EXPECT_EQ(type, 1u);
  const char* name = nullptr;
  // Names go by position from 0, not by key: position 1 is "width", whose key is 2, and 4 is past
  // the last row.
  EXPECT_EQ(owner.table.GetAttributeName(4, &name), qlx::kOutOfRange);
  ASSERT_EQ(owner.table.GetAttributeName(1, &name), qlx::kOk);
  EXPECT_STREQ(name, "width");

  const char* names[] = {"mipmapped", "depth", nullptr};
  // Filled with 7 so that a 0 afterwards shows it was written, for the unknown name and the null
  // one alike.
  int32_t keys[3] = {7, 7, 7};
  ASSERT_EQ(owner.table.FindAttributeKeys(names, 3, keys), qlx::kOk);
  EXPECT_EQ(keys[0], 3);
  EXPECT_EQ(keys[1], 0);
  EXPECT_EQ(keys[2], 0);
  EXPECT_EQ(owner.table.GetAttribute(keys[1], 4, &value), qlx::kAttributeNotFound);

  QLXAttributeTable empty;
  // Null rows are accepted only with a count of 0.
  EXPECT_EQ(empty.Init(nullptr, 2), qlx::kAttributeRowsMissing);
  ASSERT_EQ(empty.Init(nullptr, 0), qlx::kOk);
  EXPECT_EQ(empty.FindAttributeKeys(names, 1, keys), qlx::kNullPointer);
}

}  // namespace
}  // namespace ruvi
