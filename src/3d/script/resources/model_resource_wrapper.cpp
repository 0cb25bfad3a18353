#include "3d/script/resources/model_resource_wrapper.h"

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/scene/models/model_resource.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/generator_wrapper.h"

namespace ruvi {
namespace {

constexpr int32_t kFromFileType = 59;
constexpr GeneratorClass kModelResourceClass{Kind3d::ModelResource, kFromFileType, "modelResource"};
constexpr int32_t kLodProperty = 3, kBoneProperty = 5;
constexpr int32_t kGetBoneId = 6;
constexpr int32_t kAuto = 0, kBias = 1, kLevel = 2;
// Scripts give the level of detail and its bias in percent.
constexpr float kPercent = 100.0f;
constexpr double kFraction = static_cast<double>(0.01f);

// The skeleton of the first player along the chain from the resource, or null.
CQLXSkeletonModifier* skeletonOf(QLXModifier& resource, Ref<QLXModifier>& held) {
  held = Ref<QLXModifier>(&resource);
  // A chain read from a file may close on itself: never walk more links than it can have.
  for (int links = 0; held && links < 4096; ++links, held = held->GetNextModifier()) {
    auto* skeleton = dynamic_cast<CQLXSkeletonModifier*>(held.get());
    if (skeleton && skeleton->mode() != CQLXSkeletonModifier::Mode::kUndecided) return skeleton;
  }
  return nullptr;
}

class CZun3dModelResource final : public CZun3dGenerator {
 public:
  CZun3dModelResource(CZun3dWorld& world, QLXModelResource& resource)
      : CZun3dGenerator(world, resource, kModelResourceClass), resource_(&resource) {}

  void detach() override {
    resource_ = nullptr;
    CZun3dGenerator::detach();
  }
  QLXModelResource* resource() const { return alive() ? resource_ : nullptr; }

  ZunResult CountElements(Symbol property, int32_t& count) override {
    if (LookupPropertyIndex(kind(), property) != kBoneProperty) return kErrNoSuchProperty;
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
  ZunResult getOwn(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult setOwn(int32_t, const ScriptValue&) override { return kErrNoSuchProperty; }

 private:
  ZunResult boneId(ZunMmCallInfo& call) {
    if (call.args.size() != 2) return kOk;
    std::string name;
    if (const ZunResult result = utils().ValueToString(call.args[1], name); failed(result)) return result;
    Ref<QLXModifier> held;
    CQLXSkeletonModifier* skeleton = skeletonOf(*engine(), held);
    int32_t bone = -1;
    if (!skeleton || qlxFailed(skeleton->GetBoneIndex(name, &bone))) bone = -1;
    call.result = static_cast<int64_t>(bone) + 1;
    return kOk;
  }

  QLXModelResource* resource_;
};

// `r.lod`: the level-of-detail settings of one resource, a fresh value for each chain of access.
class CZun3dLodReference final : public ModuleObject<DefaultValue> {
 public:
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
      return MapEngineResult(resource->SetAutoLOD(automatic != 0 ? 1 : 0));
    }
    if (index != kBias && index != kLevel) return kErrNoSuchProperty;
    double percent = 0;
    if (failed(utils().ValueToFloat(value, percent))) return kErrTypeMismatch;
    const float fraction = static_cast<float>(percent * kFraction);
    return MapEngineResult(index == kBias ? resource->SetLODBias(fraction) : resource->SetLODLevel(fraction));
  }

  ZunResult StringRep(ScriptValue& text) override { return owner_->StringRep(text); }
  ZunResult GetIlk(Symbol& ilk) override {
    if (!owner_->alive()) return kErr3dGone;
    ilk = KindSymbol(Kind3d::Lod);
    return kOk;
  }

 private:
  Ref<CZun3dModelResource> owner_;
};

ZunResult CZun3dModelResource::AccessPropRef(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  if (LookupPropertyIndex(kind(), property) != kLodProperty) return kErrNoSuchProperty;
  const auto reference = makeRef<CZun3dLodReference>(callback(), Ref<CZun3dModelResource>(this));
  return wrap(*reference, out);
}

struct ModelResourceKind {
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
