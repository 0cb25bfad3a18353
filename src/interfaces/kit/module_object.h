// The base of a module's objects: it keeps the callback, and the services that nearly all of them use.
#pragma once

#include <string_view>

#include "interfaces/host/lists.h"
#include "interfaces/host/values.h"
#include "registry/callback.h"

namespace ruvi {

class ModuleServices {
 public:
  explicit ModuleServices(IZunCallback& callback)
      : callback_(&callback), utils_(query<IZunMmUtils>(callback)), lists_(query<IZunMmList>(callback)) {}

  // The registry calls this and makes no object if it fails. A class with its own init calls this one first.
  ZunResult init() const { return utils_ && lists_ ? kOk : kErrNoInterface; }

  IZunCallback& callback() const { return *callback_; }
  IZunMmUtils& utils() const { return *utils_; }
  IZunMmList& lists() const { return *lists_; }

  static Symbol symbolFor(std::string_view name) { return sym_NameStoreFind(name); }
  static ScriptValue symbolValue(std::string_view name) { return symbolFor(name); }

  // An object of the module as a script value.
  ZunResult wrap(IZunMmXValue& object, ScriptValue& value) const;
  // The module's object inside a script value, by one of its interfaces.
  template <class Interface>
  ZunResult unwrap(const ScriptValue& value, Ref<Interface>& object) const {
    Ref<IZunMmXValue> wrapped;
    if (const ZunResult result = unwrapValue(value, wrapped); failed(result)) return result;
    object = query<Interface>(*wrapped);
    return object ? kOk : kErrNoInterface;
  }

 private:
  ZunResult unwrapValue(const ScriptValue& value, Ref<IZunMmXValue>& object) const;

  Ref<IZunCallback> callback_;
  Ref<IZunMmUtils> utils_;
  Ref<IZunMmList> lists_;
};

template <class... Interfaces>
class ModuleObject : public Component<Interfaces...>, public ModuleServices {
 public:
  explicit ModuleObject(IZunCallback& callback) : ModuleServices(callback) {}
};

}  // namespace ruvi
