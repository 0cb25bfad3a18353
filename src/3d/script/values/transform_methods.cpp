// What scripts do to a transform: compose it with another or map a point by it, interpolate towards another,
// translate, rotate and scale it in its parent's axes or its own, and read, set, invert and reset its matrix.
#include "3d/base/matrix.h"
#include "3d/base/quaternion.h"
#include "3d/base/sg_matrix.h"
#include "3d/script/support/results.h"
#include "3d/script/values/transform_value.h"
#include "3d/script/vocabulary/vocabulary.h"

namespace ruvi {
namespace {

// The numbers have to agree with what LookupMethodIndex gives for Kind3d::Transform. From kClone
// on they count up by one, ending with kInverse at 37, so a name put in between shifts those after
// it.
enum Method : int32_t {
  kGetAt = 0,
  kSetAt = 1,
  kSetProp = 2,
  kGetProp = 3,
  kDuplicate = 4,
  kIlk = 5,
  kTimes = 6,
  kEquals = 16,
  kClone = 22,
  kMultiply,
  kPreMultiply,
  kInterpolate,
  kInterpolateTo,
  kTranslate,
  kPreTranslate,
  kRotate,
  kPreRotate,
  kScaleMethod,
  kPreScale,
  kSquare,
  kIdentity,
  kReset,
  kInvert,
  kInverse,
};

}  // namespace

ZunResult CZun3dTransform::otherMatrix(const ScriptValue& value, QLXSGMatrix& out) {
  Ref<IZun3dTransformMatrix> other;
  // The interface alone is not enough: the matrix is read from the member, so the object must be
  // of this class. The caller gets a copy, so a transform can be its own operand without changing
  // while it is read.
  if (failed(unwrap(value, other))) return kErrBadParam;
  const auto* transform = dynamic_cast<CZun3dTransform*>(other.get());
  if (!transform) return kErrBadParam;
  out = *transform->matrix_;
  return kOk;
}

ZunResult CZun3dTransform::multiply(ZunMmCallInfo& call, bool pre, bool fresh) {
  // The first argument is the transform itself, so two arguments mean one operand.
  if (call.args.size() != 2) return kErrArguments2;
  const ScriptValue& argument = call.args[1];
  MmVector point{};
  // A vector is tried first, in all three forms: it is mapped as a point and returned, and the
  // transform stays unchanged even for the in-place methods.
  if (!failed(vectorOf(argument, point))) {
    const QLXSGVector mapped = *matrix_ * QLXSGVector{point[0], point[1], point[2], point[3]};
    // The point's fourth number takes part in the product, but the answer's is set to 1.
    return vectorValue({mapped.x, mapped.y, mapped.z, 1}, call.result);
  }
  QLXSGMatrix other;
  if (const ZunResult result = otherMatrix(argument, other); failed(result)) return result;
  if (fresh) return Make(callback(), *matrix_ * other, call.result);
  if (pre) {
    // Script and engine name the sides the opposite way round: premultiply calls postMultiply, and
    // multiply calls preMultiply. Exchanging them would reverse the order of composition.
    matrix_->postMultiply(other);
  } else {
    matrix_->preMultiply(other);
  }
  changed();
  call.result = 1;
  return kOk;
}

ZunResult CZun3dTransform::interpolate(ZunMmCallInfo& call, bool fresh) {
  if (call.args.size() != 3) return kErrArguments3;
  QLXSGMatrix other;
  if (const ZunResult result = otherMatrix(call.args[1], other); failed(result)) return result;
  float percent = 0;
  if (const ZunResult result = floatOf(call.args[2], percent); failed(result)) return result;
  // Both ends are allowed, and 25 percent gives a t of 0.25.
  if (percent < 0 || percent > 100) return kErrOutOfRange;
  const float t = percent / 100;
  // The quaternion conversion expects a pure rotation, so each side's scale comes off first; a singular matrix has
  // none to take off and converts as it is.
  const auto rotationOf = [](const QLXSGMatrix& m) {
    QLXSGVector translation, scale;
    QLXSGMatrix rotation;
    QLXQuaternion q;
    q.SetFromMatrix((m.decompose(translation, rotation, scale) ? rotation : m).toMatrix4x4());
    return q;
  };
  const QLXQuaternion from = rotationOf(*matrix_), to = rotationOf(other);
  QLXQuaternion between;
  between.Interpolate(from, to, t);
  QLXMatrix4x4 rotation;
  rotation.SetRotation(between);
  // Built from the blended rotation alone, so the result has a rotation and a position but no
  // scale from either side.
  QLXSGMatrix result = QLXSGMatrix::fromMatrix4x4(rotation);
  const QLXSGVector& a = matrix_->column(3);
  const QLXSGVector& b = other.column(3);
  // The position moves in a straight line: from x = 10 to x = 30 at 25 percent it is 0.75 * 10 +
  // 0.25 * 30 = 15.
  result.column(3) = QLXSGVector{(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y, (1 - t) * a.z + t * b.z, 1};
  if (fresh) return Make(callback(), result, call.result);
  *matrix_ = result;
  changed();
  call.result = 1;
  return kOk;
}

// translate, pretranslate, rotate, prerotate, scale and prescale: one vector or three numbers; the rotations also
// take a point, an axis and an angle. The plain forms act in the parent's axes, the pre forms in the transform's
// own.
ZunResult CZun3dTransform::move(ZunMmCallInfo& call, int32_t method) {
  // Drops the transform itself, so the counts below are those the script wrote.
  const ValueSpan args = call.args.subspan(1);
  MmVector v{};
  bool aroundPoint = false;
  MmVector point{}, axis{};
  float angle = 0;
  if (args.size() == 1) {
    if (const ZunResult result = vectorOf(args[0], v); failed(result)) return result;
  } else if (args.size() == 3) {
    if (const ZunResult floats = threeFloats(args, v); failed(floats)) {
      // Three arguments that are not three numbers may still be a point, an axis and an angle, but
      // only for the rotations. A number out of range is reported as such and not tried again.
      if ((method != kRotate && method != kPreRotate) || floats == kErrOutOfRange) return floats;
      if (const ZunResult result = vectorOf(args[0], point); failed(result)) return result;
      if (const ZunResult result = vectorOf(args[1], axis); failed(result)) return result;
      if (const ZunResult result = floatOf(args[2], angle); failed(result)) return result;
      aroundPoint = true;
    }
  } else {
    return kErrArguments5;
  }
  // All arguments have been read by now, so a bad one cannot leave the transform half moved.
  QLXSGMatrix& m = *matrix_;
  ZunResult result = kOk;
  switch (method) {
    case kTranslate:
      // The names cross over here as in multiply: the plain script methods use the engine's pre
      // calls and the pre methods its post calls.
      m.preTranslate(v[0], v[1], v[2]);
      call.result = 1;
      break;
    case kPreTranslate:
      m.postTranslate(v[0], v[1], v[2]);
      call.result = 1;
      break;
    case kRotate:
    case kPreRotate: {
      // The fourth number is 1 for the point, which is a position, and 0 for the axis, which is
      // only a direction.
      const QLXSGVector at{point[0], point[1], point[2], 1}, about{axis[0], axis[1], axis[2], 0};
      const bool plain = method == kRotate;
      if (aroundPoint && plain) {
        // Scripts give angles in degrees and the engine takes radians, so 180 goes in as pi.
        m.preRotateAxisAtPoint(at, about, angle * kQlxDegreesToRadians);
      } else if (aroundPoint) {
        m.postRotateAxisAtPoint(at, about, angle * kQlxDegreesToRadians);
      } else if (plain) {
        m.preRotateEuler(v[0] * kQlxDegreesToRadians, v[1] * kQlxDegreesToRadians, v[2] * kQlxDegreesToRadians);
      } else {
        m.postRotateEuler(v[0] * kQlxDegreesToRadians, v[1] * kQlxDegreesToRadians, v[2] * kQlxDegreesToRadians);
      }
      call.result = 0;
      break;
    }
    // The engine can refuse a scale, so its result is passed on; the translations and rotations
    // above report no failure.
    case kScaleMethod: result = MapEngineResult(m.preScale(v[0], v[1], v[2])); break;
    case kPreScale: result = MapEngineResult(m.postScale(v[0], v[1], v[2])); break;
    default: return kErrNoSuchMethod;
  }
  changed();
  return result;
}

ZunResult CZun3dTransform::CallMethod(ZunMmCallInfo& call) {
  // The old matrix has to be saved first, because callMethod changes matrix_ in place;
  // keptIfPlaceable then gets both the old matrix and the method's result.
  const QLXSGMatrix before = *matrix_;
  return keptIfPlaceable(before, callMethod(call));
}

ZunResult CZun3dTransform::callMethod(ZunMmCallInfo& call) {
  const int32_t method = LookupMethodIndex(Kind3d::Transform, call.method);
  const size_t count = call.args.size();
  switch (method) {
    case kGetAt:
    case kSetAt: {
      // The count includes the transform itself, while the error names the number of arguments the
      // script should write.
      if (count != (method == kGetAt ? 2u : 3u)) return method == kGetAt ? kErrArguments1 : kErrArguments2;
      int64_t element = 0;
      if (const ZunResult result = utils().ValueToInteger(call.args[1], element); failed(result)) return result;
      if (element < 1 || element > 16) return kErrOutOfRange;
      // Elements are numbered 1 to 16 down the columns. Element 7 gives column 6 / 4 = 1 and
      // offset 6 % 4 = 2, its z; element 13 is the x of column 3, which holds the position.
      QLXSGVector& column = matrix_->column(static_cast<int>((element - 1) / 4));
      // Stepping on from x relies on the column's four floats lying one after another.
      float* const slot = &column.x + (element - 1) % 4;
      if (method == kGetAt) return call.result = static_cast<double>(*slot), kOk;
      // The new value is converted before the slot is written, so a bad one leaves the matrix
      // unchanged.
      float value = 0;
      if (const ZunResult result = floatOf(call.args[2], value); failed(result)) return result;
      // Writing one element notifies the bound node as well, so that its world matrix never goes stale.
      *slot = value;
      changed();
      return kOk;
    }
    case kGetProp:
    case kSetProp: {
      if (method == kGetProp && count != 2) return kErrArguments2;
      if (method == kSetProp && count != 3) return kErrArguments3;
      if (!call.args[1].isSymbol()) return kErrSymbolExpected;
      // Both forms go through the ordinary property path, so getProp(#position) and .position
      // follow the same rules.
      if (method == kGetProp) return GetProp(call.args[0], call.args[1].symbol(), {}, call.result);
      return SetProp(call.args[1].symbol(), {}, call.args[2]);
    }
    case kDuplicate:
    case kClone: return Make(callback(), *matrix_, call.result);
    case kIlk:
      if (count == 1) return call.result = KindSymbol(Kind3d::Transform), kOk;
      if (count == 2) return IsIlk(call.args[1], call.result);
      return kErrArguments1;
    case kTimes: return multiply(call, false, true);
    case kMultiply: return multiply(call, false, false);
    case kPreMultiply: return multiply(call, true, false);
    case kEquals: {
      QLXSGMatrix other;
      // Never an error: a wrong number of arguments, or something that is no transform, simply
      // compares as 0.
      call.result = count == 2 && !failed(otherMatrix(call.args[1], other)) && *matrix_ == other ? 1 : 0;
      return kOk;
    }
    case kInterpolate: return interpolate(call, true);
    case kInterpolateTo: return interpolate(call, false);
    case kTranslate:
    case kPreTranslate:
    case kRotate:
    case kPreRotate:
    case kScaleMethod:
    case kPreScale: return move(call, method);
    case kSquare:
      // Nothing to square: the answer is void.
      if (count != 1) return kErrArguments1;
      call.result = ScriptValue::makeVoid();
      return kOk;
    case kIdentity:
      if (count != 1) return kErrArguments1;
      matrix_->makeIdentity();
      changed();
      call.result = 1;
      return kOk;
    case kInvert:
    case kInverse:
      if (count != 1) return kErrArgumentCount;
      // The inverse goes into a new value and this matrix stays as it is, whereas invert changes
      // it in place and has to notify.
      if (method == kInverse) return Make(callback(), matrix_->inverse(), call.result);
      matrix_->invert();
      changed();
      call.result = 0;
      return kOk;
    default: return kErrNoSuchMethod;
  }
}

}  // namespace ruvi
