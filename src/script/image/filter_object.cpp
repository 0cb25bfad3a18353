/*
 * Wraps a bitmap filter instance as a script value and passes method calls and properties on to
 * it, keeping only the type, the enabled flag and the sprite key on the script's side. Result
 * codes from the instance become script errors here, except the two for an unknown method or
 * property, which are answered as false. bi_Filter and flt_Duplicate both create through flt_New,
 * and a successful method call or property write marks the sprite for redraw when the filter has
 * one.
 */
#include "script/image/filter_object.h"

#include "registry/streams/mem_stream.h"
#include "script/collections/list.h"
#include "script/collections/prop_list.h"
#include "script/image/upcalls.h"
#include "script/modules/module_value.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

constexpr int kFilterFormat = 2279;
constexpr size_t kLongestTypeText = 99;

// False when the filter has no such property.
bool propertyOutcome(VmContext& vm, ZunResult result, Symbol name) {
  // This code is tested first because it means "not handled". Success and every other failure
  // answer true, so a caller learns of a failure from the script error and not from the result.
  if (result == kErrNoSuchProperty) return false;
  raiseModuleFailure(vm, result, name);
  return true;
}

// One filter writes its parameters to a memory stream and the other reads them back, so both must
// be of the same type, as flt_Duplicate sees to. If writing fails, the target is left as it was.
ZunResult spr_CopyFilterParams(IZunBitmapFilter& from, IZunBitmapFilter& to) {
  const auto stream = makeRef<CMemStream>();
  const ZunResult result = from.WriteParams(*stream);
  return failed(result) ? result : to.ReadParams(*stream);
}

// The pairs are taken by value, so the loop does not depend on the script's list while the
// instance runs. The first bad key or failed write ends it, and properties set before that stay
// set.
void setProperties(VmContext& vm, const FilterObject& filter, std::vector<PropPair> pairs) {
  for (const auto& [key, value] : pairs) {
    const auto name = val_ToSymbolOrError(vm, key);
    if (!name || raiseModuleFailure(vm, filter.instance->SetProp(*name, value), key)) return;
  }
}

}  // namespace

FilterObject::FilterObject(Symbol filterType, Ref<IZunBitmapFilter> filter)
    : type(filterType), instance(std::move(filter)) {}

Symbol FilterObject::ilk(VmContext&) const { return sym::filter; }

bool FilterObject::handleMessage(ScriptCall& call) {
  if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
  ZunMmCallInfo info = moduleCallOf(call);
  const ZunResult result = instance->CallMethod(info);
  if (result == kErrNoSuchMethod) return false;
  if (failed(result)) {
    raiseModuleFailure(call.vm, result, call.message);
    return true;
  }
  // Nothing tells whether a method altered the filter, so every successful call counts as a
  // change.
  noteChanged(call.vm);
  return call.answer(std::move(info.result));
}

bool FilterObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  if (!set(vm, name, value)) return false;
  // set() answers true for a known property even when writing it raised an error, so the error
  // state decides whether a redraw is due.
  if (!vm.failed()) noteChanged(vm);
  return true;
}

bool FilterObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  if (name != sym::filterType && name != sym::enabled) return propertyOutcome(vm, instance->GetProp(name, out), name);
  out = name == sym::enabled ? ScriptValue(enabled) : ScriptValue(type);
  return true;
}

bool FilterObject::set(VmContext& vm, Symbol name, const ScriptValue& value) {
  if (name == sym::filterType) {
    // filterType is fixed at creation. The name is still known, so the answer is true and the
    // error raised is this one instead of "no such property".
    zvq_RaiseError(vm, ScriptError::CannotSetProperty);
  } else if (name == sym::enabled) {
    enabled = static_cast<int32_t>(val_ToIntegerOrError(vm, value).value_or(0));
  } else {
    return propertyOutcome(vm, instance->SetProp(name, value), name);
  }
  return true;
}

void FilterObject::noteChanged(VmContext& vm) const {
  if (spriteKey != kNoSpriteKey) spr_MarkSpriteForRedraw(vm, spriteKey);
}

void FilterObject::writeText(VmContext& vm, std::string& out) const {
  appendResourceText(vm, out, kFilterFormat, sym_GetName(type).substr(0, kLongestTypeText));
}

ScriptValue bi_Filter(ScriptCall& call) {
  // No receiver is counted here: argument 1 is the type and argument 2 the optional property list.
  if (call.count() < 1 || call.count() > 2) return call.fail(ScriptError::WrongArgumentCount);
  const Symbol type = call.symbol(1);
  if (call.failed()) return {};
  ScriptValue made = flt_New(call.vm, type, 1, kNoSpriteKey);
  // A value that is no object means flt_New failed and has already raised the error.
  if (!made.isObject() || call.count() == 1) return made;

  const PropListObject* properties = val_AsPropList(call[2]);
  if (!properties) return call.fail(ScriptError::WrongType, call[2]);
  setProperties(call.vm, *made.as<FilterObject>(), properties->pairs);
  return made;
}

ScriptValue flt_New(VmContext& vm, Symbol type, int32_t enabled, int spriteKey) {
  Ref<IZunBitmapFilter> instance;
  // The instance is made first, so a failing module leaves no half-built filter object behind.
  if (raiseModuleFailure(vm, spr_NewBitmapFilter(vm, type, spriteKey, instance), type)) return {};
  ScriptValue made = makeRef<FilterObject>(type, std::move(instance));
  made.as<FilterObject>()->enabled = enabled;
  flt_SetChannel(made, spriteKey);
  return made;
}

ScriptValue flt_Duplicate(VmContext& vm, const FilterObject& filter) {
  // The copy starts without a sprite key, so changing it redraws nothing until flt_SetChannel ties
  // it to a sprite. The enabled flag is handed over here because it lives on the wrapper and not
  // in the instance's parameters.
  ScriptValue made = flt_New(vm, filter.type, filter.enabled, kNoSpriteKey);
  const auto* copy = made.as<FilterObject>();
  if (!copy || raiseModuleFailure(vm, spr_CopyFilterParams(*filter.instance, *copy->instance))) return {};
  return made;
}

ZunResult flt_Apply(VmContext& vm, const FilterObject& filter, Pixmap& pixmap, const GfxRect& rect) {
  // A disabled filter counts as a success that leaves the pixels alone, so a loop over several
  // filters goes on to the next one.
  const ZunResult result = filter.enabled ? spr_ApplyBitmapFilter(vm, *filter.instance, pixmap, rect) : kOk;
  raiseModuleFailure(vm, result);
  return result;
}

void flt_SetChannel(const ScriptValue& value, int spriteKey) {
  if (auto* filter = value.as<FilterObject>()) filter->spriteKey = spriteKey;
}

FilterObject* img_GetFilterListItem(const ListObject& list, int64_t index) {
  return val_ListPeekAt(list, index).as<FilterObject>();
}

}  // namespace ruvi
