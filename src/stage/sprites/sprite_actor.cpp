// Making and releasing actors, and the events and calls that they get.

#include "stage/sprites/sprite_actor.h"

#include "interfaces/host/object_refs.h"
#include "movie/media/plix_asset.h"
#include "movie/member/linked_media.h"
#include "movie/member/residency.h"
#include "movie/modules/call_context.h"
#include "movie/modules/upcalls.h"
#include "platform/input/input_state.h"
#include "registry/registry.h"
#include "stage/sprites/actor_geometry.h"
#include "stage/sprites/sprite_media.h"
#include "stage/upcalls.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

// The events that an actor must ask for.
struct EventGate {
  // Both ends belong to the range, so the enumerators between them must stay together in
  // ActorEvent.
  ActorEvent first;
  ActorEvent last;
  ActorEventCap cap;
  bool withPointer = true;
};

// stage_SendActorEvent takes the first row that holds the event. An event in no row is sent
// without asking the actor's capabilities, so a new kind that actors must ask for needs a row
// here.
constexpr EventGate kGates[] = {
    {ActorEvent::Idle, ActorEvent::Idle, kActorWantsIdle},
    {ActorEvent::MouseDown, ActorEvent::LastPointerButton, kActorWantsPointer},
    {ActorEvent::FocusGained, ActorEvent::FocusLost, kActorWantsFocus},
    {ActorEvent::FrameStart, ActorEvent::FrameStart, kActorWantsFrameStart},
    {ActorEvent::PlayStarted, ActorEvent::PlayStopped, kActorWantsPlayState},
    {ActorEvent::FirstWindow, ActorEvent::LastWindow, kActorWantsWindow, false},
    {ActorEvent::FirstRollover, ActorEvent::LastRollover, kActorWantsRollover},
    {ActorEvent::FirstControl, ActorEvent::LastControl, kActorWantsControl, false},
    {ActorEvent::Extended, ActorEvent::Extended, kActorWantsExtended, false},
};

// The bit of the input's modifiers that each of the actor's four stands for.
constexpr int kModifierSources[] = {0, 4, 3, 2};

bool wants(const SpriteRecord& sprite, ActorEventCap cap) { return (sprite.media.actorCaps & cap) != 0; }
bool has(const SpriteRecord& sprite, uint16_t flag) { return (sprite.media.actorFlags & flag) != 0; }

// Answers whether the flag changed.
bool setFlag(SpriteRecord& sprite, uint16_t flag, bool on) {
  if (has(sprite, flag) == on) return false;
  // The bit is known to differ from what is wanted, so flipping it sets or clears it.
  sprite.media.actorFlags ^= flag;
  return true;
}

template <class Operation, class... Args>
ZunResult callActor(SpriteRecord& sprite, Operation operation, Args&&... args) {
  // The interface is fetched anew for each call, and the temporary reference lasts until the call
  // returns, even if the actor's code makes the sprite let go of it.
  return reg_CallOut(sprite.stage, stage_GetActorInterface(sprite), operation, std::forward<Args>(args)...);
}

void describeInput(ActorEventRecord& record, const EventRecord& source) {
  record.value = source.time;
  record.doubleClick = source.doubleClick || source.type == EventType::DoubleClick;
  for (size_t bit = 0; bit < std::size(kModifierSources); ++bit) {
    // Source modifiers of 20 have bits 2 and 4 set: bit 4 lands in bit 1 and bit 2 in bit 3, which
    // gives 10.
    record.modifiers |= (source.modifiers >> kModifierSources[bit] & 1u) << bit;
  }
  if (record.code == ActorEvent::Extended) {
    record.text = source.text;
    record.composing = source.composing;
  }
  if (record.code != ActorEvent::KeyDown && record.code != ActorEvent::KeyUp) return;
  // For keys the character replaces the data that the caller passed.
  record.data = source.character;
  record.keyByte = source.keyCode;
}

void createActor(StageContext& stage, SpriteRecord& sprite, MemberRecord& member) {
  // The old actor hears its last events and is let go before the new one exists.
  stage_ReleaseActor(sprite);
  Ref<IZunUnknown> made;
  reg_CallOut(&stage, member.data<PlixData>().asset, &IZunMmXAsset::NewSpriteActor, made);
  sprite.media.actor = query<IZunMmXSpriteActor>(made);
  // A module that makes no actor leaves the sprite without one, and the next preparation tries
  // again.
  if (!sprite.media.actor) return;

  Ref<IZunMmSpriteCallback> callback;
  reg_CreateInstance(kSpriteCallbackClassId, callback);
  // Channels count from 1 outside, while channelIndex counts from 0.
  if (const auto ref = query<IZunMmSpriteCallbackRef>(callback)) ref->SetSpriteRef({&stage, sprite.channelIndex + 1});
  callActor(sprite, &IZunMmXSpriteActor::SetCallback, callback.get());
  callActor(sprite, &IZunMmXSpriteActor::SetProp, sym::visible, ScriptValue(!sprite.state.invisible));
  // The capabilities are read last, once the actor has its callback and knows whether it is
  // visible.
  stage_ReadActorCaps(sprite);
}

// A failed read and a value of another type both give nothing, so callers choose their own
// default.
std::optional<int64_t> integerProperty(SpriteRecord& sprite, Symbol name) {
  ScriptValue value;
  const bool read = succeeded(stage_GetSetActorProp(sprite, false, name, value)) && value.isInteger();
  return read ? std::optional(value.integer()) : std::nullopt;
}

bool stage_IsDirectToStage(Symbol name, const ScriptValue& value) {
  return name == sym::directToStage && value.isInteger() && value.integer() != 0;
}

}  // namespace

Ref<IZunMmXSpriteActor> stage_GetActorInterface(const SpriteRecord& sprite) {
  return query<IZunMmXSpriteActor>(sprite.media.actor);
}

bool stage_PrepareActorSprite(StageContext& stage, SpriteRecord& sprite, uint32_t changes) {
  MemberRecord* member = spr_GetMember(stage, sprite);
  if (!member || member->type != MemberType::Plix) return false;
  sprite.drawType = SpriteDrawType::Plix;
  sprite.actorPending = !plr_IsMemberMediaReady(*stage.movie, *member, false);
  // Until the media is ready, an actor the sprite already has is left as it is.
  if (sprite.actorPending) return true;
  const MediaLock lock(&stage, *member);
  if (!lock) return false;

  // A change of member makes a new actor even when the old one still works, since it belongs to
  // the old member.
  if ((changes & kSpriteMember) || !sprite.media.actor) createActor(stage, sprite, *member);
  // Reading the capabilities also drops the stale bit, which is not among those that
  // stage_ReadActorCaps keeps.
  if (has(sprite, kActorCapsStale)) stage_ReadActorCaps(sprite);
  // setFlag stands last so that the flag is set only when the event really goes out. BeginSprite
  // is thus sent once for each actor, and a hidden sprite gets it when it is first prepared
  // visible.
  if (wants(sprite, kActorWantsBeginEnd) && !sprite.state.invisible && setFlag(sprite, kActorHasBegun, true)) {
    stage_CallActorEvent(sprite, ActorEvent::BeginSprite, true, 0);
  }
  spr_ComputeGeometry(sprite, member, false);
  spr_ComputeInk(stage, sprite, true);
  sprite.inkFlags.opaque = false;
  sprite.draw.shown = sprite.draw.prepared = true;
  // spr_Draw hands such a sprite to the view's window sprites and does not draw it into the port.
  sprite.draw.windowDrawn = has(sprite, kActorDrawsInWindow);
  return true;
}

void stage_ReleaseActor(SpriteRecord& sprite) {
  // This reference keeps the actor alive through the events below, and tells afterwards whether
  // the sprite still holds the same one.
  Ref<IZunUnknown> actor = sprite.media.actor;
  if (!actor) return;
  MovieScriptEnv* env = sprite.stage->movie ? sprite.stage->movie->scriptEnv : nullptr;
  bool heldKeyboard = false;
  // Each flag is cleared first, since the event may run a script that releases the sprite again.
  if (wants(sprite, kActorWantsFocus) && setFlag(sprite, kActorHoldsFocus, false)) {
    // Asked before the event, while the sprite still counts as being edited; the edit itself is
    // dropped only after the actor is gone.
    heldKeyboard = env && fld_IsEditingSprite(*env, sprite);
    stage_CallActorEvent(sprite, ActorEvent::FocusLost, true, kActorIsBeingReleased);
  }
  // An actor under the pointer hears it go before the sprite lets it go, and takes back the cursor it showed.
  if (wants(sprite, kActorWantsRollover) && sprite.stage &&
      evt_RolloverChannelOn(*sprite.stage) == sprite.channelIndex + 1) {
    // Clearing the capability keeps a nested release from sending MouseLeave again.
    // stage_CallActorEvent does not look at it, so this one still goes out.
    sprite.media.actorCaps &= ~kActorWantsRollover;
    stage_CallActorEvent(sprite, ActorEvent::MouseLeave, true, 0);
  }
  if (has(sprite, kActorHasBegun) && wants(sprite, kActorWantsBeginEnd)) {
    // kActorHasBegun stays set during the call, because EndSprite reaches a hidden sprite only
    // while it is.
    sprite.media.actorCaps &= ~kActorWantsBeginEnd;
    stage_CallActorEvent(sprite, ActorEvent::EndSprite, true, 0);
  }
  // If an event released or replaced the actor, that work is done and the sprite's present state
  // must not be wiped.
  if (sprite.media.actor != actor) return;
  // The sprite is emptied before the interface is released, so code that runs during the release
  // finds no actor here.
  sprite.media.actor = nullptr;
  sprite.media.actorFlags = 0;
  sprite.media.actorCaps = 0;
  reg_ReleaseMediaInterface(sprite.stage, actor);
  if (heldKeyboard) fld_DropSpriteEdit(*env);
}

void stage_ReadActorCaps(SpriteRecord& sprite) {
  ActorCaps caps;
  // An actor that cannot tell its capabilities is treated as asking for nothing.
  if (failed(callActor(sprite, &IZunMmXSpriteActor::GetCaps, caps))) caps = {};
  // These bits are the stage's own record and outlive a new reading. Flags of 0x6805 with 0x0002
  // reported become 0x4802: focus and begun stay, while the stale bit and the old reported bits
  // go.
  const uint16_t kept = sprite.media.actor ? kActorHoldsFocus | kActorWantsRedraw | kActorHasBegun : 0;
  sprite.media.actorCaps = caps.events;
  sprite.media.actorFlags = (sprite.media.actorFlags & kept) | (caps.spriteFlags & kActorReportedFlags) |
                            (caps.drawsIntoWindow() ? kActorDrawsInWindow : 0);
}

bool stage_CallActorEvent(SpriteRecord& sprite, ActorEvent event, bool withPointer, int64_t data,
                          const EventRecord* source) {
  const bool ends = event == ActorEvent::EndSprite || event == ActorEvent::PlayStopped;
  // A save is to hold what a hidden sprite still edits too.
  const bool reachesHidden = event == ActorEvent::Saving || (ends && has(sprite, kActorHasBegun));
  // A hidden sprite hears only of a save, or of an end to what it has begun.
  if (!sprite.media.actor || (sprite.state.invisible && !reachesHidden)) return false;
  ActorEventRecord record{.code = event, .data = data};
  if (withPointer) {
    // In the coordinates of the window that shows the sprite, wherever the system saw the pointer last.
    const StageView* view = sprite.stage ? sprite.stage->view : nullptr;
    // The actor gets the pointer relative to its own origin: (120, 80) in the window with an
    // origin of (100, 50) is (20, 30).
    record.pointer = ui_GetMouseLoc(view ? view->window : nullptr) - actorOrigin(sprite);
  }
  if (source) describeInput(record, *source);
  bool handled = false;
  // A failed call counts as not handled, whatever the actor wrote.
  return succeeded(callActor(sprite, &IZunMmXSpriteActor::Event, record, actorContext(sprite), handled)) && handled;
}

bool stage_SendActorEvent(StageContext&, SpriteRecord& sprite, ActorEvent event, int64_t data,
                          const EventRecord* source) {
  const auto* gate =
      std::ranges::find_if(kGates, [&](const EventGate& each) { return event >= each.first && event <= each.last; });
  if (gate == std::end(kGates)) return stage_CallActorEvent(sprite, event, true, data, source);
  if (!wants(sprite, gate->cap)) return false;
  // The flag follows the focus, so a second FocusGained, or a FocusLost without focus, changes
  // nothing and is not sent.
  if (gate->cap == kActorWantsFocus && !setFlag(sprite, kActorHoldsFocus, event == ActorEvent::FocusGained))
    return false;
  return stage_CallActorEvent(sprite, event, gate->withPointer, data, source);
}

void stage_SendActorFlagChange(SpriteRecord& sprite, uint32_t changes) {
  // Readiness counts 1 and content 2, so both together send 3; other changes send nothing.
  const int64_t state = (changes & kSpriteReadiness ? 1 : 0) | (changes & kSpriteContent ? 2 : 0);
  if (state != 0 && wants(sprite, kActorWantsWindow))
    stage_CallActorEvent(sprite, ActorEvent::StateChanged, false, state);
}

void stage_SendActivation(SpriteRecord& sprite, bool on) {
  if (wants(sprite, kActorWantsWindow)) stage_CallActorEvent(sprite, ActorEvent::Activation, false, on);
}

bool stage_ActorTakesFocus(const SpriteRecord& sprite, bool* focusOption) {
  // The option is filled in even when the answer is that the actor takes no focus.
  if (focusOption) *focusOption = has(sprite, kActorFocusOption);
  return wants(sprite, kActorWantsFocus);
}

ZunResult stage_GetSetActorProp(SpriteRecord& sprite, bool set, Symbol name, ScriptValue& value) {
  if (!set) return callActor(sprite, &IZunMmXSpriteActor::GetProp, name, value);
  const bool guarded = stage_IsDirectToStage(name, value);
  // Turning on directToStage may make the actor invalidate its sprite from within the call, so the
  // mark stands just for that long.
  if (guarded) sprite.noInvalidate = true;
  const ZunResult result = callActor(sprite, &IZunMmXSpriteActor::SetProp, name, value);
  if (guarded) sprite.noInvalidate = false;
  return result;
}

ZunResult stage_CallActorMethod(SpriteRecord& sprite, ZunMmCallInfo& call) {
  if (!sprite.media.actor) return kErrNoSuchMethod;
  const ZunResult result = callActor(sprite, &IZunMmXSpriteActor::CallFunction, call);
  // An actor that does not support the call looks the same to the caller as a sprite without an
  // actor.
  return result == kErrNotSupported ? kErrNoSuchMethod : result;
}

bool stage_ActorMediaEnded(StageContext&, SpriteRecord& sprite) {
  // An actor that does not report mediaBusy as an integer counts as ended.
  return integerProperty(sprite, sym::mediaBusy).value_or(0) == 0;
}

bool stage_ActorPastCuePoint(StageContext& stage, SpriteRecord& sprite, int cuePoint) {
  if (!sprite.media.actor) return true;
  const ScriptValue args[] = {host_ChannelToValue(stage, sprite.channelIndex + 1), cuePoint};
  ZunMmCallInfo call{.method = sym::isPastCuePoint, .args = args};
  // Only a readable integer 0 means that the cue point is still ahead. A missing actor, a failed
  // call or another type of result counts as past it.
  return failed(stage_CallActorMethod(sprite, call)) || !call.result.isInteger() || call.result.integer() != 0;
}

bool stage_ActorIsScrollBarOf(StageContext&, SpriteRecord& sprite, int64_t control) {
  // An empty optional equals no number, so an actor without the property never matches.
  return integerProperty(sprite, sym::imlScrollBar) == control;
}

void stage_SetModuleTempo(StageContext& stage, int scale) {
  // The scale divides below, so zero must stop here.
  if (scale <= 0) return;
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) {
    // The factor is the inverse of the speed: twice kNormalSpeed gives 0.5. The cast keeps the
    // fraction, and each sprite gets a fresh value because the call takes it by reference.
    ScriptValue factor = static_cast<double>(kNormalSpeed) / scale;
    if (sprite.drawType == SpriteDrawType::Plix) stage_GetSetActorProp(sprite, true, sym::tempoScaleFactor, factor);
  });
}

}  // namespace ruvi
