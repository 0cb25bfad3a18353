// Where a sprite lies on the stage: from its member's size and registration point and its own loc, size, rotation, skew
// and flips to its rectangles and its quad, and back.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

// Sprites store angles in hundredths of a degree.
constexpr int32_t kAngleUnitsPerDegree = 100;

enum GeometryCap : uint32_t {
  kCanRotate = 0x01,
  kCanSkew = 0x02,
  kCanTakeQuad = 0x10,
  kRectBoundsQuad = 0x20,  // the sprite's rectangle follows its quad
};
uint32_t spr_GetGeometryCaps(const SpriteRecord& sprite, const MemberRecord* member);

// Answers whether the sprite is stretched to another size than its member's. Film loops and movies stay in the
// coordinates of their stage unless `mapAlways`; all others are mapped to the window's.
bool spr_ComputeGeometry(SpriteRecord& sprite, MemberRecord* member, bool mapAlways);
// Skew turns the y axis away from the x axis.
void spr_RotateQuad(GfxQuad& quad, GfxPointD pivot, int64_t rotation, int64_t skew);

// Angles are in degrees here.
struct SpritePose {
  GfxPoint loc;
  int32_t width = 0;
  int32_t height = 0;
  double rotation = 0;
  double skew = 0;
  bool flipH = false;
  bool flipV = false;
};

// What the pose must become for the sprite to fill the rectangle.
SpritePose spr_RectToRotation(StageContext& stage, const SpriteRecord& sprite, MemberRecord* member,
                              const GfxRect& rect, const SpritePose& pose);
// `angle`, give or take the full turns that bring it nearest to `old`.
double spr_NearestAngle(double old, double angle);

// A quad set by a script stands in for the loc, the size and the angles. Few members can take one.
void spr_SetQuad(SpriteRecord& sprite, const MemberRecord* member, const GfxQuad& quad);
void spr_MoveQuad(SpriteRecord& sprite, double dx, double dy);

}  // namespace ruvi
