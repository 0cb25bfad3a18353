// The transform of scripts: a 3D placement as a 4 by 4 affine matrix, with its arithmetic (compose, invert,
// interpolate, rotate, translate, scale, aim), its properties and its string form. A transform is free, owning its
// matrix, or bound to a node, whose local matrix it edits in place and tells of every change.
#pragma once

#include <array>

#include "3d/base/sg_matrix.h"
#include "3d/scene/nodes/node.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

class CZun3dTransformPart;

class CZun3dTransform final : public ModuleObject<DefaultValue, IZun3dTransformMatrix> {
 public:
  static constexpr ZunID kClassId = k3dTransformClassId;

  explicit CZun3dTransform(IZunCallback& callback) : ModuleObject(callback) {}
  ~CZun3dTransform() override;

  // Edits the node's local matrix from now on; null makes the transform free again, at the identity.
  QLXRESULT attachNode(QLXNode* node);
  QLXNode* node() const { return node_.get(); }
  QLXSGMatrix& matrix() { return *matrix_; }
  // Tells a bound node that its local matrix changed.
  void changed();

  // A new free transform holding `matrix`, as a script value.
  static ZunResult Make(IZunCallback& callback, const QLXSGMatrix& matrix, ScriptValue& out);

  ZunResult SetMatrix(const MmMatrix& matrix) override;
  ZunResult GetMatrix(MmMatrix& matrix) override;

  ZunResult SetData(const void*) override { return kOk; }
  ZunResult CountProps(int32_t& count) override {
    count = 4;
    return kOk;
  }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kOk; }
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& reference) override;
  // `t.position.x` and the like, read at once.
  size_t AccessPropChain(const ScriptValue& self, std::span<const PropertyStep> steps, ScriptValue& value) override;
  // The chain's last two steps `position.x`, `.y` or `.z`: the translation's own component, read where it lies.
  // False for any other steps, which go the general way.
  bool positionComponent(std::span<const PropertyStep> steps, ScriptValue& value) {
    if (steps.size() != 2 || steps[0].name != sym::position || !steps[0].dotted || steps[1].dotted) return false;
    if (!values_) return false;
    const QLXSGVector& column = matrix_->column(3);
    const Symbol component = steps[1].name;
    if (component != sym::x && component != sym::y && component != sym::z) return false;
    value = static_cast<double>(component == sym::x ? column.x : component == sym::y ? column.y : column.z);
    return true;
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;

  // A property as the vector it reads as (position, rotation in degrees, scale, an axis, the axis of the axis
  // angle), and written back from one.
  ZunResult propertyVector(int32_t property, MmVector& out);
  ZunResult setPropertyVector(int32_t property, const MmVector& vector);

 private:
  ZunResult vectorOf(const ScriptValue& value, MmVector& out);
  ZunResult floatOf(const ScriptValue& value, float& out);
  ZunResult vectorValue(const MmVector& vector, ScriptValue& out);
  ZunResult threeFloats(ValueSpan args, MmVector& out);
  ZunResult axisAngleValue(ValueSpan indexes, ScriptValue& out);
  ZunResult setAxisAngle(ValueSpan indexes, const ScriptValue& value);
  ZunResult multiply(ZunMmCallInfo& call, bool pre, bool fresh);
  ZunResult interpolate(ZunMmCallInfo& call, bool fresh);
  ZunResult move(ZunMmCallInfo& call, int32_t method);
  ZunResult otherMatrix(const ScriptValue& value, QLXSGMatrix& out);
  ZunResult callMethod(ZunMmCallInfo& call);
  // After an edit: the edit's result, or kErrOutOfRange with the matrix put back when the edit left a matrix that
  // cannot place anything (an element or a scale beyond the float range, or not a number).
  ZunResult keptIfPlaceable(const QLXSGMatrix& before, ZunResult result);
  // Whether the matrix, as the local matrix of the node the transform belongs to, keeps that node's world matrix
  // finite where its parent's is: each matrix can be finite while their product passes single precision.
  bool fitsWorld(const QLXSGMatrix& local) const;

  // The host's services, taken on first use.
  IZunMmVectorServices* vectorServices();
  IZunMmXValueServices* valueServices();

  // The parts that chains through a bound transform step on (t.position.x), made once each: the node's wrapper
  // keeps a bound transform, so they need not keep it themselves, and a chain allocates nothing.
  static constexpr size_t kPartCount = 8;
  std::array<ScriptValue, kPartCount> parts_;
  std::array<CZun3dTransformPart*, kPartCount> partObjects_{};

  QLXSGMatrix own_;
  QLXSGMatrix* matrix_ = &own_;
  Ref<QLXNode> node_;
  Ref<IZunMmVectorServices> vectors_;
  Ref<IZunMmXValueServices> values_;
};

}  // namespace ruvi
