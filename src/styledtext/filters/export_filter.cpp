/*
 * Turns a range of a document into a stream of output by cutting it into runs and passing them one
 * at a time to a virtual OutputTextRun. InitExport chooses where the bytes go and has to come
 * before ExportDocument, which sets the range, calls PrepareExport, walks the text inside an error
 * frame and then calls FinishExport. For each run the walk fills the run fields, which are the
 * only way a derived filter learns what to write. Output takes two paths: the Put methods gather
 * bytes in a buffer that FlushOutput empties, while the base OutputTextRun writes straight through
 * writeBytes. A filter that mixes them must flush first, or the bytes come out in the wrong order.
 */
#include "styledtext/filters/export_filter.h"

#include <algorithm>
#include <limits>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/engine/globals.h"
#include "styledtext/formats/font_pattern.h"
#include "styledtext/links/links.h"
#include "styledtext/memory/error_frame.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {
namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr size_t kBufferGrowth = 1024;
constexpr size_t kLongestItemName = 63;

}  // namespace

SteExportFilter::SteExportFilter() = default;
SteExportFilter::~SteExportFilter() = default;

// A given procedure wins over `data`; it is kept by pointer, so it must live until the export
// ends. The features must be set before this call, since they decide whether the buffer's room is
// reserved.
int16_t SteExportFilter::InitExport(SteGlobals& globals, SteFileProc* proc, std::string* data, int64_t startPosition) {
  globals_ = &globals;
  memoryWriter_.reset();
  if (proc) {
    writeProc_ = proc;
  } else if (data) {
    memoryWriter_.emplace(*data);
    writeProc_ = &*memoryWriter_;
  } else {
    writeProc_ = &nullWriter_;
  }
  filePosition_ = startPosition;
  outCount_ = 0;
  suspendFlush_ = false;
  outBuffer_.clear();
  // Only the reservation depends on the flag: PutByte gathers bytes in the buffer either way.
  if ((exportFeatures_ & kExportBuffered) != 0) outBuffer_.reserve(bufferSize_);
  itemList_.clear();
  return kSteOk;
}

int16_t SteExportFilter::writeBytes(std::string_view bytes) {
  if (bytes.empty()) return kSteOk;
  int64_t length = static_cast<int64_t>(bytes.size());
  // The procedure takes a pointer it could write through, so it gets a copy and the caller's bytes
  // stay as they are.
  std::string copy(bytes);
  return (*writeProc_)(copy.data(), SteFileVerb::Transfer, filePosition_, length);
}

// Does nothing while flushing is suspended, so a filter can still change what it has gathered. A
// failed write doesn't return to the caller: it raises, which unwinds the walk to the frame in
// ExportDocument.
void SteExportFilter::FlushOutput() {
  if (outBuffer_.empty() || suspendFlush_) return;
  const int16_t answer = writeBytes(outBuffer_);
  // Cleared before the answer is looked at, so that bytes of a failed write are not sent again by
  // a later flush.
  outBuffer_.clear();
  if (answer != kSteOk) {
    result_ = answer;
    ste_RaiseError(ste_DocMemGlobals(*document_), answer, nullptr);
  }
}

void SteExportFilter::PutByte(uint8_t byte) {
  outBuffer_ += static_cast<char>(byte);
  // 'z' (122) gives class 0, while '{' (123) and a CR (13) give class 1.
  lastClass_ = byte < 32 || byte > 122 ? 1 : 0;
  ++outCount_;
  if (outBuffer_.size() < bufferSize_) return;
  if (suspendFlush_) {
    // With flushing suspended the limit moves instead: a buffer full at 4096 bytes may grow to
    // 5120 before this is reached again.
    bufferSize_ += kBufferGrowth;
  } else {
    FlushOutput();
  }
}

// A `lead` or `trail` of 0 writes nothing, and the text ends at its first NUL even if the view is
// longer.
void SteExportFilter::PutString(std::string_view text, uint8_t lead, uint8_t trail) {
  if (lead != 0) PutByte(lead);
  for (const char c : text) {
    if (c == '\0') break;
    PutByte(static_cast<uint8_t>(c));
  }
  if (trail != 0) PutByte(trail);
}

void SteExportFilter::PutDecimal(int64_t value, bool isUnsigned) {
  // The value is a 16-bit number. One beyond that range is written as the nearest that it holds: wrapped, a tab
  // stop or a cell's edge far to the right read back as one to the left of the text, or before its start.
  int64_t v =
      isUnsigned ? std::clamp<int64_t>(value, 0, std::numeric_limits<uint16_t>::max())
                 : std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
  if (v == 0) {
    PutByte('0');
    return;
  }
  if (v < 0) {
    PutByte('-');
    v = -v;
  }
  // Five digits are enough, as the clamp leaves at most 65535. Zeros are skipped only before the
  // first digit: 305 passes over 10000 and 1000, writes 3, then the inner 0, and the last line
  // writes 5. That last digit stands outside the loop.
  bool leading = true;
  for (int64_t power = 10000; power >= 10; power /= 10) {
    const int64_t digit = v / power;
    v %= power;
    if (digit == 0 && leading) continue;
    leading = false;
    PutByte(static_cast<uint8_t>('0' + digit));
  }
  PutByte(static_cast<uint8_t>('0' + v));
}

void SteExportFilter::PutHexByte(uint8_t byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  PutByte(static_cast<uint8_t>(kDigits[byte >> 4]));
  PutByte(static_cast<uint8_t>(kDigits[byte & 0xF]));
}

std::string SteExportFilter::MapExportFontName(std::string_view name) const {
  return std::string(ste_MapFontName(ExportFontMap(), name).substr(0, 63));
}

// With `unique` set, an entry of the same key and name is kept as it was and the new values are
// dropped. Names are compared after the cut to 63 bytes, so two that differ only beyond that count
// as one.
void SteExportFilter::AddExportItem(int64_t key, int64_t value, int64_t value2, std::string_view name, bool unique) {
  const std::string kept(name.substr(0, kLongestItemName));
  if (unique && std::any_of(itemList_.begin(), itemList_.end(),
                            [&](const SteListEntry& e) { return e.entryKey == key && e.entryName == kept; })) {
    return;
  }
  itemList_.push_back({key, 0, 0, value, value2, kept});
}

// The conversion puts an LF before the byte that follows a CR, not after the CR itself: "a\rb"
// becomes "a\r\nb". This is why lastChar_ outlives the run, and why FinishExport has to look at it
// once more.
bool SteExportFilter::OutputTextRun() {
  if (runText_.empty()) return true;
  std::string converted;
  std::string_view bytes = runText_;
  if ((exportOptions_ & kExportCrLf) != 0) {
    // A CR that ends a run has its LF at the start of the next.
    for (const char c : runText_) {
      if (lastChar_ == kCr) converted += static_cast<char>(kLf);
      converted += c;
      lastChar_ = static_cast<uint8_t>(c);
    }
    bytes = converted;
  }
  outCount_ += static_cast<int64_t>(bytes.size());
  const int16_t answer = writeBytes(bytes);
  if (answer != kSteOk) result_ = answer;
  return answer == kSteOk;
}

// The pointer leads into the object or its shared image, not to a copy, so it is good only while
// that data stays unchanged.
const std::string* SteExportFilter::GetEmbedData(const SteEmbedRecord& object, int64_t& length, int64_t& kind) {
  kind = object.kind();
  const std::string* data = &object.data;
  if (kind == kEmbedSharedImage && object.image) {
    kind = object.image->dataKind;
    data = &object.image->data;
  }
  length = static_cast<int64_t>(data->size());
  return data->empty() ? nullptr : data;
}

// The output buffer is not flushed here, so an override that used the Put methods calls
// FlushOutput before handing on to this one.
int16_t SteExportFilter::FinishExport() {
  // The CR that ends the text has no next run to carry its LF.
  if ((exportOptions_ & kExportCrLf) != 0 && lastChar_ == kCr) {
    lastChar_ = kLf;
    ++outCount_;
    if (const int16_t answer = writeBytes("\n"); answer != kSteOk) return answer;
  }
  int64_t length = 0;
  return (*writeProc_)(nullptr, SteFileVerb::EndOfOutput, filePosition_, length);
}

// Gathers the text block by block, loading a block that is not resident first. With blocks 0 to
// 100 and 100 to 200, a call for 90 to 120 takes the last 10 bytes of the first and the first 20
// of the second.
std::string SteExportFilter::textBetween(int64_t from, int64_t to) {
  std::string text;
  if (document_->textBlocks.empty() || to <= from) return text;
  // From the block that holds the start on, so that a run's text costs no walk over the blocks before it.
  size_t first = 0;
  ste_FindBlock(*document_, from, &first, false);
  for (size_t i = first; i < document_->textBlocks.size(); ++i) {
    SteTextBlock& block = document_->textBlocks[i];
    if (block.start() >= to) break;
    if (block.end() <= from) continue;
    if (!block.resident() && document_->hooks.LoadBlockHook) document_->hooks.LoadBlockHook(*document_, block);
    const int64_t a = std::max(from, block.start()) - block.start();
    const int64_t b = std::min(to, block.end()) - block.start();
    // Offsets are counted within the block here; a start beyond the text the block really holds
    // adds nothing, where append would throw.
    if (a < static_cast<int64_t>(block.text.size())) {
      text.append(block.text, static_cast<size_t>(a), static_cast<size_t>(std::max<int64_t>(b - a, 0)));
    }
  }
  return text;
}

// Where the run from the position ends: at its block's end and, as the export asks, at the next style, paragraph or
// link boundary. Notes the link the run lies in, and whether a link cut it.
int64_t SteExportFilter::runEnd(const SteStyleRecord& style, bool& crossesLink) {
  SteDocument& doc = *document_;
  int64_t end = endPosition_;
  if (!doc.textBlocks.empty()) {
    const SteTextBlock& block = ste_FindBlock(doc, position_, nullptr, false);
    // The block found need not hold the position, for example at the very end of the text, so its
    // end counts only when it does.
    if (position_ >= block.start() && position_ < block.end()) end = std::min(end, block.end());
  }
  const size_t styleRun = ste_FindRunAtOffset(doc.styleRuns, position_);
  // An embedded object can be cut out as a run of its own even for a filter that doesn't cut at
  // styles.
  if ((exportFeatures_ & kExportCutAtStyles) != 0 || (style.isEmbedded() && (exportFeatures_ & kExportEmbedsAlone))) {
    if (styleRun + 1 < doc.styleRuns.size()) end = std::min(end, doc.styleRuns[styleRun + 1].start());
  }
  if ((exportFeatures_ & kExportCutAtParagraphs) != 0) {
    const size_t run = ste_FindRunAtOffset(doc.paragraphRuns, position_);
    if (run + 1 < doc.paragraphRuns.size()) end = std::min(end, doc.paragraphRuns[run + 1].start());
  }
  if ((exportOptions_ & kExportCutAtLinks) != 0) {
    // Emptied for each run, so that a run outside a link doesn't carry the record of an earlier
    // one.
    linkSource_ = SteLinkRecord();
    linkTarget_ = SteLinkRecord();
    // For a link from 10 to 20, a run from 5 is cut at 10, the next run gets the link and ends at
    // 20 at the latest, and from 20 on the cursor passes over it. Both loops leave out the last
    // entry of the list.
    auto cut = [&](const std::vector<SteLinkRecord>& links, LinkCursor& cursor, SteLinkRecord& into, bool& starts) {
      // Another list (a nested text's), or a walk that went back, starts the search again from the first link.
      if (cursor.list != links.data() || cursor.size != links.size() || position_ < cursor.position)
        cursor = {links.data(), links.size(), position_, 0};
      cursor.position = position_;
      while (cursor.first + 1 < links.size() && links[cursor.first].end <= position_) ++cursor.first;
      for (size_t i = cursor.first; i + 1 < links.size(); ++i) {
        const SteLinkRecord& link = links[i];
        // The links are in order of their starts: none after one that starts at the run's end reaches the run.
        if (link.start >= doc.textLength || link.start >= end) break;
        if (link.start > position_ && link.start < end) {
          end = link.start;
          crossesLink = true;
        } else if (link.start <= position_ && link.end > position_) {
          into = link;
          // Set for a run anywhere inside the link, not just for the one that opens it.
          starts = true;
          if (link.end < end) end = link.end;
          crossesLink = true;
        }
      }
    };
    cut(doc.linkSources, sourceCursor_, linkSource_, linkSourceStart_);
    // The targets are searched with the end that the sources already shortened, so the run stops
    // at the nearest boundary of either kind.
    cut(doc.linkTargets, targetCursor_, linkTarget_, linkTargetStart_);
  }
  return end;
}

// Calls itself for nested text. Entering a sub-reference makes the same document object show the
// nested text, so the runs, length and offsets read here then belong to that level; position_ and
// endPosition_ are shared by the levels and are kept in locals around the call.
void SteExportFilter::walk() {
  SteDocument& doc = *document_;
  const auto styleAt = [&](int64_t at) { return doc.styleRuns[ste_FindRunAtOffset(doc.styleRuns, at)].runIndex; };
  const auto paragraphAt = [&](int64_t at) {
    return doc.paragraphRuns[ste_FindRunAtOffset(doc.paragraphRuns, at)].runIndex;
  };
  uint16_t previousStyle = styleAt(position_);
  uint16_t previousParagraph = paragraphAt(position_);
  int16_t previousFont = doc.styleTable[previousStyle].fontInUse();
  prevStyle_ = doc.styleTable[previousStyle];
  prevParagraph_ = doc.paragraphTable[previousParagraph];
  bool first = true;
  while (!stopFlag_ && !walkStopped_) {
    // Nested text anchored here is written as runs of its own, in place of its anchor.
    if (textBetween(position_, position_ + 1) == std::string_view(&kSubRefAnchor, 1)) {
      // The anchor character alone proves nothing: without a nested text at this offset it is
      // exported as ordinary text.
      if (const SteSubRefPtr nested = ste_SubRefAt(doc, position_)) {
        const int64_t anchor = position_;
        const int64_t end = endPosition_;
        NestedTextHook(true, anchor);
        ste_EnterSubRef(doc, nested);
        ++nestDepth_;
        position_ = 0;
        endPosition_ = doc.textLength;
        if (endPosition_ > 0) walk();
        ste_LeaveSubRef(doc);
        --nestDepth_;
        NestedTextHook(false, anchor);
        position_ = anchor + 1;
        endPosition_ = end;
        // The filter last saw the nested text's formatting, so the next run reports style,
        // paragraph and font as changed even where they match the run before the anchor.
        first = true;
        if (position_ >= endPosition_) break;
        continue;
      }
    }
    const uint16_t styleIndex = std::min<size_t>(styleAt(position_), doc.styleTable.size() - 1);
    const uint16_t paragraphIndex = std::min<size_t>(paragraphAt(position_), doc.paragraphTable.size() - 1);
    const SteStyleRecord& style = doc.styleTable[styleIndex];
    const SteParagraphRecord& paragraph = doc.paragraphTable[paragraphIndex];
    const SteFontRecord& font = ste_FontOfStyle(doc, style);
    if (doc.hooks.ProgressHook) doc.hooks.ProgressHook(doc, 3, position_, endPosition_);
    styleChanged_ = styleIndex != previousStyle || first;
    paragraphChanged_ = paragraphIndex != previousParagraph || first;
    fontChanged_ = style.fontInUse() != previousFont || first;
    first = false;
    linkSourceStart_ = linkTargetStart_ = false;
    // Without this feature a run may span several styles, and curStyle_ and curFont_ keep the
    // values ExportDocument gave them from the first table entry.
    if ((exportFeatures_ & kExportCutAtStyles) != 0) {
      if (styleChanged_) curStyle_ = style;
      if (fontChanged_) curFont_ = font;
    }
    if ((exportFeatures_ & kExportCutAtParagraphs) != 0 && paragraphChanged_) curParagraph_ = paragraph;

    bool crossesLink = false;
    int64_t end = runEnd(style, crossesLink);
    end = std::max(end, position_);
    runText_ = textBetween(position_, end);
    // A run ends before the anchor of nested text.
    for (size_t at = runText_.find(kSubRefAnchor, 1); at != std::string::npos;
         at = runText_.find(kSubRefAnchor, at + 1)) {
      // A run from 50 with text "abc", an anchor and "def" is cut to "abc" and ends at 53, so the
      // next round starts on the anchor and enters the nested text.
      if (ste_SubRefAt(doc, position_ + static_cast<int64_t>(at))) {
        end = position_ + static_cast<int64_t>(at);
        runText_.resize(at);
        break;
      }
    }
    runIsEmbed_ = style.isEmbedded();
    // Line ends that follow the run are drawn into it across block and paragraph boundaries, each
    // as a CR: "abc" followed by "\n\r" becomes "abc\r\r" and the run ends two bytes later.
    // Tables, bordered paragraphs, embedded objects and runs touched by a link are left as cut.
    if ((exportFeatures_ & kExportAbsorbLineEnds) != 0 && !runIsEmbed_ && !crossesLink &&
        paragraph.tableBlock[kTableBorderFlags] == 0 && !paragraph.isTable()) {
      while (end < endPosition_) {
        const std::string next = textBetween(end, end + 1);
        if (next.empty() || (next[0] != '\r' && next[0] != '\n')) break;
        // Line ends of another style are a run of their own, written in their style.
        if (styleAt(end) != styleIndex) break;
        runText_ += '\r';
        ++end;
      }
    }
    runStyle_ = &style;
    runParagraph_ = &paragraph;
    runFont_ = &font;
    runStart_ = position_;
    runStyleIndex_ = styleIndex;
    if (!OutputTextRun()) {
      // The flag, unlike the break, also ends the walks of the levels around this one; each still
      // leaves its sub-reference and gets its closing NestedTextHook call.
      walkStopped_ = true;
      break;
    }
    prevStyle_ = style;
    prevParagraph_ = paragraph;
    previousStyle = styleIndex;
    previousParagraph = paragraphIndex;
    previousFont = style.fontInUse();
    position_ = end;
    if (position_ >= endPosition_) break;
  }
}

// Overwrites the run fields but leaves position_ alone, so it fits between two runs, as in
// NestedTextHook; the walk fills the fields again before its next run. All changed flags are set
// so that the filter writes the formatting in full.
bool SteExportFilter::OutputEmptyRunAt(int64_t offset) {
  SteDocument& doc = *document_;
  runStyle_ = &ste_StyleAtOffset(doc, offset);
  runParagraph_ = &ste_ParagraphFormatAtOffset(doc, offset);
  runFont_ = &ste_FontOfStyle(doc, *runStyle_);
  runStart_ = offset;
  runText_.clear();
  runIsEmbed_ = linkSourceStart_ = linkTargetStart_ = false;
  styleChanged_ = paragraphChanged_ = fontChanged_ = true;
  return OutputTextRun();
}

int16_t SteExportFilter::ExportDocument(SteDocument& document, const SteRange* range, uint64_t options, bool useRange) {
  document_ = &document;
  exportOptions_ = options;
  outCount_ = 0;
  result_ = kSteOk;
  const int64_t length = ste_GetTextLength(document);
  SteRange span{0, length};
  if (useRange) {
    if (range) {
      span = *range;
    } else if (document.selectionPoints.size() >= 2) {
      span = {document.selectionPoints[0].offset, document.selectionPoints[1].offset};
    }
  }
  span.start = std::clamp<int64_t>(std::min(span.start, span.end), 0, length);
  span.end = std::clamp<int64_t>(std::max(span.start, span.end), span.start, length);
  position_ = span.start;
  endPosition_ = span.end;
  docInfo_ = document.pageInfo;
  curStyle_ = document.styleTable[0];
  curParagraph_ = document.paragraphTable[0];
  curFont_ = ste_FontOfStyle(document, curStyle_);

  // Offsets of the range count in the main text, so any nested text being worked in is left first
  // and entered again by the restored path at the end.
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
  walkStopped_ = false;
  nestDepth_ = 0;
  if (PrepareExport() == kSteOk) {
    const int16_t raised = ste_WithFrame(ste_DocMemGlobals(document), [&] { walk(); });
    // An error raised inside nested text skips the walk's own calls to leave it; nestDepth_ tells
    // how many levels are still open.
    for (; nestDepth_ > 0; --nestDepth_) ste_LeaveSubRef(document);
    // A code that is already in result_ came first and is kept; FlushOutput stores its own before
    // raising.
    if (raised != kSteOk && result_ == kSteOk) result_ = raised;
    if (document.hooks.ProgressHook) document.hooks.ProgressHook(document, 3, endPosition_ - 1, endPosition_);
    if (result_ == kSteOk) {
      const int16_t finished = FinishExport();
      // FinishExport may set result_ itself, and that value wins over its answer.
      if (result_ == kSteOk) result_ = finished;
    }
    if (document.hooks.ProgressHook) document.hooks.ProgressHook(document, 3, endPosition_, endPosition_);
  }
  ste_RestoreSubRefPath(document, path);
  document_ = nullptr;
  return result_;
}

}  // namespace ruvi
