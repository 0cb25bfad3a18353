// The script value of a 3D object that lists nothing: it counts no properties and no elements, describes none, and
// takes no contents, puts or data. A wrapper with properties of its own still answers them by name.
#pragma once

#include "interfaces/kit/default_value.h"

namespace ruvi {

class ListlessValue : public DefaultValue {
 public:
  ZunResult CountProps(int32_t& count) override { return count = 0, kOk; }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult CountElements(Symbol, int32_t&) override { return kErrNoSuchProperty; }
  ZunResult GetContents(ScriptValue&) override { return kErrNotSupported; }
  ZunResult PutInto(const ScriptValue*) override { return kErrNotSupported; }
  ZunResult PutBefore(const ScriptValue&) override { return kErrNotSupported; }
  ZunResult PutAfter(const ScriptValue&) override { return kErrNotSupported; }
  ZunResult SetData(const void*) override { return kErrNotSupported; }
};

}  // namespace ruvi
