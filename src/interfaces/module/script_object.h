// What a module implements to give scripts functions, objects and values.
#pragma once

#include <span>
#include <string>

#include "interfaces/script_value.h"
#include "platform/base/component.h"

namespace ruvi {

struct IZunStream;
using ValueSpan = std::span<const ScriptValue>;

struct ZunMmCallInfo {
  Symbol method = {};       // For values, assets and actors.
  int32_t methodIndex = 0;  // For a script class: the method's line in its message table, from 0.
  ValueSpan args = {};      // The receiver comes first; a global function has none.
  ScriptValue result = {};
  // A failure's own words, naming what failed, which scripts see in place of the usual text of its code.
  std::string failure;
  // An argument of the wrong kind, which the error of its code names.
  ScriptValue refused = {};
};

// A class registered for this interface, with a message table, becomes a module object that scripts see.
class IZunMmXScript : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC401FB6-0001-F9B0-0000-0800072C6326");

  virtual ZunResult Call(ZunMmCallInfo& call) = 0;
};
using IZunVtXOrmel = IZunMmXScript;

class IZunMmPropOwner : public virtual IZunUnknown {
 public:
  virtual ZunResult GetProp(Symbol property, ScriptValue& value) = 0;
  virtual ZunResult SetProp(Symbol property, const ScriptValue& value) = 0;
};

// Dot and bracket access, common to values and property references. There are at most two indexes. `self` is the script
// value that wraps the object.
class IZunMmPropertyAccess : public virtual IZunUnknown {
 public:
  virtual ZunResult CountProps(int32_t& count) = 0;
  virtual ZunResult GetPropDescription(int32_t index, ScriptValue& description) = 0;
  virtual ZunResult CountElements(Symbol property, int32_t& count) = 0;
  virtual ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& value) = 0;
  virtual ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) = 0;
  // The first step of a chained access. Leaving `reference` void says that this object takes the next step.
  virtual ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                                  ScriptValue& reference) = 0;
  // Steps of a chained access from this object, `self.a.b.c`, each taken from the value that the one before gave, as
  // AccessPropRef answers a dot step and GetProp the plain read that may end the chain. Answers how many it took,
  // all successfully, the last one's value in `value`; the host takes the rest one by one, so none is always right.
  // It may be called outside any entry into the host: it reads what the object holds and calls the host for nothing.
  virtual size_t AccessPropChain(const ScriptValue& self, std::span<const PropertyStep> steps, ScriptValue& value) = 0;
  virtual ZunResult GetContents(ScriptValue& value) = 0;
  // Null deletes.
  virtual ZunResult PutInto(const ScriptValue* value) = 0;
  virtual ZunResult PutBefore(const ScriptValue& value) = 0;
  virtual ZunResult PutAfter(const ScriptValue& value) = 0;
  // kErrNoSuchMethod or kErrNotSupported leaves the message unhandled. Operators arrive as methods.
  virtual ZunResult CallMethod(ZunMmCallInfo& call) = 0;
  // The object's own words for a failure, `result`, of an access to its property `name`, which scripts are told in
  // place of the text of the code; empty for that text.
  virtual std::string FailureText(ZunResult /*result*/, Symbol /*name*/) { return {}; }
};

// Scripts see one as a value of type #instance.
class IZunMmPropertyReference : public IZunMmPropertyAccess {
 public:
  static constexpr ZunID kId = ZunID("52514F40-1755-11D2-912B-00A0C90587DB");
};

// Scripts see one as a value of a type of its own.
class IZunMmXValue : public IZunMmPropertyAccess {
 public:
  static constexpr ZunID kId = ZunID("D9484A7A-D855-11D3-A49F-009027765A07");

  // The class says what the record is.
  virtual ZunResult SetData(const void* record) = 0;
  virtual ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) = 0;
  virtual ZunResult StringRep(ScriptValue& text) = 0;
  virtual ZunResult GetIlk(Symbol& ilk) = 0;
  // The value's contents, as bytes, into a stream and back out of one; each opens and closes the stream.
  virtual ZunResult WriteToStream(IZunStream& stream) = 0;
  virtual ZunResult ReadFromStream(IZunStream& stream) = 0;
};

}  // namespace ruvi
