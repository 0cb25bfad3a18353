// The older form of property access, `the name of menu 2`: a kind of entity, a property code, and operands on the
// stack.
#include "player/members/cast_lib_object.h"
#include "player/members/member_lookup.h"
#include "player/members/value_conversions.h"
#include "player/objects/sound_channel_object.h"
#include "player/properties/global_properties.h"
#include "player/properties/member_entities.h"
#include "player/sprites/script_sprite_props.h"
#include "player/sprites/script_stage.h"
#include "player/sprites/sprite_messages.h"
#include "player/sprites/sprite_object.h"
#include "player/sprites/sprite_props.h"
#include "script/core/conversions.h"
#include "script/modules/plix_modules.h"
#include "script/upcalls.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

// Raised when a property of timed media is asked of a channel whose member is neither Plix nor
// digital video.
constexpr ScriptError kVideoSpriteExpected{52};

constexpr ScriptError kNoSuchMenu{39};

// The kinds run from 2 to 8 in this order, so inserting one shifts those after it. Kinds outside
// this range go to memberEntityProperty.
enum EntityKind { kMenu = 2, kMenuItem, kSoundChannel, kNoEntity, kSprite, kPlayerSetting, kCount };

// The position that a name or a number stands for; 0 after raising `missing`.
template <class FindByName>
int popPosition(VmContext& vm, int count, FindByName find, ScriptError missing) {
  // The operand leaves the stack whatever it turns out to be. Text is looked up and a number is
  // truncated, so 2.7 means position 2; any other type becomes 0 and fails the range test. With a
  // count of 5, position 6 raises `missing` too.
  const ScriptValue operand = zvq_Pop(vm);
  const int number = operand.isNumber() ? truncateToInt32(operand.number()) : 0;
  const int position = operand.isString() ? find(operand.text()) : number;
  if (position >= 1 && position <= count) return position;
  // An error that is already pending, for instance from the lookup, is kept rather than replaced.
  if (!vm.failed()) zvq_SetError(vm, missing, operand);
  return 0;
}

int popMenu(VmContext& vm) {
  const auto find = [&vm](std::string_view title) { return menubar_FindMenu(vm, title); };
  return popPosition(vm, menubar_GetMenuCount(vm), find, kNoSuchMenu);
}

void menuProperty(const EntityAccess& a) {
  enum { kName = 1, kItemCount };
  const int menu = popMenu(a.vm);
  // The menu is popped and checked before this test, so setting a property of a missing menu still
  // raises an error, while setting one of an existing menu has no effect.
  if (menu == 0 || a.isSet) return;
  if (a.code == kName) a.value = menubar_GetMenuTitle(a.vm, menu);
  if (a.code == kItemCount) a.value = menubar_GetItemCount(a.vm, menu);
}

void menuItemProperty(const EntityAccess& a) {
  enum { kName = 1, kCheckMark, kEnabled, kScript };
  VmContext& vm = a.vm;
  // The menu is popped before the item, so the item must have been pushed first. The item's name
  // or number is then resolved within that menu; if the menu failed, its error stands and the item
  // is not looked up.
  const int menu = popMenu(vm);
  const auto find = [&](std::string_view text) { return menubar_FindItem(vm, menu, text); };
  const int item = menu ? popPosition(vm, menubar_GetItemCount(vm, menu), find, ScriptError::NoSuchMenuItem) : 0;
  if (item == 0) return;
  // The properties fall into two pairs, on-off values here and texts below, and within each pair
  // the code picks the function to call.
  if (a.code == kCheckMark || a.code == kEnabled) {
    if (!a.isSet) {
      a.value = (a.code == kEnabled ? menubar_GetItemEnabled : menubar_GetItemCheckMark)(vm, menu, item);
    } else if (const auto on = val_ToIntegerOrError(vm, a.value)) {
      (a.code == kEnabled ? menubar_SetItemEnabled : menubar_SetItemCheckMark)(vm, menu, item, *on != 0);
    }
  } else if (a.code == kName || a.code == kScript) {
    if (!a.isSet) {
      const std::string text = (a.code == kName ? menubar_GetItemText : menubar_GetItemScript)(vm, menu, item);
      // An item without a script reads as void, whereas an empty name stays an empty string.
      a.value = a.code == kScript && text.empty() ? kVoid : ScriptValue(text);
    } else if (val_CheckString(vm, a.value)) {
      (a.code == kName ? menubar_SetItemText : menubar_SetItemScript)(vm, menu, item, a.value.text());
    }
  }
}

void soundProperty(const EntityAccess& a) {
  constexpr int kVolume = 1;
  const auto channel = val_ToIntegerOrError(a.vm, zvq_Pop(a.vm));
  if (!channel || a.code != kVolume) return;
  // The access goes through a sound channel object made for this one call, so it follows the same
  // rules as `volume` on such an object.
  const ScriptValue sound = obj_NewSoundChannelObject(static_cast<int>(*channel));
  if (a.isSet) {
    sound.object()->setProperty(a.vm, sym::volume, a.value);
  } else {
    sound.object()->getProperty(a.vm, sym::volume, a.value);
  }
}

using Code = ScriptSpritePropCode;

// A row sends a property code to the sprite object's property of that name. `ofTimedMedia` limits
// it to channels whose member is Plix or digital video.
struct NamedSpriteProperty {
  Code code;
  Symbol name;
  bool ofTimedMedia = false;
};

// The properties that are no integers of the channel.
constexpr NamedSpriteProperty kNamedSpriteProperties[] = {
    {Code::Loc, sym::loc},
    {Code::Member, sym::member},
    {Code::Rect, sym::rect},
    {Code::Cursor, sym::cursor},
    {Code::ScriptInstanceList, sym::scriptInstanceList},
    {Code::Name, sym::name},
    {Code::MovieRate, sym::movieRate, true},
    {Code::MovieTime, sym::movieTime, true},
    {Code::StartTime, sym::startTime, true},
    {Code::StopTime, sym::stopTime, true},
    {Code::CurrentTime, sym::currentTime, true},
    {Code::MostRecentCuePoint, sym::mostRecentCuePoint, true},
};

std::optional<int> channelOfOperand(VmContext& vm, const ScriptValue& operand) {
  if (operand.isString()) {
    // The lookup gives 0 for an unknown name, which falls through to the error below.
    if (const int named = scr_FindChannelByName(*envOf(vm), operand.text(), NameOf::Sprite)) return named;
    zvq_SetError(vm, ScriptError::BadSpriteNumber, operand);
    return std::nullopt;
  }
  const auto number = val_ToIntegerOrError(vm, operand);
  // An empty answer makes spriteProperty return without touching the value.
  return number && plr_ChannelOrStageInRange(vm, *number) ? std::optional(static_cast<int>(*number)) : std::nullopt;
}

void spriteProperty(const EntityAccess& a) {
  // Popped before the stage is tested, so the stack comes out the same when there is no stage.
  const ScriptValue operand = zvq_Pop(a.vm);
  const auto channel = scriptStage(a.vm) && !a.vm.failed() ? channelOfOperand(a.vm, operand) : std::nullopt;
  if (!channel) return;
  const Code code{a.code};
  // Codes listed in the table go through the sprite object and may carry values of other types.
  // Codes that are not listed fall to the branches below, where a new value must convert to an
  // integer.
  if (const auto* row = std::ranges::find(kNamedSpriteProperties, code, &NamedSpriteProperty::code);
      row != std::end(kNamedSpriteProperties)) {
    const MemberType type = channelMemberType(*scriptStage(a.vm), *channel);
    if (row->ofTimedMedia && type != MemberType::Plix && type != MemberType::DigitalVideo)
      return zvq_SetError(a.vm, kVideoSpriteExpected, operand);
    obj_SpriteProperty(a.vm, *channel, a.isSet, row->name, a.value);
    // A rate of 0.0 becomes the integer 0, while 0.5 stays a float.
    if (code == Code::MovieRate && a.value.isFloat() && a.value.floating() == 0) a.value = 0;
  } else if (!a.isSet) {
    a.value = scr_GetSpritePropCode(a.vm, *channel, code);
  } else if (const auto number = val_ToIntegerOrError(a.vm, a.value)) {
    scr_SetSpritePropCode(a.vm, *channel, code, *number);
  }
}

void perFrameHook(const EntityAccess& a) {
  MovieScriptEnv* env = envOf(a.vm);
  if (!a.isSet) {
    // An unset hook reads as 0, the same value that clears it.
    a.value = env && env->perFrameHook.isTruthy() ? env->perFrameHook : 0;
  } else if (a.value.isInteger() && a.value.integer() != 0) {
    zvq_SetError(a.vm, ScriptError::ObjectExpected, a.value);
  } else if (env && (a.value.isInteger() || a.value.isNative())) {
    env->perFrameHook = a.value.isNative() ? a.value : kVoid;
  }
}

void countProperty(const EntityAccess& a) {
  enum { kPerFrameHook = 1, kMembers, kMenus, kCastLibs, kModules };
  switch (a.code) {
    case kPerFrameHook: return perFrameHook(a);
    // This is the one count that takes an operand, the cast library whose members are counted.
    case kMembers: a.value = plr_MemberCountOfCastLib(a.vm, popCastLib(a)); break;
    case kMenus: a.value = menubar_GetMenuCount(a.vm); break;
    case kCastLibs: a.value = plr_CastLibCount(a.vm); break;
    case kModules: a.value = plixModules(a.vm).size(); break;
  }
}

}  // namespace

// Picks the handler for the kind of entity. `value` carries the new value in for a set and the
// result out for a read. The handlers pop their own operands, so the caller must have pushed what
// the kind and code need.
void plr_TheProperty(VmContext& vm, int kind, int id, bool isSet, ScriptValue& value, bool variant) {
  // The last field holds the opposite of `variant`.
  const EntityAccess access{vm, id, isSet, value, !variant};
  switch (kind) {
    case kMenu: return menuProperty(access);
    case kMenuItem: return menuItemProperty(access);
    case kSoundChannel: return soundProperty(access);
    // Answers 0, also for a set, and takes nothing off the stack.
    case kNoEntity: value = 0; return;
    case kSprite: return spriteProperty(access);
    case kPlayerSetting: return scr_MovieProp(vm, GlobalPropCode{id}, isSet, value);
    case kCount: return countProperty(access);
    default: return memberEntityProperty(access, kind);
  }
}

}  // namespace ruvi
