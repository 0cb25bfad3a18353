#include "3d/script/actor/world_actor.h"

#include <utility>

#include "3d/scene/schedule/task.h"
#include "3d/script/member/world_asset.h"
#include "platform/drawing/draw_context.h"

namespace ruvi {
namespace {

constexpr std::pair<ActorEvent, uint32_t> kMouseEvents[] = {
    {ActorEvent::MouseDown, mouse::kLeftDown},
    {ActorEvent::DoubleClick, mouse::kLeftDouble},
    {ActorEvent::MouseUp, mouse::kLeftUp},
    {ActorEvent::RightMouseDown, mouse::kRightDown},
    {ActorEvent::RightDoubleClick, mouse::kRightDouble},
    {ActorEvent::RightMouseUp, mouse::kRightUp},
    {ActorEvent::TouchBegan, mouse::kLeftDown},  // a touch presses the one button; its end comes as MouseUp
};

constexpr std::pair<ActorEvent, uint32_t> kKeyEvents[] = {
    {ActorEvent::KeyDown, key::kDown},
    {ActorEvent::KeyUp, key::kUp},
};

template <size_t N>
uint32_t engineCode(const std::pair<ActorEvent, uint32_t> (&table)[N], ActorEvent code) {
  for (const auto& [event, bits] : table) {
    if (event == code) return bits;
  }
  return 0;
}

}  // namespace

CZun3dActor::CZun3dActor(IZunCallback& callback, CZun3dAsset& asset) : ModuleObject(callback), asset_(&asset) {}

CZun3dActor::~CZun3dActor() { asset_->actorGone(); }

ZunResult CZun3dActor::GetCaps(ActorCaps& caps) {
  caps = {.events = kActorWantsPointer | kActorWantsFocus, .spriteFlags = kActorFocusOption};
  return kOk;
}

// A world moves on its own clock, so each frame draws it anew.
ZunResult CZun3dActor::CollectChanges(const SpriteInfo& sprite, IZunMmSpriteInvalidate& changes) {
  changes.InvalidateRect(sprite.rect);
  return kOk;
}

ZunResult CZun3dActor::Image(const SpriteInfo& sprite, const ActorContext&, IZunMmGC& target) {
  CZun3dScene* world = asset_->World();
  const GfxRect& rect = sprite.rect;
  if (!world || rect.empty()) return kOk;
  shownRect_ = rect;
  world->Service();
  if (qlxFailed(renderer_.Render(*world, rect.width(), rect.height()))) return kOk;
  DrawContext frame(Surface{reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(renderer_.pixels().data())),
                            static_cast<ptrdiff_t>(renderer_.width()) * 4, renderer_.width(), renderer_.height(), 32});
  Ref<IZunMmGC> source;
  if (const ZunResult result = utils().NewGC({.kind = SurfaceKind::Bitmap, .context = &frame}, source);
      failed(result)) {
    return result;
  }
  const GfxRect drawn = {rect.left, rect.top, rect.left + renderer_.width(), rect.top + renderer_.height()};
  return target.Blit(drawn, *source, {0, 0, renderer_.width(), renderer_.height()}, sprite.ink);
}

ZunResult CZun3dActor::Event(const ActorEventRecord& event, const ActorContext&, bool& handled) {
  handled = false;
  CZun3dScene* world = asset_->World();
  if (!world) return kOk;
  if (const uint32_t bits = engineCode(kMouseEvents, event.code)) {
    const GfxPoint at = event.pointer - shownRect_.topLeft();
    world->SubmitMouse(bits, at.x, at.y);
    handled = true;
  } else if (const uint32_t keyBits = engineCode(kKeyEvents, event.code)) {
    world->SubmitKey(keyBits, static_cast<uint32_t>(event.value), static_cast<uint32_t>(event.data));
    handled = true;
  }
  return kOk;
}

}  // namespace ruvi
