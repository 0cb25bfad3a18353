// The chunks of a movie that hold its fonts and its frame and channel names.
#pragma once

#include <memory>

#include "movie/records/cast_lib_record.h"
#include "movie/records/movie_record.h"

namespace ruvi {

// Gives the movie its font substitution map: the player's own, and the one in its file.
bool font_LoadSubstMaps(MovieRecord& movie);
bool font_GetSubstMapText(MovieRecord& movie, BufStream* stream, uint32_t& length);

// The cast's font list; null after recording an error.
Ref<MemHandle> font_ReadFmapChunk(MovieContext& context, const ChunkFileRef& file, int32_t owner,
                                  int32_t productVersion);
// Builds the cast's font map for that movie from its font list, which a new cast lacks.
bool font_ReadFontList(MovieRecord& movie, const CastLibRecord& cast, std::shared_ptr<FontMap>& map);
bool font_WriteFmapChunk(CastLibRecord& cast, BufStream& stream, FontMap* map, uint32_t& length);

bool mov_ReadFrameLabels(MovieRecord& movie, BufStream& stream, uint32_t length);
bool mov_WriteFrameLabels(MovieRecord& movie, BufStream* stream, uint32_t& length);
bool mov_ReadChannelNames(MovieRecord& movie, BufStream& stream, uint32_t length);
bool mov_WriteChannelNames(MovieRecord& movie, BufStream* stream, uint32_t& length);

}  // namespace ruvi
