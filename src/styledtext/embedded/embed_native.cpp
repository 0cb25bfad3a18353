/*
 * Saves the objects held by a document's styles as key records and rebuilds them on reading. The
 * writer puts the shared images first and then the objects, each followed by its chain, so an
 * object can name its image by position. The reader gets one key record at a time;
 * SteEmbedReadState carries the last object and the start of the new images from one call to the
 * next. Objects find their styles through the numbers in styleEmbedNumbers, which therefore have
 * to be filled in before the object records arrive. Fields carry no marks in the payload, so each
 * writing function and its reading twin must keep the same order.
 */
#include "styledtext/embedded/embed_native.h"

#include <algorithm>
#include <cstring>

#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/floating/floating_objects.h"
#include "styledtext/memory/error_frame.h"
#include "styledtext/native/native_codec.h"
#include "styledtext/styles/style_hooks.h"

namespace ruvi {

namespace {

// Both name limits count bytes: the writer cuts the names to them, and the reader uses them to cap
// the length stored in the file.
constexpr size_t kImageNameMax = 127;
constexpr size_t kImageDisplayNameMax = 63;
// The bit of an image's dataKind that says a data block follows. The writer works it out again
// from the data, and the reader relies on it to know whether to read a block.
constexpr int64_t kImageHasData = 0x1;
// File versions from which a field is present. For an older file the reader must not ask for that
// field, or the numbers after it would shift by one place.
constexpr int64_t kVersionWithRecordVersion = 0x1000C;
constexpr int64_t kVersionWithSecondData = 0x20000;
constexpr int64_t kVersionWithBorderWords = 0x30001;
constexpr size_t kOldBorderBytes = 14;
// A style with this class bit keeps the engine's own character class query when its object is
// attached, whatever the object's kind.
constexpr uint64_t kClassEngineQuery = 0x400000;
constexpr size_t kEmbedTextUnitsMost = 256;

// A size from a file made positive; the most negative number has no positive twin and is read as 0.
int64_t positive(int64_t value) { return value == INT64_MIN ? 0 : std::abs(value); }

// Kinds whose data part begins with the frame fields. The writer and the reader both branch on
// this test, so a kind added here changes the stored layout on both sides.
bool framed(int64_t kind) { return kind == kEmbedFrameOnly || kind == kEmbedMetafile || (kind >= 15 && kind <= 22); }
// Kinds stored as one block of bytes, with a second block when the record's head says there is
// one.
bool byteKind(int64_t kind) { return kind == 11 || kind == 12 || kind == 13 || kind == 28 || kind == 29 || kind == 36; }

// The distinct objects of the style table, in the order of the styles that first hold them.
std::vector<const SteEmbedRecord*> distinctObjects(const SteDocument& document) {
  // A style points at the head of a chain, so the list holds heads; the records behind them are
  // reached through next. The order fixes the object numbers.
  std::vector<const SteEmbedRecord*> objects;
  for (const SteStyleRecord& style : document.styleTable) {
    const SteEmbedRecord* record = style.embedRef.get();
    if (record && std::find(objects.begin(), objects.end(), record) == objects.end()) objects.push_back(record);
  }
  return objects;
}

// When the next item is not a block this gives an empty string and reads no block, which is how
// the optional blocks at the end of a record are taken.
std::string readBlock(SteNativeReader& payload) {
  std::string block;
  if (payload.nextIsBlock()) payload.block(block, payload.remaining());
  return block;
}

// A border of files before the border words: side code, line style, width and colour in 14 bytes.
int64_t oldBorderFlags(const std::string& block, int64_t& color) {
  // A block that is too short means no border, and the colour is left as the caller had it.
  if (block.size() < kOldBorderBytes) return 0;
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(block[at]); };
  // The width is stored low byte first. Zero counts as 1 and larger widths stop at 7, so the width
  // stays in the low three bits, clear of the style bits from 0x10 up.
  int64_t width = byte(2) | (byte(3) << 8);
  width = width == 0 ? 1 : std::min<int64_t>(width, 7);
  const uint8_t style = byte(1);
  // One side fits in one byte: line style 1 with width 3 gives 0x43, and a line style outside 1 to
  // 4 leaves the width alone.
  const int64_t side =
      width | (style == 1 ? 0x40 : 0) | (style == 2 || style == 3 ? 0x10 : 0) | (style == 4 ? 0x20 : 0);
  // The colour takes every second byte from 6 to 10, with byte 6 lowest: 0x11, 0x22 and 0x33 give
  // 0x332211.
  color = byte(6) | (byte(8) << 8) | (byte(10) << 16);
  // The border word has a byte for each side, and the side code picks which is filled. With a side
  // of 0x43, code 1 gives 0x43434343 and code 5 gives 0x4300; an unknown code gives no border.
  switch (byte(0)) {
    case 1: return side | side << 8 | side << 16 | side << 24;
    case 2: return side << 16;
    case 3: return side << 24;
    case 4: return side;
    case 5: return side << 8;
    default: return 0;
  }
}

// Hands a record just read to the styles and floating objects waiting for its number. Each holder
// taken on adds one to useCount, which ste_EmbedLeaveTableHook lowers again when a style leaves
// the table.
void attach(SteDocument& document, const SteEmbedPtr& record, int64_t number) {
  // Styles and floating objects that hold no object keep the number 0, so an object of that number is nobody's.
  if (number == 0) return;
  SteGlobals& globals = *document.globals;
  // The list of numbers may be shorter than the style table; styles beyond its end have no number
  // and are passed over.
  for (size_t i = 0; i < document.styleTable.size() && i < document.styleEmbedNumbers.size(); ++i) {
    SteStyleRecord& style = document.styleTable[i];
    if (document.styleEmbedNumbers[i] != number) continue;
    // A style takes its object once: its number is spent, and no mark is left to be saved with it.
    document.styleEmbedNumbers[i] = 0;
    ++record->useCount;
    style.embedRef = record;
    const int64_t kind = record->kind();
    // Objects of text, and objects whose unit is not two bytes, need the engine's class query,
    // because the object's own query tells just an opening placeholder from a closing one.
    const bool engineQuery = (style.classFlags & kClassEngineQuery) || kind == kEmbedText ||
                             kind == kEmbedBoundedText || style.charUnitStep != 1;
    style.hooks = ste_EmbedHooks(!engineQuery, false);
    // The handler depends on what is installed now, not on the file: 1 selects the application's
    // handler and 0 the default one.
    style.embedHandler = globals.embedHandler ? 1 : 0;
    int64_t index = static_cast<int64_t>(i);
    // Sent after the hooks, record and handler are in place, since ste_SendEmbed picks the handler
    // from the style and the handler may look at the finished style.
    ste_SendEmbed(&document, style, *record, kEmbedAttached, &index, &style);
  }
  if (!(document.stateFlags & kStateFloatingExclusion)) return;
  // Floating objects hold the engine's data by the same number; each takes its record once.
  for (const std::shared_ptr<SteFloatingObject>& object : document.exclusionRefs) {
    // The kFloatFromFile flag set below marks a floating object as served, so a later record with
    // the same number does not replace the first.
    if (!object || object->hostValue != 0 || (object->floatFlags & kFloatFromFile) || object->floatData != number)
      continue;
    object->embed = record;
    ++record->useCount;
    object->floatFlags |= kFloatFromFile;
  }
}

}  // namespace

int64_t ste_FindInList(const std::vector<std::shared_ptr<SteSharedImage>>& list, const SteSharedImage* image) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == image) return static_cast<int64_t>(i + 1);
  }
  return 0;
}

// The list is built afresh from the style table as it stands, so the number agrees with the
// records of ste_WriteEmbeds only if no style gains, loses or changes its object in between.
int64_t ste_EmbedNumber(const SteDocument& document, const SteEmbedRecord* record) {
  if (!record) return 0;
  const auto objects = distinctObjects(document);
  const auto found = std::find(objects.begin(), objects.end(), record);
  return found == objects.end() ? 0 : found - objects.begin() + 1;
}

// The order is two words, two values, the rectangle as top, left, bottom, right, and then the
// remaining values. ste_ReadEmbedFrame takes them by position.
void ste_WriteEmbedFrame(SteNativeWriter& payload, const SteEmbedRecord& record) {
  ste_PutShort(payload, record.frameWord1);
  ste_PutShort(payload, record.frameWord2);
  ste_PutLong(payload, record.frameValue1);
  ste_PutLong(payload, record.frameValue2);
  for (const int64_t v : {record.frame.top, record.frame.left, record.frame.bottom, record.frame.right}) {
    ste_PutLong(payload, v);
  }
  for (const int64_t v : record.frameValues) ste_PutLong(payload, v);
}

// The frame-only kind puts nothing at all, not even an empty block, and ste_ReadEmbedBlock
// likewise returns without touching the payload for it.
void ste_WriteEmbedBlock(SteNativeWriter& payload, int64_t kind, const std::string& data) {
  if (kind != kEmbedFrameOnly) ste_PutBlock(payload, data);
}

// Puts a head that is the same for all kinds, then a part that depends on the kind.
// ste_ReadEmbedRecord follows the same branches, so a change to one needs the same change in the
// other.
void ste_WriteEmbedRecord(SteNativeWriter& payload, const std::vector<std::shared_ptr<SteSharedImage>>& images,
                          const SteEmbedRecord& record, int64_t number) {
  const int64_t kind = record.kind();
  const bool hasData = record.hasData();
  // The version put is that of the present format, not the record's field. The last two numbers
  // tell the reader whether a data part and a second block follow.
  for (const int64_t v :
       {number, int64_t{kSteEmbedVersion}, record.kindFlags, record.width, record.height, record.descent, record.value1,
        record.dataSize, record.refCon, int64_t{hasData}, int64_t{!record.data2.empty()}}) {
    ste_PutLong(payload, v);
  }
  for (const int16_t v : {record.padAbove, record.padBelow, record.padLeft, record.padRight, record.lineWord}) {
    ste_PutShort(payload, v);
  }
  ste_PutBlock(payload,
               std::string_view(reinterpret_cast<const char*>(record.inlineBytes.data()), record.inlineBytes.size()));
  for (const int64_t v : {record.borderFlags, record.borderColor, record.fillColor}) ste_PutLong(payload, v);
  if (!hasData) return;
  if (kind == kEmbedSharedImage) {
    // The position is counted in the list gathered by ste_WriteEmbeds. An image that is not in the
    // list gives 0, which the reader takes as no image.
    ste_PutLong(payload, ste_FindInList(images, record.image.get()));
  } else if (kind == kEmbedObject) {
    ste_PutLong(payload, 1);  // the data is kept, never its address
  } else if (kind == kEmbedPicture) {
    ste_PutPicture(payload, record.picture ? &*record.picture : nullptr);
  } else if (kind == kEmbedBitmap) {
    ste_WriteEmbedFrame(payload, record);
    ste_PutBitmap(payload, static_cast<int64_t>(record.data.size()), record.data, record.data2);
  } else if (byteKind(kind)) {
    ste_PutBlock(payload, record.data);
    if (!record.data2.empty()) ste_PutBlock(payload, record.data2);
  } else if (framed(kind)) {
    ste_WriteEmbedFrame(payload, record);
    // Kinds 21 and 22 have a frame but no block of bytes.
    if (kind != kEmbedFrameOnly && !(kind == 21 || kind == 22)) ste_WriteEmbedBlock(payload, kind, record.data);
    if (kind >= 15 && kind <= 20 && !record.data2.empty()) ste_PutBlock(payload, record.data2);
  } else if (kind == 23 || kind == 24) {
    // These kinds keep an 8-byte value and two 16-bit words packed in the inline bytes, at offsets
    // 0, 8 and 10. They are copied out and put as numbers besides the raw inline block.
    int64_t value = 0;
    int16_t words[2] = {};
    std::memcpy(&value, record.inlineBytes.data(), sizeof value);
    std::memcpy(words, record.inlineBytes.data() + sizeof value, sizeof words);
    ste_PutLong(payload, value);
    ste_PutShort(payload, words[0]);
    ste_PutShort(payload, words[1]);
  } else if (kind == 35) {
    // Kind 35 packs the other way round: four 16-bit words come first, and the 8-byte value starts
    // at offset 8.
    int16_t words[4] = {};
    int64_t value = 0;
    std::memcpy(words, record.inlineBytes.data(), sizeof words);
    std::memcpy(&value, record.inlineBytes.data() + sizeof words, sizeof value);
    for (const int16_t w : words) ste_PutShort(payload, w);
    ste_PutLong(payload, value);
  }
}

int16_t ste_WriteEmbeds(SteDocument& document, const SteKeyRecordPut& put) {
  // An image's place in this list is the position its objects store, so an image has to be added
  // here in the same order as its record is put.
  std::vector<std::shared_ptr<SteSharedImage>> images;
  SteNativeWriter payload;
  for (const SteStyleRecord& style : document.styleTable) {
    const SteEmbedRecord* record = style.embedRef.get();
    if (!record || record->kind() != kEmbedSharedImage || !record->image) continue;
    if (ste_FindInList(images, record->image.get())) continue;
    images.push_back(record->image);
    SteSharedImage& image = *record->image;
    // An image not loaded yet is asked of the handler now, so that its data can go into the file.
    // If it stays empty, the data bit below is cleared.
    if (image.data.empty() && !image.loaded) {
      ste_SendEmbed(&document, style, *style.embedRef, kEmbedLoadImage, &image, nullptr);
    }
    const std::string name = image.name.substr(0, kImageNameMax);
    const std::string display = image.displayName.substr(0, kImageDisplayNameMax);
    payload.clear();
    // The lengths are counts of UTF-8 bytes, even when the texts themselves are put as 16-bit
    // units. A length of 0 tells the reader that no text follows.
    ste_PutShort(payload, static_cast<int64_t>(name.size()));
    ste_PutShort(payload, static_cast<int64_t>(display.size()));
    if (!name.empty()) ste_WriteEmbedText(document, payload, name);
    if (!display.empty()) ste_WriteEmbedText(document, payload, display);
    ste_PutShort(payload, image.width);
    ste_PutShort(payload, image.height);
    // The data bit follows the data actually held: a dataKind of 0x9 with no data is put as 0x8,
    // and no block follows.
    const int64_t dataKind = (image.dataKind & ~int64_t{1}) | (image.data.empty() ? 0 : kImageHasData);
    ste_PutLong(payload, dataKind);
    ste_PutShort(payload, image.value);
    ste_PutLong(payload, image.value1);
    ste_PutLong(payload, image.value2);
    if (dataKind & kImageHasData) ste_PutBlock(payload, image.data);
    ste_FinishPayload(payload);
    if (const int16_t code = put(kSteSharedImageKey, payload)) return code;
  }
  const auto objects = distinctObjects(document);
  for (size_t n = 0; n < objects.size(); ++n) {
    // A holder is found for each object, because the list was built from this same table; that is
    // why it can be used below without a null test.
    const SteStyleRecord* holder = nullptr;
    for (const SteStyleRecord& style : document.styleTable) {
      if (style.embedRef.get() == objects[n]) {
        holder = &style;
        break;
      }
    }
    int64_t number = static_cast<int64_t>(n + 1);
    // The head carries the object's number and the records behind it carry kSteChainContinues, so
    // their order in the file is what rebuilds the chain.
    for (SteEmbedRecord* record = const_cast<SteEmbedRecord*>(objects[n]); record; record = record->next.get()) {
      payload.clear();
      ste_WriteEmbedRecord(payload, images, *record, number);
      std::string additional;
      // The handler gets a copy of the style because embedData is replaced by this record's
      // refCon, and the style in the table must keep its own.
      SteStyleRecord style = *holder;
      style.embedData = record->refCon;
      ste_SendEmbed(&document, style, *record, kEmbedSave, &additional, nullptr);
      // The handler's own bytes go last, where the reader takes them as the block left over after
      // all known fields.
      if (!additional.empty()) ste_PutBlock(payload, additional);
      ste_FinishPayload(payload);
      if (const int16_t code = put(kSteEmbedKey, payload)) return code;
      number = kSteChainContinues;
    }
  }
  return kSteOk;
}

void ste_ReadEmbedFrame(SteNativeReader& payload, SteEmbedRecord& record) {
  // Records before version 3 store no frame. Five further values came with version 4 and seven are
  // stored from version 5, so a wrong version here would misplace everything read afterwards.
  if (record.version >= 3) {
    record.frameWord1 = static_cast<int16_t>(payload.number());
    record.frameWord2 = static_cast<int16_t>(payload.number());
    record.frameValue1 = payload.number();
    record.frameValue2 = payload.number();
    // A braced list is evaluated from left to right, so the four numbers are read as top, left,
    // bottom and right; call arguments would give no such order.
    record.frame = {payload.number(), payload.number(), payload.number(), payload.number()};
    const size_t values = record.version >= 5 ? 7 : record.version >= 4 ? 5 : 0;
    for (size_t i = 0; i < values; ++i) record.frameValues[i] = payload.number();
  }
  // An empty frame takes the object's own size, so width and height must be read before the frame.
  if (record.frame.bottom == record.frame.top && record.frame.right == record.frame.left) {
    record.frame = {0, 0, record.height, record.width};
  } else if (record.version <= 5) {
    // Up to version 5 the frame may lie anywhere and is moved to the origin: top 10, left 20,
    // bottom 50, right 80 becomes 0, 0, 40, 60.
    record.frame = {0, 0, record.frame.bottom - record.frame.top, record.frame.right - record.frame.left};
  }
}

std::string ste_ReadEmbedBlock(SteNativeReader& payload, int64_t kind) {
  if (kind == kEmbedFrameOnly) return {};
  return readBlock(payload);
}

std::string ste_ReadEmbedText(SteDocument& document, SteNativeReader& payload, size_t length) {
  std::string text;
  if (document.stateFlags & kStateNames16) {
    // At most 256 bytes of 16-bit units, after their mark, made UTF-8.
    std::string bytes;
    if (payload.nextIsBlock()) payload.block(bytes, kEmbedTextUnitsMost);
    // The mark has to go before the bytes are paired, or each unit would be made of halves of two
    // neighbours.
    if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) == kSteTextUnitsMark) bytes.erase(0, 1);
    const std::vector<uint16_t> units = ste_BytesToUnits(bytes);
    const SteFontRecord& font = document.globals->defaultFont;
    // The conversion runs twice: with no output it gives the size needed, and then it fills the
    // text.
    text.resize(
        static_cast<size_t>(ste_DefaultFromUnits(units.data(), nullptr, font, static_cast<int64_t>(units.size()))));
    ste_DefaultFromUnits(units.data(), text.data(), font, static_cast<int64_t>(units.size()));
  } else {
    text = readBlock(payload);
  }
  // The limit counts UTF-8 bytes. With a limit of 4, three letters followed by a two-byte
  // character are cut to 3, since byte 4 is the middle of that character.
  if (text.size() > length) {
    // Cut at a character's start.
    size_t cut = length;
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

// The inverse of ste_ReadEmbedText. Both go by the same state flag of the document, and the units
// are put as a text block rather than a plain one.
void ste_WriteEmbedText(SteDocument& document, SteNativeWriter& payload, std::string_view text) {
  if (!(document.stateFlags & kStateNames16)) return ste_PutBlock(payload, text);
  const SteFontRecord& font = document.globals->defaultFont;
  std::vector<uint16_t> units(
      static_cast<size_t>(ste_DefaultToUnits(text.data(), nullptr, font, static_cast<int64_t>(text.size()))));
  ste_DefaultToUnits(text.data(), units.data(), font, static_cast<int64_t>(text.size()));
  ste_PutTextBlock(payload, ste_UnitBytes(units));
}

SteEmbedPtr ste_ReadEmbedRecord(SteDocument& document, SteNativeReader& payload, int64_t& number, size_t firstImage) {
  const int64_t fileVersion = document.readVersion;
  number = payload.number();
  const int64_t version = fileVersion < kVersionWithRecordVersion ? 1 : payload.number();
  const int64_t kindFlags = payload.number();
  // The own-use bit is passed apart from the kind so that ste_NewEmbed starts the use count at 1
  // for it.
  SteEmbedPtr record = ste_NewEmbed(*document.globals, kindFlags & ~int64_t{kEmbedOwnUse}, nullptr, 0, 0, 0, 0,
                                    (kindFlags & kEmbedOwnUse) != 0);
  // ste_NewEmbed may have added the whole-line flag for the kind, so the flags are set back to
  // exactly what the file holds.
  record->kindFlags = kindFlags;
  // The file's version is kept for now because ste_ReadEmbedFrame goes by it; ste_ReadEmbedKey
  // raises it afterwards.
  record->version = static_cast<int16_t>(std::clamp<int64_t>(version, 0, kSteEmbedVersion));
  record->width = positive(payload.number());
  record->height = positive(payload.number());
  record->descent = payload.number();
  record->value1 = payload.number();
  record->dataSize = payload.number();
  record->refCon = payload.number();
  const bool hasData = payload.number() != 0;
  // The version is tested first, so in an older file this number is not read at all.
  const bool hasData2 = fileVersion >= kVersionWithSecondData && payload.number() != 0;
  for (int16_t* pad : {&record->padAbove, &record->padBelow, &record->padLeft, &record->padRight, &record->lineWord}) {
    *pad = static_cast<int16_t>(payload.number());
  }
  std::string inlineBytes;
  payload.block(inlineBytes, kSteEmbedInlineBytes);
  std::copy_n(inlineBytes.begin(), std::min(inlineBytes.size(), kSteEmbedInlineBytes), record->inlineBytes.begin());
  if (fileVersion >= kVersionWithBorderWords) {
    record->borderFlags = payload.number();
    record->borderColor = payload.number();
    record->fillColor = payload.number();
  } else {
    // Older files hold the border as one block of bytes and have no fill colour, which keeps its
    // value from the new record.
    std::string border;
    payload.block(border, kOldBorderBytes);
    record->borderFlags = oldBorderFlags(border, record->borderColor);
  }
  const int64_t kind = record->kind();
  if (hasData) {
    if (kind == kEmbedSharedImage) {
      const int64_t position = payload.number();
      // Counts the images added by this reading; the smaller of the two values keeps the unsigned
      // subtraction from wrapping. With firstImage 2 and five images in the list, positions 1 to 3
      // are valid and position 3 is index 4.
      const auto read =
          static_cast<int64_t>(document.sharedImages.size() - std::min(firstImage, document.sharedImages.size()));
      if (position >= 1 && position <= read) {
        record->image = document.sharedImages[firstImage + static_cast<size_t>(position - 1)];
        // This count is the object's share in the image, given back by releaseImage when the
        // object's data is freed.
        ++record->image->useCount;
      }
    } else if (kind == kEmbedObject) {
      payload.number();  // a number that stood for the data; nothing to follow
    } else if (kind == kEmbedPicture) {
      record->picture = ste_GetPicture(payload);
    } else if (kind == kEmbedBitmap) {
      // As the writer puts it: the frame, then the bitmap's element count, bytes and inner block.
      ste_ReadEmbedFrame(payload, *record);
      payload.number();
      record->data = readBlock(payload);
      if (payload.number() > 0) record->data2 = readBlock(payload);
    } else if (byteKind(kind)) {
      record->data = readBlock(payload);
      if (hasData2) record->data2 = readBlock(payload);
    } else if (framed(kind)) {
      ste_ReadEmbedFrame(payload, *record);
      if (kind != kEmbedFrameOnly && !(kind == 21 || kind == 22)) record->data = ste_ReadEmbedBlock(payload, kind);
      if (kind >= 15 && kind <= 20 && hasData2) record->data2 = readBlock(payload);
    } else if (kind == 23 || kind == 24) {
      const int64_t value = payload.number();
      const int16_t words[2] = {static_cast<int16_t>(payload.number()), static_cast<int16_t>(payload.number())};
      std::memcpy(record->inlineBytes.data(), &value, sizeof value);
      std::memcpy(record->inlineBytes.data() + sizeof value, words, sizeof words);
    } else if (kind == 35) {
      int16_t words[4];
      for (int16_t& w : words) w = static_cast<int16_t>(payload.number());
      const int64_t value = payload.number();
      std::memcpy(record->inlineBytes.data(), words, sizeof words);
      std::memcpy(record->inlineBytes.data() + sizeof words, &value, sizeof value);
    }
  }
  std::string additional = readBlock(payload);
  // No style holds the record yet, so a temporary one carries the handler and call data. It lives
  // just for this call, and ste_SendEmbed clears the record's pointer to it before returning.
  SteStyleRecord style;
  style.embedHandler = document.globals->embedHandler ? 1 : 0;
  style.embedData = record->refCon;
  int64_t length = static_cast<int64_t>(additional.size());
  ste_SendEmbed(&document, style, *record, kEmbedRead, additional.data(), &length);
  return record;
}

int16_t ste_ReadEmbedKey(SteDocument& document, int16_t key, SteNativeReader& payload, SteEmbedReadState& state) {
  if (key == kSteSharedImageKey) {
    // Noted before the first image is added, so images the document already had do not shift the
    // positions used by the file.
    if (!state.firstImage) state.firstImage = document.sharedImages.size();
    auto image = std::make_shared<SteSharedImage>();
    // A negative length counts as 0, which means that no text is read for it.
    const auto nameLength = static_cast<size_t>(std::clamp<int64_t>(payload.number(), 0, INT16_MAX));
    const auto displayLength = static_cast<size_t>(std::clamp<int64_t>(payload.number(), 0, INT16_MAX));
    if (nameLength > 0) image->name = ste_ReadEmbedText(document, payload, std::min(nameLength, kImageNameMax));
    if (displayLength > 0) {
      image->displayName = ste_ReadEmbedText(document, payload, std::min(displayLength, kImageDisplayNameMax));
    }
    image->width = static_cast<int16_t>(payload.number());
    image->height = static_cast<int16_t>(payload.number());
    image->dataKind = payload.number();
    image->value = static_cast<int16_t>(payload.number());
    image->value1 = payload.number();
    image->value2 = payload.number();
    // As the writer puts it: a block only when the data bit is set.
    if (image->dataKind & kImageHasData) image->data = readBlock(payload);
    document.sharedImages.push_back(std::move(image));
    return kSteOk;
  }
  if (key != kSteEmbedKey) return kSteOk;
  int64_t number = 0;
  // If this reading has brought no images, the start is the end of the list, so no position in the
  // file can reach an older image.
  SteEmbedPtr record =
      ste_ReadEmbedRecord(document, payload, number, state.firstImage.value_or(document.sharedImages.size()));
  // A continuing record is linked behind the record read just before it and is not matched with
  // styles, as they hold the head.
  if (number == kSteChainContinues) {
    if (state.last) state.last->next = record;
  } else {
    attach(document, record, number);
  }
  // The fields now have their present meaning, so the version of the file has served its purpose.
  record->version = kSteEmbedVersion;
  // Set for heads and followers alike, so a third record chains to the second and not to the head.
  state.last = record;
  return document.globals->embedLoaded ? document.globals->embedLoaded(document, *record, 1) : kSteOk;
}

}  // namespace ruvi
