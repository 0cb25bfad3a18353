/*
 * Installs a movie's menus from a field and runs an item's script when it is chosen or its command
 * key is pressed. The parsed table lives in the ScriptRuntime, shared by installing, removal,
 * event handling and the menubar_ functions. `menuOwner` marks the table as installed, and the
 * `menusChanged` callback hears of each installation and removal. Menus and items are numbered
 * from 1, and lookups go through `numbered`.
 */
#include "player/menus/user_menus.h"

#include <utility>

#include "platform/input/system_events.h"
#include "platform/text/text.h"
#include "platform/window/native_menus.h"
#include "player/events/member_scripts.h"
#include "player/members/member_lookup.h"
#include "player/members/member_text.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/script_services.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

void menusChanged(ScriptRuntime& runtime) {
  if (const auto& changed = runtime.engine->callbacks.menusChanged) changed(runtime.menus);
}

// Installing the bar into the native menu layer cannot fail, as that layer keeps nothing.
bool menu_Build(MovieScriptEnv& env, MovieMemberRef field) {
  // Under this flag nothing is built, yet the answer is success, so `menu_InstallFromField`
  // reports no failure.
  if (env.runtime->engineData->flags & kStartNoMenus) return true;
  const std::string text = plr_FieldText(env.vm(), plr_MemberRefToId(env.vm(), field)).value_or("");
  if (text.empty()) return false;
  env.runtime->menus = parseMenuText(text);
  env.runtime->menuOwner = &env;
  menusChanged(*env.runtime);
  return true;
}

// A view of the runtime's own table, so changes made through it last. It must not be kept across
// an installation or removal, which replaces or clears the vector.
std::span<UserMenu> menusOf(VmContext& vm) { return envOf(vm) ? envOf(vm)->runtime->menus : std::span<UserMenu>(); }

template <class T>
T* numbered(std::span<T> all, int number) {
  // Numbers outside 1 to the size, 0 included, give null; number 1 is element 0.
  return number >= 1 && number <= std::ssize(all) ? &all[number - 1] : nullptr;
}

std::span<UserMenuItem> itemsOf(VmContext& vm, int menu) {
  UserMenu* found = numbered(menusOf(vm), menu);
  return found ? found->items : std::span<UserMenuItem>();
}

UserMenuItem* itemOf(VmContext& vm, int menu, int item) { return numbered(itemsOf(vm, menu), item); }

const UserMenuItem* menu_KeyToChoice(const UserMenuTable& menus, const EventRecord& record) {
  if (record.type != EventType::KeyDown || !(record.modifiers & kModifierCommand)) return nullptr;
  for (const UserMenu& menu : menus) {
    for (const UserMenuItem& item : menu.items) {
      // Keys are stored in upper case and lowered here to look up their key code. A disabled item
      // is passed over, so a later enabled one with the same key can still match; otherwise the
      // first match wins.
      if (item.enabled && item.key != 0 && ui_KeyCodeOfChar(txt_ToLowerAscii(item.key)) == record.keyCode) return &item;
    }
  }
  return nullptr;
}

void menu_RunItem(MovieScriptEnv& env, const UserMenuItem& item) {
  if (item.script.empty()) return;
  // The script is compiled afresh for each choice, so text put in by `menubar_SetItemScript` runs
  // the next time. A text that yields no script ends the run quietly.
  const Ref<ScriptBlock> script =
      zvq_CompileText(env.vm(), activeScriptContext(env), std::string(item.script), {CompileKind::Statements});
  if (!script) return;
  evt_SendEventToScript(env.vm(), script.get(), ScriptEvent{});
  zvq_ReleaseScript(script.get());
}

}  // namespace

bool menu_InstallFromField(MovieScriptEnv& env, MovieMemberRef field) {
  // The old menus go first, so they are gone even when the new field is null, has no text or
  // events are off.
  menu_Remove(*env.runtime);
  if (field.isNull() || !env.eventsEnabled || menu_Build(env, field)) return true;
  menu_Remove(*env.runtime);
  return false;
}

void menu_Remove(ScriptRuntime& runtime) {
  // The owner is cleared before the callback runs, so removing twice notifies once, and with
  // nothing installed not at all.
  if (!std::exchange(runtime.menuOwner, nullptr)) return;
  runtime.menus.clear();
  menusChanged(runtime);
}

bool menu_HandleKeyOrChoice(MovieScriptEnv& env, const EventRecord& record) {
  // A menu choice carries the menu number in x and the item number in y. The enabled state is
  // tested only on the key path.
  const UserMenuItem* item = record.type == EventType::MenuChoice
                                 ? numbered(itemsOf(env.vm(), record.point.x), record.point.y)
                                 : menu_KeyToChoice(env.runtime->menus, record);
  if (item) menu_RunItem(env, *item);
  // An item with an empty script still counts as found, so the event is answered as handled.
  return item != nullptr;
}

// Titles, check marks and enabled states are the native menus' (which keep none), so a lookup by name finds nothing.
// The player keeps the scripts, and the enabled states that its command keys obey.
int menubar_GetMenuCount(VmContext& vm) { return static_cast<int>(menusOf(vm).size()); }
// As numbering starts at 1, 0 names no menu.
int menubar_FindMenu(VmContext&, std::string_view) { return 0; }
int menubar_GetItemCount(VmContext& vm, int menu) { return static_cast<int>(itemsOf(vm, menu).size()); }
int menubar_FindItem(VmContext&, int, std::string_view) { return 0; }

std::string menubar_GetMenuTitle(VmContext&, int) { return NativeMenus::title(); }
std::string menubar_GetItemText(VmContext&, int, int) { return NativeMenus::title(); }
void menubar_SetItemText(VmContext&, int, int, std::string_view) {}

std::string menubar_GetItemScript(VmContext& vm, int menu, int item) {
  const UserMenuItem* found = itemOf(vm, menu, item);
  return found ? found->script : "";
}

void menubar_SetItemScript(VmContext& vm, int menu, int item, std::string_view script) {
  if (UserMenuItem* found = itemOf(vm, menu, item)) found->script = script;
}

bool menubar_GetItemCheckMark(VmContext&, int, int) { return NativeMenus::checkMark(); }
void menubar_SetItemCheckMark(VmContext&, int, int, bool) {}
bool menubar_GetItemEnabled(VmContext&, int, int) { return NativeMenus::enabled(); }

// This changes what `menu_KeyToChoice` obeys, while `menubar_GetItemEnabled` answers from
// NativeMenus and does not reflect it.
void menubar_SetItemEnabled(VmContext& vm, int menu, int item, bool enabled) {
  if (UserMenuItem* found = itemOf(vm, menu, item)) found->enabled = enabled;
}

}  // namespace ruvi
