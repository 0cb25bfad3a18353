/*
 * Gives a scene object a script value that can be asked for its name, its ilk and its text, and
 * that outlives the object. Once detach has run, the wrapper reports the object as gone, while
 * comparisons and the void test still answer. The free functions beside it find an object's name
 * in its world's palette and answer methods called on a dead wrapper. RefusedSet words a refused
 * property set when it happens and holds the sentence until it is taken for that property.
 */
#include "3d/script/world/plain_wrapper.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "3d/base/marker.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/support/results.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

// These are compared with what LookupMethodIndex and LookupPropertyIndex answer, so they must keep
// the order of the tables behind those lookups.
constexpr int32_t kVoidP = 0, kEquals = 1, kString = 2, kPut = 3;
constexpr int32_t kNameProperty = 0;
constexpr int kShownDecimals = 4;

// Holds its object by reference but its world by plain pointer. Both are cleared together in
// detach, so alive(), which tests only the object, also guards each use of world_.
class CZun3dPlainWrapper final : public ModuleObject<DefaultValue, World3dWrapper> {
 public:
  CZun3dPlainWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object)
      : ModuleObject(world.callback()), world_(&world), family_(family), object_(&object) {}

  void detach() override {
    world_ = nullptr;
    object_.reset();
    // The value refers to this wrapper: letting it go ends the cycle.
    cached_ = ScriptValue();
  }
  bool alive() const override { return object_ != nullptr; }
  QLXMarker* object() const override { return object_.get(); }
  // The value is made on the first call and kept, so later calls hand out the same one. From then
  // until detach the wrapper and its value keep each other alive.
  ZunResult value(ScriptValue& out) override {
    if (cached_.isNone()) {
      if (const ZunResult result = wrap(*this, cached_); failed(result)) return result;
    }
    out = cached_;
    return kOk;
  }

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    if (!alive()) return kErr3dGone;
    if (LookupPropertyIndex(kind(), property) != kNameProperty) return kErrNoSuchProperty;
    if (!indexes.empty()) return kErrAccessNotSupported;
    out = NameInWorld(*world_, family_, *object_);
    return kOk;
  }
  // The name is known but cannot be set, so it is refused differently from a property that does
  // not exist.
  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue&) override {
    if (!alive()) return kErr3dGone;
    return LookupPropertyIndex(kind(), property) == kNameProperty ? kErrAccessNotSupported : kErrNoSuchProperty;
  }
  // For a live object this answers kErrNoSuchMethod whatever the method is; only a dead one gets
  // its answers there.
  ZunResult CallMethod(ZunMmCallInfo& call) override { return DeadWrapperMethod(callback(), !alive(), kind(), call); }
  // A dead wrapper gives void and succeeds here, where GetIlk and GetProp fail with kErr3dGone.
  ZunResult StringRep(ScriptValue& text) override {
    if (!alive()) return text = ScriptValue::makeVoid(), kOk;
    text = KindAndName(sym_GetName(KindSymbol(kind())), NameInWorld(*world_, family_, *object_));
    return kOk;
  }
  ZunResult GetIlk(Symbol& ilk) override {
    if (!alive()) return kErr3dGone;
    ilk = KindSymbol(kind());
    return kOk;
  }
  std::string FailureText(ZunResult result, Symbol) override { return GoneFailureText(result, kind()); }
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override {
    if (!alive()) return kErr3dGone;
    answer = asked.isSymbol() && asked.symbol() == KindSymbol(kind()) ? 1 : 0;
    return kOk;
  }

 private:
  Kind3d kind() const { return FamilyKind(family_); }

  CZun3dWorld* world_;
  Family3d family_;
  Ref<QLXMarker> object_;
  ScriptValue cached_;
};

}  // namespace

ZunResult makePlainWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out) {
  out = makeRef<CZun3dPlainWrapper>(world, family, object);
  return kOk;
}

// Only a modifier that reports another scene graph is outside the world. An object that is no
// modifier, or whose graph cannot be read, counts as inside.
bool InWorld(CZun3dWorld& world, QLXMarker& object) {
  QLXSceneGraph* graph = nullptr;
  const auto modifier = qlxQuery<QLXModifier>(&object);
  return !modifier || qlxFailed(modifier->GetSceneGraph(&graph)) || graph == world.sceneGraph();
}

std::string NameInWorld(CZun3dWorld& world, Family3d family, QLXMarker& object) {
  Ref<QLXPalette> entries;
  uint32_t id = 0;
  std::string name;
  // Each step needs what the one before it filled in, so the order matters; the first failure
  // gives an empty name.
  if (!world.sceneGraph() || qlxFailed(world.sceneGraph()->GetPalette(FamilyPalette(family), &entries)) ||
      qlxFailed(entries->FindByResourcePtr(&object, &id)) || qlxFailed(entries->GetName(id, &name))) {
    return {};
  }
  return name;
}

std::string GoneFailureText(ZunResult result, Kind3d kind) {
  return result == kErr3dGone ? GoneText(sym_GetName(KindSymbol(kind))) : std::string();
}

std::string ValueWords(const ScriptValue& value) {
  if (value.isVoid() || value.isNone()) return "VOID";
  if (value.isSymbol()) return fmt::format("#{}", sym_GetName(value.symbol()));
  if (value.isInteger()) return fmt::format("{}", value.integer());
  // As a script prints it at the starting floatPrecision: NAN and INF, not the C library's words.
  if (value.isFloat()) return txt_FormatFloat(kShownDecimals, value.number());
  // Text of size 40 is still quoted in full, while 41 becomes "that string", which keeps the
  // sentence short.
  if (value.isString()) return value.text().size() <= 40 ? fmt::format("\"{}\"", value.text()) : "that string";
  return "that value";
}

// Words the refusal at once, while the value and its indexes are at hand, and replaces any
// sentence not yet taken. For property p with the indexes 2 and 5, item is "p[2][5]" and items is
// "2, 5"; an empty name leaves just the kind.
void RefusedSet::note(const ModuleServices& services, ZunResult result, std::string_view kind, std::string_view name,
                      Symbol property, ValueSpan indexes, const ScriptValue& value) {
  std::string item(sym_GetName(property)), items;
  for (const ScriptValue& index : indexes) {
    item += fmt::format("[{}]", ValueWords(index));
    items += fmt::format("{}{}", items.empty() ? "" : ", ", ValueWords(index));
  }
  const std::string object = name.empty() ? std::string(kind) : fmt::format("{} \"{}\"", kind, name);
  property_ = property;
  // A value out of range at an item that is there is refused as any other value is.
  if (!indexes.empty() && result == kErrIndexOutOfRange) {
    words_ = fmt::format("The {} of the {} has no item {}", sym_GetName(property), object, items);
  } else if (result == kErrAccessNotSupported) {
    words_ = fmt::format("The {} lets no script set its {}", object, item);
  } else if (result == kErr3dGone && value.isObject()) {
    // The object itself is there: what is gone is the object that the value stands for, from this world at least.
    // Of a list, the elements before the one refused were taken, so they are alive: the list speaks of a deleted
    // object when it holds one, and otherwise of another world's.
    const auto liveness = [&](const ScriptValue& element) {
      Ref<World3dWrapper> other;
      return succeeded(services.unwrap(element, other)) ? std::optional<bool>(other->alive()) : std::nullopt;
    };
    bool elsewhere = false;
    if (value.object()->kind() == ObjectKind::PlainList) {
      const int32_t count = services.lists().Count(value);
      elsewhere = true;
      // Stops at the first element whose wrapper is dead. Elements that are not wrappers count as
      // alive, so a live model, the number 5 and a deleted model end the search at the third, and
      // the sentence speaks of deletion.
      for (int32_t k = 1; k <= count && elsewhere; ++k) {
        ScriptValue element;
        if (succeeded(services.lists().GetAt(value, k, element))) elsewhere = liveness(element).value_or(true);
      }
    } else {
      // A single value that unwraps to nothing is taken as deleted, the opposite of the default
      // for list elements.
      elsewhere = liveness(value).value_or(false);
    }
    words_ = elsewhere
                 ? fmt::format("The {} refuses that value for its {}: it belongs to another 3D world", object, item)
                 : fmt::format(
                       "The {} refuses that value for its {}: it was deleted from its 3D world, or the world "
                       "was reset",
                       object, item);
  } else {
    words_ = fmt::format("The {} refuses {} for its {}", object, ValueWords(value), item);
  }
}

std::string RefusedSet::take(Symbol property) {
  // Words noted for another property stay where they are. The second test matters because a taken
  // note leaves the empty symbol behind, which an empty argument would match.
  if (property != property_ || property_ == Symbol{}) return {};
  property_ = Symbol{};
  return std::exchange(words_, {});
}

ZunResult GoneMethod(Kind3d kind, ZunMmCallInfo& call) {
  call.failure = GoneText(sym_GetName(KindSymbol(kind)));
  return kErr3dGone;
}

int32_t CommonMethodIndex(Kind3d kind, Symbol method) {
  // Not equal shares the index of equal, so a caller has to look at the method itself again to
  // turn the answer round.
  return method == sym::opNotEqual ? kEquals : LookupMethodIndex(kind, method);
}

ZunResult DeadWrapperMethod(IZunCallback& callback, bool dead, Kind3d kind, ZunMmCallInfo& call) {
  const int32_t index = CommonMethodIndex(kind, call.method);
  // A dead object's text and printing are left to the caller as well, by the same result that a
  // live object gets.
  if (index == kString || index == kPut || !dead) return kErrNoSuchMethod;
  if (index == kVoidP) return call.result = 1, kOk;
  if (index != kEquals) return GoneMethod(kind, call);
  // Not equal answers the other way from equal, so that a script may ask either of a deleted object.
  const bool unequal = call.method == sym::opNotEqual;
  // A dead wrapper equals void and any other dead wrapper.
  const ScriptValue other = call.args.size() > 1 ? call.args[1] : ScriptValue::makeVoid();
  bool equal = other.isVoid();
  if (!equal) {
    Ref<IZunMmXValue> object;
    const auto services = query<IZunMmXValueServices>(callback);
    Symbol ilk{};
    // Another wrapper shows that it is dead by refusing its ilk with kErr3dGone, so every kind of
    // wrapper has to keep to that for this comparison to hold.
    equal = services && !failed(services->ValueToXValue(other, object)) && object->GetIlk(ilk) == kErr3dGone;
  }
  // For a dead object against void, equal is true: asking for equal answers 1 and asking for not
  // equal answers 0.
  call.result = equal != unequal;
  return kOk;
}

}  // namespace ruvi
