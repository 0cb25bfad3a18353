// The payload of each key of the native format: what the default writer puts and the default reader takes, item by
// item, with the file versions from which an item is present. Records that a table leaves out (transient styles,
// paragraph formats and fonts) are left out of the indices that point at them as well.
#include <algorithm>

#include "platform/text/encoding.h"
#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_native.h"
#include "styledtext/engine/globals.h"
#include "styledtext/floating/floating_objects.h"
#include "styledtext/links/links.h"
#include "styledtext/native/native_codec.h"
#include "styledtext/native/native_format.h"
#include "styledtext/native/system_text.h"
#include "styledtext/records/named_style.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/styles/style_hooks.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/subrefs/sub_ref_native.h"

namespace ruvi {
namespace {

// The numbers are what a file holds, so renumbering one would make existing files unreadable. Keys
// 13, 18, 20, 24 and 298 have no case in the default reader and writer below, which answer true
// for them and leave document and payload alone.
enum NativeKey : int16_t {
  kKeyHeader = 0,
  kKeyBlocks = 1,
  kKeyText = 2,
  kKeyLines = 3,
  kKeyStyleRuns = 4,
  kKeyParagraphRuns = 5,
  kKeyStyles = 6,
  kKeyParagraphs = 7,
  kKeyFonts = 8,
  kKeyVisibleShape = 9,
  kKeyPageShape = 10,
  kKeyExclusionShape = 11,
  kKeySelection = 12,
  kKeyPairs = 14,
  kKeyPageInfo = 15,
  kKeyValues = 16,
  kKeyExclusionRefs = 17,
  kKeyGlobals = 19,
  kKeyErrors = 22,
  kKeyNamedStyles = 23,
  kKeyFloating = 26,
  kKeySourceLinks = 296,
  kKeyTargetLinks = 297,
};

// Bits of skipFlags: parts neither written nor read.
constexpr uint64_t kSkipText = 0x0001;
constexpr uint64_t kSkipCharacters = 0x0002;
constexpr uint64_t kSkipParagraphs = 0x0004;
constexpr uint64_t kSkipPageInfo = 0x0008;
constexpr uint64_t kSkipPageShape = 0x0010;  // and the value list
constexpr uint64_t kSkipNamedStyles = 0x0400;
// Bits of optionFlags.
constexpr uint64_t kOptionIgnoreTables = 0x1;
// Counts only when writing, while the next two bits count in both directions. Whichever bit is
// set, a write also leaves out the header, the globals, the tables, the named styles and the page
// information, since skipped() tests the whole word against zero for those.
constexpr uint64_t kOptionNoVisibleShape = 0x4;
constexpr uint64_t kOptionNoPageShape = 0x8;
constexpr uint64_t kOptionNoExclusionShape = 0x10;

// Styles with this bit are passed over by writeStyles and have place -1 in stylePlaces. Both must
// test the same bit, or the indices in the file would point at the wrong records.
constexpr uint64_t kStyleTransient = 0x80000;
constexpr uint16_t kParagraphLeftOut = 0x0200;
constexpr uint16_t kFontLeftOut = 0x0080;
constexpr uint16_t kBlockLayoutPending = 0x0080;
constexpr uint64_t kDocNoLineRecords = 0x8000;
// The bit is also in kClearedAttributes, so readHeader takes it from the document in memory and
// never from the file.
constexpr uint64_t kKeptAttribute = 0x800000;
// Attribute bits dropped from what a file gives. They include kKeptAttribute and kDocReading,
// which readHeader supplies itself.
constexpr uint64_t kClearedAttributes = 0x20A50000;
constexpr uint64_t kDocReading = 0x20000000;
constexpr uint64_t kStateClearedOnRead = 0x8000000;
// One length byte and up to 63 bytes of name.
constexpr size_t kFontNameBytes = 64;
constexpr size_t kCharStringBytes = 68;
constexpr int kMaxTabsKept = kMaxTabs;

using W = SteNativeWriter;
using R = SteNativeReader;

// A pair is two separate numbers in the payload, with no mark of its own, so a reader must take
// both or everything after them shifts by one.
void putPair(W& w, int64_t a, int64_t b) {
  ste_PutLong(w, a);
  ste_PutLong(w, b);
}
void putColor(W& w, const SteColor& c) {
  for (const uint16_t v : {c.red, c.green, c.blue, c.spare}) ste_PutShort(w, v);
}
// Four numbers in the order putColor writes them. Separate statements fix the order of the reads.
SteColor getColor(R& r) {
  SteColor c;
  c.red = static_cast<uint16_t>(r.number());
  c.green = static_cast<uint16_t>(r.number());
  c.blue = static_cast<uint16_t>(r.number());
  c.spare = static_cast<uint16_t>(r.number());
  return c;
}
// A count from a file is never more than the records of that many numbers the payload can hold (the last one may
// be cut short and read as zeros).
int64_t checkedCount(int64_t count, const R& r, int64_t numbersPerRecord = 1) {
  // With 100 items left and 16 numbers a record, a count of 1000000 becomes 100 / 16 + 1 = 7, and
  // a negative count becomes 0. The divisor a caller passes must not be larger than the fewest
  // items a record of its kind can have in any version, or whole records at the end would be lost.
  return std::clamp<int64_t>(count, 0, r.itemsLeft() / numbersPerRecord + 1);
}

// The place of each record in the table as written, -1 for those left out.
template <class Record, class LeftOut>
std::vector<int64_t> keptPlaces(const std::vector<Record>& table, LeftOut leftOut) {
  // For four records of which the second is left out the result is 0, -1, 1, 2: what an index in
  // memory becomes once the file is read back.
  std::vector<int64_t> places(table.size(), -1);
  int64_t next = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (!leftOut(table[i])) places[i] = next++;
  }
  return places;
}
int64_t placeOf(const std::vector<int64_t>& places, int64_t index) {
  // An index outside the table and an index of a left-out record both come out as 0, so a run that
  // used a transient style is saved as using the first record written.
  if (index < 0 || static_cast<size_t>(index) >= places.size()) return 0;
  return std::max<int64_t>(places[static_cast<size_t>(index)], 0);
}
// Computed from the table as it stands. Adding, removing or re-flagging a style between this call
// and the writing of the table would put the indices out of step with the records.
std::vector<int64_t> stylePlaces(const SteDocument& d) {
  return keptPlaces(d.styleTable, [](const SteStyleRecord& s) { return (s.classFlags & kStyleTransient) != 0; });
}
std::vector<int64_t> paragraphPlaces(const SteDocument& d) {
  return keptPlaces(d.paragraphTable,
                    [](const SteParagraphRecord& p) { return (p.formatFlags & kParagraphLeftOut) != 0; });
}
std::vector<int64_t> fontPlaces(const SteDocument& d) {
  return keptPlaces(d.fontTable, [](const SteFontRecord& f) { return (f.flags & kFontLeftOut) != 0; });
}

// Key 0.
void writeHeader(const SteDocument& d, W& w) {
  // The version goes first because readHeader decides by it which of the following numbers exist.
  // It is the current version whatever version the document was read from, so every item is
  // written without a condition, in the order in which readHeader takes it.
  ste_PutLong(w, kSteNativeVersion);
  ste_PutLong(w, d.textEncoding);
  ste_PutLong(w, static_cast<int64_t>(d.attributes));
  // The state flags travel with the file because they steer the readers of later keys: 16-bit text
  // and names, tables to be kept, and floating exclusion objects.
  ste_PutLong(w, static_cast<int64_t>(d.stateFlags));
  ste_PutLong(w, d.linkValue);
  putPair(w, d.docValue810, d.docValue818);
  ste_PutLong(w, d.resolution);
  ste_PutLong(w, d.tabOrigin);
  putPair(w, d.docValue118, d.docValue120);
  for (const int64_t word : d.docWords) ste_PutShort(w, word);
  putPair(w, d.docValue1C0, d.docValue1C8);
  putPair(w, d.docPair1[0], d.docPair1[1]);
  putPair(w, d.docPair2[0], d.docPair2[1]);
  putPair(w, d.scroll.position.v, d.scroll.position.h);
  putPair(w, d.docPair5[0], d.docPair5[1]);
  ste_PutLong(w, d.docValue160);
  ste_PutRect(w, d.docRect);
  putColor(w, d.backColor);
  putPair(w, d.formatWords[0], d.formatWords[1]);
  ste_PutLong(w, d.docValue7D8);
  ste_PutLong(w, d.docValue20);
  ste_PutLong(w, d.docValue7E8);
  ste_PutLong(w, d.docValue128);
  putPair(w, d.pageOrigin[0], d.pageOrigin[1]);
  ste_PutLong(w, d.docValue130);
  ste_PutShort(w, d.defaultNamedStyle);
}

// The numbers carry no names, so each read here must stay matched with one put in writeHeader. The
// state flags set here are tested by the readers of text, fonts, styles, named styles and
// exclusion references, so those keys depend on the header having been read before them.
void readHeader(SteDocument& d, R& r) {
  const auto pair = [&](std::array<int64_t, 2>& into) {
    into[0] = r.number();
    into[1] = r.number();
  };
  const int64_t version = r.number();
  // readVersion stays for decisions after the read, such as whether bad bytes in the text are
  // repaired, while ste_FinishNativeRead moves formatVersion on to the current version.
  d.formatVersion = d.readVersion = version;
  d.textEncoding = r.number();
  // Three sources are joined: bit 0x800000 from the document in memory, the file's bits without
  // those in 0x20A50000, and the reading mark. A file value of 0x00810001 therefore adds only 0x1,
  // since 0x800000 and 0x10000 are both cleared.
  d.attributes =
      (d.attributes & kKeptAttribute) | (static_cast<uint64_t>(r.number()) & ~kClearedAttributes) | kDocReading;
  // Files older than this do not hold the number, so the flags the document already has remain in
  // force for the keys that follow.
  if (version >= 0x1000B) d.stateFlags = static_cast<uint64_t>(r.number()) & ~kStateClearedOnRead;
  if (version >= 0x10010) {
    d.linkValue = r.number();
    d.docValue810 = r.number();
    d.docValue818 = r.number();
  }
  d.resolution = r.number();
  d.tabOrigin = r.number();
  d.docValue118 = r.number();
  d.docValue120 = r.number();
  for (int64_t& word : d.docWords) word = r.number();
  d.docValue1C0 = r.number();
  d.docValue1C8 = r.number();
  pair(d.docPair1);
  pair(d.docPair2);
  const int64_t scrollV = r.number();
  const int64_t scrollH = r.number();
  // Both numbers are taken from the payload before the test, so that the items after them stay in
  // place even when the position is not used. The test sees the attributes assembled above, not
  // those the document had before the read.
  if ((d.attributes & kDocResetScroll) == 0) d.scroll.position = {scrollV, scrollH};
  pair(d.docPair5);
  d.docValue160 = r.number();
  d.docRect = ste_GetRect(r);
  // A header may end after the rectangle. The colour and the format words then keep the values the
  // document has, instead of being overwritten with the zeros that reading past the end gives.
  if (r.remaining() > 1) {
    d.backColor = getColor(r);
    pair(d.formatWords);
  }
  d.docValue7D8 = r.number();
  d.docValue20 = r.number();
  d.docValue7E8 = r.number();
  d.docValue128 = r.number();
  pair(d.pageOrigin);
  d.docValue130 = r.number();
  // Older headers hold one more number here. It is read and dropped, or defaultNamedStyle would
  // receive it.
  if (version < 0x10017) r.number();
  d.defaultNamedStyle = static_cast<int16_t>(r.number());
}

// 16-bit forms. A block's text becomes units run by run, each run by its style's conversion (slot 15); units
// become UTF-8 by the conversion of the style in force where they land (slot 16).
std::vector<uint16_t> blockUnits(SteDocument& d, const SteTextBlock& block) {
  // Works only on text that is in memory, so the writer of key 2 has the block loaded first.
  std::vector<uint16_t> units;
  int64_t at = block.start();
  while (at < block.end()) {
    const size_t run = ste_StyleRunAt(d, at);
    const int64_t next = run + 1 < d.styleRuns.size() ? d.styleRuns[run + 1].start() : block.end();
    // The clamp ends the piece at the block's end and makes it at least one byte long, so the loop
    // advances even if the next run does not start beyond this place. For a block from 0 to 10 and
    // runs at 0, 4 and 12, the pieces are 0 to 4 and 4 to 10.
    const int64_t end = std::clamp<int64_t>(next, at + 1, block.end());
    const SteStyleRecord& style = ste_StyleAtOffset(d, at);
    const SteFontRecord& font = ste_FontOfStyle(d, style);
    // Runs count bytes from the start of the document, the string from the start of its block.
    const char* text = block.text.data() + (at - block.start());
    const auto convert = style.hooks && style.hooks->toUnits ? style.hooks->toUnits : &ste_DefaultToUnits;
    const size_t before = units.size();
    // The conversion runs twice with the same arguments: without a destination it answers how many
    // units are needed, then it fills them in. A conversion put into the style hooks has to give
    // the same number both times.
    units.resize(before + static_cast<size_t>(convert(text, nullptr, font, end - at)));
    convert(text, units.data() + before, font, end - at);
    at = end;
  }
  return units;
}

// Builds the UTF-8 text and finds the style for each character from the text built so far, because
// the runs are placed by UTF-8 byte offset and not by unit. It is given the raw runs and tables,
// before ste_FinishNativeRead has put them right, so it checks each index itself.
std::string unitsText(const SteDocument& d, const std::vector<uint16_t>& units, int64_t startOffset) {
  std::string text;
  // The runs as read: in order of start, though their indices may still name entries that are not in the table.
  size_t run = 0;
  // Counts units, while `text.size()` counts bytes. The two drift apart as soon as one character
  // takes more or fewer bytes than units.
  size_t i = 0;
  while (i < units.size()) {
    // One character at a time, a surrogate pair whole, so that each is converted by the style it lands in.
    const size_t count = (units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size()) ? 2 : 1;
    // If the block starts at 100 and its first two characters became two bytes each, the third
    // lands at 104, and the run that covers 104 chooses its conversion.
    const int64_t offset = startOffset + static_cast<int64_t>(text.size());
    while (run + 1 < d.styleRuns.size() && d.styleRuns[run + 1].start() <= offset) ++run;
    // With no runs, entry 0 is used. An index beyond the table falls back to the first style, and
    // an empty table to the default style of the globals, so there is always a style and a font to
    // convert with.
    const uint16_t index = run < d.styleRuns.size() ? d.styleRuns[run].runIndex : 0;
    const SteStyleRecord& style = index < d.styleTable.size() ? d.styleTable[index]
                                  : d.styleTable.empty()      ? d.globals->defaultStyle
                                                              : d.styleTable.front();
    const auto convert = style.hooks && style.hooks->fromUnits ? style.hooks->fromUnits : &ste_DefaultFromUnits;
    const SteFontRecord& font = style.fontIndex >= 0 && static_cast<size_t>(style.fontIndex) < d.fontTable.size()
                                    ? d.fontTable[static_cast<size_t>(style.fontIndex)]
                                    : d.globals->defaultFont;
    // A first call without a destination gives the length, as in blockUnits, so that the string
    // can be grown before the bytes are written into it.
    const int64_t bytes = convert(units.data() + i, nullptr, font, static_cast<int64_t>(count));
    const size_t at = text.size();
    text.resize(at + static_cast<size_t>(bytes));
    convert(units.data() + i, text.data() + at, font, static_cast<int64_t>(count));
    i += count;
  }
  return text;
}

// Names in 16-bit form: a 130-byte block of units, zero-filled.
constexpr size_t kNameUnitsBytes = 130;
std::string namesUnits(const SteDocument& d, std::string_view name) {
  const SteFontRecord& font = d.globals->defaultFont;
  std::vector<uint16_t> units(static_cast<size_t>(ste_DefaultToUnits(name.data(), nullptr, font, name.size())));
  ste_DefaultToUnits(name.data(), units.data(), font, static_cast<int64_t>(name.size()));
  // Cuts or fills the name to 65 units. A name of 65 units or more leaves no closing zero, which
  // namesText allows for.
  units.resize(kNameUnitsBytes / 2, 0);
  return ste_UnitBytes(units);
}
std::string namesText(const SteDocument& d, std::string_view bytes) {
  std::vector<uint16_t> units = ste_BytesToUnits(bytes);
  // The name ends at the first zero unit. Where there is none the search gives the end, nothing is
  // erased, and all the units are the name.
  units.erase(std::find(units.begin(), units.end(), uint16_t{0}), units.end());
  std::string text(static_cast<size_t>(ste_DefaultFromUnits(units.data(), nullptr, d.globals->defaultFont,
                                                            static_cast<int64_t>(units.size()))),
                   '\0');
  ste_DefaultFromUnits(units.data(), text.data(), d.globals->defaultFont, static_cast<int64_t>(units.size()));
  return text;
}

// Key 1.
constexpr int64_t kTextPerSourceByte = 2;
void writeBlocks(const SteDocument& d, W& w, int64_t& count) {
  // The count goes into the record's header and not into the payload, and readBlocks finds it in
  // `read.count`.
  count = static_cast<int64_t>(d.textBlocks.size());
  for (const SteTextBlock& b : d.textBlocks) {
    ste_PutBlockItems(w, b, (d.attributes & kDocNoLineRecords) ? kBlockLayoutPending : 0);
    // The nested text of a block follows its own items in the same payload, and readBlocks must
    // take the two in the same turn.
    ste_WriteSubRefs(w, b);
  }
}

// Builds the table apart and puts it into the document at the end. The text itself comes later
// with key 2, whose records are matched to these blocks by offset, so the ranges accepted here
// decide where the text goes and how much of it is taken.
bool readBlocks(SteDocument& d, R& r, SteKeyRead& read) {
  const int64_t count = checkedCount(read.count, r, 16);
  SteBlockTable blocks;
  int64_t previousEnd = 0;
  // checkedCount allows one record more than fits. The test for the end keeps that one from
  // becoming a block made of zeros.
  for (int64_t i = 0; i < count && !r.atEnd(); ++i) {
    SteTextBlock b;
    ste_GetBlockItems(r, read.version, b);
    if (read.version >= 0x20004)
      ste_ReadSubRefs(d, r, b, d.currentSubRef, read.version);
    else
      r.number();
    // Blocks follow one another without gaps or overlaps, and hold no more text than the source can: its
    // bytes, or three bytes of text for each two of a 16-bit unit.
    const bool tooLong = read.sourceSize > 0 && b.end() > kTextPerSourceByte * read.sourceSize;
    // With blocks of 0 to 10 and 10 to 25 read, the next must start at 25: a start of 24 or 26
    // sets the error and ends the loop. The blocks before the bad one are kept, the bad one and
    // all after it are not. For a source of 1000 bytes no block may end beyond 2000.
    if (b.end() < b.start() || b.charEnd() < b.charStart() || b.start() != previousEnd || tooLong) {
      read.error = kSteBadTextBlock;
      break;
    }
    previousEnd = b.end();
    // A first set of lines, so that a block is never without its terminator. Key 3, when the file
    // has it, replaces them.
    b.lines = ste_InitialLines();
    b.translated = 1;
    blocks.push_back(std::move(b));
  }
  // A document has at least one block, even an empty one. The call of `back()` below depends on
  // it.
  if (blocks.empty()) blocks.resize(1);
  if (blocks.front().lines.empty()) blocks.front().lines = ste_InitialLines();
  d.textBlocks = std::move(blocks);
  d.textLength = d.textBlocks.back().end();
  return true;
}

// Key 2: one record for each block. A record goes to the block that holds its start, after what that block holds
// already, so that a block's text written in several records reads whole; one that starts past every block begins a
// block of its own there.
bool readText(SteDocument& d, R& r, SteKeyRead& read) {
  // The search runs from the back and finds the last block that starts at or before the record.
  // With blocks of 0 to 10 and 10 to 20, a record at 10 goes to the second, although the first
  // ends there.
  auto found = std::find_if(d.textBlocks.rbegin(), d.textBlocks.rend(),
                            [&](const SteTextBlock& b) { return b.start() <= read.count; });
  // A record before every block, or with a negative start, is passed over without an error.
  if (found == d.textBlocks.rend() || read.count < 0) return true;
  if (found->end() < read.count) {
    SteTextBlock added;
    added.setStart(read.count);
    // The new block is as long as the text of this record, so the room worked out below fits it
    // exactly.
    added.setEnd(read.count + std::max<int64_t>(r.blockLength(), 0));
    added.lines = ste_InitialLines();
    // Has to be read before push_back, which may move the blocks and leave `found` pointing at
    // nothing. For the same reason `found` is taken anew afterwards.
    added.translated = found->translated;
    d.textBlocks.push_back(std::move(added));
    found = d.textBlocks.rbegin();
  }
  // The length the block's record gave, not the bytes it holds so far.
  const int64_t length = std::max<int64_t>(found->end() - found->start(), 0);
  if (d.stateFlags & kStateText16) {
    // 16-bit units after their mark; each character of the text takes at most one unit a byte. They become
    // UTF-8 once the styles that convert them are read.
    std::string bytes;
    // The limit for a block of 10 bytes is 21: ten units of two bytes and the mark.
    r.block(bytes, static_cast<size_t>(2 * length + 1));
    // Without the mark the bytes are plain text, even in a document flagged for 16-bit text, and
    // are cut to the block's length. With it, the units wait in `text` as raw bytes, and
    // kBlockUnits16 tells ste_FinishNativeRead to convert them.
    if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) == kSteTextUnitsMark) {
      found->text += bytes.substr(1);
      found->loadState |= kBlockUnits16;
    } else {
      found->text += bytes.substr(0, static_cast<size_t>(length));
    }
    return true;
  }
  // Leaving the text in the source works only for one unbroken piece. The block must hold nothing
  // yet and the record must begin where the block begins. A text written in several records is
  // read into memory by the code below.
  if (d.streamSource && found->text.empty() && found->start() == read.count && r.nextIsBlock()) {
    // The text stays where it is in the source: after the block's mark, its hex length and the comma.
    const size_t comma = r.offsetAfterBlockHeader();
    // The record has to cover the block exactly, because the place in the source is all that is
    // noted here, and the length to load later is that of the block.
    if (comma != 0 && r.blockLength() == length) {
      // With the payload at 500 in the source and a block header of 5 bytes, the text starts at
      // 505.
      found->sourcePosition = read.position + static_cast<int64_t>(comma);
      found->loadState = kBlockInSource;
      return true;
    }
  }
  // Text longer than the room its block leaves is not the block's text: the file is damaged, and its text is not
  // taken for characters of value 0.
  const size_t room = static_cast<size_t>(std::max<int64_t>(length - static_cast<int64_t>(found->text.size()), 0));
  // A block of 100 bytes that has taken 60 has room for 40. A record of 41 sets the error and adds
  // nothing, and what earlier records brought stays.
  if (r.blockLength() > static_cast<int64_t>(room)) {
    read.error = kSteBadTextBlock;
    return true;
  }
  std::string bytes;
  r.block(bytes, room);
  // Appended and not assigned, since a block's text may come in several records.
  found->text += bytes;
  return true;
}

// Keys 4, 5 and 26.
void writeRuns(const SteRunList& runs, const std::vector<int64_t>& places, W& w, int64_t& count) {
  count = static_cast<int64_t>(runs.size());
  for (const SteRun& run : runs) {
    ste_PutLong(w, run.start());
    // The index is translated to the table as written. A run that names a left-out entry keeps its
    // start and is given index 0.
    ste_PutShort(w, placeOf(places, run.runIndex));
  }
}
// Replaces the list and takes the numbers as they are. Order, range and the closing run are put
// right in ste_FinishNativeRead, because the tables the indices point into may be read after the
// runs.
void readRuns(SteRunList& runs, R& r, int64_t count) {
  runs.clear();
  for (int64_t i = 0, total = checkedCount(count, r, 2); i < total; ++i) {
    SteRun run;
    run.setStart(r.number());
    run.runIndex = static_cast<uint16_t>(r.number());
    runs.push_back(run);
  }
}

// Key 6.
void writeStyles(SteDocument& d, W& w, int64_t& count) {
  const std::vector<int64_t> fonts = fontPlaces(d);
  // One number ahead of the records and not part of the count. It is translated like the runs, so
  // a transient insertion style is saved as 0.
  ste_PutShort(w, placeOf(stylePlaces(d), d.insertionStyle));
  count = 0;
  for (const SteStyleRecord& original : d.styleTable) {
    if ((original.classFlags & kStyleTransient) != 0) continue;
    ++count;
    // The beforeSave hook may change the record for the file. Working on a copy keeps those
    // changes out of the live document.
    SteStyleRecord s = original;
    if (s.hooks && s.hooks->beforeSave) s.hooks->beforeSave(d, s);
    ste_PutShort(w, placeOf(fonts, s.fontIndex));
    ste_PutShort(w, s.charUnitStep);
    for (const int16_t v : {s.auxWord1, s.auxWord2, s.auxWord3, s.auxWord4, s.auxWord5}) ste_PutShort(w, v);
    ste_PutLong(w, static_cast<int64_t>(s.classFlags));
    ste_PutLong(w, s.styleId);
    putColor(w, s.textColor);
    putColor(w, s.backColor);
    for (const int64_t v : {s.auxValue2, s.pointSize, s.auxValue3, s.auxValue4, s.auxValue5, s.auxValue6, s.auxValue7,
                            s.charSpacing, s.auxValue8, s.auxValue9, s.auxValue10}) {
      ste_PutLong(w, v);
    }
    ste_PutLong(w, s.auxValue11);
    ste_PutLong(w, s.auxValue16);
    ste_PutLong(w, s.useCount);
    // The handler is an ordinal, and the object is named by its number among the objects of the table: the objects
    // themselves are in keys 20 and 298.
    for (const int64_t v : {s.auxValue13, s.auxValue14, s.auxValue15, s.embedHandler, s.embedData, s.embedWord1,
                            s.embedWord2, ste_EmbedNumber(d, s.embedRef.get())}) {
      ste_PutLong(w, v);
    }
    for (const int16_t a : s.attributes) ste_PutShort(w, a);
    ste_PutLong(w, s.smallCapsStyle);
    ste_PutLong(w, s.auxValue12);
    for (const int16_t v : {s.auxWord6, s.auxWord7, s.auxWord9}) ste_PutShort(w, v);
    ste_PutLong(w, s.namedStyleIndex);
  }
}

bool readStyles(SteDocument& d, R& r, SteKeyRead& read) {
  const int64_t v = read.version;
  // Taken before the test for an empty table, so it is set even when no styles follow. An index
  // too large is put back to 0 at the end of the read.
  d.insertionStyle = static_cast<uint16_t>(r.number());
  const int64_t count = checkedCount(read.count, r, 60);
  // Leaves the table the document has, before the clearing below.
  if (count == 0) return true;
  // With the flag set the styles of the file are added after those already there, and otherwise
  // they replace them.
  if ((d.stateFlags & kStateKeepStyles) == 0) {
    d.styleTable.clear();
    d.styleEmbedNumbers.clear();
  }
  // styleEmbedNumbers runs parallel to styleTable, one number for each style. Styles kept from
  // before get 0, so that the numbers pushed below stand at the index of their own style.
  d.styleEmbedNumbers.resize(d.styleTable.size());
  // Runs up to and including `count`: for a count of 3 it makes four records, at i = 0 to 3. When
  // the payload is used up the fourth is all zeros and is marked transient, so that stylePlaces
  // and writeStyles pass over it.
  for (int64_t i = 0; i <= count; ++i) {
    SteStyleRecord s;
    s.hooks = &d.globals->styleHooks;
    // The record after the last one written reads as zeros. It is kept out of the next save, or each save and
    // reading would add one more.
    const bool readAsZeros = i == count && r.atEnd();
    s.fontIndex = static_cast<int16_t>(r.number());
    s.charUnitStep = static_cast<int16_t>(r.number());
    for (int16_t* f : {&s.auxWord1, &s.auxWord2, &s.auxWord3, &s.auxWord4, &s.auxWord5})
      *f = static_cast<int16_t>(r.number());
    s.classFlags = static_cast<uint64_t>(r.number());
    s.styleId = r.number();
    s.textColor = getColor(r);
    s.backColor = getColor(r);
    // Old files hold the face bits here and give the class flags a second time further on. That
    // later number replaces the one read above.
    if (v < 0x1000B) s.faceBits = static_cast<uint64_t>(r.number());
    for (int64_t* f : {&s.auxValue2, &s.pointSize, &s.auxValue3, &s.auxValue4, &s.auxValue5, &s.auxValue6, &s.auxValue7,
                       &s.charSpacing, &s.auxValue8, &s.auxValue9, &s.auxValue10}) {
      *f = r.number();
    }
    if (v < 0x1000B) s.classFlags = static_cast<uint64_t>(r.number());
    if (v >= 0x1000F) s.auxValue11 = r.number();
    s.auxValue16 = ste_GetByteLong(r, v);
    s.useCount = r.number();
    for (int64_t* f :
         {&s.auxValue13, &s.auxValue14, &s.auxValue15, &s.embedHandler, &s.embedData, &s.embedWord1, &s.embedWord2}) {
      *f = r.number();
    }
    // Read here in its place among the items and kept beside the style, not in it.
    const int64_t embedNumber = r.number();  // the object is attached when keys 20 and 298 are read
    // Files up to version 0x100 hold 16 attribute words. The words after those keep the values a
    // new record has.
    const int words = v <= 0x100 ? 16 : kStyleAttributeCount;
    for (int a = 0; a < words; ++a) s.attributes[a] = static_cast<int16_t>(r.number());
    if (v >= 0x10000) s.smallCapsStyle = r.number();
    if (v >= 0x10010) {
      s.auxValue12 = r.number();
      s.auxWord6 = static_cast<int16_t>(r.number());
      s.auxWord7 = static_cast<int16_t>(r.number());
      s.auxWord9 = static_cast<int16_t>(r.number());
    }
    if (v >= 0x10013) s.namedStyleIndex = r.number();
    // A positive id makes the style a definition, and recountUses gives a definition one use even
    // when no run names it.
    if (s.styleId > 0) s.bookkeeping |= kBookkeepingDefinition;
    // Applied after the flags have been read, since the read of classFlags would wipe it out.
    // Whether the payload was at its end had to be asked before the record was read, because
    // afterwards a genuine last record would look the same.
    if (readAsZeros) s.classFlags |= kStyleTransient;
    d.styleTable.push_back(s);
    d.styleEmbedNumbers.push_back(embedNumber);
  }
  if (v < 0x10011 && !d.styleTable.empty()) ++d.styleTable[0].useCount;
  return true;
}

// Key 7. Borders are kept left, top, right, bottom and stored top, left, bottom, right.
constexpr int kStoredBorderOrder[4] = {1, 0, 3, 2};

void writeParagraphs(const SteDocument& d, W& w, int64_t& count) {
  count = 0;
  for (const SteParagraphRecord& p : d.paragraphTable) {
    if ((p.formatFlags & kParagraphLeftOut) != 0) continue;
    ++count;
    ste_PutShort(w, p.alignment);
    ste_PutShort(w, p.paraFlags);
    ste_PutShort(w, p.paraValue1);
    // The order in the file is the order in which readParagraphs takes the items, with those of
    // later versions mostly further back. An item added to the format belongs at the end, behind a
    // version test in the reader, so that older files still line up.
    for (const int64_t v :
         {p.leftIndent, p.rightIndent, p.firstIndent, p.lineSpacing2, p.lineLeading, p.lineSpacing1}) {
      ste_PutLong(w, v);
    }
    ste_PutLong(w, p.paraValue2);
    ste_PutLong(w, p.spaceBefore);
    ste_PutLong(w, p.spaceAfter);
    for (const int64_t v : p.paraValues3) ste_PutLong(w, v);
    ste_PutShort(w, p.paraWord6);
    // User word 6 is written here and again with the whole list below. The reader drops this first
    // one.
    ste_PutLong(w, p.paraUser[6]);
    ste_PutLong(w, p.useCount);
    for (const int64_t v : p.paraUser) ste_PutLong(w, v);
    ste_PutLong(w, 0);  // the hooks are the engine's, never stored
    // The number of tabs is limited before it is written, so that it agrees with the tabs that
    // follow and the loop stays within the array.
    const int tabs = std::clamp<int>(p.tabCount, 0, kMaxTabs);
    ste_PutShort(w, tabs);
    for (int t = 0; t < tabs; ++t) {
      for (const int64_t v : {p.tabs[t].tabKind, p.tabs[t].tabPosition, p.tabs[t].tabLeader, p.tabs[t].tabRef}) {
        ste_PutLong(w, v);
      }
    }
    ste_PutLong(w, p.tabInterval);
    ste_PutShort(w, p.formatFlags);
    ste_PutLong(w, p.paraValue4);
    ste_PutShort(w, p.paraWord3);
    ste_PutShort(w, p.paraWord4);
    ste_PutShort(w, p.paraWord5);
    ste_PutLong(w, p.tableTag);
    // Words 2, 9 and 11 are missing from this list because files from version 0x20003 on may end
    // without them. They follow at the end, where the reader asks for later versions.
    for (const int word : {0, 1, 3, 4, 5, 6, 7, 8, 10}) ste_PutLong(w, p.tableBlock[word]);
    ste_PutLong(w, p.paraValue5);
    // Writes borderColors[1], [0], [3] and [2]: top, left, bottom, right.
    for (const int side : kStoredBorderOrder) ste_PutLong(w, p.borderColors[side]);
    ste_PutLong(w, p.tableBlock[2]);
    ste_PutLong(w, p.tableBlock[9]);
    ste_PutLong(w, p.tableBlock[11]);
  }
}

bool readParagraphs(SteDocument& d, R& r, SteKeyRead& read) {
  const int64_t v = read.version;
  const int64_t count = checkedCount(read.count, r, 40);
  // With the flag set the formats of the file are added after those already there.
  if ((d.stateFlags & kStateKeepParagraphs) == 0) d.paragraphTable.clear();
  int64_t largestTable = 0;
  // Formats that stay may already have table numbers in word 9. Starting from the largest keeps
  // the numbers given out below from meeting one of them.
  for (const SteParagraphRecord& p : d.paragraphTable) largestTable = std::max(largestTable, p.tableBlock[9]);
  for (int64_t i = 0; i < count; ++i) {
    SteParagraphRecord p;
    p.paraHooks = &d.globals->paragraphHooks;
    p.alignment = static_cast<int16_t>(r.number());
    p.paraFlags = static_cast<uint16_t>(r.number());
    p.paraValue1 = static_cast<int16_t>(r.number());
    for (int64_t* f :
         {&p.leftIndent, &p.rightIndent, &p.firstIndent, &p.lineSpacing2, &p.lineLeading, &p.lineSpacing1}) {
      *f = r.number();
    }
    if (v >= 0x1000B) p.paraValue2 = r.number();
    p.spaceBefore = r.number();
    p.spaceAfter = r.number();
    for (int64_t& f : p.paraValues3) f = r.number();
    if (v >= 0x10010) p.paraWord6 = static_cast<int16_t>(r.number());
    ste_GetByteLong(r, v);  // user word 6, read again below
    p.useCount = r.number();
    for (int64_t& f : p.paraUser) f = r.number();
    // The place of the hooks, written as 0. Its value is ignored, and the hooks come from the
    // globals.
    r.number();
    // Limited by the payload and not by kMaxTabs, because all the tabs a file holds have to be
    // read past, even those that cannot be kept.
    const int64_t tabs = std::clamp<int64_t>(r.number(), 0, r.itemsLeft() / 4 + 1);
    p.tabCount = static_cast<int16_t>(std::min<int64_t>(tabs, kMaxTabsKept));
    for (int64_t t = 0; t < tabs; ++t) {
      SteTabRecord tab;
      tab.tabKind = r.number();
      tab.tabPosition = r.number();
      tab.tabLeader = r.number();
      tab.tabRef = ste_GetByteLong(r, v);
      // Surplus tabs are read and dropped. Stopping at the array's end instead would have
      // tabInterval and everything after it read from the middle of a tab.
      if (t < kMaxTabsKept) p.tabs[t] = tab;
    }
    if (v >= 8) p.tabInterval = r.number();
    if (v >= 0x1000C) p.formatFlags = static_cast<uint16_t>(r.number());
    if (v >= 0x10010) {
      p.paraValue4 = r.number();
      p.paraWord3 = static_cast<int16_t>(r.number());
      p.paraWord4 = static_cast<int16_t>(r.number());
      p.paraWord5 = static_cast<int16_t>(r.number());
    }
    if (v >= 0x10013) p.tableTag = r.number();
    if (v >= 0x20003) {
      for (const int word : {0, 1, 3, 4, 5, 6, 7, 8, 10}) p.tableBlock[word] = r.number();
    }
    if (v >= 0x20012) p.paraValue5 = r.number();
    if (v >= 0x20013) {
      for (const int side : kStoredBorderOrder) p.borderColors[side] = r.number();
    }
    if (v >= 0x30006) p.tableBlock[2] = r.number();
    if (v >= 0x30007) {
      // From this version on the file names the table itself. Files from 0x20013 up to here have
      // no number, so each table format gets the next free one: if the largest kept is 4, the
      // first table read gets 5 and the second 6.
      p.tableBlock[9] = r.number();
    } else if (v >= 0x20013 && p.isTable()) {
      p.tableBlock[9] = ++largestTable;
    }
    if (v >= 0x30008) p.tableBlock[11] = r.number();
    // A positive value marks the format as a definition, which holds one use of its own when the
    // uses are counted again.
    if (p.paraValue1 > 0) p.paraValue8 |= kParagraphDefinition;
    d.paragraphTable.push_back(p);
  }
  if (v < 0x10011 && !d.paragraphTable.empty()) ++d.paragraphTable[0].useCount;
  // Index 0 has to name something, since runs with a bad index are sent there.
  if (d.paragraphTable.empty()) d.paragraphTable.push_back(d.globals->defaultParagraph);
  return true;
}

// Key 8.
void writeFonts(const SteDocument& d, W& w, int64_t& count) {
  count = 0;
  for (const SteFontRecord& f : d.fontTable) {
    if ((f.flags & kFontLeftOut) != 0) continue;
    ++count;
    ste_PutBlock(w, std::string_view(reinterpret_cast<const char*>(f.name.data()), kFontNameBytes));
    ste_PutBlock(w, std::string_view(reinterpret_cast<const char*>(f.alternateName.data()), kFontNameBytes));
    ste_PutShort(w, f.flags);
    ste_PutShort(w, f.kind);
    ste_PutShort(w, f.familyNumber);
    ste_PutShort(w, f.defaultFace);
    ste_PutLong(w, f.auxNumber);
    // This place is read back into platformWord1. When the flag is set and platformWord6 is not 0,
    // the file gets platformWord6 here as well as in its own place below.
    ste_PutLong(w, (f.flags & kFontSaveWord6) && f.platformWord6 != 0 ? f.platformWord6 : f.platformWord1);
    ste_PutLong(w, f.platformWord10);
    for (const int64_t v : {f.platformWord2, f.platformWord3, f.platformWord4, f.charSet, f.platformWord6,
                            f.platformWord7, f.platformWord8, f.platformWord9}) {
      ste_PutLong(w, v);
    }
    // The reader takes this number as the font's encoding, so a font saved here comes back with
    // encoding 1, whatever it had in memory.
    ste_PutLong(w, 1);
    ste_PutShort(w, f.substituteFamilyNumber);
  }
}

void readFontName(R& r, SteFontName& name, bool convertInvalid) {
  std::string bytes;
  r.block(bytes, kFontNameBytes);
  // Filled up to 64 bytes, so that a short or missing name can be taken apart like a full one: its
  // length byte is then 0 and the name empty.
  bytes.resize(kFontNameBytes, '\0');
  // The first byte is the length. A value of 200 is cut to 63, the most that can follow it in the
  // 64 bytes.
  const size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[0]), kFontNameBytes - 1);
  std::string text = bytes.substr(1, length);
  // Only bytes that are not already UTF-8 are taken as the system's character set. What is still
  // not valid after that is repaired, so the stored name is always valid UTF-8.
  if (convertInvalid && !txt_IsValidUtf8(text)) text = txt_SystemToUtf8(text);
  if (!txt_IsValidUtf8(text)) text = txt_RepairUtf8(text);
  ste_SetFontNameText(name, text);
}

bool readFonts(SteDocument& d, R& r, SteKeyRead& read) {
  const int64_t v = read.version;
  const int64_t count = checkedCount(read.count, r, 18);
  if ((d.stateFlags & kStateKeepFonts) == 0) d.fontTable.clear();
  // Comes out true for files up to version 0x40002. Names of later files are only repaired, not
  // converted.
  const bool convert = v < 0x1000E || v <= 0x40002;
  for (int64_t i = 0; i < count; ++i) {
    SteFontRecord f;
    // The 16-bit form applies to the main name. The alternate name has the length-byte form in
    // either case.
    if (d.stateFlags & kStateNames16) {
      std::string units;
      r.block(units, kNameUnitsBytes);
      ste_SetFontNameText(f.name, namesText(d, units));
    } else {
      readFontName(r, f.name, convert);
    }
    if (v >= 0x1000E) readFontName(r, f.alternateName, convert);
    f.flags = static_cast<uint16_t>(r.number());
    f.kind = static_cast<int16_t>(r.number());
    f.familyNumber = static_cast<int16_t>(r.number());
    f.defaultFace = static_cast<int16_t>(r.number());
    if (v >= 0x10010) f.auxNumber = static_cast<int16_t>(r.number());
    f.platformWord1 = r.number();
    f.platformWord10 = ste_GetByteLong(r, v);
    for (int64_t* field : {&f.platformWord2, &f.platformWord3, &f.platformWord4, &f.charSet, &f.platformWord6,
                           &f.platformWord7, &f.platformWord8, &f.platformWord9}) {
      *field = r.number();
    }
    // Files this old end the record here. The values are set without reading, or the next font's
    // items would be used up.
    if (v < 0x100) {
      f.encoding = 261;
      f.substituteFamilyNumber = 0;
      f.flags &= ~kFontDefaultFamily;
    } else {
      f.encoding = r.number();
      f.substituteFamilyNumber = static_cast<int16_t>(r.number());
    }
    // In older files an encoding with nothing in bits 8 to 27 leaves only the low byte of
    // platformWord1: with encoding 1, 0x1234 becomes 0x34. The 261 set above has bit 8, so fonts
    // from before version 0x100 keep the whole word.
    if (v < 0x10012 && (f.encoding & 0x0FFFFF00) == 0) f.platformWord1 &= 0xFF;
    d.fontTable.push_back(f);
  }
  if (d.fontTable.empty()) d.fontTable.push_back(d.globals->defaultFont);
  return true;
}

// Keys 9 to 11.
void writeShape(const SteShape& shape, W& w, int64_t& count) {
  count = static_cast<int64_t>(shape.rects.size());
  for (const SteRect& rect : shape.rects) ste_PutRect(w, rect);
}
void readShape(SteShape& shape, R& r, int64_t count) {
  const int64_t n = checkedCount(count, r, 4);
  // A record without rectangles leaves the shape the document has.
  if (n < 1) return;
  shape.rects.clear();
  for (int64_t i = 0; i < n; ++i) shape.rects.push_back(ste_GetRect(r));
  // A shape that was read has at least two rectangles, the second an empty one if the file gave
  // only one.
  if (shape.rects.size() < 2) shape.rects.emplace_back();
}

// Key 12.
void writeSelection(const SteDocument& d, W& w, int64_t& count) {
  // With no pairs the single point of the insertion place is written, and with two pairs four
  // points are. The number of points in memory limits the loop as well.
  count = d.selectionPairCount == 0 ? 1 : 2 * d.selectionPairCount;
  for (int64_t i = 0; i < count && i < static_cast<int64_t>(d.selectionPoints.size()); ++i) {
    const SteSelectionPoint& p = d.selectionPoints[i];
    ste_PutLong(w, p.offset);
    putPair(w, p.unitStart, p.unitEnd);
    putPair(w, p.hitOffset, p.h);
    ste_PutShort(w, p.lineIndex);
    ste_PutLong(w, p.blockIndex);
    // The block index stands in the file twice. The reader keeps the first and drops the second.
    ste_PutLong(w, p.blockIndex);
    ste_PutShort(w, p.state);
  }
}
bool readSelection(SteDocument& d, R& r, SteKeyRead& read) {
  const int64_t count = checkedCount(read.count, r, 9);
  // A count of 1 gives 0 pairs, which is how writeSelection stores a selection without any.
  d.selectionPairCount = static_cast<uint16_t>(count / 2);
  // Two empty points follow those read, so there are at least two even for an empty record.
  d.selectionPoints.assign(static_cast<size_t>(count + 2), SteSelectionPoint());
  for (int64_t i = 0; i < count; ++i) {
    SteSelectionPoint& p = d.selectionPoints[i];
    p.offset = r.number();
    p.unitStart = r.number();
    p.unitEnd = r.number();
    p.hitOffset = r.number();
    p.h = r.number();
    p.lineIndex = static_cast<int16_t>(r.number());
    p.blockIndex = r.number();
    r.number();
    p.state = static_cast<uint16_t>(r.number());
  }
  return true;
}

// Key 3: every line record of one block.
void writeLines(const SteDocument& d, W& w, int64_t item) {
  // An item number beyond the blocks writes nothing.
  if (item >= static_cast<int64_t>(d.textBlocks.size())) return;
  for (const SteLineRecord& line : d.textBlocks[static_cast<size_t>(item)].lines) ste_PutLineRecord(w, line);
}
bool readLines(SteDocument& d, R& r, SteKeyRead& read) {
  auto holder = std::find_if(d.textBlocks.rbegin(), d.textBlocks.rend(),
                             [&](const SteTextBlock& b) { return b.start() <= read.count; });
  // The record's count is the offset the lines belong to. A record at or past the end of a block
  // that has text is dropped, while an empty block, whose start and end are the same, still
  // accepts lines at its start.
  if (holder == d.textBlocks.rend() || (holder->end() <= read.count && holder->end() > holder->start())) return true;
  std::vector<SteLineRecord> lines;
  while (!r.atEnd()) lines.push_back(ste_GetLineRecord(r));
  // The list always closes with its terminator, whatever the file held.
  if (lines.empty() || !lines.back().isTerminator()) lines.push_back(ste_InitialLines().back());
  // Replaces the first set of lines that readBlocks gave the block.
  holder->lines = std::move(lines);
  return true;
}

// Key 14.
void writePairs(const SteDocument& d, W& w, int64_t& count) {
  count = static_cast<int64_t>(d.pairList.size());
  for (const auto& pair : d.pairList) putPair(w, pair[0], pair[1]);
}
void readPairs(SteDocument& d, R& r, int64_t count) {
  d.pairList.clear();
  for (int64_t i = 0, total = checkedCount(count, r, 2); i < total; ++i) {
    const int64_t first = r.number();
    d.pairList.push_back({first, r.number()});
  }
}

// Keys 16 and 17. The exclusion references are numbers in a plain list, which carry no meaning here, or floating
// objects when the document says so.
void writeValues(const SteDocument& d, W& w, int64_t& count) {
  count = static_cast<int64_t>(d.valueList.size());
  for (const int64_t v : d.valueList) ste_PutLong(w, v);
}
void readValues(SteDocument& d, R& r, int64_t count) {
  d.valueList.clear();
  for (int64_t i = 0, total = checkedCount(count, r); i < total; ++i) d.valueList.push_back(r.number());
}
void writeExclusionRefs(const SteDocument& d, W& w, int64_t& count) {
  count = static_cast<int64_t>(d.exclusionRefs.size());
  // The same flag chooses the form when the list is read, and it reaches the reader in the state
  // flags of key 0. A null entry is still written, as an empty object, so that the others keep
  // their positions.
  const bool objects = (d.stateFlags & kStateFloatingExclusion) != 0;
  for (const auto& object : d.exclusionRefs) {
    if (objects)
      ste_PutFloatingObject(w, object ? *object : SteFloatingObject{},
                            object ? ste_EmbedNumber(d, object->embed.get()) : 0);
    else
      ste_PutLong(w, 0);
  }
}
void readExclusionRefs(SteDocument& d, R& r, int64_t count) {
  d.exclusionRefs.clear();
  // An object takes at least 16 numbers and a plain reference one, which sets how many records the
  // payload can hold.
  const bool objects = (d.stateFlags & kStateFloatingExclusion) != 0;
  for (int64_t i = 0, total = checkedCount(count, r, objects ? 16 : 1); i < total; ++i) {
    if (objects) {
      d.exclusionRefs.push_back(std::make_shared<SteFloatingObject>(ste_GetFloatingObject(r)));
    } else {
      r.number();
      // The number is dropped but an empty entry takes its place, so the list is as long as the
      // count says. ste_FinishNativeRead later cuts it to the number of exclusion rectangles.
      d.exclusionRefs.emplace_back();
    }
  }
}

// Key 15: words of the page information at their byte positions; [1] a 16-bit word, [2] a 64-bit one.
struct PageItem {
  // Byte position within the page information. Kinds 3 and 4 also use the bytes after it: a pair
  // at 56 covers the words at 56 and 64.
  uint16_t at;
  uint8_t kind;  // 1 a 16-bit word, 2 a 64-bit word, 3 a pair, 4 a rectangle, 5 a byte
  // The first file version that holds the item, 0 for every version.
  int64_t from;
};
// The order of the entries is the order of the items in the file and not that of the positions.
// Sorting the table by position would change the format. 176 and 184 stand last because the page
// references come between 544 and 176.
constexpr PageItem kPageItems[] = {
    {0, 2, 0},         {32, 1, 0},        {40, 2, 0},        {56, 3, 0},        {72, 4, 0},        {104, 4, 0},
    {38, 1, 0},        {616, 2, 0},       {552, 2, 0},       {560, 2, 0},       {568, 2, 0},       {576, 2, 0},
    {584, 2, 0},       {592, 2, 0},       {600, 2, 0},       {608, 2, 0},       {168, 2, 0},       {48, 1, 0},
    {50, 1, 0},        {8, 2, 0x10010},   {34, 1, 0x10010},  {36, 1, 0x10010},  {136, 4, 0x10010}, {192, 1, 0x10010},
    {194, 1, 0x10010}, {196, 1, 0x10010}, {198, 5, 0x10010}, {199, 5, 0x10010}, {200, 3, 0x10010}, {216, 2, 0x10010},
    {224, 1, 0x10010}, {226, 1, 0x10010}, {228, 1, 0x10010}, {230, 1, 0x10010}, {232, 2, 0x10010}, {240, 2, 0x10010},
    {248, 5, 0x10010}, {249, 5, 0x10010}, {250, 1, 0x10010}, {256, 2, 0x10010}, {264, 2, 0x10010}, {272, 3, 0x10010},
    {288, 3, 0x10010}, {304, 3, 0x10010}, {320, 3, 0x10010}, {336, 3, 0x10010}, {352, 3, 0x10010}, {368, 3, 0x10010},
    {384, 3, 0x10010}, {400, 3, 0x10010}, {416, 3, 0x10010}, {480, 2, 0x10011}, {496, 2, 0x10011}, {504, 2, 0x10011},
    {512, 2, 0x10011}, {520, 2, 0x10011}, {528, 2, 0x10011}, {536, 2, 0x10011}, {544, 2, 0x10011}, {176, 2, 0},
    {184, 2, 0},
};

void writePageInfo(const SteDocument& d, W& w) {
  const StePageInfo& info = d.pageInfo;
  for (const PageItem& item : kPageItems) {
    // The references have no entry of their own in the table. They go out just before 176, the
    // place where the reader, having finished 544, looks for them.
    if (item.at == 176) {
      // An empty reference leaves no item at all.
      for (const std::string& bytes : d.pageRefs) ste_PutBlock(w, bytes);
    }
    switch (item.kind) {
      case 1: ste_PutShort(w, info.word16(item.at)); break;
      case 2: ste_PutLong(w, info.word(item.at)); break;
      case 3: putPair(w, info.word(item.at), info.word(item.at + 8)); break;
      case 4: ste_PutRect(w, info.rect(item.at)); break;
      case 5: ste_PutShort(w, info.bytes[item.at]); break;
    }
  }
}
void readPageInfo(SteDocument& d, R& r, int64_t version) {
  StePageInfo& info = d.pageInfo;
  for (const PageItem& item : kPageItems) {
    // An item the file is too old to hold keeps the value the document has, and no number is taken
    // for it.
    if (version < item.from) continue;
    switch (item.kind) {
      case 1: info.setWord16(item.at, static_cast<int16_t>(r.number())); break;
      case 2: info.setWord(item.at, r.number()); break;
      case 3:
        info.setWord(item.at, r.number());
        info.setWord(item.at + 8, r.number());
        break;
      case 4: info.setRect(item.at, ste_GetRect(r)); break;
      case 5: info.bytes[item.at] = static_cast<uint8_t>(r.number()); break;
    }
    // Reached only in files that have item 544, because the version test above passes over it in
    // older ones. No references are looked for there.
    if (item.at == 544) {
      for (std::string& bytes : d.pageRefs) {
        bytes.clear();
        // References are blocks and the item after them is a number, so the kind of the next item
        // tells whether one was written. If not, the reference stays empty.
        if (r.nextIsBlock()) r.block(bytes, r.remaining());
      }
    }
  }
}

// Key 19.
std::string specialChars(const SteGlobals& g) {
  // Each string becomes its length byte followed by all its stored bytes. Writer and reader both
  // build this form, so that the strings can be compared as one block.
  std::string bytes;
  for (const auto& s : g.charStrings) {
    bytes += static_cast<char>(s.length);
    for (const uint8_t b : s.bytes) bytes += static_cast<char>(b);
  }
  return bytes;
}
void writeGlobals(const SteGlobals& g, W& w) {
  for (const uint16_t c : {g.paraBreakChar, g.lineBreakChar, g.tabChar, g.unitSeparatorChar, g.backspaceChar,
                           g.formFeedChar, g.cellTabChar, g.leftArrowChar, g.rightArrowChar, g.upArrowChar,
                           g.downArrowChar, g.forwardDeleteChar, g.escapeChar, g.ignoredChar}) {
    ste_PutShort(w, c);
  }
  ste_PutBlock(w, specialChars(g));
  putColor(w, g.defaultBackColor);
  putColor(w, g.secondBackColor);
}
// Compares only and changes nothing in the globals. The order of the values has to be the same as
// in writeGlobals.
bool readGlobals(const SteGlobals& g, R& r, SteKeyRead& read) {
  bool differs = false;
  for (const uint16_t c : {g.paraBreakChar, g.lineBreakChar, g.tabChar, g.unitSeparatorChar, g.backspaceChar,
                           g.formFeedChar, g.cellTabChar, g.leftArrowChar, g.rightArrowChar, g.upArrowChar,
                           g.downArrowChar, g.forwardDeleteChar, g.escapeChar, g.ignoredChar}) {
    // Once a value differs, no further numbers are read, because the answer is settled and nothing
    // else depends on this payload.
    differs = differs || r.number() != c;
  }
  std::string strings;
  r.block(strings, kCharStringBytes);
  differs = differs || strings != specialChars(g);
  differs = differs || !(getColor(r) == g.defaultBackColor) || !(getColor(r) == g.secondBackColor);
  // Reported as an error, which the default handler of key 22 turns back into 0. A filter put in
  // its place can treat the difference as a failure.
  if (differs) read.error = kSteGlobalsDiffer;
  return true;
}

// Key 23.
void writeNamedStyles(const SteDocument& d, W& w, int64_t& count) {
  count = static_cast<int64_t>(d.namedStyles.size());
  for (const SteNamedStyle& n : d.namedStyles) {
    // The form depends on the same state flag that the reader tests. ste_FinishNativeRead clears
    // the flag, so a document that has been read writes its names in the plain form unless the
    // flag is set again.
    if (d.stateFlags & kStateNames16)
      ste_PutBlock(w, namesUnits(d, n.nameText()));
    else
      ste_PutBlock(w, std::string_view(n.name.data(), n.name.size()));
    ste_PutShort(w, n.styleId);
    ste_PutShort(w, n.paragraphId);
  }
}
bool readNamedStyles(SteDocument& d, R& r, SteKeyRead& read) {
  // Named styles follow the flag of the style table: both are added to or both are replaced.
  if ((d.stateFlags & kStateKeepStyles) == 0) d.namedStyles.clear();
  for (int64_t i = 0, total = checkedCount(read.count, r, 3); i < total; ++i) {
    SteNamedStyle n;
    std::string name;
    if (d.stateFlags & kStateNames16) {
      r.block(name, kNameUnitsBytes);
      name = namesText(d, name);
    } else {
      r.block(name, n.name.size());
    }
    // Going through the C string ends the name at its first zero byte, which drops the filling of
    // the stored array.
    n.setName(std::string_view(name.c_str()));
    n.styleId = static_cast<int16_t>(r.number());
    n.paragraphId = static_cast<int16_t>(r.number());
    d.namedStyles.push_back(n);
  }
  return true;
}

// Keys 296 and 297.
void readLinkList(SteDocument& d, SteLinkList list, R& r, SteKeyRead& read) {
  std::vector<SteLinkRecord>& links = ste_LinkList(d, list);
  const int64_t count = checkedCount(read.count, r, 11);
  // The writer counts the closing record along with the links. Here it is left unread, so a count
  // of 5 reads four links, and a new closing record is added below. ste_FinishNativeRead gives
  // that one its place beyond the text.
  ste_ReadLinks(r, links, std::max<int64_t>(count - 1, 0),
                list == SteLinkList::Sources ? &ste_DefaultSourceLinkProc : &ste_DefaultTargetLinkProc, read.version);
  SteLinkRecord end;
  links.push_back(end);
}

// One rule for both directions, with differences. For optionFlags of 0x4, a write leaves out
// header, globals, fonts, styles, paragraph formats, named styles, page information and the
// visible shape, but still holds the runs. A read with the same flags passes over the page
// information alone.
bool skipped(const SteDocument& d, int16_t key, bool writing) {
  const uint64_t skip = d.skipFlags;
  const uint64_t options = d.optionFlags;
  switch (key) {
    case kKeyHeader:
    case kKeyGlobals: return writing && options != 0;
    case kKeyBlocks:
    case kKeyText:
    case kKeyLines: return (skip & kSkipText) != 0;
    case kKeyStyleRuns: return (skip & kSkipCharacters) != 0;
    case kKeyParagraphRuns: return (skip & kSkipParagraphs) != 0;
    case kKeyStyles:
    case kKeyFonts:
      // When writing, any option leaves the tables out. When reading, only the option to ignore
      // tables does.
      return (skip & kSkipCharacters) != 0 || (writing ? options != 0 : (options & kOptionIgnoreTables) != 0);
    case kKeyParagraphs:
      return (skip & kSkipParagraphs) != 0 || (writing ? options != 0 : (options & kOptionIgnoreTables) != 0);
    case kKeyVisibleShape: return writing && (options & kOptionNoVisibleShape) != 0;
    case kKeyPageShape: return (skip & kSkipPageShape) != 0 || (options & kOptionNoPageShape) != 0;
    case kKeyExclusionShape: return (options & kOptionNoExclusionShape) != 0;
    case kKeyPageInfo: return (skip & kSkipPageInfo) != 0 || options != 0;
    case kKeyValues: return (skip & kSkipPageShape) != 0;
    case kKeyNamedStyles:
      return (skip & kSkipNamedStyles) != 0 || (writing ? options != 0 : (options & kOptionIgnoreTables) != 0);
    // Keys without a case, such as the selection and the exclusion references, are written and
    // read whatever the flags say.
    default: return false;
  }
}

// The use counts a file gives are not trusted: an entry counted too low would be purged while runs still name it.
// Each run names its entry once (the closing run too), a definition holds one use of its own, and a small-caps
// style holds one on its companion for every use of its own; nested text counts its runs but not its closing one,
// of styles and of paragraph formats alike.
void recountUses(SteDocument& d) {
  // All counts are cleared before any is added to. An adjustment can reach a second style, the
  // small-caps companion, and clearing that one afterwards would lose the use.
  for (SteStyleRecord& style : d.styleTable) style.useCount = 0;
  // Paragraph formats have no companions, so the one use of a definition can be set directly.
  for (SteParagraphRecord& paragraph : d.paragraphTable) paragraph.useCount = paragraph.isDefinition() ? 1 : 0;
  for (size_t i = 0; i < d.styleTable.size(); ++i) {
    if (d.styleTable[i].isDefinition()) ste_AdjustStyleUse(d, static_cast<uint16_t>(i), 1);
  }
  for (const SteRun& run : d.styleRuns) ste_AdjustStyleUse(d, run.runIndex, 1);
  for (const SteRun& run : d.paragraphRuns) {
    // An index beyond the table is passed over, because the count is changed here directly in the
    // table.
    if (run.runIndex < d.paragraphTable.size()) ++d.paragraphTable[run.runIndex].useCount;
  }
  // The lambda is handed to itself as `self`, because nested text may hold nested text of its own
  // and a lambda cannot call itself by name.
  const auto nested = [&](auto& self, const SteBlockTable& blocks) -> void {
    for (const SteTextBlock& block : blocks) {
      for (const SteSubRefPtr& subRef : block.subRefs) {
        if (!subRef) continue;
        for (const SteSubRef& record : subRef->records) {
          // Leaves out the last run, so three runs count two uses. Written as `i + 1 < size()`, it
          // also holds for an empty list, where `size() - 1` would wrap around to a huge number.
          for (size_t i = 0; i + 1 < record.styleRuns.size(); ++i)
            ste_AdjustStyleUse(d, record.styleRuns[i].runIndex, 1);
          for (size_t i = 0; i + 1 < record.paragraphRuns.size(); ++i) {
            const uint16_t index = record.paragraphRuns[i].runIndex;
            if (index < d.paragraphTable.size()) ++d.paragraphTable[index].useCount;
          }
          self(self, record.blocks);
        }
      }
    }
  };
  nested(nested, d.textBlocks);
}

// The characters of a block whose text stays in the source, counted from the source as loading will count them.
int64_t charsInSource(SteDocument& d, const SteTextBlock& block) {
  SteTextBlock probe;
  probe.setStart(block.start());
  probe.setEnd(block.end());
  probe.setCharStart(0);
  probe.setCharEnd(0);
  probe.sourcePosition = block.sourcePosition;
  probe.loadState = block.loadState;
  ste_LoadBlockText(d, probe);
  // If loading brings no text, the character count from the block's record is used.
  return probe.resident() ? static_cast<int64_t>(txt_CountChars(probe.text)) : block.charEnd() - block.charStart();
}

}  // namespace

// Puts a whole key into the payload in one call and answers true. `count` is what the record's
// header will say, and `item` is the number of the block for the two keys written block by block,
// text and lines.
bool ste_DefaultKeyWriter(SteDocument& d, int16_t key, SteNativeWriter& w, int64_t& count, int64_t item) {
  // Key 22 has no payload here. `count` brings in an error code, and what is left in it is the
  // answer: kSteForeignWriter is turned into 0, and other codes stay.
  if (key == kKeyErrors) {
    if (count == kSteForeignWriter) count = 0;
    return true;
  }
  // A part left out is still answered as complete, with nothing put into the payload.
  if (skipped(d, key, true)) return true;
  switch (key) {
    case kKeyHeader: writeHeader(d, w); break;
    case kKeyBlocks: writeBlocks(d, w, count); break;
    case kKeyText:
      if (item < static_cast<int64_t>(d.textBlocks.size())) {
        SteTextBlock& block = d.textBlocks[static_cast<size_t>(item)];
        // Text that is not in memory is fetched first, since both forms below are made from
        // `block.text`.
        if (!block.resident() && d.hooks.LoadBlockHook) d.hooks.LoadBlockHook(d, block);
        if (d.stateFlags & kStateText16)
          ste_PutTextBlock(w, ste_UnitBytes(blockUnits(d, block)));
        else
          ste_PutBlock(w, block.text);
      }
      break;
    case kKeyStyleRuns: writeRuns(d.styleRuns, stylePlaces(d), w, count); break;
    case kKeyParagraphRuns: writeRuns(d.paragraphRuns, paragraphPlaces(d), w, count); break;
    case kKeyStyles: writeStyles(d, w, count); break;
    case kKeyParagraphs: writeParagraphs(d, w, count); break;
    case kKeyFonts: writeFonts(d, w, count); break;
    case kKeyVisibleShape: writeShape(d.visibleShape, w, count); break;
    case kKeyPageShape: writeShape(d.pageShape, w, count); break;
    case kKeyExclusionShape: writeShape(d.exclusionShape, w, count); break;
    case kKeySelection: writeSelection(d, w, count); break;
    case kKeyLines: writeLines(d, w, item); break;
    case kKeyPairs: writePairs(d, w, count); break;
    case kKeyValues: writeValues(d, w, count); break;
    case kKeyExclusionRefs: writeExclusionRefs(d, w, count); break;
    case kKeyPageInfo: writePageInfo(d, w); break;
    case kKeyGlobals: writeGlobals(*d.globals, w); break;
    case kKeyNamedStyles:
      // An empty list puts nothing and leaves `count` as the caller set it. The floating anchors
      // below do the same.
      if (!d.namedStyles.empty()) writeNamedStyles(d, w, count);
      break;
    case kKeyFloating:
      if (!d.floatingObjects.empty()) {
        count = static_cast<int64_t>(d.floatingObjects.size());
        for (const SteFloatAnchor& a : d.floatingObjects) {
          ste_PutLong(w, a.offset);
          ste_PutShort(w, a.rectNumber);
        }
      }
      break;
    case kKeySourceLinks:
    case kKeyTargetLinks: {
      const auto& links = key == kKeySourceLinks ? d.linkSources : d.linkTargets;
      count = static_cast<int64_t>(links.size());
      ste_WriteLinks(w, links);
      break;
    }
    default: break;
  }
  return true;
}

// Dispatches one payload to its reader and answers true for every key. A payload that makes no
// sense is reported through `read.error`, not through the answer.
bool ste_DefaultKeyReader(SteDocument& d, int16_t key, SteNativeReader& r, SteKeyRead& read) {
  if (key == kKeyErrors) {
    // A key nobody knows and globals that differ do not stop a read. Other codes stay in `count`
    // as errors.
    if (read.count == kSteUnknownKey || read.count == kSteGlobalsDiffer) read.count = 0;
    return true;
  }
  if (skipped(d, key, false)) return true;
  switch (key) {
    case kKeyHeader: readHeader(d, r); break;
    case kKeyBlocks: return readBlocks(d, r, read);
    case kKeyText: return readText(d, r, read);
    case kKeyStyleRuns: readRuns(d.styleRuns, r, read.count); break;
    case kKeyParagraphRuns: readRuns(d.paragraphRuns, r, read.count); break;
    case kKeyStyles: return readStyles(d, r, read);
    case kKeyParagraphs: return readParagraphs(d, r, read);
    case kKeyFonts: return readFonts(d, r, read);
    case kKeyVisibleShape: readShape(d.visibleShape, r, read.count); break;
    case kKeyPageShape: readShape(d.pageShape, r, read.count); break;
    case kKeyExclusionShape: readShape(d.exclusionShape, r, read.count); break;
    case kKeySelection: return readSelection(d, r, read);
    case kKeyLines: return readLines(d, r, read);
    case kKeyPairs: readPairs(d, r, read.count); break;
    case kKeyValues: readValues(d, r, read.count); break;
    case kKeyExclusionRefs: readExclusionRefs(d, r, read.count); break;
    case kKeyPageInfo: readPageInfo(d, r, read.version); break;
    case kKeyGlobals: return readGlobals(*d.globals, r, read);
    case kKeyNamedStyles: return readNamedStyles(d, r, read);
    case kKeyFloating:
      // In older files the record is passed over and the anchors the document has stay as they
      // are.
      if (read.version >= 0x10017) {
        d.floatingObjects.clear();
        for (int64_t i = 0, total = checkedCount(read.count, r, 2); i < total; ++i) {
          SteFloatAnchor a;
          a.offset = r.number();
          a.rectNumber = static_cast<int16_t>(r.number());
          d.floatingObjects.push_back(a);
        }
      }
      break;
    case kKeySourceLinks: readLinkList(d, SteLinkList::Sources, r, read); break;
    case kKeyTargetLinks: readLinkList(d, SteLinkList::Targets, r, read); break;
    default: break;
  }
  return true;
}

// Runs after all keys are in, because the parts can come in an order in which none could be
// checked alone. The steps build on one another: text first, for it sets the length; then the
// runs, cut to that length and to the tables; then the styles; and the use counts last, from the
// finished runs and companions.
void ste_FinishNativeRead(SteDocument& d, bool withBlocksAndLines, const SteKeyEntry* notices) {
  // Text read in 16-bit units becomes UTF-8 now that the styles that convert it are known.
  for (SteTextBlock& block : d.textBlocks) {
    if (!(block.loadState & kBlockUnits16) || !block.resident()) continue;
    // Has to come before the blocks are given new offsets and the runs are cleaned, since both the
    // start passed here and the runs are still those of the file.
    block.text = unitsText(d, ste_BytesToUnits(block.text), block.start());
    block.loadState &= ~uint16_t{kBlockUnits16};
  }
  // The text as the blocks hold it counts, whatever the records said.
  int64_t start = 0;
  // Running totals of bytes and characters. Each block is placed where the one before it ends, so
  // if the records said 0 to 10 and 10 to 20 but the first holds 8 bytes, they become 0 to 8 and 8
  // to 18.
  int64_t chars = 0;
  for (SteTextBlock& block : d.textBlocks) {
    if (!block.resident()) {
      // Text still in the source keeps the length its record gave; its characters are counted there.
      const int64_t length = block.end() - block.start();
      const int64_t count = charsInSource(d, block);
      block.setStart(start);
      block.setEnd(start + length);
      block.setCharStart(chars);
      chars += count;
      block.setCharEnd(chars);
      start = block.end();
      continue;
    }
    // Bytes from a file that are not UTF-8 become replacement characters, but for the system set of older
    // versions, which is converted once the document is whole.
    if (d.readVersion >= kSteFirstUtf8Version && !txt_IsValidUtf8(block.text)) block.text = txt_RepairUtf8(block.text);
    // Measured after the repair, since replacement characters can change the number of bytes.
    const auto length = static_cast<int64_t>(block.text.size());
    block.setStart(start);
    block.setEnd(start + length);
    block.setCharStart(chars);
    chars += static_cast<int64_t>(txt_CountChars(block.text));
    block.setCharEnd(chars);
    start = block.end();
    if (block.lines.empty()) block.lines = ste_InitialLines();
    // When blocks and lines did not come with the file, the lines in place are only a first set,
    // so the block is marked to have them built again.
    if (!withBlocksAndLines) block.flags() |= kBlockLayoutPending | kBlockRebuildLines;
  }
  if (d.textBlocks.empty()) {
    d.textBlocks.resize(1);
    d.textBlocks[0].lines = ste_InitialLines();
  }
  // From here on textLength is the true length, and the runs, links and selection below are cut to
  // it.
  d.textLength = start;
  ste_FitSubRefsToDocument(d);

  // Indices beyond their tables become 0; every run array ends two beyond the text.
  if (d.styleTable.empty()) d.styleTable.push_back(d.globals->defaultStyle);
  if (d.paragraphTable.empty()) d.paragraphTable.push_back(d.globals->defaultParagraph);
  // With all three tables holding at least one entry, index 0 is valid everywhere, and the clamp
  // of the font index below has a proper range.
  if (d.fontTable.empty()) d.fontTable.push_back(d.globals->defaultFont);
  // For a text of 20 and a table of 3, the runs (0,1) (5,7) (5,2) (30,0) (22,1) become (0,1) (5,2)
  // (22,1). The last is taken off as the closing run, the bad index 7 becomes 0, the second run at
  // 5 replaces the first, and the run at 30 is dropped. The closing run is then added again at 20
  // + 2.
  auto fixRuns = [&](SteRunList& runs, size_t tableSize) {
    SteRunList kept;
    // The last run read closes the array; a run may start at the end of the text but not beyond it.
    uint16_t closing = 0;
    if (!runs.empty()) {
      closing = runs.back().runIndex < tableSize ? runs.back().runIndex : 0;
      runs.pop_back();
    }
    for (SteRun run : runs) {
      if (run.runIndex >= tableSize) run.runIndex = 0;
      // The first run is kept even when it starts beyond the text, because its start is set to 0
      // below. Its index is then the one that covers the beginning.
      if (run.start() > d.textLength && !kept.empty()) continue;
      run.setStart(std::max<int64_t>(run.start(), 0));
      // A run that goes backwards is dropped, since lookups by offset need the starts in rising
      // order.
      if (!kept.empty() && run.start() < kept.back().start()) continue;
      // Of runs that begin at one place, which no writer leaves, the later names the text there: each run holds text.
      if (!kept.empty() && run.start() == kept.back().start()) {
        kept.back() = run;
        continue;
      }
      kept.push_back(run);
    }
    // With nothing usable left, one run of entry 0 covers the whole text.
    if (kept.empty()) kept.push_back({0, 0, 0});
    kept.front().setStart(0);
    kept.push_back({d.textLength + kSteClosingRunGap, closing, 0});
    runs = std::move(kept);
  };
  fixRuns(d.styleRuns, d.styleTable.size());
  fixRuns(d.paragraphRuns, d.paragraphTable.size());
  // The key-24 reader, when the read had one, is told of every style and paragraph format as they now stand.
  const SteKeyReader notify = notices ? ste_KeyHandlers(*notices).reader : nullptr;
  // Does nothing when the read had no key-24 entry. The kind goes in `count`, and the record is a
  // pointer into the live table, so a reader may change it but must not keep it.
  const auto tell = [&](int64_t kind, int64_t index, void* record) {
    if (!notify) return;
    SteKeyRead notice;
    notice.count = kind;
    notice.index = index;
    notice.record = record;
    // The signature asks for a payload, and a notice has none, so an empty one is passed.
    SteNativeReader none({});
    notify(d, kKeyNotices, none, notice);
  };
  tell(kNoticeBegin, 0, nullptr);
  for (size_t i = 0; i < d.styleTable.size(); ++i) {
    SteStyleRecord& style = d.styleTable[i];
    style.classFlags &= ~uint64_t{0x200000};
    // A run steps (charUnitStep + 1) bytes at a time: a negative step from a file would never advance.
    style.charUnitStep = std::max<int16_t>(style.charUnitStep, 0);
    // The clamp lets the font be looked up below by index without another test. It needs a font
    // table that is not empty, which was made sure of above.
    style.fontIndex =
        static_cast<int16_t>(std::clamp<int64_t>(style.fontIndex, 0, static_cast<int64_t>(d.fontTable.size()) - 1));
    if (!style.hooks) style.hooks = &d.globals->styleHooks;
    // Sent after the record has been put right, so the reader sees the values that will be in
    // force.
    tell(kNoticeStyle, static_cast<int64_t>(i), &style);
  }
  for (size_t i = 0; i < d.paragraphTable.size(); ++i)
    tell(kNoticeParagraph, static_cast<int64_t>(i), &d.paragraphTable[i]);
  tell(kNoticeEnd, 0, nullptr);
  // A separate loop after the last notice, so that init sees whatever the key-24 reader changed in
  // the styles.
  for (SteStyleRecord& style : d.styleTable) {
    if (style.hooks->init) style.hooks->init(d, style, d.fontTable[style.fontIndex]);
  }
  if (d.insertionStyle >= d.styleTable.size()) d.insertionStyle = 0;
  // A small-caps style's companion is made again from the style: the index a file gives may name any entry, or
  // none when the file ends within the table, and the uses of the style would go to that entry.
  for (size_t i = 0; i < d.styleTable.size(); ++i) {
    if (d.styleTable[i].attributes[kAttrSmallCaps] == 0) continue;
    // A copy, because adding the companion may grow the table and move its records. Only the new
    // index is then written back, to the style looked up again by number.
    SteStyleRecord style = d.styleTable[i];
    ste_AddSmallCapsCompanion(d, style);
    d.styleTable[i].smallCapsStyle = style.smallCapsStyle;
  }
  // Has to follow the cleaning of the runs and the making of the companions: counting earlier
  // would put uses on entries that are no longer named and miss the companions.
  recountUses(d);
  for (std::vector<SteLinkRecord>* links : {&d.linkSources, &d.linkTargets}) {
    // Every list closes with a record of its own. Adding it here keeps `end() - 1` valid below,
    // where that record is left out of the test.
    if (links->empty()) links->emplace_back();
    links->erase(
        std::remove_if(links->begin(), links->end() - 1,
                       [&](const SteLinkRecord& l) { return l.start < 0 || l.end > d.textLength || l.start >= l.end; }),
        links->end() - 1);
    // For a text of 100, a link from 90 to 100 stays, while 90 to 101 and the empty 5 to 5 are
    // removed above. The closing record is then moved beyond the text.
    links->back().start = links->back().end = d.textLength + kSteLinkEndBeyond;
  }
  // No more references than exclusion rectangles. The mark of a floating object that took its embedded object
  // holds only while the file is read.
  if (d.exclusionRefs.size() > d.exclusionShape.count()) d.exclusionRefs.resize(d.exclusionShape.count());
  for (const std::shared_ptr<SteFloatingObject>& object : d.exclusionRefs) {
    if (object) object->floatFlags &= ~uint64_t{kFloatFromFile};
  }
  for (SteSelectionPoint& point : d.selectionPoints) point.offset = std::clamp<int64_t>(point.offset, 0, d.textLength);
  // There are at least two points, even when the file held no selection.
  if (d.selectionPoints.size() < 2) d.selectionPoints.resize(2);
  d.formatVersion = kSteNativeVersion;
  // Text and names are UTF-8 in memory now. Left set, these flags would make the next save write
  // the 16-bit forms.
  d.stateFlags &= ~uint64_t{kStateText16 | kStateNames16};
  d.textEncoding = kSteTextEncoding;
}

}  // namespace ruvi
