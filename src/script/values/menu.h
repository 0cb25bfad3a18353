// The `menu` and `menuItem` objects that `_menuBar` hands out. They hold only numbers; the player keeps the menus.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

// What `_menuBar` itself answers.
bool menuBarMessage(ScriptCall& call);
// It has every property, since any other name is a menu's title, and none can be set.
ScriptValue menuBarProperty(VmContext& vm, ValueObject& menuBar, Symbol name);

}  // namespace ruvi
