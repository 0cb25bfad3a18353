/*
 * Runs a whole native export or import as a single step of the general filter interface. The
 * exporter picks the document or a copy of the range in PrepareExport, writes it all in the first
 * OutputTextRun and drops the copy in FinishExport. The importer checks the signature, sets the
 * parts to skip, then reads everything in one ReadNext and repairs the tables. Both pass their
 * choice of parts through the document's skipFlags, which go back to 0 after the work.
 */
#include "styledtext/native/native_filters.h"

#include "styledtext/blocks/block_table.h"
#include "styledtext/clipboard/range_copy.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/native/native_format.h"

namespace ruvi {
namespace {

constexpr uint64_t kNativeExportFeatures = 0x30F;
constexpr uint64_t kNativeImportFeatures = 0x4000030F;
constexpr uint64_t kAllParts = 0xFFFFFF;
constexpr uint64_t kImportParts = 0x3FFFFF;
constexpr int kBalanceRounds = 6;

}  // namespace

SteNativeExportFilter::SteNativeExportFilter() {
  filterKind_ = 3;
  exportFeatures_ = kNativeExportFeatures;
  formatVersion_ = kSteNativeVersion;
  fileType_ = "stxd";
}

int16_t SteNativeExportFilter::PrepareExport() {
  SteDocument& doc = document();
  written_ = false;
  if (position_ == 0 && endPosition_ == ste_GetTextLength(doc)) {
    // The flags name what to leave out, so the chosen parts are inverted: options of 0xFFFFF0 give
    // skipFlags of 0x00000F.
    doc.skipFlags = exportOptions_ ^ kAllParts;
    return kSteOk;
  }
  // A part of a document is written as a document of its own.
  const SteRange range{position_, endPosition_};
  rangeCopy_ = ste_CopyRange(doc, &range);
  if (!rangeCopy_) {
    result_ = kSteOutOfMemory;
    return kSteOutOfMemory;
  }
  rangeCopy_->skipFlags = exportOptions_ ^ kAllParts;
  return kSteOk;
}

bool SteNativeExportFilter::OutputTextRun() {
  // All output happens in the first call; a further one before the next PrepareExport writes
  // nothing.
  if (written_) return false;
  written_ = true;
  SteDocument& doc = rangeCopy_ ? *rangeCopy_ : document();
  // The walk's own procedure and position carry the file.
  struct Sink final : SteFileProc {
    explicit Sink(SteNativeExportFilter& filter) : filter(filter) {}
    int16_t operator()(void* data, SteFileVerb verb, int64_t&, int64_t& length) override {
      if (verb != SteFileVerb::Transfer) return kSteOk;
      // The position is ignored, so the bytes land in the order of the calls.
      return filter.writeBytes(std::string_view(static_cast<const char*>(data), static_cast<size_t>(length)));
    }
    SteNativeExportFilter& filter;
  } sink(*this);
  int64_t position = filePosition_;
  int16_t answer = ste_WriteNative(doc, position, std::nullopt, sink, 0);
  if (answer == kSteOk) answer = ste_WriteNativeEnd(doc, position, sink);
  doc.skipFlags = 0;
  if (answer != kSteOk) result_ = answer;
  return false;
}

int16_t SteNativeExportFilter::FinishExport() {
  // A later export of the whole document would otherwise pick up this copy, because OutputTextRun
  // prefers it.
  rangeCopy_.reset();
  return SteExportFilter::FinishExport();
}

SteNativeImportFilter::SteNativeImportFilter() {
  kind_ = SteFilterKind::Native;
  features_ = kNativeImportFeatures;
}

int16_t SteNativeImportFilter::VerifyFormat() { return ste_IsNativeFile(source_.proc(), source_.startPosition()); }

int16_t SteNativeImportFilter::BeginImport() {
  workingDocument().skipFlags = importFlags_ ^ kImportParts;
  return kSteOk;
}

int16_t SteNativeImportFilter::ReadNext() {
  SteDocument& doc = workingDocument();
  int64_t position = source_.startPosition();
  // Deferred reading leaves the document with a pointer to the source's procedure, so it is not
  // used on the flags alone.
  const bool deferred =
      (importFlags_ & kImportDeferredText) != 0 && (features_ & kFeatureDeferredText) != 0 && source_.callerProc();
  lastResult_ = deferred ? ste_ReadNativeDeferred(doc, position, std::nullopt, source_.proc())
                         : ste_ReadNative(doc, position, std::nullopt, source_.proc());
  doc.skipFlags = 0;
  // A read that failed or skipped parts can leave these tables empty; entry 0 is then filled with
  // the default.
  if (doc.paragraphTable.empty()) doc.paragraphTable.push_back(globals().defaultParagraph);
  if (doc.styleTable.empty()) doc.styleTable.push_back(globals().defaultStyle);
  for (SteFontRecord& font : doc.fontTable) {
    // 0x100000 is tested first, so an encoding with both bits set gives 3. The hook runs last and
    // sees the mapped font with its flag bits cleared.
    MapFont(font, (doc.textEncoding & 0x100000) ? 3 : (doc.textEncoding & 0x100) ? 2 : 1, 1);
    font.flags &= ~uint16_t{0x0024};
    if (doc.hooks.FontInitHook) doc.hooks.FontInitHook(doc, font);
  }
  // A file may hold blocks longer than this engine keeps them.
  for (int round = 0; round < kBalanceRounds && ste_BalanceBlocks(doc); ++round) {
  }
  insertedCount_ = ste_GetTextLength(doc);
  return 0;
}

}  // namespace ruvi
