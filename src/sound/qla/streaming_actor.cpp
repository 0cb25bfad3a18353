/*
 * Carries a sprite's events to its streaming member and answers script questions about the sound.
 * An actor is created without a member and gets one through Notify; until then property reads and
 * method calls fail with kErrNoOwner, and events start or stop nothing. Begin and play events
 * become the member's play code, end and stop events its stop code. Cue point answers come
 * straight from the sound channel, and only while the member is playing or paused.
 */
#include "sound/qla/streaming_actor.h"

#include "interfaces/host/callbacks.h"
#include "interfaces/kit/default_actor.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/kit/vocabulary.h"
#include "sound/qla/streaming_member.h"
#include "sound/sound_channels.h"

namespace ruvi::qla {

namespace {

constexpr ZunResult kErrNoOwner = 0x80040004;
constexpr ZunResult kErrCueArgumentCount = 0x800407e2;
constexpr size_t kCueNameLimit = 31;
// The member's source file defines 14 and 15 again for itself, so a change here must be made there
// too.
constexpr int32_t kNotifyPlay = 14;
constexpr int32_t kNotifyStop = 15;
constexpr int32_t kNotifyOwner = 1;
// Pointer, play state, and the sprite's begin and end.
constexpr uint32_t kActorEvents = kActorWantsPointer | kActorWantsPlayState | kActorWantsBeginEnd;

// Made by the registry for each sprite of a member, which then introduces itself.
class CQlaActor final : public Component<DefaultActor>, public ModuleServices {
 public:
  explicit CQlaActor(IZunCallback& callback) : ModuleServices(callback) {}

  ZunResult Notify(int32_t code, void* data) override {
    // The pointer must be cast back to the exact type that newStreamingActor passed in before
    // dynamic_cast can look for the member.
    if (code == kNotifyOwner && data) owner_ = dynamic_cast<CQlaAsset*>(static_cast<IZunMmXAsset*>(data));
    return kOk;
  }

  ZunResult SetCallback(IZunMmSpriteCallback* callback) override {
    DefaultActor::SetCallback(callback);
    if (const auto sprite = query<IZunVtSpriteCallback>(callback)) spriteChannel_ = int16_t(sprite->GetSpriteChannel());
    return kOk;
  }

  ZunResult GetCaps(ActorCaps& caps) override {
    caps = {kActorEvents, kActorIsStatic, ActorDrawMode::Unset, ActorDrawMode::Offscreen};
    return kOk;
  }

  ZunResult GetProp(Symbol name, ScriptValue& value) override {
    if (!owner_) return kErrNoOwner;
    return getNamed<kProperties>(*this, name, value);
  }

  ZunResult SetProp(Symbol, const ScriptValue&) override { return kErrNoSuchProperty; }

  ZunResult CallFunction(ZunMmCallInfo& call) override {
    if (!owner_) return kErrNoOwner;
    if (call.method != symbolFor("isPastCuePoint")) return kErrNoSuchMethod;
    if (call.args.size() != 2) return kErrCueArgumentCount;
    return isPastCuePoint(call.args[1], call.result);
  }

  ZunResult Event(const ActorEventRecord& event, const ActorContext& context, bool& handled) override {
    switch (event.code) {
      // When the movie is not playing, `handled` is left as the caller set it.
      case ActorEvent::BeginSprite:
        if (context.moviePlaying) return startOrNot(context, handled);
        return kOk;
      case ActorEvent::PlayStarted: return startOrNot(context, handled);
      case ActorEvent::MouseDown:
      case ActorEvent::MouseUp:
      case ActorEvent::MouseUpOutside: handled = true; return kOk;
      case ActorEvent::EndSprite:
      case ActorEvent::PlayStopped: handled = true; return owner_ ? owner_->Notify(kNotifyStop, nullptr) : kOk;
      default: handled = false; return kOk;
    }
  }

 private:
  // The event counts as handled even when nothing starts. The member reads the sprite number
  // during the call and keeps no pointer to it.
  ZunResult startOrNot(const ActorContext& context, bool& handled) {
    handled = true;
    if (context.inPlayer && owner_) return owner_->Notify(kNotifyPlay, &spriteChannel_);
    return kOk;
  }

  // Needs owner_ to be set; GetProp and CallFunction check that before any caller gets here.
  bool ownerSounds() const { return owner_->state() == MemberState::Playing || owner_->state() == MemberState::Paused; }

  ZunResult getCurrentTime(ScriptValue& value) { return owner_->GetProp(symbolFor("currentTime"), value); }

  // Busy also covers a member that is ready or paused, not just one that is loading or playing.
  ZunResult getMediaBusy(ScriptValue& value) {
    const MemberState state = owner_->state();
    value = state != MemberState::Closed && state != MemberState::Finished && state != MemberState::Error;
    return kOk;
  }

  // The channel's own answer: the cue points that it was given and its play position. No text is evaluated.
  ZunResult getMostRecentCuePoint(ScriptValue& value) {
    value = ownerSounds() ? int64_t(snd_GetMostRecentCuePoint(owner_->channel() - 1)) : 0;
    return kOk;
  }

  ZunResult isPastCuePoint(const ScriptValue& cue, ScriptValue& result) {
    // This comes before the cue is examined, so a cue of the wrong type gives 0, not an error,
    // while nothing sounds.
    if (!ownerSounds()) return result = 0, kOk;
    const int channel = owner_->channel() - 1;
    if (cue.isString()) {
      std::string name;
      utils().ValueToString(cue, name);
      if (name.size() > kCueNameLimit) name.resize(kCueNameLimit);
      if (name.empty()) return kErrStringExpected;
      // The complement turns the zero-based channel into the negated one-based number: member
      // channel 3 gives 2 here, and ~2 is -3.
      result = int64_t(snd_IsPastCuePoint(nullptr, ~channel, 0, name, true));
      return kOk;
    }
    if (cue.isInteger()) {
      int64_t number = 0;
      utils().ValueToInteger(cue, number);
      // The range test keeps the cast from wrapping: 4294967297 would otherwise ask about cue 1.
      result = number >= 1 && number <= UINT32_MAX &&
               snd_IsPastCuePoint(nullptr, ~channel, uint32_t(number), {}, false) != 0;
      return kOk;
    }
    return kErrOutOfRange;
  }

  static constexpr NamedProperty<CQlaActor> kProperties[] = {
      {"currentTime", &CQlaActor::getCurrentTime},
      {"mediaBusy", &CQlaActor::getMediaBusy},
      {"mostRecentCuePoint", &CQlaActor::getMostRecentCuePoint},
  };

  Ref<CQlaAsset> owner_;
  // While this is 0, the member plays without a sprite value attached.
  int16_t spriteChannel_ = 0;
};

}  // namespace

ZunResult createStreamingActor(IZunCallback& callback, Ref<IZunUnknown>& actor) {
  return createObject<CQlaActor>(callback, actor);
}

ZunResult newStreamingActor(IZunCallback& callback, CQlaAsset& member, Ref<IZunUnknown>& actor) {
  Ref<IZunMmXSpriteActor> made;
  if (const ZunResult result = callback.CreateInstance(kActorClassId, made); failed(result)) return result;
  // Convert to the interface before the pointer becomes void*, as Notify casts back from that
  // type.
  made->Notify(kNotifyOwner, static_cast<IZunMmXAsset*>(&member));
  actor = query<IZunUnknown>(*made);
  return kOk;
}

}  // namespace ruvi::qla
