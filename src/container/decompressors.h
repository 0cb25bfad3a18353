// Which registered decompressor reads which format of stored chunks.
#pragma once

#include <cstdint>

#include "container/chunk_error.h"
#include "platform/base/bytes.h"
#include "platform/base/four_cc.h"
#include "platform/base/zun_id.h"

namespace ruvi {

bool hasDecompressor(const ZunID& format);
// Replaces the stored bytes of a chunk of that code by its `length` bytes of contents.
ChunkError decompressChunk(const ZunID& format, FourCC code, uint32_t length, Bytes& data);

}  // namespace ruvi
