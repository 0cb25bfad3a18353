#include "stage/sprites/sprite_drawing.h"

#include <algorithm>

#include "graphics/port/port_copy.h"
#include "graphics/port/port_drawing.h"
#include "movie/member/member_store.h"
#include "movie/records/movie_record.h"
#include "platform/base/error_word.h"
#include "stage/sprites/sprite_actor.h"
#include "stage/sprites/sprite_filters.h"
#include "stage/sprites/sprite_media.h"
#include "stage/sprites/sprite_types.h"
#include "stage/view/presentation.h"

namespace ruvi {
namespace {

constexpr int kPlaceholderLineWidth = 2;

void spr_DrawPlaceholder(StageContext& stage, GfxPort& port, const SpriteRecord& sprite) {
  if (!stage.movie->config.showPlaceholders || !gfx_ClipPortToRect(port, sprite.drawnRect)) return;
  gfx_FrameShape(port, ShapeKind::Rectangle, sprite.rect, 0, kPlaceholderLineWidth, {}, {Ink::Reverse});
}

void drawMedia(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  switch (sprite.drawType) {
    case SpriteDrawType::Bitmap: return spr_DrawBitmap(stage, port, sprite);
    case SpriteDrawType::Shape: return spr_DrawShape(stage, port, sprite);
    case SpriteDrawType::Field: return spr_DrawField(stage, port, sprite);
    case SpriteDrawType::Picture: return spr_DrawPicture(stage, port, sprite);
    case SpriteDrawType::RichText: return spr_DrawRichText(stage, port, sprite);
    case SpriteDrawType::Plix: return stage_DrawActorSprite(stage, port, sprite, true);
    default: return;
  }
}

// A shape would show its hilite as a quadrilateral, which this platform does not draw.
void drawHilite(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  switch (sprite.drawType) {
    case SpriteDrawType::Bitmap: return spr_DrawBitmapHilite(stage, port, sprite);
    case SpriteDrawType::Field: return spr_DrawFieldHilite(stage, port, sprite);
    case SpriteDrawType::Picture:
    case SpriteDrawType::RichText: gfx_InvertFrameRect(port, sprite.rect); return;
    default: return;
  }
}

void drawUnfiltered(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  // An actor may turn its image without its rectangle following.
  if (sprite.drawType != SpriteDrawType::Plix && !gfx_ClipPortToRect(port, sprite.rect)) return;
  drawMedia(stage, port, sprite);
  if (sprite.state.hilite) drawHilite(stage, port, sprite);
}

// A pixel that the sprites of a loop or a movie made over opaque black and over opaque white, as its straight colour
// and its alpha: white shows through by what the two differ. Over clear pixels, the smoothed edges of shapes and
// letters would keep their colours multiplied by their coverage while a bitmap keeps its own, and no one form would
// suit both.
uint32_t unmixed(uint32_t overBlack, uint32_t overWhite) {
  constexpr uint32_t kFull = 255;
  const auto channel = [](uint32_t pixel, int shift) { return pixel >> shift & kFull; };
  uint32_t through = 0;
  for (const int shift : {0, 8, 16}) {
    through += channel(overWhite, shift) - std::min(channel(overBlack, shift), channel(overWhite, shift));
  }
  const uint32_t alpha = kFull - std::min((through + 1) / 3, kFull);
  if (alpha == 0) return 0;
  uint32_t pixel = alpha << 24;
  for (const int shift : {0, 8, 16}) {
    pixel |= std::min((channel(overBlack, shift) * kFull + alpha / 2) / alpha, kFull) << shift;
  }
  return pixel;
}

// How far the sprites of the stage, and of the stages it lies in, are laid out from where the window shows them.
GfxPoint laidApartOf(const StageContext& stage) {
  GfxPoint apart;
  for (const StageContext* level = &stage; level; level = level->parent) apart = apart + level->laidApart;
  return apart;
}

// A loop's or a movie's sprites lie where the stage shows them. They are drawn into a pixmap that reaches from the
// port's origin to the far corner of the sprite's drawn area, and that area moves to the cache. When the area reaches
// past the port, they are laid out for the moment as if it began at the origin, or as near past it as a stage drawn
// at another size lets every pixel move alike, so that the filters see all of it.
void drawNestedAtOrigin(StageContext& stage, GfxPort& cache, SpriteRecord& sprite, const GfxRect& portBounds) {
  const GfxRect area = sprite.drawnRect;
  GfxPoint shift = -area.topLeft();
  const std::optional<NestedLayout> laidOut =
      portBounds.contains(area) ? std::nullopt : spr_MoveNestedLayout(stage, sprite, shift);
  const bool moves = laidOut.has_value();
  const GfxRect held = moves ? area.offset(shift) : area.intersection(portBounds);
  if (!held.empty()) {
    const auto drawnOver = [&](FillShade shade) {
      const Ref<Pixmap> scratch = pix_NewPixmap(kFormatRgb32, cache.colorTable(), held.right, held.bottom);
      if (!scratch) return scratch;
      pix_FillBlackOrWhite(*scratch, shade);
      const auto port = makeRef<GfxPort>(scratch);
      gfx_SetPortColors(*port, cache);
      // Patterns keep their place on the stage, wherever the layout was moved.
      port->context().state().cellOrigin = laidApartOf(*sprite.media.nested);
      stage_DrawSpritesInRect(*sprite.media.nested, 0, *port, held);
      return scratch;
    };
    const Ref<Pixmap> overBlack = drawnOver(FillShade::Black);
    const Ref<Pixmap> overWhite = overBlack ? drawnOver(FillShade::White) : nullptr;
    if (overWhite) {
      const GfxPoint at = moves ? GfxPoint{} : held.topLeft() - area.topLeft();
      for (int row = 0; row < held.height(); ++row) {
        const uint32_t* black = overBlack->row32(held.top + row) + held.left;
        const uint32_t* white = overWhite->row32(held.top + row) + held.left;
        std::transform(black, black + held.width(), white, cache.pixmap()->row32(at.y + row) + at.x, unmixed);
      }
    }
  }
  if (laidOut) spr_RestoreNestedLayout(sprite, *laidOut);
}

// An actor is told of the offset instead.
void drawAtOrigin(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  const PortStateScope state(port);
  if (sprite.drawType == SpriteDrawType::Plix) return drawUnfiltered(stage, port, sprite);
  const GfxPoint origin = sprite.drawnRect.topLeft();
  SpriteRecord moved = sprite;
  moved.ink = static_cast<uint8_t>(SpriteInk::Copy);
  moved.inkParams.ink = Ink::Copy;
  moved.rect = sprite.rect.offset(-origin);
  moved.drawnApart = origin;
  geo_OffsetQuad(moved.quad, -static_cast<double>(origin.x), -static_cast<double>(origin.y));
  // A pattern keeps its place on the stage, also in a loop or a movie laid out apart for a filter of its own.
  port.context().state().cellOrigin = laidApartOf(stage) - origin;
  drawUnfiltered(stage, port, moved);
}

// What a loop or a movie shows changes with its own frames, which its sprite does not hear of, so it is drawn afresh
// each time. It is filtered again only when that drawing differs from the one the cache was filtered from, or when
// the sprite has been prepared since for anything but its next frame.
bool refreshNestedCache(StageContext& stage, GfxPort& port, SpriteRecord& sprite, GfxPort& cache, bool fits) {
  const GfxRect bounds = cache.bounds();
  const Ref<Pixmap> drawn = pix_NewPixmap(kFormatArgb32, port.colorTable(), bounds.right, bounds.bottom);
  if (!drawn) return false;
  pix_FillBlackOrWhite(*drawn, FillShade::Black);
  pix_SetAlpha(*drawn, 0);
  const auto into = makeRef<GfxPort>(drawn);
  gfx_SetPortColors(*into, port);
  drawNestedAtOrigin(stage, *into, sprite, port.bounds());
  if (fits && pix_Equal(sprite.filterSource.get(), drawn.get())) return true;
  sprite.filterSource = nullptr;
  for (int row = 0; row < bounds.height(); ++row) {
    std::copy_n(drawn->row32(row), bounds.width(), cache.pixmap()->row32(row));
  }
  if (!applyFilters(stage, sprite, cache, sprite.rect.offset(-sprite.drawnRect.topLeft()))) return false;
  sprite.filterSource = drawn;
  return true;
}

void drawFiltered(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  const GfxRect area = sprite.drawnRect;
  const GfxRect bounds = area.offset(-area.topLeft());
  if (bounds.empty()) return;
  const bool fits = sprite.filterCache && sprite.filterCache->bounds() == bounds;
  if (!fits) sprite.filterCache = pix_NewPixmap(kFormatArgb32, port.colorTable(), bounds.right, bounds.bottom);
  if (!sprite.filterCache) return;

  const auto cache = makeRef<GfxPort>(sprite.filterCache);
  gfx_SetPortColors(*cache, port);
  if (sprite.media.nested) {
    sprite.draw.changed = !refreshNestedCache(stage, port, sprite, *cache, fits);
    if (sprite.draw.changed) return;
  } else if (!fits || sprite.draw.changed) {
    pix_FillBlackOrWhite(*cache->pixmap(), FillShade::Black);
    pix_SetAlpha(*cache->pixmap(), 0);
    drawAtOrigin(stage, *cache, sprite);
    // A shape or a field comes out of the drawing library with its smoothed edges premultiplied by their coverage,
    // where a bitmap keeps its own colours; the filters, and the copy below, take colours as they are, so the drawn
    // ones are divided back.
    if (sprite.drawType == SpriteDrawType::Shape || sprite.drawType == SpriteDrawType::Field) {
      pix_Unpremultiply(*cache->pixmap());
    }
    sprite.draw.changed = !applyFilters(stage, sprite, *cache, sprite.rect.offset(-area.topLeft()));
    if (sprite.draw.changed) return;
  }
  gfx_CopyBits(port, area, *cache, bounds, {.ink = sprite.inkParams});
}

// A movie that locked its updates keeps what its sprite showed, where the sprite is now, as the stage keeps its
// window's picture: the sprites inside are drawn into it as they were, or it is the filtered image the sprite showed.
bool drawHeld(GfxPort& port, SpriteRecord& sprite) {
  const Ref<Pixmap> held = sprite.media.heldPicture;
  const MovieRecord* movie = sprite.media.linkedMovie.get();
  if (!held || !movie || !movie->settings.updatesLocked) return false;
  if (held->bounds() != sprite.drawnRect.offset(-sprite.drawnRect.topLeft())) return false;
  const auto from = makeRef<GfxPort>(held);
  gfx_SetPortColors(*from, port);
  gfx_CopyBits(port, sprite.drawnRect, *from, held->bounds(), {.ink = sprite.inkParams});
  return true;
}

}  // namespace

void spr_HoldNestedPicture(StageContext& stage, SpriteRecord& sprite) {
  const UpdateList* updates = stage.view ? &stage.view->updates : nullptr;
  const GfxRect area = sprite.drawnRect;
  const GfxRect bounds = area.offset(-area.topLeft());
  if (!sprite.media.nested || !updates || !updates->port || bounds.empty()) return;
  GfxPort& port = *updates->port;
  if (sprite.filterCache && sprite.filterCache->bounds() == bounds) {
    sprite.media.heldPicture = pix_Duplicate(sprite.filterCache.get());
    return;
  }
  const Ref<Pixmap> held = pix_NewPixmap(kFormatArgb32, port.colorTable(), bounds.right, bounds.bottom);
  if (!held) return;
  pix_FillBlackOrWhite(*held, FillShade::Black);
  pix_SetAlpha(*held, 0);
  const auto into = makeRef<GfxPort>(held);
  gfx_SetPortColors(*into, port);
  drawNestedAtOrigin(stage, *into, sprite, port.bounds());
  sprite.media.heldPicture = held;
}

void spr_Draw(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  if (sprite.drawType == SpriteDrawType::None || sprite.state.invisible || !port.pixmap()) return;
  const PortStateScope state(port);
  if (!sprite.draw.mediaReady) return spr_DrawPlaceholder(stage, port, sprite);
  if (sprite.media.nested && drawHeld(port, sprite)) return;

  const bool filtered =
      !sprite.draw.windowDrawn && spr_CanFilter(stage, sprite) && port.pixmap()->depth == kFormatArgb32.depth;
  if (sprite.media.nested && !filtered) {
    sprite.filterCache = sprite.filterSource = nullptr;
    stage_DrawSpritesInRect(*sprite.media.nested, 0, port, GfxRect(port.clip()));
  } else if (sprite.draw.windowDrawn) {
    if (stage.view) stage_AddWindowSprite(*stage.view, sprite);
  } else if (filtered) {
    drawFiltered(stage, port, sprite);
  } else {
    sprite.filterCache = sprite.filterSource = nullptr;
    drawUnfiltered(stage, port, sprite);
  }
}

void stage_DrawSpritesInRect(StageContext& stage, size_t firstPlace, GfxPort& port, const GfxRect& area) {
  const GfxRect visible = stage.clipRect.empty() ? area : area.intersection(stage.clipRect);
  if (visible.empty()) return;
  const PortStateScope state(port);
  if (!gfx_ClipPortToRect(port, visible)) return;
  forEachSpriteInOrder(stage, firstPlace, [&](SpriteRecord& sprite) {
    if (sprite.media.nested || sprite.drawnRect.intersects(visible)) spr_Draw(stage, port, sprite);
  });
}

void reportDrawingError(const MemberRecord& member, PlayerError error) {
  const ErrorWord word = err_Take();
  // Damaged media has been reported as such; its sprite is left out and the frame goes on without it.
  if (member.damageReported && !member.has(kMemberLoaded)) return;
  if (word == ErrorWord::NoMemory) {
    err_SetPlayerError(*member.player, PlayerError::OutOfMemoryDrawing);
  } else if (word != ErrorWord::None) {
    mbr_SetError(member, error);
  }
}

}  // namespace ruvi
