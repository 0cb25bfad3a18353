// The native menu layer: the menu bar that a movie's menus would join. The desktop gives the player no menu bar of
// its own, so this layer keeps no menus: every title reads empty, check marks and enabled states read off, and
// writing a title, a check mark or an enabled state changes nothing. The player keeps its own table of the menus a
// movie installs (their scripts and command keys), and reads through here what a native menu would hold.
#pragma once

#include <string>

namespace ruvi {

struct NativeMenus {
  static std::string title() { return {}; }
  static bool checkMark() { return false; }
  static bool enabled() { return false; }
};

}  // namespace ruvi
