/*
 * Answers the messages sent to a rich-text member, holding its three stored chunks as raw bytes
 * and drawing the third as its picture. Messages enter at mbr_RichTextMedia, whose switch hands
 * them to the helpers above it, and these share the member's RichTextData. The settings come from
 * the type data and the chunks from a load or from single chunk messages, so unloading drops the
 * chunks and leaves the settings in place. The plain text, the picture and the image size come
 * from the chunks, so code that answers them needs the member loaded first.
 */
#include "movie/media/rich_text_media.h"

#include <algorithm>

#include "graphics/pixmap/platform_image.h"
#include "graphics/port/coverage_runs.h"
#include "graphics/port/port_drawing.h"
#include "movie/media/handler_kit.h"
#include "movie/member/residency.h"
#include "movie/member/scroll_kind.h"
#include "movie/upcalls.h"
#include "stage/sprite_record.h"

namespace ruvi {
namespace {

// In the order of RichTextData::Chunk, because a code's position here is used as its index into
// the member's chunks. It is also the order in which load reads them.
constexpr std::array<FourCC, RichTextData::kChunkCount> kChunks = {fourCC("RTE0"), fourCC("RTE1"), fourCC("RTE2")};
// Two rects of four 16-bit values (16), two bytes (2), three words (6), a 32-bit pixel (4) and a
// wide colour (6) make 34.
constexpr size_t kTypeDataSize = 34;
constexpr int32_t kPixelsPerLine = 12;

// Gives kChunks.size() for a code that is not in the table, so callers compare with that before
// they index the chunks.
size_t indexOfChunk(FourCC code) { return std::ranges::find(kChunks, code) - kChunks.begin(); }

// Doubles as the test for whether the chunks are in memory: load takes zero to mean that there is
// nothing yet.
size_t heldBytes(const RichTextData& data) {
  size_t sum = 0;
  for (const Bytes& chunk : data.chunks) sum += chunk.size();
  return sum;
}

size_t storedBytes(const MemberRecord& member) {
  size_t sum = 0;
  for (const FourCC code : kChunks) sum += memberChunkLength(member, code);
  return sum;
}

// Takes over one chunk, whether it comes from load or from a chunk message. For the image chunk
// the size and depth are read from its first three 16-bit words, and the chunk is then kept whole,
// those words included.
bool mbr_ReadRichTextChunk(MemberRecord& member, FourCC code, Bytes chunk) {
  RichTextData& data = member.data<RichTextData>();
  const size_t index = indexOfChunk(code);
  if (index == kChunks.size()) return failMember(member, PlayerError::WrongMemberType);
  if (index == RichTextData::kImage) {
    ByteReader in(chunk);
    for (int32_t* word : {&data.imageWidth, &data.imageHeight, &data.imageDepth}) *word = in.u16();
    // An empty image chunk is accepted, as a member may have no picture; one that has bytes but
    // too few for the three words fails the member.
    if (!in.ok() && !chunk.empty()) return failMember(member, PlayerError::WrongMemberType);
  }
  data.chunks[index] = std::move(chunk);
  return true;
}

bool load(MemberRecord& member, RichTextData& data) {
  // Chunks that are already held are not read again, so bytes set by a chunk message are not
  // replaced by the stored ones.
  if (heldBytes(data) > 0) return markLoaded(member);
  for (const FourCC code : kChunks) {
    const MemberChunk chunk = mbr_ReadChildChunk(member, code);
    const bool answered = chunk.status == ChunkReadStatus::ReadOrAbsent;
    if (!answered || (chunk.handle && !mbr_ReadRichTextChunk(member, code, chunk.handle->bytes()))) {
      // A failure part way drops the chunks read so far. If they stayed, heldBytes would be above
      // zero and the next load would report an incomplete member as loaded.
      data.chunks = {};
      return false;
    }
    // The first absent chunk ends the reading without an error. A member with RTE0 but no RTE1 is
    // loaded with its document alone, and RTE2 is not looked for.
    if (!chunk.handle) break;
  }
  return markLoaded(member);
}

bool readSettings(BufStream& stream, RichTextData& data) {
  // The block is taken from the stream in one piece, so a stream that is too short fails before
  // any setting has been changed.
  const std::optional<Bytes> bytes = stream.readBytes(kTypeDataSize);
  if (!bytes) return false;
  ByteReader in(*bytes);
  data.textRect = readShortRect(in);
  data.boxRect = readShortRect(in);
  data.antialias = in.u8();
  data.scrolling = in.u8();
  for (int32_t* word : {&data.scrollTop, &data.lineStep, &data.pageHeight}) *word = in.u16();
  data.foreColor = ColorRecord::fromPixel32(in.u32());
  data.backColor = readWideColor(in);
  return true;
}

// Must write the same fields, in the same order and widths, as readSettings reads; a change to one
// needs the same change in the other and in kTypeDataSize.
bool writeSettings(BufStream& stream, const RichTextData& data) {
  ByteWriter out;
  writeShortRect(out, data.textRect);
  writeShortRect(out, data.boxRect);
  out.u8(data.antialias);
  out.u8(data.scrolling);
  for (const int32_t word : {data.scrollTop, data.lineStep, data.pageHeight}) out.u16(word);
  out.u32(blt_ColorToPixel32(data.foreColor, nullptr));
  writeWideColor(out, data.backColor);
  return stream.write(out.data());
}

// Rendering needs a stage for its pixel format, so without one there is no image.
Ref<Pixmap> renderFor(const MediaMessage& message) {
  return message.stage ? mbr_RenderRichTextImage(*message.stage, *message.member) : nullptr;
}

bool getMedia(MediaMessage& message, const RichTextData& data) {
  MediaRequest& request = *message.request;
  if (request.label == MediaLabel::Text) {
    if (!servesRequest(message, MediaLabel::Text, {MediaFormat::ZunHandle})) return false;
    request.data = terminatedText(asText(data.chunks[RichTextData::kPlainText]));
    return true;
  }
  if (!servesRequest(message, MediaLabel::Image, {MediaFormat::MacPict, MediaFormat::WinDib})) return false;
  // The request counts as served even when no image could be made; platformData and the options
  // are then left as they were.
  if (const Ref<Pixmap> image = renderFor(message)) {
    request.platformData = pix_NewCGImage(image);
    request.options[0] = 1;
    request.options[1] = 0;
  }
  return true;
}

// The scroll position, page height and colours are settings and are answered without the chunks.
// Rect, Text and Picture leave the switch to be answered under a media lock.
bool getProperty(MediaMessage& message, const RichTextData& data) {
  using enum MemberPropertyCode;
  MemberPropertyValue& value = *message.value;
  switch (message.property) {
    case ScrollTop: value.integer = data.scrollTop; return true;
    case PageHeight: value.integer = data.pageHeight; return true;
    case BackColor: value.color = data.backColor; return true;
    case ForeColor: value.color = data.foreColor; return true;
    case Rect:
    case Picture:
    case Text: break;
    default: return passOnProperty(message);
  }
  const MediaLock lock(message.stage, *message.member);
  if (message.property == Rect) value.rect = {0, 0, data.imageWidth, data.imageHeight};
  if (message.property == Text) value.text = asText(data.chunks[RichTextData::kPlainText]);
  if (message.property == Picture) value.handle = pictureOfImage(renderFor(message));
  // A lock that fails, or a picture that could not be made, hands the property on instead of
  // answering with what value holds.
  return (lock && (message.property != Picture || value.handle)) || passOnProperty(message);
}

bool setProperty(MediaMessage& message, RichTextData& data) {
  if (message.property == MemberPropertyCode::ScrollTop) {
    data.scrollTop = message.value->integer;
  } else if (message.property != MemberPropertyCode::Text) {
    return passOnProperty(message);
  }
  mbr_NoteChange(message.stage, *message.member, kChangedProperties);
  return true;
}

// Works in 64 bits, so that a large amount times the page height cannot overflow before the result
// is clamped to the text.
bool scroll(MediaMessage& message, RichTextData& data) {
  const int64_t amount = message.scrollAmount;
  const int sign = message.scrollUp ? -1 : 1;
  const int64_t pages = amount * data.pageHeight;
  // The last pixel row of the text: 19 for a text 20 high, and 0 for a rect with no height, which
  // keeps the clamp's range valid.
  const int64_t last = std::max(data.textRect.height() - 1, 0);
  int64_t top = data.scrollTop;
  switch (ScrollKind{message.scrollKind}) {
    case ScrollKind::Line: top += sign * kPixelsPerLine * amount; break;
    // A page move keeps one pixel row of the old page in view: with a page height of 20, one page
    // moves 19 and two pages move 39. A product of 1 or less is used as it is, so a page one pixel
    // high still moves.
    case ScrollKind::Page: top += sign * (pages > 1 ? pages - 1 : pages); break;
    case ScrollKind::Extreme: top = message.scrollUp ? 0 : last; break;
    case ScrollKind::Position: top = amount; break;
    // An unknown kind counts as handled, but moves nothing and notes no change.
    default: return true;
  }
  data.scrollTop = static_cast<int32_t>(std::clamp<int64_t>(top, 0, last));
  mbr_NoteChange(message.stage, *message.member, kChangedDisplay);
  return true;
}

}  // namespace

Ref<Pixmap> mbr_RenderRichTextImage(StageContext& stage, MemberRecord& member) {
  const RichTextData& data = member.data<RichTextData>();
  const GfxRect bounds{0, 0, data.imageWidth, data.imageHeight};
  const Ref<GfxPort> port = stage_NewImagePort(stage, bounds.right, bounds.bottom);
  // The background is filled first because the image is drawn over it with transparent ink, which
  // lets backColor show through. A member with no image data gives a plain rectangle of that
  // colour.
  if (!port || !gfx_FillRectWithColor(*port, bounds, data.backColor)) return nullptr;
  const bool drawn = data.image().empty() || pix_DrawPixelData(*port, bounds, nullptr, bounds, data.image(),
                                                               {Ink::Transparent}, data.foreColor);
  return drawn ? port->pixmap() : nullptr;
}

bool mbr_RichTextMedia(MediaMessage& message) {
  using enum MediaMessageCode;
  MemberRecord& member = *message.member;
  RichTextData& data = member.data<RichTextData>();
  switch (message.code) {
    case mmDuplicate:
    case mmCopyToClipboard:
    case mmPasteFromClipboard: return true;
    case mmLoad: return load(member, data);
    case mmReadChunk: {
      std::optional<Bytes> chunk = readChunkBytes(message);
      return chunk && mbr_ReadRichTextChunk(member, message.chunkKind, std::move(*chunk));
    }
    case mmWriteChunk:
      // The code has to be checked before it is used as an index; codes outside the table go to
      // the common handler.
      if (indexOfChunk(message.chunkKind) == kChunks.size()) return mbr_HandleCommonMessage(message);
      return writeChunkBytes(message, data.chunks[indexOfChunk(message.chunkKind)], PlayerError::RichTextWriteFailed);
    case mmUnload: data.chunks = {}; return markLoaded(member, false);
    case mmMemorySize: return answerAndPassOn(message, heldBytes(data));
    // An unloaded member holds no chunks, so its size is added up from the lengths of the stored
    // ones, without loading it.
    case mmStoredSize: return answerWith(message, member.has(kMemberLoaded) ? heldBytes(data) : storedBytes(member));
    case mmSpriteKind: return answerWith(message, static_cast<int>(SpriteKind::RichText));
    case mmReadTypeData: return readSettings(*message.stream, data);
    case mmWriteTypeData: return writeSettings(*message.stream, data);
    case mmCountChunkKinds:
    case mmListChunkKinds: return answerChunkKinds(message, kChunks);
    case mmGetMedia: return getMedia(message, data);
    case mmSetMedia: message.status = MediaStatus::LabelNotServed; return false;
    case mmGetProperty: return getProperty(message, data);
    case mmSetProperty: return setProperty(message, data);
    case mmScroll: return scroll(message, data);
    default: return mbr_HandleCommonMessage(message);
  }
}

}  // namespace ruvi
