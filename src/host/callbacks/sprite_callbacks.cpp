// An actor's way to its own sprite, and the two objects through which modules ask for redrawing.

#include "host/cast/member_keys.h"
#include "host/movie/movie_object.h"
#include "host/support/host_classes.h"
#include "interfaces/host/callbacks.h"
#include "movie/media/plix_asset.h"
#include "movie/modules/call_context.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "player/sound/movie_sounds.h"
#include "player/sprites/sprite_props.h"
#include "registry/module.h"
#include "stage/sprites/sprite_actor.h"
#include "stage/sprites/sprite_media.h"

namespace ruvi {
namespace {

// Holds a stage and a channel, not a sprite: the record is looked up afresh in each call that goes
// through `enter`, so the object follows whatever the channel holds at that moment.
class SpriteCallbackObject final : public HostComponent<IZunMmSpriteCallback, IZunMmSpriteCallbackRef,
                                                        IZunVtSpriteCallback, IZunMmCuePointCallback> {
 public:
  SpriteKey GetSpriteRef() override { return {stage_.get(), channel_}; }
  void SetSpriteRef(const SpriteKey& key) override {
    stage_ = key.stage;
    channel_ = key.channel;
  }

  ZunResult InvalidateSprite() override {
    return enter([&](SpriteRecord& sprite) {
      if (sprite.drawType != SpriteDrawType::Plix) return kOk;
      // At the start of a frame the rectangle is invalidated at once and a pending wish for
      // redrawing is dropped, as it has just been met. In any other state the wish is left as a
      // flag on the sprite. The host's callback, if set, is told in both cases.
      if (sprite.stage->state == CycleState::FrameStart) {
        host_InvalidateSpriteRect(sprite.rect, sprite);
        sprite.media.actorFlags &= ~kActorWantsRedraw;
      } else {
        sprite.media.actorFlags |= kActorWantsRedraw;
      }
      if (const auto& told = hostCallbacksOf(*sprite.stage->player).spriteInvalidated) {
        told(*sprite.stage->movie->context, channel_, sprite.rect);
      }
      return kOk;
    });
  }
  ZunResult ForceRedraw() override {
    return enter([](SpriteRecord& sprite) {
      const MemberRecord* member = spr_GetMember(*sprite.stage, sprite);
      if (sprite.drawType != SpriteDrawType::Plix || !member) return kOk;
      // The stale flag is set on this sprite alone, while the redraw that follows is asked for by
      // member and so concerns other sprites that show it too.
      sprite.media.actorFlags |= kActorCapsStale;
      spr_RedrawMemberSprites(*sprite.stage, member->ref, kSpriteAnything);
      return kOk;
    });
  }
  ZunResult NotifyAsset(int32_t code, void* data) override {
    return enter([&](SpriteRecord& sprite) {
      const MemberRecord* member = spr_GetMember(*sprite.stage, sprite);
      const auto* media = member ? member->findData<PlixData>() : nullptr;
      // With no member, no Plix data or no asset there is nobody to tell, and that counts as
      // success.
      return media && media->asset ? reg_CallOut(sprite.stage, media->asset, &IZunMmXAsset::Notify, code, data) : kOk;
    });
  }

  ZunResult GetMovie(Ref<IZunVtMovie>& movie) override { return host_GetMovieObject(stage_.get(), movie); }
  int32_t GetSpriteChannel() override { return channel_; }
  ZunResult SendSpriteMessage(Symbol message, ValueSpan args, ScriptValue* result, bool* handled) override {
    return host_SpriteSendMessage(stage_.get(), channel_, message, args, result, handled);
  }

  ZunResult GetSpriteRect(GfxRect& rect) override {
    // Cleared before the lookup, because a missing sprite also returns kOk: the caller then gets
    // an empty rectangle, not its old values.
    rect = {};
    return enter([&](SpriteRecord& sprite) {
      rect = spriteProp<GfxRect>(*sprite.stage, channel_, SpritePropCode::Rect);
      return kOk;
    });
  }

  ZunResult PostCuePoint(std::string_view name, int32_t index) override {
    return enter([&](SpriteRecord& sprite) {
      return plr_PostCuePoint(*sprite.stage->movie->context, channel_, index, name), kOk;
    });
  }

 private:
  template <class Work>
  ZunResult enter(Work work) {
    // Channels count from 1 and the sprite array from 0, so channel 3 is sprites[2]. A channel
    // that the stage lacks, such as the initial 0, skips the work and still gives kOk.
    return inMovie(stage_, kOk, [&](StageContext& stage) -> ZunResult {
      return stage.hasChannel(channel_ - 1) ? work(stage.sprites[channel_ - 1]) : kOk;
    });
  }

  Ref<StageContext> stage_;
  int32_t channel_ = 0;
};

// Collects whether anything was really invalidated for one sprite. The dirty mark is raised here
// but not lowered by drawing; it stays until SetDirty(false).
class SpriteInvalidateObject final : public HostComponent<IZunMmSpriteInvalidate, IZunMmSpriteInvalidateRef> {
 public:
  void InvalidateRect(const GfxRect& rect) override {
    // The stage is tested first, since `sprite_` is a bare pointer that must not be followed
    // without an open stage. A rectangle that the host function declines leaves the mark as it
    // was.
    if (isOpen(stage_.get()) && host_InvalidateSpriteRect(rect, *sprite_)) dirty_ = true;
  }
  void SetSprite(SpriteRecord* sprite) override {
    sprite_ = sprite;
    // Taken from the sprite, so that the pointer and the stage that guards it change together;
    // null clears both.
    stage_ = sprite ? sprite->stage : nullptr;
  }
  SpriteRecord* GetSprite() override { return sprite_; }
  void SetDirty(bool dirty) override { dirty_ = dirty; }
  bool GetDirty() override { return dirty_; }

 private:
  Ref<StageContext> stage_;
  SpriteRecord* sprite_ = nullptr;
  bool dirty_ = false;
};

class MemberChangedObject final : public HostComponent<IZunMmMemberChanged, IZunMmMemberChangedRef> {
 public:
  void SetTarget(MovieContext*, const MemberKey& member) override { key_ = member; }

  ZunResult MemberChanged() override {
    return withMember(*key_, [](const KeyedMember& m) {
      // Starting as found when there is no member keeps sprites without one from matching, as null
      // would equal null in the comparison below.
      bool found = !m.member;
      forEachActiveSprite(m.stage, [&](SpriteRecord& sprite) {
        // This return leaves just the visit of one sprite. The walk goes on, and `found` makes the
        // remaining visits do nothing, so one sprite at most is flagged per call.
        if (found || spr_GetMember(m.stage, sprite) != m.member) return;
        sprite.media.actorFlags |= kActorWantsRedraw;
        found = true;
      });
      return kOk;
    });
  }

 private:
  HeldKey key_;
};

}  // namespace

ZunResult createSpriteCallback(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<SpriteCallbackObject>(callback, object);
}

ZunResult createSpriteInvalidate(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<SpriteInvalidateObject>(callback, object);
}

ZunResult createMemberChanged(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<MemberChangedObject>(callback, object);
}

}  // namespace ruvi
