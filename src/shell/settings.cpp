/*
 * Reads the settings file of the bundle into a Settings value. Failure travels in its problem
 * text, which the caller must look at before using the rest. The file is flattened into a map from
 * section and key to value, from which numbers, names and the list of movies are then picked. The
 * bundle folder must be set beforehand, because the settings file and the names in it are looked
 * up there.
 */
#include "shell/settings.h"

#include <algorithm>
#include <map>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/system/user_defaults.h"
#include "platform/text/ini_text.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

// Both limits are in milliseconds.
constexpr int32_t kLongestSleep = 1000;
constexpr int32_t kLongestBackgroundSleep = 5000;

// Section and key names ignore case. A key given again keeps its last value.
class IniFile {
 public:
  explicit IniFile(const std::vector<IniEntry>& entries) {
    for (const IniEntry& entry : entries) values_[{txt_FoldCase(entry.section), txt_FoldCase(entry.key)}] = entry.value;
  }

  // Null means that the key is absent; a key with an empty value gives an empty string. The
  // pointer is good only while this object lives.
  const std::string* find(std::string_view section, std::string_view key) const {
    const auto found = values_.find({txt_FoldCase(section), txt_FoldCase(key)});
    return found == values_.end() ? nullptr : &found->second;
  }
  // Text that is missing or not a number gives `absent`. Clamping comes before the cast, so a huge
  // number cannot overflow: a SleepTime of 2500 gives 1000, and -3 gives 0.
  int32_t number(std::string_view section, std::string_view key, int32_t absent, int32_t most) const {
    const std::string* text = find(section, key);
    const auto value = text ? txt_ParseNumber(*text) : std::nullopt;
    return value ? static_cast<int32_t>(std::clamp<double>(*value, 0, most)) : absent;
  }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

PathRef inBundle(std::string_view name) {
  PathRef path = path_GetBundleFolder();
  path_Combine(path, name);
  return path;
}

}  // namespace

Settings readSettings() {
  if (!file_IsFolder(path_GetBundleFolder()))
    return {.problem = path_ToString(path_GetBundleFolder()) + ": there is no such bundle"};
  // The bundle's own information may name another settings file.
  const PathRef path = inBundle(bundle_GetInfo("ProjectorINIFile").value_or("ruvi.ini"));
  if (!file_Exists(path)) return {.problem = path_ToString(path) + ": there is no settings file"};
  const auto bytes = file_ReadAll(path);
  if (!bytes) return {.problem = path_ToString(path) + ": the settings file cannot be read"};
  const auto entries = ini_ReadEntries(asText(*bytes));
  if (!entries)
    return {.problem = path_ToString(path) + ": the settings file is not UTF-16 as its byte-order mark says"};

  const IniFile file{*entries};
  Settings settings = {
      .sleepTime = file.number("Settings", "SleepTime", 0, kLongestSleep),
      .backgroundSleepTime = file.number("Settings", "BackgroundSleepTime", 0, kLongestBackgroundSleep),
      .fullErrorText = file.number("Ormel", "DisplayFullOrmelErrorText", 1, 1) != 0,
      .loopMovies = file.number("Settings", "Loop", 0, 1) != 0,
  };
  if (const auto* word = file.find("Network", "AnonymousFtpPassword")) settings.anonymousFtpPassword = *word;
  // An empty name counts as none, which leaves trustedCertificates unset.
  if (const auto* name = file.find("Network", "TrustedCertificates"); name && !name->empty()) {
    settings.trustedCertificates = inBundle(*name);
  }
  // Keys count up from 1 and the first gap ends the list: with 1, 2 and 4 given, two movies are
  // played. Their order in the file does not matter.
  while (const std::string* name = file.find("Movies", std::to_string(settings.movies.size() + 1))) {
    settings.movies.push_back(inBundle(*name));
  }
  if (settings.movies.empty()) settings.problem = path_ToString(path) + ": the section [Movies] names no movie";
  return settings;
}

}  // namespace ruvi
