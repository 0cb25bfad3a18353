#include "shell/settings.h"

#include <ini.h>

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
  explicit IniFile(const std::string& text) { ini_parse_string(text.c_str(), &store, this); }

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
  static int store(void* file, const char* section, const char* key, const char* value) {
    static_cast<IniFile*>(file)->values_[{txt_FoldCase(section), txt_FoldCase(key)}] = value;
    return 1;
  }

  std::map<std::pair<std::string, std::string>, std::string> values_;
};

// A settings file as an editor saves it: UTF-8, or UTF-16 in either order after its byte-order mark. A key's line
// may be indented, as a hand-written list often is, where the parser would take it for the value before continued.
std::optional<std::string> settingsText(std::string_view bytes) {
  std::optional<std::string> text;
  if (bytes.starts_with("\xFF\xFE")) {
    text = txt_ToUtf8(bytes.substr(2), kCodePageUtf16Little, Unconvertible::Fail);
  } else if (bytes.starts_with("\xFE\xFF")) {
    text = txt_ToUtf8(bytes.substr(2), kCodePageUtf16Big, Unconvertible::Fail);
  } else {
    text = std::string(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
  }
  if (!text) return std::nullopt;
  std::string lines;
  for (size_t start = 0; start < text->size();) {
    const size_t end = std::min(text->find('\n', start), text->size());
    const size_t first = std::min(text->find_first_not_of(" \t", start), end);
    lines.append(*text, first, end - first).push_back('\n');
    start = end + 1;
  }
  return lines;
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
