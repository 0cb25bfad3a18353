/*
 * Lets scripts reach the menus by number or by name. A key given to the menu bar becomes a menu
 * object, a key given to that becomes an item object, and the item's properties go through a table
 * to the menubar functions. The objects store numbers alone and ask the menubar functions again on
 * each access, so an object kept by a script refers to whatever has its number at that moment. A
 * key that matches nothing still yields an object, with the number 0.
 */
#include "script/values/menu.h"

#include "script/values/class_support.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

// A number of 0 names nothing.
struct ItemAddress {
  int menu;
  int item;
};

template <auto get>
ScriptValue getText(VmContext& vm, ItemAddress& at) {
  // Item 0 reads as void without asking the menu bar. The flag getter and both setters have no
  // such check and pass the 0 on.
  return at.item ? ScriptValue(get(vm, at.menu, at.item)) : kVoid;
}

template <auto set>
void setText(VmContext& vm, ItemAddress& at, const ScriptValue& value) {
  // A value that fails the string check leaves the text as it was.
  if (val_CheckString(vm, value)) set(vm, at.menu, at.item, value.text());
}

template <auto get>
ScriptValue getFlag(VmContext& vm, ItemAddress& at) {
  return get(vm, at.menu, at.item);
}

template <auto set>
void setFlag(VmContext& vm, ItemAddress& at, const ScriptValue& value) {
  // Any number but 0 switches the flag on, so -1 does as well as 1.
  if (const auto flag = val_ToIntegerOrError(vm, value)) set(vm, at.menu, at.item, *flag != 0);
}

constexpr PropertyRow<ItemAddress> kItemProperties[] = {
    {sym::name, getText<menubar_GetItemText>, setText<menubar_SetItemText>},
    {sym::script, getText<menubar_GetItemScript>, setText<menubar_SetItemScript>},
    {sym::checkMark, getFlag<menubar_GetItemCheckMark>, setFlag<menubar_SetItemCheckMark>},
    {sym::enabled, getFlag<menubar_GetItemEnabled>, setFlag<menubar_SetItemEnabled>},
};

// The number that a key names among `count` entries. A number out of range gives 0, an unknown name an error.
template <typename Find>
int numberOfKey(VmContext& vm, const ScriptValue& key, int count, Find find, ScriptError notFound) {
  if (!key.isString() && !key.isSymbol()) {
    const int64_t number = val_ToIntegerOrError(vm, key).value_or(0);
    // With 5 entries, 5 gives 5, while 0 and 6 both give 0 without an error from here. The range
    // check comes before the cast, so a large 64-bit number can't be cut down to a valid one.
    return number >= 1 && number <= count ? static_cast<int>(number) : 0;
  }
  const int number = find(key.isString() ? key.text() : sym_GetName(key.symbol()));
  // The error is set, but 0 is still returned, and the callers build their object from it all the
  // same.
  if (number == 0) zvq_SetError(vm, notFound, key);
  return number;
}

// `menu.item.count` and `_menuBar.menu.count` count the property that answers the object itself.
bool countsItself(ScriptCall& call, Symbol self) {
  return call.message == sym::count && call.count() == 2 && call.value(2).isSymbol() && call.value(2).symbol() == self;
}

class MenuItemObject final : public ValueObject {
 public:
  explicit MenuItemObject(ItemAddress address) : address_(address) {}

  Symbol ilk(VmContext&) const override { return sym::menuItem; }

  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    return readProperty(kItemProperties, address_, vm, name, out);
  }

  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override {
    return writeProperty(kItemProperties, address_, vm, name, value);
  }

  void writeText(VmContext& vm, std::string& out) const override {
    appendFormatted(vm, out, "<menuItem %d %d %ld %lx>", address_.menu, address_.item, refCount(), serial());
  }

 private:
  ItemAddress address_;
};

class MenuObject final : public ValueObject {
 public:
  explicit MenuObject(int number) : number_(number) {}

  Symbol ilk(VmContext&) const override { return sym::menu; }

  bool handleMessage(ScriptCall& call) override {
    if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
    if (countsItself(call, sym::item)) return call.answer(menubar_GetItemCount(call.vm, number_));
    // This goes straight to itemOf, so a string key can find an item titled "name" or "count",
    // which as a property would give the menu's own answer.
    return call.message == sym::getAt && call.answer(itemOf(call.vm, call.value(2)));
  }

  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    // Each name counts as present: one that read() does not know is taken as the text of an item,
    // and itemOf sets the error if there is none.
    out = read(vm, name);
    return true;
  }

  bool setProperty(VmContext& vm, Symbol name, const ScriptValue&) override {
    zvq_SetError(vm, ScriptError::CannotSetProperty, name);
    return true;
  }

  void writeText(VmContext& vm, std::string& out) const override {
    appendFormatted(vm, out, "<menu %d %ld %lx>", number_, refCount(), serial());
  }

 private:
  ScriptValue read(VmContext& vm, Symbol name) {
    if (name == sym::item) return ScriptValue(this);
    if (name == sym::name) return menubar_GetMenuTitle(vm, number_);
    if (name == sym::count) return menubar_GetItemCount(vm, number_);
    return itemOf(vm, name);
  }

  ScriptValue itemOf(VmContext& vm, const ScriptValue& key) const {
    const auto find = [&](std::string_view text) { return menubar_FindItem(vm, number_, text); };
    // The count is fetched for each lookup, so the range check follows items added or removed
    // since this object was made.
    const int item = numberOfKey(vm, key, menubar_GetItemCount(vm, number_), find, ScriptError::NoSuchMenuItem);
    return makeRef<MenuItemObject>(ItemAddress{number_, item});
  }

  int number_;
};

ScriptValue menuOf(VmContext& vm, const ScriptValue& key) {
  const auto find = [&](std::string_view title) { return menubar_FindMenu(vm, title); };
  // The same lookup as for items, but a title that is not found is reported as NoSuchProperty.
  return makeRef<MenuObject>(numberOfKey(vm, key, menubar_GetMenuCount(vm), find, ScriptError::NoSuchProperty));
}

}  // namespace

bool menuBarMessage(ScriptCall& call) {
  if (countsItself(call, sym::menu)) return call.answer(menubar_GetMenuCount(call.vm));
  return call.message == sym::getAt && call.answer(menuOf(call.vm, call.value(2)));
}

ScriptValue menuBarProperty(VmContext& vm, ValueObject& menuBar, Symbol name) {
  // Answering the bar itself lets a getAt sent to the result arrive at menuBarMessage, which looks
  // up the menu.
  if (name == sym::menu) return &menuBar;
  if (name == sym::count) return menubar_GetMenuCount(vm);
  return menuOf(vm, name);
}

}  // namespace ruvi
