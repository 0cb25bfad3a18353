#include "player/members/member_object.h"

#include "interfaces/module/byte_array.h"
#include "movie/preloading.h"
#include "platform/text/text.h"
#include "player/members/member_commands.h"
#include "player/members/member_lookup.h"
#include "player/members/member_props.h"
#include "player/members/member_vocabulary.h"
#include "player/records/script_env.h"
#include "registry/streams/mem_stream.h"
#include "script/chunks/chunk_ref.h"
#include "script/collections/prop_list.h"
#include "script/compiler/upcalls.h"
#include "script/core/conversions.h"
#include "script/core/opcodes.h"
#include "script/core/script_error.h"
#include "script/core/vocabulary.h"
#include "script/image/upcalls.h"
#include "script/modules/module_value.h"
#include "script/modules/upcalls.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

constexpr int kMemberTextFormat = 2240;
constexpr ScriptError kNotATransition{93};
// What a module's method may answer in place of kErrNoSuchMethod.
constexpr ZunResult kMethodDeclined = 16;
constexpr size_t kLongestTypeName = 64;
// In the first, writing to a missing member does nothing; from the second on its methods are no properties.
constexpr int kProductIgnoringMissingMembers = 0x800;
constexpr int kProductWithMethodsOfMissingMembers = 0xA00;

class MemberObject final : public ValueObject {
 public:
  explicit MemberObject(MovieMemberRef position) : ref(position) {}

  Symbol ilk(VmContext&) const override { return ref.castLib == kBuiltInCastLib ? sym::symbol : sym::member; }
  void writeText(VmContext& vm, std::string& out) const override {
    appendResourceText(vm, out, kMemberTextFormat, int{ref.member}, int{ref.castLib});
  }
  std::optional<int64_t> toInteger(VmContext&) const override {
    return ref.castLib << 16 | static_cast<uint16_t>(ref.member);
  }
  bool respondsTo(VmContext&, Symbol message) const override { return message != kNoSymbol || ref.member > 0; }
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool getDotProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  OperatorResult applyOperator(VmContext& vm, Opcode op, const ScriptValue& left, const ScriptValue& right) override;

  const MovieMemberRef ref;

 private:
  bool accessProperty(VmContext& vm, bool isSet, Symbol name, ScriptValue& value);
};

// Methods.

ScriptValue failMissing(MemberObject& self, ScriptCall& call) { return call.fail(ScriptError::BadMemberNumber, &self); }

using Method = ScriptValue (*)(MemberObject&, ScriptCall&);

template <Method run>
ScriptValue ifExists(MemberObject& self, ScriptCall& call) {
  return plr_MemberRefExists(call.vm, self.ref) ? run(self, call) : failMissing(self, call);
}

// For the methods that fill a slot, which need not be there yet.
template <Method run>
ScriptValue ifNamed(MemberObject& self, ScriptCall& call) {
  return self.ref.member != kNoMember ? run(self, call) : failMissing(self, call);
}

ScriptValue callTypeMethod(MemberObject& self, ScriptCall& call) {
  ZunMmCallInfo info = moduleCallOf(call);
  ScriptValue refused;
  const ZunResult result = plr_CallMemberMethod(call.vm, self.ref, info, &refused);
  if (result == kOk || call.failed()) return info.result;
  // The code of a method the member lacks sends the call on, unless the member named what its method refused.
  if ((result == kErrNoSuchMethod && info.failure.empty()) || result == kMethodDeclined) return call.decline();
  const ScriptError error = zvq_ErrorFromResult(result);
  // An argument of the wrong kind is named; otherwise the method is, as a module object's is, and only a code without
  // a text of its own is shown as it stands.
  if (refused.isNone()) refused = info.refused;
  if (!refused.isNone()) return call.fail(error, refused);
  if (info.failure.empty()) {
    return call.fail(error, error == ScriptError::UnknownResult ? ScriptValue(static_cast<int32_t>(result))
                                                                : ScriptValue(call.message));
  }
  call.fail(error);
  zvq_SetErrorText(call.vm, std::move(info.failure));
  return {};
}

bool sendToFieldText(MemberObject& self, ScriptCall& call) {
  const Symbol message = call.message;
  // An index after a property of the member, as in `f.rect[3]`, is left to the language, which reads the property and
  // takes the item from its value: only the kinds of chunk are the text's.
  const bool readsIndexed = (message == sym::getProp || message == sym::getPropRef) && call.count() == 3;
  if (readsIndexed && call[2].isSymbol() && !chunk_IsChunkWord(call[2].symbol())) {
    ScriptValue value;
    if (self.getProperty(call.vm, call[2].symbol(), value) && !call.failed()) return false;
  }
  const ScriptValue text = chunk_NewRef(TextTarget::ofField({self.ref.castLib, self.ref.member}));
  call.replaceArgument(1, text);
  const bool handled = call.forward(*text.object(), message == sym::prepend  ? sym::setContentsBefore
                                                    : message == sym::append ? sym::setContentsAfter
                                                                             : message);
  if (!handled) call.replaceArgument(1, &self);
  call.message = message;
  return handled;
}

ScriptValue forwardToText(MemberObject& self, ScriptCall& call) {
  if (!plr_MemberRefExists(call.vm, self.ref)) {
    const bool countsMembers = call.message == sym::count && call.count() == 1;
    return countsMembers ? plr_MemberCountOfCastLib(call.vm, self.ref.castLib) : failMissing(self, call);
  }
  bool handled = false;
  if (isFieldOrButton(plr_MemberType(call.vm, self.ref))) {
    handled = sendToFieldText(self, call);
  } else if (const auto value = plr_GetPlixMemberValue(call.vm, self.ref)) {
    handled = val_SendToModuleObject(call, value);
  }
  return handled ? call.result : call.decline();
}

ScriptValue getAt(MemberObject& self, ScriptCall& call) {
  if (self.ref.member > 0 || call.count() != 2) return callTypeMethod(self, call);
  MovieMemberRef ref = self.ref;
  val_ParseMemberRef(call.vm, call[2], ref);
  plr_DefaultCastLib(call.vm, ref);
  return ref.member < 0 ? kVoid : obj_NewMemberObject(ref);
}

// The member that argument 2 names, or `absent`. Test `call.failed()` afterwards.
MovieMemberRef memberArgument(ScriptCall& call, MovieMemberRef absent) {
  if (!call.has(2)) return absent;
  MovieMemberRef ref;
  val_MemberIdOrError(call.vm, call[2], ref);
  return ref;
}

template <int (*transfer)(VmContext&, MovieMemberRef, MovieMemberRef)>
ScriptValue transferTo(MemberObject& self, ScriptCall& call) {
  MovieMemberRef target = memberArgument(call, {self.ref.castLib, kNoMember});
  if (call.has(3) && !call.failed()) {
    target.castLib = 0;
    val_CastLibRefOrError(call.vm, call[3], target);
  }
  return call.failed() ? ScriptValue() : transfer(call.vm, self.ref, target);
}

ScriptValue preload(MemberObject& self, ScriptCall& call) {
  const MovieMemberRef last = memberArgument(call, self.ref);
  const bool whenIdle = mov_GetIdleLoadSettings(*envOf(call.vm)->runtime->player).mode != 0;
  if (!call.failed()) plr_PreloadMembers(call.vm, self.ref, last, whenIdle);
  return 0;
}

ScriptValue unload(MemberObject& self, ScriptCall& call) {
  const MovieMemberRef last = memberArgument(call, self.ref);
  if (!call.failed()) plr_UnloadMembers(call.vm, self.ref, last);
  return 0;
}

ScriptValue puppetTransition(MemberObject& self, ScriptCall& call) {
  if (plr_MemberType(call.vm, self.ref) != MemberType::Transition) return call.fail(kNotATransition, &self);
  plr_PuppetTransitionMember(call.vm, self.ref);
  return {};
}

template <int (*command)(VmContext&, MovieMemberRef)>
ScriptValue run(MemberObject& self, ScriptCall& call) {
  return command(call.vm, self.ref);
}

uint32_t importOptionsOf(VmContext& vm, const PropListObject& list) {
  struct OptionRow {
    Symbol name;
    ImportOption bit;
  };
  static constexpr OptionRow kOptions[] = {{sym::remapImageToStage, kImportRemap},
                                           {sym::dither, kImportDither},
                                           {sym::trimWhiteSpace, kImportTrim},
                                           {sym::linked, kImportLinked}};
  uint32_t options = kDefaultImportOptions;
  for (const auto& [key, value] : list.pairs) {
    const OptionRow* row = key.isSymbol() ? findRow(kOptions, key.symbol()) : nullptr;
    if (const auto on = row ? val_ToInteger(vm, value) : std::nullopt) {
      options = *on ? options | row->bit : options & ~row->bit;
    }
  }
  return options;
}

// A module's member reads its file itself, and says why it could not: the log names the file and why, the member
// stays as it was and the script is answered 0, as for a bitmap or a sound whose file does not import.
ScriptValue importFileInto(MemberObject& self, ScriptCall& call) {
  const std::string path(call.text(2));
  const auto* list = call.has(3) ? call.objectAs<PropListObject>(3, ScriptError::ListExpected) : nullptr;
  if (call.failed()) return {};
  PlayerRecord& player = *envOf(call.vm)->runtime->player;
  plr_SetResultCode(player, kOk);
  const bool imported =
      plr_ImportFileIntoMember(call.vm, self.ref, path, list ? importOptionsOf(call.vm, *list) : kDefaultImportOptions);
  const ZunResult why = std::exchange(player.lastModuleResult, kOk);
  if (failed(why) && !imported) plr_LogImportFailure(call.vm, self.ref, path, why);
  return imported;
}

ScriptValue importByteArrayInto(MemberObject& self, ScriptCall& call) {
  if (call.count() < 3) return call.fail(ScriptError::WrongAddArguments);
  if (self.ref.member == kNoMember) return failMissing(self, call);
  const auto array = query<IZunByteArray>(Ref<IZunMmXValue>(val_ToModuleValue(call[2])));
  if (!array) return {};
  const std::string_view typeName = txt_Truncate(call.text(3), kLongestTypeName);
  if (call.failed()) return {};
  Bytes bytes(array->GetSize());
  array->GetBytes(0, bytes);
  const auto stream = makeRef<CMemStream>(makeRef<MemHandle>(std::move(bytes)));
  return plr_ImportByteArrayIntoMember(call.vm, typeName, self.ref, stream);
}

// These act on the member as a whole, whatever it holds.
constexpr MethodRow<MemberObject> kSlotMethods[] = {
    {sym::duplicate, &ifExists<&transferTo<&plr_DuplicateMember>>},
    {sym::move, &ifExists<&transferTo<&plr_MoveMember>>},
    {sym::erase, &ifExists<&run<&plr_EraseMember>>},
    {sym::findEmpty, &run<&plr_FindEmptyMember>},
    {sym::preload, &ifExists<&preload>},
    {sym::unload, &ifExists<&unload>},
    {sym::puppetTransition, &ifExists<&puppetTransition>},
    {sym::copyToClipboard, &ifExists<&run<&plr_CopyMemberToClipboard>>},
    {sym::pasteClipboardInto, &ifNamed<&run<&plr_PasteClipboardIntoMember>>},
    {sym::importFileInto, &ifNamed<&importFileInto>},
};

constexpr MethodRow<MemberObject> kOtherMethods[] = {
    {sym::getAt, &getAt},
    {sym::ilk, &ilkMethod<MemberObject>},
    {sym::importByteArrayInto, &importByteArrayInto},
    {sym::getProp, &forwardToText},
    {sym::getPropRef, &forwardToText},
    {sym::setProp, &forwardToText},
    {sym::count, &forwardToText},
    {sym::setContents, &forwardToText},
    {sym::setContentsBefore, &forwardToText},
    {sym::setContentsAfter, &forwardToText},
    {sym::prepend, &forwardToText},
    {sym::append, &forwardToText},
    // Highlighting a field or a text member selects its whole text, as `hilite field` does.
    {sym::hilite, &forwardToText},
};

bool MemberObject::handleMessage(ScriptCall& call) {
  const Ref<MemberObject> keep(this);
  const auto* row = findRow(kOtherMethods, call.message);
  if (!row) row = findRow(kSlotMethods, call.message);
  return answerUnlessDeclined(call, (row ? row->run : &callTypeMethod)(*this, call));
}

// Properties.

bool MemberObject::accessProperty(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  const ScriptValue given = isSet ? value : ScriptValue();
  const ZunResult result = plr_AccessMemberProp(vm, plr_MemberRefToId(vm, ref), isSet, name, value);
  if (result == kOk || vm.failed()) return true;
  if (result == kErrNoSuchProperty) return false;
  const ScriptError error = zvq_ErrorFromResult(result);
  // A module's member may say what the access failed on, as its objects do.
  std::string words;
  if (const auto access = plr_GetPlixMemberValue(vm, ref)) words = access->FailureText(result, name);
  // A property that cannot be set, or not to this value, is named, as other objects name theirs.
  const bool namesProperty =
      error == ScriptError::CannotSetProperty || (isSet && error == ScriptError::ValueNotAllowed);
  if (isSet && words.empty() && zvq_RaiseWrongKindError(vm, result, given)) return true;
  zvq_SetError(vm, error,
               namesProperty                         ? ScriptValue(name)
               : error == ScriptError::UnknownResult ? static_cast<int32_t>(result)
                                                     : ScriptValue(this));
  if (!words.empty()) zvq_SetErrorText(vm, std::move(words));
  return true;
}

bool MemberObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  if (name == sym::castLibNum || name == sym::memberNum) {
    out = name == sym::castLibNum ? ref.castLib : ref.member;
    return true;
  }
  if (plr_MemberRefExists(vm, ref)) return accessProperty(vm, false, name, out);
  switch (name) {
    // The reference as an integer, whether its castLib exists or not.
    case sym::number: out = plr_MemberRefToInt(ref); return true;
    case sym::count: out = plr_MemberCountOfCastLib(vm, ref.castLib); return true;
    case sym::type: out = sym::empty; return true;
    case sym::name: out = ""; return true;
    default:
      out = kVoid;
      return !findRow(kSlotMethods, name) || plr_GetMovieFileVersion(vm) < kProductWithMethodsOfMissingMembers;
  }
}

// A module's member may answer a property that a chain of names goes on from with a part of its own, so that a
// step set through it reaches the member, as a 3D member's camera position does.
bool MemberObject::getDotProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  if (plr_MemberRefExists(vm, ref)) {
    if (const auto access = plr_GetPlixMemberValue(vm, ref)) {
      const ScriptValue self = this;
      ScriptValue part;
      const ZunResult result = ctx_RunInStageContext(vm, [&] { return access->AccessPropRef(self, name, {}, part); });
      if (result == kOk && part.isObject()) {
        out = std::move(part);
        return true;
      }
    }
  }
  return getProperty(vm, name, out);
}

bool MemberObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  const bool exists = plr_MemberRefExists(vm, ref);
  if (name == sym::castLibNum || name == sym::memberNum || name == sym::type || (name == sym::count && !exists)) {
    zvq_SetError(vm, ScriptError::CannotSetProperty, name);
  } else if (exists || name == sym::number) {
    ScriptValue written = value;
    return accessProperty(vm, true, name, written);
  } else if (name != sym::name && plr_GetMovieFileVersion(vm) != kProductIgnoringMissingMembers) {
    zvq_SetError(vm, ScriptError::BadMemberNumber, this);
  }
  return true;
}

// The member a value stands for, in the player's numbering: read through a movie playing in a window or a sprite, it
// is that movie's.
std::optional<PlayerMemberRef> playerMemberOf(VmContext& vm, const ScriptValue& value) {
  std::optional<PlayerMemberRef> id;
  const auto read = [&](const ScriptValue& inner) {
    if (const auto* member = inner.as<MemberObject>()) id = plr_MemberRefToId(vm, member->ref);
  };
  if (!obj_ReadInsideProxy(vm, value, read)) read(value);
  return id;
}

// Members of one movie compare by their numbers there. A member of another movie of the same numbers is another
// member, unless both movies hold the same cast.
OperatorResult MemberObject::applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) {
  const auto a = obj_IsMemberObject(left), b = obj_IsMemberObject(right);
  if (!a || !b || !isComparison(op)) return std::nullopt;
  int difference = a->castLib != b->castLib ? a->castLib - b->castLib : a->member - b->member;
  if (difference == 0 && (obj_ProxyInner(left) || obj_ProxyInner(right))) {
    const auto first = playerMemberOf(vm, left), second = playerMemberOf(vm, right);
    if (first && second && *first != *second) difference = first->castLib - second->castLib;
  }
  return comparisonResult(op, std::clamp(difference, -1, 1));
}

}  // namespace

Ref<IZunMmPropertyAccess> plr_GetPlixMemberValue(VmContext& vm, MovieMemberRef ref) {
  if (plr_MemberType(vm, ref) != MemberType::Plix) return nullptr;
  const auto object = getMemberProp(vm, plr_MemberRefToId(vm, ref), MemberPropertyCode::AssetSecondInterface).object;
  if (const auto reference = query<IZunMmPropertyReference>(object)) return reference;
  return query<IZunMmXValue>(object);
}

ScriptValue obj_NewMemberObject(MovieMemberRef ref) { return makeRef<MemberObject>(ref); }

std::optional<MovieMemberRef> obj_IsMemberObject(const ScriptValue& value) {
  for (const ScriptValue* inner = &value; inner && inner->isObject(); inner = obj_ProxyInner(*inner)) {
    if (const auto* member = inner->as<MemberObject>()) return member->ref;
  }
  return std::nullopt;
}

}  // namespace ruvi
