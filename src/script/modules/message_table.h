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

#include "interfaces/script_value.h"
#include "interfaces/symbol.h"
#include "script/core/script_error.h"

namespace ruvi {

// What a call must give as one argument: a value of the tag that its type word names, or any value.
struct ArgumentCheck {
  ValueTag tag = ValueTag::None;  // None takes any value
  ScriptError error = ScriptError::WrongType;
};

struct ModuleMethod {
  Symbol name = kNoSymbol;
  int32_t index = 0;  // among the method lines
  bool onModule = false;
  bool global = false;
  std::vector<ArgumentCheck> arguments{};  // those declared before a `*`
  bool takesMore = false;                  // a `*` lets any further arguments follow
  // What a call tests, worked out once: one past the last argument with a type, and whether the first one's type is
  // other than object, the first being the receiver, which is an object in most calls and then passes.
  uint32_t typedEnd = 0;
  bool typedReceiver = false;
};

struct MessageTable {
  std::string name;
  std::string shownText;
  std::vector<ModuleMethod> methods;            // a later line of a name takes the place of the earlier one
  std::unordered_map<Symbol, uint32_t> places;  // of the methods by their names
  std::optional<ScriptError> error;             // the methods before the faulty line are kept

  const ModuleMethod* find(Symbol method) const;
  // The same for a caller that keeps `hint`, the place where it last found a method: asked for that one again, as a
  // loop asks, it answers without a search.
  const ModuleMethod* find(Symbol method, uint32_t& hint) const {
    if (hint < methods.size() && methods[hint].name == method) [[likely]]
      return &methods[hint];
    const auto found = places.find(method);
    if (found == places.end()) return nullptr;
    hint = found->second;
    return &methods[hint];
  }
};

MessageTable plix_ParseMsgTable(std::string_view text);

}  // namespace ruvi
