// An object of the engine that stores no properties, and of which any name may be asked.
#pragma once

#include <jsapi.h>

namespace ruvi {

// Each hook gets the value that the object was made with.
struct OpenObjectHooks {
  bool (*get)(JSContext*, const JS::Value& held, JS::HandleId, JS::MutableHandleValue);
  bool (*set)(JSContext*, const JS::Value& held, JS::HandleId, JS::HandleValue) = nullptr;
  void (*finalize)(const JS::Value& held) = nullptr;
  // With it the object is a function too, as `typeof` tells.
  bool (*call)(JSContext*, const JS::Value& held, const JS::CallArgs&) = nullptr;
};

// `held` is a number or a private pointer. The prototype is only what `instanceof` and `in` look at.
JSObject* newOpenObject(JSContext* cx, const OpenObjectHooks& hooks, const JS::Value& held,
                        JS::HandleObject prototype = nullptr);
// Undefined unless the object was made with these hooks.
JS::Value heldBy(JSObject* object, const OpenObjectHooks& hooks);

}  // namespace ruvi
