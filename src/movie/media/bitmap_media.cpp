// The media messages of bitmaps and of embedded objects.

#include "graphics/codecs/dib.h"
#include "graphics/port/port_copy.h"
#include "movie/cast/cast_numbers.h"
#include "movie/media/bitmap_data.h"
#include "movie/media/bitmap_storage.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/preloading.h"
#include "platform/files/file_kind.h"
#include "platform/window/clipboard_image.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

using enum MediaMessageCode;

constexpr FourCC kObjectDataChunk = fourCC("OLED");

// The item holds the compression in its high half and the quality in its low one.
struct ImageSettings {
  uint16_t compression = 251;  // as the movie says
  uint16_t quality = 80;
};

// An item that is missing or too short gives the defaults for both fields. The braces fix the
// order of the two reads, compression first.
ImageSettings imageSettingsOf(const MemberRecord& member) {
  ByteReader in(member.info.item(MemberInfoItem::ImageSettings));
  const ImageSettings stored{in.u16(), in.u16()};
  return in.ok() ? stored : ImageSettings{};
}

// Both fields are written whichever one changes: setting quality 90 on a member without the item
// stores 251 and 90.
void storeImageSetting(MemberRecord& member, uint16_t ImageSettings::*field, int32_t value) {
  ImageSettings settings = imageSettingsOf(member);
  settings.*field = static_cast<uint8_t>(value);
  ByteWriter out;
  out.u16(settings.compression);
  out.u16(settings.quality);
  member.info.setItem(MemberInfoItem::ImageSettings, out.data());
}

Ref<Pixmap> pixmapIn(const std::any& value) {
  // The pointer form of any_cast gives null for an empty value or another type, where the other
  // form would throw.
  const auto* pixmap = std::any_cast<Ref<Pixmap>>(&value);
  return pixmap ? *pixmap : nullptr;
}

// The lock ends with this call; the Ref handed back keeps the pixmap alive after it. Null means
// that the media could not be loaded.
Ref<Pixmap> loadedImage(const MediaMessage& message) {
  const MediaLock lock(message.stage, *message.member);
  if (!lock) return nullptr;
  BitmapData& data = message.member->data<BitmapData>();
  // A loaded member without pixels gets an empty pixmap of its depth, which callers can tell from
  // a failed load.
  if (!data.pixmap) data.pixmap = pix_NewPixmap({data.depth}, {}, 0, 0);
  return data.pixmap;
}

// The clipboard takes opaque colours, so an image with alpha is flattened onto white.
bool copyToClipboard(const MediaMessage& message) {
  // The stage is needed both to load the image and to find its colours, so without one there is no
  // copy.
  const Ref<Pixmap> image = message.stage ? loadedImage(message) : nullptr;
  if (!image) return false;
  const Ref<Pixmap> flat = pix_NewPixmap(kFormatRgb32, nullptr, image->width, image->height);
  if (!flat) return false;
  pix_FillBlackOrWhite(*flat, FillShade::White);
  GfxPort to(flat);
  const GfxPort from(image, mbr_GetBitmapColorTable(*message.stage, *message.member));
  if (!gfx_CopyBits(to, flat->bounds(), from, image->bounds())) return false;

  ClipboardImage copied{flat->width, flat->height, {}};
  copied.pixels.reserve(static_cast<size_t>(flat->width) * static_cast<size_t>(flat->height));
  for (int y = 0; y < flat->height; ++y) {
    // The top byte is cleared, so 0xFF102030 is handed over as 0x102030.
    for (int x = 0; x < flat->width; ++x) copied.pixels.push_back(flat->row32(y)[x] & 0xFFFFFF);
  }
  ui_ClipboardSetImage(std::move(copied));
  return true;
}

// This platform has no pictures of its own, so the picture of a bitmap is a BMP file.
Ref<MemHandle> asDib(const MediaMessage& message) {
  const Ref<Pixmap> image = message.stage ? loadedImage(message) : nullptr;
  if (!image) return nullptr;
  // Only indexed pixels need a table; for the others a null one goes to the writer.
  const auto table = image->isIndexed() ? mbr_GetBitmapColorTable(*message.stage, *message.member) : nullptr;
  Bytes file = img_WriteDib(*image, table.get());
  return file.empty() ? nullptr : makeRef<MemHandle>(std::move(file));
}

// The palette member that the image depends on, or null when the image is too deep to be indexed
// or its palette is built in.
MemberRecord* paletteMemberOf(MemberRecord& member) {
  PlayerMemberRef palette;
  const bool needed = member.data<BitmapData>().depth <= kMaxIndexedDepth && mbr_GetPaletteRef(member, palette);
  return needed ? mbr_FindMember(*member.player, palette) : nullptr;
}

bool create(MediaMessage& message) {
  MemberRecord& member = *message.member;
  const Ref<Pixmap> image = message.source ? pixmapIn(message.source->media) : nullptr;
  // The common handling runs even when no image came with the message, and an empty member is then
  // a success.
  mbr_HandleCommonMessage(message);
  if (!image) return true;
  takeDecodedImage(member, {image, pixmapIn(message.source->valueA), nullptr});
  // A negative quality means that the source gave none, so the stored setting stays.
  if (message.source->imageQuality >= 0)
    storeImageSetting(member, &ImageSettings::quality, message.source->imageQuality);
  // The pixels came with the message, so there is nothing left to read before they can be used.
  member.set(kMemberLoaded);
  return true;
}

// Replaces the pixmap and the colours with copies of their own, so that a change to one member's
// pixels does not show in another that shared them. The matte can be built again and is dropped
// instead of copied. Fails when the pixels cannot be copied.
bool duplicate(BitmapData& data) {
  data.matte = data.mask = nullptr;
  if (data.colorTable) data.colorTable = clr_DuplicateColorTable(data.colorTable.get());
  return !data.pixmap || (data.pixmap = pix_Duplicate(data.pixmap.get()));
}

bool rebind(MediaMessage& message) {
  const BitmapData& data = message.member->data<BitmapData>();
  if (data.paletteMember > 0) {
    // The stored cast number has meaning only in the casts that the member came from. It is
    // resolved there first, and setBitmapPalette then translates the result for the member's
    // present cast. Built-in palettes are the same everywhere and are skipped.
    setBitmapPalette(*message.member, {castref_Get(*message.sourceCasts, data.paletteCastLib), data.paletteMember});
  }
  return true;
}

int32_t memorySize(const BitmapData& data) {
  size_t size = clr_GetTableBytes(data.colorTable.get());
  for (const auto& image : {data.pixmap, data.matte, data.mask}) size += pix_GetMemorySize(image.get());
  // Capped before it is narrowed to the 32-bit answer.
  return static_cast<int32_t>(std::min<size_t>(size, kMaxPixmapBytes));
}

int32_t storedSize(const MediaMessage& message) {
  MemberRecord& member = *message.member;
  // Without a stage the file cannot be asked, and a linked member answers the length of its chunk.
  if (mbr_IsLinked(member) && message.stage) return static_cast<int32_t>(mbr_GetLinkedFileSize(*message.stage, member));
  return static_cast<int32_t>(memberChunkLength(member, kBitmapBitsChunk));
}

// Colours that were given up still count, so that saving writes over their chunk.
bool hasOwnColors(MemberRecord& member) {
  return member.data<BitmapData>().colorTable || memberChunkLength(member, kBitmapColorsChunk) != 0;
}

// The order of the tests decides the status: first another label, then a picture format that is
// known but cannot be made here, then the remaining formats. Only then is an image read or
// written.
MediaStatus exchangeImage(MediaMessage& message) {
  MediaRequest& request = *message.request;
  if (request.label != MediaLabel::Image) return MediaStatus::LabelNotServed;
  if (request.format == MediaFormat::MacPict) return MediaStatus::ConversionFailed;
  if (request.format != MediaFormat::WinDib) return MediaStatus::FormatNotServed;
  if (message.code == mmGetMedia)
    return (request.data = asDib(message)) ? MediaStatus::Done : MediaStatus::ConversionFailed;
  // Missing data gives an empty DecodedImage, so it ends in the same failure as data that cannot
  // be read.
  const DecodedImage image = request.data ? img_ReadImage(*readerOver(request.data), kImageKindDib) : DecodedImage{};
  if (!image.pixmap) return MediaStatus::ConversionFailed;
  takeDecodedImage(*message.member, image);
  return MediaStatus::Done;
}

bool getProperty(MediaMessage& message) {
  MemberRecord& member = *message.member;
  const BitmapData& data = member.data<BitmapData>();
  // Cleared first, so that a property which fails does not leave an old value behind.
  MemberPropertyValue& value = *message.value = {};
  // Only the file knows the size of a linked image that was never read.
  if (mbr_IsLinked(member) && data.rect.empty() && message.stage) mbr_Preload(message.stage, member, false);
  switch (message.property) {
    using enum MemberPropertyCode;
    case Rect: value.rect = data.rect; return true;
    case RegPoint:
    case Registration:
    case CenterRegPoint:
      // The three properties share one answer, the point in use and whether it is centred. A
      // centred image of 101 by 50 at the origin gives (50, 25).
      value.point = data.registration();
      value.integer = data.has(kBitmapCentered);
      return true;
    case Depth: value.integer = data.depth; return true;
    case Palette: value.member = bitmapPalette(member); return true;
    case AlphaFlags: value.integer = data.flags & kBitmapSettingFlags; return true;
    case AlphaThreshold: value.integer = data.alphaThreshold; return true;
    case ImageCompression: value.integer = imageSettingsOf(member).compression; return true;
    case ImageQuality: value.integer = imageSettingsOf(member).quality; return true;
    case Picture: return static_cast<bool>(value.handle = asDib(message));
    case Image:
      if (const Ref<Pixmap> image = loadedImage(message)) value.other = image;
      return value.other.has_value();
    case MemberPropertyCode::ColorTable:
      // The image is loaded first because an image's own colours are dropped when it is unloaded,
      // and the palette would be answered in their place.
      if (message.stage && loadedImage(message)) value.other = mbr_GetBitmapColorTable(*message.stage, member);
      return value.other.has_value();
    default: return mbr_HandleCommonMessage(message);
  }
}

// These answer the change that they made, or 0 when they refuse.
uint32_t setImage(MediaMessage& message) {
  const Ref<Pixmap> image = pixmapIn(message.value->other);
  if (!image) return 0;
  BitmapData& data = message.member->data<BitmapData>();
  // This drops the old colours only when the depth changes, so an indexed image of the same depth
  // without colours of its own is shown in those already there.
  setBitmapImage(data, image);
  // Pixels that come with colours of their own are shown in them, as when they were imported.
  if (image->isIndexed() && image->colorTable) {
    data.colorTable = image->colorTable;
    data.set(kBitmapPaletteChosen, false);
  }
  message.member->set(kMemberLoaded);
  mbr_LinkPurgeList(*message.member);
  return kChangedMedia | kChangedProperties;
}

uint32_t setPalette(MediaMessage& message) {
  MemberRecord& member = *message.member;
  // Asked before the colours are cleared below, as hasOwnColors looks at them. The pixels are
  // loaded too, because the media counts as changed only when they are there to be saved again.
  const bool dropsColors = hasOwnColors(member) && loadedImage(message);
  member.data<BitmapData>().colorTable = nullptr;
  // The matte was made from colours that no longer apply.
  member.data<BitmapData>().matte = nullptr;
  member.data<BitmapData>().set(kBitmapPaletteChosen);
  setBitmapPalette(member, message.value->member);
  return dropsColors ? kChangedMedia | kChangedProperties : kChangedProperties;
}

uint32_t setSettingFlags(MediaMessage& message) {
  BitmapData& data = message.member->data<BitmapData>();
  // Not zero only when alpha is being turned on: flags 0x01 with a new value of 0x11 leave 0x10,
  // while flags 0x11 leave 0.
  const bool gainsAlpha =
      (message.value->integer & ~data.flags & kBitmapUsesAlpha) && data.depth == kFormatArgb32.depth;
  const Ref<Pixmap> image = gainsAlpha ? loadedImage(message) : nullptr;
  // The spare bytes of an image that never had alpha would make it vanish.
  const bool fills = image && image->creationAlphaDepth == 0 && !pix_HasAlphaContent(*image);
  // Whether to fill is settled before this point, because applyAlphaFlag raises the creation depth
  // that the test reads. Flags outside the setting flags stay: 0x20 with a value of 0x11 becomes
  // 0x31.
  data.flags = (data.flags & ~kBitmapSettingFlags) | (message.value->integer & kBitmapSettingFlags);
  applyAlphaFlag(data);
  // Every alpha byte is set to opaque, which changes the pixels and so counts as a change of the
  // media too.
  if (fills) pix_SetAlpha(*image, UINT8_MAX);
  data.matte = nullptr;
  return fills ? kChangedMedia | kChangedProperties : kChangedProperties;
}

// The point is stored even when the image is centred, though registration() ignores it until
// centring is turned off.
void setRegistration(BitmapData& data, GfxPoint point, bool centered) {
  data.regPoint = point;
  data.set(kBitmapCentered, centered);
}

bool setProperty(MediaMessage& message) {
  MemberRecord& member = *message.member;
  BitmapData& data = member.data<BitmapData>();
  const MemberPropertyValue& value = *message.value;
  uint32_t changes = kChangedProperties;
  switch (message.property) {
    using enum MemberPropertyCode;
    case RegPoint: setRegistration(data, value.point, false); break;
    case Registration: setRegistration(data, value.point, value.integer != 0); break;
    // The point in use is read before the flag changes, so turning centring off fixes it where it
    // was: a 100 by 60 image at the origin keeps (50, 30).
    case CenterRegPoint: setRegistration(data, data.registration(), value.integer != 0); break;
    case AlphaThreshold:
      data.alphaThreshold = static_cast<uint8_t>(value.integer);
      // The threshold goes into the matte of an image with alpha, so the next use must build it
      // again.
      data.matte = nullptr;
      break;
    case ImageCompression: storeImageSetting(member, &ImageSettings::compression, value.integer); break;
    case ImageQuality: storeImageSetting(member, &ImageSettings::quality, value.integer); break;
    case AlphaFlags: changes = setSettingFlags(message); break;
    case Palette: changes = setPalette(message); break;
    case Image: changes = setImage(message); break;
    // Other properties leave here, so this function notes no change for them.
    default: return mbr_HandleCommonMessage(message);
  }
  // A refusal, such as an image property that holds no pixmap, leaves the member unmarked and
  // answers false.
  if (changes != 0) mbr_NoteChange(message.stage, member, changes);
  return changes != 0;
}

}  // namespace

// Cases that return have dealt with the message. Those that break have filled in the answer or the
// list, and the common handler then sees the message as well.
bool mbr_BitmapMedia(MediaMessage& message) {
  MemberRecord& member = *message.member;
  switch (message.code) {
    case mmCreate: return create(message);
    case mmDuplicate: return duplicate(member.data<BitmapData>());
    case mmRebind: return rebind(message);
    case mmLoad: return loadBitmap(message.stage, member);
    // Taking the mask along also passes over the check for locks and unsaved changes in
    // mbr_UnloadBitmap.
    case mmUnload: mbr_UnloadBitmap(member, true); return true;
    case mmReadChunk: return readBitmapChunk(message);
    case mmWriteChunk: return writeBitmapChunk(message);
    case mmReadTypeData: return readBitmapTypeData(message);
    case mmWriteTypeData: return writeBitmapTypeData(message);
    case mmLinkedFileKind: message.answer = static_cast<int32_t>(FileKind::Bitmap); return true;
    case mmSpriteKind: message.answer = static_cast<int32_t>(SpriteKind::Bitmap); return true;
    case mmGetMedia:
    // True says only that the request was handled; its outcome is in the status.
    case mmSetMedia: message.status = exchangeImage(message); return true;
    case mmCopyToClipboard: return copyToClipboard(message);
    case mmGetProperty: return getProperty(message);
    case mmSetProperty: return setProperty(message);
    case mmDependentsReady: {
      MemberRecord* palette = message.stage ? paletteMemberOf(member) : nullptr;
      // An image without a palette member waits for nothing and is ready.
      message.answer = !palette || plr_IsMemberMediaReady(*message.stage->movie, *palette, false);
      return true;
    }
    case mmSaveDependents:
      if (MemberRecord* palette = paletteMemberOf(member)) message.answer = mov_AddToLoadList(*message.movie, *palette);
      return true;
    case mmMemorySize: message.answer = memorySize(member.data<BitmapData>()); break;
    case mmStoredSize: message.answer = storedSize(message); break;
    // The count must agree with the list below, so both ask hasOwnColors.
    case mmCountChunkKinds: message.answer = hasOwnColors(member) ? 2 : 1; break;
    case mmListChunkKinds:
      message.chunkKinds->push_back(kBitmapBitsChunk);
      if (hasOwnColors(member)) message.chunkKinds->push_back(kBitmapColorsChunk);
      break;
    default: break;
  }
  return mbr_HandleCommonMessage(message);
}

// The object's own data is its shared media data, which nothing here can read.
bool mbr_OleMedia(MediaMessage& message) {
  MemberRecord& member = *message.member;
  if (message.chunkKind == kObjectDataChunk && message.code == mmReadChunk) {
    std::optional<Bytes> bytes = message.stream->readBytes(message.length);
    // A failed read keeps the handle that the member had.
    if (bytes) member.mediaHandle = makeRef<MemHandle>(std::move(*bytes));
    return bytes.has_value();
  }
  if (message.chunkKind == kObjectDataChunk && message.code == mmWriteChunk) {
    // The common handler writes the data under the shared kind. A copy carries that kind, so the
    // caller's message keeps its own, and only the length is brought back. The handle is loaded
    // first, since the data may not be in memory yet.
    MediaMessage shared = message;
    shared.chunkKind = kSharedMediaChunk;
    const bool written =
        mbr_LoadMediaHandle(member) == ChunkReadStatus::ReadOrAbsent && mbr_HandleCommonMessage(shared);
    message.length = shared.length;
    return written;
  }
  // The object's chunk is listed first, and the bitmap's own follow from the call below.
  if (message.code == mmListChunkKinds) message.chunkKinds->push_back(kObjectDataChunk);
  const bool answer = mbr_BitmapMedia(message);
  // Adds the object's chunk to the count, so 1 becomes 2, or 2 becomes 3 for an image with colours
  // of its own.
  if (message.code == mmCountChunkKinds && message.answer > 0) ++message.answer;
  return answer;
}

}  // namespace ruvi
