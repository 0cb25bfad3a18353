/*
 * Creates the objects that text styles hold, ties them to styles and serves them through layout,
 * drawing, clicks and disposal. ste_NewEmbed makes a record and ste_PrepareEmbedStyle puts it in a
 * style, whose hook table then leads the engine to the hooks near the end. The hooks work out
 * sizes and positions and pass the rest on through ste_SendEmbed, which picks the application's
 * handler or the default one. A record's useCount goes up when a style enters the style table and
 * down when it leaves, and the data is freed at zero; shared images keep a count of their own. The
 * bitmap functions stand apart: they check, cut and convert a fixed header followed by rows of
 * pixels.
 */
#include "styledtext/embedded/embed_record.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/style_info.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {

namespace {

constexpr uint64_t kEmbedClassFlags = 0x2004;
constexpr uint64_t kEmbedTextClassFlags = 0x200A;
constexpr uint64_t kClassActivation = 0x800;
constexpr uint64_t kClassEmbedMeasured = 0x100000;
// The reasons that ste_EmbedEnterTableHook tells apart when a style enters a table: one leaves the
// style untouched, and two may give it its own copy of the object.
constexpr int kReasonNoNumber = 8;
constexpr int kReasonCopy = 5;
constexpr int kReasonPaste = 6;
// The limit includes the closing zero, so a text of 42 bytes is the longest kept in the record
// itself.
constexpr size_t kInlineTextMax = 43;
constexpr int64_t kDefaultRoundness = 16;
constexpr int64_t kMetafileDefaultSize = 32;
// The bitmap header has a fixed length, and the pixel rows begin right behind it. The fields at
// the offsets below are 16 bits wide, low byte first.
constexpr size_t kBitmapHeaderBytes = 86;
constexpr size_t kBitmapWidthAt = 56;
constexpr size_t kBitmapHeightAt = 58;
constexpr size_t kBitmapRowBytesAt = 62;
constexpr size_t kBitmapDepthAt = 64;
constexpr uint64_t kClassCloser = 0x1036;
constexpr uint64_t kClassOpener = 0x0806;

// Kinds whose data is a zero-terminated text, kept in the inline bytes when short and in data when
// long; SteEmbedRecord::text reads either.
bool isTextKind(int64_t kind) { return kind == 11 || kind == 13 || kind == 28 || kind == 29; }
bool takesRect(int64_t kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 14; }
// ste_NewEmbed gives these kinds the whole-line flag, and the measuring and drawing code then
// takes their height from the style's line and not from the record.
bool wholeLineKind(int64_t kind) { return kind == 11 || kind == 13 || kind == 37 || (kind >= 23 && kind <= 26); }

// Reads a signed word, low byte first: 0x2C 0x01 gives 300. A word that would run past the end
// reads as 0, which the bitmap checks then refuse as a size.
int16_t word16(const std::string& bytes, size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// The hook tables of object styles: with the object's own class query or the engine's, and with the insertion
// fixup that keeps the object for one derived style or none.
constexpr SteStyleHooks makeHooks(bool objectClass, bool fixupOnce) {
  SteStyleHooks hooks{};
  hooks.init = ste_EmbedInitHook;
  hooks.measure = ste_EmbedMeasureHook;
  hooks.charClass = objectClass ? ste_EmbedClassHook : ste_DefaultCharClass;
  hooks.draw = ste_EmbedDrawHook;
  hooks.enteredTable = ste_EmbedEnterTableHook;
  hooks.removedFromTable = ste_EmbedLeaveTableHook;
  hooks.insertionFixup = fixupOnce ? ste_EmbedFixupOnceHook : ste_EmbedFixupHook;
  hooks.click = ste_EmbedClickHook;
  hooks.broadcast2 = ste_EmbedActivateHook;
  return hooks;
}

// Indexed by objectClass and then fixupOnce. Styles hold pointers into this table, so its entries
// must stay in place while the program runs.
constexpr SteStyleHooks kEmbedHooks[2][2] = {{makeHooks(false, false), makeHooks(false, true)},
                                             {makeHooks(true, false), makeHooks(true, true)}};

// A style does not store which variant it has; the class query function in its hooks tells.
bool objectClassOf(const SteStyleHooks* hooks) { return hooks && hooks->charClass == ste_EmbedClassHook; }

// When the last user goes, the image's bytes are dropped, though the image itself may live on in a
// document's list.
void releaseImage(SteEmbedRecord& record) {
  if (!record.image) return;
  if (--record.image->useCount <= 0) record.image->data.clear();
  record.image.reset();
}

// Empties the record but leaves it standing with its sizes and flags, since styles may still point
// at it. The chain is detached first and its records are emptied too.
void freeData(SteEmbedRecord& record) {
  releaseImage(record);
  record.picture.reset();
  record.data.clear();
  record.data2.clear();
  for (SteEmbedPtr next = std::move(record.next); next; next = std::move(next->next)) freeData(*next);
}

// Decides whether the minimum width applies. Text and array kinds are judged by their contents and
// kEmbedBytes by its dataSize; other kinds never count as empty.
bool hasNoData(const SteEmbedRecord& record) {
  const int64_t kind = record.kind();
  if (isTextKind(kind) || kind == kEmbedArray) return record.text().empty() && record.data.empty();
  if (kind == kEmbedBytes) return record.dataSize == 0;
  return false;
}

// The width the object takes in the line: with width 40, preferred width 60 and side pads of 1 the
// result is 62.
int64_t pieceWidth(const SteEmbedRecord& record) {
  const int64_t width = record.preferredWidth > record.width ? record.preferredWidth : record.width;
  return width + record.padLeft + record.padRight;
}

// The first placeholder byte of the object under the hit offset, in the run the walker is on.
int64_t objectStart(SteStyleWalker& walker, int64_t hitOffset) {
  // An object covers charUnitStep + 1 bytes, and a run can hold several in a row. With a run from
  // 100 and two bytes each, a hit at 105 gives 104; a hit before the run gives the run's start.
  const int64_t unit = walker.curStyle->charUnitStep + 1;
  const int64_t runStart = walker.curStyleRunStart();
  return runStart + std::max<int64_t>(hitOffset - runStart, 0) / unit * unit;
}

// The object's rectangle as the view lays it out, in document coordinates; without a view every point is on it.
bool pointerOnObject(SteDocument& document, SteStyleWalker& walker, const SteSelectionPoint& hit) {
  if (!document.textView) return true;
  const int64_t unit = walker.curStyle->charUnitStep + 1;
  const int64_t first = objectStart(walker, hit.hitOffset);
  SteRect opening, closing;
  // The first and last bytes are laid out apart, so the rectangles of both are joined to cover the
  // whole object. The second offset is held to the text's length.
  ste_ViewCharRect(document, first, opening, true, 0);
  ste_ViewCharRect(document, std::min(first + unit - 1, document.textLength), closing, true, 0);
  return ste_PointInRect(hit.pointer, ste_UnionRect(opening, closing));
}

}  // namespace

const SteStyleHooks* ste_EmbedHooks(bool objectClass, bool fixupOnce) { return &kEmbedHooks[objectClass][fixupOnce]; }

// The walk stops at a record that someone else holds as well; that record keeps its successors.
SteEmbedRecord::~SteEmbedRecord() {
  // Each record the chain alone holds gives up its successor before it goes, so that no destructor recurses.
  SteEmbedPtr chain = std::move(next);
  while (chain && chain.use_count() == 1) chain = std::move(chain->next);
}

// Long text in data goes before the inline bytes. The inline search is bounded by the array's
// size, because those bytes need not contain a zero.
std::string SteEmbedRecord::text() const {
  if (!data.empty()) return std::string(data.c_str());
  const auto* begin = reinterpret_cast<const char*>(inlineBytes.data());
  return std::string(begin, strnlen(begin, inlineBytes.size()));
}

SteEmbedPtr ste_NewEmbed(SteGlobals& globals, int64_t kindFlags, const SteEmbedData* given, int64_t dataSize,
                         int64_t flags, int64_t descent, int64_t refCon, bool ownUse) {
  SteMemGlobals& memory = *globals.memGlobals;
  const int64_t owner = memory.currentOwnerId;
  // The memory made here is counted under a fresh owner id. The former id is put back just before
  // the single return, so an early return added between would leave the wrong owner in force.
  memory.currentOwnerId = ++memory.idCounter;
  auto record = std::make_shared<SteEmbedRecord>();
  record->kindFlags = kindFlags | flags | (ownUse ? int64_t{kEmbedOwnUse} : int64_t{0});
  // An own-use record starts at 1, so styles leaving the table do not bring it to zero by
  // themselves; otherwise the count starts at 0 and the styles raise it.
  record->useCount = ownUse ? 1 : 0;
  record->refCon = refCon;
  record->dataSize = dataSize;
  const int64_t kind = record->kind();
  if (wholeLineKind(kind)) record->kindFlags |= kEmbedWholeLine;
  if (kind == kEmbedRoundRect && record->dataSize == 0) record->dataSize = kDefaultRoundness;
  SteRect rect;
  if (given) {
    if (takesRect(kind)) {
      rect = given->rect;
      // The rectangle is kept as given in the inline bytes, while the record's width and height
      // below hold just its size.
      std::memcpy(record->inlineBytes.data(), &given->rect, sizeof given->rect);
    } else if (kind == kEmbedMetafile) {
      rect = given->rect;
      // A metafile given without a size gets 32 by 32, so it still takes up room in the line.
      if (rect.bottom == rect.top && rect.right == rect.left) {
        rect.bottom = rect.top + kMetafileDefaultSize;
        rect.right = rect.left + kMetafileDefaultSize;
      }
      record->data = given->bytes;
    } else if (isTextKind(kind)) {
      std::string text(given->bytes.c_str());
      // Bounded text is cut to dataSize bytes; a negative dataSize sets no bound.
      if (kind == kEmbedBoundedText && dataSize >= 0 && static_cast<int64_t>(text.size()) > dataSize) {
        text.resize(static_cast<size_t>(dataSize));
      }
      // Text goes to one place or the other: 42 bytes stay inline and 43 go to data.
      // SteEmbedRecord::text depends on data being empty for inline text.
      if (text.size() + 1 <= kInlineTextMax) {
        std::copy(text.begin(), text.end(), record->inlineBytes.begin());
      } else {
        record->data = text;
      }
    } else if (kind == kEmbedBytes) {
      // Takes at most dataSize bytes, and fewer if fewer were given; a negative size takes none.
      record->data = given->bytes.substr(0, static_cast<size_t>(std::max<int64_t>(dataSize, 0)));
    } else if (kind == kEmbedBitmap) {
      record->data = given->bytes;
      // Bytes shorter than the header are kept, but the record gets no size from them.
      if (given->bytes.size() >= kBitmapHeaderBytes) {
        rect = {0, 0, word16(given->bytes, kBitmapHeightAt), word16(given->bytes, kBitmapWidthAt)};
      }
    } else if (kind == kEmbedPicture) {
      record->picture = given->picture;
      if (record->picture) rect = {0, 0, record->picture->height, record->picture->width};
    } else if (kind == kEmbedSharedImage) {
      record->image = given->image;
      if (record->image) {
        // The object's share in the image, given back in releaseImage.
        ++record->image->useCount;
        record->image->dataKind |= 0x8;
        rect = {0, 0, record->image->height, record->image->width};
      }
    } else if (kind != kEmbedFrameOnly) {
      record->data = given->bytes;
      // An array's size is taken from the bytes themselves, whatever size the caller passed.
      if (kind == kEmbedArray) record->dataSize = static_cast<int64_t>(given->bytes.size());
    }
  }
  // Just the size counts from here on: top 10, left 20, bottom 50, right 80 gives height 40 and
  // width 60. An object without a size keeps the record's own starting width, height and pads.
  const SteRect atOrigin{0, 0, rect.bottom - rect.top, rect.right - rect.left};
  if (kind == kEmbedMetafile || kind == kEmbedReference20 || kind == kEmbedSharedImage) record->frame = atOrigin;
  if (atOrigin.bottom != 0 || atOrigin.right != 0) {
    record->width = std::max<int64_t>(atOrigin.right, 0);
    record->height = std::max<int64_t>(atOrigin.bottom, 0);
    record->padAbove = record->padBelow = record->padLeft = record->padRight = 1;
  }
  // A negative descent is a 16.16 fixed-point number with its sign turned, rounded to a whole:
  // -0x28000 stands for 2.5 and gives 3. Zero and positive values are whole already.
  record->descent = descent < 0 ? (0x8000 - descent) >> 16 : descent;
  memory.currentOwnerId = owner;
  return record;
}

// With no document or style at hand, the message goes straight to the default handler, which frees
// the data; an application's handler is not told.
void ste_DisposeEmbed(SteEmbedPtr record) {
  if (!record) return;
  ste_DefaultEmbedHandler(nullptr, *record, record->kind(), kEmbedDispose, record->callData, nullptr, nullptr);
}

int64_t ste_DefaultEmbedHandler(SteDocument* document, SteEmbedRecord& record, int64_t kind, int message, int64_t,
                                void* argument, void* additional) {
  // currentStyle is set just while ste_SendEmbed runs, so a direct call such as the one in
  // ste_DisposeEmbed finds none and uses 0.
  const int64_t word2 = record.currentStyle ? record.currentStyle->embedWord2 : 0;
  switch (message) {
    case kEmbedTextLength: {
      const auto* text = static_cast<const char*>(argument);
      // The text length is the smaller of the bound and the text's own length, so without a bound
      // the answer is 0.
      const int64_t bound = additional ? *static_cast<const int64_t*>(additional) : 0;
      return std::min<int64_t>(bound, text ? static_cast<int64_t>(std::strlen(text)) : 0);
    }
    case kEmbedPress:
      // A press selects two bytes, the opening and closing placeholder. This needs hitOffset at
      // the object's first byte, which ste_EmbedClickHook sees to.
      if (document && kind != kEmbedNone4 && kind != 28 && kind != 29 && argument) {
        const auto* point = static_cast<const SteSelectionPoint*>(argument);
        ste_SetSelection(*document, point->hitOffset, point->hitOffset + 2, 0, 0);
      }
      // The answer goes back to ste_EmbedClickHook, which marks the selection points when it is
      // not zero.
      return word2;
    case kEmbedDrag:
    case kEmbedRelease:
    case kEmbedPressWord: return word2;
    case kEmbedDispose: freeData(record); return 0;
    default: return 0;
  }
}

// Styles keep an ordinal and not a function, so a newly installed handler serves existing styles
// of ordinal 1 at once. With none installed, these fall back to the default handler.
SteEmbedHandler ste_EmbedHandlerOf(const SteGlobals& globals, int64_t ordinal) {
  return ordinal == 1 && globals.embedHandler ? globals.embedHandler : ste_DefaultEmbedHandler;
}

int64_t ste_SendEmbed(SteDocument* document, const SteStyleRecord& style, SteEmbedRecord& record, int message,
                      void* argument, void* additional) {
  // Messages go to the last record of a chain. Disposal stays with the head, because freeData
  // takes the chain apart from there.
  SteEmbedRecord* target = &record;
  while (message != kEmbedDispose && target->next) target = target->next.get();
  const SteEmbedHandler handler =
      document ? ste_EmbedHandlerOf(*document->globals, style.embedHandler) : ste_DefaultEmbedHandler;
  // The pointer is valid just for the call and is cleared afterwards, as the style may be a
  // temporary one of the caller; a handler must not keep it.
  target->currentStyle = &style;
  // The call data comes from the style, so two styles sharing one record can each bring their own.
  target->callData = style.embedData;
  const int64_t answer = handler(document, *target, target->kind(), message, style.embedData, argument, additional);
  target->currentStyle = nullptr;
  return answer;
}

// Turns a base style into one that holds the object and answers the object's kind. With a mask,
// the mask is also filled in to say which fields carry the object.
int64_t ste_PrepareEmbedStyle(SteDocument& document, int64_t offset, const SteEmbedPtr& record, int16_t tag,
                              int64_t handler, int64_t callData, SteStyleRecord& style, bool keepOnce,
                              SteStyleMask* mask, SteFontRecord* font, SteFontMask* fontMask) {
  // An import streams its text: the object takes the style that the import gives it, not the one at the selection.
  if (!document.insertStream) {
    if (mask) {
      ste_GetStyleInfo(document, nullptr, 0, style, *mask);
      mask->clear(style_field::hooks);
    } else {
      // Without a mask, a valid insertion style is the base, and otherwise the style at the caret.
      const uint16_t insertion = document.insertionStyle;
      style = insertion < document.styleTable.size() ? document.styleTable[insertion]
                                                     : ste_StyleAtOffset(document, ste_GetCaretOffset(document));
    }
    if (font) *font = ste_FontOfStyle(document, style);
    if (fontMask) fontMask->setAll();
    // The caret moves after the base style has been read, because ste_StyleAtOffset above looks at
    // the caret's old place.
    ste_PlaceCaret(document, offset);
  }
  const int64_t kind = record->kind();
  const bool text = kind == kEmbedText || kind == kEmbedBoundedText;
  const bool notText = (record->kindFlags & kEmbedNotTextClass) || !text;
  // Objects of text keep the engine's class query, so that their characters are classed as text
  // and not as placeholders.
  style.hooks = ste_EmbedHooks(keepOnce && !text, keepOnce);
  if (notText) {
    style.classFlags |= kEmbedClassFlags;
  } else if (record->kindFlags & kEmbedTextClass) {
    style.classFlags |= kEmbedTextClassFlags;
  }
  if (record->kindFlags & kEmbedActivates) style.classFlags |= kClassActivation;
  style.embedHandler = handler;
  style.embedRef = record;
  style.embedData = callData;
  style.embedWord1 = record->refCon;
  // A step of 1 makes a unit of two bytes, the opening and the closing placeholder; layout and hit
  // testing compute the unit as charUnitStep + 1.
  style.charUnitStep = 1;
  style.embedWord2 = ste_NextUniqueId(document);
  style.attributes[kAttrTag] = tag;
  // Sent when the style is complete, so the handler sees the final fields and can still alter them
  // before the caller uses the style.
  ste_SendEmbed(&document, style, *record, kEmbedPrepareStyle, &style, nullptr);
  if (mask) {
    namespace sf = style_field;
    // These are the fields set above. Without them in the mask, applying the style through it
    // would lose part of the object.
    const size_t fields[] = {sf::hooks,    sf::charUnitStep, sf::classFlags, sf::attribute(kAttrTag), sf::embedWord2,
                             sf::embedRef, sf::embedData,    sf::embedWord1, sf::embedHandler};
    for (const size_t field : fields) mask->set(field);
  }
  return kind;
}

std::optional<std::string> ste_MakeBitmap(int32_t width, int32_t height, std::string_view rows) {
  // Pixels take four bytes and the rows have no padding. The row size must fit a signed 16-bit
  // field, so the widest bitmap is 8191 pixels, with 32764 bytes a row.
  const int64_t rowBytes = int64_t{width} * 4;
  if (width <= 0 || height <= 0 || rowBytes > INT16_MAX || height > INT16_MAX ||
      static_cast<int64_t>(rows.size()) != rowBytes * height)
    return std::nullopt;
  std::string bytes(kBitmapHeaderBytes, '\0');
  const auto put = [&bytes](size_t at, int64_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
  };
  put(kBitmapWidthAt, width);
  put(kBitmapHeightAt, height);
  put(kBitmapRowBytesAt, rowBytes);
  put(kBitmapDepthAt, kSteBitmapDepth);
  bytes += rows;
  return bytes;
}

// The rows in the answer are a view into record.data, so they hold just as long as that string is
// neither changed nor freed.
std::optional<SteBitmapPixels> ste_BitmapPixels(const SteEmbedRecord& record) {
  if (record.kind() != kEmbedBitmap || record.data.size() < kBitmapHeaderBytes) return std::nullopt;
  SteBitmapPixels pixels{word16(record.data, kBitmapWidthAt),
                         word16(record.data, kBitmapHeightAt),
                         word16(record.data, kBitmapRowBytesAt),
                         {}};
  // Rows may be longer than width * 4 but not shorter, and the data must cover them all. The size
  // test above keeps the subtraction of the header from wrapping.
  if (word16(record.data, kBitmapDepthAt) != kSteBitmapDepth || pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rowBytes < pixels.width * 4 ||
      record.data.size() - kBitmapHeaderBytes < static_cast<size_t>(pixels.rowBytes) * pixels.height)
    return std::nullopt;
  pixels.rows =
      std::string_view(record.data).substr(kBitmapHeaderBytes, static_cast<size_t>(pixels.rowBytes) * pixels.height);
  return pixels;
}

std::optional<std::string> ste_CropBitmap(std::string_view record, double left, double top, double right,
                                          double bottom) {
  // The bytes are wrapped in a local record so that ste_BitmapPixels can check them. The pixels
  // point into this record, so it has to outlive the copying below.
  SteEmbedRecord bitmap;
  bitmap.kindFlags = kEmbedBitmap;
  bitmap.data = record;
  const std::optional<SteBitmapPixels> pixels = ste_BitmapPixels(bitmap);
  if (!pixels) return std::nullopt;
  // The four arguments are the shares to cut from each side, held between 0 and 1. A width of 200
  // with left 0.25 and right 0.1 keeps columns 50 to 179.
  const auto cut = [](double part, int32_t size) {
    return static_cast<int32_t>(std::lround(std::clamp(part, 0.0, 1.0) * size));
  };
  const int32_t x0 = cut(left, pixels->width), x1 = pixels->width - cut(right, pixels->width);
  const int32_t y0 = cut(top, pixels->height), y1 = pixels->height - cut(bottom, pixels->height);
  // Cuts that meet or cross leave no pixels and give no bitmap.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  if (x0 == 0 && y0 == 0 && x1 == pixels->width && y1 == pixels->height) return std::string(record);
  std::string rows;
  rows.reserve(static_cast<size_t>(x1 - x0) * 4 * static_cast<size_t>(y1 - y0));
  for (int32_t y = y0; y < y1; ++y) {
    // Steps through the source by rowBytes, which may include padding, but copies just the kept
    // pixels, since ste_MakeBitmap demands rows without gaps.
    rows += pixels->rows.substr(
        static_cast<size_t>(y) * static_cast<size_t>(pixels->rowBytes) + static_cast<size_t>(x0) * 4,
        static_cast<size_t>(x1 - x0) * 4);
  }
  return ste_MakeBitmap(x1 - x0, y1 - y0, rows);
}

std::optional<std::string> ste_BitmapAsPng(const SteEmbedRecord& record) {
  const std::optional<SteBitmapPixels> bitmap = ste_BitmapPixels(record);
  if (!bitmap) return std::nullopt;
  // PNG stores its numbers high byte first, unlike the bitmap header.
  const auto big = [](std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
  };
  const auto chunk = [&big](std::string& out, std::string_view type, std::string_view body) {
    // The length counts the body alone, while the checksum covers the type and the body; that is
    // why the place after the length is remembered.
    big(out, static_cast<uint32_t>(body.size()));
    const size_t from = out.size();
    out += type;
    out += body;
    big(out, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(out.data() + from), static_cast<uInt>(out.size() - from))));
  };
  // Rows of red, green, blue and alpha, each after its filter byte (none).
  std::string rows;
  rows.reserve((static_cast<size_t>(bitmap->width) * 4 + 1) * static_cast<size_t>(bitmap->height));
  for (int32_t y = 0; y < bitmap->height; ++y) {
    rows += '\0';
    const std::string_view row = bitmap->rows.substr(static_cast<size_t>(y) * static_cast<size_t>(bitmap->rowBytes));
    for (int32_t x = 0; x < bitmap->width; ++x) {
      const std::string_view pixel = row.substr(static_cast<size_t>(x) * 4, 4);
      // Swaps the first and third byte of the pixel: 10 20 30 FF is put as 30 20 10 FF.
      rows += {pixel[2], pixel[1], pixel[0], pixel[3]};
    }
  }
  // compressBound gives room for the worst case. compress2 then sets packedSize to the size really
  // used, to which the buffer is cut.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                static_cast<uLong>(rows.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return std::nullopt;
  packed.resize(packedSize);
  std::string header;
  big(header, static_cast<uint32_t>(bitmap->width));
  big(header, static_cast<uint32_t>(bitmap->height));
  header += {8, 6, 0, 0, 0};  // 8 bits a channel, with alpha; deflate, no filter choice, not interlaced
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  return png;
}

std::optional<SteEmbedExtent> ste_EmbedExtent(const SteDocument& document, const SteStyleRecord& style) {
  if (!style.embedRef) return std::nullopt;
  const SteEmbedRecord& record = *style.embedRef;
  const int64_t kind = record.kind();
  // Objects of text have no extent of their own, because the view measures their characters.
  if (kind == kEmbedText || kind == kEmbedBoundedText) return std::nullopt;
  // Measured on a copy, so that asking for the extent changes nothing in the document.
  SteEmbedRecord measured = record;
  if (kind == kEmbedMarker) {
    measured.height = document.globals->markWidth;
    measured.width = kSteCellMarkExtra + document.globals->markWidth;
  }
  if (hasNoData(measured)) measured.width = std::max(measured.width, measured.minimumWidth);
  SteEmbedExtent extent;
  // The width is shared evenly by the object's bytes: width 60 with pads of 1 and a unit of two
  // bytes gives 31 for each byte.
  extent.byteWidth = static_cast<double>(pieceWidth(measured)) / static_cast<double>(style.charUnitStep + 1);
  if (kind == kEmbedMarker) {
    extent.marker = std::max<int64_t>(record.value1, 1);
    extent.markSize = measured.height;
  }
  // A whole-line object gives its width but no ascent or descent.
  if (record.kindFlags & kEmbedWholeLine) return extent;
  int64_t top = 0;  // of the object, above the baseline
  if (record.kindFlags & kEmbedCentred) {
    // The odd unit goes above the baseline: height 25 gives descent 12 and ascent 13.
    extent.descent = measured.height / 2;
    extent.ascent = top = measured.height - extent.descent;
  } else if (record.kindFlags & kEmbedOnBaseline) {
    extent.ascent = top = measured.height;
  } else {
    // The line's leading is the view's own: the object gives only its pads.
    extent.ascent = measured.height + measured.padAbove - measured.descent;
    extent.descent = measured.descent + measured.padBelow;
    top = measured.height - measured.descent;
  }
  // A bitmap is shown in the object's own rectangle, inside its pads, at the size the object is given.
  if (ste_BitmapPixels(record)) {
    // Points at the style's record and not at the local copy, which is gone on return.
    extent.bitmap = &record;
    // Measured from the baseline downwards: for height 40, top 35, left pad 1 and width 60 it is
    // -35, 1, 5, 61.
    extent.bitmapRect = {-top, measured.padLeft, measured.height - top, measured.padLeft + measured.width};
  }
  return extent;
}

void ste_InstallEmbedHandlers(SteGlobals& globals, SteEmbedHandler application, SteEmbedLoaded loaded) {
  globals.embedHandler = application;
  globals.embedLoaded = loaded;
  globals.embedKeysInstalled = true;
}

void ste_EmbedInitHook(SteDocument& document, SteStyleRecord& style, const SteFontRecord& font) {
  // The engine's own setup runs first, because the ascent, descent and leading read from the style
  // below are what it leaves there.
  if (document.globals->styleHooks.init) document.globals->styleHooks.init(document, style, font);
  style.classFlags |= kClassEmbedMeasured;
  if (!style.embedRef) return;
  SteEmbedRecord& record = *style.embedRef;
  if (record.kindFlags & kEmbedWholeLine) return;
  int64_t ascent = style.auxWord2;
  int64_t descent = record.descent;
  const int64_t leading = style.auxWord4;
  // Aligns the object's top with the text's ascent: height 40 with ascent 12 gives descent 28. The
  // result is stored in the record because ste_EmbedDrawHook places the object by it.
  if (record.kindFlags & kEmbedDescentFromAscent) {
    descent = record.height - ascent;
    record.descent = descent;
  } else if (record.kindFlags & kEmbedCentred) {
    descent = record.height / 2;
    ascent = std::max(ascent, descent);
    record.descent = descent;
  } else if (record.kindFlags & kEmbedOnBaseline) {
    descent = 0;
    ascent = std::max(ascent, record.height);
    record.descent = descent;
  } else {
    ascent = record.height + record.padAbove - record.descent;
    // The leading is taken off the descent, since the style holds it separately: descent 5, pad 1
    // and leading 2 give 4.
    descent = record.descent + record.padBelow - leading;
  }
  // The style's fields have 16 bits, so larger sizes stop at the limit and do not wrap.
  style.auxWord2 = static_cast<int16_t>(std::clamp<int64_t>(ascent, INT16_MIN, INT16_MAX));
  style.auxWord3 = static_cast<int16_t>(std::clamp<int64_t>(descent, INT16_MIN, INT16_MAX));
}

// Fills positions 1 to count from the start given in positions[0], so the array needs count + 1
// entries.
void ste_EmbedMeasureHook(SteDocument& document, SteStyleWalker& walker, const char*, int64_t count, int64_t mode,
                          int64_t* positions, uint16_t* types) {
  if (types) std::fill_n(types, count, 0);
  const SteStyleRecord& style = *walker.curStyle;
  const int64_t start = positions[0];
  // Without an object the bytes take no width, and all positions equal the start.
  if (!style.embedRef || count <= 0) {
    for (int64_t i = 1; i <= count; ++i) positions[i] = start;
    return;
  }
  SteEmbedRecord& record = *style.embedRef;
  if (record.kind() == kEmbedMarker) {
    // The marker's size comes from the globals on each measuring, so a changed markWidth takes
    // effect without touching the object.
    record.height = document.globals->markWidth;
    record.width = kSteCellMarkExtra + document.globals->markWidth;
  } else if (record.kind() == kEmbedText || record.kind() == kEmbedBoundedText) {
    record.width = 0;  // the view measures the text; the engine's widths are zero
  }
  // The handler may change the record's size, so it is asked before the width is used; mode 1
  // measures with the sizes at hand.
  if (mode != 1) ste_SendEmbed(&document, style, record, kEmbedMeasure, &walker, nullptr);
  if (hasNoData(record)) record.width = std::max(record.width, record.minimumWidth);
  const int64_t unit = style.charUnitStep + 1;
  const int64_t total = pieceWidth(record) * (count / unit);
  // Inner positions rise by equal whole steps, and the last takes the exact total. Two bytes with
  // a total of 63 from 10 give 41 and 73, so rounding does not shorten the run.
  for (int64_t i = 1; i < count; ++i) positions[i] = start + i * (total / count);
  positions[count] = start + total;
}

uint64_t ste_EmbedClassHook(SteDocument&, SteStyleWalker&, const char* text, int64_t, int64_t, int64_t position,
                            uint64_t mask) {
  // Any byte other than the closing placeholder is classed as an opener; the caller's mask picks
  // the class bits it wants.
  return (text[position] == kSteEmbedClose ? kClassCloser : kClassOpener) & mask;
}

void ste_EmbedDrawHook(SteDocument& document, SteStyleWalker& walker, const char*, int64_t, int64_t baseline,
                       int64_t left) {
  const SteStyleRecord& style = *walker.curStyle;
  if (!style.embedRef) return;
  SteEmbedRecord& record = *style.embedRef;
  // An object of text is drawn as text, by the view: the handler draws nothing for it.
  if (record.kind() == kEmbedText || record.kind() == kEmbedBoundedText) return;
  // An image is loaded when it is first drawn, and the object is drawn afterwards whether or not
  // the data came.
  if (record.kind() == kEmbedSharedImage && record.image && record.image->data.empty() && !record.image->loaded) {
    ste_SendEmbed(&document, style, record, kEmbedLoadImage, record.image.get(), nullptr);
  }
  SteRect rect;
  rect.left = left + record.padLeft;
  rect.right = rect.left + record.width;
  if (record.kindFlags & kEmbedWholeLine) {
    rect.top = baseline - style.auxWord2;
    rect.bottom = baseline + style.auxWord3;
  } else {
    // With the baseline at 100, descent 5 and height 40, the object reaches from 65 to 105. The
    // pads stay outside the rectangle.
    rect.bottom = baseline + record.descent;
    rect.top = rect.bottom - record.height;
  }
  ste_SendEmbed(&document, style, record, kEmbedDraw, &rect, nullptr);
}

void ste_EmbedEnterTableHook(SteDocument*, SteDocument& document, int reason, SteStyleRecord& style) {
  if (reason == kReasonNoNumber || !style.embedRef) return;
  // A style entering a table gets an id of its own, so it does not share the id of the style it
  // was copied from.
  style.embedWord2 = ste_NextUniqueId(document);
  if ((style.embedRef->kindFlags & kEmbedCopied) && (reason == kReasonCopy || reason == kReasonPaste)) {
    // An object flagged as copied gets a record of its own on copy and paste; other objects are
    // shared by the styles. The copy starts with no users and takes its own share in the image.
    auto copy = std::make_shared<SteEmbedRecord>(*style.embedRef);
    copy->useCount = 0;
    if (copy->image) ++copy->image->useCount;
    style.embedRef = copy;
    // Sent once the style holds the copy, so the handler can duplicate its own data for the new
    // record.
    ste_SendEmbed(&document, style, *copy, kEmbedDuplicate, nullptr, nullptr);
  }
  ++style.embedRef->useCount;
}

// The counterpart of ste_EmbedEnterTableHook. At zero the data is freed, but the record itself
// stays until its last pointer goes.
void ste_EmbedLeaveTableHook(SteDocument& document, SteGlobals&, int, SteStyleRecord& style) {
  if (!style.embedRef) return;
  if (--style.embedRef->useCount <= 0)
    ste_SendEmbed(&document, style, *style.embedRef, kEmbedDispose, nullptr, nullptr);
}

int64_t ste_EmbedClickHook(SteDocument& document, int phase, const SteSelectionPoint& point,
                           SteSelectionPoint& newPoint, SteStyleWalker& walker, const char*, const SteLineRecord&,
                           uint16_t modifiers, void*) {
  const SteStyleRecord& style = *walker.curStyle;
  if (!style.embedRef) return 0;
  constexpr uint16_t kWordClick = 0x2;
  // A press with modifiers other than the word click is not taken by the object; the 0 leaves it
  // to the caller.
  if (phase == 0 && (modifiers & ~kWordClick) != 0) return 0;
  // A press is the object's only where the pointer is on it: the hit test also answers for points beside or
  // below the text with the character nearest to them.
  if (phase == 0 && !pointerOnObject(document, walker, newPoint)) return 0;
  const int message = phase == 0   ? ((modifiers & kWordClick) ? kEmbedPressWord : kEmbedPress)
                      : phase == 1 ? kEmbedDrag
                                   : kEmbedRelease;
  // The handler gets a copy of the point moved to the object's first byte, so the caller's point
  // stays as the hit test left it.
  SteSelectionPoint pressed = point;
  pressed.hitOffset = objectStart(walker, point.hitOffset);
  const int64_t answer = ste_SendEmbed(&document, style, *style.embedRef, message, &pressed, nullptr);
  // All selection points take on the answer, so a zero from a later phase clears the mark again.
  for (SteSelectionPoint& each : document.selectionPoints) {
    each.state = answer ? (each.state | kPointInClickRun) : (each.state & ~kPointInClickRun);
  }
  return answer;
}

// Does nothing unless the object asked for such messages with kEmbedActivates; the document's
// inactive attribute decides which of the two is sent.
void ste_EmbedActivateHook(SteDocument& document, SteStyleRecord& style, int64_t, int64_t, const char*, int64_t,
                           int64_t, int64_t) {
  if (!style.embedRef || !(style.embedRef->kindFlags & kEmbedActivates)) return;
  const bool active = !(document.attributes & kDocInactive);
  ste_SendEmbed(&document, style, *style.embedRef, active ? kEmbedActivate : kEmbedDeactivate, nullptr, nullptr);
}

// Strips the object from a style derived from its own, so new text does not become part of it. The
// use count is not touched, since it is raised on entering the table.
bool ste_EmbedFixupHook(SteDocument& document, SteStyleRecord& style, int64_t) {
  style.classFlags = 0;
  style.charUnitStep = 0;
  style.attributes[kAttrTag] = 0;
  style.embedWord1 = 0;
  style.embedWord2 = 0;
  style.embedRef.reset();
  style.embedHandler = 0;
  style.embedData = 0;
  style.hooks = &document.globals->styleHooks;
  return true;
}

bool ste_EmbedFixupOnceHook(SteDocument&, SteStyleRecord& style, int64_t) {
  // Spends the one-time variant: this derived style keeps the object but gets the plain hooks, so
  // a style derived from it loses the object. The class query variant is carried over.
  style.hooks = ste_EmbedHooks(objectClassOf(style.hooks), false);
  return true;
}

}  // namespace ruvi
