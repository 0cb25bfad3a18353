/*
 * Puts the same text through the 8-bit and the 16-bit mapping and expects both to agree, first
 * with the session's movie as it starts, then with its versions lowered.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "player/facade/movie_chars.h"
#include "player/records/script_env.h"
#include "support/headless_player.h"

namespace ruvi {

// The built-in map has the Mac's "ä" at 0x8A and ours (code page 1252) at 0xE4.
TEST(MovieChars, OnlyOlderMoviesAreMapped) {
  AuthoringSession session;
  MovieRecord& movie = *session.engine().env().movie;
  MovieContext& context = *movie.context;
  // Both strings are taken by value because the calls change them in place.
  const auto mapped = [&](std::string text, CharMapDirection direction, std::u16string wide) {
    EXPECT_TRUE(plr_MapMovieChars(context, nullptr, text, direction));
    EXPECT_TRUE(plr_MapMovieChars16(context, movie.stage, wide, direction));
    // Where char is signed, 0x8A would read as -118 and never equal the wide 138, hence the cast.
    EXPECT_TRUE(std::ranges::equal(text, wide, {}, [](char c) { return static_cast<uint8_t>(c); }));
    return text;
  };
  EXPECT_EQ(mapped("a\x8A", CharMapDirection::FromMac, u"a\x8A"), "a\x8A");

  movie.config.fileVersion = movie.config.authoringVersion = 1900;  // release 10
  EXPECT_EQ(mapped("a\x8A", CharMapDirection::FromMac, u"a\x8A"), "a\xE4");
  EXPECT_EQ(mapped("a\xE4", CharMapDirection::ToMac, u"a\xE4"), "a\x8A");
}

}  // namespace ruvi
