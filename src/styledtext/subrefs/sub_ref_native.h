// The native payload of the sub-references anchored in a text block: it follows the block's record in key 1.
// Counts and nesting read from a file are checked against what remains of the payload and a depth limit; run
// indices are checked against the tables once those are read.
#pragma once

#include <cstdint>

#include "styledtext/blocks/text_block.h"

namespace ruvi {

struct SteDocument;
struct SteNativeWriter;
class SteNativeReader;

// Nested text deeper than this in a file is not read.
inline constexpr int kMaxSubRefDepth = 16;

void ste_WriteSubRefs(SteNativeWriter& payload, const SteTextBlock& block);
// The number of sub-references read; the payload's own count is trusted only as far as the bytes go.
int64_t ste_ReadSubRefs(SteDocument& document, SteNativeReader& payload, SteTextBlock& block,
                        const SteSubRefPtr& parent, int64_t version, int depth = 0);
// After a read: each block keeps as many sub-references as it has anchors, and every run of nested text names
// entries that exist.
void ste_FitSubRefsToDocument(SteDocument& document);

// One line record, as key 1 stores a block's end line and key 3 every line of a block.
void ste_PutLineRecord(SteNativeWriter& payload, const SteLineRecord& line);
SteLineRecord ste_GetLineRecord(SteNativeReader& payload);
// The items of one block record of key 1, which nested text shares.
void ste_PutBlockItems(SteNativeWriter& payload, const SteTextBlock& block, uint16_t addedFlags);
void ste_GetBlockItems(SteNativeReader& payload, int64_t version, SteTextBlock& block);

}  // namespace ruvi
