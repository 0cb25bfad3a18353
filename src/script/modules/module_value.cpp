#include "script/modules/module_value.h"

#include <algorithm>
#include <typeinfo>

#include "interfaces/module/asset.h"
#include "script/core/conversions.h"
#include "script/modules/upcalls.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

constexpr int kModuleObjectFormat = 2258;
constexpr size_t kMaxIndexes = 2;
constexpr ZunID kTransformInterfaceId = ZunID("9C4D96FE-CD37-4D5A-8B71-D4BD83558EF6");

constexpr std::pair<Opcode, Symbol> kOperatorMethods[] = {
    {Opcode::Mul, sym::opTimes},     {Opcode::Add, sym::add},
    {Opcode::Sub, sym::opMinus},     {Opcode::Div, sym::opDivide},
    {Opcode::Mod, sym::mod},         {Opcode::Inv, sym::opMinus},
    {Opcode::JoinStr, sym::opJoin},  {Opcode::JoinPadStr, sym::opJoinPadded},
    {Opcode::Lt, sym::opLess},       {Opcode::LtEq, sym::opLessEqual},
    {Opcode::NtEq, sym::opNotEqual}, {Opcode::Eq, sym::opEqual},
    {Opcode::Gt, sym::opGreater},    {Opcode::GtEq, sym::opGreaterEqual},
    {Opcode::And, sym::and_},        {Opcode::Or, sym::or_},
    {Opcode::Not, sym::not_},
};

bool meansUnknownMessage(ZunResult result) { return result == kErrNotSupported || result == kErrNoSuchMethod; }

bool isIndexOutOfRange(ZunResult result) { return result == kErrIndexOutOfRange || result == kErrOutOfRange; }

// The arguments after the receiver and the property's name, less `trailing` at the end.
ValueSpan indexesOf(ValueSpan arguments, size_t trailing = 0) {
  return arguments.subspan(2, std::min(arguments.size() - 2 - trailing, kMaxIndexes));
}

// The messages that stand for dot and bracket syntax; `call` has been checked to hold `arguments` values.
struct AccessRow {
  Symbol name;
  int arguments;
  bool namesProperty;
  ZunResult (*run)(IZunMmPropertyAccess& object, ZunMmCallInfo& call, Symbol property);
};

using Access = IZunMmPropertyAccess;

ZunResult deleteContents(Access& object, ZunMmCallInfo&, Symbol) { return object.PutInto(nullptr); }
ZunResult putInto(Access& object, ZunMmCallInfo& call, Symbol) { return object.PutInto(&call.args[1]); }
ZunResult putBefore(Access& object, ZunMmCallInfo& call, Symbol) { return object.PutBefore(call.args[1]); }
ZunResult putAfter(Access& object, ZunMmCallInfo& call, Symbol) { return object.PutAfter(call.args[1]); }
ZunResult getContents(Access& object, ZunMmCallInfo& call, Symbol) { return object.GetContents(call.result); }

// Without an answer, the object itself takes the next step of a chained access. A property that the object makes
// no reference to is read as a value, as a script that kept it in a variable would go on from it; a read that fails
// says why, as the same read alone would, so that a name the object lacks is a property not found.
ZunResult referTo(Access& object, const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) {
  ScriptValue reference;
  const ZunResult result = object.AccessPropRef(self, property, indexes, reference);
  if (result == kErrAccessNotSupported) {
    ScriptValue value;
    if (const ZunResult read = object.GetProp(self, property, indexes, value); failed(read)) return read;
    if (value.isNone()) return result;
    out = std::move(value);
    return kOk;
  }
  if (failed(result)) return result;
  if (reference.isNone() || reference.isVoid()) {
    out = self;
  } else {
    out = std::move(reference);
  }
  return result;
}

ZunResult getPropRef(Access& object, ZunMmCallInfo& call, Symbol property) {
  return referTo(object, call.args[0], property, indexesOf(call.args), call.result);
}

ZunResult getProp(Access& object, ZunMmCallInfo& call, Symbol property) {
  return object.GetProp(call.args[0], property, indexesOf(call.args), call.result);
}

ZunResult setProp(Access& object, ZunMmCallInfo& call, Symbol property) {
  return object.SetProp(property, indexesOf(call.args, 1), call.args.back());
}

ZunResult countElements(Access& object, ZunMmCallInfo& call, Symbol property) {
  int32_t count = 0;
  if (failed(object.CountElements(property, count))) return kErrNoSuchMethod;
  call.result = count;
  return kOk;
}

constexpr AccessRow kAccessMessages[] = {
    {sym::delete_, 1, false, deleteContents},
    {sym::setContents, 2, false, putInto},
    {sym::setContentsBefore, 2, false, putBefore},
    {sym::prepend, 2, false, putBefore},
    {sym::setContentsAfter, 2, false, putAfter},
    {sym::append, 2, false, putAfter},
    {sym::getContents, 1, false, getContents},
    {sym::getPropRef, 2, true, getPropRef},
    {sym::getProp, 2, true, getProp},
    {sym::getaProp, 2, true, getProp},
    {sym::setProp, 3, true, setProp},
    {sym::setaProp, 3, true, setProp},
    {sym::count, 2, true, countElements},
};

class ModuleWrapper : public ValueObject {
 public:
  explicit ModuleWrapper(Ref<Access> object) : access(std::move(object)) {}

  bool handleMessage(ScriptCall& call) override {
    if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
    const AccessRow* row = findRow(kAccessMessages, call.message);
    if (row && call.count() < row->arguments) return call.answer(call.fail(ScriptError::TwoArgumentsExpected));
    const Symbol property = row && row->namesProperty ? call.symbol(2) : kNoSymbol;
    if (call.failed()) return true;

    ZunMmCallInfo info = moduleCallOf(call);
    const ZunResult result = ctx_RunInStageContext(
        call.vm, [&] { return row ? row->run(*access, info, property) : access->CallMethod(info); });
    if (!failed(result)) return call.answer(std::move(info.result));
    // `object.name[i]` of a property that the object says has no items is left to the language, which reads the
    // property and takes item i of its value.
    if (result == kErrNoSuchMethod && call.count() == 3 &&
        (call.message == sym::getProp || call.message == sym::getPropRef)) {
      return false;
    }
    // An index that is not a number is named, as the language names it for a chunk of a field.
    bool indexNamed = false;
    if (result == kErrIntegerExpected && row && row->namesProperty) {
      const int lastIndex = call.count() - (row->arguments == 3 ? 1 : 0);
      for (int i = 3; i <= lastIndex && !call.failed(); ++i) {
        if (!val_ToInteger(call.vm, call[i])) zvq_SetError(call.vm, ScriptError::IntegerExpected, call[i]);
      }
      indexNamed = call.failed();
    }
    // A write's other code of the two is a value not allowed.
    const bool read = row && (row->run == getProp || row->run == getPropRef);
    const bool written = row && row->run == setProp;
    if (!call.failed() && ((read && isIndexOutOfRange(result)) || (written && result == kErrIndexOutOfRange)) &&
        call.count() > row->arguments) {
      reportIndexPastItems(call, result, property, written ? 1 : 0);
    }
    if (!call.failed() && !row) reportListWriteFailure(call, *access, result);
    if (!call.failed()) reportMessageFailure(call.vm, result, call.message, property);
    if (row && row->run == setProp && !indexNamed) nameRefusedValue(call.vm, call.arguments().back());
    // A method that the module took and could not carry out says so, whatever its code: it is no missing handler.
    if (!row && !call.failed() && !meansUnknownMessage(result)) {
      zvq_SetError(call.vm, ScriptError::ModuleNotImplemented, call.message);
    }
    // The module's own words for what failed replace the text of the code, which another module may share.
    if (call.failed() && !info.failure.empty()) zvq_SetErrorText(call.vm, std::move(info.failure));
    return call.failed();
  }

  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    return read(vm, name, out, [&](ScriptValue& value) { return access->GetProp(this, name, {}, value); });
  }

  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override {
    const bool over = concluded(vm, ctx_RunInStageContext(vm, [&] { return access->SetProp(name, {}, value); }), name);
    nameRefusedValue(vm, value);
    return over;
  }

  void writeText(VmContext& vm, std::string& out) const override {
    appendResourceText(vm, out, kModuleObjectFormat, serial());
  }

  const Ref<Access> access;

 protected:
  virtual void report(VmContext& vm, ZunResult failure, Symbol name) = 0;
  virtual void reportMessageFailure(VmContext& vm, ZunResult failure, Symbol message, Symbol property) = 0;

  template <typename Get>
  bool read(VmContext& vm, Symbol name, ScriptValue& out, Get get) {
    ScriptValue value = kVoid;
    const ZunResult result = ctx_RunInStageContext(vm, [&] { return get(value); });
    const bool over = concluded(vm, result, name);
    if (!failed(result)) out = std::move(value);
    return over;
  }

  // A read or a write through an index past a property's items names the index, as the language names one past a
  // list's, for a value and an instance alike: a whole number is an index out of range, whichever of the two codes the
  // object gave, and anything else the code's own error. The object's own words win. Of two indexes, the one past the
  // items is named, or without a count of them the one below 1, else the last.
  void reportIndexPastItems(ScriptCall& call, ZunResult failure, Symbol property, size_t trailing) {
    const ValueSpan indexes = indexesOf(call.arguments(), trailing);
    int32_t count = 0;
    const bool counted =
        !failed(ctx_RunInStageContext(call.vm, [&] { return access->CountElements(property, count); }));
    const auto past = std::ranges::find_if(indexes, [&](const ScriptValue& index) {
      return !index.isInteger() || index.integer() < 1 || (counted && index.integer() > count);
    });
    const ScriptValue& index = past == indexes.end() ? indexes.back() : *past;
    zvq_SetErrorFromModuleResult(call.vm, failure, property);
    zvq_SetError(call.vm, index.isInteger() ? ScriptError::IndexOutOfRange : call.vm.error, index);
    std::string words;
    ctx_RunInStageContext(call.vm, [&] { return words = access->FailureText(failure, property), kOk; });
    if (!words.empty()) zvq_SetErrorText(call.vm, std::move(words));
  }

  // A list's own writes, as an item set by brackets or added sends them to a list that the object holds, name the
  // value of the wrong kind, or the place, as the same list in a variable names them, not the message the script
  // never wrote; the object's own words for a place of its own win.
  static void reportListWriteFailure(ScriptCall& call, Access& object, ZunResult failure) {
    const bool setAt = call.message == sym::setAt && call.count() >= 3;
    const bool added =
        (call.message == sym::add || call.message == sym::append || call.message == sym::addAt) && call.count() >= 2;
    if (!setAt && !added) return;
    std::string words;
    ctx_RunInStageContext(call.vm, [&] { return words = object.FailureText(failure, call.message), kOk; });
    if (zvq_RaiseWrongKindError(call.vm, failure, call.arguments().back())) return;
    if (!words.empty()) {
      zvq_SetErrorFromModuleResult(call.vm, failure, call.message);
      if (!call.vm.failed()) zvq_SetError(call.vm, ScriptError::NoSuchProperty, call.message);
      return zvq_SetErrorText(call.vm, std::move(words));
    }
    if (setAt && failure == kErrIndexOutOfRange) zvq_SetError(call.vm, ScriptError::IndexOutOfRange, call[2]);
  }

  // A value of the wrong kind that a property refused is named, as the player's own setters name it, unless the
  // object said what failed in words of its own.
  static void nameRefusedValue(VmContext& vm, const ScriptValue& given) {
    if (vm.failed() && vm.errorText.empty() && zvq_IsWrongKindError(vm.error)) zvq_SetError(vm, vm.error, given);
  }

  // Whether a property access is over, by success or by a script error.
  bool concluded(VmContext& vm, ZunResult result, Symbol name) {
    if (failed(result)) report(vm, result, name);
    return !failed(result) || vm.failed();
  }
};

class ModuleValue;
[[gnu::always_inline]] inline ModuleValue* moduleValueOf(const ScriptValue& value);

class ModuleValue final : public ModuleWrapper {
 public:
  using ModuleWrapper::ModuleWrapper;

  IZunMmXValue& object() const { return static_cast<IZunMmXValue&>(*access); }

  Symbol ilk(VmContext& vm) const override {
    Symbol type = sym::instance;
    const ZunResult result = ctx_RunInStageContext(vm, [&] { return object().GetIlk(type); });
    if (!raiseModuleFailure(vm, result)) return type;
    // An object that cannot tell its kind says why in its own words, as for a property that it refused.
    std::string words;
    ctx_RunInStageContext(vm, [&] { return words = access->FailureText(result, sym::ilk), kOk; });
    if (!words.empty()) zvq_SetErrorText(vm, std::move(words));
    return sym::instance;
  }

  bool getDotProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    return read(vm, name, out, [&](ScriptValue& value) { return referTo(*access, this, name, {}, value); });
  }

  // What the value answers from its own state needs no entry into the player, and is mostly the whole chain; the
  // rest goes to the module in one entry for as long as each step answers another module value.
  ChainProgress getPropertyChain(VmContext& vm, std::span<const PropertyStep> steps, ScriptValue& out) override {
    const ScriptValue self = this;
    const size_t taken = access->AccessPropChain(self, steps, out);
    if (taken == 0) {
      out = self;
      return walkChain(vm, steps, {}, out, true);
    }
    if (out.isNone()) out = kVoid;
    if (taken >= steps.size()) return {steps.size()};
    return walkChain(vm, steps, {taken}, out, false);
  }

  // The wrapper is the receiver of the method, whichever side of the operator it stood on.
  std::optional<ScriptValue> applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) override {
    const auto* row = std::ranges::find(kOperatorMethods, op, &std::pair<Opcode, Symbol>::first);
    if (row == std::end(kOperatorMethods)) return std::nullopt;
    const ScriptValue arguments[] = {this, left.object() == this ? right : left};
    ZunMmCallInfo call{.method = row->second, .args = arguments, .result = kVoid};
    const ZunResult result = ctx_RunInStageContext(vm, [&] { return access->CallMethod(call); });
    if (failed(result) && !meansUnknownMessage(result)) report(vm, result, row->second);
    return failed(result) ? std::nullopt : OperatorResult(call.result);
  }

  void writeText(VmContext& vm, std::string& out) const override {
    ScriptValue text = kVoid;
    if (raiseModuleFailure(vm, ctx_RunInStageContext(vm, [&] { return object().StringRep(text); }))) return;
    if (!text.isString() && !text.isVoid()) return ModuleWrapper::writeText(vm, out);
    out += text.isString() ? text.text() : val_LiteralText(vm, text);
  }

 private:
  // The steps of a chain from `progress.taken` on, taken from the value in `out`, which is left holding the value of
  // the last step taken. Each object may take several steps itself, unless `declined` says that the first did not;
  // those they leave are taken one at a time.
  [[gnu::noinline]] ChainProgress walkChain(VmContext& vm, std::span<const PropertyStep> steps, ChainProgress progress,
                                            ScriptValue& out, bool declined) {
    ModuleValue* at = moduleValueOf(out);
    if (!at) return progress;
    ZunResult result = kOk;
    ctx_RunInStageContext(vm, [&] {
      do {
        ScriptValue value = kVoid;
        size_t taken = declined ? 0 : at->access->AccessPropChain(out, steps.subspan(progress.taken), value);
        declined = false;
        if (taken == 0) {
          const PropertyStep& step = steps[progress.taken];
          result = step.dotted ? referTo(*at->access, out, step.name, {}, value)
                               : at->access->GetProp(out, step.name, {}, value);
          if (failed(result)) break;
          taken = 1;
        }
        progress.taken += std::min(taken, steps.size() - progress.taken);
        out = value.isNone() ? kVoid : std::move(value);
      } while (progress.taken < steps.size() && (at = moduleValueOf(out)));
      return kOk;
    });
    if (failed(result)) {
      at->report(vm, result, steps[progress.taken].name);
      if (vm.failed()) {
        ++progress.taken;
      } else {
        progress.unanswered = true;
      }
    }
    return progress;
  }

  // A property that the object has and refused to set answers the code of one it lacks, or a code that raises
  // nothing, which the player would report as not found: the object's own words for it win.
  void report(VmContext& vm, ZunResult failure, Symbol name) override { report(vm, failure, name, name); }

  // The error is raised under one name and worded for another: a property read by a message is reported as the
  // message, in the words the object has for the property.
  void report(VmContext& vm, ZunResult failure, Symbol raised, Symbol worded) {
    zvq_SetErrorFromModuleResult(vm, failure, raised);
    std::string words;
    ctx_RunInStageContext(vm, [&] { return words = access->FailureText(failure, worded), kOk; });
    if (words.empty()) return;
    if (!vm.failed()) zvq_SetError(vm, ScriptError::NoSuchProperty, raised);
    zvq_SetErrorText(vm, std::move(words));
  }

  void reportMessageFailure(VmContext& vm, ZunResult failure, Symbol message, Symbol property) override {
    if (message == sym::getPropRef) {
      // A step through an index past the property's items says so; any other failure is a property not there.
      if (isIndexOutOfRange(failure)) return report(vm, failure, property);
      zvq_SetError(vm, ScriptError::NoSuchProperty, property);
    } else if ((message == sym::setProp || message == sym::setaProp) && !meansUnknownMessage(failure)) {
      // A bracketed set names the property it failed on, in the module's words where it has them.
      report(vm, failure, property);
    } else if ((message == sym::getProp || message == sym::getaProp) && !meansUnknownMessage(failure)) {
      // A bracketed read names the property it failed on, as a set does: the script wrote no getProp.
      report(vm, failure, property);
    } else if (!meansUnknownMessage(failure)) {
      report(vm, failure, message, property == kNoSymbol ? message : property);
    }
  }
};

// Quicker than a cast, since the class is final.
inline ModuleValue* moduleValueOf(const ScriptValue& value) {
  ValueObject* object = value.object();
  return object && typeid(*object) == typeid(ModuleValue) ? static_cast<ModuleValue*>(object) : nullptr;
}

class ModuleInstance final : public ModuleWrapper {
 public:
  using ModuleWrapper::ModuleWrapper;

  Symbol ilk(VmContext&) const override { return sym::instance; }

  bool handleMessage(ScriptCall& call) override {
    if (call.message != sym::getPropRef || call.count() > 2) return ModuleWrapper::handleMessage(call);
    return call.answer(call.fail(ScriptError::ThreeArgumentsExpected));
  }

 private:
  bool is3dCastMember(VmContext& vm) const {
    const Ref<IZunMmXAsset> asset = query<IZunMmXAsset>(*access);
    ZunMmCallInfo question{.method = sym_NameStoreFind("is3dCastMember")};
    return asset && !failed(ctx_RunInStageContext(vm, [&] { return asset->CallFunction(question); }));
  }

  void report(VmContext& vm, ZunResult failure, Symbol name) override {
    if (is3dCastMember(vm)) zvq_SetErrorFromModuleResult(vm, failure, name);
  }

  void reportMessageFailure(VmContext& vm, ZunResult failure, Symbol message, Symbol property) override {
    const bool isWrite = message == sym::setProp || message == sym::setaProp;
    if (message == sym::getPropRef || (isWrite && failure == kErrNoSuchProperty)) {
      zvq_SetError(vm, ScriptError::NoSuchProperty, property);
    } else if (isWrite && failure == kErrReadOnlyProperty) {
      zvq_SetError(vm, ScriptError::CannotSetProperty, property);
    } else if (isWrite && !meansUnknownMessage(failure)) {
      // A bracketed set names the property it failed on, as a module value's does.
      report(vm, failure, property);
    } else if (findRow(kAccessMessages, message) && !meansUnknownMessage(failure)) {
      report(vm, failure, message);
    }
  }
};

}  // namespace

ScriptValue val_NewModuleValue(Ref<IZunMmXValue> object) { return makeRef<ModuleValue>(std::move(object)); }

ScriptValue val_NewModuleInstance(Ref<IZunMmPropertyAccess> object) {
  return makeRef<ModuleInstance>(std::move(object));
}

IZunMmXValue* val_ToModuleValue(const ScriptValue& value) {
  const ModuleValue* wrapper = moduleValueOf(value);
  return wrapper ? &wrapper->object() : nullptr;
}

std::optional<bool> val_ModuleValueIsIlk(VmContext& vm, const ScriptValue& value, Symbol asked) {
  IZunMmXValue* object = val_ToModuleValue(value);
  if (!object) return std::nullopt;
  Symbol type = sym::instance;
  if (!failed(ctx_RunInStageContext(vm, [&] { return object->GetIlk(type); }))) return type == asked;
  ScriptValue answer;
  if (failed(ctx_RunInStageContext(vm, [&] { return object->IsIlk(ScriptValue(asked), answer); })) ||
      !answer.isInteger()) {
    return std::nullopt;
  }
  return answer.integer() != 0;
}

IZunMmPropertyAccess* val_ToModuleInstance(const ScriptValue& value) {
  const auto* wrapper = value.as<ModuleInstance>();
  return wrapper ? wrapper->access.get() : nullptr;
}

bool isModuleTransform(const ScriptValue& value) {
  IZunMmXValue* object = val_ToModuleValue(value);
  Ref<IZunUnknown> holder;
  return object && object->QueryInterface(kTransformInterfaceId, holder);
}

bool val_SendToModuleObject(ScriptCall& call, Ref<IZunMmPropertyAccess> object) {
  if (call.count() < 1) return false;
  const ScriptValue wrapper = val_NewModuleInstance(std::move(object));
  const ScriptValue receiver = call[1];
  call.replaceArgument(1, wrapper);
  const bool handled = wrapper.object()->handleMessage(call);
  call.replaceArgument(1, receiver);
  return handled;
}

bool raiseModuleFailure(VmContext& vm, ZunResult result, const ScriptValue& culprit) {
  if (failed(result)) zvq_SetError(vm, zvq_ErrorFromResult(result), culprit);
  return failed(result);
}

}  // namespace ruvi
