// A node moved by script: translated or rotated in its own axes, its parent's, the world's or another node's,
// scaled, and turned to face a point or another node.
#include <cmath>

#include "3d/base/sg_matrix.h"
#include "3d/scene/nodes/node.h"
#include "3d/script/nodes/node_wrapper.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"

namespace ruvi {
namespace {

constexpr float kTolerance = 1e-4f;

}  // namespace

ZunResult CZun3dNodeWrapper::frameOf(const ScriptValue& value, Frame& out) {
  if (value.isSymbol()) {
    const int32_t constant = LookupConstant(value.symbol());
    if (constant == constant3d::kSelf || constant == constant3d::kParent || constant == constant3d::kWorld) {
      out.constant = constant;
      return kOk;
    }
    return kErrBadParam;
  }
  if (const ZunResult result = nodeOf(value, out.node); failed(result)) return kErrBadParam;
  out.constant = -1;
  return kOk;
}

// translate and rotate: a vector or three numbers, a rotation also a point, an axis and an angle; a frame may follow.
ZunResult CZun3dNodeWrapper::moveCall(ZunMmCallInfo& call, bool rotation) {
  ValueSpan args = call.args.subspan(1);
  Frame frame{constant3d::kSelf, {}};
  const auto readFrame = [&]() {
    const ZunResult result = frameOf(args.back(), frame);
    args = args.first(args.size() - 1);
    return result;
  };
  Move move;
  move.kind = rotation ? Move::Angles : Move::Translation;
  // Three numbers, or false; numbers that are not finite leave kErrOutOfRange in `result`.
  ZunResult result = kOk;
  const auto three = [&](ValueSpan values) {
    for (int i = 0; i < 3; ++i) {
      if (!values[i].isNumber()) return false;
    }
    float* const axes[] = {&move.x, &move.y, &move.z};
    for (int i = 0; i < 3; ++i) {
      const auto number = FiniteFloat(values[i].number());
      if (!number) result = kErrOutOfRange;
      *axes[i] = number.value_or(0);
    }
    return true;
  };
  const auto around = [&](ValueSpan values) -> ZunResult {
    if (const ZunResult result = vectorOf(values[0], move.point); failed(result)) return result;
    if (const ZunResult result = vectorOf(values[1], move.axis); failed(result)) return result;
    move.axis.w = 0;
    move.kind = Move::AxisAtPoint;
    return floatOf(values[2], move.angle);
  };
  const auto vector = [&](const ScriptValue& value) -> ZunResult {
    QLXSGVector v;
    if (const ZunResult result = vectorOf(value, v); failed(result)) return result;
    move.x = v.x, move.y = v.y, move.z = v.z;
    return kOk;
  };
  switch (args.size()) {
    case 1: result = vector(args[0]); break;
    case 2:
      if (result = readFrame(); !failed(result)) result = vector(args[0]);
      break;
    case 3:
      if (!three(args)) result = rotation ? around(args) : kErrFloatExpected;
      break;
    case 4:
      if (result = readFrame(); !failed(result) && !three(args)) result = rotation ? around(args) : kErrFloatExpected;
      break;
    default: return kErrArguments5;
  }
  if (failed(result)) return result;
  result = editLocal([&](QLXSGMatrix& local) {
    applyMove(move, frame, local);
    return kOk;
  });
  if (!rotation && !failed(result)) call.result = ScriptValue::makeVoid();
  return result;
}

void CZun3dNodeWrapper::applyMove(const Move& move, const Frame& frame, QLXSGMatrix& local) {
  const float ax = move.x * kQlxDegreesToRadians, ay = move.y * kQlxDegreesToRadians,
              az = move.z * kQlxDegreesToRadians;
  const float angle = move.angle * kQlxDegreesToRadians;
  // The move made in the axes of whatever `m` stands in.
  const auto inParent = [&](QLXSGMatrix& m) {
    switch (move.kind) {
      case Move::Translation: m.preTranslate(move.x, move.y, move.z); break;
      case Move::Angles: m.preRotateEuler(ax, ay, az); break;
      case Move::AxisAtPoint: m.preRotateAxisAtPoint(move.point, move.axis, angle); break;
    }
  };
  if (frame.constant == constant3d::kParent) return inParent(local);
  if (frame.constant == constant3d::kWorld || frame.constant < 0) {
    const QLXSGMatrix parent = parentWorld();
    // Relative to another node: its frame C = W⁻¹ P takes this node's local placement into that node's axes.
    const QLXSGMatrix into = frame.constant < 0 ? worldOf(*frame.node).inverse() * parent : parent;
    QLXSGMatrix moved = into * local;
    inParent(moved);
    local = into.inverse() * moved;
    return;
  }
  // Relative to the node itself, in its own axes: a translation, and a rotation of a matrix whose axes are
  // orthogonal, is made in units of the world without the node's scale. A singular matrix keeps its scale.
  float scale[3] = {};
  bool unscaled = move.kind == Move::Translation;
  const auto dot = [&](int a, int b) { return std::fabs(local.column(a).dot(local.column(b))); };
  if (!unscaled) unscaled = dot(0, 1) < kTolerance && dot(0, 2) < kTolerance && dot(1, 2) < kTolerance;
  for (int i = 0; i < 3 && unscaled; ++i) {
    scale[i] = std::sqrt(local.column(i).dot(local.column(i)));
    if (!(scale[i] > 0) || !std::isfinite(scale[i])) unscaled = false;
  }
  if (unscaled) local.postScaleUnchecked(1 / scale[0], 1 / scale[1], 1 / scale[2]);
  switch (move.kind) {
    case Move::Translation: local.postTranslate(move.x, move.y, move.z); break;
    case Move::Angles: local.postRotateEuler(ax, ay, az); break;
    case Move::AxisAtPoint: local.postRotateAxisAtPoint(move.point, move.axis, angle); break;
  }
  if (unscaled) local.postScaleUnchecked(scale[0], scale[1], scale[2]);
}

ZunResult CZun3dNodeWrapper::scaleCall(ZunMmCallInfo& call) {
  const ValueSpan args = call.args.subspan(1);
  float x = 0, y = 0, z = 0;
  if (args.size() == 1) {
    if (const ZunResult result = floatOf(args[0], x); failed(result)) return result;
    y = z = x;
  } else if (args.size() == 3) {
    for (auto [arg, out] : {std::pair{0, &x}, std::pair{1, &y}, std::pair{2, &z}}) {
      if (const ZunResult result = floatOf(args[arg], *out); failed(result)) return result;
    }
  } else {
    return kErrArguments5;
  }
  return editLocal([&](QLXSGMatrix& local) { return MapEngineResult(local.postScale(x, y, z)); });
}

ZunResult CZun3dNodeWrapper::pointAtCall(ZunMmCallInfo& call) {
  const ValueSpan args = call.args.subspan(1);
  QLXSGVector target, up{0, 1, 0, 0};
  bool givenUp = false;
  if (args.size() == 3) {
    for (int i = 0; i < 3; ++i) {
      if (const ZunResult result = floatOf(args[i], (&target.x)[i]); failed(result)) return result;
    }
    target.w = 1;
  } else if (args.size() == 1 || args.size() == 2) {
    Ref<QLXNode> other;
    if (const ZunResult read = vectorOf(args[0], target); !failed(read) || read == kErrOutOfRange) {
      if (failed(read)) return read;
    } else if (!failed(nodeOf(args[0], other))) {
      target = worldOf(*other).column(3);
    } else {
      return kErrBadParam;
    }
    if (args.size() == 2) {
      if (const ZunResult result = vectorOf(args[1], up); failed(result)) return result;
      givenUp = true;
    }
  } else {
    return kErrArguments5;
  }
  const QLXSGMatrix parent = parentWorld();
  up.w = 0;
  return editLocal([&](QLXSGMatrix& local) {
    QLXSGMatrix world = parent * local;
    QLXRESULT aimed = world.pointAt(target, up);
    if (!givenUp && MapEngineResult(aimed) == kErr3dDegenerate) {
      aimed = world.pointAt(target, QLXSGVector{1, 0, 0, 0});
    }
    if (qlxFailed(aimed)) return MapEngineResult(aimed);
    QLXVector3 front{0, 0, -1}, frontUp{0, 1, 0};
    node_->GetPointAtOrientation(&front, &frontUp);
    front_ = QLXSGVector(front, 1), up_ = QLXSGVector(frontUp, 1);
    // The node's own front axis, not its -z axis, is to face the target.
    QLXSGMatrix facing;
    if (!qlxFailed(facing.pointAt(QLXSGVector(front, 1), QLXSGVector(frontUp, 0)))) world = world * facing.inverse();
    local = parent.inverse() * world;
    return kOk;
  });
}

}  // namespace ruvi
