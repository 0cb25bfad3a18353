// Bitmap members, and embedded objects, which show as bitmaps. What describes the image is always there; the images
// themselves only while the media is loaded.
#pragma once

#include "graphics/pixmap/pixmap.h"
#include "movie/records/member_record.h"
#include "platform/base/four_cc.h"

namespace ruvi {

class GfxPort;
struct StageContext;

inline constexpr FourCC kBitmapBitsChunk = fourCC("BITD");
inline constexpr FourCC kBitmapColorsChunk = fourCC("CLUT");

enum BitmapFlag : uint8_t {
  kBitmapDither = 0x01,
  // The palette was chosen after the image came with colours of its own, which a linked file then no longer gives.
  kBitmapPaletteChosen = 0x08,
  kBitmapUsesAlpha = 0x10,
  kBitmapCentered = 0x20,  // the registration point follows the middle of the image
  kBitmapWantsMatte = 0x40,
  kBitmapKeepsWhiteSpace = 0x80,
};

// The flags that MemberPropertyCode::AlphaFlags reads and writes, as its integer.
inline constexpr uint8_t kBitmapSettingFlags = kBitmapDither | kBitmapUsesAlpha | kBitmapKeepsWhiteSpace;

struct BitmapData {
  GfxRect rect;
  GfxPoint regPoint;
  int depth = 32;
  uint8_t flags = kBitmapCentered;
  uint8_t alphaThreshold = 1;
  // Its castLib is a stored number (cast_numbers.h).
  int16_t paletteCastLib = kBuiltInCastLib;
  int16_t paletteMember = -1;

  Ref<Pixmap> pixmap;
  Ref<ColorTable> colorTable;  // that came with an imported image, and stands in for the palette
  Ref<Pixmap> matte;
  Ref<Pixmap> mask;      // the image as the mask of the member before it; outlives the pixmap
  int fileQuality = -1;  // that the JPEG last read for it was saved at, -1 for another file; not the stored setting
  // Imported from a server, whose file comes later: its first read does what an import does to a file from the disk,
  // taking the JPEG's quality as the setting and, unless the import kept it, trimming the white border.
  bool takesFileQuality = false;
  bool trimsFileWhiteSpace = false;

  bool has(BitmapFlag flag) const { return (flags & flag) != 0; }
  void set(BitmapFlag flag, bool on = true) { flags = on ? flags | flag : flags & ~flag; }
  GfxPoint registration() const {
    return has(kBitmapCentered) ? rect.topLeft() + GfxPoint{rect.width() / 2, rect.height() / 2} : regPoint;
  }
};

// A palette member or a built-in palette.
PlayerMemberRef bitmapPalette(const MemberRecord& member);
void setBitmapPalette(MemberRecord& member, PlayerMemberRef palette);
// False for a built-in palette, and for one whose cast is gone.
bool mbr_GetPaletteRef(const MemberRecord& member, PlayerMemberRef& palette);
// The table with which the member's indexed pixels are read.
Ref<ColorTable> mbr_GetBitmapColorTable(StageContext& stage, MemberRecord& member);

// Takes the size and the format of the image too.
void setBitmapImage(BitmapData& data, Ref<Pixmap> image);
// Makes the pixmap count its alpha bytes or not, as the flag says.
void applyAlphaFlag(BitmapData& data);
// Builds the matte of a loaded member that wants one and has none.
bool mbr_BuildMatte(StageContext& stage, MemberRecord& member);
void mbr_UnloadBitmap(MemberRecord& member, bool withMask);

}  // namespace ruvi
