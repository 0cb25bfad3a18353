/*
 * Wraps the engine's collision objects for scripts and other components: the physics modifier, its
 * parameter object and the pair that two colliding models form. The modifier manager makes and
 * wraps the first two through the hooks that RegisterCollisionKinds hands it. A pair's value comes
 * from CollisionDataValue instead, which keeps one wrapper per pair by way of the pair's user
 * pointer. The modifier and parameter wrappers hold plain engine pointers that detach() clears;
 * the pair's wrapper holds a counted reference and looks its world up by handle before it reads
 * the pair.
 */
#include "3d/script/modifiers/collision_wrappers.h"

#include <algorithm>

#include "3d/geometry/collision/collision_param.h"
#include "3d/geometry/collision/model_pair.h"
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/scene/models/model.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/modifiers/param_wrapper.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/support/chain_steps.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

// These values are compared with what LookupPropertyIndex and LookupMethodIndex return, so their
// order has to follow the order of the names in each kind's table.
enum PhysicsParamProperty : int32_t { kName, kNextParam, kEnabled, kResolve, kImmovable, kMode };
enum CollisionDataProperty : int32_t { kModelA, kModelB, kPointOfContact, kCollisionNormal };
enum CollisionDataMethod : int32_t { kResolveA, kResolveB, kDataPropList };
constexpr int32_t kModelResourceProperty = 3;
constexpr int32_t kCollisionType = 74;
constexpr GeneratorClass kPhysicsClass{Kind3d::Collision, kCollisionType, "genPhysics"};
// Bounding modes by their symbols, in the engine's order.
constexpr std::string_view kModes[] = {"sphere", "box", "mesh"};

// The physics modifier on a model's chain: its common properties and the resource number, which nothing reads.
class CZun3dGenPhysics final : public CZun3dGenerator, public IZun3dGenPhysics {
 public:
  CZun3dGenPhysics(CZun3dWorld& world, CQLXPhysicsModifier& physics)
      : CZun3dGenerator(world, physics, kPhysicsClass), physics_(&physics) {}

  // The class has two base classes, so the IZun3dGenPhysics part need not start where the object
  // does. The cast must come before the pointer becomes a void*, or the caller would use the wrong
  // address.
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override {
    if (id == IZun3dGenPhysics::kId) return static_cast<IZun3dGenPhysics*>(this);
    return CZun3dGenerator::QueryInterface(id, holder);
  }

  // The engine keeps each factor as minus its percentage over 100.
  ZunResult getFactorA(float& out) override { return readFactor(&QLXPhysicsModifier::GetCoefficient1, out); }
  ZunResult getFactorB(float& out) override { return readFactor(&QLXPhysicsModifier::GetCoefficient2, out); }
  ZunResult setFactorA(float percent) override { return writeFactor(&QLXPhysicsModifier::SetCoefficient1, percent); }
  ZunResult setFactorB(float percent) override { return writeFactor(&QLXPhysicsModifier::SetCoefficient2, percent); }
  ZunResult setModelResourceNumber(int64_t number) override {
    // physics_ is null from detach() on, and the calls of this interface test it themselves
    // because another component may still hold the wrapper then.
    if (!physics_) return kErr3dGone;
    physics_->SetPhysicsValue(static_cast<uint32_t>(number));
    return kOk;
  }

  // The own pointer is cleared before the base class detaches, so that nothing here can reach the
  // engine object afterwards.
  void detach() override {
    physics_ = nullptr;
    CZun3dGenerator::detach();
  }

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    // This kind adds no methods of its own: an index past the last common one is refused, and the
    // others go to the code that generators share.
    if (LookupMethodIndex(kind(), call.method) > kLastCommonGeneratorMethod) return kErrNoSuchMethod;
    return CallGeneratorCommonMethod(callback(), *this, kind(), call);
  }
  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return kErrAccessNotSupported;
  }

 protected:
  // The resource number can be set but not read back: the answer is void with success, so a script
  // that reads it gets no error.
  ZunResult getOwn(int32_t index, ScriptValue& out) override {
    if (index != kModelResourceProperty) return kErrNoSuchProperty;
    out = ScriptValue::makeVoid();
    return kOk;
  }
  ZunResult setOwn(int32_t index, const ScriptValue& value) override {
    if (index != kModelResourceProperty) return kErrNoSuchProperty;
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(value, number); failed(result)) return result;
    physics_->SetPhysicsValue(static_cast<uint32_t>(number));
    return kOk;
  }

 private:
  // Serves both factors, the engine's getter coming in as a member pointer. A stored -0.25 is
  // answered as -0.25 * -100 = 25; when the getter fails, out is left as it was.
  ZunResult readFactor(QLXRESULT (QLXPhysicsModifier::*get)(float*), float& out) {
    if (!physics_) return kErr3dGone;
    float stored = 0;
    if (const ZunResult result = MapEngineResult((physics_->*get)(&stored)); failed(result)) return result;
    out = stored * -100;
    return kOk;
  }
  // Values outside the range are pulled in, not refused: 25 is stored as -0.25, 150 becomes 100
  // and is stored as -1, and -5 becomes 0. The test has to stay in the form percent > 0, which is
  // false for a NaN; testing for percent < 0 instead would let a NaN through to the engine.
  ZunResult writeFactor(void (QLXPhysicsModifier::*set)(float), float percent) {
    if (!physics_) return kErr3dGone;
    // Not a number counts as 0.
    (physics_->*set)((percent > 0 ? std::min(percent, 100.0f) : 0.0f) / -100);
    return kOk;
  }

  CQLXPhysicsModifier* physics_;
};

// model.collision: whether the model takes part, is resolved and may move, how it is bounded, and its handler.
class CZun3dModPhysicsParam final : public CZun3dModParamWrapper {
 public:
  CZun3dModPhysicsParam(CZun3dWorld& world, CQLXPhysicsModifierParam& param)
      : CZun3dModParamWrapper(world, param, Kind3d::CollisionParameters), physics_(&param) {}

  void detach() override {
    physics_ = nullptr;
    CZun3dModParamWrapper::detach();
  }

  ZunResult setNextParam(IZun3dModParam* next) override { return linkNext(next); }

  ZunResult CountElements(Symbol, int32_t&) override { return kErrNoSuchProperty; }
  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return kErrAccessNotSupported;
  }

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) override {
    if (!alive()) return kErr3dGone;
    const int32_t index = LookupPropertyIndex(kind(), property);
    switch (index) {
      case kName:
      case kNextParam: return GetModParamCommonProp(*this, index, out);
      case kEnabled: return out = physics_->GetEnabled() ? 1 : 0, kOk;
      case kResolve: return out = physics_->GetResolve() ? 1 : 0, kOk;
      case kImmovable: return out = physics_->GetImmovable() ? 1 : 0, kOk;
      case kMode: {
        const uint32_t mode = physics_->GetMode();
        // The engine's mode number is the position in kModes. A number past kMesh is answered as
        // the mesh mode, which keeps the index inside the array.
        out = symbolValue(kModes[mode < collision::kMesh ? mode : collision::kMesh]);
        return kOk;
      }
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue& value) override {
    if (!alive()) return kErr3dGone;
    const int32_t index = LookupPropertyIndex(kind(), property);
    switch (index) {
      case kName:
      case kNextParam: return SetModParamCommonProp(*this, *this, index, value);
      case kEnabled:
      case kResolve:
      case kImmovable: {
        int64_t flag = 0;
        // Only an integer value will do for the three switches; any other kind of value is refused
        // before it is converted, and the switch keeps its state.
        if (!value.isInteger() || failed(toInteger(value, flag))) return kErrTypeMismatch;
        const bool on = ScriptFlag(flag);
        if (index == kEnabled) physics_->SetEnabled(on);
        if (index == kResolve) physics_->SetResolve(on);
        if (index == kImmovable) physics_->SetImmovable(on);
        return kOk;
      }
      case kMode: {
        if (!value.isSymbol()) return kErrTypeMismatch;
        // Another symbol changes nothing, and says nothing.
        for (uint32_t mode = 0; mode < std::size(kModes); ++mode) {
          // The position of the matching symbol is the number the engine gets, so #box sets mode
          // 1. Reordering kModes would change both what is read and what is set.
          if (symbolFor(kModes[mode]) == value.symbol()) physics_->SetMode(mode);
        }
        return kOk;
      }
      default: return kErrNoSuchProperty;
    }
  }

  // setCollisionCallback(handler, object): the handler of this model's collisions, as #collideWith registers it.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    if (LookupMethodIndex(kind(), call.method) != 0) return kErrNoSuchMethod;
    if (!alive()) return kErr3dGone;
    // The count includes the object the method is called on, at args[0]: the handler is args[1]
    // and the object to call it on is args[2], which makes 3.
    if (call.args.size() != 3) return kErrArguments2;
    if (!call.args[1].isSymbol()) return kErrTypeMismatch;
    call.result = 0;
    // The model goes first when it leaves the world: then there is none to register for.
    QLXModel* model = physics_->GetAttachedModel();
    const Ref<QLXNode> node = model ? qlxQuery<QLXNode>(model) : nullptr;
    if (!node) return kErr3dNotFound;
    // Passing the node ties the registration to this one model.
    return world()->registerEvent(sym_NameStoreFind("collideWith"), call.args[1].symbol(), call.args[2], {},
                                  node.get());
  }

  ZunResult StringRep(ScriptValue& text) override {
    text = "modPhysics( IZun3dModPhysics::getName() is not implemented )";
    return kOk;
  }

 private:
  CQLXPhysicsModifierParam* physics_;
};

// What a collision handler receives: the two models, where and along which normal they met, and the choice to
// resolve either side. One value a pair, linked from the pair while it lives. It answers from the side of the model
// whose handler it was last handed to, also when it is kept after the handler.
class CZun3dCollisionData final : public ModuleObject<DefaultValue> {
 public:
  // The world is kept as a handle and not as a pointer, because a script may keep this value after
  // the world has gone. Each use that needs the world looks the handle up again and answers
  // kErr3dGone when that finds none or a dead one.
  CZun3dCollisionData(CZun3dWorld& world, CQLXModelPair& pair)
      : ModuleObject(world.callback()), world_(world.handle()), pair_(&pair) {}
  ~CZun3dCollisionData() override {
    // The pair knows this wrapper only by a plain pointer. It is cleared here, or
    // CollisionDataValue would later take the freed wrapper for a live one; the test leaves the
    // pointer alone if it has come to name something else.
    if (pair_->GetUserPointer() == this) pair_->SetUserPointer(nullptr);
  }

  ZunResult CountElements(Symbol, int32_t&) override { return kErrNoSuchProperty; }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult CountProps(int32_t& count) override { return count = 0, kOk; }
  // What the engine found is only read: a property that the value has is refused as one that cannot be set, not as
  // one that it lacks.
  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue&) override {
    return LookupPropertyIndex(Kind3d::CollisionData, property) != kNoSuchName ? kErrReadOnlyProperty
                                                                               : kErrNoSuchProperty;
  }
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    // GetProp runs first, as an argument of the call, so out already holds the value when
    // ValueStep looks at it.
    return ValueStep(GetProp(self, property, indexes, out), out);
  }

  // The pair as the handler was shown it.
  void handedOver() { swapped_ = pair_->IsSwapped(); }

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) override {
    CZun3dWorld* world = CZun3dWorld::FromHandle(world_);
    if (!world || !world->alive()) return kErr3dGone;
    // From here to the return the pair shows the side that handedOver() noted, whichever way round
    // the engine holds it now. The reads below must stay within this object's lifetime.
    const Presented presented(*pair_, swapped_);
    const int32_t index = LookupPropertyIndex(Kind3d::CollisionData, property);
    switch (index) {
      case kModelA:
      case kModelB: {
        // The answer starts as void and stays so, with success, when the pair's model turns out
        // not to be a node.
        out = ScriptValue::makeVoid();
        Ref<QLXUnknown> model;
        if (const QLXRESULT result = pair_->GetModel(index == kModelA ? 0 : 1, &model); qlxFailed(result)) {
          return MapEngineResult(result);
        }
        const auto node = qlxQuery<QLXNode>(model);
        return node ? world->valueOf(NodeFamily(*node), node.get(), out) : kOk;
      }
      case kPointOfContact:
      case kCollisionNormal: {
        QLXSGVector vector;
        const QLXRESULT result =
            index == kPointOfContact ? pair_->GetContactPoint(&vector) : pair_->GetContactNormal(&vector);
        if (qlxFailed(result)) return MapEngineResult(result);
        const auto vectors = query<IZunMmVectorServices>(callback());
        if (!vectors || failed(vectors->VectorToValue({vector.x, vector.y, vector.z, 1}, out))) return kErrTypeMismatch;
        return kOk;
      }
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    const int32_t index = LookupMethodIndex(Kind3d::CollisionData, call.method);
    // The list of property names needs neither the pair nor a live world, so it is answered before
    // the world is looked up.
    if (index == kDataPropList) {
      if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
      for (const Symbol name : ListPropertyNames(Kind3d::CollisionData, false)) lists().Append(call.result, name);
      return kOk;
    }
    if (index != kResolveA && index != kResolveB) return kErrNotSupported;
    if (call.args.size() != 2) return kErrArguments1;
    call.result = 0;
    // A value that is not an integer is passed over: the method answers 0 with success and the
    // side keeps its flag.
    if (!call.args[1].isInteger()) return kOk;
    CZun3dWorld* world = CZun3dWorld::FromHandle(world_);
    if (!world || !world->alive()) return kErr3dGone;
    // The side as the handler sees it: the pair shows its models swapped to the second model's handlers.
    const Presented presented(*pair_, swapped_);
    // Sides 0 and 1 count in the order being presented. With swapped_ set, resolveA therefore acts
    // on the model that this handler reads as modelA, which is the pair's second one.
    return MapEngineResult(pair_->SetSideFlag(index == kResolveA ? 0 : 1, ScriptFlag(call.args[1].integer())));
  }

  // Asked with nothing or void, the value names its own kind; asked with anything else, it answers
  // 1 for that very symbol and 0 otherwise.
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override {
    const Symbol own = KindSymbol(Kind3d::CollisionData);
    if (asked.isNone() || asked.isVoid()) return answer = own, kOk;
    return answer = asked.isSymbol() && asked.symbol() == own ? 1 : 0, kOk;
  }
  ZunResult StringRep(ScriptValue& text) override { return text = "collisionData", kOk; }
  ZunResult GetIlk(Symbol& ilk) override {
    CZun3dWorld* world = CZun3dWorld::FromHandle(world_);
    if (!world || !world->alive()) return kErr3dGone;
    ilk = KindSymbol(Kind3d::CollisionData);
    return kOk;
  }

 private:
  // Shows the pair from one side for the length of a read.
  class Presented {
   public:
    // The state on entry is saved before SetSwapped changes it, and the destructor puts it back on
    // every way out, early error returns included. Without that, one handler's view would leak
    // into what the engine or another handler reads from the pair.
    Presented(CQLXModelPair& pair, bool swapped) : pair_(pair), was_(pair.IsSwapped()) { pair.SetSwapped(swapped); }
    ~Presented() { pair_.SetSwapped(was_); }

   private:
    CQLXModelPair& pair_;
    bool was_;
  };

  int64_t world_;
  // Counted, so the pair lives as long as a script keeps this value. The pair's pointer back is
  // not counted, which is what keeps the two from holding each other forever.
  Ref<CQLXModelPair> pair_;
  // Set by handedOver() each time the value is given out, so a value kept from an earlier handler
  // turns to the side of the latest one.
  bool swapped_ = false;
};

template <class Engine, class Base>
Ref<QLXMarker> make() {
  // The Ref that is returned takes its hold on the object before the temporary from makeRef lets
  // go at the end of the statement.
  return Ref<QLXMarker>(static_cast<Base*>(makeRef<Engine>().get()));
}
// The kind is told by the object's dynamic type, so a class derived from Engine would answer too.
template <class Engine>
bool answers(QLXMarker& object) {
  return dynamic_cast<Engine*>(&object) != nullptr;
}
template <class Engine, class Wrapper>
ZunResult wrapper(CZun3dWorld& world, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
  auto* engine = dynamic_cast<Engine*>(&object);
  if (!engine) return kErrNotSupported;
  out = makeRef<Wrapper>(world, *engine);
  return kOk;
}

}  // namespace

// Each row gives a kind's name and how to make, recognise and wrap its engine object. The modifier
// is made as a QLXModifier and its parameters as a QLXModifierParam, so the two are not
// interchangeable in a row.
void RegisterCollisionKinds() {
  CZun3dModifierMgr& manager = CZun3dModifierMgr::Get();
  manager.registerKind("collision", {&make<CQLXPhysicsModifier, QLXModifier>, &answers<CQLXPhysicsModifier>,
                                     &wrapper<CQLXPhysicsModifier, CZun3dGenPhysics>});
  manager.registerKind("physicsParam",
                       {&make<CQLXPhysicsModifierParam, QLXModifierParam>, &answers<CQLXPhysicsModifierParam>,
                        &wrapper<CQLXPhysicsModifierParam, CZun3dModPhysicsParam>});
}

ZunResult CollisionDataValue(CZun3dWorld& world, QLXModelPair& pair, ScriptValue& out) {
  auto* engine = dynamic_cast<CQLXModelPair*>(&pair);
  if (!engine) return kErrNotSupported;
  // The user pointer must hold nothing but a CZun3dCollisionData, since this cast checks nothing.
  // Null means that the pair has no wrapper yet or that the last one has been freed.
  Ref<CZun3dCollisionData> data(static_cast<CZun3dCollisionData*>(engine->GetUserPointer()));
  if (!data) {
    data = makeRef<CZun3dCollisionData>(world, *engine);
    engine->SetUserPointer(data.get());
  }
  // This has to happen at every call, not only when the wrapper is made: the same pair is handed
  // to the handlers of both models, with its sides swapped for one of them.
  data->handedOver();
  return data->wrap(*data, out);
}

}  // namespace ruvi
