// The resource key table of a chunk file: which chunk of which kind belongs to which owner.
//
// An owner is a member (named by the index of its own chunk), a cast library or the movie.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/four_cc.h"

namespace ruvi {

using ChunkIndex = int32_t;
constexpr ChunkIndex kNoChunk = -1;

// The owner id of a movie's own chunks, and of the cast in an external cast file.
constexpr int32_t kFileOwner = 1024;
// The owner ids of a movie's internal casts follow kFileOwner at this distance.
constexpr int32_t kOwnerStep = 0x10000;

// Every other owner is a member.
constexpr bool isCastOwner(int32_t owner) { return owner % kOwnerStep == kFileOwner; }

struct KeyEntry {
  int32_t owner;
  FourCC code;
  ChunkIndex chunk;
};

// Sorted by owner, then by code.
using KeyTable = std::vector<KeyEntry>;

// The chunk of the entry, or kNoChunk. `position` receives where the entry is, or where it belongs.
ChunkIndex rif_FindKeyEntry(const KeyTable& table, int32_t owner, FourCC code, size_t* position = nullptr);
void rif_InsertKeyEntry(KeyTable& table, size_t position, ChunkIndex chunk, int32_t owner, FourCC code);
void rif_RemoveKeyEntry(KeyTable& table, size_t position);
std::span<const KeyEntry> keysOfOwner(const KeyTable& table, int32_t owner);
void sortKeyTable(KeyTable& table);

// The table as the contents of its chunk, in either byte order.
Bytes rif_ReadKeyTable(const KeyTable& table, bool byteSwapped);

}  // namespace ruvi
