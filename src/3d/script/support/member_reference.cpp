/*
 * Parses a stored member reference by hand, without running it as script. ParseMemberReference
 * trims the text, takes it whole as a name unless it begins with the word member, and otherwise
 * reads one or two arguments through readArgument. A malformed argument makes the whole parse
 * answer nothing, never a half-filled reference.
 */
#include "3d/script/support/member_reference.h"

#include <cctype>
#include <charconv>

namespace ruvi {
namespace {

constexpr std::string_view kMember = "member";
constexpr int64_t kLargestNumber = 1 << 24;

// The casts matter: std::isspace is undefined for a negative char, which bytes above 127 can be.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The word has to be given in lower case, as only the text is lowered. A letter or digit right
// after it makes another word, so "Member(3)" matches and "members" does not.
bool startsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return text.size() == word.size() || !std::isalnum(static_cast<unsigned char>(text[word.size()]));
}

// One argument: a positive number, or a text in double quotes without quotes inside.
bool readArgument(std::string_view text, std::optional<int64_t>& number, std::string& name) {
  text = trimmed(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    const std::string_view inner = text.substr(1, text.size() - 2);
    if (inner.find('"') != std::string_view::npos) return false;
    name = inner;
    return true;
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text, so "3x" is refused, as are 0 and anything above
  // 16777216.
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kLargestNumber) return false;
  number = value;
  return true;
}

}  // namespace

std::optional<MemberReferenceText> ParseMemberReference(std::string_view text) {
  text = trimmed(text);
  MemberReferenceText reference;
  if (text.empty()) return std::nullopt;
  // The text is taken as it stands, so quotes around a lone name would become part of it.
  if (!startsWithWord(text, kMember)) {
    reference.name = text;
    return reference;
  }
  std::string_view rest = trimmed(text.substr(kMember.size()));
  if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') {
    // `member 3` or `member "wood"`.
    if (!readArgument(rest, reference.number, reference.name)) return std::nullopt;
    return reference;
  }
  rest = rest.substr(1, rest.size() - 2);
  // The comma that separates the two arguments lies outside quotes.
  size_t comma = std::string_view::npos;
  bool quoted = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '"') quoted = !quoted;
    if (rest[i] == ',' && !quoted) {
      // A second comma outside quotes means a third argument, which no form has.
      if (comma != std::string_view::npos) return std::nullopt;
      comma = i;
    }
  }
  // Without a comma, substr takes everything. For member(3, 1) the comma is at 1, giving number 3
  // and cast number 1.
  if (!readArgument(rest.substr(0, comma), reference.number, reference.name)) return std::nullopt;
  if (comma != std::string_view::npos &&
      !readArgument(rest.substr(comma + 1), reference.castNumber, reference.castName)) {
    return std::nullopt;
  }
  return reference;
}

}  // namespace ruvi
