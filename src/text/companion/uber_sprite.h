// The actor that the player holds for every sprite of a text member. It forwards to the actor of the member's
// display mode, the 2D text actor or the 3D member's, and swaps that actor when the mode changes.
#pragma once

#include "interfaces/kit/default_actor.h"
#include "registry/callback.h"
#include "text/companion/text_buddy.h"

namespace ruvi {

// The notifications that the companion sends its outer actors.
enum UberSpriteNotice : int32_t { kUberNoticeCompanion = 1000, kUberNoticeMode = 1001, kUberNoticeFit = 1004 };

class CUberSprite final : public Component<IZunMmXSpriteActor> {
 public:
  static constexpr ZunID kClassId = kUberSpriteClassId;
  CUberSprite(TextBuddy& companion, IZunCallback& host, CTextAsset& asset);
  ~CUberSprite() override;

  void swapInner(TextDisplayMode mode);
  void companionEnded() { companion_ = nullptr; }
  IZunMmXSpriteActor* inner() const { return inner_.get(); }

  ZunResult GetProp(Symbol name, ScriptValue& value) override;
  ZunResult SetProp(Symbol name, const ScriptValue& value) override;
  ZunResult CallFunction(ZunMmCallInfo& call) override;
  ZunResult SetCallback(IZunMmSpriteCallback* callback) override;
  ZunResult Notify(int32_t code, void* data) override;
  ZunResult GetCaps(ActorCaps& caps) override;
  ZunResult CollectChanges(const SpriteInfo& sprite, IZunMmSpriteInvalidate& changes) override;
  ZunResult ContainsPoint(const SpriteInfo& sprite, GfxPoint point, bool& hit) override;
  ZunResult Image(const SpriteInfo& sprite, const ActorContext& context, IZunMmGC& target) override;
  ZunResult Event(const ActorEventRecord& event, const ActorContext& context, bool& handled) override;

 private:
  // The sprite's rectangle on the stage, as a script reads it.
  ZunResult spriteRect(GfxRect& rect);

  TextBuddy* companion_;  // null once the member has gone
  Ref<IZunCallback> host_;
  Ref<CTextAsset> asset_;
  Ref<IZunMmXSpriteActor> inner_;
  Ref<IZunMmSpriteCallback> callback_;
  bool positionLock_ = false;
  GfxPoint fittedSize_{};  // the sprite's size when the camera was last fitted to it, none after a new extrusion
};

}  // namespace ruvi
