// A matrix of single-precision numbers as a script value (#matrix) and as IZunMatrix for other modules.
#pragma once

#include <vector>

#include "interfaces/host/callbacks.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/module/matrix.h"

namespace ruvi {

class CMatrix final : public ModuleObject<DefaultValue, IZunMatrix> {
 public:
  static constexpr ZunID kClassId = kMatrixClassId;
  // Enough for any kernel or table a script builds, and safe to allocate.
  static constexpr int64_t kMaxElements = int64_t{1} << 24;

  using ModuleObject::ModuleObject;
  ~CMatrix() override;

  // IZunMatrix; the value's own SetData stays beside it.
  using DefaultValue::SetData;
  ZunResult SetData(int32_t rows, int32_t columns, std::span<const float> values) override;
  ZunResult GetData(int32_t rows, int32_t columns, std::span<float> destination) override;
  ZunResult GetSize(int32_t& rows, int32_t& columns) override;
  ZunResult WriteTo(IZunStream* stream) override;
  ZunResult ReadFrom(IZunStream* stream) override;
  ZunResult SetOwner(IZunMmMemberChanged* owner) override;

  // IZunMmXValue
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& value) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;

 private:
  ZunResult elementAt(ValueSpan args, size_t& index);

  int32_t rows_ = 0;
  int32_t columns_ = 0;
  std::vector<float> values_;  // row by row
  bool sized_ = false;         // a matrix of no rows or no columns has been given its sizes too
  Ref<IZunMmMemberChanged> owner_;
};

}  // namespace ruvi
