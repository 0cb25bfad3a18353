// Text of older movies is in the character set of the machine that made them. These map it, in place, between that
// set and ours through the movie's font substitution map; newer movies keep their text in UTF-8 and are left alone.
#pragma once

#include <span>

#include "movie/records/movie_context.h"

namespace ruvi {

enum class CharMapDirection : int32_t { ToMac = 0, FromMac = 1 };

// True when nothing needed doing; otherwise whether the map had a table for it.
bool plr_MapMovieChars(MovieContext& context, StageContext* stage, std::span<char> text, CharMapDirection direction);
bool plr_MapMovieChars16(MovieContext& context, StageContext* stage, std::span<char16_t> text,
                         CharMapDirection direction);

}  // namespace ruvi
