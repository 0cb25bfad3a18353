// Linear and property lists. Each operation runs the built-in of the same name; indexes count from 1.
#pragma once

#include "interfaces/script_value.h"
#include "platform/base/component.h"

namespace ruvi {

class IZunMmList : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC96CF98-0045-5C0B-0000-0040105023FB");

  virtual ZunResult NewList(ScriptValue& list) = 0;
  virtual ZunResult Append(const ScriptValue& list, const ScriptValue& value) = 0;
  // -1 for a value that has no count.
  virtual int32_t Count(const ScriptValue& list) = 0;
  virtual ZunResult GetAt(const ScriptValue& list, int64_t index, ScriptValue& value) = 0;
  virtual ZunResult SetAt(const ScriptValue& list, int64_t index, const ScriptValue& value) = 0;

  virtual ZunResult NewPropList(ScriptValue& list) = 0;
  virtual ZunResult AddProp(const ScriptValue& list, const ScriptValue& property, const ScriptValue& value) = 0;
  virtual ZunResult GetProp(const ScriptValue& list, const ScriptValue& property, ScriptValue& value) = 0;
  virtual ZunResult SetProp(const ScriptValue& list, const ScriptValue& property, const ScriptValue& value) = 0;
  virtual ZunResult GetPropAt(const ScriptValue& list, int64_t index, ScriptValue& property) = 0;
};

}  // namespace ruvi
