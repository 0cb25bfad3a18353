// Laying a chunk file out as bytes.
#pragma once

#include <functional>

#include "container/chunk_file.h"

namespace ruvi {

// Takes the next bytes of the file; answers why it could not.
using ByteSink = std::function<ChunkError(ByteSpan)>;

// Writes the file big-endian and uncompressed. `offsets` receives, by chunk index, where the data of each chunk went.
ChunkError writeChunkFile(ChunkFile& file, const ByteSink& sink, std::vector<uint64_t>& offsets);

}  // namespace ruvi
