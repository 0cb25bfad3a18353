#include "3d/script/nodes/model_wrapper.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/base/marker.h"
#include "3d/base/shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/style.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/common/wrapper_common.h"
#include "3d/script/modifiers/attachment.h"
#include "3d/script/support/chain_steps.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/values/held_color.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "3d/script/world/plain_wrapper.h"
#include "interfaces/host/values.h"

namespace ruvi {
namespace {

enum ModelProperty : int32_t {
  kResource = 9,
  kDefaultShader = 10,
  kShader = 11,
  kShaderList = 12,
  kModifier = 13,
  kLoadPriority = 14,
  kVisibility = 15,
  kAlphaSort = 16,
  kDebug = 17,
};
enum ModelMethod : int32_t {
  kAddModifier = 17,
  kRemoveModifier = 18,
  kLoadModel = 19,
  kUpdate = 20,
  kDbgPropList = 21
};
constexpr int32_t kParentProperty = 2, kPropertyCount = 18;
// The ten visibilities, in the engine's order, are consecutive constants from #none.
constexpr int32_t kFirstVisibility = 92, kVisibilityCount = 10;
constexpr ZunResult kErrNotForModels = 0x80040014;
constexpr uint32_t kNoSlot = UINT32_MAX;
constexpr uint32_t kAlwaysSortBlended = 1;

// The properties a modifier shows in a model's debug list: ranges of its kind's table, by the known-modifier
// names; any other modifier shows its kind's whole table.
struct DebugRange {
  Kind3d kind;
  int32_t first, last;  // inclusive
};
struct DebugRow {
  std::string_view modifier;
  std::initializer_list<DebugRange> ranges;
};
const DebugRow kDebugRows[] = {
    {"collision", {{Kind3d::CollisionParameters, 1, 1}, {Kind3d::CollisionParameters, 3, 5}}},
    {"bonesPlayer", {{Kind3d::BonesPlayer, 1, 1}, {Kind3d::BonesPlayer, 3, 15}, {Kind3d::BonesPlayer, 21, 24}}},
    {"keyframePlayer", {{Kind3d::BonesPlayer, 1, 1}, {Kind3d::BonesPlayer, 3, 15}, {Kind3d::BonesPlayer, 21, 24}}},
    {"toon", {{Kind3d::InkerLines, 3, 3}, {Kind3d::Inker, 4, 8}, {Kind3d::Inker, 10, 10}, {Kind3d::Painter, 3, 8}}},
    {"lod", {{Kind3d::Lod, 1, 1}}},
    {"meshDeform", {}},
    {"sds", {{Kind3d::Subdivision, 1, 1}, {Kind3d::Subdivision, 3, 7}}},
    {"Inker", {{Kind3d::InkerLines, 3, 3}, {Kind3d::Inker, 4, 8}, {Kind3d::Inker, 10, 10}}},
};

// Where a name through the model reaches after the model: a toon or inker style lives in a modifier and in the
// shaders of the slots; `shaderList` without an index, in every slot's shader. A fresh value for each chain.
class CZun3dModelReach final : public ModuleObject<DefaultValue> {
 public:
  CZun3dModelReach(IZunCallback& callback, Ref<CZun3dModelWrapper> model, Symbol style)
      : ModuleObject(callback), model_(std::move(model)), style_(style) {}

  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    return reach(false, property, [&](IZunMmXValue& object) { return object.GetProp(self, property, indexes, out); });
  }
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    return reach(true, property, [&](IZunMmXValue& object) { return object.SetProp(property, indexes, value); });
  }
  // A colour reached here (m.inker.lineColor) takes a channel set in it, which goes where a set of the whole colour
  // goes.
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    if (!model_->model() || !model_->world()) return kErr3dGone;
    if (!indexes.empty()) return kErrAccessNotSupported;
    return HeldColorOf(callback(), *this, self, property, {}, out);
  }
  // Once the model is gone the style goes with it, and answers voidP and = as the model does. `shaderList` without
  // an index is the list of the slots' shaders to a method, as m.shaderList.getPos(s) or m.shaderList.duplicate(),
  // as it is when read.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    if (!model_->model() || !model_->world()) return model_->CallMethod(call);
    if (style_ != Symbol{}) return kErrNoSuchMethod;
    ScriptValue list;
    if (const ZunResult result = model_->shaderListValue({}, list); failed(result)) return result;
    return CallValueMethod(callback(), call, list);
  }
  ZunResult StringRep(ScriptValue& text) override { return model_->StringRep(text); }
  ZunResult GetIlk(Symbol& ilk) override { return model_->GetIlk(ilk); }
  std::string FailureText(ZunResult result, Symbol name) override {
    if (result == kErr3dNotFound && std::exchange(unstyled_, false) && model_->world() && model_->object()) {
      const std::string style = style_ == symbolFor("toon") ? "toon" : "inker";
      return fmt::format("The model \"{}\" has no {} modifier: addModifier(#{}) gives it one",
                         NameInWorld(*model_->world(), Family3d::Models, *model_->object()), style, style);
    }
    // The shader or modifier that refused says why in its own words, as it does when reached by itself.
    if (std::string words = std::exchange(refusal_, {}); !words.empty() && model_->world()) return words;
    return model_->FailureText(result, name);
  }

 private:
  // A get stops at the first object that answers; a set goes to all and succeeds when any did. A set that none
  // takes fails as an object that has the property refused it, not as those without it.
  template <class Access>
  ZunResult reach(bool all, Symbol property, Access access) {
    QLXModel* model = model_->model();
    if (!model || !model_->world()) return kErr3dGone;
    refusal_.clear();
    ZunResult first = kErr3dNotFound;
    bool any = false, offered = false;
    const auto offer = [&](const ScriptValue& value) {
      Ref<IZunMmXValue> object;
      if (!value.isObject() || failed(unwrap(value, object))) return false;
      offered = true;
      const ZunResult result = access(*object);
      if (!failed(result)) any = true;
      if (first == kErr3dNotFound || (all && (first == kErrNoSuchProperty || result != kErrNoSuchProperty))) {
        first = result;
        // Asked at once: the object may hold a value that holds this reach.
        refusal_ = failed(result) ? object->FailureText(result, property) : std::string{};
      }
      return !failed(result) && !all;
    };
    if (style_ != Symbol{}) {
      if (const Ref<QLXMarker> found = FindModifierObject(*model_->world(), *model, style_)) {
        ScriptValue value;
        // The modifier answers first; the shaders only when it cannot.
        if (!failed(model_->world()->valueOf(Family3d::ModelResources, found.get(), value)) && (offer(value) || any)) {
          return kOk;
        }
      }
    }
    for (uint32_t slot = 0, count = model_->shaderCount(); slot < count; ++slot) {
      ScriptValue value;
      if (failed(model_->shaderValue(slot, value)) || value.isVoid()) continue;
      if (style_ != Symbol{} && !carriesModifierShader(value)) continue;
      if (offer(value)) return kOk;
    }
    // Neither a modifier nor a shader of the style is there: the model lacks the style, not the property.
    unstyled_ = style_ != Symbol{} && !offered;
    return any ? kOk : first;
  }

  bool carriesModifierShader(const ScriptValue& value) {
    Ref<IZun3dShader> wrapper;
    Ref<QLXShader> shader;
    if (failed(unwrap(value, wrapper)) || failed(wrapper->getEngineObject(shader))) return false;
    for (Ref<QLXShader> member = shader; member;) {
      if (member->GetChainTag() != 0) return true;
      Ref<QLXShader> next;
      member->GetNextShader(&next);
      member = next;
    }
    return false;
  }

  Ref<CZun3dModelWrapper> model_;
  Symbol style_;
  bool unstyled_ = false;
  // The words of the object whose failure the last reach answered.
  std::string refusal_;
};

}  // namespace

QLXModel* CZun3dModelWrapper::model() const { return node() ? dynamic_cast<QLXModel*>(node()) : nullptr; }

uint32_t CZun3dModelWrapper::shaderCount() {
  QLXModel* engine = model();
  const Ref<QLXStyle> list = engine && world() ? ModelShaderList(*world(), *engine) : nullptr;
  return list ? list->GetShaderCount() : 0;
}

ZunResult CZun3dModelWrapper::shaderValue(uint32_t slot, ScriptValue& out) {
  out = ScriptValue::makeVoid();
  QLXModel* engine = model();
  if (!engine || !world()) return kErr3dGone;
  const Ref<QLXStyle> list = ModelShaderList(*world(), *engine);
  uint32_t id = 0;
  Ref<QLXPalette> shaders;
  Ref<QLXShader> shader;
  if (!list || slot >= list->GetShaderCount() || qlxFailed(list->GetShaderId(slot, &id)) ||
      qlxFailed(world()->sceneGraph()->GetPalette(FamilyPalette(Family3d::Shaders), &shaders))) {
    return kOk;
  }
  shaders->GetResourcePtr(id, &shader);
  return shader ? world()->valueOf(Family3d::Shaders, shader.get(), out) : kOk;
}

ZunResult CZun3dModelWrapper::shaderListValue(ValueSpan indexes, ScriptValue& out) {
  if (indexes.size() == 1) {
    const int64_t slot = placeOf(indexes[0]) - 1;
    out = ScriptValue::makeVoid();
    return slot < 0 ? kOk : shaderValue(uint32_t(slot), out);
  }
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  for (uint32_t slot = 0, count = shaderCount(); slot < count; ++slot) {
    ScriptValue shader;
    if (const ZunResult result = shaderValue(slot, shader); failed(result)) return result;
    if (shader.isVoid()) continue;
    if (const ZunResult result = lists().Append(out, shader); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dModelWrapper::setShaderSlot(uint32_t slot, const ScriptValue& value) {
  Ref<IZun3dShader> wrapper;
  if (!value.isObject()) return kErrTypeMismatch;
  if (const ZunResult result = unwrap(value, wrapper); failed(result)) return result;
  Ref<QLXShader> shader;
  if (const ZunResult result = wrapper->getEngineObject(shader); failed(result)) return result;
  // A shader that this world's palette lacks belongs to another world: taking it as the default shader would
  // drop the model's own shaders while the script is told that its shader was set.
  uint32_t id = 0;
  if (failed(world()->entryId(Family3d::Shaders, *static_cast<QLXMarker*>(shader.get()), id))) return kErr3dGone;
  if (slot == kNoSlot) return kOk;
  const Ref<QLXStyle> list = ModelShaderList(*world(), *model());
  if (!list) return kErrBadParam;
  return MapEngineResult(list->SetShaderId(slot, id));
}

ZunResult CZun3dModelWrapper::setShaderList(ValueSpan indexes, const ScriptValue& value) {
  const uint32_t count = shaderCount();
  if (lists().Count(value) > 0) {
    for (int32_t k = 1, n = lists().Count(value); k <= n; ++k) {
      ScriptValue element;
      if (const ZunResult result = lists().GetAt(value, k, element); failed(result)) return result;
      // Shaders past the last slot are checked and dropped.
      if (const ZunResult result = setShaderSlot(uint32_t(k - 1) < count ? uint32_t(k - 1) : kNoSlot, element);
          failed(result)) {
        return result;
      }
    }
    return kOk;
  }
  if (indexes.size() == 1) {
    const int64_t slot = placeOf(indexes[0]) - 1;
    return setShaderSlot(slot >= 0 && slot < int64_t(count) ? uint32_t(slot) : kNoSlot, value);
  }
  if (count == 0) return setShaderSlot(kNoSlot, value);
  for (uint32_t slot = 0; slot < count; ++slot) {
    if (const ZunResult result = setShaderSlot(slot, value); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dModelWrapper::modifierList(ValueSpan indexes, ScriptValue& out) {
  const std::vector<Symbol> modifiers = ModelModifierList(*world(), *model());
  if (indexes.size() == 1) {
    const int64_t i = placeOf(indexes[0]);
    out = i >= 1 && i <= int64_t(modifiers.size()) ? ScriptValue(modifiers[size_t(i - 1)]) : ScriptValue::makeVoid();
    return kOk;
  }
  if (!indexes.empty()) return out = ScriptValue::makeVoid(), kOk;
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  for (const Symbol modifier : modifiers) {
    if (const ZunResult result = lists().Append(out, modifier); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dModelWrapper::getOwnProp(int32_t index, ValueSpan indexes, ScriptValue& out) {
  QLXModel* model = this->model();
  if (!model) return kErr3dGone;
  switch (index) {
    case kResource: {
      out = ScriptValue::makeVoid();
      const Ref<QLXModifier> resource = ModelResourceOf(*world(), *model);
      return resource ? world()->valueOf(Family3d::ModelResources, resource.get(), out) : kOk;
    }
    case kDefaultShader: {
      out = ScriptValue::makeVoid();
      Ref<QLXPalette> shaders;
      Ref<QLXShader> shader;
      if (const ZunResult result =
              MapEngineResult(world()->sceneGraph()->GetPalette(FamilyPalette(Family3d::Shaders), &shaders));
          failed(result)) {
        return result;
      }
      if (const ZunResult result =
              MapEngineResult(shaders->GetResourcePtr(uint32_t(model->GetModelShaderId()), &shader));
          failed(result)) {
        return result;
      }
      return world()->valueOf(Family3d::Shaders, shader.get(), out);
    }
    case kShader:
      if (!indexes.empty()) return shaderIndexRefused_ = true, kErr3dNotFound;
      return shaderValue(0, out);
    case kShaderList: return shaderListValue(indexes, out);
    case kModifier: return modifierList(indexes, out);
    case kLoadPriority: out = ScriptValue::makeVoid(); return kOk;
    case kVisibility: {
      const uint32_t visibility = model->GetVisibility();
      if (visibility >= kVisibilityCount) return kErrNotForModels;
      out = ConstantSymbol(kFirstVisibility + static_cast<int32_t>(visibility));
      return kOk;
    }
    case kAlphaSort: out = (model->GetSortFlags() & kAlwaysSortBlended) ? 1 : 0; return kOk;
    case kDebug: out = model->GetDebugDisplay() ? 1 : 0; return kOk;
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dModelWrapper::setOwnProp(int32_t index, ValueSpan indexes, const ScriptValue& value) {
  shaderIndexRefused_ = false;
  auto* model = this->model();
  if (!model) return kErr3dGone;
  switch (index) {
    case kResource: {
      if (value.isVoid() || (value.isInteger() && value.integer() == 0))
        return MapEngineResult(model->SetResourceId(kNoResource));
      if (value.isNumber()) return kErrTypeMismatch;
      if (!value.isObject()) return kOk;
      const auto services = query<IZunMmXValueServices>(callback());
      Ref<IZunMmXValue> object;
      if (!services || failed(services->ValueToXValue(value, object))) return kErrBadParam;
      const auto wrapper = query<World3dWrapper>(*object);
      if (!wrapper) return kErrBadParam;
      // A deleted resource, or one of another world, is named as such, as a shader is; a modifier of this world is
      // no resource.
      if (!wrapper->alive()) return kErr3dGone;
      if (!qlxQuery<QLXModifier>(wrapper->object())) return kErrBadParam;
      if (!InWorld(*world(), *wrapper->object())) return kErr3dGone;
      uint32_t id = 0;
      if (failed(world()->entryId(Family3d::ModelResources, *wrapper->object(), id))) return kErrBadParam;
      return MapEngineResult(model->SetResourceId(id));
    }
    case kDefaultShader: return kOk;
    case kShader:
      if (!indexes.empty()) return shaderIndexRefused_ = true, kErr3dNotFound;
      return setShaderSlot(shaderCount() > 0 ? 0 : kNoSlot, value);
    case kShaderList: return setShaderList(indexes, value);
    case kVisibility: {
      if (!value.isSymbol()) return kErrSymbolExpected;
      // Looked up among the ten alone: #front and #back name constants of other kinds first.
      for (int32_t visibility = 0; visibility < kVisibilityCount; ++visibility) {
        if (ConstantSymbol(kFirstVisibility + visibility) != value.symbol()) continue;
        model->SetVisibility(static_cast<uint32_t>(visibility));
        return kOk;
      }
      return kErrTypeMismatch;
    }
    case kAlphaSort: {
      int64_t flag = 0;
      if (failed(utils().ValueToInteger(value, flag))) return kErrTypeMismatch;
      const uint32_t flags = model->GetSortFlags() & ~kAlwaysSortBlended;
      model->SetSortFlags(ScriptFlag(flag) ? flags | kAlwaysSortBlended : flags);
      return kOk;
    }
    case kDebug: {
      int64_t flag = 0;
      if (failed(utils().ValueToInteger(value, flag))) return kErrTypeMismatch;
      model->SetDebugDisplay((flag & 0xFF) != 0);
      return kOk;
    }
    default: return kErr3dNotFound;
  }
}

ZunResult CZun3dModelWrapper::update(ScriptValue& out) {
  out = 0;
  QLXModel* model = this->model();
  const Ref<QLXModifier> resource = model ? ModelResourceOf(*world(), *model) : nullptr;
  for (Ref<QLXModifier> member = resource; member; member = member->GetNextModifier()) {
    auto* skeleton = dynamic_cast<CQLXSkeletonModifier*>(member.get());
    if (!skeleton) continue;
    for (Ref<QLXModifierParam> param = model->GetModifierParams(); param; param = param->GetNext()) {
      if (auto* player = dynamic_cast<CQLXSkeletonModifierParam*>(param.get())) {
        out = qlxFailed(skeleton->Step(model, player)) ? 0 : 1;
        return kOk;
      }
    }
    break;
  }
  out = 1;
  return kOk;
}

ZunResult CZun3dModelWrapper::debugList(ScriptValue& out) {
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  for (int32_t index = 0; index < kPropertyCount; ++index) {
    if (index != kParentProperty) {
      if (const ZunResult result = lists().Append(out, PropertySymbol(kind(), index)); failed(result)) return result;
      continue;
    }
    // The parent's place lists the modifiers, each with its properties.
    for (const Symbol modifier : ModelModifierList(*world(), *model())) {
      ScriptValue entry;
      if (const ZunResult result = lists().NewList(entry); failed(result)) return result;
      if (const ZunResult result = lists().Append(entry, modifier); failed(result)) return result;
      const auto known = std::find_if(std::begin(kDebugRows), std::end(kDebugRows),
                                      [&](const DebugRow& row) { return symbolFor(row.modifier) == modifier; });
      std::vector<Symbol> names;
      if (known != std::end(kDebugRows)) {
        for (const DebugRange& range : known->ranges) {
          for (int32_t i = range.first; i <= range.last; ++i) names.push_back(PropertySymbol(range.kind, i));
        }
      } else if (const int32_t named = LookupKind(modifier); named != kNoSuchKind) {
        names = ListPropertyNames(Kind3d(named), false);
      } else {
        continue;
      }
      for (const Symbol name : names) {
        if (const ZunResult result = lists().Append(entry, name); failed(result)) return result;
      }
      if (const ZunResult result = lists().Append(out, entry); failed(result)) return result;
    }
  }
  return kOk;
}

ZunResult CZun3dModelWrapper::callOwnMethod(int32_t index, ZunMmCallInfo& call) {
  shaderIndexRefused_ = false;
  QLXModel* model = this->model();
  if (!model) return kErr3dGone;
  switch (index) {
    case kAddModifier:
    case kRemoveModifier: {
      Symbol name{};
      if (call.args.size() < 2 || failed(utils().ValueToSymbol(call.args[1], name))) return kErrSymbolExpected;
      const ZunResult result = index == kAddModifier ? AddScriptModifier(*world(), *model, name)
                                                     : RemoveScriptModifier(*world(), *model, name);
      // A name that no modifier has is refused in so many words; any other refusal answers 0.
      if (result == kErr3dNotFound) {
        call.failure = fmt::format("#{} is not a kind of modifier", sym_GetName(name));
        return result;
      }
      call.result = failed(result) ? 0 : 1;
      return kOk;
    }
    case kUpdate: return update(call.result);
    case kDbgPropList: return debugList(call.result);
    default: return kErrNoSuchMethod;
  }
}

ZunResult CZun3dModelWrapper::CountElements(Symbol property, int32_t& count) {
  QLXModel* model = this->model();
  if (!model) return kErr3dGone;
  switch (LookupPropertyIndex(kind(), property)) {
    case kModifier: count = int32_t(ModelModifierList(*world(), *model).size()); return kOk;
    case kShaderList: count = int32_t(shaderCount()); return kOk;
    default: return CZun3dNodeWrapper::CountElements(property, count);
  }
}

ZunResult CZun3dModelWrapper::AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                                            ScriptValue& reference) {
  QLXModel* model = this->model();
  if (!model) return kErr3dGone;
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (index < kSharedProperties) return CZun3dNodeWrapper::AccessPropRef(self, property, indexes, reference);
  switch (index) {
    case kResource:
    case kShader: return ValueStep(GetProp(self, property, indexes, reference), reference);
    // The modifier list is a value: the language reads it and takes the next step there, as in
    // m.modifier.getPos(#sds), as it does for a list that a script keeps.
    case kModifier: return kErrAccessNotSupported;
    case kShaderList: {
      if (!indexes.empty()) return ValueStep(GetProp(self, property, indexes, reference), reference);
      const auto reach = makeRef<CZun3dModelReach>(callback(), Ref<CZun3dModelWrapper>(this), Symbol{});
      return wrap(*reach, reference);
    }
    case kNoSuchName: return modifierValue(property, reference);
    default: return kOk;
  }
}

// A name that is no property of the model names a modifier on it, read alone as in a chain of steps.
ZunResult CZun3dModelWrapper::GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) {
  shaderIndexRefused_ = false;
  if (model() && indexes.empty() && LookupPropertyIndex(kind(), property) == kNoSuchName) {
    const ZunResult result = modifierValue(property, out);
    return result == kErr3dNotFound ? kErrNoSuchProperty : result;
  }
  return CZun3dNodeWrapper::GetProp(self, property, indexes, out);
}

std::string CZun3dModelWrapper::FailureText(ZunResult result, Symbol name) {
  std::string words = CZun3dNodeWrapper::FailureText(result, name);
  if (result == kErr3dNotFound && std::exchange(shaderIndexRefused_, false) && alive()) {
    words = fmt::format(
        "The shader of model \"{}\" is that of its first slot and takes no index: shaderList[i] is "
        "the shader of slot i",
        NameInWorld(*world(), Family3d::Models, *object()));
  }
  return words;
}

ZunResult CZun3dModelWrapper::modifierValue(Symbol name, ScriptValue& out) {
  // A toon or inker style answers from its modifier or from the shaders it added.
  if (name == symbolFor("toon") || name == symbolFor("Inker")) {
    const auto reach = makeRef<CZun3dModelReach>(callback(), Ref<CZun3dModelWrapper>(this), name);
    return wrap(*reach, out);
  }
  const Ref<QLXMarker> found = FindModifierObject(*world(), *model(), name);
  if (!found) return kErr3dNotFound;
  return world()->valueOf(Family3d::ModelResources, found.get(), out);
}

}  // namespace ruvi
