/*
 * Computes a sprite's rectangles and quads from its member's natural size and its own loc, size
 * and angles, and finds the pose that fits a given rectangle. Two sets are kept side by side: the
 * own ones in the coordinates of the sprite's movie, and the outer ones, mapped through the
 * stage's placement. A quad set by a script replaces the loc, size and angles until it is taken
 * away, and the capabilities of the member decide whether a sprite can turn at all.
 */
#include "stage/sprites/sprite_geometry.h"

#include <cmath>
#include <numbers>

#include "graphics/geometry/rect_mapping.h"
#include "movie/media/bitmap_data.h"
#include "movie/media/field_data.h"
#include "movie/media/plix_asset.h"
#include "movie/media/rich_text_media.h"
#include "stage/sprites/sprite_filters.h"
#include "stage/sprites/sprite_media.h"
#include "stage/sprites/sprite_types.h"
#include "stage/view/placement.h"

namespace ruvi {
namespace {

constexpr int32_t kDegreesPerTurn = 360;
constexpr int32_t kDegreesPerQuarter = 90;
// In hundredths of a degree a full turn is 36000, a half turn 18000 and a quarter 9000.
constexpr int32_t kFullTurn = kDegreesPerTurn * kAngleUnitsPerDegree;
constexpr int32_t kHalfTurn = kFullTurn / 2;
constexpr int32_t kQuarterTurn = kFullTurn / 4;

constexpr uint32_t kAllGeometryCaps = 0x3F;
// An actor's flags hold the GeometryCap bits two places higher: 0x84 becomes 0x21, kCanRotate with
// kRectBoundsQuad.
constexpr int kActorGeometryCapsShift = 2;

// A member's own size, and its registration point from its top left.
struct NaturalBox {
  GfxPoint size{};
  GfxPoint registration{};
  bool fixedSize = false;  // its sprites cannot be stretched
};

GfxPoint sizeOf(const GfxRect& rect) { return {rect.width(), rect.height()}; }
GfxPoint halfOf(GfxPoint size) { return {size.x / 2, size.y / 2}; }
GfxRect rectAt(GfxPoint corner, GfxPoint size) { return GfxRect{0, 0, size.x, size.y}.offset(corner); }
// For sizes that serve as divisors, so that an empty member or rectangle does not divide by zero.
GfxPoint atLeastOnePixel(GfxPoint size) { return {std::max(size.x, 1), std::max(size.y, 1)}; }

MemberType typeOf(const MemberRecord* member) { return member ? member->type : MemberType::Empty; }
bool isImage(MemberType type) { return type == MemberType::Bitmap || type == MemberType::Ole; }
bool hasOwnScore(MemberType type) { return type == MemberType::FilmLoop || type == MemberType::Movie; }
bool isTimed(MemberType type) { return hasOwnScore(type) || type == MemberType::DigitalVideo; }

NaturalBox naturalBox(const SpriteRecord& sprite, MemberRecord* member) {
  switch (typeOf(member)) {
    case MemberType::Bitmap:
    case MemberType::Ole: {
      const BitmapData& data = member->data<BitmapData>();
      return {sizeOf(data.rect), bitmapRegistration(data)};
    }
    case MemberType::FilmLoop:
    case MemberType::Movie:
    case MemberType::DigitalVideo: {
      MemberPropertyValue value;
      getMediaProperty(sprite.stage, *member, MemberPropertyCode::Rect, value);
      // Registered at the centre: 320 by 240 gives (160, 120).
      return {sizeOf(value.rect), halfOf(sizeOf(value.rect))};
    }
    case MemberType::Field:
    case MemberType::Button: return {.size = sizeOf(member->data<FieldData>().rect), .fixedSize = true};
    case MemberType::RichText: {
      const RichTextData& data = member->data<RichTextData>();
      return {.size = {data.imageWidth, data.imageHeight}, .fixedSize = true};
    }
    case MemberType::Plix: {
      const GfxRect rect = plx_GetDefaultRect(sprite.stage, *member);
      // The default rectangle is placed around the registration point, so a top left of (-20, -10)
      // means a registration of (20, 10).
      return {sizeOf(rect), -rect.topLeft(), (member->data<PlixData>().caps & kAssetRectSettable) != 0};
    }
    // A shape has no size of its own. It takes the sprite's, so it never counts as rescaled, and
    // it registers at its top left.
    case MemberType::Shape: return {{sprite.width, sprite.height}};
    default: return isShapeKind(sprite.kind) ? NaturalBox{{sprite.width, sprite.height}} : NaturalBox{};
  }
}

// Scales the registration with the member: (50, 25) in a box of 100 by 50 becomes (100, 100) at
// 200 by 200.
GfxPoint registrationAtSize(const NaturalBox& box, GfxPoint size) {
  GfxPoint point = box.registration;
  geo_MapPoint(point, rectAt({}, atLeastOnePixel(box.size)), rectAt({}, size));
  return point;
}

// The cosine and the sine. Quarter turns are exact, or a flipped sprite's bounds would grow by a pixel.
GfxPointD directionOf(int64_t angle) {
  const double radians = static_cast<double>(angle % kFullTurn) * std::numbers::pi / kHalfTurn;
  const GfxPointD direction{std::cos(radians), std::sin(radians)};
  return angle % kQuarterTurn == 0 ? GfxPointD{std::round(direction.x), std::round(direction.y)} : direction;
}

// Turns the quad about the pivot by the sprite's angles and flips; false for an upright sprite.
bool turn(const SpriteRecord& sprite, uint32_t caps, GfxQuad& quad, GfxPoint pivot) {
  if (!(caps & (kCanRotate | kCanSkew))) return false;
  // A horizontal flip is half a turn of both angles, which negates x and leaves y; a vertical flip
  // is half a turn of skew alone, which negates y. Both together give a rotation of 180 and a skew
  // of 360 degrees, a plain half turn.
  const int64_t rotation = int64_t{caps & kCanRotate ? sprite.rotation : 0} + sprite.flipH * kHalfTurn;
  const int64_t skew = int64_t{caps & kCanSkew ? sprite.skew : 0} + (sprite.flipH + sprite.flipV) * kHalfTurn;
  if (rotation % kFullTurn == 0 && skew % kFullTurn == 0) return false;
  spr_RotateQuad(quad, {static_cast<double>(pivot.x), static_cast<double>(pivot.y)}, rotation, skew);
  return true;
}

// Clamped before the cast, since casting a double outside the range of int32_t is undefined. A NaN
// ends up as INT32_MIN, because fmax prefers its other argument.
int32_t toInt32(double value) { return static_cast<int32_t>(std::fmin(std::fmax(value, INT32_MIN), INT32_MAX)); }
int32_t inAngleUnits(double degrees) { return toInt32(std::round(degrees * kAngleUnitsPerDegree)); }

GfxQuad quadOfPose(const NaturalBox& box, const SpritePose& pose) {
  const GfxPoint extent = atLeastOnePixel(box.size);
  const GfxPoint mirrored = box.size - box.registration;
  // How far the rectangle reaches left of and above the loc. A flip measures from the opposite
  // edge: a box 100 wide, registered at 30 and posed 200 wide, reaches 60 to the left, or 140 when
  // flipped. The flip is thereby used up, and only the angles are left to turn by.
  const GfxPoint reach{
      static_cast<int32_t>(int64_t{pose.width} * (pose.flipH ? mirrored : box.registration).x / extent.x),
      static_cast<int32_t>(int64_t{pose.height} * (pose.flipV ? mirrored : box.registration).y / extent.y)};
  GfxQuad quad = geo_QuadFromRect(rectAt(pose.loc - reach, {pose.width, pose.height}));
  spr_RotateQuad(quad, {static_cast<double>(pose.loc.x), static_cast<double>(pose.loc.y)}, inAngleUnits(pose.rotation),
                 inAngleUnits(pose.skew));
  return quad;
}

// Scaling the bounds of a turned sprite changes its angles as well as its size.
SpritePose fitTurnedPose(const NaturalBox& box, SpritePose pose, const GfxRect& rect) {
  const GfxQuad quad = quadOfPose(box, pose);
  const GfxRect bounds = geo_QuadBoundsRect(quad);
  const GfxPoint from = atLeastOnePixel(sizeOf(bounds));
  const GfxPoint to = atLeastOnePixel(sizeOf(rect));
  // The edges start at the bottom left corner and are stretched by the ratio of the two bounds.
  // When 140 pixels of width become 280, a bottom edge of (70, 70) becomes (140, 70), which is 157
  // long at about 26.6 degrees.
  const auto edgeTo = [&, bottomLeft = quad[3]](GfxPointD corner) {
    return GfxPointD{(corner.x - bottomLeft.x) * to.x / from.x, (corner.y - bottomLeft.y) * to.y / from.y};
  };
  const auto lengthOf = [](GfxPointD edge) { return toInt32(std::round(std::hypot(edge.x, edge.y))); };
  const auto angleOf = [](GfxPointD edge) {
    return std::atan2(edge.y, edge.x) * kDegreesPerTurn / (2 * std::numbers::pi);
  };
  const GfxPointD bottom = edgeTo(quad[2]), left = edgeTo(quad[0]);

  pose.width = lengthOf(bottom);
  pose.height = lengthOf(left);
  pose.rotation = spr_NearestAngle(pose.rotation, angleOf(bottom));
  // The left edge runs upwards, at rotation + skew - 90 degrees. Upright, the bottom lies at 0 and
  // the left at -90, so 90 - (0 + 90) gives a skew of 0.
  pose.skew = spr_NearestAngle(pose.skew, kDegreesPerQuarter - (angleOf(bottom) - angleOf(left)));
  geo_MapPoint(pose.loc, bounds, rect);
  return pose;
}

// The rect follows the quad at once, as the next preparation would make it, so that a script reading it back and a
// click before that preparation meet the sprite where its quad puts it.
void remapScriptQuad(SpriteRecord& sprite, uint32_t caps) {
  sprite.quad = stage_MapQuadOut(*sprite.stage, sprite.scriptQuad);
  sprite.draw.quadMoved = true;
  sprite.rectMode = false;
  if (caps & kRectBoundsQuad) sprite.rect = geo_QuadBoundsRect(sprite.quad);
}

}  // namespace

// Members other than images and Plix assets get neither kCanRotate nor kCanSkew, so turn() leaves
// their sprites upright whatever angles they hold.
uint32_t spr_GetGeometryCaps(const SpriteRecord& sprite, const MemberRecord* member) {
  if (!member) return 0;
  if (member->type == MemberType::Plix) return sprite.media.actorFlags >> kActorGeometryCapsShift & kAllGeometryCaps;
  return isImage(member->type) ? kAllGeometryCaps : uint32_t{kRectBoundsQuad};
}

// Works in a fixed order: the size, then the own rectangle, the mapped one, the turn, the bounds
// of the turned quads, and last the area that filters add. Later steps read what earlier ones
// stored.
bool spr_ComputeGeometry(SpriteRecord& sprite, MemberRecord* member, bool mapAlways) {
  const NaturalBox box = naturalBox(sprite, member);
  // Written back to the sprite, so the stretch stays off after this call.
  if (box.fixedSize) sprite.stretch = false;
  const GfxPoint size = sprite.stretch ? GfxPoint{sprite.width, sprite.height} : box.size;
  const bool rescaled = size != box.size;
  const GfxPoint registration = rescaled ? registrationAtSize(box, size) : box.registration;
  // Stored in the member's own pixels; the local one is scaled to the drawn size and places the
  // rectangle.
  sprite.registration = box.registration;
  sprite.drawnWidth = size.x;
  sprite.drawnHeight = size.y;
  sprite.memberRect = rectAt(sprite.loc, box.size);

  const bool maps = mapAlways || !hasOwnScore(typeOf(member));
  const uint32_t caps = spr_GetGeometryCaps(sprite, member);
  sprite.rectMode = !sprite.draw.scriptQuad;
  if (sprite.draw.scriptQuad) {
    sprite.quad = maps ? stage_MapQuadOut(*sprite.stage, sprite.scriptQuad) : sprite.scriptQuad;
    sprite.ownRect = {};
  } else {
    sprite.ownRect = rectAt(sprite.loc - registration, size);
    sprite.rect = maps ? stage_MapRectOut(*sprite.stage, sprite.ownRect) : sprite.ownRect;
    sprite.quad = geo_QuadFromRect(sprite.rect);
    // The registration is scaled as the rectangle was, so the sprite turns about the mapped place
    // of its loc.
    const GfxPoint pivot = sprite.rect.topLeft() + stage_ScaleDistances(*sprite.stage, registration);
    sprite.rectMode = !turn(sprite, caps, sprite.quad, pivot);
    // Turned in its own movie's pixels too, for the quad and the bounds that its scripts read.
    sprite.ownQuad = geo_QuadFromRect(sprite.ownRect);
    if (!sprite.rectMode) {
      turn(sprite, caps, sprite.ownQuad, sprite.ownRect.topLeft() + registration);
      // A movie scaled unevenly stretches its turned sprites with it, so one is drawn as that movie turned it: its
      // own quad mapped out, where turning it on the outer stage would turn it rigidly, out of its own place.
      if (maps) sprite.quad = stage_MapQuadOut(*sprite.stage, sprite.ownQuad);
    }
    // Only now may the bounds replace the upright rectangle, since the pivot above was taken from
    // its corner.
    if (!sprite.rectMode && (caps & kRectBoundsQuad)) sprite.ownRect = geo_QuadBoundsRect(sprite.ownQuad);
  }
  if (!sprite.rectMode && (caps & kRectBoundsQuad)) sprite.rect = geo_QuadBoundsRect(sprite.quad);
  sprite.ownRectScaled = sprite.draw.scriptQuad ? GfxRect{} : sprite.rect;
  if (member && isTextMember(*member)) spr_ComputeFieldBox(sprite, *member);

  // The filters grow only this copy. Hit tests go by rect and do not count the pixels that filters
  // add.
  sprite.drawnRect = sprite.rect;
  sprite.filterCount = evt_FilterBounds(sprite, sprite.drawnRect);
  return rescaled;
}

// Moves x along the direction of rotation and y along that of rotation + skew, a quarter turn
// further. With 9000 and 0, a corner 10 to the right of the pivot lands 10 below it.
void spr_RotateQuad(GfxQuad& quad, GfxPointD pivot, int64_t rotation, int64_t skew) {
  const GfxPointD across = directionOf(rotation), down = directionOf(rotation + skew);
  for (GfxPointD& corner : quad) {
    const double x = corner.x - pivot.x, y = corner.y - pivot.y;
    corner = {pivot.x + (across.x * x - down.y * y), pivot.y + (across.y * x + down.x * y)};
  }
}

SpritePose spr_RectToRotation(StageContext&, const SpriteRecord& sprite, MemberRecord* member, const GfxRect& rect,
                              const SpritePose& pose) {
  const MemberType type = typeOf(member);
  const GfxPoint size = sizeOf(rect);
  // Other members take the rectangle itself as their box, so nothing is rescaled; the timed ones
  // register at its centre, the rest at its top left.
  const NaturalBox box = isImage(type) || type == MemberType::Plix
                             ? naturalBox(sprite, member)
                             : NaturalBox{size, isTimed(type) ? halfOf(size) : GfxPoint{}};
  const bool turned = pose.rotation != 0 || pose.skew != 0 || pose.flipH || pose.flipV;
  // A flip alone counts as turned, as it moves the registration to the other side. A pose without
  // width or height has no edges to measure an angle from and is fitted as if upright, keeping its
  // angles.
  if (turned && pose.width != 0 && pose.height != 0 && (spr_GetGeometryCaps(sprite, member) & kCanRotate)) {
    return fitTurnedPose(box, pose, rect);
  }
  SpritePose fitted = pose;
  // A box of 100 by 100 registered at (50, 50), fitted to 200 by 100 at (10, 10), gets the loc
  // (110, 60).
  fitted.loc = rect.topLeft() + registrationAtSize(box, size);
  fitted.width = size.x;
  fitted.height = size.y;
  return fitted;
}

double spr_NearestAngle(double old, double angle) {
  // With an old angle of 350, an angle of 5 becomes 365 rather than falling back by almost a turn.
  return angle + kDegreesPerTurn * std::round((old - angle) / kDegreesPerTurn);
}

void spr_SetQuad(SpriteRecord& sprite, const MemberRecord* member, const GfxQuad& quad) {
  const uint32_t caps = spr_GetGeometryCaps(sprite, member);
  // Sprites that cannot take a quad keep their loc, size and angles, and the call changes nothing.
  if (!(caps & kCanTakeQuad)) return;
  sprite.scriptQuad = quad;
  sprite.draw.scriptQuad = true;
  remapScriptQuad(sprite, caps);
}

void spr_MoveQuad(SpriteRecord& sprite, double dx, double dy) {
  if (!sprite.draw.scriptQuad) return;
  // The distance is in the movie's own coordinates, so the script's quad moves and the outer one
  // is mapped from it afresh.
  geo_OffsetQuad(sprite.scriptQuad, dx, dy);
  remapScriptQuad(sprite, spr_GetGeometryCaps(sprite, spr_GetMember(*sprite.stage, sprite)));
}

}  // namespace ruvi
