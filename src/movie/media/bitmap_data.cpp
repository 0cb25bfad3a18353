/*
 * Keeps the parts of a bitmap member in step: its pixels, the colours they are read with, and the
 * matte and mask that go with them. A new image resets what depended on the old one, and the matte
 * is built again from the pixels when asked for. The palette is held as a stored cast number,
 * which is translated through the member's cast on the way in and out.
 */
#include "movie/media/bitmap_data.h"

#include "graphics/color/builtin_palettes.h"
#include "graphics/mask/mask.h"
#include "movie/cast/cast_numbers.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_store.h"
#include "movie/member/type_services.h"
#include "movie/palettes.h"

namespace ruvi {

PlayerMemberRef bitmapPalette(const MemberRecord& member) {
  const BitmapData* data = member.findData<BitmapData>();
  const CastLibRecord* cast = mbr_GetCastLib(member);
  // Negative numbers are built-in palettes and need no cast, so -1 is answered even for a member
  // without one.
  if (data && data->paletteMember < 0) return {kBuiltInCastLib, data->paletteMember};
  const int16_t castLib = data && cast ? castref_Get(cast->refs, data->paletteCastLib) : 0;
  if (castLib == 0 || data->paletteMember == 0) return {kBuiltInCastLib, kSystemPalette};
  return {castLib, data->paletteMember};
}

void setBitmapPalette(MemberRecord& member, PlayerMemberRef palette) {
  BitmapData& data = member.data<BitmapData>();
  CastLibRecord* cast = mbr_GetCastLib(member);
  data.paletteMember = palette.member;
  data.paletteCastLib =
      palette.member > 0 && cast ? cast_TranslateCastLibNumber(*cast, palette.castLib) : kBuiltInCastLib;
}

bool mbr_GetPaletteRef(const MemberRecord& member, PlayerMemberRef& palette) {
  palette = bitmapPalette(member);
  return !palette.isBuiltIn();
}

Ref<ColorTable> mbr_GetBitmapColorTable(StageContext& stage, MemberRecord& member) {
  const BitmapData& data = member.data<BitmapData>();
  if (data.colorTable) return data.colorTable;
  // The depth is capped because a direct-colour image has no indexed depth of its own to ask a
  // table for.
  return clr_GetPaletteTable(stage, bitmapPalette(member), std::min(data.depth, kMaxIndexedDepth));
}

void setBitmapImage(BitmapData& data, Ref<Pixmap> image) {
  // Compared before the depth is overwritten. An image of the same depth keeps the old colours, so
  // a caller that brings new ones sets them afterwards.
  if (image->depth != data.depth) data.colorTable = nullptr;
  data.rect = image->bounds();
  data.depth = image->depth;
  data.set(kBitmapUsesAlpha, image->hasAlpha());
  data.pixmap = std::move(image);
  data.matte = data.mask = nullptr;
}

void applyAlphaFlag(BitmapData& data) {
  if (!data.pixmap || data.pixmap->depth != kFormatArgb32.depth) return;
  data.pixmap->alphaDepth = data.has(kBitmapUsesAlpha) ? kAlphaDepth : 0;
  // Gathered, not replaced: once alpha has been on, this still shows it after the flag is turned
  // off, and setSettingFlags relies on that.
  data.pixmap->creationAlphaDepth |= data.pixmap->alphaDepth;
}

bool mbr_BuildMatte(StageContext& stage, MemberRecord& member) {
  BitmapData& data = member.data<BitmapData>();
  // True also means that there was nothing to build; false means no pixels or no mask made.
  if (!data.has(kBitmapWantsMatte) || data.matte) return true;
  if (!data.pixmap) return false;
  const GfxPort port(data.pixmap, data.pixmap->isIndexed() ? mbr_GetBitmapColorTable(stage, member) : nullptr);
  data.matte =
      pix_NewMaskFromPort(port, MaskKind::Matte, kWhiteColor, data.pixmap->hasAlpha() ? data.alphaThreshold : 0);
  return static_cast<bool>(data.matte);
}

void mbr_UnloadBitmap(MemberRecord& member, bool withMask) {
  BitmapData& data = member.data<BitmapData>();
  // Only a purge or an erasure may take pixels that are in use, or that exist nowhere else.
  if (!withMask && (member.lockCount > 0 || (member.changes & kChangedMedia))) return;
  data.pixmap = data.matte = nullptr;
  data.colorTable = nullptr;
  if (withMask) data.mask = nullptr;
  member.clear(kMemberLoaded);
}

bool mbr_SetBitmapMedia(StageContext&, MemberRecord& member, Ref<Pixmap> image, const PathRef* link,
                        const std::any& previous) {
  if (!image) return false;
  BitmapData& data = member.data<BitmapData>();
  // The earlier settings come back first, and the new image then overwrites size, format and
  // pixels.
  if (const auto* old = std::any_cast<BitmapData>(&previous)) data = *old;
  setBitmapImage(data, image);
  // Set in either case, so that colours copied from the earlier data do not outlive their image.
  data.colorTable = image->isIndexed() ? image->colorTable : nullptr;
  if (data.colorTable) data.set(kBitmapPaletteChosen, false);
  if (link) mbr_SetLinkedPath(member, *link);
  return true;
}

void mbr_DropBitmapCaches(MemberRecord& member) {
  BitmapData& data = member.data<BitmapData>();
  data.matte = data.mask = nullptr;
}

bool mbr_HasOnlyPendingImage(const MemberRecord& member) {
  const BitmapData* data = member.findData<BitmapData>();
  return data && data->mask && !data->pixmap;
}

}  // namespace ruvi
