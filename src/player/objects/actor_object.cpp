/*
 * Implements the script value that `actor()` makes, a bundle of sprite-like properties with a
 * fixed set of messages. Property access goes through `kProperties`, whose rows pair a getter with
 * a setter, and messages go through `kMethods`. `getaProp` and `setaProp` lead back to the same
 * property table, so both ways of access see the same fields. Nothing here reaches a stage sprite:
 * the state is the object's own.
 */
#include "player/objects/actor_object.h"

#include "player/members/member_lookup.h"
#include "script/core/conversions.h"
#include "script/core/vocabulary.h"
#include "script/values/class_support.h"
#include "script/values/rect_point.h"

namespace ruvi {
namespace {

constexpr int kActorText = 2243;
constexpr int32_t kAllBits = -1;
// Masking wraps a number instead of refusing it: 300 is stored as 44, and -1 as 255.
constexpr int32_t kByteBits = 0xFF;
// Keeps ink within 0 to 63, so 100 is stored as 36.
constexpr int32_t kInkBits = 0x3F;

// The field initialisers are what a script reads from a new actor before it sets anything. As an
// integer an actor counts as 0.
struct ActorObject final : ValueObject {
  Symbol ilk(VmContext&) const override { return sym::actor; }
  std::optional<int64_t> toInteger(VmContext&) const override { return 0; }
  void writeText(VmContext& vm, std::string& out) const override {
    appendResourceText(vm, out, kActorText, refCount(), serial());
  }
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;

  MovieMemberRef member{1, 1};
  int32_t type = 16;
  int32_t ink = 0;
  int32_t foreColor = 255;
  int32_t backColor = 0;
  int32_t locH = 100;
  int32_t locV = 100;
  int32_t width = 100;
  int32_t height = 100;
  bool trails = false;
  bool stretch = false;
};

// Makes a row for one field, chosen at compile time, so the lambdas capture nothing. A value that
// gives no integer leaves the field alone. For the bool fields, a number other than 0 is stored as
// true.
template <auto Field, int32_t Bits = kAllBits>
constexpr PropertyRow<ActorObject> integerRow(Symbol name) {
  return {name, [](VmContext&, ActorObject& actor) -> ScriptValue { return actor.*Field; },
          [](VmContext& vm, ActorObject& actor, const ScriptValue& value) {
            if (const auto number = val_ToIntegerOrError(vm, value))
              actor.*Field = static_cast<int32_t>(*number) & Bits;
          }};
}

ScriptValue getMember(VmContext&, ActorObject& actor) { return plr_MemberRefToInt(actor.member); }

void setMember(VmContext& vm, ActorObject& actor, const ScriptValue& value) {
  const auto number = val_ToIntegerOrError(vm, value);
  if (!number) return;
  // The upper 16 bits hold the cast library and the lower 16 the member: 131077 (2 * 65536 + 5) is
  // member 5 of library 2. A plain 7 has library 0, which is replaced by 1.
  const auto castLib = static_cast<int16_t>(*number >> 16);
  actor.member = {castLib != 0 ? castLib : int16_t{1}, static_cast<int16_t>(*number)};
}

ScriptValue getLoc(VmContext& vm, ActorObject& actor) { return val_NewPoint(vm, {.v = actor.locV, .h = actor.locH}); }

void setLoc(VmContext& vm, ActorObject& actor, const ScriptValue& value) {
  const auto point = val_ToPoint(vm, value);
  if (!point) return zvq_SetError(vm, ScriptError::PointExpected, value);
  // Coordinates set through `loc` are cut to 16 bits, so 70000 becomes 4464, while the locH and
  // locV rows keep 32 bits.
  actor.locH = static_cast<int16_t>(point->h);
  actor.locV = static_cast<int16_t>(point->v);
}

// `member` and `castNum` are two names for one field, and `loc` is a view of locH and locV.
// Setting `rect` is accepted and has no effect; reading it gives an empty rect whatever the width
// and height.
constexpr PropertyRow<ActorObject> kProperties[] = {
    integerRow<&ActorObject::width>(sym::width),
    integerRow<&ActorObject::height>(sym::height),
    integerRow<&ActorObject::locH>(sym::locH),
    integerRow<&ActorObject::locV>(sym::locV),
    integerRow<&ActorObject::type, kByteBits>(sym::type),
    integerRow<&ActorObject::foreColor, kByteBits>(sym::foreColor),
    integerRow<&ActorObject::backColor, kByteBits>(sym::backColor),
    integerRow<&ActorObject::ink, kInkBits>(sym::ink),
    integerRow<&ActorObject::trails>(sym::trails),
    integerRow<&ActorObject::stretch>(sym::stretch),
    {sym::member, getMember, setMember},
    {sym::castNum, getMember, setMember},
    {sym::loc, getLoc, setLoc},
    {sym::rect, [](VmContext& vm, ActorObject&) { return val_NewRect(vm, {}); },
     [](VmContext&, ActorObject&, const ScriptValue&) {}},
};

ScriptValue getaProp(ActorObject& actor, ScriptCall& call) {
  // Whether the property was found is not looked at, so 0 is the answer when the lookup stores
  // nothing.
  ScriptValue value = 0;
  actor.getProperty(call.vm, call.symbol(2), value);
  return value;
}

ScriptValue setaProp(ActorObject& actor, ScriptCall& call) {
  actor.setProperty(call.vm, call.symbol(2), call[3]);
  return kVoid;
}

ScriptValue answerZero(ActorObject&, ScriptCall&) { return 0; }
ScriptValue answerVoid(ActorObject&, ScriptCall&) { return kVoid; }
// The answer is false only when a third argument is present, counting the actor itself as the
// first; otherwise it is VOID.
ScriptValue hitTest(ActorObject&, ScriptCall& call) { return call.has(3) ? ScriptValue(false) : kVoid; }

constexpr MethodRow<ActorObject> kMethods[] = {
    {sym::getaProp, getaProp},     {sym::setaProp, setaProp, 3},  {sym::ilk, ilkMethod<ActorObject>},
    {sym::mouseUp, answerZero},    {sym::mouseDown, answerZero},  {sym::hitTest, hitTest},
    {sym::stepFrame, answerVoid},  {sym::updateRect, answerVoid}, {sym::collectChangeRects, answerVoid},
    {sym::mouseTrack, answerVoid},
};

// The returned bool tells the caller whether the message was handled here.
bool ActorObject::handleMessage(ScriptCall& call) { return callMethod(kMethods, *this, call); }

bool ActorObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  return readProperty(kProperties, *this, vm, name, out);
}

bool ActorObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  return writeProperty(kProperties, *this, vm, name, value);
}

}  // namespace

// Arguments are ignored, and each call makes a separate actor.
ScriptValue bi_Actor(ScriptCall&) { return makeRef<ActorObject>(); }

}  // namespace ruvi
