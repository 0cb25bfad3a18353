// The actor of a 3D sprite: every frame it draws the member's world through the default view into the sprite's
// rectangle, and it hands the mouse and key events that reach the sprite to the world's input manager.
#pragma once

#include "3d/script/actor/world_renderer.h"
#include "interfaces/kit/default_actor.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

class CZun3dAsset;

class CZun3dActor final : public ModuleObject<DefaultActor> {
 public:
  CZun3dActor(IZunCallback& callback, CZun3dAsset& asset);
  ~CZun3dActor() override;

  ZunResult GetCaps(ActorCaps& caps) override;
  ZunResult CollectChanges(const SpriteInfo& sprite, IZunMmSpriteInvalidate& changes) override;
  ZunResult Image(const SpriteInfo& sprite, const ActorContext& context, IZunMmGC& target) override;
  ZunResult Event(const ActorEventRecord& event, const ActorContext& context, bool& handled) override;

 private:
  Ref<CZun3dAsset> asset_;
  CZun3dWorldRenderer renderer_;
  GfxRect shownRect_;  // where the last frame went, in the coordinates of the sprite's events
};

}  // namespace ruvi
