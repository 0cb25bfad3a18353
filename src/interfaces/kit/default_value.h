// Values and property references that have no properties, elements or methods; a module overrides what it has.
#pragma once

#include "interfaces/module/script_object.h"

namespace ruvi {

// The interface is a parameter so that one set of refusals serves both property references and
// values. The class derives from it directly, so a module overrides single methods and inherits
// the other answers.
template <class Interface>
class DefaultPropertyAccess : public Interface {
 public:
  ZunResult CountProps(int32_t& count) override {
    // Set although the call fails, so a caller that ignores the code still loops over nothing.
    count = 0;
    return kErrAccessNotSupported;
  }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kErrAccessNotSupported; }
  // Unlike CountProps, this leaves the caller's count as it was.
  ZunResult CountElements(Symbol, int32_t&) override { return kErrNotImplemented; }
  ZunResult GetProp(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult SetProp(Symbol, ValueSpan, const ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return kErrAccessNotSupported;
  }
  // The answer is a number, not a result code, so the refusal is 0 and the value stays untouched.
  size_t AccessPropChain(const ScriptValue&, std::span<const PropertyStep>, ScriptValue&) override { return 0; }
  ZunResult GetContents(ScriptValue&) override { return kErrAccessNotSupported; }
  // Takes a pointer where PutBefore and PutAfter take references, so an override has to allow for
  // null.
  ZunResult PutInto(const ScriptValue*) override { return kErrAccessNotSupported; }
  ZunResult PutBefore(const ScriptValue&) override { return kErrAccessNotSupported; }
  ZunResult PutAfter(const ScriptValue&) override { return kErrAccessNotSupported; }
  ZunResult CallMethod(ZunMmCallInfo&) override { return kErrNoSuchMethod; }
};

using DefaultPropertyReference = DefaultPropertyAccess<IZunMmPropertyReference>;

// Every value still says what it is, through GetIlk and StringRep.
class DefaultValue : public DefaultPropertyAccess<IZunMmXValue> {
 public:
  ZunResult SetData(const void*) override { return kErrNotImplemented; }
  // The answer value is not written, so a caller must look at the code first.
  ZunResult IsIlk(const ScriptValue&, ScriptValue&) override { return kErrNotImplemented; }
  // Refuses without touching the stream, as ReadFromStream does, so its position stays where it
  // was.
  ZunResult WriteToStream(IZunStream&) override { return kErrAccessNotSupported; }
  ZunResult ReadFromStream(IZunStream&) override { return kErrAccessNotSupported; }
};

}  // namespace ruvi
