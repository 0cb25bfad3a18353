// Finding a sprite's property by its name.
#include <optional>

#include "movie/records/entry_scope.h"
#include "platform/base/scoped_value.h"
#include "player/events/delivery.h"
#include "player/members/member_object.h"
#include "player/members/member_vocabulary.h"
#include "player/sprites/script_sprite_props.h"
#include "player/sprites/script_stage.h"
#include "player/sprites/sprite_props.h"
#include "script/collections/list.h"
#include "script/core/conversions.h"
#include "script/core/vocabulary.h"
#include "script/values/color.h"
#include "script/values/rect_point.h"
#include "stage/score/span_table.h"
#include "stage/sprites/sprite_actor.h"

namespace ruvi {
namespace {

using Code = ScriptSpritePropCode;
using Stored = SpritePropCode;

// Two names may share a code, as `type` and `actor` share Code::Type, so the code alone does not
// tell which name the script used.
struct NumberedProperty {
  Symbol name;
  Code code;
};

// Neither an actor nor a behaviour can shadow these.
constexpr NumberedProperty kNumbered[] = {
    {sym::locH, Code::LocH},
    {sym::locV, Code::LocV},
    {sym::ink, Code::Ink},
    {sym::blend, Code::Blend},
    {sym::width, Code::Width},
    {sym::height, Code::Height},
    {sym::left, Code::Left},
    {sym::top, Code::Top},
    {sym::right, Code::Right},
    {sym::bottom, Code::Bottom},
    {sym::memberNum, Code::MemberNum},
    {sym::castNum, Code::CastNum},
    {sym::castLibNum, Code::CastLibNum},
    {sym::foreColor, Code::ForeColor},
    {sym::backColor, Code::BackColor},
    {sym::type, Code::Type},
    {sym::actor, Code::Type},
    {sym::puppet, Code::Puppet},
    {sym::immediate, Code::Immediate},
    {sym::lineSize, Code::LineSize},
    {sym::stretch, Code::Stretch},
    {sym::pattern, Code::Pattern},
    {sym::moveableSprite, Code::MoveableSprite},
    {sym::constraint, Code::Constraint},
    {sym::trails, Code::Trails},
    {sym::scoreColor, Code::ScoreColor},
    {sym::scriptNum, Code::ScriptNum},
    {sym::editable, Code::Editable},
    {sym::tweened, Code::Tweened},
};

// One read or write. A write leaves the value as it is.
struct Access {
  VmContext& vm;
  StageContext& stage;
  // 0 is the score's script channel, which scr_SpriteProp lets through for `startFrame` and
  // `endFrame` alone.
  int channel;
  bool isSet;
  // Result of a read, input of a write. Being a reference, it lets the const methods below fill
  // the caller's variable.
  ScriptValue& value;

  ZunResult answer(ScriptValue result) const {
    value = std::move(result);
    return kOk;
  }
  ZunResult store(Stored code, const SpritePropValue& stored) const {
    plr_SetSpriteProp(stage, channel, code, stored);
    return kOk;
  }
  ZunResult reject(ZunResult why) const { return val_ErrorAndResult(vm, why, value); }

  // Zero means no span, so test the result before handing it to a span_ function. Channel 0 takes
  // its span from the score's script channel, and has none while no score is attached.
  SpanItem span() const {
    if (channel != 0) return spriteProp(stage, channel, Stored::Span);
    return stage.scoreAttached ? stage.score->effect(kScriptChannel).get(effect_field::kSpan) : 0;
  }
};

// A write converts first, so a value that is no integer leaves the sprite as it was. The setter
// returns nothing: a number that it passes over, such as a constraint beyond the last channel,
// still gives kOk.
ZunResult numbered(const Access& a, Code code) {
  if (!a.isSet) return a.answer(scr_GetSpritePropCode(a.vm, a.channel, code));
  const auto number = val_ToInteger(a.vm, a.value);
  if (!number) return a.reject(kErrIntegerExpected);
  scr_SetSpritePropCode(a.vm, a.channel, code, *number);
  return kOk;
}

// Goes by the numbered code, not `integer<Stored::Visible>`, because hiding a sprite must also end
// a field edit in it and update its channel, which setVisible does.
ZunResult visible(const Access& a) { return numbered(a, Code::Visible); }

template <Stored code>
ZunResult integer(const Access& a) {
  if (!a.isSet) return a.answer(spriteProp(a.stage, a.channel, code));
  const auto number = val_ToInteger(a.vm, a.value);
  return number ? a.store(code, static_cast<int32_t>(*number)) : a.reject(kErrIntegerExpected);
}

template <Stored code>
ZunResult angle(const Access& a) {
  if (!a.isSet) return a.answer(spriteProp<double>(a.stage, a.channel, code));
  const auto degrees = val_ToFloat(a.vm, a.value);
  return degrees ? a.store(code, *degrees) : a.reject(kErrFloatExpected);
}

// These are the stored colours that `foreColor` and `backColor` reach as palette indexes; here the
// whole colour record passes, with no conversion to an index.
template <Stored code>
ZunResult color(const Access& a) {
  if (!a.isSet) return a.answer(val_ColorToValue(spriteProp<ColorRecord>(a.stage, a.channel, code)));
  const auto given = val_ToColorRecord(a.value);
  return given ? a.store(code, *given) : a.reject(kErrColorExpected);
}

// A value that cannot be read as a quad returns val_GetQuad's own failure, and nothing is stored.
ZunResult quad(const Access& a) {
  if (!a.isSet) return a.answer(val_SetQuad(a.vm, spriteProp<GfxQuad>(a.stage, a.channel, Stored::Quad)));
  GfxQuad corners;
  const ZunResult result = val_GetQuad(a.vm, a.value, corners);
  return failed(result) ? result : a.store(Stored::Quad, corners);
}

// The stored byte counts the other way, 0 for opaque, so both directions take the complement:
// level 200 is ~200 = -201, whose low byte 55 is stored, and a read gives 255 - 55 = 200.
ZunResult blendLevel(const Access& a) {
  if (!a.isSet) return a.answer(UINT8_MAX - spriteProp(a.stage, a.channel, Stored::Blend));
  const auto level = val_ToInteger(a.vm, a.value);
  return level ? a.store(Stored::Blend, int32_t{static_cast<uint8_t>(~*level)}) : a.reject(kErrIntegerExpected);
}

// A write succeeds and changes nothing, where `startFrame` refuses it as read-only.
ZunResult mediaReady(const Access& a) { return a.isSet ? kOk : integer<Stored::MediaReady>(a); }

template <int (*frameOf)(const ScoreData&, SpanItem)>
ZunResult spanFrame(const Access& a) {
  if (a.isSet) return kErrReadOnlyProperty;
  return a.answer(a.span() ? frameOf(*a.stage.score->data, a.span()) : 0);
}

// Describes the behaviours that the span records, not the instances now in the channel: one list
// of member and parameters for each, in the span's order.
ZunResult scriptList(const Access& a) {
  if (a.isSet) return kErrReadOnlyProperty;
  const ScoreRecord& score = *a.stage.score;
  const SpanItem span = a.span();
  std::vector<ScriptValue> behaviours;
  // `span` is tested first, so a channel without one gives an empty list and its behaviours are
  // never counted.
  for (int i = 0; span && i < span_BehaviorCount(*score.data, span); ++i) {
    const std::string parameters = span_GetBehaviorParams(*score.data, span, i);
    // A behaviour without parameters gets the integer 0 here, not an empty string.
    behaviours.push_back(val_NewList(a.vm, {obj_NewMemberObject(span_GetBehaviorRefMapped(score, span, i)),
                                            parameters.empty() ? ScriptValue(0) : ScriptValue(parameters)}));
  }
  return a.answer(val_NewList(a.vm, std::move(behaviours)));
}

// Videos do not play here, so their properties only check what is written.
ZunResult videoInteger(const Access& a) {
  if (!a.isSet) return a.answer(0);
  return val_ToInteger(a.vm, a.value) ? kOk : a.reject(kErrIntegerExpected);
}

ZunResult videoRate(const Access& a) {
  if (!a.isSet) return a.answer(0.0);
  return val_ToFloat(a.vm, a.value) ? kOk : a.reject(kErrFloatExpected);
}

// Accepts any written value, even one that is no number, which `videoInteger` would reject.
ZunResult videoPosition(const Access& a) { return a.isSet ? kOk : a.answer(0); }

// The sprite's actor and behaviours are asked before these rows, so either can shadow a name here.
// One function serves both directions and tells them apart by `isSet`.
struct NamedProperty {
  Symbol name;
  ZunResult (*access)(const Access&);
};

// These rows also come before the member's own properties, so a digital video sprite answers
// `volume` from here unless its actor or a behaviour has taken the name.
constexpr NamedProperty kNamed[] = {
    {sym::visible, &visible},
    {sym::visibility, &visible},
    {sym::rotation, &angle<Stored::Rotation>},
    {sym::skew, &angle<Stored::Skew>},
    {sym::flipH, &integer<Stored::FlipH>},
    {sym::flipV, &integer<Stored::FlipV>},
    {sym::locZ, &integer<Stored::LocZ>},
    {sym::color, &color<Stored::ForeColor>},
    {sym::bgColor, &color<Stored::BackColor>},
    {sym::quad, &quad},
    {sym::blendLevel, &blendLevel},
    {sym::mediaReady, &mediaReady},
    {sym::startFrame, &spanFrame<span_GetFirstFrame>},
    {sym::endFrame, &spanFrame<span_GetLastFrame>},
    {sym::scriptList, &scriptList},
    {sym::volume, &videoInteger},
    {sym::movieRate, &videoRate},
    {sym::movieTime, &videoInteger},
    {sym::startTime, &videoInteger},
    {sym::stopTime, &videoInteger},
    {sym::mostRecentCuePoint, &videoPosition},
    {sym::currentTime, &videoPosition},
};

// Whether the sprite's module took the property; a value that it refused for a property it has is that failure, which
// the behaviours and the player's own names do not get to answer as a property not found.
std::optional<ZunResult> askActor(const Access& a, Symbol name) {
  // Comes before the lookup, so that the record and draw type tested next are those that the
  // catch-up leaves.
  plr_CatchUpSpriteModule(a.stage, a.channel);
  SpriteRecord* sprite = spriteOf(a.stage, a.channel);
  if (!sprite || sprite->drawType != SpriteDrawType::Plix) return std::nullopt;
  const EntryScope scope(a.stage);
  const ZunResult result = stage_GetSetActorProp(*sprite, a.isSet, name, a.value);
  if (succeeded(result)) return kOk;
  // These three results mean that the module does not know the name, so the search may go on.
  const bool notTheActors = result == kErrNoSuchProperty || result == kErrNotSupported || result == kErrNoSuchMethod;
  // Only a write stops at a refusal. A read that fails for whatever reason falls through to the
  // behaviours and then to kNamed.
  if (a.isSet && !notTheActors) return result;
  return std::nullopt;
}

// The first instance in list order that takes the name ends the search, so a write reaches one
// behaviour even if several have the property.
bool askBehaviours(const Access& a, Symbol name) {
  const ChannelScripts* entry = channelScriptsOf(a.stage, a.channel);
  // Holds the list for the whole loop, since a property access may give the channel another one.
  const Ref<ListObject> list(entry ? val_AsList(entry->instances) : nullptr);
  // The list may hold the sprite itself.
  const NestingGuard guard(a.vm);
  if (!list || !guard) return false;
  // plr_NoteAncestorChange, for one, takes `currentChannel` for the channel whose handler runs, so
  // it has to name this sprite while its instances are asked.
  const ScopedValue running(envOf(a.vm)->currentChannel, a.channel);
  // The count is taken anew on each pass, as an access may shorten the list; an error in the vm
  // ends the loop too.
  for (int64_t i = 0; i < val_ListCount(*list) && !a.vm.failed(); ++i) {
    const Ref<ValueObject> instance(val_ListPeekAt(*list, i).object());
    if (!instance) continue;
    if (a.isSet ? instance->setProperty(a.vm, name, a.value) : instance->getProperty(a.vm, name, a.value)) return true;
  }
  return false;
}

}  // namespace

ZunResult scr_SpriteProp(VmContext& vm, int channel, bool isSet, Symbol name, ScriptValue& value) {
  // Keeps the stage alive through the call, because Access holds only a plain reference to it
  // while actors and behaviours run.
  const Ref<StageContext> stage(scriptStage(vm));
  if (!stage || (channel == 0 && name != sym::startFrame && name != sym::endFrame)) return kErrNoSuchProperty;
  const Access access{vm, *stage, channel, isSet, value};
  if (const auto* row = findRow(kNumbered, name)) return numbered(access, row->code);
  if (channel > 0) {
    if (const std::optional<ZunResult> taken = askActor(access, name)) return *taken;
    if (askBehaviours(access, name)) return kOk;
  }
  if (const auto* row = findRow(kNamed, name)) return row->access(access);
  // Last resort: a name that nobody took is tried on the sprite's member, and only if that is a
  // digital video.
  const MemberRecord* member = plr_GetChannelMember(*stage, channel);
  if (!member || member->type != MemberType::DigitalVideo) return kErrNoSuchProperty;
  return plr_AccessMemberProp(vm, member->ref, isSet, name, value);
}

}  // namespace ruvi
