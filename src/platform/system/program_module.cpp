#include "platform/system/program_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <vector>

namespace ruvi {
namespace {

// The folder of the running program, with its final slash; empty when the system does not say.
std::string programFolder() {
  std::array<char, PATH_MAX> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return "";
  const std::string_view program(path.data(), static_cast<size_t>(length));
  return std::string(program.substr(0, program.rfind('/') + 1));
}

// The folders, each with its final slash, in which the loader looks for the libraries the program needs: its own
// search path, the environment's and the system's. They are asked for, since the loader would search them for a
// plain name only on behalf of its caller, which a sanitizer's wrapper of dlopen replaces.
std::vector<std::string> librarySearchPath() {
  std::vector<std::string> folders;
  void* program = dlopen(nullptr, RTLD_NOW);
  Dl_serinfo size{};
  if (program && dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
    std::vector<std::byte> buffer(size.dls_size);  // the list, then the texts it points to
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *info = size;
    if (dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i) folders.push_back(std::string(info->dls_serpath[i].dls_name) + "/");
    }
  }
  if (program) dlclose(program);
  return folders;
}

}  // namespace

ModuleEntry sys_OpenModule(std::string_view file, const char* entry) {
  const std::string name(file);
  // Installed, the modules lie beside the program; the other programs of the build find them through their search
  // path.
  std::string path = programFolder() + name;
  if (access(path.c_str(), F_OK) != 0) {
    path = name;
    for (const std::string& folder : librarySearchPath()) {
      if (access((folder + name).c_str(), F_OK) == 0) {
        path = folder + name;
        break;
      }
    }
  }
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return {nullptr, "the module " + name + " cannot be loaded: " + dlerror()};
  void* found = dlsym(library, entry);
  if (!found) return {nullptr, "the module " + name + " has no entry point " + entry};
  return {found, ""};
}

}  // namespace ruvi
