// The transform of scripts as a value: its matrix, free or a node's, its properties read whole and by component, the
// chained steps through them, and its string form.
#include "3d/script/values/transform_value.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "3d/base/sg_matrix.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "interfaces/host/player.h"
#include "interfaces/host/results.h"
#include "interfaces/host/values.h"
#include "registry/registry.h"

namespace ruvi {
namespace {

// Shortest axis column that still has a direction; propertyVector answers the zero vector below it
// instead of dividing by a length near zero.
constexpr float kTolerance = 1e-4f;

// The values are row numbers of vocab::kProperties1 and the slots of parts_, so the order must
// match that table. The three axes stay last, because the read-only tests are written as `>=
// kXAxis`.
enum Property : int32_t { kPosition, kRotation, kDeterminant, kAxisAngle, kScale, kXAxis, kYAxis, kZAxis };

// -1 for a name that is no property of transforms.
int32_t propertyIndex(Symbol name) {
  // A row past kZAxis would have no case in the switches below and no slot in parts_, so it counts
  // as unknown too.
  const int32_t index = LookupPropertyIndex(Kind3d::Transform, name);
  return index <= kZAxis ? index : -1;
}

Symbol transformSymbol() { return KindSymbol(Kind3d::Transform); }

// Triple product of the first three columns; the translation in column 3 plays no part. A matrix
// that scales by 2, 3 and 4 gives (2,0,0) dot (12,0,0) = 24.
float determinantOf(const QLXSGMatrix& m) { return m.column(0).dot(m.column(1).cross(m.column(2))); }

}  // namespace

// The rest of a chained access on one of a transform's properties: t.position.x, t.position.normalize(). A part made
// for one chain keeps its transform; one that its transform keeps for all chains does not, and is told when the
// transform goes.
class CZun3dTransformPart final : public Component<DefaultValue> {
 public:
  // A kept part holds no reference to its owner: parts_ already holds the part, and a reference
  // back would be a cycle that frees neither.
  CZun3dTransformPart(CZun3dTransform& owner, int32_t property, bool kept)
      : owner_(&owner), keep_(kept ? nullptr : &owner), property_(property) {}

  // Called from the transform's destructor. A script may still hold the part, so from then on its
  // methods answer kErr3dGone.
  void ownerGone() { owner_ = nullptr; }

  // The vector is read from the matrix on every call and never stored, so a kept part shows edits
  // made since it was created.
  ZunResult GetProp(const ScriptValue&, Symbol component, ValueSpan indexes, ScriptValue& out) override {
    if (!indexes.empty()) return kErrAccessNotSupported;
    MmVector vector{};
    if (const ZunResult result = read(vector); failed(result)) return result;
    return GetVectorComponent(component, vector, out);
  }
  ZunResult SetProp(Symbol component, ValueSpan indexes, const ScriptValue& value) override {
    // Axes are refused here, before the read, because setPropertyVector has no way to write one.
    if (!indexes.empty() || property_ >= kXAxis) return kErrAccessNotSupported;
    MmVector vector{};
    // Only one component is replaced, so the others must come from the matrix first: y = 5 on
    // position (1,2,3) writes back (1,5,3). A successful read also proves that owner_ is not null
    // for the write below.
    if (const ZunResult result = read(vector); failed(result)) return result;
    if (const ZunResult result = SetVectorComponent(component, value, vector); failed(result)) return result;
    return owner_->setPropertyVector(property_, vector);
  }
  // A vector method on the property's vector; what it changes in place (normalize) is written back, unless the
  // property is an axis, which reads only.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    MmVector vector{};
    if (const ZunResult result = read(vector); failed(result)) return result;
    // The copy tells a method that changed the vector from one that only read it.
    const MmVector before = vector;
    if (const ZunResult result = CallVectorMethod(owner_->callback(), call, vector); failed(result)) return result;
    // An unchanged vector is not written back, which spares the matrix a rebuild from rounded
    // values and the node a needless update. For an axis the change is dropped and the call still
    // succeeds.
    if (property_ >= kXAxis || vector == before) return kOk;
    return owner_->setPropertyVector(property_, vector);
  }
  // The text is that of the whole transform, not of the one property; GetIlk answers for the
  // transform in the same way.
  ZunResult StringRep(ScriptValue& text) override { return owner_ ? owner_->StringRep(text) : kErr3dGone; }
  ZunResult GetIlk(Symbol& ilk) override { return owner_ ? owner_->GetIlk(ilk) : kErr3dGone; }

 private:
  // The one place where the vector methods learn that the transform is gone; they must call it
  // before they use owner_.
  ZunResult read(MmVector& out) { return owner_ ? owner_->propertyVector(property_, out) : kErr3dGone; }

  // Not owning; cleared by ownerGone when the transform is destroyed first.
  CZun3dTransform* owner_;
  // Set only in a part made for one chain, where it may be the last thing that holds a free
  // transform alive.
  Ref<CZun3dTransform> keep_;
  int32_t property_;
};

CZun3dTransform::~CZun3dTransform() {
  // parts_ is destroyed after this body, so the raw pointers in partObjects_ still point at live
  // parts here.
  for (CZun3dTransformPart* part : partObjects_) {
    if (part) part->ownerGone();
  }
}

// Starts by going back to a free identity transform, so a failure further down leaves a usable
// matrix and never a pointer into the old node.
QLXRESULT CZun3dTransform::attachNode(QLXNode* node) {
  node_.reset();
  own_.makeIdentity();
  matrix_ = &own_;
  if (!node) return qlx::kOk;
  QLXSGMatrix* local = nullptr;
  if (const QLXRESULT result = node->GetLocalMatrixPtr(&local); qlxFailed(result)) return result;
  // The call can succeed and still give no matrix; matrix_ must never become null, since the other
  // methods dereference it unchecked.
  if (!local) return qlx::kNullPointer;
  // The reference keeps the node alive, and with it the matrix that matrix_ points into.
  node_ = Ref<QLXNode>(node);
  matrix_ = local;
  return qlx::kOk;
}

// Must follow each edit made through matrix_, since the node cannot see a write to its matrix. It
// does nothing for a free transform.
void CZun3dTransform::changed() {
  if (node_) node_->UpdateWorldMatrix(false);
}

ZunResult CZun3dTransform::Make(IZunCallback& callback, const QLXSGMatrix& matrix, ScriptValue& out) {
  const auto made = makeRef<CZun3dTransform>(callback);
  if (const ZunResult result = made->init(); failed(result)) return result;
  // A new transform's matrix_ points at own_, so filling own_ is enough to set its value.
  made->own_ = matrix;
  return made->wrap(*made, out);
}

// Takes 16 numbers column by column: value 4 * c + r is row r of column c, which puts the
// translation at 12, 13 and 14. The matrix is built aside and checked first, so a refused one
// leaves the present matrix alone.
ZunResult CZun3dTransform::SetMatrix(const MmMatrix& values) {
  QLXSGMatrix matrix;
  for (int column = 0; column < 4; ++column) {
    QLXSGVector& target = matrix.column(column);
    target.x = values[column * 4], target.y = values[column * 4 + 1], target.z = values[column * 4 + 2];
    target.w = values[column * 4 + 3];
  }
  if (!matrix.isPlaceable() || !fitsWorld(matrix)) return kErrOutOfRange;
  *matrix_ = matrix;
  changed();
  return kOk;
}

bool CZun3dTransform::fitsWorld(const QLXSGMatrix& local) const {
  QLXNode* parent = nullptr;
  // A free transform, or a node without a parent, has no product that could overflow.
  if (!node_ || qlxFailed(node_->GetParent(&parent)) || !parent) return true;
  QLXSGMatrix above;
  parent->GetWorldMatrix(&above);
  // A parent that is already not finite cannot be helped by any local matrix, so the edit is not
  // refused for it. Otherwise the product decides: scales of 1e30 above and 1e30 here are finite
  // floats, but 1e60 is not.
  return !above.isFinite() || (above * local).isFinite();
}

// Called after the edit and after changed(). A failed `result` whose matrix can still be placed is
// passed on without putting anything back.
ZunResult CZun3dTransform::keptIfPlaceable(const QLXSGMatrix& before, ZunResult result) {
  // A matrix that could not place a node before (one read from a file) may still be read and mended.
  if ((matrix_->isPlaceable() && fitsWorld(*matrix_)) || !before.isPlaceable()) return result;
  *matrix_ = before;
  // The node has already been told of the refused matrix, so it has to recompute from the restored
  // one.
  changed();
  return kErrOutOfRange;
}

// Uses the same column order as SetMatrix, so what is read here can be written back as it is.
ZunResult CZun3dTransform::GetMatrix(MmMatrix& values) {
  for (int column = 0; column < 4; ++column) {
    const QLXSGVector& source = matrix_->column(column);
    values[column * 4] = source.x, values[column * 4 + 1] = source.y, values[column * 4 + 2] = source.z;
    values[column * 4 + 3] = source.w;
  }
  return kOk;
}

// A failed query is not remembered, so the next call asks again. The pointer is borrowed from
// vectors_.
IZunMmVectorServices* CZun3dTransform::vectorServices() {
  if (!vectors_) vectors_ = query<IZunMmVectorServices>(callback());
  return vectors_.get();
}

// Filling values_ also opens the quick reads: positionComponent and AccessPropChain decline until
// it is set.
IZunMmXValueServices* CZun3dTransform::valueServices() {
  if (!values_) values_ = query<IZunMmXValueServices>(callback());
  return values_.get();
}

// The local reference holds the service for the length of the call.
ZunResult CZun3dTransform::vectorOf(const ScriptValue& value, MmVector& out) {
  const auto vectors = Ref<IZunMmVectorServices>(vectorServices());
  return vectors ? ReadFiniteVector(*vectors, value, out) : kErrNoInterface;
}

ZunResult CZun3dTransform::floatOf(const ScriptValue& value, float& out) {
  return ReadFiniteFloat(utils(), value, out);
}

ZunResult CZun3dTransform::vectorValue(const MmVector& vector, ScriptValue& out) {
  const auto vectors = Ref<IZunMmVectorServices>(vectorServices());
  return vectors ? vectors->VectorToValue(vector, out) : kErrNoInterface;
}

// The caller must have checked that there are at least three arguments. On failure `out` may be
// partly filled.
ZunResult CZun3dTransform::threeFloats(ValueSpan args, MmVector& out) {
  for (int i = 0; i < 3; ++i) {
    if (const ZunResult result = floatOf(args[i], out[i]); failed(result)) return result;
  }
  out[3] = 1;
  return kOk;
}

// Reads straight from the matrix, with angles in degrees. The fourth component is the matrix's own
// for the position, 1 for rotation, scale and axis angle, and 0 for an axis.
ZunResult CZun3dTransform::propertyVector(int32_t property, MmVector& out) {
  const QLXSGMatrix& m = *matrix_;
  switch (property) {
    case kPosition: out = {m.column(3).x, m.column(3).y, m.column(3).z, m.column(3).w}; return kOk;
    case kRotation: {
      float x = 0, y = 0, z = 0;
      m.getEulerAngles(x, y, z);
      out = {x * kQlxRadiansToDegrees, y * kQlxRadiansToDegrees, z * kQlxRadiansToDegrees, 1};
      return kOk;
    }
    case kScale: {
      float x = 1, y = 1, z = 1;
      m.getScale(x, y, z);
      out = {x, y, z, 1};
      return kOk;
    }
    case kXAxis:
    case kYAxis:
    case kZAxis: {
      // The axes are numbered like the columns: kYAxis - kXAxis is 1, the second column.
      const QLXSGVector& axis = m.column(property - kXAxis);
      const float length = std::sqrt(axis.dot(axis));
      // Dividing by the length takes the scale out, so a column (0,2,0) reads as (0,1,0).
      out = length < kTolerance ? MmVector{0, 0, 0, 0} : MmVector{axis.x / length, axis.y / length, axis.z / length, 0};
      return kOk;
    }
    // Gives the axis alone; the angle is read through axisAngleValue.
    case kAxisAngle: {
      QLXSGVector axis{1, 0, 0, 0};
      float angle = 0;
      m.getAxisAngle(axis, angle);
      out = {axis.x, axis.y, axis.z, 1};
      return kOk;
    }
    // The determinant ends here, being a number and not a vector.
    default: return kErrAccessNotSupported;
  }
}

// Edits the matrix in place, tells the node, then lets keptIfPlaceable undo the edit if nothing
// can be placed with it. The fourth component is ignored.
ZunResult CZun3dTransform::setPropertyVector(int32_t property, const MmVector& v) {
  if (!IsFiniteVector(v)) return kErrOutOfRange;
  const QLXSGMatrix before = *matrix_;
  QLXSGMatrix& m = *matrix_;
  ZunResult result = kOk;
  switch (property) {
    case kPosition: m.setTranslation(v[0], v[1], v[2]); break;
    case kRotation:
      m.setEulerAngles(v[0] * kQlxDegreesToRadians, v[1] * kQlxDegreesToRadians, v[2] * kQlxDegreesToRadians);
      break;
    case kScale: result = MapEngineResult(m.setScale(v[0], v[1], v[2])); break;
    // Only the axis is replaced; the angle is read first and passed back unchanged.
    case kAxisAngle: {
      QLXSGVector axis{1, 0, 0, 0};
      float angle = 0;
      m.getAxisAngle(axis, angle);
      m.setAxisAngle(QLXSGVector{v[0], v[1], v[2], 0}, angle);
      break;
    }
    // Nothing has been edited yet, so the node is not told.
    default: return kErrAccessNotSupported;
  }
  changed();
  return keptIfPlaceable(before, result);
}

// Without an index the answer is the list [axis, degrees]; index 1 picks the axis and index 2 the
// angle.
ZunResult CZun3dTransform::axisAngleValue(ValueSpan indexes, ScriptValue& out) {
  if (indexes.size() > 1) return kErrAccessNotSupported;
  QLXSGVector axis{1, 0, 0, 0};
  float angle = 0;
  matrix_->getAxisAngle(axis, angle);
  ScriptValue axisValue;
  if (const ZunResult result = vectorValue({axis.x, axis.y, axis.z, 1}, axisValue); failed(result)) return result;
  const ScriptValue angleValue = static_cast<double>(angle * kQlxRadiansToDegrees);
  if (indexes.size() == 1) {
    const int64_t index = WholeNumber<int64_t>(indexes[0]);
    if (index == 1) return out = axisValue, kOk;
    if (index == 2) return out = angleValue, kOk;
    return kErr3dBadIndex;
  }
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  if (const ZunResult result = lists().Append(out, axisValue); failed(result)) return result;
  return lists().Append(out, angleValue);
}

ZunResult CZun3dTransform::setAxisAngle(ValueSpan indexes, const ScriptValue& value) {
  QLXSGVector axis{1, 0, 0, 0};
  float angle = 0;
  matrix_->getAxisAngle(axis, angle);
  // Both halves start from the present matrix, so writing item 1 or item 2 alone keeps the other.
  MmVector newAxis{axis.x, axis.y, axis.z, 1};
  float degrees = angle * kQlxRadiansToDegrees;
  if (indexes.size() > 1) return kErr3dBadIndex;
  if (indexes.empty()) {
    if (lists().Count(value) != 2) return kErrTypeMismatch;
    ScriptValue first, second;
    if (failed(lists().GetAt(value, 1, first)) || failed(lists().GetAt(value, 2, second))) {
      return kErrTypeMismatch;
    }
    // Only locals are filled until both items have been read, so a bad angle after a good axis
    // changes nothing.
    if (const ZunResult result = vectorOf(first, newAxis); failed(result)) return result;
    if (const ZunResult result = floatOf(second, degrees); failed(result)) return result;
  } else {
    const int64_t index = WholeNumber<int64_t>(indexes[0]);
    if (index == 1) {
      if (const ZunResult result = vectorOf(value, newAxis); failed(result)) return result;
    } else if (index == 2) {
      if (const ZunResult result = floatOf(value, degrees); failed(result)) return result;
    } else {
      return kErr3dBadIndex;
    }
  }
  const QLXSGMatrix before = *matrix_;
  matrix_->setAxisAngle(QLXSGVector{newAxis[0], newAxis[1], newAxis[2], 0}, degrees * kQlxDegreesToRadians);
  changed();
  return keptIfPlaceable(before, kOk);
}

ZunResult CZun3dTransform::GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) {
  const int32_t index = propertyIndex(property);
  if (index < 0) return kErrNoSuchProperty;
  // Answered before propertyVector, which has no vector for it.
  if (index == kDeterminant) return out = static_cast<double>(determinantOf(*matrix_)), kOk;
  if (index == kAxisAngle) return axisAngleValue(indexes, out);
  MmVector vector{};
  if (const ZunResult result = propertyVector(index, vector); failed(result)) return result;
  if (indexes.empty()) return vectorValue(vector, out);
  int32_t component = 0;
  if (const ZunResult result = VectorComponentIndex(indexes, component); failed(result)) return result;
  out = static_cast<double>(vector[component]);
  return kOk;
}

ZunResult CZun3dTransform::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  const int32_t index = propertyIndex(property);
  // An unknown name gets the same error as a read-only property.
  if (index < 0 || index == kDeterminant || index >= kXAxis) return kErrAccessNotSupported;
  if (index == kAxisAngle) return setAxisAngle(indexes, value);
  MmVector vector{};
  if (indexes.empty()) {
    if (const ZunResult result = vectorOf(value, vector); failed(result)) return result;
  } else {
    int32_t component = 0;
    if (const ZunResult result = VectorComponentIndex(indexes, component); failed(result)) return result;
    // The whole vector is read first, so that floatOf can replace one component and the rest is
    // written back as it was.
    if (const ZunResult result = propertyVector(index, vector); failed(result)) return result;
    if (const ZunResult result = floatOf(value, vector[component]); failed(result)) return result;
  }
  return setPropertyVector(index, vector);
}

ZunResult CZun3dTransform::AccessPropRef(const ScriptValue&, Symbol property, ValueSpan indexes,
                                         ScriptValue& reference) {
  const int32_t index = propertyIndex(property);
  if (index < 0 || index == kDeterminant) return kErrAccessNotSupported;
  if (index == kAxisAngle) {
    // Only the axis takes a component.
    if (indexes.size() > 1) return kErrAccessNotSupported;
    if (indexes.empty()) return kErrNoSuchProperty;
    const int64_t item = WholeNumber<int64_t>(indexes[0]);
    // The angle is a plain number, so nothing can be chained on it.
    if (item == 2) return kErrNoSuchProperty;
    if (item != 1) return kErr3dBadIndex;
  } else if (!indexes.empty()) {
    return kErrAccessNotSupported;
  }
  IZunMmXValueServices* const values = valueServices();
  if (!values) return kErrNoInterface;
  // A free transform may be dropped in the middle of a chain, so each chain gets its own part,
  // which holds the transform.
  if (!node_) {
    const auto part = makeRef<CZun3dTransformPart>(*this, index, false);
    reference = values->XValueToValue(*part);
    return kOk;
  }
  // The index lies between 0 and 7 here, which fits the kPartCount slots.
  ScriptValue& kept = parts_.at(static_cast<size_t>(index));
  if (kept.isNone()) {
    const auto part = makeRef<CZun3dTransformPart>(*this, index, true);
    kept = values->XValueToValue(*part);
    // The raw pointer stays valid because `kept` holds the part; the destructor uses it to call
    // ownerGone.
    partObjects_[static_cast<size_t>(index)] = part.get();
  }
  reference = kept;
  return kOk;
}

// Answers how many steps it has consumed: 2 when `value` is filled, 0 to leave the chain to
// AccessPropRef and the part.
size_t CZun3dTransform::AccessPropChain(const ScriptValue&, std::span<const PropertyStep> steps, ScriptValue& value) {
  // The component of a vector property, the chain's last step: what the property's part answers.
  if (positionComponent(steps, value)) return 2;
  // The services are taken by the general way first, since asking the host for them is no read of the transform.
  if (steps.size() != 2 || !steps[0].dotted || steps[1].dotted || !values_) return 0;
  const Symbol component = steps[1].name;
  const int32_t index = propertyIndex(steps[0].name);
  if (index < 0 || index == kDeterminant || index == kAxisAngle) return 0;
  MmVector vector{};
  // Errors also answer 0, so the general way runs and reports its own error code.
  if (failed(propertyVector(index, vector)) || failed(GetVectorComponent(component, vector, value))) return 0;
  return 2;
}

// With no argument the answer is the transform's symbol; with a symbol it is 1 or 0 for a match.
// Any other value gives 1 only if the vector services take it for a vector.
ZunResult CZun3dTransform::IsIlk(const ScriptValue& asked, ScriptValue& answer) {
  if (asked.isNone() || asked.isVoid()) return answer = transformSymbol(), kOk;
  if (asked.isSymbol()) return answer = asked.symbol() == transformSymbol() ? 1 : 0, kOk;
  const auto vectors = Ref<IZunMmVectorServices>(vectorServices());
  answer = vectors && vectors->IsVector(asked) ? 1 : 0;
  return kOk;
}

// Writes the columns in turn with five decimals, a bare comma inside a column and a comma with a
// space between columns. The identity begins "transform(1.00000,0.00000,0.00000,0.00000,
// 0.00000,1.00000".
ZunResult CZun3dTransform::StringRep(ScriptValue& text) {
  std::string out = "transform(";
  char number[64];
  for (int column = 0; column < 4; ++column) {
    const QLXSGVector& c = matrix_->column(column);
    for (int row = 0; row < 4; ++row) {
      std::string formatted;
      // Relies on x, y, z and w lying next to each other in QLXSGVector, in that order.
      const double value = (&c.x)[row];
      const int length = std::snprintf(number, sizeof number, "%.*f", 5, value);
      // snprintf answers the length the full text needs, so 64 or more means that the buffer cut
      // it short. The text is then written again into a string with one extra place for the
      // terminator, which is trimmed off afterwards.
      if (length >= static_cast<int>(sizeof number)) {
        formatted.resize(static_cast<size_t>(length) + 1);
        std::snprintf(formatted.data(), formatted.size(), "%.*f", 5, value);
        formatted.resize(static_cast<size_t>(length));
      } else {
        formatted = number;
      }
      out += formatted;
      if (row < 3) out += ',';
    }
    if (column < 3) out += ", ";
  }
  out += ')';
  text = out;
  return kOk;
}

ZunResult CZun3dTransform::GetIlk(Symbol& ilk) {
  ilk = transformSymbol();
  return kOk;
}

}  // namespace ruvi
