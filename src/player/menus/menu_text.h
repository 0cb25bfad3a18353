// The text of a field that `installMenu` makes menus of:
//
//   menu: File
//   Open/O | go to frame "open"
//   (-
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruvi {

struct UserMenuItem {
  std::string title;
  std::string script;
  char key = 0;       // in upper case; with the command key it chooses the item
  uint8_t style = 0;  // from bit 0: bold, italic, underline, outline, shadow
  bool enabled = true;
  bool checked = false;
  bool separator = false;
};

struct UserMenu {
  std::string title;
  std::vector<UserMenuItem> items;
};

using UserMenuTable = std::vector<UserMenu>;

// A text without any menu line gives one blank menu.
UserMenuTable parseMenuText(std::string_view text);

}  // namespace ruvi
