// Compiled without run-time type information, like the library whose class it derives from.
#include "player/javascript/open_object.h"

#include <js/Proxy.h>

namespace ruvi {
namespace {

// The reserved slot holds the address of the hooks, and the proxy's private value holds what the
// hooks are given.
const JSClass kOpenClass = PROXY_CLASS_DEF("_generic", JSCLASS_HAS_RESERVED_SLOTS(1));

// Valid only for a proxy made by `newOpenObject`, because the slot is read without a check.
const OpenObjectHooks& hooksOf(JSObject* object) {
  return *static_cast<const OpenObjectHooks*>(js::GetProxyReservedSlot(object, 0).toPrivate());
}

class OpenObjectHandler : public js::BaseProxyHandler {
 public:
  constexpr OpenObjectHandler() : BaseProxyHandler(&kOpenClass) {}

  // Takes the place of the whole lookup, so the prototype is not searched and the hook decides
  // about every name.
  bool get(JSContext* cx, JS::HandleObject self, JS::HandleValue, JS::HandleId id,
           JS::MutableHandleValue value) const override {
    return hooksOf(self).get(cx, JS::Value(js::GetProxyPrivate(self)), id, value);
  }
  bool set(JSContext* cx, JS::HandleObject self, JS::HandleId id, JS::HandleValue value, JS::HandleValue,
           JS::ObjectOpResult& result) const override {
    const auto hook = hooksOf(self).set;
    // Without a hook the write counts as done, so even strict code gets no error.
    return (!hook || hook(cx, JS::Value(js::GetProxyPrivate(self)), id, value)) && result.succeed();
  }
  void finalize(JS::GCContext*, JSObject* self) const override {
    if (const auto hook = hooksOf(self).finalize) hook(js::GetProxyPrivate(self));
  }
  // Finalizers stay on the runtime's own thread, so a hook need not guard what it touches against
  // other threads.
  bool finalizeInBackground(const JS::Value&) const override { return false; }

  bool getOwnPropertyDescriptor(JSContext*, JS::HandleObject, JS::HandleId,
                                JS::MutableHandle<mozilla::Maybe<JS::PropertyDescriptor>> descriptor) const override {
    // No name is ever an own property, though `get` may answer it, so `hasOwnProperty` is false
    // for all of them.
    descriptor.reset();
    return true;
  }
  bool defineProperty(JSContext*, JS::HandleObject, JS::HandleId, JS::Handle<JS::PropertyDescriptor>,
                      JS::ObjectOpResult& result) const override {
    // Reported as done, but nothing is stored.
    return result.succeed();
  }
  bool ownPropertyKeys(JSContext*, JS::HandleObject, JS::MutableHandleIdVector) const override { return true; }
  bool delete_(JSContext*, JS::HandleObject, JS::HandleId, JS::ObjectOpResult& result) const override {
    return result.failCantDelete();
  }
  // Not asked: the prototype is fixed when the object is made.
  bool getPrototypeIfOrdinary(JSContext*, JS::HandleObject, bool* ordinary,
                              JS::MutableHandleObject prototype) const override {
    *ordinary = true;
    prototype.set(nullptr);
    return true;
  }
  bool preventExtensions(JSContext*, JS::HandleObject, JS::ObjectOpResult& result) const override {
    // Object.freeze and Object.seal therefore throw. The object has to stay extensible, as
    // `isExtensible` says.
    return result.failCantPreventExtensions();
  }
  bool isExtensible(JSContext*, JS::HandleObject, bool* extensible) const override { return *extensible = true; }
};

// Whether a proxy can be called is its handler's answer, so callable objects have a handler of their own.
class CallableObjectHandler final : public OpenObjectHandler {
 public:
  bool isCallable(JSObject*) const override { return true; }
  bool call(JSContext* cx, JS::HandleObject self, const JS::CallArgs& args) const override {
    // Not tested for null, since `handlerFor` picks this handler only for hooks that have `call`.
    return hooksOf(self).call(cx, JS::Value(js::GetProxyPrivate(self)), args);
  }
};

const OpenObjectHandler kHandler;
const CallableObjectHandler kCallableHandler;

const js::BaseProxyHandler* handlerFor(const OpenObjectHooks& hooks) {
  return hooks.call ? static_cast<const js::BaseProxyHandler*>(&kCallableHandler) : &kHandler;
}

}  // namespace

// The hooks are kept by address and not copied, so they have to outlive the object.
JSObject* newOpenObject(JSContext* cx, const OpenObjectHooks& hooks, const JS::Value& held,
                        JS::HandleObject prototype) {
  const JS::RootedValue rooted(cx, held);
  JSObject* object =
      js::NewProxyObject(cx, handlerFor(hooks), rooted, prototype, js::ProxyOptions().setClass(&kOpenClass));
  // The handler's methods read this slot, so it is filled before the object is given to anyone.
  if (object) js::SetProxyReservedSlot(object, 0, JS::PrivateValue(const_cast<OpenObjectHooks*>(&hooks)));
  return object;
}

// The order of the tests matters: the handler can be read only from a proxy, and slot 0 holds
// hooks only under one of the handlers here. Hooks are compared by address, so an equal copy does
// not match.
JS::Value heldBy(JSObject* object, const OpenObjectHooks& hooks) {
  const bool ours =
      js::IsProxy(object) && js::GetProxyHandler(object) == handlerFor(hooks) && &hooksOf(object) == &hooks;
  return ours ? js::GetProxyPrivate(object) : JS::UndefinedValue();
}

}  // namespace ruvi
