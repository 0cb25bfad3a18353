// Writes a document as hypertext: changes of style, class, font, paragraph, list level, table and hyperlink become
// tags, and the bytes of each run escaped text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "styledtext/filters/export_filter.h"
#include "styledtext/html/html_styles.h"
#include "styledtext/html/html_vocabulary.h"

namespace ruvi {

class SteHTMLExportFilter : public SteExportFilter {
 public:
  SteHTMLExportFilter();

  int16_t PrepareExport() override;
  bool OutputTextRun() override;
  int16_t FinishExport() override;

 protected:
  virtual std::string MakeLinkHref(std::string_view linkText) { return std::string(linkText); }
  virtual void StyleHook(const SteStyleRecord&, const SteStyleRecord&, int64_t) {}
  virtual void ParagraphHook(const SteParagraphRecord&, const SteParagraphRecord&, int64_t) {}

 private:
  struct PendingAttribute {
    std::string_view name;
    std::string value;
    bool bareNumber = false;
  };

  void WriteTag(std::string_view list, int16_t code, bool close, bool lineEnd);
  void tag(HtmlStructureTag t, bool close = false, bool lineEnd = false) {
    WriteTag(kHtmlStructureTags, static_cast<int16_t>(t), close, lineEnd);
  }
  void tag(HtmlStyleTag t, bool close = false, bool lineEnd = false) {
    WriteTag(kHtmlStyleTags, static_cast<int16_t>(t), close, lineEnd);
  }
  void tag(HtmlLinkTag t, bool close = false) { WriteTag(kHtmlLinkTags, static_cast<int16_t>(t), close, false); }
  void tag(HtmlTableTag t, bool close = false, bool lineEnd = false) {
    WriteTag(kHtmlTableTags, static_cast<int16_t>(t), close, lineEnd);
  }
  void attribute(std::string_view name, std::string value, bool bareNumber = false);
  void colorAttribute(std::string_view name, const SteColor& color);
  void escapeText(std::string_view text);
  void escapeAttribute(std::string_view value);
  void escapeByte(uint8_t byte);
  void openClass(int64_t htmlClass);
  // Closes the class's tag, and the quotation that holds a preformatted block unless it goes on after the block.
  void closeClass(int64_t htmlClass, bool keepQuotation = false);
  // A preformatted block at a quotation's indent stands in the quotation, whose tag is open around it.
  bool preInQuotation(int64_t htmlClass, const SteParagraphRecord& paragraph) const;
  // A heading at a quotation's indent, which a quotation's paragraph format marks, stands in the quotation too.
  bool headingInQuotation(int64_t htmlClass, const SteParagraphRecord& paragraph) const;
  bool blockInQuotation(int64_t htmlClass, const SteParagraphRecord& paragraph) const;
  bool quotationGoesOnAt(int64_t offset);  // the text at the offset is in a quotation
  // How many quotations hold a paragraph of a quotation: one inside another stands an indent further in.
  int64_t quotationDepth(const SteParagraphRecord& paragraph, int64_t htmlClass) const;
  // Opens or closes the quotations inside the outermost one, whose tag is the class's, to hold `inner` of them.
  void settleInnerQuotations(int64_t inner);
  int64_t innerQuotations_ = 0;
  std::vector<size_t> innerQuotationLists_;  // for each quotation open inside another, the lists open around it
  // Whether a paragraph of a quotation is a list's inside the quotation, not a quotation inside a list's item.
  bool listInQuotation(const SteParagraphRecord& paragraph, int64_t htmlClass, int64_t offset);
  // Whether the lists' paragraphs from the one at `offset` on, to the first outside lists, are all the quotation's.
  bool definitionsStayInQuotation(int64_t offset);
  size_t listsAtQuotation_ = 0;        // the lists that were open when the open quotation began
  bool quotationClosedLists_ = false;  // the quotation just closed ended the lists inside it
  bool blankOpensDefinition_ = false;  // a blank line after a term is written in its definition
  void closeCharacterTags(const SteStyleRecord& style, int64_t htmlClass);
  void openCharacterTags(const SteStyleRecord& style, int64_t htmlClass);
  // Where a paragraph stands among the lists: its list kind and level, whether it is a definition list's term, and
  // how many of the open lists go on around it.
  struct ListPlace {
    int16_t kind;
    int64_t level;
    bool term;
    int64_t keptLists;
    bool indentOnly = false;  // an indented paragraph outside lists, written as definitions
  };
  ListPlace listPlace(const SteParagraphRecord& paragraph, int64_t htmlClass) const;
  void closeListsHere();
  // Whether the character at the offset is preformatted text, whose block's tags end lines of their own.
  bool preformattedAt(int64_t offset);
  int64_t quotationDepthAt(int64_t offset);  // the quotation depth of the paragraph at the offset, 0 in none
  bool tableAt(int64_t offset);              // a table's row begins at the offset
  bool ruleAt(int64_t offset);               // a rule stands at the offset
  bool inQuotationAt(int64_t offset);        // the text at the offset is a quotation's
  bool headingAt(int64_t offset);            // a heading begins at the offset
  bool itemAt(int64_t offset);               // a list item begins at the offset
  bool emptyItemAt(int64_t offset);          // a list item with no words of its own begins at the offset
  bool endsEmptyLine(int64_t offset);  // the line end at the offset ends an empty line, or the page begins with it
  void paragraphStart(const SteParagraphRecord& paragraph, int64_t htmlClass);
  void closeLists(int64_t toLevel);
  void openTable(const SteParagraphRecord& paragraph);
  void openRow(const SteParagraphRecord& paragraph);
  void openCell(const SteParagraphRecord& paragraph, int64_t firstOffset);
  bool headerCellAt(int64_t firstOffset);
  void closeCell();
  const SteStyleRecord& classStyle(int64_t htmlClass);
  // The class a run is written in: its style's, or for body text in a paragraph with a heading level, as a word
  // processor's headings are, the heading of that level.
  int64_t classOf(const SteStyleRecord& style, int64_t offset);

  std::vector<PendingAttribute> pending_;
  HtmlStyleIds styleIds_{};
  std::vector<SteStyleRecord> classStyles_;
  std::vector<int64_t> classIndents_;  // the left indent each class's own paragraph format gives
  SteStyleRecord referenceStyle_;
  SteStyleRecord previousRunStyle_;
  int64_t previousClass_ = 0;
  bool classInCell_ = false;  // the open class's tag was opened in the cell open now, and closes with it
  bool fontOpen_ = false;
  // The character tags open now, the font tag among them, in the order they were opened: a tag closes only after
  // every tag opened inside it, so tags nest as readers expect.
  std::vector<HtmlStyleTag> openTags_;
  void closeTagsFrom(size_t index);
  void openSourceLink();  // the link of the run, unless it is open
  bool preOpen_ = false;
  bool quotationHeld_ = false;       // a quotation's tag is open around the preformatted block in it
  int64_t blockLineEndInCell_ = -1;  // the offset after the line end that a block closed in a cell ends its line with
  std::vector<int16_t> openLists_;   // the kinds of the open list levels
  int16_t alignment_ = 0;
  int64_t fill_ = 0;                   // the fill of the open division, 0 for none
  bool alignedByDivision_ = false;     // the open alignment's tag is a division's, not a paragraph's
  bool divisionInQuotation_ = false;   // that division stands inside the quotation open around it
  bool afterLineBreak_ = false;        // the last line end was written as a single break
  bool blockEndedLine_ = false;        // a table or a rule just ended its line, and nothing came after it
  int64_t blankBeforeQuotation_ = -1;  // where an empty line above a quotation begins, its end written already
  void closeAlignment();
  bool divisionTagEndsLineAt(int64_t offset, int64_t htmlClass);
  void settleFillOfBlankLine(int64_t blankLine, int64_t htmlClass);
  bool blockLookOpen() const;  // a division or an aligned paragraph is open
  static std::string divisionOpening(int16_t alignment, int64_t fill);
  bool atParagraphStart_ = true;
  bool inTable_ = false;
  int64_t tableId_ = 0;  // of the rows of the open table
  int64_t cellIndex_ = 0;
  HtmlTableTag cellTag_ = HtmlTableTag::Td;  // the tag the open cell began with
  // The character tags closed with a cell open again before the next text, inside the next cell.
  bool reopenTags_ = false;
  bool sourceLinkOpen_ = false;
  // The link left open at the end of the last run, as its words go on in the next run: from and to where it runs.
  std::optional<std::pair<int64_t, int64_t>> linkHeld_;
  bool textWritten_ = false;
  int64_t lineChars_ = 0;  // characters written on the current line of text, which tab stops count from
  std::string spaceFace_;  // the face and size whose space was measured last, and its width
  double spacePoints_ = 0;
  double spaceWidth_ = 0;
  double spaceWidth(std::string_view face, double points);
  // A line end inside a list waits for the next paragraph: a list mark there stands for it, else it is a "p".
  bool itemBreakPending_ = false;
  int64_t definitionLevel_ = 0;  // the level of the definition list whose definition the last paragraph was
  // The paragraph just begun closed lists, whose closing tags a reader takes for a blank line.
  bool listsClosed_ = false;
  // A heading or a preformatted block closed in a cell just now: a reader ends the cell's line at its closing tag.
  bool blockClosedInCell_ = false;
  // Visible text written in the open cell, after which a reader begins a preformatted block on a line of its own.
  bool cellTextWritten_ = false;
  int64_t imageCount_ = 0;
  // The cell of each table that holds nested text being written, as it stood when the nested text began; the
  // nested text's tables go inside that cell.
  struct OuterCell {
    bool inTable;
    int64_t tableId;
    int64_t cellIndex;
    HtmlTableTag cellTag;
    bool textWritten;
  };
  std::vector<OuterCell> outerCells_;
  // A nested table just closed: the line end after its anchor is the table's own end of line.
  bool afterNestedTable_ = false;
  void NestedTextHook(bool entering, int64_t anchor) override;
  void closeOpenTable();
};

}  // namespace ruvi
