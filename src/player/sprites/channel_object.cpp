// The script value that stands for a score channel itself, whatever sprite is in it.
#include "player/members/member_lookup.h"
#include "player/members/member_props.h"
#include "player/members/value_conversions.h"
#include "player/objects/numbered_object.h"
#include "player/score/markers.h"
#include "player/sprites/instance_lists.h"
#include "player/sprites/script_sprite_props.h"
#include "player/sprites/script_stage.h"
#include "player/sprites/sprite_messages.h"
#include "player/sprites/sprite_props.h"
#include "script/core/conversions.h"
#include "script/values/rect_point.h"

namespace ruvi {
namespace {

using Code = ScriptSpritePropCode;

constexpr int kChannelTextFormat = 2271;

// Adds no fields to its base, so it stands for a channel by number alone and each property is
// looked up when it is asked for. Messages and properties go through the two tables below,
// kMethods and kProperties.
class ChannelObject final : public NumberedObject<ChannelObject, sym::channel, kChannelTextFormat> {
 public:
  using NumberedObject::NumberedObject;
  using Compared = int32_t;

  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
};

ScriptValue getAt(ChannelObject& self, ScriptCall& call) {
  // Only the accessor object can be indexed, and with exactly one argument: the count includes the
  // object itself, so the argument is call[2].
  if (self.number != kAccessorNumber || call.count() != 2) return call.decline();
  // A string is always looked up as a channel name, even "5". Another value is made an integer, or
  // 0 if it cannot be, and a result of 0 or less gives void.
  const int64_t channel = call[2].isString() ? scr_FindChannelByName(*envOf(call.vm), call[2].text(), NameOf::Channel)
                                             : val_ToInteger(call.vm, call[2]).value_or(0);
  return channel > 0 ? obj_NewChannelObject(static_cast<int>(channel)) : kVoid;
}

// Without a loc the member is centred on the stage. A shape has no size but the sprite's, so it always gets one.
void showMember(VmContext& vm, int channel, MovieMemberRef ref, std::optional<ScriptPoint> loc) {
  MovieScriptEnv& env = *envOf(vm);
  // The member goes in first; its rect and loc are then set on the sprite that shows it.
  plr_SetSpriteProp(env.stage(), channel, SpritePropCode::Member, plr_MemberRefToId(vm, ref));
  const MemberRecord* member = findMember(vm, ref);
  if (member && (!loc || member->type == MemberType::Shape)) {
    const GfxRect stage = env.movie->config.stageRect;
    const GfxRect size = getMemberProp(vm, member->ref, MemberPropertyCode::Rect).rect;
    // On a stage of 640 by 480, a member of 100 by 60 gets its corner at (270, 210). The offset
    // below moves the rect there from wherever its own top left lies.
    const GfxPoint corner{(stage.width() - size.width()) / 2, (stage.height() - size.height()) / 2};
    if (!size.empty()) {
      plr_SetSpriteProp(env.stage(), channel, SpritePropCode::Rect, size.offset(corner - size.topLeft()));
    } else if (!loc) {
      // A member with an empty rect has nothing to centre, so the sprite's loc goes to the middle
      // of the stage, (320, 240) in the same example.
      loc = {.v = stage.height() / 2, .h = stage.width() / 2};
    }
  }
  // Runs after the rect is set, so a shape that was given a loc first gets its size at the centre
  // and is then moved.
  if (loc) scr_SetSpriteLoc(env, channel, *loc);
}

// Both arguments are checked before anything changes, so a bad member or point leaves the channel
// as it was. The sprite is made a puppet before the member is put in it. A loc without a member
// has no effect.
ScriptValue makeScriptedSprite(ChannelObject& self, ScriptCall& call) {
  MovieMemberRef ref;
  if (call.has(2) && failed(val_ToMemberRef(call.vm, call[2], ref)))
    return call.fail(ScriptError::MemberExpected, call[2]);
  const auto loc = val_ToPoint(call.vm, call[3]);
  if (call.has(3) && !loc) return call.fail(ScriptError::PointExpected, call[3]);
  scr_SetSpritePropCode(call.vm, self.number, Code::Puppet, true);
  if (call.has(2)) showMember(call.vm, self.number, ref, loc);
  return obj_NewSpriteObject(self.number);
}

// The instances that a script gave the sprite end with the frame.
ScriptValue removeScriptedSprite(ChannelObject& self, ScriptCall& call) {
  scr_SetSpritePropCode(call.vm, self.number, Code::Puppet, false);
  // The stage can be dereferenced because handleMessage runs a method only when there is one.
  ChannelScripts* entry = channelScriptsOf(*scriptStage(call.vm), self.number);
  // A span from 1 to kEndlessSpan is taken for one that a script gave. A span with other ends,
  // such as 1 to 30, is left alone.
  if (entry && entry->firstFrame == 1 && entry->lastFrame == kEndlessSpan) entry->firstFrame = entry->lastFrame = 0;
  return kVoid;
}

constexpr MethodRow<ChannelObject> kMethods[] = {
    {sym::ilk, &ilkMethod<ChannelObject>},
    {sym::getAt, &getAt},
    {sym::makeScriptedSprite, &makeScriptedSprite},
    {sym::removeScriptedSprite, &removeScriptedSprite},
};

ScriptValue getName(VmContext& vm, ChannelObject& self) {
  // Channel names are kept in the movie as markers, looked up by channel number; a channel without
  // one has an empty name.
  const Marker* name = findMarker(envOf(vm)->movie->channelNames, self.number);
  return name ? name->text : "";
}

void setName(VmContext& vm, ChannelObject& self, const ScriptValue& value) {
  // A value that is not a string leaves the name unchanged.
  if (!val_CheckString(vm, value)) return;
  if (!spriteOf(*scriptStage(vm), self.number)) return zvq_SetError(vm, ScriptError::CannotSetProperty, sym::name);
  plr_SetChannelName(*envOf(vm)->movie, self.number, value.text());
}

// Makes a plain function for each property code, so that the table below can point to it.
template <Code code>
ScriptValue getNumbered(VmContext& vm, ChannelObject& self) {
  return scr_GetSpritePropCode(vm, self.number, code);
}

void setVisible(VmContext& vm, ChannelObject& self, const ScriptValue& value) {
  // A value that is not an integer is ignored without an error here; any integer but 0 means
  // visible.
  if (value.isInteger()) scr_SetSpritePropCode(vm, self.number, Code::Visible, value.integer() != 0);
}

// Rows without a setter can only be read. The scripted property shows the puppet state that
// makeScriptedSprite turns on and removeScriptedSprite turns off.
constexpr PropertyRow<ChannelObject> kProperties[] = {
    {sym::sprite, [](VmContext&, ChannelObject& self) { return obj_NewSpriteObject(self.number); }},
    {sym::number, [](VmContext&, ChannelObject& self) -> ScriptValue { return self.number; }},
    {sym::name, &getName, &setName},
    {sym::visible, &getNumbered<Code::Visible>, &setVisible},
    {sym::scripted, &getNumbered<Code::Puppet>},
};

bool ChannelObject::handleMessage(ScriptCall& call) {
  // Without a stage the answer is false and the table is not consulted, which the methods rely on.
  // The two property functions below do the same.
  return scriptStage(call.vm) && callMethod(kMethods, *this, call);
}

bool ChannelObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  return scriptStage(vm) && readProperty(kProperties, *this, vm, name, out);
}

bool ChannelObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  // Refused covers the rows that have no setter, such as number and sprite.
  return scriptStage(vm) && writeProperty(kProperties, *this, vm, name, value, ReadOnly::Refused);
}

}  // namespace

// The number is not checked here; getAt passes only numbers above 0.
ScriptValue obj_NewChannelObject(int channel) { return makeRef<ChannelObject>(channel); }

}  // namespace ruvi
