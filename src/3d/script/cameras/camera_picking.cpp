// What a camera finds under a point of its sprite, and its conversions between world and sprite space.
#include <algorithm>

#include "3d/base/sg_matrix.h"
#include "3d/mesh/pick/pick_object.h"
#include "3d/scene/models/model.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/nodes/simple_list.h"
#include "3d/scene/views/view.h"
#include "3d/script/cameras/camera_object.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"

namespace ruvi {

// Answers which models lie under a point of the camera's sprite and converts points between world
// and sprite space. Argument 0 of a call is the camera, so the script's own arguments start at 1.
// A single pick asks the view for the first model. A search for several parses its arguments into
// a PickRequest, builds an optional filter from the candidates, lets the view pick, and then trims
// and converts the hits. The two conversions pass through camera space, using the view's world
// matrix in one direction and its inverse in the other. Finding nothing is a successful call with
// a void or empty result, not an error.
ZunResult CZun3dCamera::pick(ZunMmCallInfo& call) {
  GfxPoint point;
  if (call.args.size() != 2) return kErrArguments1;
  if (const ZunResult result = values().ValueToPoint(call.args[1], point); failed(result)) return kErrTypeMismatch;
  QLXNode* model = nullptr;
  if (const QLXRESULT result = view_->PickFirst(&model, static_cast<float>(point.x), static_cast<float>(point.y));
      qlxFailed(result)) {
    return MapEngineResult(result);
  }
  if (!model) return call.result = ScriptValue::makeVoid(), kOk;
  return world_->valueOf(Family3d::Models, qlxQuery<QLXMarker>(model).get(), call.result);
}

// What a search for the models under a point asks for: at most a number of them or all, each as its model or as
// the details of the hit, no further than a distance, among all models or those of a list.
struct CZun3dCamera::PickRequest {
  GfxPoint point;
  // While this is false every hit is returned and `maximum` is not looked at.
  bool atMost = false;
  bool detailed = false;
  int64_t maximum = 0;
  double distance = 0;
  // Void means no list was given, which leaves the search open to all models.
  ScriptValue candidates = ScriptValue::makeVoid();
};

// Accepts a point alone; a point with a level, a property list or a maximum; a point, maximum and
// level; or those three with a list of candidates. Fields that the script leaves out keep their
// defaults.
ZunResult CZun3dCamera::pickRequest(ZunMmCallInfo& call, PickRequest& out) {
  const size_t count = call.args.size() - 1;
  if (count == 0 || count > 4) return kErrArguments5;
  if (failed(values().ValueToPoint(call.args[1], out.point))) return kErrTypeMismatch;
  // Takes only the symbols for the simple and detailed levels; any other symbol is a bad
  // parameter, not a silent default.
  const auto level = [&](const ScriptValue& value) -> ZunResult {
    Symbol name{};
    if (const ZunResult result = values().ValueToSymbol(value, name); failed(result)) return result;
    const int32_t constant = LookupConstant(name);
    if (constant != constant3d::kSimple && constant != constant3d::kDetailed) return kErrBadParam;
    out.detailed = constant == constant3d::kDetailed;
    return kOk;
  };
  if (count == 2) {
    const ScriptValue& options = call.args[2];
    // The lone second argument is told apart by its type: a symbol is a level, a property list
    // with entries holds options, and anything else must convert to an integer maximum.
    if (options.isSymbol()) return level(options);
    if (values().ValueType(options) == MmValueType::PropList && lists().Count(options) > 0) {
      ScriptValue item;
      // A property that is absent is skipped, but one that is present with an unusable value fails
      // the whole call.
      if (!failed(lists().GetProp(options, ModuleServices::symbolValue("maxNumberOfModels"), item))) {
        out.atMost = true;
        if (const ZunResult result = values().ValueToInteger(item, out.maximum); failed(result)) return result;
      }
      if (!failed(lists().GetProp(options, ModuleServices::symbolValue("levelOfDetail"), item))) {
        if (const ZunResult result = level(item); failed(result)) return result;
      }
      if (!failed(lists().GetProp(options, ModuleServices::symbolValue("maxDistance"), item))) {
        if (const ZunResult result = values().ValueToFloat(item, out.distance); failed(result)) return result;
      }
      lists().GetProp(options, ModuleServices::symbolValue("modelList"), out.candidates);
      return kOk;
    }
    out.atMost = true;
    return values().ValueToInteger(options, out.maximum);
  }
  if (count >= 3) {
    out.atMost = true;
    if (const ZunResult result = values().ValueToInteger(call.args[2], out.maximum); failed(result)) return result;
    if (const ZunResult result = level(call.args[3]); failed(result)) return result;
    if (count == 4) out.candidates = call.args[4];
  }
  return kOk;
}

// The models of a list of candidates that the pick may find; none when the candidates are no list.
ZunResult CZun3dCamera::pickFilter(const ScriptValue& candidates, Ref<CQLXSimpleList>& out) {
  // Leaves `out` null, which the view receives as no filter. An empty list is different: it yields
  // a filter with no models in it.
  if (values().ValueType(candidates) != MmValueType::List) return kOk;
  const int32_t size = lists().Count(candidates);
  out = makeRef<CQLXSimpleList>();
  // One more than the length, so that an empty list still asks for a capacity of 1.
  if (const QLXRESULT result = out->Initialize(static_cast<uint32_t>(size) + 1); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  for (int32_t at = 1; at <= size; ++at) {
    ScriptValue item;
    Ref<World3dWrapper> wrapper;
    // Items that are not 3D objects, or whose object was deleted, are passed over instead of
    // failing the search. The alive test has to come before object() is used below.
    if (failed(lists().GetAt(candidates, at, item)) || failed(unwrap(item, wrapper)) || !wrapper->alive()) continue;
    const Ref<QLXModel> model = qlxQuery<QLXModel>(wrapper->object());
    uint32_t index = 0;
    // The query gives null for a live object that is not a model, such as a texture, and it is
    // left out too.
    if (model) out->Add(model.get(), &index);
  }
  return kOk;
}

ZunResult CZun3dCamera::pickAll(ZunMmCallInfo& call) {
  PickRequest request;
  if (const ZunResult result = pickRequest(call, request); failed(result)) return result;
  Ref<CQLXSimpleList> filter;
  if (const ZunResult result = pickFilter(request.candidates, filter); failed(result)) return result;
  // Made before the pick, so that a search without hits returns an empty list.
  if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
  Ref<QLXSimpleList> hits;
  if (const QLXRESULT result =
          view_->PickAll(filter.get(), &hits, static_cast<float>(request.point.x), static_cast<float>(request.point.y),
                         static_cast<float>(request.distance));
      qlxFailed(result)) {
    return MapEngineResult(result);
  }
  uint32_t found = 0;
  if (hits) hits->GetCount(&found);
  // Holds the limit between 0 and the number of hits: with 5 hits, a maximum of 2 gives 2, 10
  // gives 5 and -1 gives 0.
  if (request.atMost) found = static_cast<uint32_t>(std::clamp<int64_t>(request.maximum, 0, found));
  for (uint32_t at = 0; at < found; ++at) {
    const Ref<QLXPickObject> hit = hits->GetAs<QLXPickObject>(at);
    if (!hit) break;
    ScriptValue value;
    ZunResult result = request.detailed ? HitToPropList(*world_, *hit, value)
                                        : world_->valueOf(Family3d::Models, hit->GetModel(), value);
    if (!failed(result)) result = lists().Append(call.result, value);
    // One hit that cannot be converted ends the call with its error, even when earlier ones are
    // already in the list.
    if (failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dCamera::worldToSprite(ZunMmCallInfo& call) {
  if (call.args.size() != 2) return kErrArguments1;
  const auto vectors = query<IZunMmVectorServices>(callback());
  if (!vectors) return kErrNoInterface;
  MmVector v{};
  if (const ZunResult result = vectors->ValueToVector(call.args[1], v); failed(result)) return kErrTypeMismatch;
  QLXSGMatrix world;
  if (const QLXRESULT result = view_->GetWorldMatrix(&world); qlxFailed(result)) return MapEngineResult(result);
  QLXMatrix4x4 inverse;
  // The world matrix takes camera space to world space, so the way from the world to the sprite
  // needs its inverse; a matrix that cannot be inverted fails the call.
  if (const QLXRESULT result = inverse.Invert3x4(world.toMatrix4x4()); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  const QLXVector3 local = inverse.transformPoint({v[0], v[1], v[2]});
  int32_t x = 0, y = 0;
  const ZunResult projected = MapEngineResult(view_->CameraToViewPoint(local, &x, &y));
  // A point outside the clip range has no place on the sprite and gives void. This must be tested
  // before the general failure check, which would return it as an error.
  if (projected == kErr3dOutsideClip) return call.result = ScriptValue::makeVoid(), kOk;
  if (failed(projected)) return projected;
  call.result = values().PointToValue({x, y});
  return kOk;
}

ZunResult CZun3dCamera::spriteToWorld(ZunMmCallInfo& call) {
  if (call.args.size() < 2) return kErrArguments1;
  GfxPoint point;
  if (failed(values().ValueToPoint(call.args[1], point))) return kErrTypeMismatch;
  const auto vectors = query<IZunMmVectorServices>(callback());
  if (!vectors) return kErrNoInterface;
  QLXVector3 local;
  if (const QLXRESULT result =
          view_->ViewPointToCamera(&local, static_cast<float>(point.x), static_cast<float>(point.y));
      qlxFailed(result)) {
    return MapEngineResult(result);
  }
  QLXSGMatrix world;
  if (const QLXRESULT result = view_->GetWorldMatrix(&world); qlxFailed(result)) return MapEngineResult(result);
  const QLXVector3 at = world.toMatrix4x4().transformPoint(local);
  // The fourth component is 1 because the result is a position, not a direction.
  return vectors->VectorToValue({at.x, at.y, at.z, 1}, call.result);
}

}  // namespace ruvi
