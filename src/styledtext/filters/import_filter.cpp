#include "styledtext/filters/import_filter.h"

#include <algorithm>
#include <array>

#include "platform/text/text.h"
#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/engine/globals.h"
#include "styledtext/formats/characters.h"
#include "styledtext/formats/font_pattern.h"
#include "styledtext/links/links.h"
#include "styledtext/memory/error_frame.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/streams/insert_stream.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"
#include "styledtext/view/text_view.h"

namespace ruvi {
namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr size_t kOutputGrowth = 1024;
constexpr size_t kNoteNameLimit = 63;

// A hyperlink of the text being streamed, its range counted from the stream's start.
void streamLink(SteDocument& document, SteLinkList list, const SteLinkRecord& link) {
  if (SteInsertStream* stream = ste_ActiveInsertStream(document)) {
    (list == SteLinkList::Sources ? stream->streamLinkSources : stream->streamLinkTargets).push_back(link);
  }
}

}  // namespace

// The code pages' own mapping, but for an en dash and an em dash that change places, a currency sign that becomes the
// Mac set's one, a soft hyphen that becomes the engine's unit separator, and a y with diaeresis that is dropped.
constexpr std::array<uint8_t, 128> kImportCharTable = {
    0xDB, 0x00, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0x00, 0xDC, 0xCE, 0x00, 0x00, 0x00, 0x00, 0xD4, 0xD5,
    0xD2, 0xD3, 0xA5, 0xD1, 0xD0, 0xF7, 0xAA, 0x00, 0xDD, 0xCF, 0x00, 0x00, 0xD9, 0xCA, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4,
    0x00, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0x1F, 0xA8, 0xF8, 0xA1, 0xB1, 0x00, 0x00, 0xAB, 0xB5, 0xA6, 0xE1, 0xFC,
    0x00, 0xBC, 0xC8, 0x00, 0x00, 0x00, 0xC0, 0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8,
    0xED, 0xEA, 0xEB, 0xEC, 0x00, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0x00, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0x00, 0x00,
    0xA7, 0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95, 0x00, 0x96,
    0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0x00, 0x00, 0x00,
};

std::span<const uint8_t, 128> ImportCharTable() { return kImportCharTable; }

SteImportFilter::SteImportFilter() = default;
SteImportFilter::~SteImportFilter() = default;

int16_t SteImportFilter::AttachSource(SteGlobals& globals, SteFileProc* proc,
                                      std::optional<std::string_view> memorySource, int64_t start, int64_t end) {
  globals_ = &globals;
  insertionOffset_ = insertedCount_ = lastCharLength_ = 0;
  outputTotal_ = 0;
  output_.clear();
  currentStyle_ = globals.defaultStyle;
  currentParagraph_ = globals.defaultParagraph;
  currentFont_ = globals.defaultFont;
  defaultPointSize_ = kDefaultPointSize;
  notes_.clear();
  lastResult_ = source_.AttachSource(proc, memorySource, start, end, (features_ & kFeatureBuffered) != 0);
  return lastResult_;
}

int16_t SteImportFilter::OutputChar(uint8_t byte) {
  if (divert_) {
    *divert_ += static_cast<char>(byte);
    return 0;
  }
  if ((features_ & kFeatureCollapseSpaces) != 0 && byte == ' ' && lastOutput_ <= ' ') return 0;
  output_ += static_cast<char>(byte);
  outputBefore_ = lastOutput_;
  lastOutput_ = byte;
  ++outputTotal_;
  if (output_.size() < outputCapacity_) return 0;
  if ((features_ & kFeatureGrowingOutput) == 0) return 1;
  outputCapacity_ += kOutputGrowth;
  ReportProgress();
  return 0;
}

int16_t SteImportFilter::OutputString(std::string_view text) {
  for (const char c : text) {
    if (c == '\0') break;
    if (OutputChar(static_cast<uint8_t>(c)) != 0) return 1;
  }
  return 0;
}

int16_t SteImportFilter::OutputScalar(char32_t scalar) {
  std::string bytes;
  txt_AppendScalar(bytes, scalar);
  int16_t full = 0;
  for (const char c : bytes) full |= OutputChar(static_cast<uint8_t>(c));
  return full;
}

void SteImportFilter::SaveOutput() { saved_ = {output_.size(), outputTotal_, lastOutput_, outputBefore_}; }

void SteImportFilter::RestoreOutput() {
  if (saved_.count <= output_.size()) output_.resize(saved_.count);
  outputTotal_ = saved_.total;
  lastOutput_ = saved_.last;
  outputBefore_ = saved_.before;
}

void SteImportFilter::AddImportNote(int64_t kind, int64_t start, int64_t end, std::string_view name, bool unique) {
  const std::string_view kept = txt_Truncate(name, kNoteNameLimit);
  if (unique && std::any_of(notes_.begin(), notes_.end(),
                            [&](const SteImportNote& note) { return note.kind == kind && note.name == kept; })) {
    return;
  }
  notes_.push_back({kind, 0, start, end, std::string(kept)});
}

void SteImportFilter::ReportProgress() {
  if (!working_ || !working_->hooks.ProgressHook) return;
  working_->hooks.ProgressHook(*working_, kProgressImport, source_.startPosition() + source_.consumed(),
                               source_.endPosition());
}

int16_t SteImportFilter::ReadNext() {
  if (source_.sourcePosition() >= source_.endPosition()) return 0;
  std::string block;
  lastResult_ = source_.ReadBlock(block, kSteImportBlockSize);
  if ((importFlags_ & kImportDeferredText) == 0) {
    ConvertLineEnds(block);
  } else {
    output_ += block;
  }
  if (!output_.empty()) lastOutput_ = static_cast<uint8_t>(output_.back());
  outputTotal_ += static_cast<int64_t>(output_.size());
  return output_.empty() ? 0 : 1;
}

void SteImportFilter::ConvertLineEnds(std::string_view block) {
  // A LF straight after a CR goes; every other LF becomes a CR, also across blocks.
  for (const char c : block) {
    const auto byte = static_cast<uint8_t>(c);
    const bool pairedLf = byte == kLf && lastLineEndByte_ == kCr;
    lastLineEndByte_ = byte;
    if (pairedLf) continue;
    output_ += static_cast<char>(byte == kLf ? kCr : byte);
  }
}

std::optional<std::string> SteImportFilter::ConvertEmbed(std::string_view data, int64_t kind) {
  if (kind == kEmbedBitmap && pictureReader_ && !data.empty()) return pictureReader_(data);
  return std::nullopt;
}

void SteImportFilter::MapFont(SteFontRecord& font, int64_t, int flag) {
  if (!working_) return;
  const bool byAlternate = flag != 0;
  if (tmb_FontAvailable(*working_, font, false)) return;
  const std::string name(ste_FontNameText(font.name));
  const std::string_view mapped = ste_MapFontName(ImportFontMap(), name);
  if (!mapped.empty()) {
    font.alternateName = font.name;
    ste_SetFontNameText(font.name, mapped);
  }
  if (tmb_FontAvailable(*working_, font, false)) return;
  if (!byAlternate || !tmb_FontAvailable(*working_, font, true)) {
    // Neither is here: the default font stands in, and keeps the name that was asked for.
    const SteFontName asked = font.name;
    font = globals_->defaultFont;
    font.alternateName = asked;
  } else {
    font.alternateName = font.name;
  }
}

void SteImportFilter::TranslateChars(SteDocument&) {
  // The source is brought to UTF-8 as it is read, so no block holds characters of another set.
}

void SteImportFilter::FlushText() {
  SteDocument& document = *working_;
  // Only whole UTF-8 goes into the document: a character cut by the end of the output waits for the next flush,
  // and bytes that make no character become replacement characters.
  std::string carried;
  if (!lastFlush_) {
    const size_t tail = ste_UnfinishedTail(output_);
    if (tail > 0 && tail < output_.size()) {
      carried = output_.substr(output_.size() - tail);
      output_.resize(output_.size() - tail);
    }
  }
  if (!txt_IsValidUtf8(output_)) output_ = txt_RepairUtf8(output_);
  if (sourceLinkPending_) {
    pendingSourceLink_.id = nextSourceLinkId_++;
    if (pendingSourceLink_.start >= pendingSourceLink_.end) {
      pendingSourceLink_.start = insertedCount_;
      pendingSourceLink_.end = insertedCount_ + static_cast<int64_t>(output_.size());
    }
    streamLink(document, SteLinkList::Sources, pendingSourceLink_);
  }
  // A named place around no text, as a page writes one before a heading or a line, names the character after it and
  // waits until that character is read. Given the text before it, it would name a place above.
  if (targetLinkPending_) {
    if (pendingTargetLink_.start >= pendingTargetLink_.end) {
      pendingTargetLink_.start = std::max(pendingTargetLink_.start, insertedCount_);
      pendingTargetLink_.end = pendingTargetLink_.start + 1;
    }
    waitingTargetLinks_.push_back(pendingTargetLink_);
  }
  const int64_t flushedEnd = insertedCount_ + static_cast<int64_t>(output_.size());
  if (!output_.empty()) lastCharLength_ = static_cast<int64_t>(output_.size() - txt_PrevChar(output_, output_.size()));
  for (auto link = waitingTargetLinks_.begin(); link != waitingTargetLinks_.end();) {
    if (link->end > flushedEnd && !lastFlush_) {
      ++link;
      continue;
    }
    // One after the last character names that character, the nearest there is.
    if (link->start >= flushedEnd && flushedEnd >= lastCharLength_ && lastCharLength_ > 0) {
      link->start = flushedEnd - lastCharLength_;
      link->end = flushedEnd;
    }
    if (link->start < flushedEnd) {
      // It names the whole of a character of several bytes.
      if (link->start >= insertedCount_) {
        const auto at = static_cast<size_t>(link->start - insertedCount_);
        link->end = std::max(link->end, link->start + static_cast<int64_t>(txt_NextChar(output_, at) - at));
      }
      link->id = nextTargetLinkId_++;
      link->end = std::min(link->end, flushedEnd);
      streamLink(document, SteLinkList::Targets, *link);
    }
    link = waitingTargetLinks_.erase(link);
  }
  if (!output_.empty()) {
    if (firstFlush_) {
      styleChanged_ = fontChanged_ = true;
      firstFlush_ = false;
    }
    const bool styles = (importFlags_ & kImportStyles) != 0;
    const bool paragraph =
        paragraphChanged_ && (importFlags_ & kImportParagraphs) != 0 && (features_ & kFeatureNoParagraphRecord) == 0;
    // A style names no font of its own here: it goes with the font in force, which a new style takes as well.
    std::optional<SteFontRecord> font;
    if ((fontChanged_ || styleChanged_) && styles) {
      font = currentFont_;
      MapFont(*font, sourceCharset_, 1);
    }
    if (paragraph) paragraphChanged_ = false;
    const SteParagraphRecord* given = paragraph ? &currentParagraph_ : nullptr;
    if (pendingParagraph_ && (importFlags_ & kImportParagraphs) != 0) {
      given = &*pendingParagraph_;
      if (SteInsertStream* stream = ste_ActiveInsertStream(document)) {
        // Paragraph runs go in order: a format never starts before the one given last.
        const int64_t start = pendingParagraphStart_ < 0 ? insertedCount_ : pendingParagraphStart_;
        lastParagraphStart_ = std::clamp<int64_t>(start, lastParagraphStart_, insertedCount_);
        stream->paragraphMode = kStreamParagraphAtOffset;
        stream->paragraphOffset = lastParagraphStart_;
      }
    }
    const int64_t length = (importFlags_ & kImportText) != 0 ? static_cast<int64_t>(output_.size()) : 0;
    ste_StreamText(document, output_.data(), length, font ? &*font : nullptr,
                   styleChanged_ && styles ? &currentStyle_ : nullptr, given, 0);
    pendingParagraph_.reset();
    endsWithBreak_ = output_.back() == kCr;
    insertionOffset_ += static_cast<int64_t>(output_.size());
    insertedCount_ += static_cast<int64_t>(output_.size());
    output_.clear();
  }
  output_ = std::move(carried);
  sourceLinkPending_ = targetLinkPending_ = false;
  ReportProgress();
}

bool SteImportFilter::ContinueSourceLink(const SteLinkRecord& link) {
  SteLinkRecord* before = nullptr;
  if (sourceLinkPending_) {
    before = &pendingSourceLink_;
  } else if (SteInsertStream* stream = ste_ActiveInsertStream(*working_);
             stream && !stream->streamLinkSources.empty()) {
    before = &stream->streamLinkSources.back();
  }
  if (before == nullptr || before->end != link.start || before->text != link.text) return false;
  before->end = std::max(before->end, link.end);
  return true;
}

void SteImportFilter::ApplyParagraph(SteParagraphRecord& paragraph, int64_t position, bool addCr) {
  if (position == -1) {
    const bool endsWithBreak = outputWaiting() ? lastOutput_ == kCr : (insertedCount_ == 0 || endsWithBreak_);
    if (addCr || !endsWithBreak) {
      output_ += static_cast<char>(kCr);
      outputBefore_ = lastOutput_;
      lastOutput_ = kCr;
      ++outputTotal_;
    }
    FlushText();
  }
  // The format holds from `position` (or from here) on, and goes with the next text that is inserted.
  pendingParagraph_ = paragraph;
  pendingParagraph_->useCount = 0;
  pendingParagraphStart_ = position;
  paragraph.formatFlags &= ~kParagraphMarkWidth;
}

// A new nested text opens with a style run and a paragraph run naming the first entries of the document's tables.
// They are uses as any run's are (the closing runs aside, as nested text counts them): the text streamed in takes
// their places and gives up their uses, which left uncounted took uses from the document's own text until its first
// paragraph format was purged while its paragraphs still named it.
void SteImportFilter::countOpeningRuns(SteDocument& document, const SteSubRef& text, int64_t delta) {
  for (size_t i = 0; i + 1 < text.styleRuns.size(); ++i)
    ste_AdjustStyleUse(document, text.styleRuns[i].runIndex, delta);
  for (size_t i = 0; i + 1 < text.paragraphRuns.size(); ++i) {
    const uint16_t index = text.paragraphRuns[i].runIndex;
    if (index < document.paragraphTable.size()) document.paragraphTable[index].useCount += delta;
  }
}

void SteImportFilter::BeginNestedText() {
  SteDocument& document = *working_;
  const bool last = std::exchange(lastFlush_, true);
  FlushText();
  lastFlush_ = last;
  NestedLevel level{ste_NewSubRef(ste_DocMemGlobals(document)),
                    insertedCount_,
                    insertionOffset_,
                    lastParagraphStart_,
                    std::move(pendingParagraph_),
                    pendingParagraphStart_,
                    endsWithBreak_,
                    firstFlush_,
                    lastOutput_,
                    outputBefore_};
  pendingParagraph_.reset();
  pendingParagraphStart_ = -1;
  insertedCount_ = insertionOffset_ = lastParagraphStart_ = 0;
  endsWithBreak_ = false;
  firstFlush_ = true;
  lastOutput_ = outputBefore_ = 0;
  // The nested text is streamed as the document's is, into the sub-reference entered for it.
  level.subRef->records.front().parent = document.currentSubRef;
  countOpeningRuns(document, level.subRef->active(), 1);
  ste_EnterSubRef(document, level.subRef);
  ste_BeginInsertStream(document, 0);
  nested_.push_back(std::move(level));
}

bool SteImportFilter::EndNestedText() {
  if (nested_.empty()) return false;
  SteDocument& document = *working_;
  const bool last = std::exchange(lastFlush_, true);
  FlushText();
  lastFlush_ = last;
  // The runs of the text around it are still streamed and name entries of the tables as they are: nothing may purge
  // them yet.
  const uint64_t bulk = document.stateFlags & kStateBulkChange;
  document.stateFlags |= kStateBulkChange;
  ste_EndInsertStream(document, true, 0);
  document.stateFlags = (document.stateFlags & ~static_cast<uint64_t>(kStateBulkChange)) | bulk;
  const bool empty = document.textLength == 0;
  ste_LeaveSubRef(document);
  NestedLevel level = std::move(nested_.back());
  nested_.pop_back();
  insertedCount_ = level.insertedCount;
  insertionOffset_ = level.insertionOffset;
  lastParagraphStart_ = level.lastParagraphStart;
  pendingParagraph_ = std::move(level.pendingParagraph);
  pendingParagraphStart_ = level.pendingParagraphStart;
  endsWithBreak_ = level.endsWithBreak;
  firstFlush_ = level.firstFlush;
  lastOutput_ = level.lastOutput;
  outputBefore_ = level.outputBefore;
  if (empty) {
    // Nothing took the place of its opening runs: their uses go with it.
    countOpeningRuns(document, level.subRef->active(), -1);
    ste_DisposeSubRef(level.subRef);
    return false;
  }
  // The anchor goes in at once, with the style in force, and its stream hands it the nested text.
  if (SteInsertStream* stream = ste_ActiveInsertStream(document)) stream->streamSubRefs.push_back(level.subRef);
  styleChanged_ = fontChanged_ = true;
  OutputChar(static_cast<uint8_t>(kSubRefAnchor));
  FlushText();
  return true;
}

void SteImportFilter::abandonNestedText(SteDocument& document) {
  for (; !nested_.empty(); nested_.pop_back()) {
    if (document.insertStream) document.insertStream = std::move(document.insertStream->nextStream);
    ste_LeaveSubRef(document);
    countOpeningRuns(document, nested_.back().subRef->active(), -1);  // nothing of it goes in
  }
}

int16_t SteImportFilter::ImportInto(SteDocument& document, int64_t offset, uint64_t importFlags, int16_t endMode,
                                    int16_t drawMode) {
  // The text is built aside in a streamed insertion and goes into the document in one step at the end, so a
  // document that held text keeps it as it was when the import fails.
  working_ = &document;
  drawMode_ = drawMode;
  importFlags_ = importFlags;
  nextSourceLinkId_ = ste_NextFreeLinkId(document, SteLinkList::Sources);
  nextTargetLinkId_ = ste_NextFreeLinkId(document, SteLinkList::Targets);
  firstFlush_ = true;
  cancelled_ = false;
  insertedCount_ = 0;
  lastParagraphStart_ = 0;
  makeLinkStyles();

  int16_t result = kSteOk;
  bool streaming = false;
  const int16_t raised = ste_WithFrame(ste_DocMemGlobals(document), [&] {
    result = BeginImport();
    if (result != kSteOk) return;
    const int64_t length = ste_GetTextLength(document);
    insertionOffset_ = offset < 0 ? document.selectionAnchor : offset;
    insertionOffset_ = std::clamp<int64_t>(insertionOffset_, 0, length);
    streamOffset_ = insertionOffset_;
    ste_BeginInsertStream(document, insertionOffset_);
    streaming = true;
    lastFlush_ = false;
    while (!cancelled_) {
      const int16_t more = ReadNext();
      if (cancelled_) break;
      lastFlush_ = more == 0;
      FlushText();
      if (more == 0) break;
    }
    // Nested text that the source left open ends with it, its text kept.
    while (!cancelled_ && nestedTextDepth() > 0) EndNestedText();
    if (pageSettingsPresent_ && (importFlags_ & kImportPageSettings) != 0 && !cancelled_) {
      ste_SetPageInfo(document, pageSettings_, true, 0);
    }
    FinishImport();
    result = source_.lastResult() != kSteOk ? source_.lastResult() : lastResult_;
    if (cancelled_) return;
    streaming = false;
    ste_EndInsertStream(document, endMode != 0, drawMode_);
    // A link lies within the text, however much of the text its source dropped again.
    for (std::vector<SteLinkRecord>* links : {&document.linkSources, &document.linkTargets}) {
      for (size_t i = 0; i + 1 < links->size();) {
        SteLinkRecord& link = (*links)[i];
        link.end = std::min(link.end, document.textLength);
        if (link.start < 0 || link.start >= link.end) {
          links->erase(links->begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          ++i;
        }
      }
    }
    EndImport();
    if ((importFlags_ & kImportNamedStylePass) != 0) ste_ApplyNamedParagraphs(document, 0, 0);
  });
  abandonNestedText(document);
  if (streaming && document.insertStream) {
    document.insertStream = std::move(document.insertStream->nextStream);  // nothing goes in
  }
  working_ = nullptr;
  if (cancelled_) return kSteCancelled;
  if (raised != kSteOk) return raised;
  return result == kSteEndOfSource ? kSteOk : result;
}

void SteImportFilter::makeLinkStyles() {
  SteDocument& document = *working_;
  constexpr uint16_t kOn = 0xFE00;
  constexpr uint16_t kDim = 0x9D00;
  const SteColor targetColors[3] = {{kOn, kDim, kOn, 0}, {kOn, kDim, 0, 0}, {kDim, kOn, kOn, 0}};
  const SteColor sourceColors[3] = {{0, 0, 0xE000, 0}, {0xE000, 0, 0, 0}, {0xE000, 0, 0xE000, 0}};
  for (size_t i = 0; i < 3; ++i) {
    if (targetLinkStyles_[i] == 0) {
      targetLinkStyles_[i] = ste_MakeLinkStyle(document, targetColors[i], 0, SteLinkColorUse::Background);
    }
    if (sourceLinkStyles_[i] == 0) {
      sourceLinkStyles_[i] = ste_MakeLinkStyle(document, sourceColors[i], 1u << kAttrUnderline, SteLinkColorUse::Text);
    }
  }
}

}  // namespace ruvi
