/*
 * Gives scripts an object for one engine motion, through which they read its properties and map
 * other motions onto it. The installed maker builds it for a world; each call then looks its
 * symbol up as an index and switches on that. World and motion are dropped together on detach,
 * after which most calls answer that the object is gone.
 */
#include "3d/script/motions/motion_wrapper.h"

#include <string>

#include "3d/animation/mixer/mixer_construct.h"
#include "3d/base/shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/common/listless_value.h"
#include "3d/script/common/wrapper_common.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"
#include "3d/script/world/world_object.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {
namespace {

// Compared with what LookupPropertyIndex returns for Kind3d::Motion, so the numbers must agree
// with that table; the methods below depend on LookupMethodIndex in the same way.
enum MotionProperty : int32_t { kName = 0, kType = 1, kDuration = 2 };
enum MotionMethod : int32_t { kMap = 4, kMapIK = 5, kDbgPropList = 6 };
// The constants #none, #keyframe and #bones, by the engine's motion type.
constexpr int32_t kTypeConstants[] = {92, 79, 78};
constexpr ZunResult kErrNotAMotionType = 0x80040014;

// The motion is held by reference but the world by a bare pointer, so name() and map(), which use
// the world unchecked, may run only after alive() has been tested.
class CZun3dMotionResource final : public ModuleObject<ListlessValue, World3dWrapper> {
 public:
  CZun3dMotionResource(CZun3dWorld& world, QLXMixerConstruct& motion)
      : ModuleObject(world.callback()), world_(&world), motion_(&motion) {}
  // Clears the motion's user data only while it still leads to this wrapper, so that another
  // wrapper's entry survives. After detach() there is no motion left to clear.
  ~CZun3dMotionResource() override {
    if (motion_ && WrapperOf(*motion_) == static_cast<World3dWrapper*>(this)) motion_->SetUserData(nullptr);
  }

  // alive() reads motion_ alone, so clearing it is what turns later calls to their dead answers.
  void detach() override {
    world_ = nullptr;
    motion_ = nullptr;
    cached_ = ScriptValue();
  }
  bool alive() const override { return motion_ != nullptr; }
  QLXMarker* object() const override { return motion_.get(); }
  // Wraps on the first call and keeps the value, so later calls hand out the same one.
  ZunResult value(ScriptValue& out) override {
    if (!alive()) return kErr3dGone;
    if (cached_.isNone()) {
      if (const ZunResult result = wrap(*this, cached_); failed(result)) return result;
    }
    out = cached_;
    return kOk;
  }

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    if (!alive()) return kErr3dGone;
    // None of a motion's properties has items: an index goes to the value read.
    if (!indexes.empty() && LookupPropertyIndex(Kind3d::Motion, property) != kNoSuchName) return kErr3dNoItems;
    switch (LookupPropertyIndex(Kind3d::Motion, property)) {
      case kName: return out = name(), kOk;
      case kType: {
        const uint32_t type = motion_->GetType();
        // Checked before the array is read: type 1 picks 79, #keyframe, while 3 or more has no
        // entry and fails.
        if (type >= std::size(kTypeConstants)) return kErrNotAMotionType;
        return out = ConstantSymbol(kTypeConstants[type]), kOk;
      }
      case kDuration: return out = ScriptMilliseconds(motion_->GetDuration()), kOk;
      default: return kErrNoSuchProperty;
    }
  }
  // A motion's name, type and duration are only read: they are refused as properties that cannot be set, not as
  // ones that the motion lacks.
  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue&) override {
    if (!alive()) return kErr3dGone;
    return LookupPropertyIndex(Kind3d::Motion, property) != kNoSuchName ? kErrReadOnlyProperty : kErrNoSuchProperty;
  }
  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return alive() ? kErrAccessNotSupported : kErr3dGone;
  }

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    const int32_t index = LookupMethodIndex(Kind3d::Motion, call.method);
    // Answered ahead of the alive() test, because the list comes from the kind's table and needs
    // no motion; a detached wrapper can still give it.
    if (index == kDbgPropList) {
      if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
      for (const Symbol name : ListPropertyNames(Kind3d::Motion, false)) lists().Append(call.result, name);
      return kOk;
    }
    if (!alive()) return DeadWrapperMethod(callback(), true, Kind3d::Motion, call);
    switch (index) {
      case kMapIK: return call.result = 0, kOk;
      case kMap: return map(call);
      default: return kErrNoSuchMethod;
    }
  }

  // Asked with nothing, it answers the kind's symbol; asked with a symbol, 1 or 0. It needs no
  // live motion, whereas GetIlk fails once detached.
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override {
    const Symbol own = KindSymbol(Kind3d::Motion);
    if (asked.isNone() || asked.isVoid()) return answer = own, kOk;
    return answer = asked.isSymbol() && asked.symbol() == own ? 1 : 0, kOk;
  }
  ZunResult StringRep(ScriptValue& text) override {
    // A detached wrapper gives void and still reports success.
    if (!alive()) return text = ScriptValue::makeVoid(), kOk;
    text = KindAndName("motion", name());
    return kOk;
  }
  ZunResult GetIlk(Symbol& ilk) override {
    if (!alive()) return kErr3dGone;
    ilk = KindSymbol(Kind3d::Motion);
    return kOk;
  }
  std::string FailureText(ZunResult result, Symbol) override { return GoneFailureText(result, Kind3d::Motion); }

 private:
  // The motion's name in its world, cut as every wrapper's is.
  std::string name() const {
    std::string found = NameInWorld(*world_, Family3d::Motions, *motion_);
    found = WrapperName(found);
    return found;
  }
  // Map(name[, bone]): the motion of that name in the world goes onto this one, at the bone or everywhere. A
  // name that no motion has, and this motion itself, change nothing.
  ZunResult map(ZunMmCallInfo& call) {
    // The name is taken from slot 1 and the bone from slot 2, so fewer than two entries means that
    // no name was given.
    if (call.args.size() < 2) return kErrArguments1;
    std::string name, bone;
    if (const ZunResult result = utils().ValueToString(call.args[1], name); failed(result)) return result;
    if (call.args.size() > 2) {
      if (const ZunResult result = utils().ValueToString(call.args[2], bone); failed(result)) return result;
    }
    // Set ahead of the lookup, so a call that finds nothing to map also returns 0 with success.
    call.result = 0;
    Ref<QLXPalette> motions;
    uint32_t id = 0;
    Ref<QLXMixerConstruct> other;
    QLXSceneGraph* graph = world_->sceneGraph();
    // The order matters: each test uses what the one before it filled in, and the first failure
    // stops the chain before an unset palette or id is used.
    if (!graph || qlxFailed(graph->GetPalette(FamilyPalette(Family3d::Motions), &motions)) ||
        qlxFailed(motions->Find(name, &id)) || qlxFailed(motions->GetResourcePtr(id, &other)) || !other ||
        other.get() == motion_.get()) {
      return kOk;
    }
    motion_->AddConstruct(other.get(), bone);
    return kOk;
  }

  CZun3dWorld* world_;
  Ref<QLXMixerConstruct> motion_;
  ScriptValue cached_;
};

// An object in the family that is no QLXMixerConstruct gets the plain wrapper, not an error.
ZunResult makeMotionWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out) {
  auto* motion = dynamic_cast<QLXMixerConstruct*>(&object);
  if (!motion) return makePlainWrapper(world, family, object, out);
  out = makeRef<CZun3dMotionResource>(world, *motion);
  return kOk;
}

}  // namespace

// The maker is local to this file, so motions get this wrapper only once this has run.
void InstallMotionWrapper() { SetWrapperMaker(Family3d::Motions, &makeMotionWrapper); }

}  // namespace ruvi
