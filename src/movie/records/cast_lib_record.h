// A cast library: the members stored in a movie's file (internal) or in a cast file that movies share (external).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "movie/file/chunk_file_ref.h"
#include "movie/records/member_record.h"
#include "movie/records/movie_config.h"
#include "platform/files/path_ref.h"

namespace ruvi {

struct MovieRecord;

// The other casts that a cast's members refer to. In its file a cast names them by their place here, from 1.
struct CastRefList {
  int16_t castLib = 0;            // the cast itself
  std::vector<int16_t> castLibs;  // the player's ids; 0 for a cast that is gone
  friend bool operator==(const CastRefList&, const CastRefList&) = default;
};

// Case-folded member names to member numbers, in rising order. Built by the first search, then kept up to date.
using MemberNameIndex = std::unordered_map<std::string, std::vector<int16_t>>;

struct CastLibRecord {
  PlayerRecord* player = nullptr;
  int16_t number = 0;  // the player's id
  int32_t refCount = 1;
  bool internal = false;
  bool loaded = false;
  bool modified = false;
  MovieRecord* movie = nullptr;  // of an internal cast
  int32_t ownerId = kFileOwner;  // under which the cast's chunks are filed

  // An internal cast has a copy of its movie's configuration, and uses its movie's file (cast_GetFile).
  MovieConfig config;
  PathRef path;
  PathRef searchBase;
  ChunkFileRef file;
  Ref<FileAccess> download;  // until the file can be opened
  int32_t openMode = 0;

  std::vector<std::unique_ptr<MemberRecord>> members;  // by member number, with gaps
  std::optional<MemberNameIndex> nameIndex;
  CastRefList refs;
  Ref<MemHandle> fontList;
  int32_t scriptContext = 0;  // its number in the interpreter; 0 until one is needed
  bool hasScripts = false;
};

}  // namespace ruvi
