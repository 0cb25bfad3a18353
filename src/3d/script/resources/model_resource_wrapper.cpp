/*
 * Wraps a model resource for scripts and offers its meshes for reading. Mesh reads pass through a
 * short-lived CZun3dMeshView over a private deform modifier, which is made at first need and
 * follows the resource's current input. Bone questions walk the modifier chain to a skeleton, and
 * `lod` gives a separate reference object that holds the wrapper and asks it for the resource at
 * each access. Once the wrapper is dead the resource pointer reads as null, and each path checks
 * for that before touching the engine.
 */
#include "3d/script/resources/model_resource_wrapper.h"

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/geometry/deform/deform_modifier.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/resources/mesh_view.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"

namespace ruvi {
namespace {

constexpr int32_t kFromFileType = 59;
constexpr GeneratorClass kModelResourceClass{Kind3d::ModelResource, kFromFileType, "modelResource"};
constexpr int32_t kLodProperty = 3, kBoneProperty = 5;
constexpr int32_t kGetBoneId = 6;
constexpr int32_t kAuto = 0, kBias = 1, kLevel = 2;
// Scripts give the level of detail and its bias in percent.
constexpr float kPercent = 100.0f;
// The float nearest 0.01, widened, and thus slightly below the double 0.01. The product is rounded
// back to float where it is used: 100 percent gives about 0.99999998, which becomes 1.0f.
constexpr double kFraction = static_cast<double>(0.01f);

// The skeleton of the first player along the chain from the resource, or null.
CQLXSkeletonModifier* skeletonOf(QLXModifier& resource, Ref<QLXModifier>& held) {
  // The caller owns held because the result is a plain pointer: it stays good for as long as held
  // keeps its reference to the link where the walk stopped.
  held = Ref<QLXModifier>(&resource);
  // A chain read from a file may close on itself: never walk more links than it can have.
  for (int links = 0; held && links < 4096; ++links, held = held->GetNextModifier()) {
    auto* skeleton = dynamic_cast<CQLXSkeletonModifier*>(held.get());
    // A skeleton modifier whose mode is still undecided is passed over, and the search goes on to
    // the next link.
    if (skeleton && skeleton->mode() != CQLXSkeletonModifier::Mode::kUndecided) return skeleton;
  }
  return nullptr;
}

class CZun3dModelResource final : public CZun3dGenerator, public IZun3dGenDeform {
 public:
  CZun3dModelResource(CZun3dWorld& world, QLXModelResource& resource)
      : CZun3dGenerator(world, resource, kModelResourceClass), resource_(&resource) {}

  // Drops the plain pointer and the private deform modifier before the base class detaches, so
  // that neither outlasts the tie to the world.
  void detach() override {
    resource_ = nullptr;
    deformer_.reset();
    CZun3dGenerator::detach();
  }
  // The mesh view is there while the resource has meshes to show.
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override {
    if (id != IZun3dGenDeform::kId) return CZun3dGenerator::QueryInterface(id, holder);
    // A dead wrapper still hands out the interface, whose methods then give their own answers for
    // that state; only a living resource without input data is turned away.
    if (alive() && !deformer()) return nullptr;
    // The cast is needed: the class has two bases, and a void pointer taken straight from this
    // would not point at the IZun3dGenDeform part that the caller expects.
    return static_cast<IZun3dGenDeform*>(this);
  }
  QLXModelResource* resource() const { return alive() ? resource_ : nullptr; }

  ZunResult CountElements(Symbol property, int32_t& count) override {
    if (LookupPropertyIndex(kind(), property) != kBoneProperty) return kErrNoSuchProperty;
    // A dead wrapper succeeds here and leaves count as the caller set it; a living one without a
    // skeleton gives 0.
    if (!alive()) return kOk;
    Ref<QLXModifier> held;
    CQLXSkeletonModifier* skeleton = skeletonOf(*engine(), held);
    count = skeleton ? static_cast<int32_t>(skeleton->GetBoneCount()) : 0;
    return kOk;
  }

  ZunResult AccessPropRef(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) override;

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    if (alive() && LookupMethodIndex(kind(), call.method) == kGetBoneId) return boneId(call);
    return CZun3dGenerator::CallMethod(call);
  }

 protected:
  // This kind has no plain values of its own: `lod` is reached through AccessPropRef and bones
  // through CountElements and getBoneID, so both hooks refuse every index.
  ZunResult getOwn(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult setOwn(int32_t, const ScriptValue&) override { return kErrNoSuchProperty; }

  // The meshes to read: vertex numbers from 1, vectors with a w of 1, and nothing written.
  ZunResult getFace(uint32_t mesh, uint32_t face, std::array<int64_t, 3>& out) override {
    // The test must be made here, because a view over a null modifier answers kOk for a face, and
    // a dead wrapper has to answer kErr3dGone.
    return alive() ? view().face(mesh, face, out.data()) : kErr3dGone;
  }
  ZunResult getVertex(uint32_t mesh, uint32_t index, MmVector& out) override {
    return vectorAt(mesh, index, false, out);
  }
  ZunResult getNormal(uint32_t mesh, uint32_t index, MmVector& out) override {
    return vectorAt(mesh, index, true, out);
  }
  ZunResult getColor(uint32_t mesh, uint32_t index, ColorRecord& out) override {
    return alive() ? view().color(mesh, index, out) : kErr3dGone;
  }
  ZunResult getTextureCoordinate(uint32_t mesh, uint32_t layer, uint32_t index, float& u, float& v) override {
    if (!alive()) return kErr3dGone;
    // Starts from the caller's values, so a read that succeeds without finding a pointer hands the
    // same u and v back.
    QLXVector2 uv{u, v};
    if (const ZunResult result = view().texCoord(mesh, layer, index, uv); failed(result)) return result;
    u = uv.u, v = uv.v;
    return kOk;
  }
  ZunResult setVertex(uint32_t, uint32_t, const MmVector&) override { return refused(); }
  ZunResult setNormal(uint32_t, uint32_t, const MmVector&) override { return refused(); }
  ZunResult setColor(uint32_t, uint32_t, const ColorRecord&) override { return refused(); }
  ZunResult setTextureCoordinate(uint32_t, uint32_t, uint32_t, float, float) override { return refused(); }
  ZunResult addTextureLayer(uint32_t) override { return alive() ? kErr3dNotSupported : kOk; }

  ZunResult getMeshCount(uint32_t& count) override {
    return countOf(count, [&](auto& v) { return v.meshCount(); });
  }
  ZunResult getFaceCount(uint32_t mesh, uint32_t& count) override {
    return countOf(count, [&](auto& v) { return v.faceCount(mesh); });
  }
  ZunResult getTextureLayerCount(uint32_t mesh, uint32_t& count) override {
    return countOf(count, [&](auto& v) { return v.layerCount(mesh); });
  }
  ZunResult getVertexCount(uint32_t mesh, uint32_t& count) override {
    return countOf(count, [&](auto& v) { return v.vectorCount(mesh, false); });
  }
  ZunResult getNormalCount(uint32_t mesh, uint32_t& count) override {
    return countOf(count, [&](auto& v) { return v.vectorCount(mesh, true); });
  }
  ZunResult getColorCount(uint32_t mesh, uint32_t& count) override {
    return countOf(count, [&](auto& v) { return v.colorCount(mesh); });
  }
  ZunResult getTextureCoordinateCount(uint32_t mesh, uint32_t layer, uint32_t& count) override {
    return countOf(count, [&](auto& v) { return v.texCoordCount(mesh, layer); });
  }
  ZunResult getNeighbors(uint32_t mesh, uint32_t face, uint32_t corner, ScriptValue& list) override {
    return alive() ? view().neighbors(callback(), lists(), mesh, face, corner, list) : kOk;
  }

 protected:
  bool rebind(QLXModifier& replacement) override {
    QLXModelResource* const resource = dynamic_cast<QLXModelResource*>(&replacement);
    if (!resource) return false;
    resource_ = resource;
    // The private modifier was given the old resource's scene graph, and deformer() sets the graph
    // only when it makes one. Dropping it makes the next read take the graph of the replacement.
    deformer_.reset();
    return true;
  }

 private:
  // A deform modifier of the view's own reads the meshes that the resource hands on; they may have been made again
  // since the last read.
  QLXDeformModifier* deformer() {
    // Null when the wrapper is dead or the resource has no input yet; the view treats both as
    // having no modifier.
    const Ref<QLXModelData> input = resource() ? engine()->GetInput() : nullptr;
    if (!input) return nullptr;
    if (!deformer_) {
      deformer_ = makeRef<CQLXDeformModifier>();
      QLXSceneGraph* graph = nullptr;
      engine()->GetSceneGraph(&graph);
      // Its input is given the deformer's graph: it must be the resource's.
      deformer_->SetSceneGraph(graph);
    }
    // Compared on each read, so the input is set again only when the resource hands on another
    // data object.
    if (deformer_->GetInput() != input) deformer_->SetInput(input.get());
    return deformer_.get();
  }
  // Made for each call and not kept, since deformer() must check the input again before every
  // read.
  CZun3dMeshView view() { return CZun3dMeshView(deformer()); }
  ZunResult vectorAt(uint32_t mesh, uint32_t index, bool normal, MmVector& out) {
    if (!alive()) return kErr3dGone;
    QLXVector3 found{out[0], out[1], out[2]};
    if (const ZunResult result = view().vector(mesh, index, normal, found); failed(result)) return result;
    out = {found.x, found.y, found.z, 1.0f};
    return kOk;
  }
  ZunResult refused() const { return alive() ? kErr3dNotSupported : kErr3dGone; }
  // A dead wrapper leaves count alone and succeeds, whereas a living one without meshes writes 0.
  // The view is a named local because the callers' lambdas take it by reference.
  template <class Count>
  ZunResult countOf(uint32_t& count, Count read) {
    if (!alive()) return kOk;
    CZun3dMeshView shown = view();
    count = read(shown);
    return kOk;
  }

  ZunResult boneId(ZunMmCallInfo& call) {
    // The first argument is the resource itself, so a call with one name has two. Any other number
    // succeeds without setting a result.
    if (call.args.size() != 2) return kOk;
    std::string name;
    if (const ZunResult result = utils().ValueToString(call.args[1], name); failed(result)) return result;
    Ref<QLXModifier> held;
    CQLXSkeletonModifier* skeleton = skeletonOf(*engine(), held);
    int32_t bone = -1;
    // A missing skeleton and an unknown name both end as -1, which the addition below turns into
    // 0. Bone 0 goes out as 1, so 0 always means that no bone was found.
    if (!skeleton || qlxFailed(skeleton->GetBoneIndex(name, &bone))) bone = -1;
    call.result = static_cast<int64_t>(bone) + 1;
    return kOk;
  }

  QLXModelResource* resource_;
  // Null until deformer() first needs it, and again after detach or rebind.
  Ref<CQLXDeformModifier> deformer_;
};

// `r.lod`: the level-of-detail settings of one resource, a fresh value for each chain of access.
class CZun3dLodReference final : public ModuleObject<DefaultValue> {
 public:
  // Owning the wrapper keeps it in memory while a script holds the reference. It does not keep the
  // resource reachable: after detach, resource() is null and reads and writes answer kErr3dGone.
  CZun3dLodReference(IZunCallback& callback, Ref<CZun3dModelResource> owner)
      : ModuleObject(callback), owner_(std::move(owner)) {}

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) override {
    QLXModelResource* resource = owner_->resource();
    if (!resource) return kErr3dGone;
    switch (LookupPropertyIndex(Kind3d::Lod, property)) {
      case kAuto: {
        uint8_t automatic = 0;
        resource->GetAutoLOD(&automatic);
        return out = automatic ? 1 : 0, kOk;
      }
      case kBias:
      case kLevel: {
        float fraction = 0;
        LookupPropertyIndex(Kind3d::Lod, property) == kBias ? resource->GetLODBias(&fraction)
                                                            : resource->GetLODLevel(&fraction);
        // The engine keeps a fraction, so 0.25 reads as 25.
        return out = static_cast<double>(fraction * kPercent), kOk;
      }
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue& value) override {
    QLXModelResource* resource = owner_->resource();
    if (!resource) return kErr3dGone;
    const int32_t index = LookupPropertyIndex(Kind3d::Lod, property);
    if (index == kAuto) {
      int64_t automatic = 0;
      if (failed(utils().ValueToInteger(value, automatic))) return kErrTypeMismatch;
      // Any integer other than 0 turns it on, so 5 and -1 both go to the engine as 1.
      return MapEngineResult(resource->SetAutoLOD(automatic != 0 ? 1 : 0));
    }
    if (index != kBias && index != kLevel) return kErrNoSuchProperty;
    double percent = 0;
    // A number out of range keeps its own error; every other failed read is reported as a wrong
    // type.
    if (const ZunResult read = ReadFiniteNumber(utils(), value, percent); failed(read))
      return read == kErrOutOfRange ? read : kErrTypeMismatch;
    // No limits are applied here: 150 percent goes on as about 1.5, and the engine's result
    // decides the answer.
    const float fraction = static_cast<float>(percent * kFraction);
    return MapEngineResult(index == kBias ? resource->SetLODBias(fraction) : resource->SetLODLevel(fraction));
  }

  ZunResult StringRep(ScriptValue& text) override { return owner_->StringRep(text); }
  std::string FailureText(ZunResult result, Symbol name) override { return owner_->FailureText(result, name); }
  ZunResult GetIlk(Symbol& ilk) override {
    if (!owner_->alive()) return kErr3dGone;
    ilk = KindSymbol(Kind3d::Lod);
    return kOk;
  }

 private:
  Ref<CZun3dModelResource> owner_;
};

// Defined down here because makeRef needs CZun3dLodReference complete. Only `lod` can be stepped
// into; the reference takes its own share in this wrapper.
ZunResult CZun3dModelResource::AccessPropRef(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  if (LookupPropertyIndex(kind(), property) != kLodProperty) return kErrNoSuchProperty;
  const auto reference = makeRef<CZun3dLodReference>(callback(), Ref<CZun3dModelResource>(this));
  return wrap(*reference, out);
}

struct ModelResourceKind {
  // The manager's test and the wrapper function use the same cast, so an object that answers here
  // is also one that can be wrapped.
  static bool answers(QLXMarker& object) { return dynamic_cast<QLXModelResource*>(&object) != nullptr; }
  static ZunResult wrapper(CZun3dWorld& world, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
    auto* resource = dynamic_cast<QLXModelResource*>(&object);
    if (!resource) return kErrNotSupported;
    out = makeRef<CZun3dModelResource>(world, *resource);
    return kOk;
  }
};

}  // namespace

void RegisterModelResourceKind() {
  // Scripts do not make these; they come from world files.
  CZun3dModifierMgr::Get().registerKind("modelResource",
                                        {nullptr, &ModelResourceKind::answers, &ModelResourceKind::wrapper});
}

}  // namespace ruvi
