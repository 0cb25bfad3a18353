// Reads hypertext into a document: characters, entities and white space become text, and the tags change the style,
// font and paragraph that the text is inserted with, through the filter's named styles.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "styledtext/filters/import_filter.h"
#include "styledtext/html/html_vocabulary.h"
#include "styledtext/links/link_record.h"

namespace ruvi {

struct SteEmbedRecord;

// One attribute of the tag being handled.
struct HtmlAttribute {
  static constexpr size_t kLongestValue = 255;  // bytes kept of a value other than a link's address

  int16_t code = 0;  // 1-based in the tag group's attribute list
  std::string value;
};

struct HtmlTag {
  HtmlGroup group = HtmlGroup::None;
  int16_t code = 0;  // negative for a closing tag
  bool closing = false;
  std::string name;
  std::vector<HtmlAttribute> attributes;
  bool block = false;                       // a block that no group handles, which breaks the line
  int16_t blockAlignment = -1;              // the alignment such a block gives its lines, or none
  std::optional<uint32_t> blockBackground;  // the colour such a block's own style fills it with
  bool control = false;                     // a form control, which keeps its words apart from those around it
  bool quotation = false;                   // an inline quotation, which a browser shows between quotation marks
  std::string id;                           // the id of a tag of no group, which names the place where it stands
  // Faces that the tag's own style gives or takes away (font-weight, font-style, text-decoration).
  std::optional<bool> bold, italic, underline, struck;
  // Raised (1) or lowered (-1) as its own style's vertical-align gives; a baseline is its parent's, nothing changed.
  std::optional<int> shift;
  std::optional<double> points;  // the size its own style gives in a length, which its size step only comes near
  // Whether its own style's white-space keeps blanks, tabs and line ends as written (pre, pre-wrap), or not.
  std::optional<bool> keepsBlanks;
  // The background colour its own style gives a span's words, drawn behind them as a highlight.
  std::optional<uint32_t> highlight;
  bool noBackground = false;  // its own style says it has none, over an attribute's or a mark's
  bool looks = false;         // a block whose own style gives its words a look, as a font tag would

  const HtmlAttribute* find(int16_t attribute) const;
};

// Kinds of the import notes that the hypertext import leaves.
enum HtmlNote : int64_t {
  kHtmlNoteFrame = 2,
  kHtmlNoteForm = 3,
  kHtmlNoteTableAlign = 4,
  kHtmlNoteBackground = 6,
  kHtmlNoteApplet = 7,
  kHtmlNoteEntity = 8,
  kHtmlNoteColor = 9,
  kHtmlNoteFont = 11,
  kHtmlNoteOrderedList = 15,
  kHtmlNoteInput = 16,
  kHtmlNoteCellBreak = 18,
};

inline constexpr size_t kHtmlStyleCount = 15;

class SteHTMLImportFilter : public SteImportFilter {
 public:
  SteHTMLImportFilter();

  int16_t VerifyFormat() override;
  int16_t BeginImport() override;
  int16_t ReadNext() override;
  int16_t FinishImport() override;
  void EndImport() override;

 protected:
  // Called before a known tag is handled; non-zero takes it over.
  virtual int16_t TagHook(const HtmlTag&) { return 0; }
  // Called for a tag in none of the groups; non-zero means handled.
  virtual int16_t UnknownTagHook(std::string_view, std::string_view, bool) { return 0; }

 private:
  struct StyleEntry {
    SteStyleRecord style;
    SteFontRecord font;
    int16_t sizeIndex;
  };
  struct IndentEntry {
    int64_t left;
    int64_t first;
    int64_t right;
  };
  struct TableRecord {
    int64_t columns = 0;
    int64_t border = 0;
    int64_t padding = 0;
    int64_t spacing = 0;
    int64_t background = 0;
    int64_t width = 0;
    int16_t alignment = 0;
    int64_t start = 0;
    int64_t end = 0;
    SteSubRefPtr holder;  // the nested text that holds a table inside a cell; null for one in the text
    // The widths that col and colgroup tags give the columns, as a cell's width attribute reads: 0 for none.
    std::array<int64_t, 32> columnWidths{};
  };
  // The columns that cells of rows above reach down into, by their rowspan.
  struct RowCoverage {
    static constexpr size_t kColumns = 32;
    std::array<int64_t, kColumns> rowsLeft{};  // rows below the current one that each column's cell still covers
    std::array<bool, kColumns> covered{};      // in the current row

    void nextRow();
    // The first column from `column` on that no cell above covers.
    int64_t freeFrom(int64_t column) const;
    void cover(int64_t column, int64_t span, int64_t rows);
    // One past the last column the current row's covered cells take.
    int64_t coveredEnd() const;
  };
  struct TableState {
    size_t record = 0;  // in tables_
    int64_t id = 0;     // the rows' table id, which tells this table from one beside it
    SteParagraphRecord paragraph;
    int64_t rowStart = 0;
    int64_t column = 0;  // of the next cell, spans counted
    int64_t cell = 0;    // cells of the row so far
    bool rowOpen = false;
    int64_t openParagraphs = 0;
    int16_t cellAlignment = 1;  // of the row's cells that name none, plus 1
    int64_t rowBackground = 0;  // the row's own colour over the table's, 0 for none
    // Whether blanks were kept before the open cell, when the cell's own style says whether it keeps them.
    std::optional<bool> cellBlanksBefore;
    RowCoverage coverage;
    int64_t describedColumns = 0;  // columns that col and colgroup tags have described
    // An open colgroup: the columns it spans and their width, given to them at its end when no col described them.
    bool groupOpen = false, groupHasCols = false;
    int64_t groupSpan = 0, groupWidth = 0;
    // The look in force where the table opened, which each cell begins with: a look opened in a cell ends with it.
    SteStyleRecord cellStyle;
    SteFontRecord cellFont;
    int16_t cellSizeIndex = 3;
    int64_t openFontsAround = 0;               // font tags open where the table opened, which close after it
    size_t spansAround = 0, blocksAround = 0;  // spans and blocks open where the table opened
  };

  std::optional<HtmlTag> readTag();
  void addToTitle(uint8_t byte);
  void endTitle();
  // Whether a quoted value that meets a '>' goes on past it.
  bool quoteGoesOn(uint8_t quote);
  void lookOfSpan(HtmlTag& tag, std::string_view text, size_t nameEnd, bool marked);
  int16_t followBlocks(const HtmlTag& tag);
  int16_t endBlock();
  static bool takeLook(HtmlTag& tag, HtmlTag& styled);
  int16_t blockLook(const HtmlTag& tag);
  void parseAttributes(HtmlTag& tag, std::string_view rest);
  void takeInlineStyle(HtmlTag& tag, std::string_view list, std::string_view declarations);
  int16_t readEntity();
  int16_t outputText(uint8_t byte);
  int16_t textByte(uint8_t byte);
  int16_t quotationMark(bool closing);
  int16_t handleTag(const HtmlTag& tag);
  // Makes a named place where the next character is read, unless one waits already; whether it was made.
  bool namePlace(const HtmlAttribute* name);
  int16_t structureTag(const HtmlTag& tag);
  int16_t styleTag(const HtmlTag& tag);
  int16_t linkTag(const HtmlTag& tag);
  int16_t tableTag(const HtmlTag& tag);
  // Gives `span` columns from the next one not yet described the width `width`.
  // Opens a row of one cell, for a caption or words outside the rows.
  void openLooseRow(TableState& state);
  void describeColumns(TableState& state, int64_t span, int64_t width);
  void endColumnGroup(TableState& state);
  // A width as a cell's width attribute gives it, in points: a share of the table, as percentages are, of the
  // table's width when it has one, else of the text's.
  int64_t widthInPoints(int64_t width, const TableRecord& table);
  int16_t styleChangeAnswer();
  // A table's record from the attributes of its tag; the pre-scan gives each table inside it its own.
  TableRecord tableRecordOf(const HtmlTag& tag);
  std::optional<uint32_t> backgroundOf(const HtmlTag& tag);
  void prescanTable();
  void endRow();
  void endCellBlanks(TableState& state);
  void closeLinkOfRow(const TableState& state);
  // Ends the innermost open table; the text around it goes on.
  void closeTable();
  void endLineText();
  void openRow(TableState& state);

  // Gives the format to the text from `position` on, or from the end of the paragraph being ended when it is -1.
  void applyParagraph(SteParagraphRecord& paragraph, int64_t position);
  void lineEnd();
  // A list mark written as text in a cell counts as the cell's text.
  void markWrittenInCell();
  void lineEndUnlessAtStart();
  // Gives the cell being read the alignment of a block that begins its words.
  void alignCellAtItsStart(int16_t alignment);
  // The line end at a closing block, owed until something follows it (see closingBreakOwed_).
  void closeBlockLine();
  // A closed block's line end with the empty line after it, as a list or a heading ends.
  void closeBlockWithBlankLine();
  void settleClosingBreak();
  void blankLine();
  // Gives the list item whose first text has not come the alignment of the paragraph being built.
  void alignWaitingItem();
  void paragraphEnd();
  void flush();
  void pushStyle();
  void popStyle();
  void pushIndents();
  // The paragraph takes the indents on top of the stack; false when it is empty.
  bool restoreIndents();
  void popIndents();
  void popAlignment();
  void applyNamedStyle(size_t which, bool style, bool font, bool paragraph, bool keepColor);
  void setSize(int16_t index);
  void chooseFace(std::string_view names);
  std::optional<int16_t> sizeFrom(std::string_view value, int16_t base) const;
  std::optional<SteColor> colorFrom(std::string_view value);
  // A colour attribute's 0xRRGGBB, or none with a note when the word is no colour.
  std::optional<uint32_t> rgbFrom(std::string_view value);
  void indentForDepth(int64_t depth);
  // Blanks worth the paragraph's indent, as a cell shows an indent.
  void indentInCell();
  // Reads past everything up to the closing tag of `name`.
  void skipContent(std::string_view name);
  void closeLink(int64_t at);
  // The line break at either end of a block that no group handles, and the alignment it gives its lines.
  int16_t blockBreak(const HtmlTag& tag);
  std::vector<bool> blockAligned_;  // for each open block, whether it pushed an alignment
  // For each open block, the fill of the paragraphs around it, when it gave its own paragraphs one.
  std::vector<std::optional<int64_t>> blockFilled_;
  // For each open block and centring, the paragraphs open when it began: those it holds end with it.
  std::vector<int64_t> paragraphsAtBlock_;
  void closeParagraphsOfBlock();
  bool controlBlankOwed_ = false;  // a form control stood since the last text: a blank before the next word

  std::array<int64_t, kHtmlStyleCount> styleIds_{};
  SteStyleRecord baseStyle_;
  SteFontRecord baseFont_;
  SteFontRecord initialFont_;
  SteParagraphRecord paragraph_;
  int16_t baseSizeIndex_ = 3;
  int16_t sizeIndex_ = 3;
  std::vector<StyleEntry> styleStack_;
  // The sizes that big and small stepped from, so that their closing tags step back and leave the other faces alone.
  struct SizeEntry {
    int16_t sizeIndex;
    int64_t pointSize;
  };
  std::vector<SizeEntry> sizeStack_;
  // A face as it stood before each open face tag, so that its closing tag gives back that face: bold closed inside
  // a heading leaves the heading's words bold, as a browser shows them.
  struct FaceEntry {
    size_t attribute;
    int64_t before;
  };
  std::vector<FaceEntry> faceStack_;
  // For each span open, whether its own style changed the text's look, so that its closing tag gives it back.
  struct SpanLook {
    bool looked = false;
    int64_t block = 0;  // the block it opened in, whose end ends it
    // Whether blanks and line ends were kept before it, when its own style says whether they are.
    std::optional<bool> blanksKeptBefore;
  };
  std::vector<SpanLook> spanLooks_;
  // The blocks open, each by its number, so that a span left open in one ends with it, as a browser closes it.
  struct OpenBlock {
    int64_t number = 0;
    std::string name;
    size_t spansBefore = 0;  // spans open when it opened, none of which opened in it
    // Whether blanks were kept before it, when its own style says whether they are.
    std::optional<bool> blanksKeptBefore;
  };
  std::vector<OpenBlock> openBlocks_;
  int64_t blocksOpened_ = 0;
  std::vector<bool> blockLooks_;  // the same for each block of no group open
  // For each such block, whether blanks were kept before it, when its own style says whether they are.
  std::vector<std::optional<bool>> blockBlanks_;
  // A preformatted block has just opened: a line end that comes first is not its text.
  bool preOpened_ = false;
  std::vector<int16_t> alignmentStack_;
  std::vector<IndentEntry> indentStack_;
  // The kind of each list that an open list is inside of, so that its items go on after it closes.
  std::vector<int16_t> enclosingListKinds_;
  std::vector<int64_t> enclosingDefinitionBits_;  // and the definition it is inside of, if any
  std::vector<int64_t> itemCounts_;     // the items of each open list so far, which number an ordered list's in cells
  std::vector<int64_t> numbersBefore_;  // for each open list, the number before its first item's
  std::vector<int64_t> numberStyles_;   // for each open list, how its numbers are written (see paraValue4)
  int64_t listDepth_ = 0;
  int64_t definitionDepth_ = 0;
  // For each open quotation, the lists open around it and the depth the paragraph had before it: a quotation
  // opened straight inside another, outside lists, is indented from it and counted.
  struct QuotationEntry {
    int64_t lists;
    int64_t depthBits;
  };
  std::vector<QuotationEntry> quotationLists_;
  // What the text around a table was in when the table began: its cells empty the stacks and end the lists, and the
  // text after the table goes on in the lists, faces and paragraph it left.
  struct TableSurroundings {
    SteStyleRecord baseStyle;
    SteFontRecord baseFont;
    int16_t sizeIndex = 3;
    SteParagraphRecord paragraph;
    std::vector<StyleEntry> styleStack;
    std::vector<SizeEntry> sizeStack;
    std::vector<IndentEntry> indentStack;
    int64_t listDepth = 0;
    int64_t definitionDepth = 0;
    std::vector<FaceEntry> faceStack;
  };
  TableSurroundings aroundTable_;
  int64_t openParagraphs_ = 0;
  // The fill of the text around the open paragraph, when that paragraph's own style gave it another.
  std::optional<int64_t> fillAroundParagraph_;
  std::vector<std::optional<int64_t>> headingFills_;  // for each open heading, the fill around it, when it gave one
  std::vector<std::optional<int64_t>> itemFills_;     // for each open list, the fill around its item, when it gave one
  std::vector<std::optional<int64_t>> quotationFills_;  // for each open quotation, the fill around it, when it gave one
  // Gives the text around the open paragraph its fill back, when the paragraph gave itself one; answers whether the
  // fill changed.
  bool endParagraphFill();
  int64_t openFonts_ = 0;
  bool keepWhiteSpace_ = false;
  bool rawMode_ = false;
  std::string rawTag_;  // the tag that set raw mode, whose closing tag alone ends it
  bool collectingTitle_ = false;
  // Pictures drawn in the page (svg) open: a title inside one names the picture, not the page.
  int64_t pictureDepth_ = 0;
  bool pictureTitle_ = false;
  std::string pageTitle_;  // the page's title, kept while a picture's title is read
  // After the closing body or html tag, white space counts only once something visible follows it: the line ends
  // after those tags are no trailing space.
  bool bodyClosed_ = false;
  bool spaceAfterBody_ = false;
  std::string title_;
  uint8_t lineEndChar_ = 13;
  bool pendingLineFeed_ = false;
  // A closing paragraph or block ends its line only once something follows it, as a browser shows a page: at the
  // end of the page its line end would be one that no line follows, and a page that another program writes with a
  // paragraph closed after its last line would gain one each time it is read and written again.
  bool closingBreakOwed_ = false;
  SteParagraphRecord owedParagraph_;  // the format of the line that the owed line end ends
  // The format that a block closed after the owed line end, as a centred one, leaves for the line after it.
  std::optional<SteParagraphRecord> paragraphAfterOwed_;
  bool blankLineOwed_ = false;  // an empty line follows the owed line end
  bool cellHasText_ = false;    // something visible was output in the current cell
  bool itemWaiting_ = false;    // a list item's mark waits for the item's first text
  bool markInForce_ = false;    // the format given last is a list item's, with its mark
  int64_t cellContent_ = 0;
  int64_t cellColumn_ = 0;  // characters on the cell's line so far, for the tab stops of preformatted text

  std::vector<TableRecord> tables_;
  std::vector<TableState> tableStack_;
  size_t nextTable_ = 0;
  bool prescanning_ = false;
  // The items of each ordered list in the tables read ahead, in the order the lists open, which a reversed list in a
  // cell counts down from; the next to be taken.
  std::vector<int64_t> cellListItems_;
  size_t nextCellList_ = 0;
  // For each open table inside a cell: the text of the cell around it.
  struct NestedSurroundings {
    TableSurroundings text;
    int64_t cellContent = 0;
    int64_t cellColumn = 0;
    int64_t openParagraphs = 0;
    bool cellHasText = false;
    std::optional<HtmlTag> link;  // open around the table, and again after it
  };
  std::vector<NestedSurroundings> nestedAround_;

  bool linkOpen_ = false;
  int64_t linkStart_ = 0;
  int64_t outputAtLinkOpen_ = 0;
  HtmlTag linkTag_;
  SteLinkRecord sourceTemplate_;
  SteLinkRecord targetTemplate_;
  std::array<std::shared_ptr<SteEmbedRecord>, 4> bullets_;  // list marks inside tables, one for each depth
  bool anythingImported_ = false;
  // Where the last list mark written in a cell ends, and the depth of its list.
  int64_t cellMarkEnd_ = -1;
  int64_t emptyItemEnd_ = -1;  // where the line of an empty item that ended its list ends
  int64_t cellMarkDepth_ = 0;
  int64_t quotationDepth_ = 0;
  bool flushAsked_ = false;
};

}  // namespace ruvi
