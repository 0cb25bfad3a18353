// Streamed insertion: an import builds text, runs, hyperlinks, floating objects and sub-references aside, then
// merges them into the document in one step. Streams nest; the newest is the one text goes into.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "styledtext/blocks/block_list.h"
#include "styledtext/floating/floating_object.h"
#include "styledtext/links/link_record.h"
#include "styledtext/runs/run_list.h"

namespace ruvi {

struct SteDocument;
struct SteFontRecord;
struct SteParagraphRecord;
struct SteStyleRecord;

// Where a new paragraph format starts (paragraphMode).
enum SteStreamParagraphMode : int64_t {
  kStreamParagraphAtCurrent = 0,  // at the start of the current paragraph
  kStreamParagraphAtOffset = 1,   // at paragraphOffset
  kStreamParagraphAtEnd = 2,      // at the current end of the streamed text
};

struct SteInsertStream {
  int64_t insertOffset = 0;
  int64_t insertedCount = 0;
  int64_t sourcePosition = 0;  // deferred text: where the next text lies in the source
  int64_t lastStyleOffset = 0;
  uint16_t streamStyle = 0;
  uint16_t streamParagraph = 0;
  uint16_t streamFont = 0;
  uint16_t afterEmbed = 0;
  SteBlockTable streamBlocks;
  SteRunList streamStyleRuns;
  SteRunList streamParagraphRuns;
  std::vector<SteLinkRecord> streamLinkSources;
  std::vector<SteLinkRecord> streamLinkTargets;
  std::vector<SteFloatingObject> streamFloats;
  std::shared_ptr<SteInsertStream> nextStream;
  std::vector<SteSubRefPtr> streamSubRefs;
  int64_t paragraphMode = kStreamParagraphAtCurrent;
  int64_t paragraphOffset = 0;
  int64_t blockTranslated = 1;
  bool deferred = false;  // text stays in the source; blocks only count it
  int64_t ownerId = 0;
};

void ste_BeginInsertStream(SteDocument& document, int64_t offset);
// The stream text goes into now; null without one.
SteInsertStream* ste_ActiveInsertStream(SteDocument& document);
int16_t ste_StreamText(SteDocument& document, const char* text, int64_t length, const SteFontRecord* font,
                       const SteStyleRecord* style, const SteParagraphRecord* paragraph, int16_t drawMode);
// Drops the last streamed byte when it is `byte` (any byte for 0).
void ste_StreamDropLastChar(SteDocument& document, char byte);
void ste_EndInsertStream(SteDocument& document, bool caretAtStart, int16_t drawMode);

}  // namespace ruvi
