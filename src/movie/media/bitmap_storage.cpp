/*
 * Moves a bitmap member's image between storage and memory. loadBitmap fills a member that is not
 * yet loaded, from a linked file, from the stored bits with their colours, or else from the shared
 * media data. Blob messages reach the same decoding through readBitmapChunk, which shares
 * takeChunk with the load from the member's own file. The functions meet in the member's
 * BitmapData, and its rect and depth, as read by readBitmapTypeData, must be there before the
 * bits, which carry neither.
 */
#include "movie/media/bitmap_storage.h"

#include <utility>

#include "graphics/codecs/bitd.h"
#include "graphics/port/port_copy.h"
#include "movie/cast/cast_table.h"
#include "movie/media/bitmap_data.h"
#include "movie/media/stored_rect.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/media_message.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "platform/files/file_kind.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

// The rect is followed by 16 bytes: two i32 for the registration point, a u16 depth, a u8 for the
// flags, a u8 threshold and two i16 for the palette.
constexpr size_t kTypeDataSize = kStoredRectBytes + 16;
constexpr size_t kStoredColorSize = 6;
constexpr int kDepths[] = {1, 2, 4, 8, 16, 24, 32};

// Draws the image through its colour table into a 32-bit pixmap and puts the mask in the top byte.
// A mask of another size, or a failed allocation, gives the image back as it was, without alpha.
Ref<Pixmap> withAlpha(const DecodedImage& image) {
  const Pixmap& mask = *image.mask;
  const Ref<Pixmap> deep = pix_NewPixmap(kFormatArgb32, {}, image.pixmap->width, image.pixmap->height);
  if (!deep || mask.bounds() != deep->bounds()) return image.pixmap;
  GfxPort to(deep);
  gfx_CopyBits(to, deep->bounds(), GfxPort(image.pixmap, image.colorTable), deep->bounds());
  constexpr int kAlphaShift = 24;
  // A 1-bit mask holds 0 or 1, so 1 * 255 gives the full alpha 255; the values of deeper masks are
  // used as they are.
  const uint32_t scale = mask.depth == 1 ? UINT8_MAX : 1;
  for (int y = 0; y < deep->height; ++y) {
    uint32_t* row = deep->row32(y);
    for (int x = 0; x < deep->width; ++x) {
      row[x] = (row[x] & ((1u << kAlphaShift) - 1)) | *pix_GetRawPixel(mask, x, y) * scale << kAlphaShift;
    }
  }
  return deep;
}

// The file is the truth about the image, but not about what was done to it on import or by scripts. Its kind is
// needed for the formats that only a module reads, as their bytes are not recognised.
bool readImageFile(StageContext* stage, MemberRecord& member, BufStream& file, FourCC kind) {
  DecodedImage image = img_ReadImage(file, kind);
  if (!image.pixmap) return false;
  if (!image.pixmap->colorTable) image.pixmap->colorTable = image.colorTable;
  if (stage && !mbr_FitImageToMovieColors(*stage, image)) return false;
  BitmapData& data = member.data<BitmapData>();
  if (std::exchange(data.trimsFileWhiteSpace, false) && !image.mask && !pix_TrimWhiteSpace(image.pixmap)) return false;
  const BitmapData before = data;
  const auto fits = [&](const Pixmap& pixmap) { return pixmap.bounds() == before.rect.offset(-before.rect.topLeft()); };
  // The trimmed image replaces the other when trimming brings it to exactly the stored size;
  // otherwise the untrimmed one stays.
  if (Ref<Pixmap> trimmed = image.pixmap;
      !fits(*trimmed) && !image.mask && pix_TrimWhiteSpace(trimmed) && fits(*trimmed)) {
    image.pixmap = trimmed;
  }
  takeDecodedImage(member, image);
  data.fileQuality = image.quality;
  const bool firstFromServer = std::exchange(data.takesFileQuality, false);
  if (firstFromServer && image.quality >= 0) {
    MemberPropertyValue quality{.integer = image.quality};
    setMediaProperty(stage, member, MemberPropertyCode::ImageQuality, quality);
  }
  if (firstFromServer && image.cutShort && stage) mbr_ReportCutShortLinkedFile(*stage->movie, member);
  // The stored placement and flags hold for an image of the same size and depth. If either
  // differs, what takeDecodedImage has set stays.
  if (fits(*data.pixmap) && data.depth == before.depth) {
    data.rect = before.rect;
    data.flags = before.flags;
    applyAlphaFlag(data);
  }
  // Read again, the file brings back the colours that a palette set by script took the place of.
  if (before.has(kBitmapPaletteChosen) && data.pixmap->isIndexed()) {
    data.colorTable = nullptr;
    data.set(kBitmapPaletteChosen);
  }
  return true;
}

// Bits are only stored packed when that makes them shorter, so the length tells the form.
bool readBits(BitmapData& data, ByteSpan bits) {
  constexpr int64_t kRowAlignmentBits = 16;
  BitdLayout layout{
      .width = data.rect.width(), .height = data.rect.height(), .depth = data.depth, .length = std::ssize(bits)};
  // Rows are padded to 16 bits: 17 pixels at depth 1 give (17 + 15) / 16 * 2 = 4 bytes. With 5
  // rows, 20 bytes of data are taken as unpacked, and another length as packed.
  const int64_t rowBytes = (int64_t{layout.width} * layout.depth + kRowAlignmentBits - 1) / kRowAlignmentBits * 2;
  layout.packed = layout.length != rowBytes * layout.height;
  ByteReader in(bits);
  data.pixmap = bitd_Read(in, layout);
  applyAlphaFlag(data);
  return static_cast<bool>(data.pixmap);
}

bool readColors(BitmapData& data, ByteSpan chunk) {
  if (data.depth > kMaxIndexedDepth) return true;
  ByteReader in(chunk);
  // Takes no more colours than the depth can index and no more than the chunk holds whole: at
  // depth 8, 100 bytes give 100 / 6 = 16 colours, set from entry 0 of a table made for 256.
  std::vector<ColorSpec> colors(std::min(chunk.size() / kStoredColorSize, size_t{1} << data.depth));
  for (ColorSpec& color : colors) color = {0, in.u16(), in.u16(), in.u16()};
  data.colorTable = clr_NewColorTable(1 << data.depth);
  return clr_SetColors(*data.colorTable, 0, colors);
}

Bytes writeColors(const ColorTable& table) {
  ByteWriter out;
  for (const ColorSpec& color : table.colors) {
    for (const uint16_t component : {color.red, color.green, color.blue}) out.u16(component);
  }
  return out.take();
}

// The pixels come with their colours, as when they were imported, so that they are read in them.
void attachOwnColors(BitmapData& data) {
  if (data.pixmap && data.pixmap->isIndexed() && data.colorTable) data.pixmap->colorTable = data.colorTable;
}

// From the member's file or from a blob, whichever of the pixels and their colours comes first.
bool takeChunk(MemberRecord& member, FourCC kind, const Ref<MemHandle>& chunk) {
  BitmapData& data = member.data<BitmapData>();
  bool taken = true;
  if (kind == kBitmapBitsChunk) taken = readBits(data, chunk->bytes());
  if (kind == kBitmapColorsChunk) taken = readColors(data, chunk->bytes());
  // Without a stage the image is not fitted to the movie's colours, and a file cut short is not
  // reported.
  if (kind == kSharedMediaChunk)
    taken = readImageFile(nullptr, member, *readerOver(chunk), mbr_GetMediaFormatId(member));
  if (!taken) mbr_SetError(member, PlayerError::DamagedData);
  if (taken) attachOwnColors(data);
  return taken;
}

// An empty chunk of bits holds no picture of a member that has a size: it is read, and found damaged.
bool loadChunk(MemberRecord& member, FourCC kind) {
  const MemberChunk chunk = kind == kSharedMediaChunk ? mbr_OpenMediaStream(member) : mbr_ReadChildChunk(member, kind);
  const GfxRect& rect = member.data<BitmapData>().rect;
  const bool sized = kind == kBitmapBitsChunk && chunk.handle && rect.width() > 0 && rect.height() > 0;
  return chunk.status == ChunkReadStatus::ReadOrAbsent &&
         ((chunk.length == 0 && !sized) || takeChunk(member, kind, chunk.handle));
}

// The bits come first, since whether they gave a pixmap decides what follows: the colours, or the
// shared media data. An Ole member without bits passes with no pixels.
bool loadStored(MemberRecord& member) {
  if (!loadChunk(member, kBitmapBitsChunk)) return false;
  if (BitmapData& data = member.data<BitmapData>(); data.pixmap) {
    if (!loadChunk(member, kBitmapColorsChunk)) return false;
    attachOwnColors(data);
    return true;
  }
  return member.type == MemberType::Ole || loadChunk(member, kSharedMediaChunk);
}

// Needs a stage, as the link is resolved through its movie. A file that does not open is no
// failure here: the member gets no new pixels, and loadBitmap still marks it as loaded.
bool loadLinked(StageContext* stage, MemberRecord& member) {
  if (!stage) return false;
  const auto file = openLinkedFile(*stage->movie, member);
  PathRef path;
  mbr_ResolveLinkedFile(*stage->movie, member, path, LinkSearch::None);
  if (!file || readImageFile(stage, member, *file, file_GetTypeCode(path))) return true;
  mbr_SetError(member, PlayerError::DamagedData);
  return false;
}

}  // namespace

void takeDecodedImage(MemberRecord& member, const DecodedImage& image) {
  BitmapData& data = member.data<BitmapData>();
  DecodedImage whole = image;
  if (!whole.colorTable) whole.colorTable = image.pixmap->colorTable;
  setBitmapImage(data, image.mask ? withAlpha(whole) : image.pixmap);
  // Asks the pixmap now held, not the one passed in, since withAlpha may have turned an indexed
  // image into a 32-bit one, which keeps no table.
  data.colorTable = data.pixmap->isIndexed() ? whole.colorTable : nullptr;
}

// An empty stream leaves the member as it is and succeeds. A failed read becomes an empty buffer,
// on which the reader fails, so after a false result the fields hold nothing usable.
bool readBitmapTypeData(MediaMessage& message) {
  BitmapData& data = message.member->data<BitmapData>();
  if (message.stream->remaining() == 0) return true;
  const Bytes stored = message.stream->readBytes(kTypeDataSize).value_or(Bytes());
  ByteReader in(stored);
  data.rect = readStoredRect(in);
  data.regPoint = {in.i32(), in.i32()};
  data.depth = in.u16();
  data.flags = in.u8() & ~kBitmapWantsMatte;
  data.alphaThreshold = in.u8();
  data.paletteCastLib = in.i16();
  data.paletteMember = in.i16();
  // A blob may go to any cast, so it names the palette's by its position in the movie.
  if (message.blobForm && message.stage && data.paletteMember > 0) {
    setBitmapPalette(*message.member,
                     plr_CastLibPosToId(*message.stage->movie, {data.paletteCastLib, data.paletteMember}));
  }
  const auto fits = [](int32_t side) { return side >= 0 && side <= kMaxPixmapSide; };
  return in.ok() && fits(data.rect.width()) && fits(data.rect.height()) && std::ranges::count(kDepths, data.depth) == 1;
}

bool writeBitmapTypeData(MediaMessage& message) {
  const BitmapData& data = message.member->data<BitmapData>();
  const bool byPosition = message.blobForm && message.stage && data.paletteMember > 0;
  ByteWriter out;
  writeStoredRect(out, data.rect);
  out.i32(data.regPoint.x);
  out.i32(data.regPoint.y);
  out.u16(data.depth);
  out.u8(data.flags & ~kBitmapWantsMatte);
  out.u8(data.alphaThreshold);
  // The counterpart of the conversion in readBitmapTypeData. The cast is written as a position,
  // while the member number goes out unchanged.
  out.i16(byPosition ? plr_CastLibIdToPos(*message.stage->movie, bitmapPalette(*message.member)).castLib
                     : data.paletteCastLib);
  out.i16(data.paletteMember);
  return message.stream->write(out.data());
}

bool readBitmapChunk(MediaMessage& message) {
  std::optional<Bytes> bytes = message.stream->readBytes(message.length);
  if (!bytes) return false;
  const auto chunk = makeRef<MemHandle>(std::move(*bytes));
  if (message.chunkKind == kSharedMediaChunk) message.member->mediaHandle = chunk;
  return takeChunk(*message.member, message.chunkKind, chunk);
}

bool writeBitmapChunk(MediaMessage& message) {
  const bool bits = message.chunkKind == kBitmapBitsChunk;
  if (!bits && message.chunkKind != kBitmapColorsChunk) return mbr_HandleCommonMessage(message);
  const MediaLock lock(message.stage, *message.member);
  if (!lock) return false;
  const BitmapData& data = message.member->data<BitmapData>();
  Bytes bytes;
  if (bits && data.pixmap) bytes = bitd_Write(*data.pixmap, img_GetEncodedSize(*data.pixmap, kImageKindBitd)->packed);
  if (!bits && data.colorTable) bytes = writeColors(*data.colorTable);
  // The length is set even without a stream, so a caller can learn the size without writing; a
  // table of 256 colours gives 256 * 6 = 1536.
  message.length = static_cast<uint32_t>(bytes.size());
  if (!message.stream || message.stream->write(bytes)) return true;
  mbr_SetError(*message.member, PlayerError::WriteFailed);
  return false;
}

bool loadBitmap(StageContext* stage, MemberRecord& member) {
  if (member.has(kMemberLoaded)) return true;
  if (!(mbr_IsLinked(member) ? loadLinked(stage, member) : loadStored(member))) return false;
  BitmapData& data = member.data<BitmapData>();
  if (!data.pixmap) data.pixmap = pix_NewPixmap({data.depth}, {}, 0, 0);
  // Set last, so that a failed load is tried again at the next call.
  member.set(kMemberLoaded);
  return true;
}

}  // namespace ruvi
