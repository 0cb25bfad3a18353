/*
 * Reads and writes single settings in a movie's config and info list, narrowing callers' values to
 * the 16-bit fields where needed.
 */
#include "movie/movie_settings.h"

#include "graphics/pixmap/pixmap.h"
#include "movie/records/movie_versions.h"

namespace ruvi {

void mov_SetConfigDefaults(MovieRecord& movie) {
  movie.config = {.stageColor = kWhiteColor, .colorDepth = kFormatRgb32.depth};
  // Computed from the config, so it has to follow the assignment above, which also resets the
  // fields not named there.
  movie.productVersion = mov_GetProductVersion(movie.config);
}

void mov_SetDefaultPalette(MovieRecord& movie, MovieMemberRef palette) {
  movie.config.defaultPaletteCastLib = palette.castLib;
  // A built-in palette is stored one higher than its number, so -1 becomes 0; a member number is
  // stored unchanged.
  movie.config.defaultPaletteMember = static_cast<int16_t>(palette.isBuiltIn() ? palette.member + 1 : palette.member);
}

void mov_SetStageRect(MovieRecord& movie, const GfxRect& rect) {
  const auto stored = [](int32_t edge) { return static_cast<int16_t>(edge); };
  movie.config.stageRect = {stored(rect.left), stored(rect.top), stored(rect.right), stored(rect.bottom)};
}

int32_t mov_GetInternalCastLoadMode(const MovieRecord& movie) {
  const ByteSpan mode = movie.info.item(MovieInfoItem::InternalCastLoadMode);
  // An item of fewer than two bytes, an empty one included, gives the default mode.
  return mode.size() >= sizeof(uint16_t) ? be_ReadU16(mode.data()) : kLoadAfterFrameOne;
}

void mov_NewInfoList(MovieRecord& movie) {
  movie.info = {};
  movie.info.setFlag(MovieInfoFlag::EditShortcuts, false);
}

}  // namespace ruvi
