#include "platform/engine/engine_record.h"

#include "platform/files/folders.h"
#include "platform/system/system_info.h"
#include "platform/text/text.h"

namespace ruvi {

ZunResult shell_GetEnvironmentString(const EngineRecord& engine, EnvironmentString which, std::string& text) {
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
    case EnvironmentString::DataFolder:
      text = path_ToString(path_GetAppFolder(AppFolder::Data));
      return text.empty() ? kErrBadParam : kOk;
  }
  return kErrBadIndex;
}

RunMode shell_GetRunMode(const EngineRecord& engine) {
  const std::string name = engine.callbacks.runMode ? engine.callbacks.runMode() : "";
  if (txt_EqualNoCaseAscii(name, "Projector")) return RunMode::Projector;
  if (txt_EqualNoCaseAscii(name, "Plugin")) return RunMode::Plugin;
  return txt_EqualNoCaseAscii(name, "Author") ? RunMode::Author : RunMode::Other;
}

}  // namespace ruvi
