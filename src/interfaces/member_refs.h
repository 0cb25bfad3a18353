// References to cast members, in the two numberings of cast libraries.
//
// The player numbers every open cast library with an id; a movie numbers the casts it uses by their position in
// its cast table, which is what scripts and scores see. The two must not be mixed, so each has a type of its own;
// plr_CastLibPosToId and plr_CastLibIdToPos convert between them.
#pragma once

#include <cstdint>

namespace ruvi {

// The castLib half of built-in palettes and transitions, whose member half is negative.
constexpr int16_t kBuiltInCastLib = -1;
// In movie numbering, kPlayerCastLibBase + n names the player's cast library n whether or not the movie lists it.
constexpr int16_t kPlayerCastLibBase = 0x4000;
constexpr int16_t kMaxMemberNumber = 32000;

template <class Numbering>
struct BasicMemberRef {
  int16_t castLib = 0;
  int16_t member = 0;

  // The one-word form: member << 16 | castLib.
  static constexpr BasicMemberRef fromPacked(uint32_t word) {
    return {static_cast<int16_t>(word), static_cast<int16_t>(word >> 16)};
  }
  constexpr uint32_t packed() const {
    return static_cast<uint32_t>(static_cast<uint16_t>(member)) << 16 | static_cast<uint16_t>(castLib);
  }

  constexpr bool isNull() const { return member == 0; }
  constexpr bool isBuiltIn() const { return member < 0; }
  friend constexpr bool operator==(BasicMemberRef, BasicMemberRef) = default;
};

// The internal form: castLib is an id in the player's cast table.
using PlayerMemberRef = BasicMemberRef<struct PlayerNumbering>;
// The script form: castLib is a position in a movie's cast table.
using MovieMemberRef = BasicMemberRef<struct MovieNumbering>;

}  // namespace ruvi
