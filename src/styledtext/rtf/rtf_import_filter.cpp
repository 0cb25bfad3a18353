#include "styledtext/rtf/rtf_import_filter.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/text/encoding.h"
#include "platform/text/text.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/formats/characters.h"
#include "styledtext/formats/filter_helpers.h"
#include "styledtext/links/links.h"
#include "styledtext/streams/insert_stream.h"
#include "styledtext/styles/named_styles.h"

namespace ruvi {
namespace {

constexpr uint64_t kRtfFeatures = 0x0100050F;
constexpr int64_t kMinimumVersion = 0x10015;
constexpr uint64_t kImportStyleSheet = 0x400;
constexpr uint64_t kImportIndexLinks = 0x10000;
constexpr uint64_t kImportContentsLinks = 0x20000;
constexpr size_t kLongestWord = 31;
constexpr size_t kLongestSheetName = 63;
constexpr size_t kLongestFontName = 62;
constexpr int64_t kSheetPointSize = 0xC0000;
constexpr int64_t kPlainPointSize = 0xC0000;  // the size \plain gives, 12 pt
constexpr int64_t kCharsetMac = 1;
constexpr int64_t kCharsetAnsi = 2;
constexpr CodePage kCodePagePc = 437;
constexpr CodePage kCodePagePcMultilingual = 850;
constexpr int64_t kCharsetSymbol = 2;  // a font's character set ("fcharset"), not the source's
constexpr int64_t kCharsetWestern = 0;
constexpr uint32_t kDefaultRowBorder = 0x01010101;

bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
int hexDigit(uint8_t c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Groups that hold the mark a list item shows, for readers that do not number paragraphs; the formatting words in
// them are the mark's, and the item's paragraph format holds again after them.
constexpr std::string_view kParagraphKeepingWords[] = {"listtext", "pntext", "shptxt"};
// The forms of picture data that word processors and converters write besides a metafile. A picture keeps only its
// place and size, so each is read as a metafile is; without one the picture and its room were dropped. A bitmap's
// own size counts its pixels, not twentieths of a point as a metafile's does.
constexpr std::string_view kPictureForms[] = {"dibitmap", "emfblip", "jpegblip", "pngblip", "wbitmap"};
constexpr std::string_view kBitmapPictureForms[] = {"dibitmap", "jpegblip", "pngblip", "wbitmap"};
// Underlines that only the look of their line tells apart, thick, dashed or wavy, as word processors write them: each
// reads as the plain underline, and ends as it does.
constexpr std::string_view kUnderlineVariants[] = {"uldash",    "uldashd",    "uldashdd", "ulhwave",   "ulldash",
                                                   "ulth",      "ulthd",      "ulthdash", "ulthdashd", "ulthdashdd",
                                                   "ulthldash", "ululdbwave", "ulwave"};
// A double strikethrough, as word processors write one, reads as the strikethrough, and ends as it does.
constexpr std::string_view kDoubleStrike = "striked";
// Text that a word processor's record of changes marks as deleted reads struck through, as the word processor shows
// it with the changes, and ends as the strikethrough does.
constexpr std::string_view kDeletion = "deleted";
// A column's break, as word processors write one in text set in columns, breaks the text as a page's break does:
// the text has neither columns nor pages, and the words on either side stay apart.
constexpr std::string_view kColumnBreak = "column";
// The group that holds the picture a writer gives beside a shape's picture, for readers that cannot read the shape's.
constexpr std::string_view kFallbackPicture = "nonshppict";
// What a shape shows to readers that cannot read its instructions.
constexpr std::string_view kShapeResult = "shprslt";
// The word that begins one of a shape's properties, its name and value, which are no text of the document.
constexpr std::string_view kShapeProperty = "sp";
// The group of a text box's words within a shape's instructions.
constexpr std::string_view kShapeText = "shptxt";
// The tables of lists and of their overrides, which word processors write with or without the star: their level
// texts and names are no text of the document.
constexpr std::string_view kListTables[] = {"listoverridetable", "listtable"};

// A font's code page, which a font table may give beside or instead of its character set.
constexpr std::string_view kFontCodePageWord = "cpg";

// The code pages of two-byte characters, and the bytes that begin one.
struct DoubleBytePage {
  CodePage codePage;
  uint8_t firstLead, lastLead;
  uint8_t firstUpperLead, lastUpperLead;  // a second range, where the page has one
};
constexpr DoubleBytePage kDoubleBytePages[] = {
    {932, 0x81, 0x9F, 0xE0, 0xFC},
    {936, 0x81, 0xFE, 0, 0},
    {949, 0x81, 0xFE, 0, 0},
    {950, 0x81, 0xFE, 0, 0},
};
// The second byte of a two-byte character that writers put as it stands when it is printable ASCII.
constexpr uint8_t kFirstPlainTrail = 0x40;
constexpr uint8_t kLastPlainTrail = 0x7E;

// Whether the bytes end in the first byte of a character of two, whose second is still to come.
bool endsInLeadByte(std::string_view bytes, CodePage codePage) {
  const auto page = std::find_if(std::begin(kDoubleBytePages), std::end(kDoubleBytePages),
                                 [&](const DoubleBytePage& row) { return row.codePage == codePage; });
  if (page == std::end(kDoubleBytePages)) return false;
  const auto isLead = [&](uint8_t byte) {
    return (byte >= page->firstLead && byte <= page->lastLead) ||
           (byte >= page->firstUpperLead && byte <= page->lastUpperLead && page->firstUpperLead != 0);
  };
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (!isLead(static_cast<uint8_t>(bytes[at]))) continue;
    if (at + 1 == bytes.size()) return true;
    ++at;
  }
  return false;
}

constexpr RtfList kLookupOrder[] = {RtfList::Special,   RtfList::Destination, RtfList::Document, RtfList::Page,
                                    RtfList::Paragraph, RtfList::Character,   RtfList::Table,    RtfList::Info};

// A font name read from a table: UTF-8 as it stands, else in the source's code page.
std::string fontNameText(std::string_view bytes, CodePage codePage) {
  size_t stop = 0;
  if (txt_IsValidUtf8(bytes, &stop)) return std::string(bytes);
  // A name of Unicode letters cut at the longest a name holds may end in part of a letter, which goes.
  const auto lead = static_cast<uint8_t>(bytes[stop]);
  if (bytes.size() == kLongestFontName && lead >= 0xC2 && bytes.size() - stop < txt_CharLength(bytes[stop]) &&
      std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(stop) + 1, bytes.end(),
                  [](char c) { return txt_IsContinuation(c); })) {
    return std::string(bytes.substr(0, stop));
  }
  return txt_ToUtf8(bytes, codePage).value_or(std::string());
}

// A look at the source's bytes from the next one on, that reads none of them: `at` counts the bytes looked past.
struct SourceAhead {
  SteImportSource& source;
  size_t at = 0;

  void skipBlanks() {
    while (source.PeekAhead(at) == ' ' || source.PeekAhead(at) == '\r' || source.PeekAhead(at) == '\n') ++at;
  }
  // Looks past `text` where it stands next.
  bool matches(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (source.PeekAhead(at + i) != static_cast<uint8_t>(text[i])) return false;
    }
    at += text.size();
    return true;
  }
};

}  // namespace

int16_t TwipsToUnits(int64_t twips, bool isUnsigned) {
  int64_t t = isUnsigned ? static_cast<int64_t>(static_cast<uint16_t>(twips)) : twips;
  int k = 0;
  for (int64_t v = t; v < -1599 || v > 1599; v >>= 1) ++k;
  if (k > 0) {
    const int64_t step = int64_t{1} << k;
    t = ((t + step / 2) >> k) << k;
  }
  return static_cast<int16_t>(t / 20);
}

std::optional<int64_t> ShadingGrey(int64_t shading) {
  const int64_t v = shading * 255;
  if (v >= -9999 && v <= 9999) return std::nullopt;
  const int64_t g = (v >= 2550000 && v <= 2559999) ? 1 : (255 - v / 10000) & 0xFF;
  return g | g << 8 | g << 16;
}

SteRTFImportFilter::SteRTFImportFilter() {
  kind_ = SteFilterKind::Rtf;
  features_ = kRtfFeatures;
  defaultRowBorder_ = kDefaultRowBorder;
  // Rich text is ASCII but for binary picture data, whose length "bin" gives in source bytes, and the letters that
  // 8-bit writers put in as they stand, which are in the document's code page.
  source_.KeepBytes(true);
}

int16_t SteRTFImportFilter::VerifyFormat() { return ste_IsRtfSource(source_.startPosition(), source_.proc()); }

int16_t SteRTFImportFilter::BeginImport() {
  if (workingDocument().formatVersion < kMinimumVersion) return kSteVersionTooOld;
  groupStack_.clear();
  rtfFonts_.clear();
  rtfFontSetGiven_.clear();
  rtfColors_.clear();
  entryText_.clear();
  groupStyle_ = currentStyle_;
  groupFont_ = currentFont_;
  groupParagraph_ = rowRecord_ = currentParagraph_;
  basedOnMask_ = {};
  defaultFontNumber_ = currentFontNumber_ = groupFont_.familyNumber;
  scriptBaseSize_ = 0;
  pcCodePage_.reset();
  footnoteDepth_ = 0;
  footnoteNumbers_ = markedNumber_ = 0;
  footnotes_.clear();
  bookmarks_.clear();
  footnotesDue_ = false;
  lineSpacingTwips_ = 0;
  inSheet_ = false;
  ste_GetPageInfo(workingDocument(), pageSettings_);
  tableId_ = rowOpen_ = tableParagraphs_ = 0;
  tableLevels_.clear();
  paragraphLevel_ = 0;
  lineAfterTable_ = false;
  keptParagraphs_.clear();
  shapePictures_ = false;
  shapeDepth_ = shapeTextDepth_ = 0;
  shapeTextClosing_ = false;
  shapeWordsDepth_ = 0;
  shapeInTable_ = false;
  cellParagraphEnd_ = -1;
  borderSide_ = contentsEntryDepth_ = indexEntryDepth_ = 0;
  textSinceRow_ = 1;
  return kSteOk;
}

int16_t SteRTFImportFilter::FinishImport() {
  DivertOutput(nullptr);
  groupStack_.clear();
  rtfFonts_.clear();
  rtfFontSetGiven_.clear();
  rtfColors_.clear();
  entryText_.clear();
  return kSteOk;
}

size_t SteRTFImportFilter::lineEndsAhead() {
  size_t count = 0;
  while (source_.PeekAhead(count) == 13 || source_.PeekAhead(count) == 10) ++count;
  return count;
}

void SteRTFImportFilter::dropRestOfChar(uint8_t lead) {
  // What is dropped goes whole, so that no part of a character is left behind.
  uint8_t byte = 0;
  for (size_t more = txt_CharLength(static_cast<char>(lead));
       more > 1 && txt_IsContinuation(static_cast<char>(PeekChar())); --more) {
    ReadChar(byte);
  }
}

RtfControlWord SteRTFImportFilter::ReadControlWord() {
  RtfControlWord answer;
  uint8_t first = 0;
  if (ReadChar(first) != 0) {
    answer.symbol = -1;
    return answer;
  }
  switch (first) {
    case 10:
    case 13:
      // A line end after a backslash ends a paragraph, as some editors end every paragraph.
      answer.list = RtfList::Special;
      answer.index = static_cast<uint16_t>(RtfSpecial::Par);
      return answer;
    case ':':
    case '\\':
    case '{':
    case '}': answer.symbol = first; return answer;
    case '\'': {
      uint8_t high = 0;
      uint8_t low = 0;
      ReadChar(high);
      if (high >= 0x80) dropRestOfChar(high);
      ReadChar(low);
      if (low >= 0x80) dropRestOfChar(low);
      const int h = hexDigit(high);
      const int l = hexDigit(low);
      answer.symbol = h < 0 || l < 0 ? -1 : static_cast<int16_t>(h * 16 + l);
      return answer;
    }
    case '*': answer.list = RtfList::Destination; return answer;
    case '~': answer.scalar = U'\u00A0'; return answer;  // a space at which no line breaks
    case '_': answer.scalar = U'\u2011'; return answer;  // a hyphen at which no line breaks
    default: break;
  }
  if (!isLetter(first)) {
    if (first >= 0x80) dropRestOfChar(first);
    answer.symbol = -1;
    return answer;
  }
  // Letters, then an optional '-' and digits; one space after the word belongs to it, any other byte is text.
  std::string word(1, static_cast<char>(first));
  while (word.size() < kLongestWord && isLetter(PeekChar()))
    word += static_cast<char>(source_.PeekChar()), source_.ReadChar(first);
  if (word.size() < kLongestWord && (PeekChar() == '-' || isDigit(PeekChar()))) {
    const bool negative = PeekChar() == '-';
    if (!negative || isDigit(source_.PeekAhead(1))) {
      uint8_t byte = 0;
      ReadChar(byte);
      word += static_cast<char>(byte);
      while (word.size() < kLongestWord && isDigit(PeekChar())) {
        ReadChar(byte);
        word += static_cast<char>(byte);
      }
    }
  }
  if (PeekChar() == ' ') ReadChar(first);

  for (const RtfList list : kLookupOrder) {
    const RtfWordMatch match = FindControlWord(rtf_ListWords(list), word);
    if (match.index == 0) continue;
    if (list == RtfList::Destination) UnknownWord(word, match.number);
    answer.list = list;
    answer.index = match.index;
    answer.number = match.number;
    answer.hasNumber = match.hasNumber;
    if (match.hasNumber) answer.count = ReadRtfCount(std::string_view(word).substr(word.find_first_of("-0123456789")));
    return answer;
  }
  const size_t digits = word.find_first_of("-0123456789");
  const int16_t number = digits == std::string::npos ? 0 : ReadRtfNumber(std::string_view(word).substr(digits));
  const std::string_view name = std::string_view(word).substr(0, digits);
  if (std::find(std::begin(kPictureForms), std::end(kPictureForms), name) != std::end(kPictureForms)) {
    answer.list = RtfList::Document;
    answer.index = static_cast<uint16_t>(RtfDocument::Wmetafile);
    answer.bitmapPicture = std::find(std::begin(kBitmapPictureForms), std::end(kBitmapPictureForms), name) !=
                           std::end(kBitmapPictureForms);
    return answer;
  }
  if (std::find(std::begin(kUnderlineVariants), std::end(kUnderlineVariants), name) != std::end(kUnderlineVariants)) {
    answer.list = RtfList::Character;
    answer.index = static_cast<uint16_t>(RtfCharacter::Ul);
    answer.number = number;
    answer.hasNumber = digits != std::string::npos;
    return answer;
  }
  if (name == kDoubleStrike || name == kDeletion) {
    answer.list = RtfList::Character;
    answer.index = static_cast<uint16_t>(RtfCharacter::Strike);
    answer.number = number;
    answer.hasNumber = digits != std::string::npos;
    return answer;
  }
  if (name == kColumnBreak) {
    answer.list = RtfList::Special;
    answer.index = static_cast<uint16_t>(RtfSpecial::Page);
    return answer;
  }
  if (name == kFontCodePageWord) answer.fontCodePage = number;
  answer.fallbackPicture = name == kFallbackPicture;
  answer.shapeResult = name == kShapeResult;
  answer.shapeProperty = name == kShapeProperty;
  answer.shapeText = name == kShapeText;
  answer.listTable = std::find(std::begin(kListTables), std::end(kListTables), name) != std::end(kListTables);
  if (name == "ls") answer.listStyle = std::max<int16_t>(number, 0);
  if (name == "ilvl") answer.listLevel = std::max<int16_t>(number, 0);
  answer.keepsParagraph = std::find(std::begin(kParagraphKeepingWords), std::end(kParagraphKeepingWords), name) !=
                          std::end(kParagraphKeepingWords);
  UnknownWord(name, number);
  return answer;
}

void SteRTFImportFilter::PushGroup() {
  groupStack_.push_back({groupStyle_, groupFont_, fallbackCount_, scriptBaseSize_});
}

void SteRTFImportFilter::PopGroup() {
  if (groupStack_.empty()) return;
  const auto depth = static_cast<int64_t>(groupStack_.size());
  groupStyle_ = groupStack_.back().style;
  groupFont_ = groupStack_.back().font;
  fallbackCount_ = groupStack_.back().fallbackCount;
  scriptBaseSize_ = groupStack_.back().scriptBaseSize;
  groupStack_.pop_back();
  if (shapeDepth_ > 0 && depth <= shapeDepth_) shapeDepth_ = 0;
  if (shapeTextDepth_ > 0 && depth <= shapeTextDepth_) shapeTextDepth_ = 0;
  if (footnoteDepth_ > 0 && depth <= footnoteDepth_) endFootnote();
  if (groupStack_.empty() && !footnotes_.empty()) footnotesDue_ = true;
  if (symbolFieldDepth_ > 0 && depth <= symbolFieldDepth_) {
    // A symbol whose field has no result, which its writer left to be worked out, is the one its instruction names.
    symbolFieldDepth_ = 0;
    if (textPosition() == symbolFieldStart_ && footnoteText_.size() == symbolFieldNoteStart_ && symbolField_ >= 0x20) {
      std::string character = "{\\uc0";
      const auto unit = [&character](char32_t u) {
        character += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(u)));
      };
      if (symbolField_ > 0xFFFF) {
        unit(0xD800 + ((symbolField_ - 0x10000) >> 10));
        unit(0xDC00 + ((symbolField_ - 0x10000) & 0x3FF));
      } else {
        unit(symbolField_);
      }
      ReplayBytes(character + " }");
    }
  }
  if (!fieldLink_.empty() && depth <= fieldDepth_) {
    // The field ends: its result text is the link's.
    SteLinkRecord link;
    ste_InitSourceLinkTemplate(workingDocument(), link);
    link.start = fieldStart_;
    link.end = textPosition();
    link.currentStyle = link.normalStyle = sourceLinkStyles_[0];
    link.activeStyle = sourceLinkStyles_[1];
    link.visitedStyle = sourceLinkStyles_[2];
    link.kind = fieldLink_.front() == '#' ? kSteLinkKindInDocument : kSteLinkKindPlain;
    link.data = kSteImportedSourceData;
    link.text = std::move(fieldLink_);
    fieldLink_.clear();
    // A field that goes on where one to the same address ended is the rest of that link.
    if (link.end > link.start && !ContinueSourceLink(link)) {
      pendingSourceLink_ = std::move(link);
      sourceLinkPending_ = true;
    }
  }
  while (!keptParagraphs_.empty() && depth <= keptParagraphs_.back().depth) {
    groupParagraph_ = keptParagraphs_.back().paragraph;
    tableParagraphs_ = keptParagraphs_.back().tableParagraphs;
    paragraphLevel_ = keptParagraphs_.back().level;
    keptParagraphs_.pop_back();
  }
  if ((indexEntryDepth_ > 0 && depth <= indexEntryDepth_) ||
      (contentsEntryDepth_ > 0 && depth <= contentsEntryDepth_)) {
    if (!entryText_.empty()) EntryText(entryText_);
    indexEntryDepth_ = contentsEntryDepth_ = 0;
    entryText_.clear();
  }
  styleChanged_ = styleChanged_ || !(currentStyle_ == groupStyle_);
  fontChanged_ = fontChanged_ || !(currentFont_ == groupFont_);
}

int64_t SteRTFImportFilter::readBinaryWord() {
  constexpr std::string_view kBin = "bin";
  for (size_t at = 0; at < kBin.size(); ++at) {
    if (source_.PeekAhead(at) != static_cast<uint8_t>(kBin[at])) return 0;
  }
  if (!isDigit(source_.PeekAhead(kBin.size()))) return 0;
  uint8_t byte = 0;
  for (size_t at = 0; at < kBin.size(); ++at) ReadChar(byte);
  std::string digits;
  while (digits.size() < kLongestWord && isDigit(PeekChar())) {
    ReadChar(byte);
    digits += static_cast<char>(byte);
  }
  if (PeekChar() == ' ') ReadChar(byte);
  return ReadRtfCount(digits);
}

namespace {

// A list level's number as its numbering writes it: figures, roman figures or letters, in capitals or small.
std::string listNumber(int64_t value, int64_t format) {
  constexpr int64_t kUpperRoman = 1, kLowerRoman = 2, kUpperLetter = 3, kLowerLetter = 4, kLeadingZero = 22;
  if ((format == kUpperRoman || format == kLowerRoman) && value > 0 && value < 4000) {
    static constexpr std::pair<int64_t, const char*> kNumerals[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string roman;
    for (const auto& [step, numeral] : kNumerals) {
      for (; value >= step; value -= step) roman += numeral;
    }
    if (format == kUpperRoman) std::ranges::transform(roman, roman.begin(), [](char c) { return char(c - 'a' + 'A'); });
    return roman;
  }
  if ((format == kUpperLetter || format == kLowerLetter) && value > 0) {
    // a to z, then aa to zz, as word processors go on.
    const char first = format == kUpperLetter ? 'A' : 'a';
    return std::string(static_cast<size_t>((value - 1) / 26 + 1), static_cast<char>(first + (value - 1) % 26));
  }
  std::string figures = std::to_string(value);
  if (format == kLeadingZero && value >= 0 && value < 10) figures = "0" + figures;
  return figures;
}

}  // namespace

// The list table and the list overrides, read for the marks of the items whose writer gave none: each level's
// numbering, start, what follows its mark and its text, with the levels' numbers standing as bytes 0 to 8; and the
// list that each list style number stands for.
void SteRTFImportFilter::readListTable() {
  std::array<ListLevel, kListLevels> levels{};
  int64_t level = -1;
  bool inOverride = false;
  int64_t overrideList = 0;
  // The starts that an override gives its levels again (\lfolevel\listoverridestartat\levelstartat), in order.
  std::array<std::optional<int64_t>, kListLevels> overrideStarts{};
  int64_t overrideLevel = -1;
  int textDepth = 0;  // the depth of the level text being read; 0 outside one
  bool lengthRead = false;
  int skipFallback = 0;  // characters after a \u that stand in for it
  int depth = 1;
  uint8_t byte = 0;
  const auto current = [&]() -> ListLevel* {
    return level >= 0 && level < static_cast<int64_t>(kListLevels) ? &levels[static_cast<size_t>(level)] : nullptr;
  };
  const auto addToText = [&](char32_t c) {
    if (textDepth == 0 || !current()) return;
    if (!lengthRead) {
      lengthRead = true;  // the first character counts the text's characters
      return;
    }
    if (c < kListLevels) {
      current()->text += static_cast<char>(c);
    } else if (c >= 0xF000 && c <= 0xF0FF) {
      // A symbol font's private characters, as word processors write a bullet: the bullet they stand for.
      txt_AppendScalar(current()->text, c == 0xF0A7 ? U'\u25AA' : U'\u2022');
    } else {
      txt_AppendScalar(current()->text, c);
    }
  };
  while (depth > 0 && ReadChar(byte) == 0) {
    if (byte == '{') {
      ++depth;
      continue;
    }
    if (byte == '}') {
      if (depth == textDepth) textDepth = 0;
      --depth;
      continue;
    }
    if (byte != '\\') {
      if (byte == ';') {
        textDepth = 0;
      } else if (byte >= 0x20 && skipFallback > 0) {
        --skipFallback;
      } else if (byte >= 0x20) {
        addToText(byte);
      }
      continue;
    }
    if (ReadChar(byte) != 0) break;
    if (byte == '\'') {
      uint8_t high = 0, low = 0;
      ReadChar(high);
      ReadChar(low);
      const auto hex = [](uint8_t c) { return c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0'; };
      if (skipFallback > 0) {
        --skipFallback;
      } else {
        addToText(static_cast<char32_t>(hex(high) * 16 + hex(low)));
      }
      continue;
    }
    if (!((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'))) continue;
    std::string name(1, static_cast<char>(byte));
    while ((PeekChar() >= 'a' && PeekChar() <= 'z') || (PeekChar() >= 'A' && PeekChar() <= 'Z')) {
      ReadChar(byte);
      name += static_cast<char>(byte);
    }
    std::string digits;
    if (PeekChar() == '-' || (PeekChar() >= '0' && PeekChar() <= '9')) {
      ReadChar(byte);
      digits += static_cast<char>(byte);
      while (PeekChar() >= '0' && PeekChar() <= '9' && digits.size() < 12) {
        ReadChar(byte);
        digits += static_cast<char>(byte);
      }
    }
    if (PeekChar() == ' ') ReadChar(byte);
    const int64_t number = digits.empty() || digits == "-" ? 0 : std::stoll(digits);
    if (name == "list") {
      levels = {};
      level = -1;
      inOverride = false;
    } else if (name == "listoverride") {
      inOverride = true;
      overrideList = 0;
      overrideStarts = {};
      overrideLevel = -1;
    } else if (name == "lfolevel" && inOverride) {
      ++overrideLevel;
    } else if (name == "levelstartat" && inOverride) {
      if (overrideLevel >= 0 && overrideLevel < static_cast<int64_t>(kListLevels))
        overrideStarts[static_cast<size_t>(overrideLevel)] = number;
    } else if (name == "listlevel") {
      ++level;
    } else if ((name == "levelnfc" || name == "levelnfcn") && current()) {
      current()->format = number;
    } else if (name == "levelstartat" && current()) {
      current()->start = number;
    } else if (name == "levelfollow" && current()) {
      current()->follow = number;
    } else if (name == "leveltext" && current()) {
      textDepth = depth;
      lengthRead = false;
      current()->text.clear();
    } else if (name == "u" && textDepth > 0) {
      addToText(static_cast<char32_t>(number < 0 ? number + 0x10000 : number));
      skipFallback = 1;
    } else if (name == "listid") {
      if (inOverride) {
        overrideList = number;
      } else {
        listLevels_[number] = levels;
      }
    } else if (name == "ls" && inOverride) {
      listOverrides_[number] = overrideList;
      listStarts_[number] = overrideStarts;
    }
  }
  PopGroup();
}

// The mark of a list item that its writer gave none: its level's text, with the numbers that its list has counted
// to at each level, then a tab, a space or nothing as the level says. The item counts one on at its level, and the
// levels under it begin again.
int16_t SteRTFImportFilter::outputListMark() {
  listMarkPending_ = false;
  const auto list = listOverrides_.find(paragraphList_);
  if (list == listOverrides_.end()) return 0;
  const auto found = listLevels_.find(list->second);
  if (found == listLevels_.end()) return 0;
  const auto at = static_cast<size_t>(std::clamp<int64_t>(paragraphListLevel_, 0, kListLevels - 1));
  const std::array<ListLevel, kListLevels>& levels = found->second;
  // A level not yet counted holds no number: a list may begin at 0, or below.
  std::array<std::optional<int64_t>, kListLevels>& counts = listCounts_[paragraphList_];
  const std::array<std::optional<int64_t>, kListLevels>& starts = listStarts_[paragraphList_];
  const auto startOf = [&](size_t level) { return starts[level].value_or(levels[level].start); };
  counts[at] = counts[at] ? *counts[at] + 1 : startOf(at);
  for (size_t deeper = at + 1; deeper < kListLevels; ++deeper) counts[deeper].reset();
  constexpr int64_t kBullet = 23, kNoNumber = 255;
  std::string mark;
  for (const char c : levels[at].text) {
    const auto placeholder = static_cast<uint8_t>(c);
    if (placeholder >= kListLevels) {
      mark += c;
      continue;
    }
    const ListLevel& of = levels[placeholder];
    if (of.format == kBullet || of.format == kNoNumber) continue;
    mark += listNumber(counts[placeholder] ? *counts[placeholder] : startOf(placeholder), of.format);
  }
  if (levels[at].follow == 0) mark += '\t';
  if (levels[at].follow == 1) mark += ' ';
  int16_t full = 0;
  for (const char c : mark) full |= OutputChar(static_cast<uint8_t>(c));
  return full;
}

void SteRTFImportFilter::SkipGroup() {
  if (groupStack_.empty()) return;
  int depth = 1;
  uint8_t byte = 0;
  while (depth > 0 && ReadChar(byte) == 0) {
    if (byte == '\\') {
      // Binary data holds braces and backslashes that are no part of the group; an escaped brace is no brace.
      if (int64_t left = readBinaryWord(); left > 0) {
        while (left > 0 && ReadChar(byte) == 0) --left;
      } else {
        ReadChar(byte);
      }
      continue;
    }
    if (byte == '{') {
      ++depth;
    } else if (byte == '}') {
      --depth;
    }
  }
  PopGroup();
  // The group's opening brace counted in the style sheet's depth, and so does its closing one.
  if (inSheet_) closeSheetGroup();
}

void SteRTFImportFilter::closeSheetGroup() {
  if (--sheetDepth_ <= 0) {
    if (!styleMap_.empty() && sheetName_.empty() && styleMap_.back().namedIndex == 0) styleMap_.pop_back();
    inSheet_ = false;
  } else {
    groupStyle_ = globals().defaultStyle;
    groupStyle_.pointSize = kSheetPointSize;
    scriptBaseSize_ = 0;
  }
}

bool SteRTFImportFilter::inSymbolFont() const {
  return groupFont_.charSet == kCharsetSymbol && rtf_IsSymbolFont(ste_FontNameText(groupFont_.name));
}

std::string SteRTFImportFilter::codePageText(std::string_view bytes) const {
  if (inSymbolFont()) {
    // Word processors write the bullets of their lists in the symbol font, in its own encoding. Each byte is a sign
    // of its own: one that the font's table lacks reads as the code page has it, and leaves its neighbours signs.
    std::string text;
    for (size_t at = 0; at < bytes.size(); ++at) {
      const std::optional<char32_t> shown =
          rtf_SymbolFontChar(ste_FontNameText(groupFont_.name), static_cast<uint8_t>(bytes[at]));
      if (shown) {
        txt_AppendScalar(text, *shown);
      } else {
        text += inCodePage(bytes.substr(at, 1));
      }
    }
    return text;
  }
  return inCodePage(bytes);
}

CodePage SteRTFImportFilter::textCodePage() const { return codePageFor(groupFont_.charSet, setGivenFor(groupFont_)); }

// The font's character set names the code page of its bytes, before the document's. The Western set is 0, as a
// font that names none holds, so it counts only where the font table named it: a Western font in a document whose
// code page is Cyrillic keeps its accented letters. A Mac source's Western fonts are in the Mac's own code page.
CodePage SteRTFImportFilter::codePageFor(int64_t charSet, bool setGiven) const {
  const std::optional<CodePage> fontPage = rtf_CharsetCodePage(charSet);
  const bool western = setGiven && charSet == kCharsetWestern;
  return fontPage                        ? *fontPage
         : sourceCharset_ == kCharsetMac ? kCodePageMacRoman
         : western                       ? kCodePageWindowsLatin
         : codePage_ > 0                 ? codePage_
                                         : pcCodePage_.value_or(kCodePageWindowsLatin);
}

// The group's font record holds no mark of a named set, so the font table's entry of its name and set answers.
bool SteRTFImportFilter::setGivenFor(const SteFontRecord& font) const {
  for (size_t i = 0; i < rtfFonts_.size() && i < rtfFontSetGiven_.size(); ++i) {
    if (rtfFontSetGiven_[i] && rtfFonts_[i].charSet == font.charSet && rtfFonts_[i].name == font.name) return true;
  }
  return false;
}

std::string SteRTFImportFilter::inCodePage(std::string_view bytes) const {
  std::string text = txt_ToUtf8(bytes, textCodePage()).value_or(std::string());
  if (text.empty()) text = txt_SystemToUtf8(bytes);
  return text;
}

int16_t SteRTFImportFilter::outputCodePage(std::string_view bytes) {
  const std::string text = bytes.size() == 1 && static_cast<uint8_t>(bytes[0]) < 0x80 && !inSymbolFont()
                               ? std::string(bytes)
                               : codePageText(bytes);
  if (inSheet_) {
    appendToSheetName(text);
    return 0;
  }
  if (inEntry()) entryText_ += text;
  if ((importFlags_ & kImportHidden) == 0 && groupStyle_.attributes[kAttrHidden] != 0) return 0;
  int16_t full = 0;
  for (const char c : text) full |= OutputChar(static_cast<uint8_t>(c));
  return full;
}

std::string SteRTFImportFilter::readUtf8Rest(uint8_t lead) {
  const size_t length = txt_CharLength(static_cast<char>(lead));
  std::string bytes(1, static_cast<char>(lead));
  while (bytes.size() < length && txt_IsContinuation(static_cast<char>(source_.PeekAhead(bytes.size() - 1))))
    bytes += static_cast<char>(source_.PeekAhead(bytes.size() - 1));
  if (length < 2 || bytes.size() < length || !txt_DecodeScalar(bytes)) return {};
  uint8_t byte = 0;
  for (size_t more = length - 1; more > 0; --more) ReadChar(byte);
  return bytes;
}

int16_t SteRTFImportFilter::outputHighByte(uint8_t lead) {
  // The first byte of a UTF-8 character goes with the rest of it; a byte that begins none is a letter of the
  // document's code page.
  const std::string bytes = readUtf8Rest(lead);
  if (bytes.empty()) return outputCodePage(std::string(1, static_cast<char>(lead)));
  if (inSheet_) {
    appendToSheetName(bytes);
    return 0;
  }
  if (inEntry()) entryText_ += bytes;
  return OutputString(bytes);
}

void SteRTFImportFilter::appendToSheetName(std::string_view text) {
  if (sheetName_.size() >= kLongestSheetName) return;
  sheetName_ += text;
  if (sheetName_.size() >= kLongestSheetName) sheetName_ = std::string(txt_Truncate(sheetName_, kLongestSheetName));
}

int16_t SteRTFImportFilter::OutputEscaped(uint8_t byte) {
  // Escapes that follow one another directly make one sequence, so that a character of several bytes stays whole.
  // Writers break their lines anywhere, also between the bytes of one character.
  // The second byte of a character of two is written as it stands when it is printable ASCII, or as a control
  // symbol when it is a brace or a backslash, as word processors write Japanese and Chinese text.
  std::string bytes(1, static_cast<char>(byte));
  while (true) {
    if (endsInLeadByte(bytes, textCodePage())) {
      const uint8_t next = source_.PeekChar();
      const uint8_t escaped = next == '\\' ? source_.PeekAhead(1) : 0;
      uint8_t trail = 0;
      if (next >= kFirstPlainTrail && next <= kLastPlainTrail && next != '\\' && next != '{' && next != '}') {
        ReadChar(trail);
      } else if (escaped == '\\' || escaped == '{' || escaped == '}') {
        ReadChar(trail);
        ReadChar(trail);
      }
      if (trail != 0) {
        bytes += static_cast<char>(trail);
        continue;
      }
    }
    const size_t lineEnds = lineEndsAhead();
    if (!(source_.PeekAhead(lineEnds) == '\\' && source_.PeekAhead(lineEnds + 1) == '\'' &&
          hexDigit(source_.PeekAhead(lineEnds + 2)) >= 0 && hexDigit(source_.PeekAhead(lineEnds + 3)) >= 0)) {
      break;
    }
    uint8_t skipped = 0;
    for (size_t i = 0; i < lineEnds + 2; ++i) ReadChar(skipped);
    uint8_t high = 0;
    uint8_t low = 0;
    ReadChar(high);
    ReadChar(low);
    bytes += static_cast<char>(hexDigit(high) * 16 + hexDigit(low));
  }
  if (!inTable()) textSinceRow_ += 1;
  return outputCodePage(bytes);
}

int16_t SteRTFImportFilter::outputUnicode(int16_t number) {
  const auto unit = static_cast<char16_t>(static_cast<uint16_t>(number));
  if (unit >= 0xD800 && unit < 0xDC00) {
    highSurrogate_ = unit;
    skipFallback();
    // A high surrogate pairs only with a low one that follows it at once; alone it stands for no character.
    const size_t lineEnds = lineEndsAhead();
    const bool unicodeNext = source_.PeekAhead(lineEnds) == '\\' && source_.PeekAhead(lineEnds + 1) == 'u' &&
                             (isDigit(source_.PeekAhead(lineEnds + 2)) || source_.PeekAhead(lineEnds + 2) == '-');
    if (unicodeNext) {
      uint8_t skipped = 0;
      for (size_t i = 0; i < lineEnds; ++i) ReadChar(skipped);
      return 0;
    }
    highSurrogate_ = 0;
    return outputScalar(U'\uFFFD');
  }
  char32_t scalar = unit;
  if (unit >= 0xDC00 && unit < 0xE000) {
    scalar = highSurrogate_ ? 0x10000 + ((char32_t{highSurrogate_} - 0xD800) << 10) + (unit - 0xDC00) : U'\uFFFD';
  } else if (highSurrogate_) {
    outputScalar(U'\uFFFD');
  }
  highSurrogate_ = 0;
  // Word processors write a character of the symbol font as the private code that the font's own byte takes in
  // Unicode, U+F020 to U+F0FF; it is the character that the byte stands for.
  constexpr char32_t kSymbolPrivateFirst = 0xF020, kSymbolPrivateLast = 0xF0FF;
  if (scalar >= kSymbolPrivateFirst && scalar <= kSymbolPrivateLast && inSymbolFont()) {
    if (const auto shown = rtf_SymbolFontChar(ste_FontNameText(groupFont_.name), static_cast<uint8_t>(scalar & 0xFF)))
      scalar = *shown;
  }
  const int16_t full = outputScalar(scalar);
  skipFallback();
  return full;
}

int16_t SteRTFImportFilter::outputScalar(char32_t scalar) {
  if (scalar < 0x20) scalar = U' ';
  if (ste_IsNoncharacter(scalar)) scalar = U'\uFFFD';
  std::string text;
  txt_AppendScalar(text, scalar);
  if (inSheet_) {
    appendToSheetName(text);
    return 0;
  }
  if (inEntry()) entryText_ += text;
  int16_t full = 0;
  if ((importFlags_ & kImportHidden) != 0 || groupStyle_.attributes[kAttrHidden] == 0) {
    for (const char c : text) full |= OutputChar(static_cast<uint8_t>(c));
  }
  if (!inTable()) textSinceRow_ += 1;
  return full;
}

void SteRTFImportFilter::skipFallback() {
  // The characters that stand in for a Unicode character for readers that do not know it.
  for (int16_t left = fallbackCount_; left > 0;) {
    const uint8_t next = PeekChar();
    if (next == 0 || next == '{' || next == '}') return;
    uint8_t byte = 0;
    ReadChar(byte);
    if (byte == '\\') {
      const uint8_t after = PeekChar();
      if (after == '\'') {
        ReadChar(byte);
        for (int digit = 0; digit < 2; ++digit) {
          ReadChar(byte);
          if (byte >= 0x80) dropRestOfChar(byte);
        }
      } else if (isLetter(after)) {
        while (isLetter(PeekChar())) ReadChar(byte);
        if (PeekChar() == '-') ReadChar(byte);
        while (isDigit(PeekChar())) ReadChar(byte);
        if (PeekChar() == ' ') ReadChar(byte);
      } else {
        ReadChar(byte);
        if (byte >= 0x80) dropRestOfChar(byte);
      }
    } else if (byte == 13 || byte == 10) {
      continue;  // line ends of the source are no characters
    } else if (byte >= 0x80) {
      dropRestOfChar(byte);  // a character of several bytes stands in as one
    }
    --left;
  }
}

int16_t SteRTFImportFilter::OutputSpecial(uint16_t index) {
  const SteGlobals& g = globals();
  const bool mac = sourceCharset_ == kCharsetMac;
  const auto special = static_cast<RtfSpecial>(index);
  if (!inTable()) textSinceRow_ += 1;
  // Under ANSI the words stand for the characters of the Windows Latin code page, whatever code page the document's
  // letters are in: read in a Japanese or Chinese one, their bytes would begin a character of two.
  auto quote = [&](SteCharStringIndex which, char32_t ansi) -> int16_t {
    if (mac) return OutputString(g.charStrings[which].text());
    return outputScalar(ansi);
  };
  switch (special) {
    case RtfSpecial::Bullet: return mac ? OutputString(g.bulletString.text()) : outputScalar(U'\u2022');
    case RtfSpecial::Emdash: return mac ? outputCodePage("\xD1") : outputScalar(U'\u2014');
    case RtfSpecial::Endash: return mac ? outputCodePage("\xD0") : outputScalar(U'\u2013');
    case RtfSpecial::Chftn: {
      // The number of the footnote: in the text, the next one; in a footnote, the one its mark in the text gave.
      if (footnoteDepth_ == 0 || markedNumber_ == 0) markedNumber_ = footnoteNumbers_ + 1;
      noteNumbered_ = noteNumbered_ || footnoteDepth_ > 0;
      return OutputString(std::to_string(markedNumber_));
    }
    case RtfSpecial::Emspace: return outputScalar(U'\u2003');
    // Marks of direction and joiners draw nothing, but choose how the letters beside them are set.
    case RtfSpecial::Ltrmark: return outputScalar(U'\u200E');
    case RtfSpecial::Rtlmark: return outputScalar(U'\u200F');
    case RtfSpecial::Zwj: return outputScalar(U'\u200D');
    case RtfSpecial::Zwnj: return outputScalar(U'\u200C');
    case RtfSpecial::Enspace: return outputScalar(U'\u2002');
    case RtfSpecial::Qmspace: return outputScalar(U'\u2005');  // a quarter of an em
    case RtfSpecial::Ldblquote: return quote(kOpenDoubleQuote, U'\u201C');
    case RtfSpecial::Rdblquote: return quote(kCloseDoubleQuote, U'\u201D');
    case RtfSpecial::Lquote: return quote(kOpenSingleQuote, U'\u2018');
    case RtfSpecial::Rquote: return quote(kCloseSingleQuote, U'\u2019');
    case RtfSpecial::Line: return OutputChar(static_cast<uint8_t>(g.lineBreakChar));
    case RtfSpecial::Page: return OutputChar(static_cast<uint8_t>(g.formFeedChar));
    case RtfSpecial::Sect:  // a section's end ends its last paragraph
    case RtfSpecial::Par:
      if (footnoteDepth_ > 0) return OutputChar(static_cast<uint8_t>(g.paraBreakChar));
      if (inTable()) {
        // Paragraphs within a cell are its lines; the one that the cell's end closes is no line of its own.
        const int16_t full = OutputChar(static_cast<uint8_t>(g.lineBreakChar));
        cellParagraphEnd_ = textPosition();
        return full;
      }
      OutputChar(static_cast<uint8_t>(g.paraBreakChar));
      indentsEnded_ = true;
      return 1;  // every paragraph is inserted with its own format
    case RtfSpecial::Tab:
      // The tab character separates the cells of a row, so a tab within a cell keeps its words apart as a space.
      return OutputChar(inTable() ? ' ' : static_cast<uint8_t>(g.tabChar));
    case RtfSpecial::U: return 0;
  }
  return 0;
}

int16_t SteRTFImportFilter::dispatch(const RtfControlWord& word) {
  switch (word.list) {
    case RtfList::None:
      if (word.listTable && !groupStack_.empty()) {
        readListTable();
        return 0;
      }
      if (word.listStyle >= 0 && !inSheet_ && footnoteDepth_ == 0) {
        paragraphList_ = word.listStyle;
        // Given again within the paragraph, as its runs repeat their paragraph's words, it begins no item.
        listMarkPending_ = paragraphList_ > 0 && atParagraphStart();
      }
      if (word.listLevel >= 0) paragraphListLevel_ = std::min<int64_t>(word.listLevel, kListLevels - 1);
      // A mark that the writer gave the item is the item's: none is made for it.
      if (word.keepsParagraph && !word.shapeText) listMarkPending_ = false;
      if (word.shapeProperty && shapeDepth_ > 0) {
        if (!readShapeWords() && !readShapeImage()) SkipGroup();
        return 0;
      }
      // The same picture again, for readers that cannot read the shape's picture that was read.
      if (word.fallbackPicture && shapePictures_ && !groupStack_.empty()) {
        SkipGroup();
        return 0;
      }
      if (word.shapeResult && shapeWordsDepth_ > 0 && static_cast<int64_t>(groupStack_.size()) == shapeWordsDepth_) {
        SkipGroup();
        return 0;
      }
      if (word.keepsParagraph && !groupStack_.empty() &&
          (keptParagraphs_.empty() || keptParagraphs_.back().depth < static_cast<int64_t>(groupStack_.size()))) {
        keptParagraphs_.push_back(
            {static_cast<int64_t>(groupStack_.size()), groupParagraph_, tableParagraphs_, paragraphLevel_});
      }
      if (word.shapeText && shapeDepth_ > 0 && shapeTextDepth_ == 0) {
        shapeTextDepth_ = static_cast<int64_t>(groupStack_.size());
        shapeWordsDepth_ = shapeDepth_;
        shapeInTable_ = inTable();
        // A box that stands among the words of a paragraph: the words before it end their paragraph, in its format.
        if (!atParagraphStart()) return OutputSpecial(static_cast<uint16_t>(RtfSpecial::Par));
      }
      if (word.scalar != 0 || word.symbol > 0) settleTableLevel();
      if (word.scalar != 0) return outputScalar(word.scalar);
      if (word.symbol > 0) return OutputEscaped(static_cast<uint8_t>(word.symbol));
      return 0;
    case RtfList::Special: {
      settleTableLevel();
      if (static_cast<RtfSpecial>(word.index) == RtfSpecial::U && word.hasNumber) return outputUnicode(word.number);
      const int16_t full = OutputSpecial(word.index);
      // The next paragraph is an item of the same list until a paragraph's words say otherwise.
      if (static_cast<RtfSpecial>(word.index) == RtfSpecial::Par && footnoteDepth_ == 0)
        listMarkPending_ = paragraphList_ > 0;
      return full;
    }
    case RtfList::Destination:
      if (word.index == 0 && readFieldInstruction()) return 0;
      if (word.index == 0 && readNestedRowProperties()) return 0;
      if (word.index == 0 && readShapePicture()) return 0;
      if (word.index == 0 && readShapeInstructions()) return 0;
      // A named place's end asks for a flush before another can take its place.
      if (word.index == 0 && readBookmark()) return targetLinkPending_ ? 1 : 0;
      if (word.index == 0 && !inSheet_ && (wordAhead("\\listtable") || wordAhead("\\listoverridetable"))) {
        readListTable();
        return 0;
      }
      // A character style's entry of the style sheet is read for the look it gives.
      if (word.index == 0 && inSheet_ && wordAhead("\\cs")) return 0;
      if (beginFootnote(word)) return 0;
      SkipGroup();
      return 0;
    case RtfList::Document: return DocumentWord(word);
    case RtfList::Page: return PageWord(word.index, word.number);
    case RtfList::Paragraph: return footnoteDepth_ > 0 ? 0 : ParagraphWord(word);
    case RtfList::Character: return CharacterWord(word);
    case RtfList::Table:
      if (footnoteDepth_ > 0) return footnoteTableWord(word.index);
      if (shapeTextDepth_ > 0 && shapeInTable_) return boxTableWord(word.index);
      return TableWord(word.index, word.number);
    case RtfList::Info: InfoWord(word.index, word.number); return 0;
  }
  return 0;
}

bool SteRTFImportFilter::beginFootnote(const RtfControlWord& word) {
  const bool named = word.index == static_cast<uint16_t>(RtfDestination::Footnote);
  if (groupStack_.empty() || inSheet_ || (!named && !(word.index == 0 && wordAhead("\\footnote")))) return false;
  const auto depth = static_cast<int64_t>(groupStack_.size());
  if (footnoteDepth_ == depth) return true;  // the word after the star that announced it
  // A footnote within one, which no word processor writes, keeps its words in the footnote around it.
  if (footnoteDepth_ > 0) return true;
  // A footnote's words are kept, after the text, as a reader of the document finds them at the foot of its page.
  footnoteDepth_ = depth;
  footnoteHost_ = groupParagraph_;
  footnoteText_.clear();
  noteNumbered_ = false;
  DivertOutput(&footnoteText_);
  return true;
}

void SteRTFImportFilter::endFootnote() {
  DivertOutput(nullptr);
  footnoteDepth_ = 0;
  // Paragraph formats are no part of a group: the footnote's own leave the paragraph around it as it was.
  groupParagraph_ = footnoteHost_;
  // Its paragraphs are lines of its one paragraph.
  std::string text;
  for (const char c : footnoteText_) {
    const auto byte = static_cast<uint8_t>(c);
    const bool lineEnd = byte == globals().paraBreakChar || byte == globals().lineBreakChar;
    if (lineEnd && (text.empty() || text.back() == '\n')) continue;
    text += lineEnd ? '\n' : c;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // A numbered footnote begins with its number; one that its writer marked with a sign of its own, as an asterisk,
  // carries that mark in its words and takes no number from the count.
  const int64_t number = std::exchange(markedNumber_, 0);
  if (number > 0) {
    footnoteNumbers_ = number;
    if (!noteNumbered_ && !text.empty()) text = std::to_string(number) + " " + text;
  }
  if (!text.empty()) footnotes_.push_back(std::move(text));
}

// The footnotes follow the text in plain words and a plain paragraph, as each of them begins, and not in the look
// of the paragraph that ends the text.
void SteRTFImportFilter::takePlainForFootnotes() {
  groupStyle_ = globals().defaultStyle;
  groupStyle_.pointSize = kPlainPointSize;
  scriptBaseSize_ = 0;
  selectFont(defaultFontNumber_);
  currentStyle_ = groupStyle_;
  currentFont_ = groupFont_;
  styleChanged_ = fontChanged_ = true;
  groupParagraph_ = plainParagraph();
  currentParagraph_ = groupParagraph_;
  paragraphChanged_ = true;
}

// A footnote's paragraphs and tables are lines and words of its one paragraph after the text, so their words leave the
// paragraph and the table that the footnote stands in as they were: a cell's end keeps its words apart, a row's end
// ends a line.
int16_t SteRTFImportFilter::footnoteTableWord(uint16_t index) {
  const SteGlobals& g = globals();
  switch (static_cast<RtfTable>(index)) {
    case RtfTable::Cell:
    case RtfTable::Nestcell: return OutputChar(static_cast<uint8_t>(g.tabChar));
    case RtfTable::Row:
    case RtfTable::Nestrow:
      if (!footnoteText_.empty() && static_cast<uint8_t>(footnoteText_.back()) == g.tabChar) footnoteText_.pop_back();
      return OutputChar(static_cast<uint8_t>(g.paraBreakChar));
    case RtfTable::Nonesttables: SkipGroup(); return 0;
    default: return 0;
  }
}

// A text box in a table's cell holds lines of that cell, so the cells and rows of a table of its own end its words and
// its lines, and the row around it goes on: a cell's end keeps its words apart, a row's end ends a line.
int16_t SteRTFImportFilter::boxTableWord(uint16_t index) {
  switch (static_cast<RtfTable>(index)) {
    case RtfTable::Cell:
    case RtfTable::Nestcell: return atParagraphStart() ? 0 : OutputChar(' ');
    case RtfTable::Row:
    case RtfTable::Nestrow:
      dropLastOutput(' ');
      return atParagraphStart() ? 0 : OutputSpecial(static_cast<uint16_t>(RtfSpecial::Par));
    case RtfTable::Nonesttables: SkipGroup(); return 0;
    default: return 0;
  }
}

void SteRTFImportFilter::InfoWord(uint16_t, int16_t) { SkipGroup(); }

void SteRTFImportFilter::dropLastOutput(uint8_t byte) {
  if (outputWaiting()) {
    if (static_cast<uint8_t>(output_.back()) == byte) output_.pop_back();
  } else if (SteInsertStream* stream = ste_ActiveInsertStream(workingDocument())) {
    // The filter's count of text goes down with the stream's, so that later positions stay where the text is.
    const int64_t before = stream->insertedCount;
    ste_StreamDropLastChar(workingDocument(), static_cast<char>(byte));
    const int64_t dropped = before - stream->insertedCount;
    insertedCount_ -= dropped;
    insertionOffset_ -= dropped;
  }
}

bool SteRTFImportFilter::readFieldInstruction() {
  constexpr std::string_view kInstruction = "\\fldinst";
  for (size_t i = 0; i < kInstruction.size(); ++i) {
    if (source_.PeekAhead(i) != static_cast<uint8_t>(kInstruction[i])) return false;
  }
  if (groupStack_.empty()) return false;
  const std::string instruction = readGroupText();
  if (const std::optional<char32_t> symbol = symbolFieldChar(instruction)) {
    symbolField_ = *symbol;
    symbolFieldDepth_ = static_cast<int64_t>(groupStack_.size());
    symbolFieldStart_ = textPosition();
    symbolFieldNoteStart_ = footnoteText_.size();
    return true;
  }
  std::string target = hyperlinkTarget(instruction);
  if (target.empty()) return true;
  fieldLink_ = std::move(target);
  fieldDepth_ = static_cast<int64_t>(groupStack_.size());
  settleTableLevel();  // the link's words go where its paragraph stands
  fieldStart_ = textPosition();
  return true;
}

bool SteRTFImportFilter::wordAhead(std::string_view word) {
  for (size_t i = 0; i < word.size(); ++i) {
    if (source_.PeekAhead(i) != static_cast<uint8_t>(word[i])) return false;
  }
  return !isLetter(source_.PeekAhead(word.size()));
}

bool SteRTFImportFilter::atParagraphStart() {
  const SteGlobals& g = globals();
  // A footnote's words are set aside, where every paragraph ends as one.
  if (footnoteDepth_ > 0) return footnoteText_.empty() || static_cast<uint8_t>(footnoteText_.back()) == g.paraBreakChar;
  if (textPosition() == 0 || lastOutput_ == static_cast<uint8_t>(g.paraBreakChar)) return true;
  // In a cell a paragraph's end is a line's, and the cell's start is a tab.
  if (!inTable()) return false;
  return lastOutput_ == static_cast<uint8_t>(g.tabChar) ||
         (lastOutput_ == static_cast<uint8_t>(g.lineBreakChar) && cellParagraphEnd_ == textPosition());
}

bool SteRTFImportFilter::readNestedRowProperties() {
  // Outside a table within a cell there is no row for them; they are skipped as any other destination.
  return !tableLevels_.empty() && !inSheet_ && footnoteDepth_ == 0 && wordAhead("\\nesttableprops");
}

bool SteRTFImportFilter::readShapePicture() {
  if (groupStack_.empty() || inSheet_ || !wordAhead("\\shppict")) return false;
  shapePictures_ = true;
  return true;
}

bool SteRTFImportFilter::readShapeInstructions() {
  if (groupStack_.empty() || inSheet_ || !wordAhead("\\shpinst")) return false;
  // The shapes of a group shape are read within the group's instructions.
  if (shapeDepth_ == 0) {
    shapeDepth_ = static_cast<int64_t>(groupStack_.size());
    shapeWordsDepth_ = 0;
  }
  return true;
}

bool SteRTFImportFilter::readShapeWords() {
  // {\sn gtextUNICODE}{\sv words}: the name, then the value, each a group of the property's.
  constexpr std::string_view kOpening = "{\\sn";
  constexpr std::string_view kName = "gtextUNICODE";
  SourceAhead ahead{source_};
  ahead.skipBlanks();
  if (!ahead.matches(kOpening) || source_.PeekAhead(ahead.at) != ' ') return false;
  ahead.skipBlanks();
  if (!ahead.matches(kName)) return false;
  const size_t nameEnd = ahead.at;
  while (source_.PeekAhead(ahead.at) == ' ') ++ahead.at;
  if (source_.PeekAhead(ahead.at) != '}') return false;
  const size_t blanksAfterName = ahead.at - nameEnd;
  std::string words = readGroupText();
  words.erase(0, words.find(kName) + kName.size() + blanksAfterName);
  // The words go in again as a text box's, in the source's own escapes: a paragraph of their own where they stand.
  std::string box = "{\\shptxt\\uc0 ";
  bool afterReturn = false;
  for (size_t i = 0; i < words.size();) {
    const size_t next = txt_NextChar(words, i);
    const std::optional<char32_t> scalar = txt_DecodeScalar(std::string_view(words).substr(i, next - i));
    i = next;
    if (!scalar) continue;
    const bool lineFeedAfterReturn = afterReturn && *scalar == '\n';  // a return and a line feed end one line
    afterReturn = *scalar == '\r';
    if (lineFeedAfterReturn) continue;
    if (*scalar == '\r' || *scalar == '\n' || *scalar == 0x2028 || *scalar == 0x2029) {
      box += "\\par ";
    } else if (*scalar >= 0x20 && *scalar < 0x80) {
      if (*scalar == '\\' || *scalar == '{' || *scalar == '}') box += '\\';
      box += static_cast<char>(*scalar);
    } else if (*scalar >= 0x20) {
      const auto unit = [&box](char32_t u) {
        box += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(u))) + ' ';
      };
      if (*scalar > 0xFFFF) {
        unit(0xD800 + ((*scalar - 0x10000) >> 10));
        unit(0xDC00 + ((*scalar - 0x10000) & 0x3FF));
      } else {
        unit(*scalar);
      }
    }
  }
  ReplayBytes(box + "}");
  return true;
}

bool SteRTFImportFilter::readShapeImage() {
  // {\sn pib}{\sv {\pict ...}}: the picture that a picture shape shows, where the shape stands, as the picture of
  // its paragraph; the drawing or picture that the shape's result gives readers that cannot read shapes is then
  // passed over.
  constexpr std::string_view kName = "{\\sn pib}";
  constexpr std::string_view kValue = "{\\sv";
  SourceAhead ahead{source_};
  ahead.skipBlanks();
  if (footnoteDepth_ > 0 || shapeTextDepth_ > 0 || !ahead.matches(kName)) return false;
  ahead.skipBlanks();
  if (!ahead.matches(kValue) || (source_.PeekAhead(ahead.at) != ' ' && source_.PeekAhead(ahead.at) != '{'))
    return false;
  // The name's group is passed over whole; the value's group is read as the text's own, its picture with it.
  const size_t nameEnd = ahead.at - kValue.size();
  uint8_t byte = 0;
  for (size_t i = 0; i < nameEnd; ++i) (void)ReadChar(byte);
  shapeWordsDepth_ = shapeDepth_;
  return true;
}

bool SteRTFImportFilter::readBookmark() {
  bool starts = false;
  if (wordAhead("\\bkmkstart")) {
    starts = true;
  } else if (!wordAhead("\\bkmkend")) {
    return false;
  }
  if (groupStack_.empty() || inSheet_) return false;
  // The name is the group's text after the destination's word.
  std::string name = readGroupText();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  // A bookmark in a footnote or an entry has no place in the text here.
  if (name.empty() || footnoteDepth_ > 0 || inEntry()) return true;
  settleTableLevel(false);
  if (starts) {
    bookmarks_.push_back({std::move(name), textPosition(), tableLevels_.size()});
    return true;
  }
  const auto start =
      std::find_if(bookmarks_.begin(), bookmarks_.end(), [&](const OpenBookmark& b) { return b.name == name; });
  if (start == bookmarks_.end()) return true;
  // Positions count in the text of one level: a place that begins in one and ends in another names none.
  if (start->level != tableLevels_.size()) {
    bookmarks_.erase(start);
    return true;
  }
  // A named place over the words between the bookmark's start and its end, as a page's named anchor is.
  SteLinkRecord link;
  ste_InitTargetLinkTemplate(workingDocument(), link);
  link.start = start->start;
  link.end = textPosition();
  link.currentStyle = link.normalStyle = targetLinkStyles_[0];
  link.data = kSteImportedTargetData;
  link.text = std::move(name);
  bookmarks_.erase(start);
  pendingTargetLink_ = std::move(link);
  targetLinkPending_ = true;
  return true;
}

std::string SteRTFImportFilter::readGroupText() {
  // The text up to the end of the group: its characters, escaped or not, without its control words.
  std::string instruction;
  const int16_t fallbackOutside = fallbackCount_;
  // A character beyond U+FFFF comes as two Unicode words, its high half waiting here for the low one that must
  // follow; anything else after a high half leaves it no character.
  char16_t high = 0;
  const auto add = [&](std::string_view text) {
    if (high) txt_AppendScalar(instruction, U'\uFFFD');
    high = 0;
    instruction += text;
  };
  int depth = 1;
  uint8_t byte = 0;
  while (depth > 0 && ReadChar(byte) == 0) {
    if (byte == '\\') {
      const uint8_t next = PeekChar();
      if (next == '\'' || isLetter(next)) {
        const RtfControlWord word = ReadControlWord();
        if (word.list == RtfList::None && word.symbol > 0) {
          std::string bytes(1, static_cast<char>(word.symbol));
          add(word.symbol < 0x80 ? bytes : codePageText(bytes));
        } else if (word.list == RtfList::Special && static_cast<RtfSpecial>(word.index) == RtfSpecial::U &&
                   word.hasNumber) {
          const auto unit = static_cast<char16_t>(static_cast<uint16_t>(word.number));
          if (high && unit >= 0xDC00 && unit < 0xE000) {
            txt_AppendScalar(instruction, 0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00));
            high = 0;
          } else if (unit >= 0xD800 && unit < 0xDC00) {
            add("");
            high = unit;
          } else {
            add("");
            txt_AppendScalar(instruction, unit);
          }
          skipFallback();
        } else if (word.list == RtfList::Character && static_cast<RtfCharacter>(word.index) == RtfCharacter::Uc) {
          fallbackCount_ = std::max<int16_t>(0, word.number);
        }
      } else if (ReadChar(byte) == 0) {
        add(std::string(1, static_cast<char>(byte)));
      }
    } else if (byte == '{') {
      ++depth;
    } else if (byte == '}') {
      --depth;
    } else if (byte >= 0x80) {
      const std::string letter = readUtf8Rest(byte);
      add(letter.empty() ? codePageText(std::string(1, static_cast<char>(byte))) : letter);
    } else if (byte != 13 && byte != 10) {
      add(std::string(1, static_cast<char>(byte)));
    }
  }
  add("");
  fallbackCount_ = fallbackOutside;
  PopGroup();
  return instruction;
}

std::optional<char32_t> SteRTFImportFilter::symbolFieldChar(std::string_view instruction) const {
  // SYMBOL, the character's number in figures or after 0x, and switches: "\f" names the font, in the word after it,
  // "\u" makes the number a Unicode character's, "\s" gives a size and the others stand alone.
  constexpr std::string_view kSymbol = "SYMBOL";
  std::string_view rest = instruction;
  const auto skipBlanks = [&rest] {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  };
  skipBlanks();
  if (!txt_StartsNoCaseAscii(rest, kSymbol)) return std::nullopt;
  rest.remove_prefix(kSymbol.size());
  skipBlanks();
  int base = 10;
  if (txt_StartsNoCaseAscii(rest, "0x")) {
    base = 16;
    rest.remove_prefix(2);
  }
  uint32_t code = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), code, base);
  if (error != std::errc() || code == 0 || code > 0xFFFF) return std::nullopt;
  rest.remove_prefix(static_cast<size_t>(end - rest.data()));
  std::string font(ste_FontNameText(groupFont_.name));
  bool unicode = false;
  for (skipBlanks(); rest.size() >= 2 && rest.front() == '\\'; skipBlanks()) {
    const char letter = txt_ToLowerAscii(rest[1]);
    rest.remove_prefix(2);
    if (letter == 'u') unicode = true;
    if (letter != 'f' && letter != 's') continue;
    skipBlanks();
    std::string_view value = rest.substr(0, rest.find_first_of(" \t\\"));
    if (!rest.empty() && rest.front() == '"') {
      const size_t close = rest.find('"', 1);
      value = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      rest.remove_prefix(std::min(rest.size(), value.size() + 2));
    } else {
      rest.remove_prefix(value.size());
    }
    if (letter == 'f') font = std::string(value);
  }
  // A symbol font's characters are its own encoding's, which Unicode words write in the private area from U+F000.
  if (rtf_IsSymbolFont(font) && (code < 0x100 || (code >= 0xF000 && code <= 0xF0FF))) {
    if (const std::optional<char32_t> shown = rtf_SymbolFontChar(font, static_cast<uint8_t>(code & 0xFF))) return shown;
  }
  if (unicode || code >= 0x100) return code >= 0x20 ? std::optional<char32_t>(code) : std::nullopt;
  const std::string letter = inCodePage(std::string(1, static_cast<char>(code)));
  return txt_DecodeScalar(letter);
}

std::string SteRTFImportFilter::hyperlinkTarget(std::string_view instruction) {
  // HYPERLINK, then its address, perhaps without quotes, and switches: "\l" gives a place in the document, "\o" a
  // tip and "\t" a frame, each in the word after it, and the others stand alone.
  constexpr std::string_view kHyperlink = "HYPERLINK";
  // A field's name is a word of any case, as word processors read it.
  std::string upper(instruction);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  const size_t at = upper.find(kHyperlink);
  if (at == std::string_view::npos) return {};
  std::string_view rest = instruction.substr(at + kHyperlink.size());
  const auto nextWord = [&rest]() -> std::optional<std::string> {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    std::string word;
    if (rest.front() == '"') {
      // A quote or a backslash inside the quotes stands after a backslash; any other backslash is the address's.
      size_t i = 1;
      for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && (rest[i + 1] == '"' || rest[i + 1] == '\\')) ++i;
        word += rest[i];
      }
      rest.remove_prefix(std::min(i + 1, rest.size()));
    } else {
      const size_t end = std::min(rest.find(' '), rest.size());
      word = rest.substr(0, end);
      rest.remove_prefix(end);
    }
    return word;
  };
  std::string address;
  std::string place;
  bool addressRead = false;
  while (const std::optional<std::string> word = nextWord()) {
    if (word->size() == 2 && word->front() == '\\') {
      const char which = (*word)[1];
      if (which == 'l') {
        place = nextWord().value_or(std::string());
      } else if (which == 'o' || which == 't') {
        nextWord();
      }
    } else if (!addressRead) {
      address = *word;
      addressRead = true;
    }
  }
  if (!place.empty()) address += "#" + place;
  return address;
}

void SteRTFImportFilter::EntryText(std::string_view text) {
  if (!text.empty() && text.back() == ';') text.remove_suffix(1);
  const bool index = indexEntryDepth_ > 0;
  if (text.empty() || (importFlags_ & (index ? kImportIndexLinks : kImportContentsLinks)) == 0) return;
  SteLinkRecord link;
  link.text = std::string(text);
  link.data = index ? 2 : 4;
  link.currentStyle = link.normalStyle = targetLinkStyles_[1];
  link.start = entryStart_;
  link.end = textPosition() == entryStart_ ? entryStart_ + 1 : textPosition();
  pendingTargetLink_ = link;
  targetLinkPending_ = true;
}

int16_t SteRTFImportFilter::DocumentWord(const RtfControlWord& word) {
  const int16_t number = word.number;
  switch (static_cast<RtfDocument>(word.index)) {
    case RtfDocument::Ansi: sourceCharset_ = kCharsetAnsi; return 0;
    case RtfDocument::Mac: sourceCharset_ = kCharsetMac; return 0;
    // A PC's character set is read as ANSI is, in its own code page unless "ansicpg" names another.
    case RtfDocument::Pc:
    case RtfDocument::Pca:
      sourceCharset_ = kCharsetAnsi;
      pcCodePage_ = static_cast<RtfDocument>(word.index) == RtfDocument::Pc ? kCodePagePc : kCodePagePcMultilingual;
      return 0;
    case RtfDocument::Bin:
      binCount_ = word.count;
      // Bytes given as they are belong to a picture; anywhere else they are data of a kind the reader does not take,
      // and never text: a brace among them would end groups.
      if (!pictureWords_) {
        uint8_t byte = 0;
        for (; binCount_ > 0 && ReadChar(byte) == 0; --binCount_) {
        }
        binCount_ = 0;
      }
      return 0;
    case RtfDocument::Colortbl: readTable(false); return 0;
    case RtfDocument::Fonttbl: readTable(true); return 0;
    case RtfDocument::Deff: defaultFontNumber_ = number; return 0;
    case RtfDocument::Stylesheet: beginStyleSheet(); return 0;
    case RtfDocument::Sbasedon:
      if (const StyleMapEntry* entry = FindStyleEntry(number)) {
        SteParagraphRecord based;
        ste_GetNamedStyle(workingDocument(), entry->namedIndex, nullptr, nullptr, &based);
        ste_CopyMasked(groupParagraph_, based, basedOnMask_);
      }
      return 0;
    case RtfDocument::Trowd:
      if (footnoteDepth_ > 0) return 0;                    // a table in a footnote is words, below
      if (shapeTextDepth_ > 0 && shapeInTable_) return 0;  // a table in a text box in a cell is lines, below
      // Some writers define a row of a table within a cell before its cells, after the words that give the
      // paragraph its level: the row is that table's, not the one around it.
      if (paragraphLevel_ > static_cast<int64_t>(tableLevels_.size()) + 1) settleTableLevel(false);
      return beginRow();
    case RtfDocument::Macpict: pictureKind_ = 8; return 0;
    case RtfDocument::Wmetafile:
      pictureKind_ = 9;
      pictureInPixels_ = word.bitmapPicture;
      return 0;
    case RtfDocument::Picw: picturePixelWidth_ = static_cast<uint16_t>(number); [[fallthrough]];
    case RtfDocument::Objw:
      pictureWidth_ = pictureKind_ == 9 || pictureKind_ == 36
                          ? (pictureWidth_ ? pictureWidth_ : TwipsToUnits(number, true))
                          : number;
      return 0;
    case RtfDocument::Pich: picturePixelHeight_ = static_cast<uint16_t>(number); [[fallthrough]];
    case RtfDocument::Objh:
      pictureHeight_ = pictureKind_ == 9 || pictureKind_ == 36
                           ? (pictureHeight_ ? pictureHeight_ : TwipsToUnits(number, true))
                           : number;
      return 0;
    case RtfDocument::Result: objectHasResult_ = lastObject_ != nullptr; return 0;
    case RtfDocument::Picwgoal:
      pictureWidth_ = TwipsToUnits(number, true);
      pictureGoalWidth_ = true;
      return 0;
    case RtfDocument::Pichgoal:
      pictureHeight_ = TwipsToUnits(number, true);
      pictureGoalHeight_ = true;
      return 0;
    case RtfDocument::Piccropl: pictureCrop_.left = number; return 0;
    case RtfDocument::Piccropr: pictureCrop_.right = number; return 0;
    case RtfDocument::Piccropt: pictureCrop_.top = number; return 0;
    case RtfDocument::Piccropb: pictureCrop_.bottom = number; return 0;
    case RtfDocument::Picscalex: pictureScaleX_ = number > 0 ? number : kFullPictureScale; return 0;
    case RtfDocument::Picscaley: pictureScaleY_ = number > 0 ? number : kFullPictureScale; return 0;
    case RtfDocument::Pict:
    case RtfDocument::Object:
      settleTableLevel();
      return BeginPicture(static_cast<RtfDocument>(word.index) == RtfDocument::Object);
    default: return 0;
  }
}

void SteRTFImportFilter::readTable(bool fonts) {
  SteColor color;
  SteFontRecord font;
  bool setGiven = false;
  std::string name;
  int depth = 1;
  int skipDepth = 0;
  int nameDepth = 0;
  uint8_t byte = 0;
  // A letter beyond U+FFFF comes as two Unicode words, its high half waiting here for the low one that must follow;
  // anything else after a high half leaves it no letter.
  char16_t high = 0;
  const auto takeNameByte = [&](uint8_t b) {
    if (!fonts || skipDepth > 0) return;
    if (nameDepth == 0) nameDepth = depth;
    if (depth == nameDepth && name.size() < kLongestFontName) name += static_cast<char>(b);
  };
  const auto takeLetter = [&](char32_t letter) {
    std::string bytes;
    txt_AppendScalar(bytes, letter);
    for (const char c : bytes) takeNameByte(static_cast<uint8_t>(c));
  };
  const auto endHalf = [&] {
    if (high) takeLetter(U'\uFFFD');
    high = 0;
  };
  // A fallback count lasts to the end of the group that gives it, as in the text: one font's does not reach the next.
  std::vector<int16_t> outerCounts;
  while (depth > 0 && ReadChar(byte) == 0) {
    if (byte == '{') {
      ++depth;
      outerCounts.push_back(fallbackCount_);
    } else if (byte == '}') {
      --depth;
      if (skipDepth > depth) skipDepth = 0;
      if (!outerCounts.empty()) {
        fallbackCount_ = outerCounts.back();
        outerCounts.pop_back();
      }
    } else if (byte == ';' && skipDepth == 0) {
      // An item ends at its own ';', not at one in a group that is passed over, such as a font's long name.
      endHalf();
      if (fonts) {
        // The font's own character set names the code page of its name's bytes, as of its text.
        ste_SetFontNameText(font.name, fontNameText(name, codePageFor(font.charSet, setGiven)));
        rtfFonts_.push_back(font);
        rtfFontSetGiven_.push_back(setGiven);
        font = SteFontRecord();
        setGiven = false;
        name.clear();
      } else {
        rtfColors_.push_back(color);
        color = SteColor();
      }
    } else if (byte == '\\') {
      const RtfControlWord word = ReadControlWord();
      if (word.list == RtfList::Destination) {
        skipDepth = depth;
      } else if (word.list == RtfList::None) {
        if (word.symbol > 0) {
          endHalf();
          takeNameByte(static_cast<uint8_t>(word.symbol));
        }
        const auto charset = skipDepth == 0 ? rtf_CodePageCharset(word.fontCodePage) : std::nullopt;
        if (charset) {
          font.charSet = *charset;
          setGiven = true;
        }
      } else if (word.list == RtfList::Special && static_cast<RtfSpecial>(word.index) == RtfSpecial::U &&
                 word.hasNumber) {
        const auto unit = static_cast<char16_t>(static_cast<uint16_t>(word.number));
        if (high && unit >= 0xDC00 && unit < 0xE000) {
          takeLetter(0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00));
          high = 0;
        } else {
          endHalf();
          if (unit >= 0xD800 && unit < 0xDC00) {
            high = unit;
          } else {
            takeLetter(unit);
          }
        }
        skipFallback();
      } else if (skipDepth == 0 && word.list == RtfList::Character) {
        const auto channel = static_cast<uint16_t>(word.number << 8);
        switch (static_cast<RtfCharacter>(word.index)) {
          case RtfCharacter::Red: color.red = channel; break;
          case RtfCharacter::Green: color.green = channel; break;
          case RtfCharacter::Blue: color.blue = channel; break;
          case RtfCharacter::F: font.familyNumber = word.number; break;
          case RtfCharacter::Uc: fallbackCount_ = std::max<int16_t>(0, word.number); break;
          case RtfCharacter::Fcharset:
          case RtfCharacter::Cchs:
            font.charSet = word.number;
            setGiven = true;
            break;
          default: break;
        }
      }
    } else if (byte >= 0x20 || fonts) {
      if (byte >= 0x20) {
        endHalf();
        takeNameByte(byte);
      }
    }
  }
  PopGroup();
  if (fonts && defaultFontNumber_ == currentFontNumber_) {
    // The default font is the text's until a font word says otherwise, also where its number is the one that the
    // document's own first font has.
    selectFont(defaultFontNumber_);
    fontChanged_ = fontChanged_ || !(currentFont_ == groupFont_);
    if (!outputWaiting()) currentFont_ = groupFont_;
  } else if (fonts) {
    selectFont(defaultFontNumber_);
    SteDocument& document = workingDocument();
    if (!document.fontTable.empty()) {
      document.fontTable[0] = groupFont_;
      MapFont(document.fontTable[0], sourceCharset_, 1);
      if (document.hooks.FontInitHook) document.hooks.FontInitHook(document, document.fontTable[0]);
    }
    currentFontNumber_ = defaultFontNumber_;
  }
}

SteParagraphRecord SteRTFImportFilter::plainParagraph() {
  const SteDocument& document = workingDocument();
  SteParagraphRecord plain = document.paragraphTable.empty() ? globals().defaultParagraph : document.paragraphTable[0];
  plain.useCount = 0;
  if (tabInterval_ > 0) plain.tabInterval = tabInterval_;
  return plain;
}

void SteRTFImportFilter::beginStyleSheet() {
  inSheet_ = true;
  styleMap_.push_back({});
  sheetName_.clear();
  sheetNumber_ = 0;
  sheetDepth_ = 1;
  basedOnMask_.setAll();
  groupParagraph_ = globals().defaultParagraph;
  groupStyle_ = globals().defaultStyle;
  groupStyle_.pointSize = kSheetPointSize;
  scriptBaseSize_ = 0;
  startSheetFont();
}

// A style that names no font is in the header's default font, as the text that no font word reaches is; the
// document's first font is that font only when the header's default number differs from its own.
void SteRTFImportFilter::startSheetFont() {
  SteDocument& document = workingDocument();
  if (!document.fontTable.empty()) groupFont_ = document.fontTable[0];
  selectFont(defaultFontNumber_);
  sheetFontNumber_ = defaultFontNumber_;
}

void SteRTFImportFilter::EndStyleEntry() {
  SteDocument& document = workingDocument();
  if (sheetCharacterStyle_) {
    // What the style gives: the fields that its words changed from where every entry begins.
    SteStyleRecord start = globals().defaultStyle;
    start.pointSize = kSheetPointSize;
    CharacterStyle style{sheetNumber_, groupStyle_, {}, std::nullopt};
    SteStyleRecord::forEachField(start, groupStyle_, [&](size_t field, const auto& a, const auto& b) {
      if (!(a == b)) style.given.set(field);
    });
    style.given.clear(style_field::styleId);
    style.given.clear(style_field::namedStyleIndex);
    if (sheetFontNumber_ != defaultFontNumber_) style.fontNumber = sheetFontNumber_;
    characterStyles_.push_back(std::move(style));
    sheetCharacterStyle_ = false;
    sheetName_.clear();
  }
  if (!sheetName_.empty()) {
    SteStyleRecord style = groupStyle_;
    SteFontRecord font = groupFont_;
    const SteParagraphRecord paragraph = groupParagraph_;
    int64_t index = 0;
    if ((importFlags_ & kImportStyleSheet) != 0) {
      const bool known = std::any_of(document.fontTable.begin(), document.fontTable.end(), [&](const SteFontRecord& f) {
        return ste_FontNameText(f.name) == ste_FontNameText(font.name);
      });
      if (!known) MapFont(font, sourceCharset_, 1);
      index = ste_AddNamedStyle(document, sheetName_, &style, &font, &paragraph);
    } else {
      index = ste_AddNamedStyle(document, sheetName_, nullptr, nullptr, nullptr);
    }
    styleMap_.back().number = sheetNumber_;
    styleMap_.back().namedIndex = index;
    styleMap_.back().fontNumber = sheetFontNumber_;
    if (sheetNumber_ == 0 && index > 0 && !document.paragraphTable.empty()) {
      const int64_t uses = document.paragraphTable[0].useCount;
      document.paragraphTable[0] = paragraph;
      document.paragraphTable[0].useCount = uses + 1;
      document.defaultNamedStyle = static_cast<int16_t>(index - 1);
    }
    styleMap_.push_back({});
  }
  sheetName_.clear();
  sheetNumber_ = 0;
  groupStyle_ = globals().defaultStyle;
  groupStyle_.pointSize = kSheetPointSize;
  scriptBaseSize_ = 0;
  groupParagraph_ = globals().defaultParagraph;
  startSheetFont();
}

const SteRTFImportFilter::StyleMapEntry* SteRTFImportFilter::FindStyleEntry(int16_t number) const {
  for (const StyleMapEntry& entry : styleMap_) {
    if (entry.number == number && entry.namedIndex > 0) return &entry;
  }
  return nullptr;
}

int16_t SteRTFImportFilter::readByte(uint8_t& byte) {
  if (shapeTextClosing_) {
    shapeTextClosing_ = false;
    byte = '}';
    return 0;
  }
  return ReadChar(byte);
}

int16_t SteRTFImportFilter::ReadNext() {
  if (groupStyle_.isEmbedded()) {
    groupStyle_.embedRef.reset();
    groupStyle_.hooks = currentStyle_.hooks;
    groupStyle_.charUnitStep = 0;
    groupStyle_.classFlags = 0;
    groupStyle_.embedHandler = groupStyle_.embedData = groupStyle_.embedWord1 = groupStyle_.embedWord2 = 0;
  }
  styleChanged_ = carriedStyleChange_ || !(groupStyle_ == currentStyle_);
  fontChanged_ = carriedFontChange_ || !(groupFont_ == currentFont_);
  carriedStyleChange_ = carriedFontChange_ = false;
  currentStyle_ = groupStyle_;
  currentFont_ = groupFont_;
  if (picturePending_ && ReadPictureData() != 0) return 1;
  if (footnotesDue_) {
    // The footnotes after the text, a paragraph each, once the text's last paragraph has ended in its own format.
    const auto paragraphBreak = static_cast<uint8_t>(globals().paraBreakChar);
    if (lastOutput_ != paragraphBreak && insertedCount_ + static_cast<int64_t>(output_.size()) > 0) {
      OutputChar(paragraphBreak);
      return 1;
    }
    footnotesDue_ = false;
    takePlainForFootnotes();
    for (const std::string& note : footnotes_) {
      OutputString(note);
      OutputChar(paragraphBreak);
    }
    footnotes_.clear();
    return 1;
  }

  bool stopped = false;
  uint8_t byte = 0;
  int16_t readResult = 0;
  while (!stopped && (readResult = documentClosed_ ? kSteEndOfSource : readByte(byte)) == 0) {
    if (cancelled_) break;
    if (byte == '}' && shapeTextDepth_ == static_cast<int64_t>(groupStack_.size()) && !atParagraphStart()) {
      // The box's last paragraph, left open, ends in the box's format before the paragraph around it holds again;
      // the brace is taken once it has.
      shapeTextClosing_ = true;
      shapeTextDepth_ = 0;  // ended once, though the box's last words stand in a table of its own
      stopped = OutputSpecial(static_cast<uint16_t>(RtfSpecial::Par)) != 0;
    } else if (byte == '}') {
      documentClosed_ = groupStack_.size() == 1;
      PopGroup();
      if (inSheet_) {
        closeSheetGroup();
      } else if (outputWaiting()) {
        stopped = styleChanged_ || fontChanged_ || targetLinkPending_ || sourceLinkPending_;
      } else {
        currentStyle_ = groupStyle_;
        currentFont_ = groupFont_;
        if (targetLinkPending_ || sourceLinkPending_) {
          // A link whose text went out already is added now, before another can take its place; the change of
          // formatting waits for the next text.
          carriedStyleChange_ = styleChanged_;
          carriedFontChange_ = fontChanged_;
          stopped = true;
        }
      }
    } else if (byte == '{') {
      PushGroup();
      if (inSheet_) ++sheetDepth_;
    } else if (byte == '\\') {
      stopped = dispatch(ReadControlWord()) != 0;
    } else if (inSheet_) {
      if (byte == ';') {
        EndStyleEntry();
      } else if (byte >= 0x80) {
        outputHighByte(byte);
      } else if (byte >= 0x20) {
        appendToSheetName(std::string_view(reinterpret_cast<const char*>(&byte), 1));
      }
    } else {
      // Text goes in at the level of tables that its paragraph stands at.
      if (byte >= 0x20 || byte == '\t') settleTableLevel();
      if (byte == '\t' && !inEntry()) {
        // A tab character of the source is a tab, as the programs that write one mean it: one follows each list mark
        // that some write, and dropped as a line end is, it ran the mark into the item's words.
        if ((importFlags_ & kImportHidden) == 0 && groupStyle_.attributes[kAttrHidden] != 0) continue;
        stopped = OutputSpecial(static_cast<uint16_t>(RtfSpecial::Tab)) != 0;
      } else if (byte >= 0x20 && byte < 0x80 && inSymbolFont()) {
        if (!inTable()) textSinceRow_ += 1;
        stopped = outputCodePage(std::string(1, static_cast<char>(byte))) != 0;
      } else if (byte >= 0x20) {
        if (inEntry()) {
          if (byte < 0x80) entryText_ += static_cast<char>(byte);  // the others as their text, below
        } else if (!inTable()) {
          textSinceRow_ += 1;
        }
        if ((importFlags_ & kImportHidden) == 0 && groupStyle_.attributes[kAttrHidden] != 0) continue;
        stopped = (byte >= 0x80 ? outputHighByte(byte) : OutputChar(byte)) != 0;
      }
    }
  }

  if (readResult != 0 && (footnoteDepth_ > 0 || !footnotes_.empty())) {
    // A source cut short still has its footnotes.
    if (footnoteDepth_ > 0) endFootnote();
    footnotesDue_ = !footnotes_.empty();
    if (footnotesDue_) return 1;
  }
  if (!inTable()) paragraphChanged_ = paragraphChanged_ || !(currentParagraph_ == groupParagraph_);
  if (paragraphChanged_) {
    if (groupParagraph_.isTable()) {
      if (groupParagraph_.firstIndent < groupParagraph_.leftIndent)
        groupParagraph_.leftIndent += groupParagraph_.firstIndent;
      groupParagraph_.firstIndent = 0;
      groupParagraph_.alignment = 0;
    }
    currentParagraph_ = groupParagraph_;
  }
  // A change of formatting holds until text takes it: a read that ends with nothing to insert, as one that ends
  // at a paragraph of a footnote, which goes aside, hands it on to the next.
  if (!outputWaiting()) {
    carriedStyleChange_ = carriedStyleChange_ || styleChanged_;
    carriedFontChange_ = carriedFontChange_ || fontChanged_;
  }
  lastResult_ = stopped ? 0 : readResult;
  return stopped ? 1 : (outputWaiting() ? 1 : 0);
}

}  // namespace ruvi
