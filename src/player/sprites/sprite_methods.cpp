// The methods that a sprite has through its member, and those of its behaviours.
#include "movie/records/entry_scope.h"
#include "player/members/member_props.h"
#include "player/members/member_text.h"
#include "player/properties/script_sounds.h"
#include "player/records/script_env.h"
#include "player/sprites/script_stage.h"
#include "player/sprites/sprite_messages.h"
#include "player/sprites/sprite_props.h"
#include "script/chunks/chunk_edit.h"
#include "script/core/vocabulary.h"
#include "script/modules/module_value.h"
#include "script/values/rect_point.h"
#include "stage/sprites/sprite_actor.h"

namespace ruvi {
namespace {

// What one method call works with, held by reference for the length of that call. The member is
// null for a sprite without one, and call.args[0] is the sprite, so a method's own argument is
// args[1].
struct Method {
  VmContext& vm;
  StageContext& stage;
  int channel;
  MemberRecord* member;
  ZunMmCallInfo& call;

  ZunResult answer(ScriptValue result) const {
    call.result = std::move(result);
    return kOk;
  }

  // The one argument besides the sprite.
  ZunResult readPoint(GfxPoint& point) const {
    if (call.args.size() < 2) return kErrArgumentCount + 2;
    const auto given = val_ToPoint(vm, call.args[1]);
    // The point is written only after a successful conversion; callers must check the result
    // before they use it.
    if (given) point = given->narrowed();
    return given ? kOk : val_ErrorAndResult(vm, kErrPointExpected, call.args[1]);
  }
};

// Maps between the member's rectangle and the sprite's quad on the stage. With a member rect of
// (0, 0, 100, 50) and an upright quad from (20, 30) to (220, 130), the member point (10, 10)
// becomes (40, 50) on the stage.
ZunResult mapPoint(const Method& m, bool toStage) {
  GfxPoint point;
  if (const ZunResult result = m.readPoint(point); failed(result)) return result;
  const GfxRect rect = m.member ? getMemberProp(m.vm, m.member->ref, MemberPropertyCode::Rect).rect : GfxRect{};
  const auto quad = spriteProp<GfxQuad>(m.stage, m.channel, SpritePropCode::Quad);
  // The point must lie in the shape it is mapped from. An empty rect, which a missing member also
  // gives, is turned away before any mapping, since it has no extent to scale by.
  if (rect.empty() || !(toStage ? rect.contains(point) : geo_PointInQuad(quad, point))) return m.answer(kVoid);
  point = toStage ? geo_MapPointRectToQuad(rect, quad, point) : geo_MapPointQuadToRect(quad, rect, point);
  return m.answer(val_NewPoint(m.vm, ScriptPoint::from(point)));
}

struct ChunkMethod {
  Symbol name;
  ChunkKind kind;
};

constexpr ChunkMethod kChunkMethods[] = {
    {sym::pointToChar, ChunkKind::Char}, {sym::pointToWord, ChunkKind::Word},      {sym::pointToItem, ChunkKind::Item},
    {sym::pointToLine, ChunkKind::Line}, {sym::pointToParagraph, ChunkKind::Line},
};

// Finds the number of the chunk under a stage point: it gets the character there, cuts the field's
// text at that character and counts the chunks in what is left. A point outside the sprite's rect
// answers -1.
ZunResult fieldMethod(const Method& m) {
  const auto* row = findRow(kChunkMethods, m.call.method);
  if (!row) return kErrNoSuchMethod;
  GfxPoint point;
  if (const ZunResult result = m.readPoint(point); failed(result)) return result;
  const auto rect = spriteProp<GfxRect>(m.stage, m.channel, SpritePropCode::Rect);
  if (!rect.contains(point)) return m.answer(-1);
  // Asked of the sprite's own stage, whose scale the text is drawn at, also in a movie that plays in a sprite.
  const MovieScriptEnv* env = envOf(m.vm);
  MemberPropertyValue at{.point = point - rect.topLeft()};
  if (!env || !plr_GetMemberProp(*env->movieContext, &m.stage, m.member->ref, MemberPropertyCode::CharAtPoint, at)) {
    // Drops the point and anything else that the failed lookup left in the value.
    at = {};
  }
  const int32_t end = at.integer;
  // The chunk of a character is the last one of the text up to it; a delimiter belongs to the chunk that it ends.
  const ScriptValue text = plr_FieldText(m.vm, m.member->ref).value_or("");
  ChunkedText head = chunkedText(m.vm, text);
  // In "ab,cd" the character c is number 4: without its last character the head is "ab,", which
  // ends in item 2. For the comma, number 3, the head is "ab", still item 1. Characters and words
  // keep the character itself in the head.
  const bool delimited = row->kind == ChunkKind::Item || row->kind == ChunkKind::Line;
  // The clamp matters for end 0, where a delimited kind would give -1, which as a length would
  // take the whole text.
  head.bytes = head.bytes.substr(0, std::max(delimited ? end - 1 : end, 0));
  // An empty head has no chunk to count, yet the point still belongs to the first.
  return m.answer(std::max<int64_t>(chunk_Count(row->kind, head), 1));
}

ZunResult plr_CallSpriteActor(const Method& m) {
  // The module is brought up to date before the sprite's record and draw type are examined.
  plr_CatchUpSpriteModule(m.stage, m.channel);
  SpriteRecord* sprite = spriteOf(m.stage, m.channel);
  if (!sprite || sprite->drawType != SpriteDrawType::Plix) return kErrNoSuchMethod;
  const EntryScope scope(m.stage);
  const ZunResult result = stage_CallActorMethod(*sprite, m.call);
  // Translated because only kErrNoSuchMethod lets scr_SpriteMethod go on to the behaviours.
  return result == kErrNotSupported ? kErrNoSuchMethod : result;
}

// Videos do not play here, so they have no tracks to tell of.
constexpr Symbol kTrackMethods[] = {
    sym::trackCount,          sym::trackType,
    sym::trackStartTime,      sym::trackStopTime,
    sym::trackEnabled,        sym::setTrackEnabled,
    sym::trackNextSampleTime, sym::trackPreviousSampleTime,
    sym::trackNextKeyTime,    sym::trackPreviousKeyTime,
    sym::trackText,
};

ZunResult videoMethod(const Method& m) {
  if (std::ranges::count(kTrackMethods, m.call.method) > 0) return m.answer(0);
  if (m.call.method != sym::isPastCuePoint) return kErrNoSuchMethod;
  if (m.call.args.size() != 2) return kErrArgumentCount + 2;
  return m.answer(vm_IsPastCuePoint(*envOf(m.vm), m.channel, m.call.args[1]));
}

ZunResult memberMethod(const Method& m) {
  if (m.call.method == sym::mapMemberToStage) return mapPoint(m, true);
  if (m.call.method == sym::mapStageToMember) return mapPoint(m, false);
  // The cases below may use m.member freely, as a null member is treated as Empty and ends in the
  // default. The two mapping methods above run before this and handle null themselves.
  switch (m.member ? m.member->type : MemberType::Empty) {
    case MemberType::Field: return fieldMethod(m);
    case MemberType::Plix: return plr_CallSpriteActor(m);
    case MemberType::DigitalVideo: return videoMethod(m);
    default: return kErrNoSuchMethod;
  }
}

// An error in a handler ends the caller too.
ZunResult behaviourMethod(const Method& m) {
  const ChannelScripts* entry = channelScriptsOf(m.stage, m.channel);
  const NestingGuard guard(m.vm);
  if (!entry || !guard || m.call.args.empty()) return kErrNoSuchMethod;
  MovieScriptEnv& env = *envOf(m.vm);
  // A copy, because the first argument is replaced by each instance in turn while the caller's
  // arguments stay as they were.
  std::vector<ScriptValue> arguments(m.call.args.begin(), m.call.args.end());
  const bool handled = offerToInstances(env, entry->instances, m.channel, [&](ValueObject& instance) {
    arguments.front() = &instance;
    ScriptValue result;
    const bool taken = zvq_SendNested(m.vm, instance, m.call.method, arguments, &result);
    if (taken && !result.isNone()) m.call.result = std::move(result);
    // A failure stops the remaining instances and counts as taken. The method then answers kOk,
    // and the error travels in the VmContext instead of being hidden by kErrNoSuchMethod.
    env.stopEvent |= m.vm.failed();
    return taken || m.vm.failed();
  });
  return handled ? kOk : kErrNoSuchMethod;
}

}  // namespace

ZunResult scr_SpriteMethod(VmContext& vm, int channel, ZunMmCallInfo& call) {
  const Ref<StageContext> stage(scriptStage(vm));
  if (!stage || !spriteOf(*stage, channel)) return kErrNoSuchMethod;
  const Method method{vm, *stage, channel, plr_GetChannelMember(*stage, channel), call};
  const ZunResult result = memberMethod(method);
  // Any other error from the member's method, such as a wrong argument count, is final and the
  // behaviours are not asked.
  return result == kErrNoSuchMethod ? behaviourMethod(method) : result;
}

}  // namespace ruvi
