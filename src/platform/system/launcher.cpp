#include "platform/system/launcher.h"

#include <glib.h>

namespace ruvi {

bool ui_LaunchApplication(const std::string& application, const std::string& document) {
  if (application.empty() && document.empty()) return false;
  std::string program = application.empty() ? "xdg-open" : application;
  std::string argument = document.starts_with('-') ? "./" + document : document;
  char* arguments[] = {program.data(), argument.empty() ? nullptr : argument.data(), nullptr};
  return g_spawn_async(nullptr, arguments, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace ruvi
