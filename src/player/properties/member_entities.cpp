/*
 * Carries out old-style property access in which one number selects the sort of member and another
 * the property, with the operands waiting on the stack. memberEntityProperty looks both numbers up
 * in tables, pops the operands, finds the member and checks its type with suits. It then answers
 * directly or passes the access to the field chunk code, the general member access or
 * scriptTextStyle. Errors are recorded in the VM context, and reads leave their result in the
 * access's value.
 */
#include "player/properties/member_entities.h"

#include "player/members/cast_lib_object.h"
#include "player/members/member_lookup.h"
#include "player/members/member_vocabulary.h"
#include "player/members/value_conversions.h"
#include "script/chunks/chunk_edit.h"
#include "script/chunks/upcalls.h"
#include "script/core/conversions.h"
#include "script/modules/module_value.h"

namespace ruvi {
namespace {

// Kinds 9 to 21 select rows 0 to 12 of kEntities.
constexpr int kFirstMemberKind = 9;

struct Entity {
  MemberType type;  // that the member must have: a field may be a button, and a script any member that has one
  bool chunked;
  ScriptError missing;
  ScriptError wrongType;
};

// A missing member gives the same error for all of these. The default wrongType is never raised,
// since suits accepts every member when the type is Any.
constexpr Entity anyOf(MemberType type, bool chunked, ScriptError wrongType = {}) {
  return {type, chunked, ScriptError::BadMemberNumber, wrongType};
}

// Each of these types has a pair of errors of its own.
constexpr Entity typed(MemberType type, int missing) {
  // The wrong-type error directly follows the missing one: for bitmaps 81 and 82.
  return {type, false, ScriptError{missing}, ScriptError{missing + 1}};
}

constexpr ScriptError kScriptExpected{92};

// The position of a row is its kind less 9, so a row inserted in the middle would shift all kinds
// after it. Kind 19 is a script member proper, while 20 and 21 are the script text of any member
// that has one.
constexpr Entity kEntities[] = {
    anyOf(MemberType::Any, false),
    anyOf(MemberType::Any, true),
    anyOf(MemberType::Field, false, ScriptError::MemberNotFound),
    anyOf(MemberType::Field, true, ScriptError::MemberNotFound),
    typed(MemberType::DigitalVideo, 79),
    typed(MemberType::Bitmap, 81),
    typed(MemberType::Sound, 83),
    typed(MemberType::Button, 85),
    typed(MemberType::Shape, 87),
    typed(MemberType::Movie, 89),
    typed(MemberType::Script, 91),
    anyOf(MemberType::Script, false, kScriptExpected),
    anyOf(MemberType::Script, true, kScriptExpected),
};
// Must stay in step with the last two rows of kEntities: row 11 plus 9 is 20.
constexpr int kFirstScriptTextKind = 20;

enum class Scope {
  Member,
  Field,       // only fields and buttons have it
  Text,        // the same, but a plain member is asked all the same
  StyledText,  // the same, and it applies to a chunk
};

struct Property {
  Symbol name;
  Scope scope = Scope::Member;
};

// By code, from 1.
constexpr Property kProperties[] = {
    {sym::name},
    {sym::text, Scope::Field},
    {sym::fontStyle, Scope::StyledText},
    {sym::font, Scope::StyledText},
    {sym::lineHeight, Scope::Text},
    {sym::alignment, Scope::Text},
    {sym::fontSize, Scope::StyledText},
    {sym::picture},
    {sym::hilite},
    {sym::number},
    {sym::size},
    {sym::loop},
    {sym::duration},
    {sym::controller},
    {sym::directToStage},
    {sym::sound},
    {sym::foreColor, Scope::StyledText},
    {sym::backColor, Scope::Field},
    {sym::type},
};

bool suits(const Entity& entity, bool scriptText, const MemberRecord* member) {
  if (entity.type == MemberType::Any) return true;
  if (!member) return false;
  // A member that is no script passes as long as its own script text is not empty.
  if (scriptText) return member->type == MemberType::Script || !member->info.item(MemberInfoItem::ScriptText).empty();
  return entity.type == MemberType::Field ? isFieldOrButton(member->type) : member->type == entity.type;
}

// The text of a script keeps no styles.
void scriptTextStyle(const EntityAccess& a, Symbol name) {
  // Writes are dropped without an error; reads give the plain style, an empty font name, or 0 for
  // the other styled properties.
  if (a.isSet) return;
  a.value = name == sym::fontStyle ? val_FontStyleToString(0) : name == sym::font ? ScriptValue("") : 0;
}

void accessByName(const EntityAccess& a, MovieMemberRef ref, Symbol name) {
  // Writing the duration is quietly ignored, not refused.
  if (a.isSet && name == sym::duration) return;
  if (a.isSet && (name == sym::name || name == sym::text) && !val_CheckString(a.vm, a.value)) return;
  // Copied before the call, because the call receives a.value itself and the error below must name
  // what the script gave.
  const ScriptValue given = a.isSet ? a.value : ScriptValue();
  const ZunResult result = plr_AccessMemberProp(a.vm, plr_MemberRefToId(a.vm, ref), a.isSet, name, a.value);
  // An error that is already set stays, so a more general one does not replace it.
  if (a.vm.failed()) return;
  // A value of the wrong kind is named, as the member object's setters name it; other failures name the property.
  if (!a.isSet || !zvq_RaiseWrongKindError(a.vm, result, given)) raiseModuleFailure(a.vm, result, name);
}

}  // namespace

// Pops only when the code pushed a cast library; otherwise it would consume the member operand.
// After a failed pop or conversion the caller has to look at the context, since 0 also means that
// none was named.
int16_t popCastLib(const EntityAccess& access) {
  const ScriptValue castLib = access.namesCastLib ? zvq_Pop(access.vm) : 0;
  return access.vm.failed() || !castLib.isTruthy() ? 0 : val_ToCastLibNum(access.vm, castLib);
}

void memberEntityProperty(const EntityAccess& a, int kind) {
  VmContext& vm = a.vm;
  const int row = kind - kFirstMemberKind;
  // Both numbers are checked before anything is popped, as they index the tables below. Property
  // codes run from 1 to 19.
  if (row < 0 || row >= std::ssize(kEntities) || a.code < 1 || a.code > std::ssize(kProperties))
    return zvq_SetError(vm, ScriptError::NoSuchProperty, a.code);
  const Entity& entity = kEntities[row];
  const auto [name, scope] = kProperties[a.code - 1];
  const bool anyType = entity.type == MemberType::Any;
  const bool scriptText = kind >= kFirstScriptTextKind;

  // The pops follow the reverse of the pushes: cast library, member, then chunk. Changing this
  // order would mix up the operands.
  MovieMemberRef ref{popCastLib(a), 0};
  const ScriptValue operand = zvq_Pop(vm);
  const TextChunkSpec chunk = entity.chunked ? chunk_PopSpec(vm) : TextChunkSpec();
  // One test covers all three pops above.
  if (vm.failed()) return;
  if (anyType && name == sym::number) {
    val_ParseMemberRef(vm, operand, ref);
    plr_DefaultCastLib(vm, ref);
    // For kinds 9 to 12 only the first two land here; they get a number that includes the cast
    // library, without the member having to exist. The typed kinds below get the bare member
    // number.
    a.value = ref.member < 0 ? ref.member : plr_MemberRefToInt(ref);
    return;
  }
  // Only fields are searched for by type. The other kinds accept whatever member matches first, so
  // that suits can tell a wrong type from a missing member.
  const MemberType sought = entity.type == MemberType::Field ? MemberType::Field : MemberType::Any;
  if (!val_MemberRefOrError(vm, operand, ref, entity.missing, sought)) return;
  if (!suits(entity, scriptText, findMember(vm, ref))) return zvq_SetError(vm, entity.wrongType, operand);

  const bool isField = isFieldOrButton(plr_MemberType(vm, ref));
  if (name == sym::number) {
    a.value = ref.member;
  } else if (scriptText && scope == Scope::StyledText) {
    scriptTextStyle(a, name);
  } else if (isField && entity.chunked && scope == Scope::StyledText) {
    // Only styled properties apply to the chunk. Another one, such as the line height of a word,
    // goes on to the next branch and concerns the whole field.
    plr_FieldChunkProperty(vm, {ref.castLib, ref.member}, chunk, a.isSet, name, a.value);
  } else if (isField || scope == Scope::Member || (scope != Scope::Field && kind == kFirstMemberKind)) {
    // Kind 9 also passes text properties on for members that are no fields. For a bitmap, code 4
    // (font) is asked of the member, while code 2 (text) ends in the error below.
    accessByName(a, ref, name);
  } else {
    zvq_SetError(vm, ScriptError::MemberNotFound, operand);
  }
}

}  // namespace ruvi
