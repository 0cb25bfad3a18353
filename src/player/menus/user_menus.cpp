#include "player/menus/user_menus.h"

#include <algorithm>

#include "platform/input/system_events.h"
#include "platform/text/text.h"
#include "player/events/member_scripts.h"
#include "player/members/member_lookup.h"
#include "player/members/member_text.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/script_services.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

bool showMenus(ScriptRuntime& runtime) {
  const auto& show = runtime.engine->callbacks.showMenus;
  return show && show(runtime.menus);
}

bool menu_Build(MovieScriptEnv& env, MovieMemberRef field) {
  if (env.runtime->engineData->flags & kStartNoMenus) return true;
  const std::string text = plr_FieldText(env.vm(), plr_MemberRefToId(env.vm(), field)).value_or("");
  if (text.empty()) return false;
  env.runtime->menus = parseMenuText(text);
  env.runtime->menuOwner = &env;
  return showMenus(*env.runtime);
}

std::span<UserMenu> menusOf(VmContext& vm) { return envOf(vm) ? envOf(vm)->runtime->menus : std::span<UserMenu>(); }

template <class T>
T* numbered(std::span<T> all, int number) {
  return number >= 1 && number <= std::ssize(all) ? &all[number - 1] : nullptr;
}

std::span<UserMenuItem> itemsOf(VmContext& vm, int menu) {
  UserMenu* found = numbered(menusOf(vm), menu);
  return found ? found->items : std::span<UserMenuItem>();
}

template <class T>
int numberOfTitle(std::span<T> all, std::string_view name) {
  const auto found = std::ranges::find_if(all, [&](const T& entry) {
    std::string_view title = entry.title;
    title.remove_prefix(std::min(title.find_first_not_of(' '), title.size()));
    return txt_EqualNoCase(title.substr(0, title.find_last_not_of(' ') + 1), name);
  });
  return found == all.end() ? 0 : static_cast<int>(found - all.begin()) + 1;
}

template <class T>
T readItem(VmContext& vm, int menu, int item, T UserMenuItem::*field) {
  const UserMenuItem* found = numbered(itemsOf(vm, menu), item);
  return found ? found->*field : T();
}

template <class T>
void changeItem(VmContext& vm, int menu, int item, T UserMenuItem::*field, T value) {
  UserMenuItem* found = numbered(itemsOf(vm, menu), item);
  if (!found) return;
  found->*field = std::move(value);
  showMenus(*envOf(vm)->runtime);
}

const UserMenuItem* menu_KeyToChoice(const UserMenuTable& menus, const EventRecord& record) {
  if (record.type != EventType::KeyDown || !(record.modifiers & kModifierCommand)) return nullptr;
  for (const UserMenu& menu : menus) {
    for (const UserMenuItem& item : menu.items) {
      if (item.enabled && item.key != 0 && ui_KeyCodeOfChar(txt_ToLowerAscii(item.key)) == record.keyCode) return &item;
    }
  }
  return nullptr;
}

void menu_RunItem(MovieScriptEnv& env, const UserMenuItem& item) {
  if (item.script.empty()) return;
  const Ref<ScriptBlock> script =
      zvq_CompileText(env.vm(), activeScriptContext(env), std::string(item.script), {CompileKind::Statements});
  if (!script) return;
  evt_SendEventToScript(env.vm(), script.get(), ScriptEvent{});
  zvq_ReleaseScript(script.get());
}

}  // namespace

bool menu_InstallFromField(MovieScriptEnv& env, MovieMemberRef field) {
  menu_Remove(*env.runtime);
  if (field.isNull() || !env.eventsEnabled || menu_Build(env, field)) return true;
  menu_Remove(*env.runtime);
  return false;
}

void menu_Remove(ScriptRuntime& runtime) {
  if (!std::exchange(runtime.menuOwner, nullptr)) return;
  runtime.menus.clear();
  showMenus(runtime);
}

bool menu_HandleKeyOrChoice(MovieScriptEnv& env, const EventRecord& record) {
  const UserMenuItem* item = record.type == EventType::MenuChoice
                                 ? numbered(itemsOf(env.vm(), record.point.x), record.point.y)
                                 : menu_KeyToChoice(env.runtime->menus, record);
  if (item) menu_RunItem(env, *item);
  return item != nullptr;
}

int menubar_GetMenuCount(VmContext& vm) { return static_cast<int>(menusOf(vm).size()); }
int menubar_FindMenu(VmContext& vm, std::string_view title) { return numberOfTitle(menusOf(vm), title); }
int menubar_GetItemCount(VmContext& vm, int menu) { return static_cast<int>(itemsOf(vm, menu).size()); }
int menubar_FindItem(VmContext& vm, int menu, std::string_view text) { return numberOfTitle(itemsOf(vm, menu), text); }

std::string menubar_GetMenuTitle(VmContext& vm, int menu) {
  const UserMenu* found = numbered(menusOf(vm), menu);
  return found ? found->title : "";
}

std::string menubar_GetItemText(VmContext& vm, int menu, int item) {
  return readItem(vm, menu, item, &UserMenuItem::title);
}

void menubar_SetItemText(VmContext& vm, int menu, int item, std::string_view text) {
  changeItem(vm, menu, item, &UserMenuItem::title, std::string(text));
}

std::string menubar_GetItemScript(VmContext& vm, int menu, int item) {
  return readItem(vm, menu, item, &UserMenuItem::script);
}

void menubar_SetItemScript(VmContext& vm, int menu, int item, std::string_view script) {
  changeItem(vm, menu, item, &UserMenuItem::script, std::string(script));
}

bool menubar_GetItemCheckMark(VmContext& vm, int menu, int item) {
  return readItem(vm, menu, item, &UserMenuItem::checked);
}

void menubar_SetItemCheckMark(VmContext& vm, int menu, int item, bool checked) {
  changeItem(vm, menu, item, &UserMenuItem::checked, checked);
}

bool menubar_GetItemEnabled(VmContext& vm, int menu, int item) {
  return readItem(vm, menu, item, &UserMenuItem::enabled);
}

void menubar_SetItemEnabled(VmContext& vm, int menu, int item, bool enabled) {
  changeItem(vm, menu, item, &UserMenuItem::enabled, enabled);
}

}  // namespace ruvi
