/*
 * One template does the work for both public functions, for bytes and for 16-bit units: it finds
 * the movie whose font map applies, leaves newer movies alone, and calls the mapper for the width
 * and direction.
 */
#include "player/facade/movie_chars.h"

#include "movie/fonts/subst_map.h"
#include "movie/records/entry_scope.h"
#include "movie/records/movie_versions.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

template <class Char>
bool mapChars(MovieContext& context, StageContext* stage, std::span<Char> text, CharMapDirection direction) {
  const EntryScope scope(context, stage);
  // The caller's stage wins over the stage of the context's own movie. With neither, or with a
  // stage that has no movie, the text stays as it is and the result is true.
  const StageContext* in = stage ? stage : context.movie ? context.movie->stage : nullptr;
  const MovieRecord* movie = in ? in->movie : nullptr;
  if (!movie || mov_GetProductVersion(movie->config) >= kProductWithUtf8) return true;
  const FontSubstMap* map = movie->fontSubstMap.get();
  if constexpr (sizeof(Char) == 1) {
    if (direction == CharMapDirection::FromMac) return font_MapCharsFromMac(map, text);
    font_MapCharsToMac(map, text);
  } else {
    if (direction == CharMapDirection::FromMac) return font_MapWideCharsFromMac(map, text);
    font_MapWideCharsToMac(map, text);
  }
  return true;
}

}  // namespace

bool plr_MapMovieChars(MovieContext& context, StageContext* stage, std::span<char> text, CharMapDirection direction) {
  return mapChars(context, stage, text, direction);
}

bool plr_MapMovieChars16(MovieContext& context, StageContext* stage, std::span<char16_t> text,
                         CharMapDirection direction) {
  return mapChars(context, stage, text, direction);
}

}  // namespace ruvi
