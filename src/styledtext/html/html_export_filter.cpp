#include "styledtext/html/html_export_filter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "platform/fonts/platform_font.h"
#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/engine/globals.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/html/list_marks.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/tables/tables.h"

namespace ruvi {
namespace {

// A picture's bytes as a data address, which pages carry their pictures in without a file beside them.
std::string dataAddress(std::string_view mediaType, std::string_view bytes) {
  constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string address = "data:" + std::string(mediaType) + ";base64,";
  address.reserve(address.size() + (bytes.size() + 2) / 3 * 4);
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - at);
    uint32_t group = 0;
    for (size_t i = 0; i < 3; ++i) group = group << 8 | (i < count ? static_cast<uint8_t>(bytes[at + i]) : 0);
    for (size_t i = 0; i < 4; ++i) address += i <= count ? kDigits[group >> (18 - 6 * i) & 0x3F] : '=';
  }
  return address;
}

constexpr uint64_t kHtmlExportFeatures = 0x1120050F;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kTab = 9;
constexpr uint8_t kFormFeed = 12;
// The writer's tag lists are those the import reads by group; a division is read as a block of no group.
constexpr const char* kDivisionTag = "div";
// A highlight is written as a span whose style gives its background, the one tag that every reader keeps it by. It
// stands among the open character tags under a code that names no tag of the list.
constexpr const char* kSpanTag = "span";
constexpr auto kHighlightTag = static_cast<HtmlStyleTag>(0);
constexpr int64_t kItemFontName = 257;
constexpr int64_t kItemOddSize = 258;
constexpr int64_t kItemEmptyLink = 260;
constexpr int64_t kItemByteEscaped = 10;
constexpr int64_t kHtmlTabInterval = 28;
constexpr double kHtmlSpaceWidth = 7;  // points, of a space of monospaced text at 12 points, where no font is found
constexpr std::string_view kCharsetDeclaration =
    R"(<meta http-equiv="Content-Type" content="text/html; charset=utf-8">)";

// The tags of the classes 1 to 14, in class order.
constexpr HtmlStyleTag kClassTags[] = {
    HtmlStyleTag::Pre,  HtmlStyleTag::Tt,  HtmlStyleTag::Blockquote, HtmlStyleTag::Address, HtmlStyleTag::Cite,
    HtmlStyleTag::Code, HtmlStyleTag::Dfn, HtmlStyleTag::Var,        HtmlStyleTag::H1,      HtmlStyleTag::H2,
    HtmlStyleTag::H3,   HtmlStyleTag::H4,  HtmlStyleTag::H5,         HtmlStyleTag::H6};

struct AttributeTag {
  int attribute;
  HtmlStyleTag tag;
};
constexpr AttributeTag kAttributeTags[] = {{kAttrBold, HtmlStyleTag::B},          {kAttrItalic, HtmlStyleTag::I},
                                           {kAttrUnderline, HtmlStyleTag::U},     {kAttrSubscript, HtmlStyleTag::Sub},
                                           {kAttrSuperscript, HtmlStyleTag::Sup}, {kAttrStrikethrough, HtmlStyleTag::S},
                                           {kAttrBlink, HtmlStyleTag::Blink}};

// The word a paragraph's or a cell's alignment is written with; none for the left, which needs none.
const char* alignWord(int64_t alignment) {
  switch (alignment) {
    case kAlignCentre: return "center";
    case kAlignRight: return "right";
    case kAlignJustify: return "justify";
    default: return nullptr;
  }
}

// A cell or row colour as a page writes it: the colour is kept with red in its low byte.
std::string pageColor(int64_t color) {
  return fmt::format("#{:02X}{:02X}{:02X}", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// A paragraph's fill, which its division's style writes; none in a table, whose row keeps its colour there.
int64_t fillOf(const SteParagraphRecord& paragraph) {
  return paragraph.isTable() ? 0 : paragraph.tableBlock[kTableShading];
}

std::string_view wordAt(std::string_view list, int16_t code) {
  size_t at = 0;
  for (int16_t i = 1; i < code; ++i) at = list.find(' ', at) + 1;
  return list.substr(at, list.find(' ', at) - at);
}

HtmlStructureTag listTag(int16_t kind) {
  switch (kind) {
    case kHtmlListOrdered: return HtmlStructureTag::Ol;
    case kHtmlListDefinitions: return HtmlStructureTag::Dl;
    case kHtmlListDirectory: return HtmlStructureTag::Dir;
    case kHtmlListMenu: return HtmlStructureTag::Menu;
    default: return HtmlStructureTag::Ul;
  }
}

int16_t nearestSize(int64_t points) {
  int16_t best = 1;
  for (int16_t i = 1; i <= 7; ++i) {
    if (std::abs(kHtmlSizeTable[i - 1] - points) < std::abs(kHtmlSizeTable[best - 1] - points)) best = i;
  }
  return best;
}

bool highlighted(const SteStyleRecord& style) { return style.backColor.spare == kSteHighlightMark; }

}  // namespace

SteHTMLExportFilter::SteHTMLExportFilter() {
  filterKind_ = 2;
  exportFeatures_ = kHtmlExportFeatures;
  fileType_ = "TEXT";
}

void SteHTMLExportFilter::attribute(std::string_view name, std::string value, bool bareNumber) {
  pending_.push_back({name, std::move(value), bareNumber});
}

void SteHTMLExportFilter::colorAttribute(std::string_view name, const SteColor& color) {
  attribute(name, fmt::format("#{:02X}{:02X}{:02X}", color.red >> 8, color.green >> 8, color.blue >> 8));
}

void SteHTMLExportFilter::WriteTag(std::string_view list, int16_t code, bool close, bool lineEnd) {
  PutByte('<');
  if (close) PutByte('/');
  PutString(wordAt(list, code));
  for (const PendingAttribute& a : pending_) {
    PutByte(' ');
    PutString(a.name);
    PutByte('=');
    if (a.bareNumber) {
      PutString(a.value);
    } else {
      PutByte('"');
      escapeAttribute(a.value);
      PutByte('"');
    }
  }
  pending_.clear();
  PutByte('>');
  if (lineEnd) PutByte(kCr);
}

void SteHTMLExportFilter::escapeByte(uint8_t byte) {
  static constexpr std::string_view kMarkup[] = {"amp", "gt", "lt", "quot"};
  switch (byte) {
    case '"': PutString(kMarkup[3], '&', ';'); return;
    case '&': PutString(kMarkup[0], '&', ';'); return;
    case '>': PutString(kMarkup[1], '&', ';'); return;
    case '<': PutString(kMarkup[2], '&', ';'); return;
    default: break;
  }
  PutString(fmt::format("&#{};", byte));
  if (byte >= 0x80) AddExportItem(kItemByteEscaped, byte, 0, fmt::format("{}", byte), true);
}

void SteHTMLExportFilter::escapeAttribute(std::string_view value) {
  // Only what could end the value or start markup is escaped.
  for (const char c : value) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == '"' || byte == '&' || byte == '<' || byte == '>') {
      escapeByte(byte);
    } else if (byte >= 32) {
      PutByte(byte);
    }
  }
}

void SteHTMLExportFilter::escapeText(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte >= 0x80) {
      // A character of several bytes is written as it is; the text is UTF-8.
      const size_t length = std::max<size_t>(txt_CharLength(text[at]), 1);
      if (length > 1 && txt_DecodeScalar(text.substr(at, length))) {
        PutString(text.substr(at, length));
      } else {
        escapeByte(byte);
      }
      at += length;
      continue;
    }
    if (byte == '#' || byte == '&' || byte == '/' || byte == ':' || byte == '<' || byte == '>' || byte == '"') {
      escapeByte(byte);
    } else if (byte >= 32) {
      PutByte(byte);
    }
    ++at;
  }
}

int64_t SteHTMLExportFilter::classOf(const SteStyleRecord& style, int64_t offset) {
  int64_t own =
      style.auxValue15 >= 0 && style.auxValue15 < static_cast<int64_t>(kHtmlClassCount) ? style.auxValue15 : 0;
  // Text in a page's named style that another reading gave no class, as one of a page's rich-text export, is in
  // that style's class.
  if (own == static_cast<int64_t>(HtmlClass::Body) && style.namedStyleIndex > 0) {
    const auto named = std::find(styleIds_.begin(), styleIds_.end(), style.namedStyleIndex);
    if (named != styleIds_.end()) own = named - styleIds_.begin();
  }
  if (own != static_cast<int64_t>(HtmlClass::Body) || offset >= ste_GetTextLength(document())) return own;
  const int64_t level = ste_HeadingLevelAt(document(), offset);
  if (level <= 0) return own;
  return std::min<int64_t>(static_cast<int64_t>(HtmlClass::Heading1) + level - 1,
                           static_cast<int64_t>(HtmlClass::Heading6));
}

const SteStyleRecord& SteHTMLExportFilter::classStyle(int64_t htmlClass) {
  if (htmlClass <= 0 || static_cast<size_t>(htmlClass) >= classStyles_.size()) return referenceStyle_;
  return classStyles_[static_cast<size_t>(htmlClass)];
}

int16_t SteHTMLExportFilter::PrepareExport() {
  SteDocument& doc = document();
  classStyles_.assign(kHtmlClassCount, SteStyleRecord());
  classIndents_.assign(kHtmlClassCount, 0);
  for (size_t c = 0; c < kHtmlClassCount; ++c) {
    const std::string_view name = html_ClassName(static_cast<HtmlClass>(c));
    const int64_t index = ste_FindNamedStyle(doc, &name);
    styleIds_[c] = index;
    if (index == 0) continue;
    SteParagraphRecord format;
    ste_GetNamedStyle(doc, index, &classStyles_[c], nullptr, &format);
    classIndents_[c] = std::max<int64_t>(format.leftIndent, 0);
  }
  // Without the body's named style, text is written against what a reader takes untagged text for, the engine's
  // default style: the document's first style is its own base, which no reader knows.
  referenceStyle_ = styleIds_[0] != 0 ? classStyles_[0] : globals().defaultStyle;
  // A class without its named style, as a heading that a paragraph's level makes, is written against the body.
  for (size_t c = 0; c < kHtmlClassCount; ++c) {
    if (styleIds_[c] == 0) classStyles_[c] = referenceStyle_;
  }
  classStyles_[0] = referenceStyle_;
  previousRunStyle_ = referenceStyle_;
  pending_.clear();
  tag(HtmlStructureTag::Html, false, true);
  tag(HtmlStructureTag::Head, false, true);
  // The text is written as UTF-8, which a reader would otherwise take for its own default.
  PutString(kCharsetDeclaration);
  PutByte(kCr);
  tag(HtmlStructureTag::Title);
  if (doc.title.empty()) doc.title = "Untitled";
  escapeText(doc.title);
  tag(HtmlStructureTag::Title, true, false);
  PutByte(kCr);
  tag(HtmlStructureTag::Head, true, true);
  StyleHook(referenceStyle_, referenceStyle_, 0);
  ParagraphHook(prevParagraph_, prevParagraph_, 0);
  colorAttribute("bgcolor", doc.backColor);
  tag(HtmlStructureTag::Body, false, true);
  atParagraphStart_ = true;
  return kSteOk;
}

bool SteHTMLExportFilter::preInQuotation(int64_t htmlClass, const SteParagraphRecord& paragraph) const {
  const int64_t quoteIndent = classIndents_[static_cast<size_t>(HtmlClass::Blockquote)];
  // In a list's item the quotation keeps the list's kind and level, as the block in it does.
  const bool inItem = paragraph.paraWord4 > 0 && paragraph.paraWord3 != kHtmlListDefinitions;
  // A block in a quotation inside another stands at that quotation's indent.
  const int64_t depth = std::max<int64_t>(html_QuotationDepth(paragraph.paraValue4), 1);
  const bool atQuotation =
      paragraph.leftIndent == quoteIndent * depth && (paragraph.paraWord3 == kHtmlListNone || inItem);
  return htmlClass == static_cast<int64_t>(HtmlClass::PreTag) && !inTable_ && quoteIndent > 0 && atQuotation;
}

bool SteHTMLExportFilter::headingInQuotation(int64_t htmlClass, const SteParagraphRecord& paragraph) const {
  const int64_t quoteIndent = classIndents_[static_cast<size_t>(HtmlClass::Blockquote)];
  const int64_t depth = html_QuotationDepth(paragraph.paraValue4);
  return htmlClass >= static_cast<int64_t>(HtmlClass::Heading1) &&
         htmlClass <= static_cast<int64_t>(HtmlClass::Heading6) && !inTable_ && !paragraph.isTable() &&
         quoteIndent > 0 && depth > 0 && paragraph.leftIndent == quoteIndent * depth &&
         paragraph.paraWord3 == kHtmlListNone;
}

bool SteHTMLExportFilter::blockInQuotation(int64_t htmlClass, const SteParagraphRecord& paragraph) const {
  return preInQuotation(htmlClass, paragraph) || headingInQuotation(htmlClass, paragraph);
}

bool SteHTMLExportFilter::quotationGoesOnAt(int64_t offset) {
  SteDocument& doc = document();
  if (offset >= ste_GetTextLength(doc)) return false;
  const int64_t htmlClass = classOf(ste_StyleAtOffset(doc, offset), offset);
  return htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) ||
         blockInQuotation(htmlClass, ste_ParagraphFormatAtOffset(doc, offset));
}

int64_t SteHTMLExportFilter::quotationDepth(const SteParagraphRecord& paragraph, int64_t htmlClass) const {
  const int64_t quoteIndent = classIndents_[static_cast<size_t>(HtmlClass::Blockquote)];
  const bool inQuotation =
      htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) || blockInQuotation(htmlClass, paragraph);
  if (!inQuotation) return 0;
  if (quoteIndent <= 0 || inTable_ || paragraph.isTable()) return 1;
  return std::max<int64_t>(html_QuotationDepth(paragraph.paraValue4), 1);
}

void SteHTMLExportFilter::settleInnerQuotations(int64_t inner) {
  // A quotation is a block, which no character tag or link may hold open across.
  if (inner != innerQuotations_ && (!openTags_.empty() || sourceLinkOpen_)) {
    closeTagsFrom(0);
    reopenTags_ = true;
  }
  for (; innerQuotations_ > inner; --innerQuotations_) tag(HtmlStyleTag::Blockquote, true);
  for (; innerQuotations_ < inner; ++innerQuotations_) tag(HtmlStyleTag::Blockquote);
  innerQuotationLists_.resize(static_cast<size_t>(innerQuotations_), openLists_.size());
}

bool SteHTMLExportFilter::definitionsStayInQuotation(int64_t offset) {
  SteDocument& doc = document();
  const int64_t length = ste_GetTextLength(doc);
  while (offset < length) {
    const SteParagraphRecord& paragraph = ste_ParagraphFormatAtOffset(doc, offset);
    if (paragraph.paraWord3 == kHtmlListNone) return true;
    if (classOf(ste_StyleAtOffset(doc, offset), offset) != static_cast<int64_t>(HtmlClass::Blockquote)) return false;
    for (std::string_view rest = ste_TextPointer(doc, offset); !rest.empty(); rest = ste_TextPointer(doc, offset)) {
      const size_t end = rest.find(static_cast<char>(kCr));
      offset += static_cast<int64_t>(end == std::string_view::npos ? rest.size() : end + 1);
      if (end != std::string_view::npos) break;
    }
  }
  return true;
}

bool SteHTMLExportFilter::listInQuotation(const SteParagraphRecord& paragraph, int64_t htmlClass, int64_t offset) {
  if (htmlClass != static_cast<int64_t>(HtmlClass::Blockquote) || paragraph.paraWord3 == kHtmlListNone) return false;
  const int64_t own = classIndents_[static_cast<size_t>(HtmlClass::Blockquote)] * quotationDepth(paragraph, htmlClass);
  if (own > 0 && paragraph.leftIndent == own && paragraph.paraWord4 > 0) return false;
  // A definition list in no other list: one whose first term stands at the quotation's indent begins inside the
  // quotation, and its later terms and definitions stand in the list that the open quotation holds.
  // A block of another kind among its definitions ends the quotation around it, so such a list stays as it was.
  if (const int64_t definitions = html_DefinitionDepth(paragraph.paraValue4);
      paragraph.paraWord3 == kHtmlListDefinitions && paragraph.paraWord4 == 0 && definitions > 0) {
    if (previousClass_ == htmlClass) return openLists_.size() > listsAtQuotation_;
    return definitions == 1 && (paragraph.paraValue4 & kHtmlDefinitionTerm) != 0 && own > 0 &&
           paragraph.leftIndent == own && definitionsStayInQuotation(offset);
  }
  // Every list that holds it is inside the quotation, none around it.
  const int64_t level = listPlace(paragraph, htmlClass).level;
  return level > 0 && level == paragraph.paraWord4;
}

void SteHTMLExportFilter::closeClass(int64_t htmlClass, bool keepQuotation) {
  if (htmlClass <= 0 || htmlClass > 14) return;
  // The lists and quotations inside the outermost quotation end before it, and an aligned line in them.
  const auto endInside = [&] {
    const auto closeListsTo = [&](size_t count) {
      if (openLists_.size() <= count) return;
      if (blockLookOpen()) {
        closeAlignment();
        alignment_ = kAlignLeft;
        fill_ = 0;
      }
      closeLists(static_cast<int64_t>(count));
      quotationClosedLists_ = true;
    };
    // A quotation opened inside an item of those lists closes before them, from the inside out, each after the
    // lists opened inside it.
    while (innerQuotations_ > 0) {
      closeListsTo(std::max(innerQuotationLists_[static_cast<size_t>(innerQuotations_ - 1)], listsAtQuotation_));
      settleInnerQuotations(innerQuotations_ - 1);
    }
    closeListsTo(listsAtQuotation_);
  };
  const bool quotation = htmlClass == static_cast<int64_t>(HtmlClass::Blockquote);
  if (quotation) endInside();
  if (htmlClass == 1 && preOpen_) {
    preOpen_ = false;
    tag(kClassTags[htmlClass - 1], true);
  } else if (htmlClass != 1) {
    tag(kClassTags[htmlClass - 1], true);
  }
  // A preformatted block's own tag closes inside the quotations held open around it.
  if (quotationHeld_ && !keepQuotation) {
    if (!quotation) endInside();
    quotationHeld_ = false;
    tag(HtmlStyleTag::Blockquote, true);
  }
}

void SteHTMLExportFilter::openClass(int64_t htmlClass) {
  classInCell_ = false;
  if (htmlClass <= 0 || htmlClass > 14) return;
  // The quotation held open around a preformatted block goes on after it.
  if (htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) && std::exchange(quotationHeld_, false)) return;
  if (htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) ||
      (htmlClass == static_cast<int64_t>(HtmlClass::PreTag) && !quotationHeld_))
    listsAtQuotation_ = openLists_.size();
  if (htmlClass == 1) {
    if (preOpen_) return;
    // In a list's item at the quotation's indent, the block is the item's own unless the quotation's words hold it.
    const SteParagraphRecord& paragraph = *runParagraph_;
    const bool itemsOwn =
        paragraph.paraWord3 != kHtmlListNone && paragraph.leftIndent == paragraph.paraWord4 * kHtmlIndentStep;
    if (!quotationHeld_ && !itemsOwn && preInQuotation(htmlClass, paragraph)) {
      tag(HtmlStyleTag::Blockquote);
      quotationHeld_ = true;
      // The quotations inside it hold the block too.
      settleInnerQuotations(quotationDepth(paragraph, htmlClass) - 1);
    }
    preOpen_ = true;
  }
  // So is a heading in a quotation.
  if (!quotationHeld_ && headingInQuotation(htmlClass, *runParagraph_)) {
    listsAtQuotation_ = openLists_.size();
    tag(HtmlStyleTag::Blockquote);
    quotationHeld_ = true;
    settleInnerQuotations(quotationDepth(*runParagraph_, htmlClass) - 1);
  }
  tag(kClassTags[htmlClass - 1]);
  classInCell_ = inTable_;
}

void SteHTMLExportFilter::closeTagsFrom(size_t index) {
  // A link is the innermost tag of the text: it closes before the character tags that hold it.
  if (index == 0 && sourceLinkOpen_) {
    tag(HtmlLinkTag::A, true);
    sourceLinkOpen_ = false;
  }
  while (openTags_.size() > index) {
    if (openTags_.back() == HtmlStyleTag::Font) fontOpen_ = false;
    if (openTags_.back() == kHighlightTag) {
      PutString(fmt::format("</{}>", kSpanTag));
    } else {
      tag(openTags_.back(), true);
    }
    openTags_.pop_back();
  }
}

void SteHTMLExportFilter::closeCharacterTags(const SteStyleRecord& style, int64_t htmlClass) {
  const bool classChanged = htmlClass != previousClass_;
  const SteStyleRecord& classNow = classStyle(htmlClass);
  const auto stays = [&](HtmlStyleTag open) {
    if (classChanged) return false;
    if (open == HtmlStyleTag::Font) return style == previousRunStyle_;
    if (open == kHighlightTag) return highlighted(style) && style.backColor == previousRunStyle_.backColor;
    for (const AttributeTag& a : kAttributeTags) {
      if (a.tag == open) return style.attributes[a.attribute] != 0 && classNow.attributes[a.attribute] == 0;
    }
    return true;
  };
  // Closing the outermost tag that ends closes those inside it too; the next run opens again those that go on.
  const auto ends = std::find_if_not(openTags_.begin(), openTags_.end(), stays);
  if (ends != openTags_.end()) closeTagsFrom(static_cast<size_t>(ends - openTags_.begin()));
  if (classChanged) {
    const bool preWasOpen = preOpen_;
    // A quotation goes on around a preformatted block in it, and after the block when its words go on.
    const bool intoPre =
        previousClass_ == static_cast<int64_t>(HtmlClass::Blockquote) && blockInQuotation(htmlClass, *runParagraph_);
    if (intoPre) {
      quotationHeld_ = true;
      previousClass_ = 0;
    } else {
      // A division inside the quotation ends before it.
      if (divisionInQuotation_ && previousClass_ == static_cast<int64_t>(HtmlClass::Blockquote)) {
        closeAlignment();
        alignment_ = kAlignLeft;
        fill_ = 0;
      }
      closeClass(previousClass_, quotationHeld_ && (htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) ||
                                                    blockInQuotation(htmlClass, *runParagraph_)));
    }
    // A reader takes the lines after a quotation for left-aligned ones: the alignment open around the quotation ends
    // with it, and a line after it that keeps that alignment says it again.
    if (previousClass_ == static_cast<int64_t>(HtmlClass::Blockquote) && !inTable_ && blockLookOpen()) {
      closeAlignment();
      alignment_ = kAlignLeft;
      fill_ = 0;
    }
    blockClosedInCell_ = inTable_ && ((previousClass_ >= static_cast<int64_t>(HtmlClass::Heading1) &&
                                       previousClass_ <= static_cast<int64_t>(HtmlClass::Heading6)) ||
                                      previousClass_ == static_cast<int64_t>(HtmlClass::Blockquote) ||
                                      (previousClass_ == static_cast<int64_t>(HtmlClass::PreTag) && preWasOpen));
  }
}

void SteHTMLExportFilter::openCharacterTags(const SteStyleRecord& style, int64_t htmlClass) {
  const bool classChanged = htmlClass != previousClass_;
  // A quotation ends a paragraph open around it, where a division holds it: the lines it shares the alignment with
  // go on in one.
  if (classChanged && htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) && !inTable_ && !alignedByDivision_) {
    if (blockLookOpen()) {
      closeAlignment();
      PutString(divisionOpening(alignment_, fill_));
      PutByte(kCr);
      alignedByDivision_ = true;
    }
  }
  if (classChanged) openClass(htmlClass);
  if (const int64_t depth = quotationDepth(*runParagraph_, htmlClass); depth > 0) settleInnerQuotations(depth - 1);
  const SteStyleRecord& reference = classStyle(htmlClass);
  SteDocument& doc = document();
  // Against the engine's default style, which no reader knows, the font of the document's first entry is written too
  // when it has a name: rich text puts its default font there, which its words then name no more.
  const bool againstDefault =
      styleIds_[0] == 0 && (htmlClass <= 0 || static_cast<size_t>(htmlClass) >= styleIds_.size() ||
                            styleIds_[static_cast<size_t>(htmlClass)] == 0);
  const bool faceDiffers = style.fontInUse() != reference.fontInUse() ||
                           (againstDefault && !ste_FontNameText(ste_FontOfStyle(doc, style).name).empty());
  if (!fontOpen_ &&
      (faceDiffers || style.pointSize != reference.pointSize || !(style.textColor == reference.textColor))) {
    const SteFontRecord& font = ste_FontOfStyle(doc, style);
    if (faceDiffers) {
      std::string face(ste_FontNameText(font.alternateName).empty() ? ste_FontNameText(font.name)
                                                                    : ste_FontNameText(font.alternateName));
      AddExportItem(kItemFontName, 0, 0, face, true);
      const std::string mapped = MapExportFontName(face);
      if (!mapped.empty()) face += ", " + mapped;
      if (!face.empty()) attribute("face", face);
    }
    if (style.pointSize != reference.pointSize) {
      const int64_t points = style.pointSize >> 16;
      const int16_t size = nearestSize(points);
      if (kHtmlSizeTable[size - 1] != points) AddExportItem(kItemOddSize, points, 0, {}, true);
      attribute("size", std::to_string(size), true);
    }
    if (!(style.textColor == reference.textColor)) colorAttribute("color", style.textColor);
    if (!pending_.empty()) {
      tag(HtmlStyleTag::Font);
      openTags_.push_back(HtmlStyleTag::Font);
      fontOpen_ = true;
    }
  }
  if (highlighted(style) && !(style.backColor == reference.backColor) &&
      std::find(openTags_.begin(), openTags_.end(), kHighlightTag) == openTags_.end()) {
    const SteColor& c = style.backColor;
    PutString(fmt::format("<{} style=\"background-color: #{:02X}{:02X}{:02X}\">", kSpanTag, c.red >> 8, c.green >> 8,
                          c.blue >> 8));
    openTags_.push_back(kHighlightTag);
  }
  for (const AttributeTag& a : kAttributeTags) {
    // A header cell, whose words are all bold, is bold of itself: a bold tag in it would say so twice.
    if (a.attribute == kAttrBold && inTable_ && cellTag_ == HtmlTableTag::Th) continue;
    const bool is = style.attributes[a.attribute] != 0 && reference.attributes[a.attribute] == 0;
    if (is && std::find(openTags_.begin(), openTags_.end(), a.tag) == openTags_.end()) {
      tag(a.tag);
      openTags_.push_back(a.tag);
    }
  }
}

bool SteHTMLExportFilter::endsEmptyLine(int64_t offset) {
  if (offset <= 0) return true;
  const std::string_view before = ste_TextPointer(document(), offset - 1);
  return !before.empty() && (before.front() == kCr || before.front() == kLf);
}

int64_t SteHTMLExportFilter::quotationDepthAt(int64_t offset) {
  SteDocument& doc = document();
  if (offset >= ste_GetTextLength(doc)) return 0;
  return quotationDepth(ste_ParagraphFormatAtOffset(doc, offset), classOf(ste_StyleAtOffset(doc, offset), offset));
}

bool SteHTMLExportFilter::tableAt(int64_t offset) {
  SteDocument& doc = document();
  return offset < ste_GetTextLength(doc) && ste_ParagraphFormatAtOffset(doc, offset).isTable();
}

bool SteHTMLExportFilter::ruleAt(int64_t offset) {
  SteDocument& doc = document();
  return offset < ste_GetTextLength(doc) && ste_StyleAtOffset(doc, offset).attributes[kAttrNotDrawn] != 0;
}

bool SteHTMLExportFilter::inQuotationAt(int64_t offset) {
  SteDocument& doc = document();
  return offset < ste_GetTextLength(doc) &&
         classOf(ste_StyleAtOffset(doc, offset), offset) == static_cast<int64_t>(HtmlClass::Blockquote);
}

bool SteHTMLExportFilter::headingAt(int64_t offset) {
  SteDocument& doc = document();
  if (offset >= ste_GetTextLength(doc)) return false;
  const int64_t htmlClass = classOf(ste_StyleAtOffset(doc, offset), offset);
  return htmlClass >= static_cast<int64_t>(HtmlClass::Heading1) &&
         htmlClass <= static_cast<int64_t>(HtmlClass::Heading6);
}

bool SteHTMLExportFilter::itemAt(int64_t offset) {
  SteDocument& doc = document();
  return offset < ste_GetTextLength(doc) &&
         (ste_ParagraphFormatAtOffset(doc, offset).formatFlags & kParagraphMarkWidth) != 0;
}

bool SteHTMLExportFilter::emptyItemAt(int64_t offset) {
  SteDocument& doc = document();
  if (offset >= ste_GetTextLength(doc)) return false;
  const std::string_view at = ste_TextPointer(doc, offset);
  if (at.empty() || at.front() != kCr) return false;
  const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(doc, offset);
  if ((format.formatFlags & kParagraphMarkWidth) == 0 || format.isTable()) return false;
  const int16_t kind = listPlace(format, classOf(ste_StyleAtOffset(doc, offset), offset)).kind;
  return kind != kHtmlListNone && kind != kHtmlListDefinitions;
}

bool SteHTMLExportFilter::preformattedAt(int64_t offset) {
  SteDocument& doc = document();
  return offset < ste_GetTextLength(doc) &&
         ste_StyleAtOffset(doc, offset).auxValue15 == static_cast<int64_t>(HtmlClass::PreTag);
}

void SteHTMLExportFilter::closeLists(int64_t toLevel) {
  // The line end goes after the tag: before it, after an item's text, it would read as a blank ending the item.
  while (static_cast<int64_t>(openLists_.size()) > toLevel) {
    tag(listTag(openLists_.back()), true, true);
    openLists_.pop_back();
  }
}

SteHTMLExportFilter::ListPlace SteHTMLExportFilter::listPlace(const SteParagraphRecord& paragraph,
                                                              int64_t htmlClass) const {
  // The indent that a class such as a quotation gives its paragraphs is its tag's, which a reader indents for: only
  // what lies beyond it is a list's.
  const int64_t quoteIndent = classIndents_[static_cast<size_t>(HtmlClass::Blockquote)];
  const int64_t depth = quotationDepth(paragraph, htmlClass);
  const int64_t own = depth > 0 ? quoteIndent * depth
                      : htmlClass > 0 && static_cast<size_t>(htmlClass) < classIndents_.size()
                          ? classIndents_[static_cast<size_t>(htmlClass)]
                          : 0;
  const int64_t indent = paragraph.leftIndent >= own ? paragraph.leftIndent - own : paragraph.leftIndent;
  ListPlace place{paragraph.paraWord3, indent / kHtmlIndentStep, false, 0};
  // A reader gives a quotation inside a list's item the quotation's indent in place of the item's, and keeps the
  // list's kind and level: it stands in the list at that level, which its indent no longer tells.
  if (own > 0 && paragraph.leftIndent == own && paragraph.paraWord4 > 0 && place.kind != kHtmlListNone &&
      place.kind != kHtmlListDefinitions) {
    place.level = paragraph.paraWord4;
  }
  // A list inside such a quotation stands a step in from the quotation, whose indent stood for the item's: its level
  // counts the lists around the quotation too.
  if (depth > 0 && paragraph.paraWord4 > place.level && place.level > 0 && place.kind != kHtmlListNone &&
      place.kind != kHtmlListDefinitions) {
    place.level = paragraph.paraWord4;
  }
  // A paragraph indented without a list, as a script or a word processor indents one, is a definition a level, each
  // in the one before, which a reader indents a step each.
  place.indentOnly = place.kind == kHtmlListNone && place.level > 0;
  if (place.indentOnly) place.kind = kHtmlListDefinitions;
  // A definition list's terms stand at its indent and their definitions one step in, as the import places them;
  // a term at the margin is in the list too. One in a list's item begins at the item's indent, a level in from it.
  const int64_t itemLevel = paragraph.paraWord3 == kHtmlListDefinitions
                                ? std::clamp<int64_t>(paragraph.paraWord4, 0, std::max<int64_t>(place.level, 0))
                                : 0;
  place.term = !place.indentOnly && (place.level - itemLevel) % 2 == 0;
  if (const int64_t definitions = html_DefinitionDepth(paragraph.paraValue4);
      paragraph.paraWord3 == kHtmlListDefinitions && definitions > 0) {
    // A page's definition list says how deep each of its terms and definitions stands.
    place.term = (paragraph.paraValue4 & kHtmlDefinitionTerm) != 0;
    place.level = itemLevel + definitions;
  } else if (place.kind == kHtmlListDefinitions && !place.indentOnly) {
    place.level = itemLevel + std::max<int64_t>((place.level - itemLevel + 1) / 2, 1);
  }
  if (place.kind == kHtmlListNone) place.level = 0;
  place.keptLists = std::min(place.level, static_cast<int64_t>(openLists_.size()));
  // An item of another kind of list at the same level begins a list of its own.
  const bool item = (paragraph.formatFlags & kParagraphMarkWidth) != 0;
  if ((item || place.kind == kHtmlListDefinitions) && place.level > 0 && place.keptLists == place.level &&
      openLists_[static_cast<size_t>(place.level - 1)] != place.kind) {
    place.keptLists = place.level - 1;
  }
  // So does the first item of an ordered list that follows another at its level, as two lists in one item stand.
  if (item && place.kind == kHtmlListOrdered && (paragraph.paraValue4 & kHtmlListBegins) != 0 && place.level > 0 &&
      place.keptLists == place.level) {
    place.keptLists = place.level - 1;
  }
  return place;
}

// Lists that a blank line ends close at it, so that the line ends after it are written outside them; the
// character tags and an alignment inside the last item close first, as before any block.
void SteHTMLExportFilter::closeListsHere() {
  if (!openTags_.empty() || sourceLinkOpen_) {
    closeTagsFrom(0);
    reopenTags_ = true;
  }
  if (blockLookOpen()) {
    closeAlignment();
    alignment_ = kAlignLeft;
    fill_ = 0;
  }
  closeLists(0);
}

// The tag of a division that aligns or fills the lines in it.
std::string SteHTMLExportFilter::divisionOpening(int16_t alignment, int64_t fill) {
  std::string opening = fmt::format("<{}", kDivisionTag);
  if (const char* align = alignWord(alignment)) opening += fmt::format(" align=\"{}\"", align);
  if (fill != 0) opening += fmt::format(" style=\"background-color: {}\"", pageColor(fill));
  return opening + ">";
}

bool SteHTMLExportFilter::blockLookOpen() const { return alignWord(alignment_) != nullptr || fill_ != 0; }

// Whether the paragraph at the offset opens or ends a division of its own look, outside lists, quotations and tables,
// whose tag ends the line before it.
bool SteHTMLExportFilter::divisionTagEndsLineAt(int64_t offset, int64_t htmlClass) {
  if (!openLists_.empty() || inTable_ || offset >= ste_GetTextLength(document()) ||
      htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) || divisionInQuotation_)
    return false;
  const auto& next = ste_ParagraphFormatAtOffset(document(), offset);
  const int64_t nextClass = classOf(ste_StyleAtOffset(document(), offset), offset);
  if (next.isTable() || nextClass == static_cast<int64_t>(HtmlClass::Blockquote) ||
      nextClass == static_cast<int64_t>(HtmlClass::PreTag) || listPlace(next, nextClass).level > 0)
    return false;
  if (next.alignment == alignment_ && fillOf(next) == fill_) return false;
  return (blockLookOpen() && alignedByDivision_) || alignWord(next.alignment) != nullptr || fillOf(next) != 0;
}

// A blank line of another fill than the lines before stands outside their division, or in one of its own, as the lines
// after it may be.
void SteHTMLExportFilter::settleFillOfBlankLine(int64_t blankLine, int64_t htmlClass) {
  const auto& blankFormat = ste_ParagraphFormatAtOffset(document(), blankLine);
  const int64_t blankFill = fillOf(blankFormat);
  const bool quoted = divisionInQuotation_ || htmlClass == static_cast<int64_t>(HtmlClass::Blockquote);
  if (blankFill == fill_ || !openLists_.empty() || inTable_ || (fill_ != 0 && !alignedByDivision_) ||
      (blankFill != 0 && quoted))
    return;
  if (!openTags_.empty() || sourceLinkOpen_) {
    closeTagsFrom(0);
    reopenTags_ = true;
  }
  if (blockLookOpen()) closeAlignment();
  alignment_ = blankFill != 0 ? blankFormat.alignment : int16_t{kAlignLeft};
  fill_ = blankFill;
  if (blankFill != 0) {
    PutString(divisionOpening(alignment_, fill_));
    PutByte(kCr);
    alignedByDivision_ = true;
  }
}

void SteHTMLExportFilter::closeAlignment() {
  divisionInQuotation_ = false;
  if (alignedByDivision_) {
    PutString(fmt::format("</{}>", kDivisionTag));
    PutByte(kCr);
  } else {
    tag(HtmlStructureTag::P, true, true);
  }
  alignedByDivision_ = false;
}

void SteHTMLExportFilter::paragraphStart(const SteParagraphRecord& paragraph, int64_t htmlClass) {
  const bool itemBreak = std::exchange(itemBreakPending_, false);
  // Where the quotation goes on around the paragraph with another quotation inside it than the lines before, as
  // where a reply's level ends, the lines before end first: their preformatted block and their alignment, which
  // stand in the quotation that holds them.
  const int64_t depth = quotationDepth(paragraph, htmlClass);
  const bool quotationOpen = previousClass_ == static_cast<int64_t>(HtmlClass::Blockquote) || quotationHeld_;
  // A quotation that opens or closes here ends the line before it, as a block's tag does.
  const bool quotationChanges = quotationOpen && depth > 0 && depth - 1 != innerQuotations_;
  if (quotationChanges) {
    if (!openTags_.empty() || sourceLinkOpen_) {
      closeTagsFrom(0);
      reopenTags_ = true;
    }
    if (preOpen_ && previousClass_ == static_cast<int64_t>(HtmlClass::PreTag)) {
      closeClass(previousClass_, true);
      previousClass_ = 0;
    }
    if (blockLookOpen()) {
      closeAlignment();
      alignment_ = kAlignLeft;
      fill_ = 0;
    }
    // Quotations that close here close from the inside out, each after the lists opened inside it: a list in a
    // quotation in an item ends before that quotation does, and the item's list goes on.
    while (innerQuotations_ > std::max<int64_t>(depth - 1, 0)) {
      const size_t around = innerQuotationLists_[static_cast<size_t>(innerQuotations_ - 1)];
      if (openLists_.size() > around) {
        closeLists(static_cast<int64_t>(around));
        quotationClosedLists_ = true;
      }
      settleInnerQuotations(innerQuotations_ - 1);
    }
    settleInnerQuotations(depth - 1);
  }
  // A line of a preformatted block goes on in the block, whose line end is written as it stands: a list mark or a
  // paragraph there would be a block inside it, and each line an item of its own.
  if (preOpen_ && htmlClass == static_cast<int64_t>(HtmlClass::PreTag)) return;
  const int64_t definitionLevel = std::exchange(definitionLevel_, 0);
  const ListPlace place = listPlace(paragraph, htmlClass);
  const int16_t kind = place.kind;
  const int64_t level = place.level;
  const bool term = place.term;
  // Lists, items and alignment are blocks, which no character tag may hold open across: those open close before
  // them and open again with the text after them.
  const bool blocks = static_cast<int64_t>(openLists_.size()) != place.keptLists ||
                      static_cast<int64_t>(openLists_.size()) < level || paragraph.alignment != alignment_ ||
                      (level == 0 ? fillOf(paragraph) : 0) != fill_ || level > 0;
  if (blocks && (!openTags_.empty() || sourceLinkOpen_)) {
    closeTagsFrom(0);
    reopenTags_ = true;
  }
  // An aligned paragraph is a block inside the lists open around it, so it ends before a list opens or closes; a
  // reader would otherwise end it at the list's tag and take its late closing tag for an empty paragraph.
  const bool listsChange =
      static_cast<int64_t>(openLists_.size()) != place.keptLists || static_cast<int64_t>(openLists_.size()) < level;
  if (listsChange && blockLookOpen()) {
    closeAlignment();
    alignment_ = kAlignLeft;
    fill_ = 0;
  }
  listsClosed_ =
      static_cast<int64_t>(openLists_.size()) > place.keptLists || std::exchange(quotationClosedLists_, false);
  closeLists(place.keptLists);
  const bool openedHere = static_cast<int64_t>(openLists_.size()) < level;
  while (static_cast<int64_t>(openLists_.size()) < level) {
    // An ordered list whose first item begins at another number than 1 says where it begins.
    if (static_cast<int64_t>(openLists_.size()) + 1 == level && kind == kHtmlListOrdered &&
        (paragraph.formatFlags & kParagraphMarkWidth) != 0) {
      // A reversed list counts down, from the start it was given or else from its number of items.
      const bool reversed = (paragraph.paraValue4 & kHtmlListReversed) != 0;
      if (reversed) attribute("reversed", "reversed");
      if (paragraph.paraWord5 != 0 || (reversed && (paragraph.paraValue4 & kHtmlNumberGiven) != 0))
        attribute("start", std::to_string(paragraph.paraWord5 + 1), true);
    }
    if (static_cast<int64_t>(openLists_.size()) + 1 == level && kind == kHtmlListOrdered &&
        (paragraph.formatFlags & kParagraphMarkWidth) != 0 && (paragraph.paraValue4 & kHtmlNumberStyle) > 0 &&
        (paragraph.paraValue4 & kHtmlNumberStyle) < 128) {
      attribute("type", std::string(1, static_cast<char>(paragraph.paraValue4 & kHtmlNumberStyle)));
    }
    tag(listTag(kind), false, true);
    openLists_.push_back(kind);
    // A level that only holds the next is a definition holding it.
    if (place.indentOnly && static_cast<int64_t>(openLists_.size()) < level) tag(HtmlStyleTag::Dd);
  }
  const bool afterLineBreak = std::exchange(afterLineBreak_, false);
  // A list's lines keep no fill of their own: a division between a list's tag and its items' would cross them.
  const int64_t fill = level == 0 && openLists_.empty() ? fillOf(paragraph) : 0;
  const bool alignmentChanges = paragraph.alignment != alignment_ || fill != fill_;
  if (alignmentChanges) {
    if (blockLookOpen()) closeAlignment();
    if (const char* align = alignWord(paragraph.alignment); align || fill != 0) {
      // After a single line end a paragraph would read as a blank line before the aligned lines, where a
      // division aligns them with none; and a list's item or a quotation ends a paragraph open before it, where a
      // division holds them.
      // A fill is a division's, whose lines and the empty lines between them it fills.
      alignedByDivision_ = afterLineBreak || !openLists_.empty() ||
                           htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) || fill != 0;
      if (alignedByDivision_) {
        // An aligned line of a quotation is aligned inside it: a quotation whose first line is aligned opens before
        // the division, and the division ends before the quotation does, as its later lines or a block in it may be
        // aligned otherwise.
        if (htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) && !inTable_ && openLists_.empty()) {
          if (previousClass_ != htmlClass && !quotationHeld_) {
            tag(HtmlStyleTag::Blockquote);
            quotationHeld_ = true;
          }
          settleInnerQuotations(quotationDepth(paragraph, htmlClass) - 1);
          divisionInQuotation_ = true;
        }
        PutString(divisionOpening(paragraph.alignment, fill));
        PutByte(kCr);
      } else {
        attribute("align", align);
        tag(HtmlStructureTag::P, false, true);
      }
    }
    alignment_ = paragraph.alignment;
    fill_ = fill;
  }
  if (!openLists_.empty()) {
    // After text, a line end before the mark would read as a blank at the item's end.
    if (kind == kHtmlListDefinitions) {
      // A preformatted block under words of a definition goes on in it, on a line of its own that its tag begins: a
      // definition of its own there would read as a blank line before the block.
      // So does a quotation under words of a definition, as a glossary quotes a source after its words.
      const bool preInDefinition = itemBreak && !term &&
                                   (htmlClass == static_cast<int64_t>(HtmlClass::PreTag) ||
                                    (htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) &&
                                     previousClass_ != htmlClass && !quotationHeld_)) &&
                                   definitionLevel == level && place.keptLists == level;
      // So does a quotation in a definition, a quotation inside it too: a definition of its own there would stand
      // inside the quotation, whose lines end with line breaks, or with the tag of a quotation inside it.
      const bool quotationGoesOn = !term && previousClass_ == static_cast<int64_t>(HtmlClass::Blockquote) &&
                                   htmlClass == previousClass_ && definitionLevel == level && place.keptLists == level;
      if (!term && runStart_ == blankBeforeQuotation_ && definitionLevel == level && place.keptLists == level) {
        // The empty line above a quotation under the words is the paragraph tag written at their end: the
        // quotation goes on in the definition after it.
        itemBreakPending_ = true;
      } else if (quotationGoesOn) {
        if (itemBreak && !quotationChanges) tag(HtmlStructureTag::Br, false, true);
      } else if (!preInDefinition) {
        if (!itemBreak) PutByte(kCr);
        tag(term ? HtmlStyleTag::Dt : HtmlStyleTag::Dd);
        if (!term && std::exchange(blankOpensDefinition_, false)) tag(HtmlStructureTag::P, false, true);
      }
      blankOpensDefinition_ = false;
      definitionLevel_ = term ? 0 : level;
    } else if ((paragraph.formatFlags & kParagraphMarkWidth) != 0) {
      if (!itemBreak) PutByte(kCr);
      // An item after the first that keeps a number of its own says it; the first one's is its list's start.
      if (kind == kHtmlListOrdered && !openedHere &&
          (paragraph.paraWord5 != 0 || (paragraph.paraValue4 & kHtmlNumberGiven) != 0))
        attribute("value", std::to_string(paragraph.paraWord5 + 1), true);
      tag(HtmlStructureTag::Li);
    } else if (itemBreak && !paragraph.isTable() && !quotationChanges && !ruleAt(runStart_) &&
               !(htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) && htmlClass != previousClass_) &&
               htmlClass != static_cast<int64_t>(HtmlClass::PreTag) && !listsClosed_ && !alignmentChanges) {
      // A line of an item after its first, under the line before, is the item's: a line break, which a paragraph
      // would read as a blank line before. A table, a quotation or a preformatted block begins a line of its own, as
      // the words after a list inside the item do, and an aligned block's tags end the line before it. Straight after
      // a preformatted block or a table, which ended their line, the line is the space after them: a paragraph's.
      tag(blockEndedLine_ ? HtmlStructureTag::P : HtmlStructureTag::Br, false, true);
    }
  }
}

namespace {}  // namespace

void SteHTMLExportFilter::openRow(const SteParagraphRecord& paragraph) {
  // A row keeps its colour, or its table's, under the cells that give none.
  if (const int64_t shading = paragraph.tableBlock[kTableShading]; shading != 0)
    attribute("bgcolor", pageColor(shading));
  tag(HtmlTableTag::Tr);
}

void SteHTMLExportFilter::openCell(const SteParagraphRecord& paragraph, int64_t firstOffset) {
  const int64_t index = std::min<int64_t>(cellIndex_, kMaxTabs - 1);
  const SteTabRecord& cell = paragraph.tabs[index];
  // A cell that gives no alignment of its own is drawn with its row's, which on the page only places the table.
  const int64_t kind = cell.tabKind & 0xFF;
  const int64_t alignment = kind != 0                                  ? kind - 1
                            : paragraph.alignment == kAlignForcedRight ? int64_t{kAlignRight}
                                                                       : paragraph.alignment;
  if (const char* align = alignWord(alignment)) attribute("align", align);
  const int64_t span = (cell.tabKind >> 24) & 0xFF;
  if (span >= 2) attribute("colspan", std::to_string(span), true);
  if (cell.tabRef != 0) {
    attribute("bgcolor", pageColor(cell.tabRef));
  }
  if (const int64_t width = ste_CellAskedWidth(cell); width != 0) attribute("width", std::to_string(width), true);
  cellTag_ = headerCellAt(firstOffset) ? HtmlTableTag::Th : HtmlTableTag::Td;
  tag(cellTag_);
  cellTextWritten_ = false;
}

// A cell is a header by its own text, the tab before it belonging to the cell that it ends: a header when the text is
// bold throughout, as a header cell makes it. A cell that only begins with a bold word is a plain cell with that word
// bold, which as a header would be read back bold and centred throughout; an empty cell goes by its separator's face.
// The width of a space of the face at the size, as the text is drawn; the last one measured is kept.
double SteHTMLExportFilter::spaceWidth(std::string_view face, double points) {
  if (face != spaceFace_ || points != spacePoints_) {
    spaceFace_ = std::string(face);
    spacePoints_ = points;
    std::optional<PlatformFont> font = PlatformFont::named(face, points);
    if (!font) font = PlatformFont::any(points);
    const std::optional<double> advance = font ? font->advance(' ') : std::nullopt;
    spaceWidth_ = advance && *advance > 0 ? *advance : kHtmlSpaceWidth;
  }
  return spaceWidth_;
}

bool SteHTMLExportFilter::headerCellAt(int64_t firstOffset) {
  SteDocument& doc = document();
  const int64_t length = ste_GetTextLength(doc);
  if (firstOffset >= length) return runStyle_->attributes[kAttrBold] != 0;
  bool visible = false;
  for (int64_t at = firstOffset; at < length; ++at) {
    const auto byte = static_cast<uint8_t>(ste_ByteAt(doc, at));
    if (byte == kTab || byte == kCr) break;
    if (byte <= ' ') continue;
    if (ste_StyleAtOffset(doc, at).attributes[kAttrBold] == 0) return false;
    visible = true;
  }
  return visible || ste_StyleAtOffset(doc, firstOffset).attributes[kAttrBold] != 0;
}

void SteHTMLExportFilter::closeCell() {
  // Character tags stay inside their cell, so that the cells nest as a reader expects. An empty cell opened none of
  // the tags that wait to be opened again, and passes them on to the next.
  // A header cell's bold, which it left unsaid, is said again in the next cell where the words go on bold.
  reopenTags_ = reopenTags_ || !openTags_.empty() || cellTag_ == HtmlTableTag::Th;
  closeTagsFrom(0);
  // A class's tag that the cell opened closes in it too, as a block in a cell does; one open around the table goes on.
  if (std::exchange(classInCell_, false)) {
    closeClass(previousClass_);
    previousClass_ = 0;
  }
  tag(cellTag_, true);
}

void SteHTMLExportFilter::openTable(const SteParagraphRecord& paragraph) {
  // A table is a block, which no character tag of the text before it may hold open across, nor a preformatted block,
  // whose closing tag ends its last line as the table does: a cell that goes on in the block opens it again, as a
  // class that begins in a cell.
  if (!openTags_.empty() || sourceLinkOpen_) {
    closeTagsFrom(0);
    reopenTags_ = true;
  }
  if (previousClass_ == static_cast<int64_t>(HtmlClass::PreTag)) {
    closeClass(previousClass_);
    previousClass_ = 0;
  }
  int64_t flags = paragraph.tableBlock[kTableBorderFlags];
  for (int c = 0; c < std::min<int>(paragraph.tabCount, kMaxTabs); ++c) flags |= paragraph.tabs[c].tabLeader;
  int64_t width = 0;
  for (const int shift : {16, 24, 0, 8}) {
    width = (flags >> shift) & 0x7;
    if (width != 0) break;
  }
  if (width > 2) width -= 2;
  attribute("border", std::to_string(width), true);
  if (paragraph.alignment == kAlignCentre || paragraph.alignment == kAlignRight) {
    attribute("align", paragraph.alignment == kAlignCentre ? "center" : "right");
  }
  tag(HtmlTableTag::Table, false, true);
  openRow(paragraph);
  inTable_ = true;
  tableId_ = paragraph.tableBlock[kTableId];
  cellIndex_ = 0;
  openCell(paragraph, runStart_);
}

void SteHTMLExportFilter::openSourceLink() {
  if (!linkSourceStart_ || sourceLinkOpen_) return;
  std::string href = MakeLinkHref(linkSource_.text);
  if (href.empty()) {
    href = "??";
    AddExportItem(kItemEmptyLink, 0, 0, {}, true);
  }
  attribute("href", href);
  tag(HtmlLinkTag::A);
  sourceLinkOpen_ = true;
}

void SteHTMLExportFilter::closeOpenTable() {
  // Text added after a table's last row ends inside a row of its own, with no line end to close its cell.
  if (inTable_ && !atParagraphStart_) {
    closeCell();
    tag(HtmlTableTag::Tr, true, true);
  }
  if (inTable_) tag(HtmlTableTag::Table, true, true);
  inTable_ = false;
}

// Nested text (a table in a cell) is written inside the cell that holds its anchor, its tables nested in that cell's
// table; the cell goes on after it.
void SteHTMLExportFilter::NestedTextHook(bool entering, int64_t anchor) {
  if (entering) {
    // A row that the nested text begins opens first, and its cell.
    if (atParagraphStart_) OutputEmptyRunAt(anchor);
    if (!openTags_.empty() || sourceLinkOpen_) {
      closeTagsFrom(0);
      reopenTags_ = true;
    }
    outerCells_.push_back({inTable_, tableId_, cellIndex_, cellTag_, textWritten_});
    inTable_ = false;
    atParagraphStart_ = true;
    textWritten_ = false;
    return;
  }
  if (outerCells_.empty()) return;
  closeTagsFrom(0);
  closeOpenTable();
  const OuterCell outer = outerCells_.back();
  outerCells_.pop_back();
  inTable_ = outer.inTable;
  tableId_ = outer.tableId;
  cellIndex_ = outer.cellIndex;
  cellTag_ = outer.cellTag;
  textWritten_ = outer.textWritten;
  // The nested text stands in the cell, as its words do.
  cellTextWritten_ = inTable_;
  atParagraphStart_ = false;
  reopenTags_ = true;
  afterNestedTable_ = true;
}

bool SteHTMLExportFilter::OutputTextRun() {
  bool ruleEndedRun = false;
  const SteStyleRecord& style = *runStyle_;
  const SteParagraphRecord& paragraph = *runParagraph_;
  const int64_t htmlClass = classOf(style, runStart_);
  const bool levelHeading = htmlClass != style.auxValue15;
  // A link goes on in this run, written in the same tags, when the last run ended only where a named place in it
  // ends: one link for all its words, as the page had it. Otherwise it closes before anything of this run.
  if (const auto held = std::exchange(linkHeld_, std::nullopt); held && sourceLinkOpen_) {
    const bool goesOn = linkSourceStart_ && linkSource_.start == held->first && linkSource_.end == held->second &&
                        !styleChanged_ && !paragraphChanged_ && !runIsEmbed_ && !atParagraphStart_ &&
                        style == previousRunStyle_ && htmlClass == previousClass_ &&
                        !(linkTargetStart_ && linkTarget_.start == runStart_);
    if (!goesOn) {
      tag(HtmlLinkTag::A, true);
      sourceLinkOpen_ = false;
    }
  }
  // A quotation's closing tag ends the line its last words are on, as a reader takes it: the line end straight after
  // it is that tag's. One that closes after the quotation's own line end ends no line.
  const bool afterQuotation = !inTable_ && !runIsEmbed_ && textWritten_ &&
                              previousClass_ == static_cast<int64_t>(HtmlClass::Blockquote) &&
                              htmlClass != previousClass_;
  // A heading's closing tag ends its line and leaves a blank one: after the heading's own line end, that blank line
  // is the line end straight after the tag.
  const bool afterHeadingsLine =
      !inTable_ && !runIsEmbed_ && !textWritten_ && previousClass_ >= static_cast<int64_t>(HtmlClass::Heading1) &&
      previousClass_ <= static_cast<int64_t>(HtmlClass::Heading6) && htmlClass != previousClass_;
  // A table ends before the blocks open around it close, as a quotation that holds a table closes after it.
  if (atParagraphStart_ && inTable_ && !paragraph.isTable()) {
    tag(HtmlTableTag::Table, true, true);
    inTable_ = false;
    // The table ended its last line, as a single line end does.
    afterLineBreak_ = true;
    blockEndedLine_ = true;
  }
  // A preformatted block's closing tag ends its last line, as a table's does: an empty line straight after it is the
  // space before what follows.
  const bool preEnds =
      !inTable_ && preOpen_ && previousClass_ == static_cast<int64_t>(HtmlClass::PreTag) && htmlClass != previousClass_;
  closeCharacterTags(style, htmlClass);
  if (preEnds && !preOpen_) blockEndedLine_ = true;
  const bool afterBlock = std::exchange(blockClosedInCell_, false);
  if (atParagraphStart_) {
    // Rows of another table end the one open, as two tables that nothing stands between stay two.
    if (inTable_ && paragraph.isTable() && paragraph.tableBlock[kTableId] != tableId_) {
      tag(HtmlTableTag::Table, true, true);
      inTable_ = false;
    }
    // A later row of the open table goes on in it, as rows that share a run do: the blocks of alignment and lists
    // that its own format would open or close stand around the table, not inside its cells.
    const bool nextRow = inTable_ && paragraph.isTable();
    if (nextRow) {
      openRow(paragraph);
      cellIndex_ = 0;
      openCell(paragraph, runStart_);
    } else if (inTable_) {
      tag(HtmlTableTag::Table, true, true);
      inTable_ = false;
      // The table ended its last line, as a single line end does.
      afterLineBreak_ = true;
      blockEndedLine_ = true;
    }
    // A list inside a quotation stands in it: the quotation begins before the list, after the blocks that end here.
    if (!nextRow && !inTable_ && previousClass_ != htmlClass && !quotationHeld_ &&
        listInQuotation(paragraph, htmlClass, runStart_) && listPlace(paragraph, htmlClass).keptLists == 0) {
      if (blockLookOpen()) {
        closeAlignment();
        alignment_ = kAlignLeft;
        fill_ = 0;
      }
      listsClosed_ = !openLists_.empty();
      closeLists(0);
      openClass(htmlClass);
      settleInnerQuotations(quotationDepth(paragraph, htmlClass) - 1);
      previousClass_ = htmlClass;
      quotationClosedLists_ = std::exchange(listsClosed_, false);
    }
    if (!nextRow) paragraphStart(paragraph, htmlClass);
    if (paragraph.isTable() && !inTable_) openTable(paragraph);
  }
  // An empty paragraph after a list, as after a table that ends the list's last item, is the blank line that the
  // closing list tags already read as.
  const bool emptyAfterLists = std::exchange(listsClosed_, false);
  // A quotation whose first line is a blank one opens after it, as the blank line stands between the quotation and
  // what precedes it: a line break that opens a block reads as one of its own lines.
  const std::string_view runBytes = runText_;
  const bool quotationAfterBlank = !runIsEmbed_ && htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) &&
                                   htmlClass != previousClass_ && !runBytes.empty() &&
                                   (runBytes.front() == kCr || runBytes.front() == kLf);
  if (!runIsEmbed_) {
    reopenTags_ = quotationAfterBlank;
    if (!quotationAfterBlank) openCharacterTags(style, htmlClass);
  }
  StyleHook(style, previousRunStyle_, nestDepth_);
  previousRunStyle_ = style;
  previousClass_ = quotationAfterBlank ? static_cast<int64_t>(HtmlClass::Body) : htmlClass;

  if (linkTargetStart_ && linkTarget_.data == kSteImportedTargetData && linkTarget_.start == runStart_) {
    attribute("name", linkTarget_.text);
    tag(HtmlLinkTag::A);
    tag(HtmlLinkTag::A, true);
  }
  openSourceLink();

  atParagraphStart_ = false;
  if (runIsEmbed_ && style.embedRef) {
    // An object cut into runs by a style change inside it is written by the run of its opening byte. A list item's
    // mark in a cell is its bullet, which a page shows as text; other objects show as an image, named as its
    // shared image is.
    const SteEmbedRecord& object = *style.embedRef;
    if (runText_.empty() || runText_.front() != kSteEmbedOpen) {
    } else if (object.kind() == kEmbedMarker) {
      escapeText(ste_MarkerBullet(object.value1) + " ");
      textWritten_ = true;
      cellTextWritten_ = inTable_;
    } else {
      // A bitmap goes as a PNG in the page itself.
      const std::optional<std::string> png = object.image ? std::nullopt : ste_BitmapAsPng(object);
      attribute("src", object.image ? object.image->name : png ? dataAddress("image/png", *png) : std::string());
      attribute("width", std::to_string(object.width), true);
      attribute("height", std::to_string(object.height), true);
      attribute("alt", std::string(txt_Truncate(runText_, 63)));
      tag(HtmlLinkTag::Img);
      ++imageCount_;
    }
  } else if (style.attributes[kAttrNotDrawn] != 0) {
    // Rules that follow one another share a run, each on a line of its own, and a run outside a table takes on the
    // blank lines after its last rule: one tag for each line, so that none of them is lost.
    bool lineHasRule = false;
    for (const char c : runText_) {
      if (c != '\r' && c != '\n') {
        lineHasRule = true;
        continue;
      }
      if (lineHasRule) {
        tag(HtmlStructureTag::Hr, false, true);
      } else if (!inTable_) {
        tag(HtmlStructureTag::Br, false, true);
      }
      lineHasRule = false;
    }
    if (lineHasRule) tag(HtmlStructureTag::Hr, false, true);
    ruleEndedRun = !inTable_ && !runText_.empty() && runText_.back() == '\r' && runText_.size() >= 2 &&
                   runText_[runText_.size() - 2] != '\r';
    // A rule in a cell is a line of the cell, which goes on after it; only a return ends the row.
    if (inTable_ && runText_.find('\r') != std::string::npos) {
      closeCell();
      tag(HtmlTableTag::Tr, true, true);
      atParagraphStart_ = true;
    } else if (!inTable_) {
      atParagraphStart_ = true;
    }
  } else {
    const std::string_view text = runText_;
    for (size_t at = 0; at < text.size(); ++at) {
      const auto byte = static_cast<uint8_t>(text[at]);
      // A row that begins inside the run, as rows of one format do, opens as the run's first row did, an empty one
      // too.
      if (atParagraphStart_ && inTable_ && paragraph.isTable()) {
        openRow(paragraph);
        cellIndex_ = 0;
        openCell(paragraph, runStart_ + static_cast<int64_t>(at));
        atParagraphStart_ = false;
      }
      if (byte == kCr || byte == kLf || (byte == kTab && inTable_)) lineChars_ = 0;
      if (byte == kCr || (byte == kLf && !inTable_)) {
        const bool lineOfItsOwn = std::exchange(atParagraphStart_, true);
        if (inTable_) {
          closeCell();
          tag(HtmlTableTag::Tr, true, true);
        } else if (htmlClass == static_cast<int64_t>(HtmlClass::PreTag)) {
          // The block's last line end is its closing tag's, which a reader ends a line for; a table after it ends
          // the block.
          const int64_t next = runStart_ + static_cast<int64_t>(at) + 1;
          const auto goesOn = [&] {
            // The block goes on in the next paragraph, unless that stands in another quotation.
            const SteParagraphRecord& after = ste_ParagraphFormatAtOffset(document(), next);
            return preformattedAt(next) && !after.isTable() &&
                   quotationDepth(after, htmlClass) == quotationDepth(paragraph, htmlClass);
          };
          if (at + 1 < text.size() || goesOn()) {
            PutByte(kCr);
          } else {
            afterLineBreak_ = true;
          }
        } else if (at == 0 && afterHeadingsLine) {
        } else if (at == 0 && runStart_ == blankBeforeQuotation_) {
          // The empty line above a quotation is the paragraph tag's written at the end of the line before it.
        } else {
          // An empty item is an item all the same: its mark comes before its line end, as before an item's words.
          const int64_t here = runStart_ + static_cast<int64_t>(at);
          if (lineOfItsOwn && emptyItemAt(here))
            paragraphStart(ste_ParagraphFormatAtOffset(document(), here), htmlClass);
          // One tag a line end; a blank line after text, or a line end inside a list, makes a paragraph. A reader
          // takes a paragraph after a blank line for none, so the line ends after it are line breaks.
          const bool blank = textWritten_ && at + 1 < text.size() && (text[at + 1] == '\r' || text[at + 1] == '\n') &&
                             !emptyItemAt(here + 1);
          if (blank) {
            // A heading holds no paragraph: it ends before the paragraph tag and opens again if its text goes on.
            if (htmlClass >= static_cast<int64_t>(HtmlClass::Heading1)) {
              reopenTags_ = !openTags_.empty() || at + 2 < text.size();
              closeTagsFrom(0);
              // The quotation that holds it goes on where its lines do.
              closeClass(htmlClass, quotationHeld_ && quotationGoesOnAt(runStart_ + static_cast<int64_t>(at) + 2));
              previousClass_ = 0;
            }
            // A blank line that ends the lists is the closing list tags' own, which a reader takes for one;
            // written inside the last item as well, it would read as an empty item. A blank line outside the lists
            // ends them too, where a list goes on after it: the list after it is another.
            const auto outsideLists = [&](int64_t offset) {
              return listPlace(ste_ParagraphFormatAtOffset(document(), offset),
                               classOf(ste_StyleAtOffset(document(), offset), offset))
                         .keptLists == 0;
            };
            const int64_t blankLine = runStart_ + static_cast<int64_t>(at) + 1;
            const bool endsLists = !openLists_.empty() && (outsideLists(blankLine + 1) || outsideLists(blankLine));
            // A blank line between a term and its definition is the definition's first, which a reader takes a
            // paragraph in the term for no part of: the definition opens with it.
            const auto definitionAfter = [&] {
              if (openLists_.empty() || openLists_.back() != kHtmlListDefinitions ||
                  blankLine + 1 >= ste_GetTextLength(document()))
                return false;
              const ListPlace here = listPlace(paragraph, htmlClass);
              const ListPlace next = listPlace(ste_ParagraphFormatAtOffset(document(), blankLine + 1),
                                               classOf(ste_StyleAtOffset(document(), blankLine + 1), blankLine + 1));
              return here.term && here.kind == kHtmlListDefinitions && next.kind == kHtmlListDefinitions &&
                     !next.term && next.level == here.level;
            };
            if (endsLists) {
              closeListsHere();
            } else if (definitionAfter()) {
              blankOpensDefinition_ = true;
            } else {
              settleFillOfBlankLine(blankLine, htmlClass);
              // A paragraph ends the aligned one open, where a reader takes it up without its alignment: it says
              // the alignment again. A division's goes on around it.
              if (const char* align = alignWord(alignment_); align && !alignedByDivision_) attribute("align", align);
              tag(HtmlStructureTag::P, false, true);
            }
            ++at;
          } else if (levelHeading) {
            // A heading is a paragraph of its own, which its closing tag ends.
            reopenTags_ = !openTags_.empty() || at + 1 < text.size();
            closeTagsFrom(0);
            closeClass(htmlClass);
            previousClass_ = 0;
          } else if (at == 0 && afterQuotation) {
            afterLineBreak_ = true;
          } else if (const int64_t next = runStart_ + static_cast<int64_t>(at) + 1;
                     textWritten_ && at + 1 == text.size() &&
                     htmlClass != static_cast<int64_t>(HtmlClass::Blockquote) &&
                     (openLists_.empty() || openLists_.back() != kHtmlListDefinitions ||
                      !listPlace(paragraph, htmlClass).term) &&
                     endsEmptyLine(next + 1) && next + 1 < ste_GetTextLength(document()) &&
                     quotationDepthAt(next + 1) > quotationDepth(paragraph, htmlClass)) {
            // Words, an empty line and a quotation (its words, its heading or its preformatted block), as a paragraph
            // above a quotation leaves them: the empty line is the space between the paragraph and the quotation, a
            // paragraph's, as in the page. Line breaks there would read as the words' hard break and an empty line of
            // their own. Under a definition's words the quotation goes on in the definition after the empty line.
            settleFillOfBlankLine(next, htmlClass);
            tag(HtmlStructureTag::P, false, true);
            blankBeforeQuotation_ = next;
          } else if (!openLists_.empty() &&
                     !(htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) &&
                       !listInQuotation(paragraph, htmlClass, runStart_ + static_cast<int64_t>(at)) &&
                       (classOf(ste_StyleAtOffset(document(), runStart_ + at + 1), runStart_ + at + 1) == htmlClass ||
                        preformattedAt(runStart_ + at + 1)) &&
                       quotationDepthAt(runStart_ + at + 1) == quotationDepth(paragraph, htmlClass) &&
                       !itemAt(runStart_ + at + 1))) {
            // A line of a quotation in an item goes on in the quotation, as outside a list, a preformatted block
            // in it too; where a quotation inside it ends, its closing tag ends the line, and where an item of a
            // list in it begins, the item's.
            itemBreakPending_ = true;
          } else if (htmlClass == static_cast<int64_t>(HtmlClass::Blockquote) && inQuotationAt(runStart_ + at + 1) &&
                     quotationDepthAt(runStart_ + at + 1) != quotationDepth(paragraph, htmlClass)) {
            // Where a quotation inside a quotation opens or ends, its tag ends the line, as in the page.
            afterLineBreak_ = true;
          } else if (const int64_t next = runStart_ + static_cast<int64_t>(at) + 1;
                     textWritten_ && openLists_.empty() && at + 1 == text.size() &&
                     htmlClass != static_cast<int64_t>(HtmlClass::Blockquote) && inQuotationAt(next) &&
                     quotationDepthAt(next) > quotationDepth(paragraph, htmlClass)) {
            // So does a quotation's right under words, as a reply quotes under its first line: a line break before
            // it would read as the words' hard break.
            afterLineBreak_ = true;
          } else if (textWritten_ && (ruleAt(runStart_ + static_cast<int64_t>(at) + 1) ||
                                      tableAt(runStart_ + static_cast<int64_t>(at) + 1))) {
            // So does a rule or a table after words: a line break before it would end their line a second time.
            afterLineBreak_ = true;
          } else if (const int64_t next = runStart_ + static_cast<int64_t>(at) + 1;
                     textWritten_ && !sourceLinkOpen_ && openLists_.empty() && !inTable_ && at + 1 == text.size() &&
                     htmlClass != static_cast<int64_t>(HtmlClass::Blockquote) && headingAt(next)) {
            // So does a heading's tag right under words, as a word processor's heading stands under a paragraph: a
            // line break before it would read as the words' hard break.
            afterLineBreak_ = true;
          } else if (const int64_t next = runStart_ + static_cast<int64_t>(at) + 1;
                     textWritten_ && !sourceLinkOpen_ && at + 1 == text.size() &&
                     divisionTagEndsLineAt(next, htmlClass)) {
            // So does a division's tag, which opens or closes where the alignment or the fill of the lines changes:
            // a line break before it would read as the words' hard break.
            afterLineBreak_ = true;
          } else if (at == 0 && blockEndedLine_) {
            // An empty line straight after a table or a rule, which ended their line, is the space between them and
            // what follows, as a paragraph's: a line break there would read as an empty line of its own.
            tag(HtmlStructureTag::P, false, true);
          } else if ((!preformattedAt(runStart_ + static_cast<int64_t>(at) + 1) ||
                      endsEmptyLine(runStart_ + static_cast<int64_t>(at))) &&
                     !(at == 0 && emptyAfterLists)) {
            // A preformatted block begins a line of its own, whose line end is its tag's; under an empty line, or
            // at the start of the page, it adds none, and the line end before it is a line break too.
            tag(HtmlStructureTag::Br, false, true);
            afterLineBreak_ = true;
          }
        }
        textWritten_ = false;
      } else if (byte == kLf && at == 0 && std::exchange(afterNestedTable_, false)) {
        // A table ends its line: the line end after its anchor is that of the table.
      } else if (byte == kLf) {
        const bool beforePre = htmlClass != static_cast<int64_t>(HtmlClass::PreTag) && cellTextWritten_ &&
                               at + 1 == text.size() && preformattedAt(runStart_ + static_cast<int64_t>(at) + 1);
        if (at == 0 && afterBlock) {
          // The line end after a heading, a quotation or a preformatted block in a cell is its closing tag's, as it is
          // a block; a line end in the page would read as a blank.
          blockLineEndInCell_ = runStart_ + 1;
        } else if (beforePre) {
          // A preformatted block after words of the cell begins on a line of its own: the line end before it is
          // its tag's.
        } else if (cellTextWritten_ && ruleAt(runStart_ + static_cast<int64_t>(at) + 1)) {
          // So is a rule's after them.
        } else if (runStart_ + static_cast<int64_t>(at) == blankBeforeQuotation_) {
          // The empty line above a quotation is the paragraph tag's written at the end of the line before it.
        } else if (const int64_t next = runStart_ + static_cast<int64_t>(at) + 1;
                   cellTextWritten_ && htmlClass != static_cast<int64_t>(HtmlClass::Blockquote) &&
                   endsEmptyLine(next + 1) && inQuotationAt(next + 1)) {
          // Words, an empty line and a quotation in a cell, as a paragraph above a quotation leaves them: the empty
          // line is the paragraph's space, as outside a table, where line breaks would read as a hard break more.
          tag(HtmlStructureTag::P, false, true);
          blankBeforeQuotation_ = next;
        } else if (cellTextWritten_ && htmlClass != static_cast<int64_t>(HtmlClass::Blockquote) &&
                   inQuotationAt(runStart_ + static_cast<int64_t>(at) + 1)) {
          // Under words alone, the quotation's tag ends their line.
        } else if (htmlClass != static_cast<int64_t>(HtmlClass::PreTag)) {
          tag(HtmlStructureTag::Br, false, true);
        } else if (runStart_ + static_cast<int64_t>(at) == blockLineEndInCell_) {
          // A reader opens a preformatted block a blank line below a heading or a quotation that it follows in a
          // cell: that blank line is the tag's, and a line break would read as a second one.
        } else {
          // In a preformatted block the line end after the tag would be a second line break. Its last line end is
          // one too: in a cell the closing tag ends no line but before words that follow it.
          tag(HtmlStructureTag::Br);
        }
      } else if (byte == kTab) {
        if (inTable_) {
          closeCell();
          ++cellIndex_;
          openCell(paragraph, runStart_ + static_cast<int64_t>(at) + 1);
        } else {
          // The font as the text names it, not the one that stands in for it where it is missing.
          const std::string_view face = ste_FontNameText(runFont_->alternateName).empty()
                                            ? ste_FontNameText(runFont_->name)
                                            : ste_FontNameText(runFont_->alternateName);
          if (face.starts_with("Monaco") || face.starts_with("Courier")) {
            // Blanks up to the column nearest the next stop the text is drawn at, the stops lying the paragraph's
            // tab interval apart and the columns a space of the run's font and size wide; at least one.
            const auto interval =
                static_cast<double>(paragraph.tabInterval != 0 ? paragraph.tabInterval : kHtmlTabInterval);
            const double width = spaceWidth(face, static_cast<double>(runStyle_->pointSize) / 65536.0);
            const double at = static_cast<double>(lineChars_) * width;
            const double stop = (std::floor(at / interval) + 1) * interval;
            const int64_t blanks = std::max<int64_t>(std::llround(stop / width) - lineChars_, 1);
            for (int64_t i = 0; i < blanks; ++i) PutByte(' ');
            lineChars_ += blanks;
          } else {
            PutByte(' ');
            ++lineChars_;
          }
        }
      } else if (byte >= 32 || byte == kFormFeed) {
        // A paragraph that begins inside the run: its list mark and alignment come first.
        if (atParagraphStart_ && !inTable_) paragraphStart(paragraph, htmlClass);
        atParagraphStart_ = false;
        listsClosed_ = false;
        if (std::exchange(reopenTags_, false)) {
          openCharacterTags(style, htmlClass);
          previousClass_ = htmlClass;
        }
        openSourceLink();
        const size_t length = byte >= 0x80 ? std::max<size_t>(txt_CharLength(text[at]), 1) : 1;
        // A page has no page breaks: the words on either side of one stay apart, as the text draws them.
        if (byte == kFormFeed)
          PutByte(' ');
        else
          escapeText(text.substr(at, length));
        at += length - 1;
        textWritten_ = true;
        if (byte > ' ') cellTextWritten_ = inTable_;
        ++lineChars_;
      }
    }
  }
  blockEndedLine_ = ruleEndedRun;
  // Each run closes its link, inside the character tags that the next run may close; a link of several runs opens
  // again in each, unless the next run goes on in the same tags (above).
  if (sourceLinkOpen_ && !atParagraphStart_ && linkSource_.end > runStart_ + static_cast<int64_t>(runText_.size())) {
    linkHeld_ = std::pair{linkSource_.start, linkSource_.end};
  } else if (sourceLinkOpen_) {
    tag(HtmlLinkTag::A, true);
    sourceLinkOpen_ = false;
  }
  afterNestedTable_ = false;
  return true;
}

int16_t SteHTMLExportFilter::FinishExport() {
  pending_.clear();
  const SteStyleRecord plain = referenceStyle_;
  closeTagsFrom(0);
  // A table that ends the document ends inside the blocks open around it, as a quotation that holds it.
  const bool tableAtEnd = inTable_ && atParagraphStart_ && outerCells_.empty();
  if (tableAtEnd) {
    tag(HtmlTableTag::Table, true, true);
    inTable_ = false;
  }
  closeCharacterTags(plain, 0);
  previousRunStyle_ = plain;
  // Nested text that ends the document ends inside the cells that hold it.
  while (!outerCells_.empty()) {
    closeOpenTable();
    const OuterCell outer = outerCells_.back();
    outerCells_.pop_back();
    inTable_ = outer.inTable;
    cellTag_ = outer.cellTag;
    atParagraphStart_ = false;
  }
  // Text added after a table's last row ends inside a row of its own, with no line end to close its cell.
  if (inTable_ && !atParagraphStart_) {
    tag(cellTag_, true);
    tag(HtmlTableTag::Tr, true, true);
  }
  if (inTable_) tag(HtmlTableTag::Table, true, true);
  if (blockLookOpen()) closeAlignment();
  closeLists(0);
  tag(HtmlStructureTag::Body, true, true);
  tag(HtmlStructureTag::Html, true, true);
  FlushOutput();
  return SteExportFilter::FinishExport();
}

}  // namespace ruvi
