// The base of every import filter, and by itself the plain-text import. It owns what does not depend on the source
// format: the source (filters/import_source.h), the output buffer of text waiting to be inserted, the style,
// paragraph format and font in force that a derived filter changes while it parses, the font-name map, and the
// driver that inserts the collected text into the document through a streamed insertion.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "styledtext/blocks/text_block.h"
#include "styledtext/document/page_info.h"
#include "styledtext/filters/import_source.h"
#include "styledtext/links/link_record.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"

namespace ruvi {

struct SteDocument;
struct SteSubRef;
struct SteGlobals;

// Source bytes 0x80 to 0xFF in the Windows Latin code page, as Mac OS Roman bytes; 0 where that set has no such
// character. The HTML import takes numbered characters of that range through it.
std::span<const uint8_t, 128> ImportCharTable();

// Bits of the flags given to ImportInto; the text member passes kImportTextMember.
enum SteImportFlag : uint64_t {
  kImportText = 1u << 0,
  kImportStyles = 1u << 1,
  kImportParagraphs = 1u << 2,
  kImportPageSettings = 1u << 3,
  kImportHtmlBodyColor = 1u << 6,
  kImportLinks = 1u << 11,
  kImportHidden = 1u << 12,
  kImportHtmlBackground = 1u << 14,
  kImportHtmlClearAttributes = 1u << 15,
  kImportViewRects = 1u << 25,
  kImportDeferredText = 1u << 26,
  kImportNamedStylePass = 1u << 31,
};
inline constexpr uint64_t kImportTextMember = 0x3FFEFF;

// Bits of a filter's features.
enum SteImportFeature : uint64_t {
  kFeatureBuffered = 1u << 24,
  kFeatureNoParagraphRecord = 1u << 25,
  kFeatureGrowingOutput = 1u << 26,
  kFeatureCollapseSpaces = 1u << 27,
  kFeatureDeferredText = 1u << 30,
};

enum class SteFilterKind : uint8_t { PlainText = 1, Rtf = 2, Native = 3, Html = 4 };

// An item that an import did not turn into text.
struct SteImportNote {
  int64_t kind = 0;
  int64_t userValue = 0;
  int64_t start = 0;
  int64_t end = 0;
  std::string name;  // at most 63 bytes
};

inline constexpr size_t kSteOutputCapacity = 4096;
inline constexpr int64_t kStePointSizeLimit = 799;

class SteImportFilter {
 public:
  SteImportFilter();
  virtual ~SteImportFilter();
  SteImportFilter(const SteImportFilter&) = delete;
  SteImportFilter& operator=(const SteImportFilter&) = delete;

  // With no procedure the filter reads `memorySource`, which must outlive the import. An `end` of -1 is the
  // source's end. Answers the first read's result.
  int16_t AttachSource(SteGlobals& globals, SteFileProc* proc, std::optional<std::string_view> memorySource,
                       int64_t start, int64_t end);
  // Imports into `document` at `offset` (-1: the selection). A document that already holds text gets the import in
  // one step at the end, and is left as it was when the import fails. Answers 0, the failure, or -128 when a
  // derived filter cancelled.
  int16_t ImportInto(SteDocument& document, int64_t offset, uint64_t importFlags, int16_t endMode, int16_t drawMode);

  virtual int16_t VerifyFormat() { return kSteOk; }
  virtual int16_t BeginImport() { return kSteOk; }
  // Non-zero while there is output to insert.
  virtual int16_t ReadNext();
  // The data of an embedded object in the form this system keeps, or nothing to keep it as it is.
  // A picture's encoded bytes become a bitmap object's data (kind 5) through the reader that the filter's user gives:
  // it answers none for bytes it cannot read.
  virtual std::optional<std::string> ConvertEmbed(std::string_view data, int64_t kind);
  using PictureReader = std::function<std::optional<std::string>(std::string_view bytes)>;
  void SetPictureReader(PictureReader reader) { pictureReader_ = std::move(reader); }
  virtual int16_t FinishImport() { return kSteOk; }
  virtual void EndImport() {}
  virtual void MapFont(SteFontRecord& font, int64_t charset, int flag);
  virtual void TranslateChars(SteDocument& document);

  const std::vector<SteImportNote>& notes() const { return notes_; }
  SteFilterKind kind() const { return kind_; }

 protected:
  int16_t ReadChar(uint8_t& byte) { return source_.ReadChar(byte); }
  uint8_t PeekChar() { return source_.PeekChar(); }
  // 0, or 1 when the output buffer is full. While `divert` is given, the text goes there instead of the document.
  int16_t OutputChar(uint8_t byte);
  void DivertOutput(std::string* divert) { divert_ = divert; }
  int16_t OutputString(std::string_view text);
  // Outputs a character as its UTF-8 bytes.
  int16_t OutputScalar(char32_t scalar);
  void FlushText();
  // Lengthens the last source link of the text to take in `link` when `link` begins where that one ends and leads to
  // the same address: writers split a link into one for each change of formatting in its text. False when it is a
  // link of its own.
  bool ContinueSourceLink(const SteLinkRecord& link);
  // The format holds from `position` on; with -1 the paragraph being imported ends first (with a CR when `addCr`,
  // or when the text does not end with one) and the format holds from there. A list-item mark holds for one
  // paragraph: it is cleared in `paragraph`.
  void ApplyParagraph(SteParagraphRecord& paragraph, int64_t position, bool addCr);
  void AddImportNote(int64_t kind, int64_t start, int64_t end, std::string_view name, bool unique);
  // The text that follows, up to EndNestedText, is nested text of its own (a table inside a table's cell): what
  // waits is inserted first, and positions count from the nested text's start until it ends.
  void BeginNestedText();
  // Ends the nested text begun last: the text around it goes on with the anchor that holds it. False when there is
  // no anchor: none was begun, or the nested text is empty and goes.
  bool EndNestedText();
  // Counts the uses of the table entries that the runs of nested text name, its closing runs aside, by `delta`.
  static void countOpeningRuns(SteDocument& document, const SteSubRef& text, int64_t delta);
  size_t nestedTextDepth() const { return nested_.size(); }
  void SaveOutput();
  void RestoreOutput();
  void ReplayBytes(std::optional<std::string> bytes) { source_.ReplayBytes(std::move(bytes)); }
  void ReportProgress();
  // Appends a plain-text block to the output with its line ends made paragraph breaks.
  void ConvertLineEnds(std::string_view block);
  bool outputWaiting() const { return !output_.empty(); }
  // Where the next output byte lands in the imported text.
  int64_t textPosition() const { return insertedCount_ + static_cast<int64_t>(output_.size()); }
  SteDocument& workingDocument() { return *working_; }
  SteGlobals& globals() { return *globals_; }

  SteFilterKind kind_ = SteFilterKind::PlainText;
  uint64_t features_ = kFeatureDeferredText | 1;
  uint64_t importFlags_ = kImportText;
  int64_t sourceCharset_ = 1;
  SteImportSource source_;
  std::string output_;
  size_t outputCapacity_ = kSteOutputCapacity;
  int64_t outputTotal_ = 0;
  std::string* divert_ = nullptr;
  uint8_t lastOutput_ = 0;
  uint8_t outputBefore_ = 0;

  SteStyleRecord currentStyle_;
  SteParagraphRecord currentParagraph_;
  SteFontRecord currentFont_;
  int64_t defaultPointSize_ = kDefaultPointSize;
  int64_t pointSizeLimit_ = kStePointSizeLimit;
  uint64_t defaultRowBorder_ = 0;

  bool styleChanged_ = false;
  bool paragraphChanged_ = false;
  bool fontChanged_ = false;
  bool pageSettingsPresent_ = false;
  StePageInfo pageSettings_;

  bool sourceLinkPending_ = false;
  bool targetLinkPending_ = false;
  SteLinkRecord pendingSourceLink_;
  SteLinkRecord pendingTargetLink_;
  std::array<uint16_t, 3> sourceLinkStyles_{};
  std::array<uint16_t, 3> targetLinkStyles_{};
  int64_t nextSourceLinkId_ = 1;
  int64_t nextTargetLinkId_ = 1;

  bool cancelled_ = false;
  int16_t lastResult_ = 0;
  int64_t insertedCount_ = 0;
  int64_t insertionOffset_ = 0;
  int64_t streamOffset_ = 0;  // where the imported text goes in the document

 private:
  PictureReader pictureReader_;
  struct SavedOutput {
    size_t count = 0;
    int64_t total = 0;
    uint8_t last = 0;
    uint8_t before = 0;
  };
  void makeLinkStyles();

  SteGlobals* globals_ = nullptr;
  SteDocument* working_ = nullptr;
  int16_t drawMode_ = 0;
  bool firstFlush_ = true;
  uint8_t lastLineEndByte_ = 0;
  SavedOutput saved_;
  // What the text around each open nested text was at when that began.
  struct NestedLevel {
    SteSubRefPtr subRef;
    int64_t insertedCount = 0;
    int64_t insertionOffset = 0;
    int64_t lastParagraphStart = 0;
    std::optional<SteParagraphRecord> pendingParagraph;
    int64_t pendingParagraphStart = -1;
    bool endsWithBreak = false;
    bool firstFlush = false;
    uint8_t lastOutput = 0;
    uint8_t outputBefore = 0;
  };
  std::vector<NestedLevel> nested_;
  // Leaves every nested text still open, its text dropped, when an import stops.
  void abandonNestedText(SteDocument& document);
  std::vector<SteImportNote> notes_;
  bool endsWithBreak_ = false;                          // the inserted text ends with a paragraph break
  bool lastFlush_ = false;                              // the flush after the last read, which takes every byte
  std::vector<SteLinkRecord> waitingTargetLinks_;       // named places the flush has not yet read the text of
  int64_t lastCharLength_ = 0;                          // bytes of the last character flushed
  std::optional<SteParagraphRecord> pendingParagraph_;  // from ApplyParagraph, for the next text
  int64_t pendingParagraphStart_ = -1;                  // where it starts; -1 at the end of the text
  int64_t lastParagraphStart_ = 0;
};

}  // namespace ruvi
