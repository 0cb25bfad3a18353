// What lists, colours, timeouts, streams and menus need of the player.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "graphics/color/color_record.h"
#include "interfaces/script_value.h"

namespace ruvi {

class ListObject;
class ScriptBlock;

constexpr int kNoSpriteKey = -1;

// Each tells the sprite that owns the list, if one does. The second answers that sprite's key, or kNoSpriteKey.
void plr_SpriteListChanged(VmContext& vm, ListObject& list);
int plr_FilterListChanged(VmContext& vm, ListObject& list);
// Adds the stage's window to the list or removes it, as the movie's `scriptExecutionStyle` says.
void plr_SyncWindowList(VmContext& vm, ListObject& list);

// Converts through the current movie's palette when the kind differs.
void val_ConvertColorKind(VmContext& vm, ColorRecord& color, ColorKind kind);

int plr_ScriptExecutionStyle(VmContext& vm);
// The script of the member with that name, else of the one that the word (castLib << 16 | member) numbers; or null.
ScriptBlock* plr_FindScriptByMember(VmContext& vm, std::string_view name, int32_t memberWord);

// Null without a movie.
ListObject* vm_GetTimeoutList(VmContext& vm);
int32_t vm_Milliseconds(VmContext& vm);
// What a built-in of that name answers without arguments.
ScriptValue plr_TopLevelObject(VmContext& vm, Symbol name);

// Menus and items count from 1. A number out of range reads as 0 or empty and ignores writes; a search gives 0 for
// none.
int menubar_GetMenuCount(VmContext& vm);
int menubar_FindMenu(VmContext& vm, std::string_view title);
std::string menubar_GetMenuTitle(VmContext& vm, int menu);
int menubar_GetItemCount(VmContext& vm, int menu);
int menubar_FindItem(VmContext& vm, int menu, std::string_view text);
std::string menubar_GetItemText(VmContext& vm, int menu, int item);
void menubar_SetItemText(VmContext& vm, int menu, int item, std::string_view text);
std::string menubar_GetItemScript(VmContext& vm, int menu, int item);
void menubar_SetItemScript(VmContext& vm, int menu, int item, std::string_view script);
bool menubar_GetItemCheckMark(VmContext& vm, int menu, int item);
void menubar_SetItemCheckMark(VmContext& vm, int menu, int item, bool checked);
bool menubar_GetItemEnabled(VmContext& vm, int menu, int item);
void menubar_SetItemEnabled(VmContext& vm, int menu, int item, bool enabled);

}  // namespace ruvi
