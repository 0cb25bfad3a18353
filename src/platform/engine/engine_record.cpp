/*
 * Answers queries about the running engine from constants, folder and language lookups, and the
 * host. The run mode is asked of the host's callback on each request: one function hands it out as
 * text, the other sorts it into a RunMode.
 */
#include "platform/engine/engine_record.h"

#include "platform/files/folders.h"
#include "platform/system/system_info.h"
#include "platform/text/text.h"

namespace ruvi {

ZunResult shell_GetEnvironmentString(const EngineRecord& engine, EnvironmentString which, std::string& text) {
  // Cleared before anything can fail, so every error return leaves the text empty.
  text.clear();
  switch (which) {
    case EnvironmentString::RunMode:
      if (!engine.callbacks.runMode) return kErrInternal;
      text = engine.callbacks.runMode();
      return kOk;
    case EnvironmentString::ApplicationFolder: text = path_ToString(path_GetBundleFolder()); return kOk;
    case EnvironmentString::ProductName: text = kProductName; return kOk;
    case EnvironmentString::Version: text = kProductVersion; return kOk;
    case EnvironmentString::Build: text = kBuildNumber; return kOk;
    case EnvironmentString::EngineLanguage: text = txt_GetLanguageName(Language::English); return kOk;
    case EnvironmentString::SystemLanguage: text = txt_GetLanguageName(txt_GetSystemLanguage()); return kOk;
    case EnvironmentString::DataFolder: {
      // A folder is named with its closing separator, as the player names a movie's folder, so that a script that
      // adds a file's name to it names a file inside it.
      const PathRef folder = path_GetAppFolder(AppFolder::Data);
      text = path_ToString(folder);
      // Tested before the separator is added, since an empty path would otherwise turn into a lone
      // separator.
      if (text.empty()) return kErrBadParam;
      if (const char separator = path_Separator(folder.style); !text.ends_with(separator)) text += separator;
      return kOk;
    }
  }
  // Reached by a number that is no enumerator, such as 2 or 3 cast to the enum.
  return kErrBadIndex;
}

RunMode shell_GetRunMode(const EngineRecord& engine) {
  // Without a callback the name is empty and matches none of the three, which gives Other, as an
  // unknown name does.
  const std::string name = engine.callbacks.runMode ? engine.callbacks.runMode() : "";
  if (txt_EqualNoCaseAscii(name, "Projector")) return RunMode::Projector;
  if (txt_EqualNoCaseAscii(name, "Plugin")) return RunMode::Plugin;
  return txt_EqualNoCaseAscii(name, "Author") ? RunMode::Author : RunMode::Other;
}

}  // namespace ruvi
