/*
 * Lets scripts read, change and chain one engine modifier through a wrapper that can outlive its
 * tie to the engine. Property access turns a symbol into an index in the kind's table: name, type
 * and modifier are answered by shared code, and higher indexes go to the subclass through getOwn
 * and setOwn. Nearly every entry point tests alive() first, since detach() empties the engine
 * reference while scripts may still hold the wrapper. takeOver() can move a live wrapper to
 * another engine object, but nothing revives a detached one.
 */
#include "3d/script/resources/generator_wrapper.h"

#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"

namespace ruvi {
namespace {

constexpr uint32_t kModelResourcePalette = 2;
const Symbol kDbgPropList = sym_NameStoreFind("dbgPropList");

}  // namespace

CZun3dGenerator::CZun3dGenerator(CZun3dWorld& world, QLXModifier& object, const GeneratorClass& kind)
    : ModuleObject(world.callback()), world_(&world), engine_(&object), class_(kind) {}

// The user data is cleared only while it still names this wrapper, so one registered later for the
// same object keeps its link. The cast matters because the class has several bases, and the
// comparison needs the World3dWrapper address.
CZun3dGenerator::~CZun3dGenerator() {
  if (engine_ && WrapperOf(*engine_) == static_cast<World3dWrapper*>(this)) engine_->SetUserData(nullptr);
}

void CZun3dGenerator::detach() {
  world_ = nullptr;
  engine_ = nullptr;
  // The value refers to this wrapper: letting it go ends the cycle.
  cached_ = ScriptValue();
}

bool CZun3dGenerator::takeOver(QLXMarker& replacement) {
  // Only an object that would be given a wrapper of this class is one of its kind.
  WrapperMaker mine = nullptr, theirs = nullptr;
  const CZun3dModifierMgr& kinds = CZun3dModifierMgr::Get();
  if (!engine_ || failed(kinds.findWrapperClass(*engine_, mine)) ||
      failed(kinds.findWrapperClass(replacement, theirs)) || !mine || mine != theirs) {
    return false;
  }
  const Ref<QLXModifier> modifier = qlxQuery<QLXModifier>(&replacement);
  // rebind() runs before engine_ changes, so a class that refuses leaves the wrapper on its old
  // object.
  if (!modifier || !rebind(*modifier)) return false;
  engine_ = modifier;
  return true;
}

// The value is made once and kept, so repeated calls hand out the same one. It holds this wrapper
// in turn, a cycle that lasts until detach().
ZunResult CZun3dGenerator::value(ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  if (cached_.isNone()) {
    if (const ZunResult result = wrap(*this, cached_); failed(result)) return result;
  }
  out = cached_;
  return kOk;
}

ZunResult CZun3dGenerator::getEngineObject(Ref<QLXModifier>& out) {
  out = engine_;
  return alive() ? kOk : kErr3dGone;
}

// A failed lookup is not an error: the name is emptied, passed through WrapperName and returned
// with kOk. Only a dead wrapper fails.
ZunResult CZun3dGenerator::getName(std::string& out) {
  out.clear();
  if (!alive()) return kErr3dGone;
  Ref<QLXPalette> resources;
  uint32_t id = 0;
  QLXSceneGraph* graph = nullptr;
  if (qlxFailed(engine_->GetSceneGraph(&graph)) || !graph) return kOk;
  if (qlxFailed(graph->GetPalette(kModelResourcePalette, &resources)) ||
      qlxFailed(resources->FindByResourcePtr(static_cast<QLXMarker*>(engine_.get()), &id)) ||
      qlxFailed(resources->GetName(id, &out))) {
    out.clear();
  }
  out = WrapperName(out);
  return kOk;
}

ZunResult CZun3dGenerator::getType(Symbol& out) {
  if (!alive()) return kErr3dGone;
  out = ConstantSymbol(class_.typeConstant);
  return kOk;
}

// A null next leaves engine empty, so the walk is skipped and the chain is cut after this
// modifier. With A followed by B, setting B's next to A walks A, then B, finds itself and answers
// kErrBadParam with nothing changed. Setting a modifier as its own next fails at the first step.
ZunResult CZun3dGenerator::setModifier(IZun3dGenerator* next) {
  if (!alive()) return kErr3dGone;
  Ref<QLXModifier> engine;
  if (next) {
    if (const ZunResult result = next->getEngineObject(engine); failed(result)) return result;
  }
  // A chain that leads back here would be walked for ever.
  for (Ref<QLXModifier> at = engine; at; at = at->GetNextModifier()) {
    if (at.get() == engine_.get()) return kErrBadParam;
  }
  engine_->SetNextModifier(engine.get());
  return kOk;
}

ZunResult CZun3dGenerator::getNextModifier(ScriptValue& out) {
  out = ScriptValue::makeVoid();
  if (!alive()) return kErr3dGone;
  const Ref<QLXModifier> next = engine_->GetNextModifier();
  if (next && world_) world_->valueOf(Family3d::ModelResources, next.get(), out);
  return kOk;
}

ZunResult CZun3dGenerator::GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) {
  const int32_t index = LookupPropertyIndex(kind(), property);
  // Tested before the index is judged, so a dead wrapper answers kErr3dGone even for a name its
  // kind lacks.
  if (!alive()) return kErr3dGone;
  // The name and type have no items: an index goes to the value read.
  if (index < kGeneratorModifierProperty && !indexes.empty()) return kErr3dNoItems;
  if (index < kGeneratorModifierProperty) return GetGeneratorCommonProp(*this, index, out);
  if (index == kGeneratorModifierProperty) return getNextModifier(out);
  if (index == kNoSuchName) return kErrNoSuchProperty;
  return getOwn(index, out);
}

ZunResult CZun3dGenerator::SetProp(Symbol property, ValueSpan, const ScriptValue& value) {
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!alive()) return kErr3dGone;
  if (index <= kGeneratorModifierProperty) return SetGeneratorCommonProp(*this, *this, index, value);
  if (index == kNoSuchName) return kErrNoSuchProperty;
  return setOwn(index, value);
}

// A live wrapper answers only dbgPropList here, and a list that cannot be made also gives
// kErrNoSuchMethod. The method index matters only once the object is gone.
ZunResult CZun3dGenerator::CallMethod(ZunMmCallInfo& call) {
  const int32_t index = CommonMethodIndex(kind(), call.method);
  if (alive()) {
    if (call.method != kDbgPropList) return kErrNoSuchMethod;
    ScriptValue list;
    if (failed(lists().NewList(list))) return kErrNoSuchMethod;
    for (const Symbol name : ListPropertyNames(kind(), false)) lists().Append(list, name);
    call.result = list;
    return kOk;
  }
  if (index <= kLastCommonGeneratorMethod) return CallGeneratorCommonMethod(callback(), *this, kind(), call);
  return GoneMethod(kind(), call);
}

// Void or nothing asks for the ilk itself, a symbol or object asks for a comparison answered 1 or
// 0. For an object, the other value is asked with void, so two wrappers comparing each other stop
// after one step. Unlike GetIlk, this works on a dead wrapper, as the kind is kept here.
ZunResult CZun3dGenerator::IsIlk(const ScriptValue& asked, ScriptValue& answer) {
  const Symbol own = KindSymbol(kind());
  if (asked.isNone() || asked.isVoid()) return answer = own, kOk;
  if (asked.isSymbol()) return answer = asked.symbol() == own ? 1 : 0, kOk;
  if (asked.isObject()) {
    Ref<IZunMmXValue> other;
    if (const ZunResult result = unwrap(asked, other); failed(result)) return result;
    ScriptValue ilk;
    if (const ZunResult result = other->IsIlk(ScriptValue::makeVoid(), ilk); failed(result)) return result;
    return answer = ilk.isSymbol() && ilk.symbol() == own ? 1 : 0, kOk;
  }
  return answer = 0, kOk;
}

ZunResult CZun3dGenerator::StringRep(ScriptValue& text) {
  std::string name;
  // The result is handed on, not returned, so a dead wrapper still reaches NamedStringRep.
  const ZunResult named = getName(name);
  return NamedStringRep(class_.word, named, name, text);
}

std::string CZun3dGenerator::FailureText(ZunResult result, Symbol) { return GoneFailureText(result, kind()); }

ZunResult CZun3dGenerator::GetIlk(Symbol& ilk) {
  if (!alive()) return kErr3dGone;
  ilk = KindSymbol(kind());
  return kOk;
}

ZunResult CZun3dGenerator::toFloat(const ScriptValue& value, float& out) const {
  const ZunResult result = ReadFiniteFloat(utils(), value, out);
  // Out of range stays distinct; any other failure becomes a type mismatch.
  return result == kErrOutOfRange || !failed(result) ? result : kErrTypeMismatch;
}

ZunResult CZun3dGenerator::toInteger(const ScriptValue& value, int64_t& out) const {
  return failed(utils().ValueToInteger(value, out)) ? kErrTypeMismatch : kOk;
}

}  // namespace ruvi
