// Reads rich text into a document. Braces open and close groups that save and restore the character formatting;
// control words change the formatting in force; destinations that we do not take are skipped; the font table,
// colour table and style sheet become fonts, colours and named styles; other bytes are text.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "styledtext/filters/import_filter.h"
#include "styledtext/rtf/rtf_words.h"

namespace ruvi {

// A picture shown at the size its words give it, in percent.
inline constexpr int64_t kFullPictureScale = 100;

struct RtfControlWord {
  RtfList list = RtfList::None;
  uint16_t index = 0;  // 1-based in its list; 0 with `list` None: a control symbol, `symbol` its byte
  int16_t number = 0;
  int64_t count = 0;  // the number unbounded, as "bin" counts its bytes
  bool hasNumber = false;
  int16_t symbol = 0;            // -1: a symbol that is not taken
  char32_t scalar = 0;           // a symbol that stands for a character of its own
  bool keepsParagraph = false;   // a word of no list that begins a group after which the paragraph format holds again
  CodePage fontCodePage = 0;     // the code page that a font table's "cpg" gives its font's text
  bool bitmapPicture = false;    // a picture's form word that names a bitmap, whose size is counted in pixels
  bool shapeResult = false;      // the word that begins what a shape shows to readers that cannot read the shape
  bool fallbackPicture = false;  // the word that begins the picture written for readers that cannot read a shape's
  bool shapeProperty = false;    // the word that begins one of a shape's properties
  bool listTable = false;        // a word that begins a table of lists, which holds no text of the document
  bool shapeText = false;        // the word that begins the words of a text box
  int16_t listStyle = -1;        // a paragraph's list style ("ls"), of the list overrides
  int16_t listLevel = -1;        // a paragraph's level in its list ("ilvl")
};

class SteRTFImportFilter : public SteImportFilter {
 public:
  SteRTFImportFilter();

  int16_t VerifyFormat() override;
  int16_t BeginImport() override;
  int16_t ReadNext() override;
  int16_t FinishImport() override;

 protected:
  virtual void InfoWord(uint16_t index, int16_t number);
  virtual void EntryText(std::string_view text);
  virtual void UnknownWord(std::string_view, int16_t) {}

 private:
  struct GroupEntry {
    SteStyleRecord style;
    SteFontRecord font;
    int16_t fallbackCount;  // characters that stand in after a Unicode character
    int64_t scriptBaseSize;
  };
  struct StyleMapEntry {
    int16_t number = 0;
    int64_t namedIndex = 0;  // 1-based
    int16_t fontNumber = 0;  // the font table's number of the font that the definition names
  };

  RtfControlWord ReadControlWord();
  void dropRestOfChar(uint8_t lead);
  // The line ends of the source that come next; they are no text.
  size_t lineEndsAhead();
  void PushGroup();
  void PopGroup();
  void SkipGroup();
  // After a backslash: reads a "bin" word with its count and answers the count, or reads nothing and answers 0.
  int64_t readBinaryWord();
  // A group of the style sheet closed; the last one ends the sheet.
  void closeSheetGroup();
  // A field's instruction group, after "*": a hyperlink's target is kept for the field's result text.
  bool readFieldInstruction();
  // A bookmark's start or end, after "*": the two make a named place over the text between them.
  bool readBookmark();
  // Whether the control word `word` (its backslash included) comes next in the source, ending there.
  bool wordAhead(std::string_view word);
  // The properties of a row of a table within a cell, after "*": their words are read as a row's, for the row that
  // they end.
  bool readNestedRowProperties();
  // A shape's picture, after "*": its group is read, and the picture written beside it for readers that cannot read
  // it is passed over.
  bool readShapePicture();
  // A shape's instructions, after "*": the group is read for the words of a text box that they hold, and the shape's
  // properties are passed over.
  bool readShapeInstructions();
  // A shape's property, after its word: the words of a drawn title (WordArt) are read as a text box's; whether the
  // property was one.
  bool readShapeWords();
  // The next byte of the source, or the brace that closes a text box's words, still owed.
  int16_t readByte(uint8_t& byte);
  // The text of the group being read up to its end, its control words left out; the group is closed.
  std::string readGroupText();
  // A picture shape's picture, read where the shape stands.
  bool readShapeImage();
  int16_t dispatch(const RtfControlWord& word);
  int16_t OutputSpecial(uint16_t index);
  int16_t OutputEscaped(uint8_t byte);
  int16_t outputCodePage(std::string_view bytes);
  // The UTF-8 character that a byte beyond ASCII begins, with its other bytes read; empty when it begins none.
  std::string readUtf8Rest(uint8_t lead);
  // A byte beyond ASCII as it stands in the text or a style's name.
  int16_t outputHighByte(uint8_t lead);
  // Bytes of the text's code page, or of the symbol font, as UTF-8.
  std::string codePageText(std::string_view bytes) const;
  std::string inCodePage(std::string_view bytes) const;
  CodePage textCodePage() const;  // the code page of the text's bytes, from its font or the document
  // The code page of the source's bytes for a font whose set is `charSet`, `setGiven` when its table entry named one.
  CodePage codePageFor(int64_t charSet, bool setGiven) const;
  bool setGivenFor(const SteFontRecord& font) const;
  bool inSymbolFont() const;
  // The address of a hyperlink field's instruction, empty for another field.
  static std::string hyperlinkTarget(std::string_view instruction);
  // The character that a SYMBOL field's instruction names, in the font it names or the one around it.
  std::optional<char32_t> symbolFieldChar(std::string_view instruction) const;
  // Characters inside the style sheet belong to the name of the entry being read.
  void appendToSheetName(std::string_view text);
  int16_t outputScalar(char32_t scalar);
  int16_t outputUnicode(int16_t number);
  void skipFallback();
  int16_t DocumentWord(const RtfControlWord& word);
  void readTable(bool fonts);
  void beginStyleSheet();
  void startSheetFont();
  void EndStyleEntry();
  const StyleMapEntry* FindStyleEntry(int16_t number) const;
  void selectFont(int16_t number);
  // Selects font `number` for the group, and for the text when none waits; 1 when waiting text must go first.
  int16_t takeFont(int16_t number);
  int16_t finishCharacterWord(int16_t answer);
  int16_t leaveNamedStyle();

  int16_t CharacterWord(const RtfControlWord& word);
  int16_t ParagraphWord(const RtfControlWord& word);
  int16_t PageWord(uint16_t index, int16_t number);
  int16_t TableWord(uint16_t index, int16_t number);
  int16_t beginRow();
  // Tables within cells: the text goes down into a table in the cell being read, or up out of one, until it stands at
  // `level` (1 for a table of the document's own text).
  void goToTableLevel(int64_t level);
  // The text of a paragraph goes in at the level that its paragraph's words gave; `text` when text follows.
  void settleTableLevel(bool text = true);
  int16_t endNestedRow();
  // Takes back the last byte of the text when it is `byte`, whether it waits or went out.
  void dropLastOutput(uint8_t byte);
  int16_t BeginPicture(bool object);
  int16_t ReadPictureData();
  void mergeDown(int64_t slot);
  SteTabRecord& definedCell();
  SteTabRecord& textCell();
  // The paragraph that \pard begins: the document's first format, with the document's tab distance.
  SteParagraphRecord plainParagraph();
  void setBorderStyle(uint32_t bit, uint32_t everySide);
  bool inTable() const { return rowOpen_ != 0 || tableParagraphs_ != 0; }
  // Whether the text read last ends a paragraph, or none has begun: the words that follow begin one.
  bool atParagraphStart();
  bool inStyleSheet() const { return inSheet_; }
  bool inEntry() const { return indexEntryDepth_ > 0 || contentsEntryDepth_ > 0; }

  std::vector<GroupEntry> groupStack_;
  // The document's outermost group has closed: what follows it, as the NUL or the line end that some programs
  // write after the last brace, is no part of the document.
  bool documentClosed_ = false;
  std::vector<SteFontRecord> rtfFonts_;
  std::vector<bool> rtfFontSetGiven_;  // for each of rtfFonts_, whether its entry named a character set
  std::vector<SteColor> rtfColors_;
  SteStyleRecord groupStyle_;
  SteParagraphRecord groupParagraph_;
  SteFontRecord groupFont_;
  int16_t fallbackCount_ = 1;
  int64_t scriptBaseSize_ = 0;          // the size of the text before "super" or "sub" shrank it; 0 while neither is on
  int32_t codePage_ = 0;                // "ansicpg"; 0 until the source names one
  std::optional<CodePage> pcCodePage_;  // the code page that "pc" or "pca" names
  char16_t highSurrogate_ = 0;

  bool carriedStyleChange_ = false;
  bool carriedFontChange_ = false;
  bool inSheet_ = false;
  std::string sheetName_;
  int16_t sheetNumber_ = 0;
  int16_t sheetFontNumber_ = 0;  // the font of the style being defined, by its number in the font table
  // The character styles of the style sheet (\cs), which the document keeps as no named styles: by number, what
  // each gives, laid over the words of a group that names it.
  struct CharacterStyle {
    int16_t number = 0;
    SteStyleRecord look;
    SteStyleMask given;
    std::optional<int16_t> fontNumber;
  };
  std::vector<CharacterStyle> characterStyles_;
  bool sheetCharacterStyle_ = false;  // the entry being read defines a character style
  // The list table's levels by list, the lists that the list style numbers (\ls) stand for, and how far each list
  // style has counted at each level: a paragraph of a list whose writer gave its mark no \listtext of its own is
  // given the mark that its level describes, before its first words.
  struct ListLevel {
    int64_t format = 0;  // the numbering: figures, roman figures, letters, a bullet or none
    int64_t start = 1;
    int64_t follow = 0;  // after the mark: a tab, a space or nothing
    std::string text;    // the mark, the numbers of the levels standing as bytes 0 to 8
  };
  static constexpr size_t kListLevels = 9;
  std::map<int64_t, std::array<ListLevel, kListLevels>> listLevels_;
  std::map<int64_t, int64_t> listOverrides_;
  std::map<int64_t, std::array<std::optional<int64_t>, kListLevels>> listCounts_;
  std::map<int64_t, std::array<std::optional<int64_t>, kListLevels>> listStarts_;  // by list style, as it overrides
  int64_t paragraphList_ = 0;
  int64_t paragraphListLevel_ = 0;
  bool listMarkPending_ = false;
  void readListTable();
  int16_t outputListMark();
  int16_t sheetDepth_ = 0;
  SteParagraphMask basedOnMask_;
  std::vector<StyleMapEntry> styleMap_;

  int16_t defaultFontNumber_ = 0;
  int16_t currentFontNumber_ = 0;

  int64_t indexEntryDepth_ = 0;
  // The bookmarks begun and not yet ended, by name, each where it began and in which level of tables within cells.
  struct OpenBookmark {
    std::string name;
    int64_t start = 0;
    size_t level = 0;
  };
  std::vector<OpenBookmark> bookmarks_;
  // The target of the hyperlink field being read, the group depth of the field and where its result text starts.
  std::string fieldLink_;
  int64_t fieldDepth_ = 0;
  int64_t fieldStart_ = 0;
  // The character of the SYMBOL field being read, the group depth of the field and where its result text starts.
  char32_t symbolField_ = 0;
  int64_t symbolFieldDepth_ = 0;
  int64_t symbolFieldStart_ = 0;
  size_t symbolFieldNoteStart_ = 0;  // where its result starts in the words of a footnote being read
  int64_t contentsEntryDepth_ = 0;
  int64_t entryStart_ = 0;
  std::string entryText_;

  // Footnotes: the text of the one being read, kept aside, and the group depth of its group (0 when none); those read
  // go after the document's text, a paragraph each, once its outermost group closes.
  int64_t footnoteDepth_ = 0;
  std::string footnoteText_;
  SteParagraphRecord footnoteHost_;  // the format of the paragraph that the footnote stands in
  std::vector<std::string> footnotes_;
  bool footnotesDue_ = false;
  int64_t footnoteNumbers_ = 0;  // the numbers given to footnotes so far
  int64_t markedNumber_ = 0;     // the number of the mark in the text whose footnote is still to come, 0 when none
  bool noteNumbered_ = false;    // the footnote being read has a number mark of its own
  bool beginFootnote(const RtfControlWord& word);
  void endFootnote();
  void takePlainForFootnotes();
  int16_t footnoteTableWord(uint16_t index);
  int16_t boxTableWord(uint16_t index);

  // Whether the document gives its pictures as shapes' pictures, each with a picture for other readers beside it.
  bool shapePictures_ = false;
  // The depth of the group of the shape's instructions being read; 0 when none.
  int64_t shapeDepth_ = 0;
  // The depth of the group of a text box's words being read; 0 when none. Whether the box's last paragraph, which its
  // writer left open, has just been ended, and the brace that closes the box's words is still to be taken.
  int64_t shapeTextDepth_ = 0;
  bool shapeTextClosing_ = false;
  // Whether the text box being read stands in a table's cell, whose lines its words are.
  bool shapeInTable_ = false;
  // The depth of the group of the shape's instructions whose words were read, 0 when none: what the shape shows to
  // readers that cannot read it, beside its instructions, is the same words again.
  int64_t shapeWordsDepth_ = 0;
  // The paragraph formats from before the groups of a list item's mark or a text box, with the depth of each group,
  // innermost last: a list item's mark in a text box keeps the box's paragraph, the box the paragraph around it.
  struct KeptParagraph {
    int64_t depth = 0;
    SteParagraphRecord paragraph;
    int16_t tableParagraphs = 0;
    int64_t level = 0;
  };
  std::vector<KeptParagraph> keptParagraphs_;

  // What the table around a table within one of its cells keeps while the inner table is read: the inner table is
  // nested text of its own, with rows of its own.
  struct TableLevel {
    SteParagraphRecord rowRecord;
    int16_t rowOpen;
    int16_t tableParagraphs;
    int64_t tableId;
    int64_t lastCellRight;
    int64_t textSinceRow;
    int64_t textCell;
    int64_t cellParagraphEnd;
    SteParagraphRecord currentParagraph;
    bool paragraphChanged;
  };
  std::vector<TableLevel> tableLevels_;
  // The level of tables that the paragraph's words give: 0 outside tables, 1 in a table of the document's own text,
  // 2 in a table within one of its cells, and so on.
  int64_t paragraphLevel_ = 0;
  bool lineAfterTable_ = false;  // a table within the cell being read ended, and nothing followed it yet
  // The kind of cell (its alignment) that the paragraph's words give the cell its text stands in, until the text comes.
  std::optional<int16_t> cellKind_;

  SteParagraphRecord rowRecord_;
  int16_t rowOpen_ = 0;
  int16_t tableParagraphs_ = 0;
  int64_t tableId_ = 0;
  int64_t lastCellRight_ = 0;
  int64_t textSinceRow_ = 1;
  int64_t borderSide_ = 0;
  int64_t textCell_ = 0;
  // Cells of the document's own table merged into the one before them (\clmrg), by their column; how many columns
  // they added to the cells before; and how many of the row's cells, as the source defines them, have ended. A merged
  // cell adds its width to the cell before, which spans its column too, and its words run on in that cell.
  std::bitset<kMaxTabs> mergedCells_;
  int64_t spansAdded_ = 0;
  int64_t cellsEnded_ = 0;
  bool mergeNext_ = false;
  // The cell being defined is the first of cells merged down its column (\clvmgf), or one merged into the cell above
  // it (\clvmrg), so that the side between them is no border. In a row that has such a cell, each cell holds the
  // sides added to every cell itself (`foldedBorders_`), and the row adds none.
  bool mergedDownFrom_ = false;
  bool mergedDown_ = false;
  bool rowMergesDown_ = false;
  int64_t foldedBorders_ = 0;
  int64_t cellParagraphEnd_ = -1;  // the text position after the line feed of a paragraph's end within a cell
  int64_t lineSpacingTwips_ = 0;
  int64_t tabInterval_ = 0;  // the document's distance between the tab stops no paragraph sets; 0 when it gives none //
                             // the number of the last "sl" since "pard", which "slmult" may make a multiple
  // The paragraph whose indents the group's paragraph holds has ended, and none were given since.
  bool indentsEnded_ = false;

  int64_t binCount_ = 0;
  bool pictureWords_ = false;  // the words before a picture's data are being read
  int64_t pictureKind_ = 0;
  int16_t pictureWidth_ = 0;
  int16_t pictureHeight_ = 0;
  // A bitmap's "picw" and "pich" count its pixels, which are its size unless the writer gives the size it shows.
  bool pictureInPixels_ = false;
  bool pictureGoalWidth_ = false;
  bool pictureGoalHeight_ = false;
  int64_t picturePixelWidth_ = 0;
  int64_t picturePixelHeight_ = 0;
  // The percentages by which the writer shows the picture smaller or larger than its size, as word processors give a
  // picture that the author resized.
  int64_t pictureScaleX_ = kFullPictureScale;
  int64_t pictureScaleY_ = kFullPictureScale;
  // What the writer cuts off each side of the picture, in twentieths of a point; a cut below 0 adds a margin.
  struct PictureCrop {
    int64_t left = 0, right = 0, top = 0, bottom = 0;
  } pictureCrop_;
  bool picturePending_ = false;
  bool objectHasResult_ = false;
  std::shared_ptr<SteEmbedRecord> lastObject_;
  std::string objectHeader_;  // an object's own words before its data, as its source has them
};

// Twentieths of a point to points, keeping the value's sign.
int16_t TwipsToUnits(int64_t twips, bool isUnsigned);
// The grey of a shading number in hundredths of a percent, as three equal bytes; nothing for no shading.
std::optional<int64_t> ShadingGrey(int64_t shading);

}  // namespace ruvi
