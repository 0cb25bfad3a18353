// The sprites of bitmap members, and their masks.

#include "graphics/mask/mask.h"
#include "graphics/port/port_copy.h"
#include "graphics/port/port_drawing.h"
#include "movie/cast/cast_table.h"
#include "movie/media/bitmap_data.h"
#include "movie/member/linked_media.h"
#include "movie/member/residency.h"
#include "movie/records/movie_record.h"
#include "movie/records/movie_versions.h"
#include "movie/records/player_error.h"
#include "stage/sprites/sprite_media.h"
#include "stage/sprites/sprite_types.h"

namespace ruvi {
namespace {

// Movies with a lower product version are drawn without dithering even if their bitmap has the
// dither flag.
constexpr int32_t kFirstProductWithDithering = 0x700;
// Mask members with a purge priority below this give up their image as soon as the mask has been
// made from it.
constexpr int32_t kFirstResidentPriority = 2;

MemberRecord* bitmapOf(StageContext& stage, SpriteRecord& sprite) {
  return memberOfType(stage, sprite, MemberType::Bitmap, MemberType::Ole);
}

// Null is normal for an image that isn't indexed. For an indexed one it means that there are no
// colours to draw with, which copyImage treats as a failure.
Ref<ColorTable> colorsOf(StageContext& stage, MemberRecord& member, const Pixmap& image) {
  return image.isIndexed() ? mbr_GetBitmapColorTable(stage, member) : nullptr;
}

// The mask stays with its member, whose own image is seldom shown and may go.
Ref<Pixmap> maskImageOf(StageContext& stage, MemberRecord& member) {
  BitmapData& data = member.data<BitmapData>();
  // A mask made earlier is returned without loading the member's image again.
  if (data.mask) return data.mask;
  // The lock lives only as long as this if statement, so it is gone before the image is unloaded
  // below. If the lock fails or there is no image, the mask stays null and the next call tries
  // again.
  if (const MediaLock lock(&stage, member); lock && data.pixmap) {
    data.mask = pix_NewMaskFromPort(GfxPort(data.pixmap, colorsOf(stage, member, *data.pixmap)), MaskKind::Copy);
  }
  if (member.purgePriority < kFirstResidentPriority) mbr_UnloadBitmap(member, false);
  if (!member.has(kMemberLoaded)) mbr_UnlinkPurgeList(member);
  return data.mask;
}

// The flag is set before the build, and stays set on the member. The result can be null, as
// spr_DrawBitmapHilite allows for.
Ref<Pixmap> matteOf(StageContext& stage, MemberRecord& member) {
  BitmapData& data = member.data<BitmapData>();
  data.set(kBitmapWantsMatte);
  mbr_BuildMatte(stage, member);
  return data.matte;
}

// A null image means that the sprite is drawn without a mask.
struct SpriteMask {
  Ref<Pixmap> image;
  GfxPoint origin{};
};

// The member must be loaded.
SpriteMask spr_PrepareBitmapMask(StageContext& stage, SpriteRecord& sprite, MemberRecord& member) {
  // Matte goes before mask when both flags are set. It is made from the member's own image, so its
  // origin stays at zero.
  if (sprite.inkFlags.matte) return {matteOf(stage, member)};
  MemberRecord* next = sprite.inkFlags.mask ? findMaskMember(stage, sprite) : nullptr;
  if (!next) return {};
  // Lines up the two registration points: with the sprite's at 20, 15 and the mask's at 5, 5 the
  // origin is 15, 10. Masks of another size than the bitmap therefore still sit in the right
  // place.
  return {maskImageOf(stage, *next), sprite.registration - bitmapRegistration(next->data<BitmapData>())};
}

bool copyImage(StageContext& stage, GfxPort& port, SpriteRecord& sprite, MemberRecord& member) {
  const BitmapData& data = member.data<BitmapData>();
  // Having no image counts as success: nothing is drawn and the caller reports no error.
  if (!data.pixmap) return true;
  const Ref<ColorTable> colors = colorsOf(stage, member, *data.pixmap);
  if (!colors && data.pixmap->isIndexed()) return false;

  // Must stay alive until the copy is done, because the options below hold only a plain pointer to
  // its image.
  const SpriteMask mask = spr_PrepareBitmapMask(stage, sprite, member);
  const MovieRecord& movie = *stage.movie;
  const bool dithers = data.has(kBitmapDither) && mov_GetProductVersion(movie.config) >= kFirstProductWithDithering;
  const CopyOptions options{.mask = mask.image.get(),
                            .maskOrigin = mask.origin,
                            .ink = sprite.inkParams,
                            .colors = sprite.colors,
                            .dither = dithers ? DitherMode::Diffusion : DitherMode::None,
                            .forceAffine = movie.settings.useFastQuads};
  const GfxPort image(data.pixmap, colors);
  // An upright sprite is scaled into its rect; a turned or distorted one is mapped onto its four
  // corners.
  return sprite.rectMode ? gfx_CopyBits(port, sprite.rect, image, image.bounds(), options)
                         : gfx_CopyBitsToQuad(port, sprite.quad, image, image.bounds(), options);
}

}  // namespace

// A centred bitmap's point is made relative to the corner of its rect; otherwise the stored point
// is used as it is.
GfxPoint bitmapRegistration(const BitmapData& data) {
  return data.has(kBitmapCentered) ? data.registration() - data.rect.topLeft() : data.regPoint;
}

MemberRecord* findMaskMember(StageContext& stage, const SpriteRecord& sprite) {
  MovieMemberRef ref = spr_GetMemberRef(sprite);
  // The upper bound is exclusive because the number is raised by one next, so the result never
  // passes kMaxMemberNumber.
  if (ref.member < 0 || ref.member >= kMaxMemberNumber) return nullptr;
  ++ref.member;
  MemberRecord* next = mov_GetMember(*stage.movie, ref);
  return next && (next->type == MemberType::Bitmap || next->type == MemberType::Ole) ? next : nullptr;
}

// Prepares the sprite even when its image can't be loaded yet: it still gets its draw type,
// geometry and inks, but isn't treated as opaque. It answers false early only when there is no
// bitmap or OLE member.
bool spr_PrepareBitmap(StageContext& stage, SpriteRecord& sprite, uint32_t) {
  MemberRecord* member = bitmapOf(stage, sprite);
  if (!member) return false;
  sprite.drawType = SpriteDrawType::Bitmap;
  // Loading tells a linked member its size.
  const bool loaded = member->has(kMemberLoaded) ||
                      (plr_IsMemberMediaReady(*stage.movie, *member, false) && MediaLock(&stage, *member));

  // Read only after the loading attempt, since the size and depth used below may have come with
  // it.
  const BitmapData& data = member->data<BitmapData>();
  spr_ComputeGeometry(sprite, member, false);
  spr_ComputeInk(stage, sprite, data.depth > 1);
  // Has to follow spr_ComputeInk, whose opaque flag it overrules: a sprite with no image, an empty
  // one or one with alpha does not cover its whole rectangle.
  if (!loaded || !data.pixmap || data.pixmap->bounds().empty() || data.has(kBitmapUsesAlpha)) {
    sprite.inkFlags.opaque = false;
  }
  return markShown(sprite);
}

Ref<Pixmap> spr_GetMaskPixmap(StageContext& stage, SpriteRecord& sprite) {
  MemberRecord* member = sprite.draw.mediaReady ? bitmapOf(stage, sprite) : nullptr;
  if (!member) return nullptr;
  const MediaLock lock(&stage, *member);
  // The lock ends on return, but the returned reference keeps the mask image alive. Null also
  // stands for a sprite whose inks need no mask.
  return lock ? spr_PrepareBitmapMask(stage, sprite, *member).image : nullptr;
}

void spr_DrawBitmap(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  MemberRecord* member = bitmapOf(stage, sprite);
  if (!member) return;
  const MediaLock lock(&stage, *member);
  // A failed lock and a failed copy are reported alike, and the member is touched in the purge
  // list either way.
  if (!lock || !copyImage(stage, port, sprite, *member)) reportDrawingError(*member, PlayerError::CannotDrawMember);
  mbr_TouchPurgeList(*member);
}

void spr_DrawBitmapHilite(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  MemberRecord* member = bitmapOf(stage, sprite);
  if (!member) return;
  const MediaLock lock(&stage, *member);
  if (!lock) return;
  // Built while the lock is held, whatever the sprite's ink, so that the highlight follows the
  // bitmap's shape.
  const Ref<Pixmap> matte = matteOf(stage, *member);
  if (!sprite.rectMode) {
    gfx_DrawPixmapInQuad(port, sprite.quad, matte.get(), stage.movie->settings.useFastQuads);
  } else if (matte) {
    gfx_DrawPixmapInRect(port, sprite.rect, *matte);
  } else {
    // With no matte to give a shape, an upright sprite has its whole rectangle inverted.
    gfx_InvertFrameRect(port, sprite.rect);
  }
}

}  // namespace ruvi
