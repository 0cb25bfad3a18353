/*
 * Finds texts built into the program, whole files by name and strings by number. The strings come
 * from one of those files, parsed at the first request and kept from then on. An absent file or
 * number gives empty text.
 */
#include "platform/resources/resources.h"

#include <charconv>
#include <unordered_map>

namespace ruvi {
namespace {

struct ResourceFile {
  std::string_view name;
  std::string_view contents;
};

constexpr ResourceFile kFiles[] = {
#include "resource_files.inc"
};

std::string unescaped(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool escape = text[i] == '\\' && i + 1 < text.size();
    const char c = text[escape ? ++i : i];
    // An unknown escape yields its second character, so two backslashes give one; a lone backslash
    // at the end stays.
    plain += !escape ? c : c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return plain;
}

std::unordered_map<int32_t, std::string> parseStringTable(std::string_view text) {
  std::unordered_map<int32_t, std::string> table;
  while (!text.empty()) {
    const std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    int32_t id = 0;
    const auto [end, error] = std::from_chars(line.begin(), line.end(), id);
    // The one character after the number is dropped, whatever it is; a number that appears twice
    // keeps its last text.
    if (error == std::errc() && end != line.end()) table[id] = unescaped({end + 1, line.end()});
  }
  return table;
}

}  // namespace

std::string_view res_File(std::string_view name) {
  for (const ResourceFile& file : kFiles) {
    if (file.name == name) return file.contents;
  }
  return {};
}

const std::string& res_GetString(int32_t id) {
  static const auto table = parseStringTable(res_File("strings.txt"));
  static const std::string none;
  const auto found = table.find(id);
  return found == table.end() ? none : found->second;
}

std::string res_FormatString(int32_t id, std::string_view argument) {
  std::string text = res_GetString(id);
  // The argument goes in as it is, and a "%s" within it stays.
  if (const size_t at = text.find("%s"); at != text.npos) text.replace(at, 2, argument);
  return text;
}

}  // namespace ruvi
