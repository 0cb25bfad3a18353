#include "shell/settings.h"

#include <algorithm>
#include <map>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/system/user_defaults.h"
#include "platform/text/encoding.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr int32_t kLongestSleep = 1000;
constexpr int32_t kLongestBackgroundSleep = 5000;

// Section and key names ignore case.
class IniFile {
 public:
  // Lines of "[section]" and "key = value", of any length and indented or not; a line that starts with ";" or "#"
  // is a comment, as is the rest of a line from a ";" after a blank. A key given again keeps its last value.
  explicit IniFile(std::string_view text) {
    std::string section;
    for (size_t start = 0; start <= text.size();) {
      const size_t end = std::min(text.find('\n', start), text.size());
      const std::string_view line = trimmed(text.substr(start, end - start));
      start = end + 1;
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      if (line[0] == '[') {
        if (const size_t close = line.find(']'); close != line.npos)
          section = txt_FoldCase(trimmed(line.substr(1, close - 1)));
        continue;
      }
      const size_t equals = line.find_first_of("=:");
      if (equals == line.npos) continue;
      std::string_view value = line.substr(equals + 1);
      for (size_t at = value.find(';'); at != value.npos; at = value.find(';', at + 1)) {
        if (at > 0 && (value[at - 1] == ' ' || value[at - 1] == '\t')) {
          value = value.substr(0, at);
          break;
        }
      }
      values_[{section, txt_FoldCase(trimmed(line.substr(0, equals)))}] = trimmed(value);
    }
  }

  const std::string* find(std::string_view section, std::string_view key) const {
    const auto found = values_.find({txt_FoldCase(section), txt_FoldCase(key)});
    return found == values_.end() ? nullptr : &found->second;
  }
  int32_t number(std::string_view section, std::string_view key, int32_t absent, int32_t most) const {
    const std::string* text = find(section, key);
    const auto value = text ? txt_ParseNumber(*text) : std::nullopt;
    return value ? static_cast<int32_t>(std::clamp<double>(*value, 0, most)) : absent;
  }

 private:
  static std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    return first == text.npos ? std::string_view{} : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
  }

  std::map<std::pair<std::string, std::string>, std::string> values_;
};

// A settings file as an editor saves it: UTF-8, or UTF-16 in either order after its byte-order mark.
std::optional<std::string> settingsText(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return txt_ToUtf8(bytes.substr(2), kCodePageUtf16Little, Unconvertible::Fail);
  if (bytes.starts_with("\xFE\xFF")) return txt_ToUtf8(bytes.substr(2), kCodePageUtf16Big, Unconvertible::Fail);
  return std::string(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
}

PathRef inBundle(std::string_view name) {
  PathRef path = path_GetBundleFolder();
  path_Combine(path, name);
  return path;
}

}  // namespace

Settings readSettings() {
  if (!file_IsFolder(path_GetBundleFolder()))
    return {.problem = path_ToString(path_GetBundleFolder()) + ": there is no such bundle"};
  const PathRef path = inBundle(bundle_GetInfo("ProjectorINIFile").value_or("ruvi.ini"));
  if (!file_Exists(path)) return {.problem = path_ToString(path) + ": there is no settings file"};
  const auto bytes = file_ReadAll(path);
  if (!bytes) return {.problem = path_ToString(path) + ": the settings file cannot be read"};
  const auto text = settingsText(asText(*bytes));
  if (!text) return {.problem = path_ToString(path) + ": the settings file is not UTF-16 as its byte-order mark says"};

  const IniFile file{*text};
  Settings settings = {
      .sleepTime = file.number("Settings", "SleepTime", 0, kLongestSleep),
      .backgroundSleepTime = file.number("Settings", "BackgroundSleepTime", 0, kLongestBackgroundSleep),
      .fullErrorText = file.number("Ormel", "DisplayFullOrmelErrorText", 1, 1) != 0,
      .loopMovies = file.number("Settings", "Loop", 0, 1) != 0,
  };
  if (const auto* word = file.find("Network", "AnonymousFtpPassword")) settings.anonymousFtpPassword = *word;
  if (const auto* name = file.find("Network", "TrustedCertificates"); name && !name->empty()) {
    settings.trustedCertificates = inBundle(*name);
  }
  while (const std::string* name = file.find("Movies", std::to_string(settings.movies.size() + 1))) {
    settings.movies.push_back(inBundle(*name));
  }
  if (settings.movies.empty()) settings.problem = path_ToString(path) + ": the section [Movies] names no movie";
  return settings;
}

}  // namespace ruvi
