// The bounds of words, units, display lines and paragraphs around an offset, which editing and selection use.
#pragma once

#include <cstdint>

#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;
struct SteStyleWalker;

// Class requests of the bounds search.
enum SteBoundsFlag : uint64_t {
  kBoundsTrailingBlanks = 0x1,
  kBoundsWord = 0x4,
  kBoundsControl = 0x40,
  kBoundsParagraph = 0x100,
};

void ste_GetParagraphBounds(SteDocument& document, int64_t offset, int64_t* start, int64_t* end);
void ste_FindWord(SteDocument& document, int64_t offset, int64_t& start, int64_t& end, bool preferBackward,
                  bool withTrailingBlanks);
void ste_FindWordOrControl(SteDocument& document, int64_t offset, int64_t& start, int64_t& end, bool preferBackward);
void ste_FindLineBounds(SteDocument& document, int64_t offset, int64_t& start, int64_t& end);
void ste_FindBounds(SteDocument& document, int64_t offset, uint64_t flags, int64_t& start, int64_t& end,
                    bool preferBackward);
int64_t ste_SkipContinuation(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t blockStart,
                             int64_t blockLength, int64_t offset);
// Whether the byte at `offset` is of a character beyond ASCII that keeps words apart, as a dash, a curly quote or a
// no-break blank does; the byte classes judge ASCII alone.
bool ste_SeparatesWordsBeyondAscii(SteDocument& document, int64_t offset);
// The end of a range less its trailing blanks, keeping at least its first byte.
int64_t ste_TrimTrailingBlanks(SteDocument& document, const SteRange& range);

}  // namespace ruvi
