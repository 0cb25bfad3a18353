// The text in which a script module lists its methods, one to a line:
//
//   plix Name
//   new object me, string path     a method of instances; a name may follow each type
//   + version object me            may also be sent to the module itself
//   * beepTwice integer, *         a global handler, with any further arguments
//   / on secret object me          left out of the text that scripts see
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interfaces/symbol.h"
#include "script/core/script_error.h"

namespace ruvi {

struct ModuleMethod {
  int32_t index = 0;  // among the method lines
  bool onModule = false;
  bool global = false;
  std::vector<Symbol> argumentTypes{};
};

struct MessageTable {
  std::string name;
  std::string shownText;
  std::unordered_map<Symbol, ModuleMethod> methods;
  std::optional<ScriptError> error;  // the methods before the faulty line are kept

  const ModuleMethod* find(Symbol method) const;
};

MessageTable plix_ParseMsgTable(std::string_view text);

}  // namespace ruvi
