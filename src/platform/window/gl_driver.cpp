// The GL driver's modules stay loaded until the process ends, so that the leak checker of a sanitizer build can tell
// the driver's own allocations, which it never frees, from the player's (see leak_suppressions.cpp).
#include "platform/window/gl_driver.h"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <string_view>

namespace ruvi {
namespace {

// The modules of Mesa's drivers and of the GL and EGL dispatch libraries in front of them.
constexpr std::array<std::string_view, 8> kDriverModules = {"libGL",    "libEGL",  "libGLES", "libGLX",
                                                            "libglapi", "_dri.so", "gallium", "libLLVM"};

bool isDriverModule(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  for (const std::string_view part : kDriverModules) {
    if (name.find(part) != std::string_view::npos) return true;
  }
  return false;
}

int pinModule(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name && *info->dlpi_name && isDriverModule(info->dlpi_name)) {
    // Taking one more reference that is never given back, and asking that the module never be unloaded.
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}

}  // namespace

void gl_KeepDriverLoaded() { dl_iterate_phdr(&pinModule, nullptr); }

}  // namespace ruvi
