// A sprite actor that draws nothing, is hit anywhere in its rectangle and wants no events; a module overrides the rest.
#pragma once

#include "interfaces/host/callbacks.h"
#include "interfaces/module/sprite_actor.h"

namespace ruvi {

class DefaultActor : public IZunMmXSpriteActor {
 public:
  ZunResult GetProp(Symbol, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult SetProp(Symbol, const ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult CallFunction(ZunMmCallInfo&) override { return kErrNoSuchMethod; }
  ZunResult Notify(int32_t, void*) override { return kOk; }
  ZunResult CollectChanges(const SpriteInfo&, IZunMmSpriteInvalidate&) override { return kOk; }
  ZunResult Image(const SpriteInfo&, const ActorContext&, IZunMmGC&) override { return kOk; }

  ZunResult SetCallback(IZunMmSpriteCallback* callback) override {
    sprite_ = Ref<IZunMmSpriteCallback>(callback);
    return kOk;
  }

  ZunResult GetCaps(ActorCaps& caps) override {
    caps = {};
    return kOk;
  }

  // The player has already tested the rectangle.
  ZunResult ContainsPoint(const SpriteInfo&, GfxPoint, bool& hit) override {
    hit = true;
    return kOk;
  }

  ZunResult Event(const ActorEventRecord&, const ActorContext&, bool& handled) override {
    handled = false;
    return kOk;
  }

 protected:
  // Null until the player has placed the actor in a channel.
  IZunMmSpriteCallback* sprite() const { return sprite_.get(); }

 private:
  Ref<IZunMmSpriteCallback> sprite_;
};

}  // namespace ruvi
