/*
 * Stands between the player and the actor that really draws a text sprite, so that the inner actor
 * can be replaced while the player keeps the same outer one. The companion steers it through
 * Notify, which swaps the inner actor, refits the camera or changes the companion pointer. Until
 * swapInner has made an inner actor, drawing, hit tests and events fail with kErrNoSuchProperty.
 * In 3D, Image and the fit notice share fittedSize_, which spares a camera fit on draws where the
 * size is unchanged.
 */
#include "text/companion/uber_sprite.h"

#include <fmt/core.h>

#include "interfaces/host/callbacks.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/values.h"
#include "interfaces/kit/module_object.h"
#include "text/member/text_asset.h"
#include "text/sprite/text_sprite.h"

namespace ruvi {

namespace {

Symbol positionLock() { return ModuleServices::symbolFor("positionLock"); }

}  // namespace

CUberSprite::CUberSprite(TextBuddy& companion, IZunCallback& host, CTextAsset& asset)
    : companion_(&companion), host_(&host), asset_(&asset) {}

CUberSprite::~CUberSprite() {
  // The companion lists its actors by plain pointer, so this one must leave the list before it
  // ends.
  if (companion_) companion_->forget(*this);
}

void CUberSprite::swapInner(TextDisplayMode mode) {
  Ref<IZunMmXSpriteActor> actor;
  // Without a companion or a hidden member, a request for 3D gets the 2D actor instead.
  if (mode == TextDisplayMode::ThreeD && companion_ && companion_->hiddenAsset()) {
    Ref<IZunUnknown> made;
    if (succeeded(companion_->hiddenAsset()->NewSpriteActor(made))) actor = query<IZunMmXSpriteActor>(made);
  } else {
    actor = makeRef<CTextSprite>(*host_, *asset_);
  }
  // When the 3D member makes no actor, the old inner actor stays in use.
  if (!actor) return;
  // The new actor has the old one's sprite at once.
  if (callback_) (void)actor->SetCallback(callback_.get());
  inner_ = std::move(actor);
  // No size counts as fitted now, so the next 3D draw fits the camera for the new actor.
  fittedSize_ = {};
  if (callback_) (void)callback_->ForceRedraw();
}

ZunResult CUberSprite::GetProp(Symbol name, ScriptValue& value) {
  if (name == positionLock()) return value = int64_t{positionLock_}, kOk;
  return inner_ ? inner_->GetProp(name, value) : kErrNoSuchProperty;
}

ZunResult CUberSprite::SetProp(Symbol name, const ScriptValue& value) {
  if (name == positionLock()) {
    int64_t lock = 0;
    if (const ZunResult result = asset_->utils().ValueToInteger(value, lock); failed(result)) return result;
    // Any non-zero integer locks: 5 is stored as true and reads back as 1. A value that does not
    // convert leaves the lock as it was.
    positionLock_ = lock != 0;
    return kOk;
  }
  return inner_ ? inner_->SetProp(name, value) : kErrNoSuchProperty;
}

ZunResult CUberSprite::CallFunction(ZunMmCallInfo& call) {
  return inner_ ? inner_->CallFunction(call) : kErrNoSuchProperty;
}

ZunResult CUberSprite::SetCallback(IZunMmSpriteCallback* callback) {
  // Kept even when there is no inner actor yet, because swapInner hands it to the next one.
  callback_ = Ref<IZunMmSpriteCallback>(callback);
  return inner_ ? inner_->SetCallback(callback) : kErrNoSuchProperty;
}

ZunResult CUberSprite::Notify(int32_t code, void* data) {
  switch (code) {
    case kUberNoticeCompanion: companion_ = static_cast<TextBuddy*>(data); return kOk;
    // The mode travels in the pointer value itself, 0 for normal and 1 for 3D, so data must not be
    // dereferenced here.
    case kUberNoticeMode: swapInner(static_cast<TextDisplayMode>(reinterpret_cast<uintptr_t>(data))); return kOk;
    case kUberNoticeFit: {
      // Here data is only a flag: null asks for nothing.
      if (positionLock_ || !companion_ || !data) return kOk;
      // The camera follows the new extrusion at once, so that a script reads it fitted; a sprite that cannot be
      // fitted now is fitted as it next draws.
      fittedSize_ = {};
      GfxRect rect;
      if (inner_ && companion_->threeD() && succeeded(spriteRect(rect)) &&
          companion_->fitCamera(*inner_, rect.width(), rect.height())) {
        fittedSize_ = {rect.width(), rect.height()};
      }
      if (callback_) (void)callback_->ForceRedraw();
      return kOk;
    }
    default: return inner_ ? inner_->Notify(code, data) : kOk;
  }
}

ZunResult CUberSprite::spriteRect(GfxRect& rect) {
  rect = {};
  const auto sprite = query<IZunVtSpriteCallback>(callback_);
  if (!sprite) return kErrNotAvailable;
  const int32_t channel = sprite->GetSpriteChannel();
  if (channel == 0) return kErrBadIndex;
  Ref<IZunVtMovie> movie;
  if (const ZunResult result = sprite->GetMovie(movie); failed(result) || !movie) {
    return failed(result) ? result : kErrNotAvailable;
  }
  // The movie evaluates this text as a script expression, for channel 3 "sprite(3).rect".
  const ScriptValue args[] = {ScriptValue(fmt::format("sprite({}).rect", channel))};
  ScriptValue value;
  if (const ZunResult result = movie->CallHandler(ModuleServices::symbolFor("value"), args, &value); failed(result)) {
    return result;
  }
  // The rectangle is emptied again, so a failed conversion leaves no partial result.
  if (const ZunResult result = asset_->utils().ValueToRect(value, rect); failed(result)) return rect = {}, result;
  return kOk;
}

ZunResult CUberSprite::GetCaps(ActorCaps& caps) { return inner_ ? inner_->GetCaps(caps) : kErrNoSuchProperty; }

ZunResult CUberSprite::CollectChanges(const SpriteInfo& sprite, IZunMmSpriteInvalidate& changes) {
  return inner_ ? inner_->CollectChanges(sprite, changes) : kErrNoSuchProperty;
}

ZunResult CUberSprite::ContainsPoint(const SpriteInfo& sprite, GfxPoint point, bool& hit) {
  return inner_ ? inner_->ContainsPoint(sprite, point, hit) : kErrNoSuchProperty;
}

ZunResult CUberSprite::Image(const SpriteInfo& sprite, const ActorContext& context, IZunMmGC& target) {
  if (inner_ && companion_ && companion_->threeD()) {
    // Comes before the fit, which has to measure the current extrusion.
    companion_->refreshExtrusion();
    const GfxPoint size{sprite.rect.width(), sprite.rect.height()};
    // After a fit at 200 by 100, draws of that size skip this, and one at 300 by 100 fits again. A
    // refused fit leaves fittedSize_ alone, so the next draw tries again.
    if (!positionLock_ && size != fittedSize_ && companion_->fitCamera(*inner_, size.x, size.y)) fittedSize_ = size;
  }
  return inner_ ? inner_->Image(sprite, context, target) : kErrNoSuchProperty;
}

ZunResult CUberSprite::Event(const ActorEventRecord& event, const ActorContext& context, bool& handled) {
  // Gives the caller a defined answer even when there is no inner actor.
  handled = false;
  return inner_ ? inner_->Event(event, context, handled) : kErrNoSuchProperty;
}

}  // namespace ruvi
