// Models met by a ray, as scripts ask for them.
#include "3d/mesh/pick/pick_object.h"
#include "3d/scene/models/model.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/nodes/simple_list.h"
#include "3d/script/support/results.h"
#include "3d/script/world/world_object.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

// The low four bits of RayPick's options choose how many hits are answered, and the next four bits
// choose the form of each. Options 0x22 thus ask for at most pick.maximum hits with details, and
// 0x11 for every hit as a model value.
constexpr uint32_t kEveryHit = 1, kAtMost = 2;
constexpr uint32_t kModelValues = 1, kHitDetails = 2;

// Builds the script lists that describe hits. Either service may be refused when the object is
// made, and the other members use both without a check, so ready() has to answer true before any
// of them is called.
class HitLists {
 public:
  explicit HitLists(IZunCallback& callback)
      : lists_(query<IZunMmList>(callback)), vectors_(query<IZunMmVectorServices>(callback)) {}
  bool ready() const { return lists_ && vectors_; }
  IZunMmList& lists() { return *lists_; }

  ZunResult vector(const QLXVector3& at, ScriptValue& out) {
    return vectors_->VectorToValue({at.x, at.y, at.z, 1}, out);
  }

  ZunResult add(const ScriptValue& list, std::string_view key, const ScriptValue& value) {
    return lists_->AddProp(list, sym_NameStoreFind(key), value);
  }

  // The hit as a property list: the model, how far, where, the surface there, which mesh and face from 1, the
  // face's corners, and where on the face.
  ZunResult details(CZun3dWorld& world, QLXPickObject& hit, ScriptValue& out) {
    if (const ZunResult result = lists_->NewPropList(out); failed(result)) return result;
    ScriptValue model, position, normal, corners, uv;
    QLXVector3 point, surface, v[3];
    hit.GetPosition(&point);
    hit.GetNormal(&surface);
    hit.GetVertices(&v[0], &v[1], &v[2]);
    // From here the first failure is kept in result and skips every later step, so the caller gets
    // the error that came first. The list in out may then hold only some of its properties.
    ZunResult result = world.valueOf(Family3d::Models, hit.GetModel(), model);
    if (!failed(result)) result = add(out, "model", model);
    if (!failed(result)) result = add(out, "distance", static_cast<double>(hit.GetDistance()));
    if (!failed(result)) result = vector(point, position);
    if (!failed(result)) result = add(out, "isectPosition", position);
    if (!failed(result)) result = vector(surface, normal);
    if (!failed(result)) result = add(out, "isectNormal", normal);
    // The index is widened to 64 bits before one is added: mesh 0 is reported as 1, and the
    // largest 32-bit index does not wrap round to 0.
    if (!failed(result)) result = add(out, "meshID", int64_t{hit.GetMeshIndex()} + 1);
    if (!failed(result)) result = add(out, "faceID", int64_t{hit.GetFaceIndex()} + 1);
    if (!failed(result)) result = lists_->NewList(corners);
    for (const QLXVector3& corner : v) {
      ScriptValue value;
      if (!failed(result)) result = vector(corner, value);
      if (!failed(result)) result = lists_->Append(corners, value);
    }
    if (!failed(result)) result = add(out, "vertices", corners);
    if (!failed(result)) result = lists_->NewPropList(uv);
    if (!failed(result)) result = add(uv, "u", static_cast<double>(hit.GetU()));
    if (!failed(result)) result = add(uv, "v", static_cast<double>(hit.GetV()));
    if (!failed(result)) result = add(out, "uvCoord", uv);
    return result;
  }

 private:
  Ref<IZunMmList> lists_;
  Ref<IZunMmVectorServices> vectors_;
};

}  // namespace

// Describes a single hit in the same form that modelsUnderRay gives with kHitDetails, so a script
// reads both alike.
ZunResult HitToPropList(CZun3dWorld& world, QLXPickObject& hit, ScriptValue& out) {
  HitLists lists(world.callback());
  if (!lists.ready()) return kErrNoInterface;
  return lists.details(world, hit, out);
}

// Turns the candidates into a filter for the pick, picks from the world group down, cuts the hits
// to the number wanted and appends each to out in the form asked for. A failure while appending
// returns at once and leaves the earlier hits in out.
ZunResult CZun3dWorld::modelsUnderRay(const RayPick& pick, ScriptValue& out) {
  if (!graph_) return kErr3dGone;
  HitLists lists(callback());
  if (!lists.ready()) return kErrNoInterface;
  // With no candidates given the filter stays null, which differs from a candidate list that is
  // there but empty: that one passes an empty filter.
  Ref<CQLXSimpleList> filter;
  if (pick.candidates) {
    filter = makeRef<CQLXSimpleList>();
    // One more than the candidates, so the size is never zero: an empty candidate list asks for 1
    // and three nodes ask for 4.
    const auto size = static_cast<uint32_t>(pick.candidates->size() + 1);
    if (const QLXRESULT result = filter->Initialize(size); qlxFailed(result)) return MapEngineResult(result);
    for (const Ref<QLXNode>& node : *pick.candidates) {
      uint32_t index = 0;
      if (const QLXRESULT result = filter->Add(node.get(), &index); qlxFailed(result)) return MapEngineResult(result);
    }
  }
  if (const ZunResult result = lists.lists().NewList(out); failed(result)) return result;
  const Ref<QLXNode> root = worldGroup();
  if (!root) return kErr3dGone;
  QLXRay ray;
  ray.origin = {pick.origin[0], pick.origin[1], pick.origin[2]};
  ray.direction = {pick.direction[0], pick.direction[1], pick.direction[2]};
  Ref<QLXSimpleList> hits;
  if (const QLXRESULT result = root->Pick(filter.get(), &hits, ray, pick.maximumDistance); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  // A ray that meets nothing leaves no list of hits.
  uint32_t count = 0;
  // Without a list the count stays 0, which keeps the loop below from reaching through a null
  // hits.
  if (hits) hits->GetCount(&count);
  const uint32_t wanted = pick.options & 0xF;
  if (wanted == kAtMost) {
    count = std::min(count, pick.maximum);
  } else if (wanted != kEveryHit) {
    // A selector that is neither of the two known ones gives an empty list, not an error.
    count = 0;
  }
  const uint32_t form = (pick.options >> 4) & 0xF;
  for (uint32_t at = 0; at < count; ++at) {
    const Ref<QLXPickObject> hit = hits->GetAs<QLXPickObject>(at);
    if (!hit) break;  // the list has room beyond its hits
    // A form that is neither of the two leaves this void in place, so the answer still has one
    // element for each hit.
    ScriptValue value = ScriptValue::makeVoid();
    ZunResult result = kOk;
    if (form == kHitDetails) {
      result = lists.details(*this, *hit, value);
    } else if (form == kModelValues) {
      result = valueOf(Family3d::Models, hit->GetModel(), value);
    }
    if (!failed(result)) result = lists.lists().Append(out, value);
    if (failed(result)) return result;
  }
  return kOk;
}

}  // namespace ruvi
