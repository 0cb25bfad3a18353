// Modules of the player: shared objects installed beside the program that hold what only some movies need, each
// opened on first use so that a movie that never needs one never loads the libraries it links.
#pragma once

#include <string>
#include <string_view>

namespace ruvi {

// A module's entry point, or why there is none.
struct ModuleEntry {
  void* entry = nullptr;
  std::string error;  // when `entry` is null, a clause such as "the module ... cannot be loaded: ..."
};

// Opens FILE from the program's own folder, or failing that from the library search path, and finds its function
// ENTRY. A module once opened stays loaded until the process ends.
ModuleEntry sys_OpenModule(std::string_view file, const char* entry);

}  // namespace ruvi
