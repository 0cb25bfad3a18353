/*
 * Gives scripts a sprite value that holds a channel number and looks up the rest on the script's
 * current stage at each use. Properties are sought in a table here and then through
 * scr_SpriteProp; methods in a second table and then through scr_SpriteMethod. Answering false
 * means that the name is unknown, whereas a failed access raises its error in the VmContext and
 * still counts as handled. A `tell` block on a sprite with a nested stage switches the interpreter
 * to that stage's script environment, and ending the block switches it back.
 */
#include "player/sprites/sprite_object.h"

#include <optional>

#include "movie/cast/cast_table.h"
#include "movie/records/movie_record.h"
#include "platform/base/scoped_value.h"
#include "player/members/member_lookup.h"
#include "player/members/member_object.h"
#include "player/objects/context_proxy.h"
#include "player/objects/numbered_object.h"
#include "player/objects/top_level.h"
#include "player/properties/channel_settings.h"
#include "player/sprites/channel_cursors.h"
#include "player/sprites/instance_lists.h"
#include "player/sprites/script_sprite_props.h"
#include "player/sprites/script_stage.h"
#include "player/sprites/sprite_messages.h"
#include "player/sprites/sprite_props.h"
#include "script/collections/list.h"
#include "script/core/conversions.h"
#include "script/interpreter/run.h"
#include "script/modules/module_value.h"
#include "script/upcalls.h"
#include "script/values/rect_point.h"
#include "stage/members/nested_media.h"

namespace ruvi {
namespace {

constexpr ScriptError kBadCursor{64};

using Stored = SpritePropCode;

// A channel of the stage that a script addresses.
struct Sprite {
  MovieScriptEnv& env;
  int channel;

  StageContext& stage() const { return env.stage(); }
};

ScriptValue getMember(VmContext&, Sprite& s) {
  return obj_NewMemberObject(spriteProp<MovieMemberRef>(s.stage(), s.channel, Stored::StoredMember));
}

// A string is taken as a member name even when it consists of digits, because it is tested before
// the integer conversion. An unknown name or unsuitable value raises an error and leaves the
// sprite as it was.
void setMember(VmContext& vm, Sprite& s, const ScriptValue& value) {
  MovieMemberRef ref;
  if (value.isString()) {
    ref = plr_FindMemberByName(vm, value.text());
    if (ref == kMemberNotFound) return zvq_SetError(vm, ScriptError::NoSuchMember, value);
  } else if (const auto number = val_ToInteger(vm, value)) {
    ref = plr_IntToMemberRef(vm, static_cast<int32_t>(*number));
  } else {
    return zvq_SetError(vm, ScriptError::MemberExpected, value);
  }
  // The reference is converted against the script's own movie before the sprite stores it.
  plr_SetSpriteProp(s.stage(), s.channel, Stored::Member, plr_CastLibPosToId(*s.env.movie, ref));
}

template <Stored code>
ScriptValue getRect(VmContext& vm, Sprite& s) {
  return val_NewRect(vm, ScriptRect::from(spriteProp<GfxRect>(s.stage(), s.channel, code)));
}

void setRect(VmContext& vm, Sprite& s, const ScriptValue& value) {
  // A value that does not convert to a rect changes nothing.
  if (const auto rect = val_ToRect(vm, value)) plr_SetSpriteProp(s.stage(), s.channel, Stored::Rect, rect->narrowed());
}

void setLoc(VmContext& vm, Sprite& s, const ScriptValue& value) {
  if (const auto loc = val_ToPoint(vm, value)) scr_SetSpriteLoc(s.env, s.channel, *loc);
}

void setName(VmContext& vm, Sprite& s, const ScriptValue& value) {
  // The type is checked first, so AccessNotSupported is raised only for a string that the span
  // would not take as its name.
  if (val_CheckString(vm, value) && !scr_SetSpriteSpanName(s.env, s.channel, value.text()))
    zvq_SetError(vm, ScriptError::AccessNotSupported, value);
}

// Answers a number, or a list of one or two member numbers, all of which setCursorFromValue
// accepts. A cursor that was set from a member object therefore reads back as a list of one.
ScriptValue getCursor(VmContext& vm, Sprite& s) {
  const ChannelScripts* entry = channelScriptsOf(s.stage(), s.channel);
  if (!entry) return 0;
  const ChannelCursor& cursor = entry->cursor;
  if (cursor.member.isNull()) return cursor.number;
  std::vector<ScriptValue> members = {plr_MemberRefToInt(cursor.member)};
  if (!cursor.mask.isNull()) members.emplace_back(plr_MemberRefToInt(cursor.mask));
  return val_NewList(vm, std::move(members));
}

void setInstances(VmContext& vm, Sprite& s, const ScriptValue& value) {
  const ListObject* list = val_AsList(value);
  // Geometry values also pass val_AsList, so they have to be refused separately.
  if (!list || list->isGeometry()) return zvq_SetError(vm, ScriptError::ListExpected, value);
  scr_SetScriptInstanceList(s.env, s.channel, value);
}

ScriptValue getFilters(VmContext&, Sprite& s) {
  const auto list = spriteProp<ScriptValue>(s.stage(), s.channel, Stored::FilterList);
  return list.isObject() ? list : kVoid;
}

// Rows without a setter are read-only. These rows come before scr_SpriteProp, which sees only the
// names that are not listed here.
constexpr PropertyRow<Sprite> kProperties[] = {
    {sym::member, &getMember, &setMember},
    {sym::loc, [](VmContext& vm, Sprite& s) { return val_NewPoint(vm, scr_GetSpriteLoc(s.env, s.channel)); }, &setLoc},
    {sym::rect, &getRect<Stored::Rect>, &setRect},
    {sym::spriteNum, [](VmContext&, Sprite& s) -> ScriptValue { return s.channel; }},
    {sym::name, [](VmContext&, Sprite& s) -> ScriptValue { return scr_GetSpriteSpanName(s.env, s.channel); }, &setName},
    {sym::cursor, &getCursor,
     [](VmContext& vm, Sprite& s, const ScriptValue& value) { setCursorFromValue(vm, s.channel, value); }},
    {sym::scriptInstanceList, [](VmContext&, Sprite& s) { return scr_GetScriptInstanceList(s.env, s.channel); },
     &setInstances},
    {sym::filterList, &getFilters},
    {sym::filterRect, &getRect<Stored::FilterRect>},
};

// Inside `tell sprite n`, scripts address the stage of that film loop or movie.
class NestedTell {
 public:
  // The order of the fields matters, as they are initialised in it: outer_ saves the link before
  // enter replaces it, and movie_ is set before shown_ redirects that movie's stage. Destruction
  // runs the other way, so the movie is still held when its stage pointer is put back.
  NestedTell(VmContext& vm, StageContext& nested, const MemberRecord* member)
      : vm_(vm),
        outer_(vm.link),
        movie_(linkedMovieOf(member)),
        shown_(pointAt(movie_, nested)),
        scope_(*nested.movie->scriptEnv, nested) {
    enter(nested.movie->scriptEnv->link);
  }
  NestedTell(const NestedTell&) = delete;
  NestedTell& operator=(const NestedTell&) = delete;
  // Only the link is restored here; tellEnd recomputes the channel count afterwards.
  ~NestedTell() { vm_.link = outer_; }

 private:
  // Null when the member has no nested media or its media has no linked movie. The stage pointer
  // is then left alone.
  static std::shared_ptr<MovieRecord> linkedMovieOf(const MemberRecord* member) {
    const auto* media = member ? member->findData<NestedMediaData>() : nullptr;
    return media ? media->linkedMovie : nullptr;
  }

  // A linked movie is played by the sprite's stage, as while that stage steps it: what the script changes there, a
  // member's pixels among them, is redrawn in the sprite.
  static std::optional<ScopedValue<StageContext*>> pointAt(const std::shared_ptr<MovieRecord>& movie,
                                                           StageContext& nested) {
    if (!movie) return std::nullopt;
    return std::optional<ScopedValue<StageContext*>>(std::in_place, movie->stage, &nested);
  }

  void enter(ScriptEnvLink& link) {
    // The link has to change first, because the channel count is worked out from the VmContext and
    // must be that of the nested stage.
    vm_.link = &link;
    vm_.channelCount = plr_ChannelCount(vm_);
  }

  VmContext& vm_;
  ScriptEnvLink* const outer_;
  const std::shared_ptr<MovieRecord> movie_;  // the block may unload its member
  const std::optional<ScopedValue<StageContext*>> shown_;
  const StageScope scope_;
};

class SpriteObject final : public NumberedObject<SpriteObject, sym::sprite, kSpriteTextFormat> {
 public:
  using NumberedObject::NumberedObject;

  bool handleMessage(ScriptCall& call) override;

  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    // The sprite's own properties win; the movie names are tried only when it has none of that
    // name. They answer a proxy made from this sprite and the top-level movie object.
    if (obj_SpriteProperty(vm, number, false, name, out)) return true;
    if (!namesMovie(name)) return false;
    out = obj_NewContextProxy(vm, *this, topLevelObject(vm, sym::_movie));
    return true;
  }

  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override {
    // obj_SpriteProperty takes one value for both directions and needs it writable, so the
    // caller's constant value is copied.
    ScriptValue written = value;
    if (obj_SpriteProperty(vm, number, true, name, written)) return true;
    if (namesMovie(name)) zvq_SetError(vm, ScriptError::CannotSetProperty, name);
    // True for the movie names although the write failed: the property exists, and the error just
    // raised tells why it was refused.
    return namesMovie(name);
  }

  // Null means that there is no nested stage to enter: no such sprite, no nested media, a stage
  // that is not playable or a movie without a script environment. Otherwise the caller owns the
  // token and must hand it to tellEnd, or the link stays on the nested stage.
  void* tellBegin(VmContext& vm) override {
    const SpriteRecord* sprite = scriptStage(vm) ? spriteOf(*scriptStage(vm), number) : nullptr;
    StageContext* nested = sprite ? sprite->media.nested.get() : nullptr;
    if (!nested || !nested->isPlayable() || !nested->movie->scriptEnv) return nullptr;
    return new NestedTell(vm, *nested, sprite->member);
  }

  void tellEnd(VmContext& vm, void* token) override {
    // Deleting the token restores the outer link, so the count below is the outer stage's again. A
    // null token is harmless here.
    delete static_cast<NestedTell*>(token);
    vm.channelCount = plr_ChannelCount(vm);
  }

  bool tellMessage(ScriptCall& call) override { return zvq_CallBySymbolNoObject(call); }

 private:
  static bool namesMovie(Symbol name) { return name == sym::movie || name == sym::_movie; }
};

// The test is a template argument so that both methods fit the plain function pointers of
// kMethods. Argument 1 is the sprite itself and argument 2 the other one; if that is no integer,
// the call fails and the test does not run.
template <bool (*test)(MovieScriptEnv&, int, int)>
ScriptValue testAgainst(SpriteObject& self, ScriptCall& call) {
  const auto other = static_cast<int>(call.integer(2));
  return !call.failed() && test(*envOf(call.vm), self.number, other);
}

ScriptValue spriteOfName(VmContext& vm, std::string_view name) {
  // In movies old enough for the fallback in scr_FindChannelByName, an unknown name gives sprite 1
  // and not void.
  const int channel = scriptStage(vm) ? scr_FindChannelByName(*envOf(vm), name, NameOf::Sprite) : 0;
  return channel > 0 ? obj_NewSpriteObject(channel) : kVoid;
}

ScriptValue getAt(SpriteObject& self, ScriptCall& call) {
  // Only the accessor object can be indexed, with exactly one index besides itself; an ordinary
  // sprite declines.
  if (self.number != kAccessorNumber || call.count() != 2) return call.decline();
  if (call[2].isString()) return spriteOfName(call.vm, call[2].text());
  // A value that is no integer counts as 0 and, like negative numbers, answers void. There is no
  // upper limit here: a channel beyond the last gives an object whose properties are then not
  // found.
  const int64_t channel = val_ToInteger(call.vm, call[2]).value_or(0);
  return channel > 0 ? obj_NewSpriteObject(static_cast<int>(channel)) : kVoid;
}

// The actor of a module's sprite may have a value with chunks and elements of its own.
ScriptValue sendToActorValue(SpriteObject& self, ScriptCall& call) {
  const SpriteRecord* sprite = spriteOf(*scriptStage(call.vm), self.number);
  const auto value = sprite ? query<IZunMmPropertyAccess>(sprite->media.actor) : nullptr;
  if (!value) return call.decline();
  const Symbol asked = call.message;
  // The actor's value is asked under the longer names: prepend goes out as setContentsBefore and
  // append as setContentsAfter.
  if (asked == sym::prepend) call.message = sym::setContentsBefore;
  if (asked == sym::append) call.message = sym::setContentsAfter;
  const bool handled = val_SendToModuleObject(call, value);
  // Restored whether or not the value took it, since handleMessage builds its module call and its
  // error from call.message when this method declines.
  call.message = asked;
  return handled ? call.result : call.decline();
}

constexpr MethodRow<SpriteObject> kMethods[] = {
    {sym::ilk, &ilkMethod<SpriteObject>},
    {sym::within, &testAgainst<scr_SpriteWithin>},
    {sym::intersects, &testAgainst<scr_SpritesIntersect>},
    {sym::getAt, &getAt},
    {sym::setScriptList, [](SpriteObject& self, ScriptCall& call) { return vm_SetScriptList(call, self.number); }},
    {sym::setContents, &sendToActorValue},
    {sym::setContentsBefore, &sendToActorValue},
    {sym::setContentsAfter, &sendToActorValue},
    {sym::prepend, &sendToActorValue},
    {sym::append, &sendToActorValue},
    {sym::getPropRef, &sendToActorValue},
    {sym::getProp, &sendToActorValue},
    {sym::setProp, &sendToActorValue},
    {sym::count, &sendToActorValue},
};

bool SpriteObject::handleMessage(ScriptCall& call) {
  // The methods below dereference the stage and environment without a check of their own and rely
  // on this one.
  if (!scriptStage(call.vm)) return false;
  if (callMethod(kMethods, *this, call)) return true;
  ZunMmCallInfo method = moduleCallOf(call);
  const ZunResult result = scr_SpriteMethod(call.vm, number, method);
  // Only this result passes the message on. Other failures raise an error and still answer, so the
  // message counts as handled.
  if (result == kErrNoSuchMethod) return false;
  if (failed(result)) {
    zvq_SetErrorFromModuleResult(call.vm, result, call.message);
    // The sprite's module may name what it refused, in its own words.
    if (!method.failure.empty()) zvq_SetErrorText(call.vm, std::move(method.failure));
  }
  return call.answer(std::move(method.result));
}

}  // namespace

ScriptValue obj_NewSpriteObject(int channel) { return makeRef<SpriteObject>(static_cast<int16_t>(channel)); }

std::optional<int16_t> obj_SpriteNumFromValue(const ScriptValue& value) { return SpriteObject::numberOf(value); }

ScriptValue bi_Sprite(ScriptCall& call) {
  if (call[1].isString()) {
    const ScriptValue sprite = spriteOfName(call.vm, call[1].text());
    // An unknown name gives void under the current execution style and sprite 1 under the older
    // one.
    return sprite.isObject() || hasCurrentExecutionStyle(call.vm) ? sprite : obj_NewSpriteObject(1);
  }
  const auto channel = static_cast<int>(call.integer(1));
  return call.failed() ? ScriptValue() : obj_NewSpriteObject(channel);
}

bool obj_SpriteProperty(VmContext& vm, int channel, bool isSet, Symbol name, ScriptValue& value) {
  // A sprite beyond the channels has no properties, read or written; channel 0, the frame script's, has only the
  // frames of the script's span.
  if (!scriptStage(vm) || channel < 0 || channel > plr_ChannelCount(vm)) return false;
  if (channel > 0) {
    Sprite sprite{*envOf(vm), channel};
    if (isSet ? writeProperty(kProperties, sprite, vm, name, value, ReadOnly::Refused)
              : readProperty(kProperties, sprite, vm, name, value)) {
      return true;
    }
  }
  const ZunResult result = scr_SpriteProp(vm, channel, isSet, name, value);
  if (result == kErrNoSuchProperty) return false;
  // An error already raised in the VmContext is more precise and is kept. Otherwise a read-only
  // property is reported by its name, and other failures by the value.
  if (failed(result) && !vm.failed()) raiseModuleFailure(vm, result, result == kErrReadOnlyProperty ? name : value);
  return true;
}

void setCursorFromValue(VmContext& vm, int channel, const ScriptValue& value) {
  // The cursor is put together here first, so a bad value or failed parse leaves the channel's
  // cursor unchanged.
  ChannelCursor cursor;
  const auto memberOf = [&vm](const ScriptValue& element) {
    MovieMemberRef ref;
    val_ParseMemberRef(vm, element, ref);
    plr_DefaultCastLib(vm, ref);
    return ref;
  };
  const ListObject* list = val_AsList(value);
  // Lists of one or two elements are a member and an optional mask; an empty list or one of three
  // raises the error. An integer by itself is a cursor number, but the same integer inside a list
  // is read as a member reference.
  if (const auto member = obj_IsMemberObject(value)) {
    cursor.member = *member;
  } else if (value.isInteger()) {
    cursor.number = static_cast<int32_t>(value.integer());
  } else if (list && (val_ListCount(*list) == 1 || val_ListCount(*list) == 2)) {
    cursor.member = memberOf(val_ListGetAt(*list, 0));
    if (val_ListCount(*list) == 2) cursor.mask = memberOf(val_ListGetAt(*list, 1));
  } else {
    return zvq_SetError(vm, kBadCursor, value);
  }
  if (!vm.failed()) plr_SetChannelCursor(vm, channel, cursor);
}

}  // namespace ruvi
