// The member that a stored text names, such as a 3D member's texture member: `member(3)`, `member(3, 1)`,
// `member("wood")`, `member("wood", "casts")`, or a name alone. Nothing of the text is evaluated; a text of another
// form names nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruvi {

struct MemberReferenceText {
  // The member by number, or else by name; its cast likewise, or the movie's search when neither is given.
  std::optional<int64_t> number;
  std::string name;
  std::optional<int64_t> castNumber;
  std::string castName;
};

std::optional<MemberReferenceText> ParseMemberReference(std::string_view text);

}  // namespace ruvi
