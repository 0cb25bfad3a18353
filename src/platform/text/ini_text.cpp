/*
 * Decodes the bytes to UTF-8, then goes through the text once, line by line, carrying the current
 * section name into each entry. Entries before the first section header get an empty section, and
 * repeated keys are all kept.
 */
#include "platform/text/ini_text.h"

#include <algorithm>

#include "platform/text/encoding.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  return first == text.npos ? std::string_view{} : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Only the marked UTF-16 branches can fail; unmarked bytes that are not valid UTF-8 fall back to
// the system encoding.
std::optional<std::string> decoded(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return txt_ToUtf8(bytes.substr(2), kCodePageUtf16Little, Unconvertible::Fail);
  if (bytes.starts_with("\xFE\xFF")) return txt_ToUtf8(bytes.substr(2), kCodePageUtf16Big, Unconvertible::Fail);
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  return txt_IsValidUtf8(bytes) ? std::string(bytes) : txt_SystemToUtf8(bytes);
}

}  // namespace

std::optional<std::vector<IniEntry>> ini_ReadEntries(std::string_view bytes) {
  const std::optional<std::string> decodedText = decoded(bytes);
  if (!decodedText) return std::nullopt;
  const std::string_view text = *decodedText;
  std::vector<IniEntry> entries;
  std::string section;
  for (size_t start = 0; start <= text.size();) {
    // CR LF yields an extra empty line between its two characters, which is skipped below. On the
    // last line, end is the text's size, so start passes it and the loop stops.
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // A header without its closing bracket leaves the previous section in force.
      if (const size_t close = line.find(']'); close != line.npos) section = trimmed(line.substr(1, close - 1));
      continue;
    }
    // The first separator splits the line, so "a:b=c" gives key "a" and value "b=c".
    const size_t equals = line.find_first_of("=:");
    if (equals == line.npos) continue;
    std::string_view value = line.substr(equals + 1);
    // The value is still untrimmed here, so "k= ;note" has a blank before the semicolon and reads
    // as empty, while "k=x;y ;z" keeps "x;y".
    for (size_t at = value.find(';'); at != value.npos; at = value.find(';', at + 1)) {
      if (at > 0 && (value[at - 1] == ' ' || value[at - 1] == '\t')) {
        value = value.substr(0, at);
        break;
      }
    }
    entries.push_back({section, std::string(trimmed(line.substr(0, equals))), std::string(trimmed(value))});
  }
  return entries;
}

}  // namespace ruvi
