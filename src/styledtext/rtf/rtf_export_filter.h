// Writes a range of a document as rich text: a header with the font table, colour table, style sheet and margins,
// then the text run by run, each change of formatting in a group of its own that holds the words in which it
// differs from the document's base formatting.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "styledtext/filters/export_filter.h"
#include "styledtext/rtf/rtf_words.h"

namespace ruvi {

struct SteEmbedRecord;

class SteRTFExportFilter : public SteExportFilter {
 public:
  SteRTFExportFilter();

  int16_t PrepareExport() override;
  bool OutputTextRun() override;
  int16_t FinishExport() override;

  void setLineEndMode(int64_t mode) { lineEndMode_ = mode; }

 protected:
  virtual int16_t HeaderHook1() { return 0; }
  virtual int16_t HeaderHook2() { return 0; }
  virtual int16_t RunHook() { return 0; }
  // Writes an embedded object as a picture or object group; no run of this filter calls it.
  virtual void WriteEmbed(const SteEmbedRecord& object);

 private:
  struct Group {
    SteStyleRecord style;
    SteFontRecord font;
  };

  void PutControlWord(RtfList list, uint16_t index, std::optional<int64_t> value = std::nullopt,
                      bool isUnsigned = false, bool trailingSpace = false);
  void word(RtfCharacter w, std::optional<int64_t> value = std::nullopt) {
    PutControlWord(RtfList::Character, static_cast<uint16_t>(w), value);
  }
  void word(RtfParagraph w, std::optional<int64_t> value = std::nullopt, bool space = false) {
    PutControlWord(RtfList::Paragraph, static_cast<uint16_t>(w), value, false, space);
  }
  void word(RtfTable w, std::optional<int64_t> value = std::nullopt, bool space = false) {
    PutControlWord(RtfList::Table, static_cast<uint16_t>(w), value, false, space);
  }
  void word(RtfSpecial w, std::optional<int64_t> value = std::nullopt, bool isUnsigned = false, bool space = false) {
    PutControlWord(RtfList::Special, static_cast<uint16_t>(w), value, isUnsigned, space);
  }
  void WrapLine(bool force);
  void OpenGroup();
  void CloseGroup();
  void addColor(SteColor color);
  size_t colorIndex(SteColor color) const;
  void PutCharFormat(const SteStyleRecord& style, const SteStyleRecord& base, bool namedStyles);
  // Words for what differs from `base`, and from `inherited` too when given: the format a reader holds that keeps
  // the document's paragraph through a named style's number.
  void PutParaFormat(const SteParagraphRecord& format, const SteParagraphRecord& base,
                     const SteParagraphRecord* inherited = nullptr);
  void putBorderKind(uint8_t side);
  void PutRowFormat(const SteParagraphRecord& format);
  void putTextByte(uint8_t byte, bool table);
  void putName(std::string_view name);
  void putUnicode(char32_t c, std::string_view standIn, bool mayWrap = true);
  void rowStart(bool table);
  void putCellAlignment();

  std::string defaultStyleName_ = "Normal Text";
  std::vector<Group> groupStack_;
  std::vector<SteFontRecord> rtfFonts_;
  std::vector<SteColor> rtfColors_;
  SteStyleRecord baseStyle_;
  SteParagraphRecord baseParagraph_;
  SteFontRecord baseFont_;
  int16_t defaultFontNumber_ = 0;
  int64_t lastLineCount_ = 0;
  size_t baseDepth_ = 0;
  bool atParagraphStart_ = false;
  // A run of list items one after the other is one list of the list table, numbered from 1, whose levels are
  // ordered or bulleted as the first item at each level is.
  struct ListSpan {
    int64_t start = 0;
    int64_t end = 0;
    uint16_t orderedLevels = 0;  // bit n: level n + 1 is numbered
    uint16_t seenLevels = 0;
    std::array<int64_t, 9> starts = {1, 1, 1, 1, 1, 1, 1, 1, 1};  // for each level, the number its first item shows
    std::array<int, 9> formats{};  // for each numbered level, how its numbers are written
  };
  bool textWithoutNamedStyle();
  void gatherLists();
  void putListTable();
  void putListWords(const SteParagraphRecord& format);
  void putListMark(int64_t paragraphStart);
  void putEmbedRun(const SteEmbedRecord& object, bool table);
  void putRunText(const SteParagraphRecord& paragraph, bool table);
  void openLinkField();
  void closeLinkField();
  // A bookmark's start or end, "bkmkstart" or "bkmkend", of the named place `name`.
  void putBookmark(std::string_view destination, std::string_view name);
  // Ends the bookmark that is open.
  void endBookmark();
  // The named place whose bookmark was begun and not yet ended, and where its words end.
  std::string openBookmark_;
  int64_t openBookmarkEnd_ = 0;
  bool fieldOpen_ = false;
  bool rowOpened_ = false;
  int64_t rowCell_ = 0;
  int64_t writingAt_ = 0;  // the offset of the text being written, which a row's format is asked for at
  bool cellAligned_ = false;
  // The row that holds the nested text being written (a table in one of its cells), which readers know no tables
  // in: the nested rows are lines of the cell, their cells apart as tabs.
  SteParagraphRecord outerRow_;
  void NestedTextHook(bool entering, int64_t anchor) override;
  bool afterPar_ = false;
  std::vector<ListSpan> lists_;
  int64_t defaultSheetEntry_ = -1;  // the named style numbered 0 in the sheet, -1 for a plain entry of its own
  // The paragraph format of the sheet's entry 0, which a reader takes for the document's: its paragraph after each
  // "pard". It is the base format's unless the document has named styles.
  SteParagraphRecord sheetParagraph_;
};

}  // namespace ruvi
