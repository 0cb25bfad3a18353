#include "platform/window/gl_driver.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <array>
#include <string_view>
#include <utility>

namespace ruvi {
namespace {

// The GL driver's modules stay loaded until the process ends, so that the leak checker of a sanitizer build can tell
// the driver's own allocations, which it never frees, from the player's (see leak_suppressions.cpp). These are the
// modules of Mesa's drivers and of the GL and EGL dispatch libraries in front of them.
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

constexpr int kLoaded = 1;

// The loading runs on a thread of SDL's, whose per-thread storage (the text of SDL's last error) SDL frees as it ends.
// A process that ends without closing the display still waits for it, so that the driver is never half loaded as the
// libraries' destructors run.
struct Loading {
  SDL_Thread* thread = nullptr;
  // Answers whether the driver was loaded.
  bool wait() {
    if (!thread) return false;
    int status = 0;
    SDL_WaitThread(std::exchange(thread, nullptr), &status);
    return status == kLoaded;
  }
  ~Loading() { wait(); }
};

Loading loading;
bool loaded = false;  // a reference on the driver that the display holds until it closes

int loadDriver(void*) {
  if (SDL_GL_LoadLibrary(nullptr) != 0) return 0;
  gl_KeepDriverLoaded();
  return kLoaded;
}

}  // namespace

void gl_AskForOpenGlEs11() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

void gl_StartLoadingDriver() {
  if (loading.thread || loaded) return;
  gl_AskForOpenGlEs11();
  loading.thread = SDL_CreateThread(&loadDriver, "GL driver", nullptr);
}

void gl_WaitForDriver() {
  if (loading.wait()) loaded = true;
}

void gl_ReleaseDriver() {
  gl_WaitForDriver();
  if (std::exchange(loaded, false)) SDL_GL_UnloadLibrary();
}

void gl_KeepDriverLoaded() { dl_iterate_phdr(&pinModule, nullptr); }

}  // namespace ruvi
