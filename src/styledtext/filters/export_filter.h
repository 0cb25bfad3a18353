// The base of every exporter, and by itself the plain-text exporter. It owns the output side (the write procedure,
// an optional output buffer, number and hex writers, line-end conversion) and the walk that cuts a range of a
// document into runs of one style, paragraph format and hyperlink state, which it hands to the derived class.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "styledtext/document/page_info.h"
#include "styledtext/formats/file_proc.h"
#include "styledtext/links/link_record.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;
struct SteGlobals;
struct SteEmbedRecord;

enum SteExportFeature : uint64_t {
  kExportCutAtStyles = 0x2,
  kExportCutAtParagraphs = 0x4,
  kExportEmbedsAlone = 0x100,
  kExportBuffered = 0x1000000,
  kExportAbsorbLineEnds = 0x10000000,
};
enum SteExportOption : uint64_t {
  kExportCutAtLinks = 0x800,
  kExportCrLf = 0x2000000,
};
inline constexpr uint64_t kExportTextMember = 0xFFFFFF;

// An entry of the exporter's keyed list: what an export could not write as it stood.
struct SteListEntry {
  int64_t entryKey = 0;
  int64_t entryData = 0;
  int64_t entryOwner = 0;
  int64_t entryValue1 = 0;
  int64_t entryValue2 = 0;
  std::string entryName;  // at most 63 bytes
};

class SteExportFilter {
 public:
  SteExportFilter();
  virtual ~SteExportFilter();
  SteExportFilter(const SteExportFilter&) = delete;
  SteExportFilter& operator=(const SteExportFilter&) = delete;

  // Without a procedure the output goes into `data`, or when there is none nowhere (to measure it).
  int16_t InitExport(SteGlobals& globals, SteFileProc* proc, std::string* data, int64_t startPosition);
  // With `useRange` false the whole document; else `range`, or the selection when there is none.
  int16_t ExportDocument(SteDocument& document, const SteRange* range, uint64_t options, bool useRange);

  virtual int16_t PrepareExport() { return kSteOk; }
  // False ends the walk.
  virtual bool OutputTextRun();
  virtual int16_t FinishExport();
  // Nested text anchored at `anchor` is about to be walked (`entering`, the document still at the level around it),
  // or has been.
  virtual void NestedTextHook(bool /*entering*/, int64_t /*anchor*/) {}
  // Hands the derived filter an empty run of the style and paragraph at `offset`, as a paragraph that begins with
  // nested text begins before it.
  bool OutputEmptyRunAt(int64_t offset);
  // The data of an embedded object and its kind; an object that shares an image gives the image's. Null when the
  // object holds none.
  virtual const std::string* GetEmbedData(const SteEmbedRecord& object, int64_t& length, int64_t& kind);
  virtual void ReleaseEmbedData(const SteEmbedRecord&) {}

  std::string_view fileType() const { return fileType_; }
  const std::vector<SteListEntry>& items() const { return itemList_; }
  int64_t outputCount() const { return outCount_; }

 protected:
  void PutByte(uint8_t byte);
  void PutString(std::string_view text, uint8_t lead = 0, uint8_t trail = 0);
  void PutDecimal(int64_t value, bool isUnsigned);
  void PutHexByte(uint8_t byte);
  void FlushOutput();
  // The name that other systems know for one of ours; empty when the map has none.
  std::string MapExportFontName(std::string_view name) const;
  void AddExportItem(int64_t key, int64_t value, int64_t value2, std::string_view name, bool unique);
  int16_t writeBytes(std::string_view bytes);
  SteDocument& document() { return *document_; }
  SteGlobals& globals() { return *globals_; }

  int64_t filterKind_ = 1;
  int64_t formatVersion_ = 0x10000;
  int64_t lineEndMode_ = 1;  // 1 CR; 2 CR LF
  std::string fileType_ = "TEXT";
  uint64_t exportFeatures_ = 1;
  uint64_t exportOptions_ = 1;
  size_t bufferSize_ = 4096;
  int64_t filePosition_ = 0;
  int16_t result_ = kSteOk;
  int64_t nestDepth_ = 0;
  bool stopFlag_ = false;
  int16_t lastClass_ = 0;  // 1 after a byte below 32 or above 122; 2 after a control word
  bool suspendFlush_ = false;
  bool walkStopped_ = false;
  int64_t outCount_ = 0;
  int64_t position_ = 0;
  int64_t endPosition_ = 0;

  // The run being handed to OutputTextRun.
  std::string runText_;
  const SteStyleRecord* runStyle_ = nullptr;
  const SteParagraphRecord* runParagraph_ = nullptr;
  const SteFontRecord* runFont_ = nullptr;
  int64_t runStart_ = 0;
  uint16_t runStyleIndex_ = 0;
  bool styleChanged_ = false;
  bool paragraphChanged_ = false;
  bool fontChanged_ = false;
  bool runIsEmbed_ = false;
  bool linkSourceStart_ = false;
  bool linkTargetStart_ = false;
  SteLinkRecord linkSource_;
  SteLinkRecord linkTarget_;
  SteStyleRecord curStyle_;
  SteParagraphRecord curParagraph_;
  SteFontRecord curFont_;
  SteStyleRecord prevStyle_;
  SteParagraphRecord prevParagraph_;
  StePageInfo docInfo_;

 private:
  // Where the search for the links around a run begins, in one list as the walk reaches it: the links before `first`
  // ended at or before `position`, so they end before every later run of that list.
  struct LinkCursor {
    const SteLinkRecord* list = nullptr;
    size_t size = 0;
    int64_t position = -1;
    size_t first = 0;
  };
  LinkCursor sourceCursor_;
  LinkCursor targetCursor_;

  void walk();
  int64_t runEnd(const SteStyleRecord& style, bool& crossesLink);
  std::string textBetween(int64_t from, int64_t to);

  SteGlobals* globals_ = nullptr;
  SteDocument* document_ = nullptr;
  SteFileProc* writeProc_ = nullptr;
  std::optional<SteMemoryWriter> memoryWriter_;
  SteNullProc nullWriter_;
  std::string outBuffer_;
  uint8_t lastChar_ = 0;  // the last byte that the CR LF conversion saw
  std::vector<SteListEntry> itemList_;
};

}  // namespace ruvi
