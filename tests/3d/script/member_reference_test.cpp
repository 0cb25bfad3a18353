// The member that a stored text names, read without evaluating anything of it.
#include <gtest/gtest.h>

#include "3d/script/support/member_reference.h"

namespace ruvi {
namespace {

// Each text is parsed and all four parts of the result are compared, so a number must not also
// come back as a name, nor a cast's number as its name.
TEST(MemberReferenceText, NamesMembersByNumberOrNameInACast) {
  struct Case {
    std::string_view text;
    std::optional<int64_t> number;
    std::string_view name;
    std::optional<int64_t> cast;
    std::string_view castName;
  };
  // The comma inside the quotes of "a, b" does not start a cast, and "members" is a name although
  // it begins with the word member.
  const Case cases[] = {
      {"member(3)", 3, "", std::nullopt, ""},
      {" Member( 3 , 1 ) ", 3, "", 1, ""},
      {"member(\"wood\", \"casts\")", std::nullopt, "wood", std::nullopt, "casts"},
      {"member(\"a, b\")", std::nullopt, "a, b", std::nullopt, ""},
      {"member 12", 12, "", std::nullopt, ""},
      {"wood", std::nullopt, "wood", std::nullopt, ""},
      {"members", std::nullopt, "members", std::nullopt, ""},
  };
  for (const Case& test : cases) {
    const auto reference = ParseMemberReference(test.text);
    // Stops the test here on a refusal, since the lines below dereference the result.
    ASSERT_TRUE(reference) << test.text;
    EXPECT_EQ(reference->number, test.number) << test.text;
    EXPECT_EQ(reference->name, test.name) << test.text;
    EXPECT_EQ(reference->castNumber, test.cast) << test.text;
    EXPECT_EQ(reference->castName, test.castName) << test.text;
  }
}

TEST(MemberReferenceText, NamesNothingOfAnotherForm) {
  // 99999999999 would fit the int64_t that holds a number, yet is refused like 0 and -1.
  for (const std::string_view text : {"", "member(3", "member(0)", "member(1, 2, 3)", "member(\"a\"\"b\")",
                                      "member(quit())", "member(3 + 4)", "member(-1)", "member(99999999999)"}) {
    EXPECT_FALSE(ParseMemberReference(text)) << text;
  }
}

}  // namespace
}  // namespace ruvi
