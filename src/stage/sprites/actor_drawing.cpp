// Drawing and hitting the sprites of module members.

#include "graphics/port/port_drawing.h"
#include "interfaces/host/callbacks.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/modules/call_context.h"
#include "platform/base/error_word.h"
#include "stage/sprites/actor_geometry.h"
#include "stage/sprites/sprite_actor.h"
#include "stage/sprites/sprite_media.h"
#include "stage/sprites/sprite_types.h"
#include "stage/upcalls.h"
#include "stage/view/compositor.h"
#include "stage/view/stage_palette.h"

namespace ruvi {
namespace {

constexpr auto kCopyInk = static_cast<int32_t>(SpriteInk::Copy);
constexpr int kPlaceholderLineWidth = 2;

// Handed to an actor so that it can report the areas that it wants drawn again, and remembers
// whether any report counted. It is reference counted, so an actor may hold it beyond the call,
// and it therefore has to let go of the sprite when the call is over.
class ChangeCollector final : public Component<IZunMmSpriteInvalidate> {
 public:
  explicit ChangeCollector(SpriteRecord& sprite) : sprite_(&sprite) {}

  // With |= the right side runs for each report, so later rectangles are still passed on when
  // dirty_ is already true. After finish() the null sprite stops the call.
  void InvalidateRect(const GfxRect& rect) override { dirty_ |= sprite_ && host_InvalidateSpriteRect(rect, *sprite_); }

  // Answers whether anything was reported. An actor that keeps the collector can do no more with it.
  bool finish() {
    sprite_ = nullptr;
    return dirty_;
  }

 private:
  SpriteRecord* sprite_;
  bool dirty_ = false;
};

// A colour that can't be converted becomes black. The sprite's stage must have a movie with a
// context.
RgbTriple rgbOf(const SpriteRecord& sprite, ColorRecord color) {
  const ColorRecord rgb = clr_ColorToRGB(sprite.stage->movie->context->graphics, color).value_or(kBlackColor);
  return {rgb.red, rgb.green, rgb.blue};
}

BlitInk actorInkOf(const SpriteRecord& sprite) {
  // Lighten and Darken take their two colours from the ink parameters; other inks use the sprite's
  // fore and back colours.
  const bool tints = inkOf(sprite) == SpriteInk::Lighten || inkOf(sprite) == SpriteInk::Darken;
  // An actor that does not declare that it takes the Blend ink is told Copy instead; the blend
  // amount and its switch are passed on regardless.
  const bool hidesBlend = inkOf(sprite) == SpriteInk::Blend && !(sprite.media.actorFlags & kActorTakesBlendInk);
  return {.code = hidesBlend ? kCopyInk : sprite.ink,
          .foreColor = rgbOf(sprite, tints ? sprite.inkParams.offsetColor : sprite.colors.fore),
          .backColor = rgbOf(sprite, tints ? sprite.inkParams.tintColor : sprite.colors.back),
          .blend = sprite.blend,
          .useBlend = sprite.blendEnabled};
}

// Builds what an actor is told about its sprite, with all positions relative to actorOrigin. If
// the sprite is drawn through an image whose corner is at 100, 50 and its rect starts at 110, 60,
// the actor sees it at 10, 10; otherwise the origin is zero and stage coordinates go through.
// Angles are stored in hundredths, so 4500 is passed as 45 degrees.
SpriteInfo describe(const SpriteRecord& sprite, bool full) {
  const GfxPoint origin = actorOrigin(sprite);
  SpriteInfo info{
      .rect = sprite.rect.offset(-origin),
      .drawMode = sprite.media.actorFlags & kActorDrawsInWindow ? ActorDrawMode::Window : ActorDrawMode::Offscreen,
      .ink = actorInkOf(sprite),
      .rotation = static_cast<float>(sprite.rotation) / kAngleUnitsPerDegree,
      .skew = static_cast<float>(sprite.skew) / kAngleUnitsPerDegree,
      .flipH = sprite.flipH,
      .flipV = sprite.flipV,
      .notYetDrawn = !sprite.draw.shown};
  if (sprite.moveable) info.flags |= kSpriteInfoMoveable;
  if (sprite.editable) info.flags |= kSpriteInfoEditable;
  if (full) info.flags |= kSpriteInfoFullDraw;
  std::ranges::transform(sprite.quad, info.quad.begin(), [&](GfxPointD corner) {
    return BlitPoint{static_cast<float>(corner.x - origin.x), static_cast<float>(corner.y - origin.y)};
  });
  // Through an image, the actor is told to draw with Copy, and its actual ink goes into the offset
  // data with the stage rectangles. The exchange does both at once, so the ink has to be filled in
  // before this.
  if (isDrawnThroughImage(sprite))
    info.offset = {std::exchange(info.ink.code, kCopyInk), sprite.rect, sprite.drawnRect};
  return info;
}

void drawPlaceholder(GfxPort& port, const GfxRect& rect) {
  const PortStateScope state(port);
  if (!gfx_ClipPortToRect(port, rect)) return;
  const FillPattern red{.fore = ColorRecord::fromRgb(UINT8_MAX, 0, 0)};
  gfx_FrameShape(port, ShapeKind::Rectangle, rect, 0, kPlaceholderLineWidth, red, {});
  gfx_SetContextColor(port, red.fore);
  port.context().state().lineWidth = kPlaceholderLineWidth;
  const GfxQuad corners = geo_QuadFromRect(rect);
  // Joins corners 0 and 2, then 1 and 3, which gives the two diagonals of the cross.
  for (const size_t from : {0, 1}) {
    const GfxPointD start = corners[from], end = corners[from + 2];
    port.context().strokeShape({ShapeKind::Line, start.x, start.y, end.x, end.y});
  }
}

}  // namespace

// Answers whether there was an area to report, not whether an update was queued: a sprite with
// trails, one drawn in the window or one with noInvalidate set still answers true for a rectangle
// that isn't empty.
bool host_InvalidateSpriteRect(const GfxRect& rect, SpriteRecord& sprite) {
  if (rect.empty()) return false;
  StageView* view = sprite.stage->view;
  if (view && !sprite.draw.trails && !sprite.draw.windowDrawn && !sprite.noInvalidate) {
    // Filters can carry a small change across the image, so the whole filtered rectangle is
    // updated instead of the reported one.
    stage_AddUpdateRect(view->updates, isDrawnThroughImage(sprite) ? sprite.drawnRect : rect, 0);
  }
  return true;
}

bool stage_RefreshActorImage(SpriteRecord& sprite) {
  // A pending redraw request covers the whole sprite, so the actor isn't asked for details. The
  // bit is cleared first, which makes each request count once.
  if (sprite.media.actorFlags & kActorWantsRedraw) {
    sprite.media.actorFlags &= ~kActorWantsRedraw;
    return host_InvalidateSpriteRect(sprite.rect, sprite);
  }
  if (!sprite.media.actor || (sprite.media.actorFlags & kActorIsStatic)) return false;
  const auto changes = makeRef<ChangeCollector>(sprite);
  reg_CallOut(sprite.stage, stage_GetActorInterface(sprite), &IZunMmXSpriteActor::CollectChanges,
              describe(sprite, false), *changes);
  // Must follow the call out: it reads the result and cuts the collector off from the sprite.
  return changes->finish();
}

// Without a media lock nothing is drawn. With a lock but no actor, a red crossed frame marks the
// place; otherwise the actor draws into a context for the window or for the port, depending on
// kActorDrawsInWindow. The member is touched in the purge list in every one of these cases.
void stage_DrawActorSprite(StageContext& stage, GfxPort& port, SpriteRecord& sprite, bool full) {
  MemberRecord* member = spr_GetMember(stage, sprite);
  if (!member || member->type != MemberType::Plix) return;
  err_Take();
  const MediaLock lock(&stage, *member);
  if (lock && !sprite.media.actor) {
    drawPlaceholder(port, sprite.rect.offset(-actorOrigin(sprite)));
  } else if (const Ref<IZunMmGC> target = !lock ? nullptr
                                          : sprite.media.actorFlags & kActorDrawsInWindow
                                              ? host_NewWindowGraphicsContext(stage, port)
                                              : host_NewGraphicsContext(stage, port)) {
    reg_CallOut(&stage, stage_GetActorInterface(sprite), &IZunMmXSpriteActor::Image, describe(sprite, full),
                actorContext(sprite), *target);
  }
  mbr_TouchPurgeList(*member);
  reportDrawingError(*member, PlayerError::CannotDrawMember);
  // A failed lock may already have left a more exact error on the player, so the general one is
  // set only when there is none.
  if (!lock && err_GetPlayerErrorCode(*member->player) == PlayerError::None) {
    mbr_SetError(*member, PlayerError::CannotDrawMember);
  }
}

bool stage_ActorContainsPoint(StageContext& stage, SpriteRecord& sprite, GfxPoint point) {
  MemberRecord* member = spr_GetMember(stage, sprite);
  // The cheap rectangle test comes first, so a point outside neither checks the media nor calls
  // the actor.
  if (!member || !sprite.rect.contains(point) || !plr_IsMemberMediaReady(*stage.movie, *member, false)) return false;
  const MediaLock lock(&stage, *member);
  if (!lock) {
    mbr_SetError(*member, PlayerError::StreamFailed);
    return false;
  }
  // Starts as true, so a point inside the rectangle counts as a hit unless the call changes the
  // answer.
  bool hit = true;
  reg_CallOut(&stage, stage_GetActorInterface(sprite), &IZunMmXSpriteActor::ContainsPoint, describe(sprite, false),
              point - actorOrigin(sprite), hit);
  return hit;
}

}  // namespace ruvi
