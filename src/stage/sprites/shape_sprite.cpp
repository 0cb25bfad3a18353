// Rectangles, ovals and lines: those of shape members, and those that a score holds without a member.

#include "graphics/port/builtin_patterns.h"
#include "graphics/port/port_drawing.h"
#include "movie/cast/cast_table.h"
#include "movie/media/bitmap_data.h"
#include "movie/member/residency.h"
#include "movie/records/movie_record.h"
#include "stage/members/shape_media.h"
#include "stage/sprites/sprite_media.h"
#include "stage/sprites/sprite_types.h"

namespace ruvi {
namespace {

constexpr int kCornerRadius = 12;
constexpr int kNoPattern = 0;
// Pattern numbers run on from the bit patterns into the tiles, so one integer tells both apart.
constexpr int kFirstTilePattern = kLastBitPattern + 1;

// Filled and outlined kinds give the same shape; spr_DrawShapeKind decides between filling and
// framing from the kind itself. Both directions of line end in the default.
ShapeKind portShapeOf(SpriteKind kind) {
  switch (kind) {
    case SpriteKind::Rect:
    case SpriteKind::OutlinedRect: return ShapeKind::Rectangle;
    case SpriteKind::RoundRect:
    case SpriteKind::OutlinedRoundRect: return ShapeKind::RoundedRectangle;
    case SpriteKind::Oval:
    case SpriteKind::OutlinedOval: return ShapeKind::Oval;
    default: return ShapeKind::Line;
  }
}

// Null for a sprite that holds its own shape, and for one whose member is no shape. The result
// points into the member's data, so it must not outlive the member.
const ShapeData* shapeOf(StageContext& stage, SpriteRecord& sprite) {
  MemberRecord* member = sprite.kind == SpriteKind::AsMember ? memberOfType(stage, sprite, MemberType::Shape) : nullptr;
  return member ? &member->data<ShapeData>() : nullptr;
}

// Without a member, the pattern stands where the member's number would.
int spr_GetPattern(StageContext& stage, SpriteRecord& sprite) {
  if (isShapeKind(sprite.kind)) return sprite.memberRef.member;
  const ShapeData* shape = shapeOf(stage, sprite);
  return shape ? shape->pattern : kNoPattern;
}

// Null for anything outside the tile range: kFirstTilePattern gives tile 0, and kLastBitPattern
// gives -1, which is refused.
const MovieTile* tileOf(const StageContext& stage, int pattern) {
  const int number = pattern - kFirstTilePattern;
  return number >= 0 && number < kMovieTileCount ? &stage.movie->tiles[number] : nullptr;
}

// Moves a negative left or top edge to zero and keeps the size: left -3, top 5, right 13, bottom
// 21 becomes 0, 5, 16, 21. Edges that are already positive stay.
GfxRect spr_NormalizeTileRect(const GfxRect& rect) {
  return rect.offset(-GfxPoint{std::min(rect.left, 0), std::min(rect.top, 0)});
}

bool leavesNoMark(const GfxPort& port, const SpriteRecord& sprite, bool solid) {
  const auto [fore, back] = sprite.colors;
  switch (sprite.inkParams.ink) {
    case Ink::BackgroundTransparent:
      // Two colours of the same form compare directly. An RGB colour and a palette colour can
      // still be the same pixel, so a mixed pair is compared as pixels in the port's colour table.
      return fore.isRgb() == back.isRgb()
                 ? fore == back
                 : blt_ColorToPixel32(fore, port.colorTable()) == blt_ColorToPixel32(back, port.colorTable());
    case Ink::NotTransparent:
    case Ink::NotReverse:
    case Ink::NotGhost: return solid;
    default: return false;
  }
}

void fill(GfxPort& port, const SpriteRecord& sprite, ShapeKind shape, const FillPattern& pattern) {
  gfx_FillShape(port, shape, sprite.rect, kCornerRadius, sprite.lineSize, sprite.colors.fore, pattern,
                sprite.inkParams);
}

void fillWithTile(StageContext& stage, GfxPort& port, const SpriteRecord& sprite, ShapeKind shape, int pattern) {
  const MovieTile* tile = tileOf(stage, pattern);
  if (!tile) return;
  // The port is taken by value and the pattern points to it, so it lives just as long as the fill
  // that reads it.
  const auto fillFrom = [&](GfxPort image) {
    // An empty tile rectangle stands for the whole image.
    const GfxRect area = tile->rect.empty() ? image.bounds() : spr_NormalizeTileRect(tile->rect);
    fill(port, sprite, shape, {.kind = FillPattern::Kind::Tile, .tilePort = &image, .tileArea = area});
  };
  // A tile without a member takes the built-in tile of the same number.
  if (tile->member.isNull()) return fillFrom(GfxPort(newBuiltInTile(pattern - kFirstTilePattern)));

  MemberRecord* member = mov_GetMember(*stage.movie, tile->member);
  if (!member) return;
  // A member that is not a bitmap cannot be tiled, so the shape is filled plainly in the fore
  // colour.
  if (member->type != MemberType::Bitmap) return fill(port, sprite, shape, {.fore = sprite.colors.fore});
  // The lock must be held through the fill, which reads the member's pixmap. If it fails, nothing
  // is drawn.
  if (const MediaLock lock(&stage, *member); lock) {
    fillFrom(GfxPort(member->data<BitmapData>().pixmap, mbr_GetBitmapColorTable(stage, *member)));
  }
}

void spr_DrawShapeKind(StageContext& stage, GfxPort& port, const SpriteRecord& sprite, SpriteKind kind, int pattern) {
  const bool solid = pattern == kNoPattern || pattern == kSolidPattern;
  if (!isShapeKind(kind) || leavesNoMark(port, sprite, solid)) return;
  const ShapeKind shape = portShapeOf(kind);
  const auto [fore, back] = sprite.colors;

  // This rests on the order of SpriteKind: outlines and lines must come after Oval. A filled kind
  // without a pattern is framed as well.
  if (kind > SpriteKind::Oval || pattern == kNoPattern) {
    GfxRect rect = sprite.rect;
    // Swapping the sides picks the other diagonal: with left 10, top 20, right 50, bottom 60, the
    // corners become (50, 20) and (10, 60).
    if (kind == SpriteKind::LineUp) std::swap(rect.left, rect.right);
    gfx_FrameShape(port, shape, rect, kCornerRadius, sprite.lineSize, {.fore = fore}, sprite.inkParams);
  } else if (solid) {
    fill(port, sprite, shape, {.fore = fore});
  } else if (pattern < kFirstTilePattern) {
    fill(port, sprite, shape, {FillPattern::Kind::Bits, fore, back, builtInPattern(pattern)});
  } else {
    fillWithTile(stage, port, sprite, shape, pattern);
  }
}

}  // namespace

bool spr_PrepareShape(StageContext& stage, SpriteRecord& sprite, uint32_t) {
  sprite.drawType = SpriteDrawType::Shape;
  // A sprite that holds its own shape may have no member here, and is prepared all the same.
  spr_ComputeGeometry(sprite, spr_GetMember(stage, sprite), false);
  spr_ComputeInk(stage, sprite, true);
  // Ovals, lines and outlines leave parts of the rectangle bare, so no shape claims to cover what
  // is behind it.
  sprite.inkFlags.opaque = false;
  return markShown(sprite);
}

void spr_DrawShape(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  const ShapeData* shape = shapeOf(stage, sprite);
  // A line member that is not filled shows nothing.
  if (shape && shape->type == ShapeType::Line && !shape->filled) return;
  spr_DrawShapeKind(stage, port, sprite, shape ? shape->spriteKind() : sprite.kind, spr_GetPattern(stage, sprite));
}

// Names the member whose image fills the shape. Bit patterns, built-in tiles and sprites without a
// pattern give nothing.
std::optional<MovieMemberRef> spr_GetSpriteTileRef(StageContext& stage, SpriteRecord& sprite) {
  const MovieTile* tile = tileOf(stage, spr_GetPattern(stage, sprite));
  return tile && !tile->member.isNull() ? std::optional(tile->member) : std::nullopt;
}

}  // namespace ruvi
