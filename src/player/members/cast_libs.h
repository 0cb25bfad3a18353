// A movie's cast libraries as scripts and modules query and change them. Everything that only reads a field of a
// CastEntry or a CastLibRecord does that directly: see movie/cast/cast_table.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ruvi {

struct CastLibRecord;
struct MovieContext;
struct MovieRecord;
struct PathRef;

// For a cast inside a movie, the movie's.
std::string plr_GetCastLibFileName(const CastLibRecord& cast);

enum CastLibState : uint32_t {
  kCastHasNoFile = 0x01,
  kCastHasOpenMode = 0x02,
  kCastReadOnly = 0x04,
  kCastInternal = 0x08,
  kCastOldFile = 0x10,
};
uint32_t plr_GetCastLibState(const CastLibRecord& cast);
bool plr_IsCastLibProtected(const CastLibRecord& cast);

// False for a position that the movie lacks. A cast inside the movie cannot be relinked.
bool plr_SetCastLibName(MovieRecord& movie, int position, std::string_view name);
bool plr_SetCastLibFileName(MovieRecord& movie, int position, std::string_view path);
bool plr_SetCastLibPreloadMode(MovieRecord& movie, int position, int32_t mode);
bool plr_ReloadCastLibScripts(MovieRecord& movie, int position);

// The new position, or 0. An external cast without a path has no file yet.
int16_t plr_AddCastLib(MovieContext& context, std::string_view name, bool external, const PathRef* path);
// Without a path, to the cast's own file.
bool plr_SaveCastLib(MovieContext& context, int16_t castLibId, const PathRef* path);

}  // namespace ruvi
