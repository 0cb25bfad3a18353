/*
 * Reading first tries the caller's kind, and only if that yields no pixmap matches the stream's
 * opening bytes against a signature table and decodes again. A second table maps each kind to its
 * reader and writer; a kind that is not in it goes to the media agents. Readers work on a copy of
 * the bytes, so the stream is moved only once the outcome is known: past the consumed data on
 * success, back to the start on failure. Writing uses the same handler table, and restores the
 * position if the stream refuses the bytes.
 */
#include "graphics/codecs/image_io.h"

#include <algorithm>
#include <string_view>

#include "graphics/codecs/bitd.h"
#include "graphics/codecs/dib.h"
#include "graphics/codecs/gif.h"
#include "graphics/codecs/jpeg.h"
#include "graphics/upcalls.h"
#include "platform/base/error_word.h"
#include "platform/streams/buf_stream.h"

namespace ruvi {
namespace {

using namespace std::string_view_literals;

// Must cover the furthest signature: 512 + 10 + 4 = 526 bytes. It also serves as the shortest
// length at which a picture is recognised.
constexpr size_t kSniffLength = 544;
constexpr size_t kPictureFileHeaderSize = 512;
constexpr size_t kPictureVersionOffset = 10;
constexpr auto kPictureVersion1 = "\x11\x01"sv;
// The `sv` suffix keeps the zero bytes; as a plain C string this would be empty and match
// everything.
constexpr auto kPictureVersion2 = "\x00\x11\x02\xFF"sv;
constexpr int64_t kSmallestPackingGain = 32;
constexpr FourCC kSystemPaletteKind = fourCC("\xFF\xFF\xFF\xFF");

// An entry with an offset needs a `shortestFile` no smaller than it, since `substr` throws when
// the offset lies beyond the end.
struct ImageSignature {
  FourCC kind;
  std::string_view bytes;
  size_t offset = 0;
  size_t shortestFile = 0;
};

// The first match wins, so order matters where two entries could fit the same bytes.
constexpr ImageSignature kSignatures[] = {
    {kImageKindDib, "BM"},
    {kImageKindDib, "\x28\0\0\0"sv},
    {kImageKindCel, "CCB "},
    {kImageKindJpeg, "\xFF\xD8\xFF"},
    {kImageKindGif, "GIF"},
    // Read by the PNG agent, which takes the file's own type code.
    {fourCC("PNGf"), "\x89PNG\r\n\x1A\n"},
    {kImageKindPicture, kPictureVersion1, kPictureVersionOffset, kSniffLength},
    {kImageKindPicture, kPictureVersion2, kPictureVersionOffset, kSniffLength},
    {kImageKindPictureFile, kPictureVersion1, kPictureFileHeaderSize + kPictureVersionOffset, kSniffLength},
    {kImageKindPictureFile, kPictureVersion2, kPictureFileHeaderSize + kPictureVersionOffset, kSniffLength},
    // The longer headers a bitmap may open with, after the pictures whose opening bytes they could also be.
    {kImageKindDib, "\x34\0\0\0"sv},
    {kImageKindDib, "\x38\0\0\0"sv},
    {kImageKindDib, "\x6C\0\0\0"sv},
    {kImageKindDib, "\x7C\0\0\0"sv},
};

// A null function means that the operation fails for this kind, without a try at the agents.
struct ImageFormatHandler {
  FourCC kind;
  DecodedImage (*read)(ByteReader& in, const BitdLayout& layout);
  Bytes (*write)(const Pixmap& pixmap, const ColorTable* table, bool packed);
};

// Any other kind is read and written through the media services.
constexpr ImageFormatHandler kHandlers[] = {
    {kImageKindBitd,
     [](ByteReader& in, const BitdLayout& layout) {
       return DecodedImage{bitd_Read(in, layout), {}, {}};
     },
     [](const Pixmap& pixmap, const ColorTable*, bool packed) { return bitd_Write(pixmap, packed); }},
    {kImageKindDib, [](ByteReader& in, const BitdLayout&) { return img_ReadDib(in); },
     [](const Pixmap& pixmap, const ColorTable* table, bool) { return img_WriteDib(pixmap, table); }},
    {kImageKindDibTopDown, nullptr,
     [](const Pixmap& pixmap, const ColorTable* table, bool) {
       return img_WriteDib(pixmap, table, {.topDown = true});
     }},
    {kImageKindGif, [](ByteReader& in, const BitdLayout&) { return img_ReadGif(in); }, nullptr},
    {kImageKindJpeg,
     [](ByteReader& in, const BitdLayout&) {
       DecodedImage image;
       const ByteSpan file = in.rest();
       image.pixmap = img_ReadJpeg(file, &image.cutShort);
       // Estimated only after a successful decode; otherwise quality stays -1.
       if (image.pixmap) image.quality = img_EstimateJpegQuality(file);
       return image;
     },
     nullptr},
    {kImageKindPicture, nullptr, nullptr},
    {kImageKindPictureFile, nullptr, nullptr},
};

const ImageFormatHandler* findHandler(FourCC kind) {
  const auto* found = std::ranges::find(kHandlers, kind, &ImageFormatHandler::kind);
  return found == std::end(kHandlers) ? nullptr : found;
}

// Up to `limit` bytes, leaving the stream where it is.
Bytes peek(BufStream& stream, int64_t limit) {
  const int64_t start = stream.position();
  // A negative limit counts as zero, and the buffer then shrinks to what was really read.
  Bytes bytes(static_cast<size_t>(std::clamp<int64_t>(limit, 0, stream.remaining())));
  bytes.resize(stream.readSome(bytes));
  stream.seek(start);
  return bytes;
}

std::optional<FourCC> sniff(BufStream& stream) {
  const Bytes bytes = peek(stream, kSniffLength);
  const std::string_view head = asText(bytes);
  for (const ImageSignature& signature : kSignatures) {
    if (head.size() >= signature.shortestFile && head.substr(signature.offset).starts_with(signature.bytes)) {
      return signature.kind;
    }
  }
  err_Post(ErrorWord::UnknownKind);
  return std::nullopt;
}

// Leaves the stream at its starting position on failure, which lets the caller sniff and try again
// from the same bytes.
DecodedImage decode(BufStream& stream, FourCC kind, const BitdLayout& layout) {
  const int64_t start = stream.position();
  DecodedImage image;
  if (const ImageFormatHandler* handler = findHandler(kind); !handler) {
    image = img_ImportThroughAgent(stream, kind);
  } else if (handler->read) {
    // Bitmap bits have no end of their own, so the layout's length bounds them.
    const Bytes encoded = peek(stream, kind == kImageKindBitd ? layout.length : kMaxPixmapBytes);
    ByteReader in(encoded);
    image = handler->read(in, layout);
    // The reader counts from the start of the copy: begun at 100 with 40 bytes consumed, the
    // stream ends at 140.
    stream.seek(start + static_cast<int64_t>(in.position()));
  }
  if (image.pixmap) return image;
  stream.seek(start);
  return {};
}

void promoteAlpha(Pixmap& pixmap) {
  if (!pixmap.hasAlpha() && pix_HasAlphaContent(pixmap)) pixmap.creationAlphaDepth = pixmap.alphaDepth = kAlphaDepth;
}

}  // namespace

DecodedImage img_ReadImage(BufStream& stream, FourCC kind, const BitdLayout& layout) {
  DecodedImage image = kind == kImageKindUnknown ? DecodedImage{} : decode(stream, kind, layout);
  if (!image.pixmap) {
    // Sniffing the kind that has just failed would only repeat the failure.
    if (const std::optional<FourCC> sniffed = sniff(stream); sniffed && *sniffed != kind) {
      image = decode(stream, *sniffed, layout);
    }
  }
  if (image.pixmap) promoteAlpha(*image.pixmap);
  return image;
}

bool img_WriteImage(BufStream& stream, const Pixmap& pixmap, const ColorTable* table, FourCC kind, bool packed) {
  const ImageFormatHandler* handler = findHandler(kind);
  if (!handler) return img_ExportThroughAgent(stream, pixmap, table, kind);
  if (!handler->write) return false;
  const Bytes encoded = handler->write(pixmap, table, packed);
  // For other kinds no bytes means failure, as with a 2-bit pixmap written as a DIB.
  if (encoded.empty()) return kind == kImageKindBitd;  // The bits of an empty bitmap.
  const int64_t start = stream.position();
  if (stream.write(encoded)) return true;
  stream.seek(start);
  return false;
}

std::optional<EncodedSize> img_GetEncodedSize(const Pixmap& pixmap, FourCC kind) {
  if (kind != kImageKindBitd) return std::nullopt;
  const int64_t plain = bitd_GetSize(pixmap, false);
  const int64_t packed = bitd_GetSize(pixmap, true);
  // The gain must exceed 32 bytes: 1000 plain against 968 packed stays plain, against 967 is
  // packed.
  return plain - packed > kSmallestPackingGain ? EncodedSize{packed, true} : EncodedSize{plain, false};
}

Ref<ColorTable> clr_ReadColorTable(BufStream& stream, FourCC kind) {
  // These two ask for the platform's own palette, and it has none.
  if (kind == kImageKindUnknown || kind == kSystemPaletteKind) return {};
  return media_ReadColorTable(stream, kind);
}

Ref<Pixmap> img_ImportPlatformPicture(const PlatformPicture*) { return {}; }

}  // namespace ruvi
