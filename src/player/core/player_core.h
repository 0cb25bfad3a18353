// Making and disposing the player's core, its record and its movie contexts; and taking its errors.
#pragma once

#include <array>
#include <cstdint>

#include "movie/records/entry_scope.h"
#include "platform/engine/player_instance.h"

namespace ruvi {

struct StageContext;

constexpr int kSoundChannelOwnerCount = 16;

// One for each engine.
struct CoreGlobals {
  EngineRecord* engine = nullptr;
  uint32_t startTime = 0;  // in milliseconds
  std::array<PlayerInstance*, kSoundChannelOwnerCount> soundChannelOwners{};
  // The stage whose frame started what a channel plays, and the channel's queue serial once it had; the stage is null
  // once anything else started a sound there through the player, and the serial tells of a sound object's.
  struct FrameSoundStart {
    const StageContext* stage = nullptr;
    uint32_t queueSerial = 0;
  };
  std::array<FrameSoundStart, kSoundChannelOwnerCount> frameSoundStarts{};
  bool busyCursorShown = false;  // while a movie switch shows the busy cursor
};

void plr_InitEngineCore(EngineRecord& engine);
void plr_DisposeEngineCore(EngineRecord& engine);
// Adds the decompressors to the open registry.
bool plr_RegisterCoreModules();

// The record hangs from `data` until it is disposed, with the movie contexts that are left.
PlayerRecord* plr_NewPlayerRecord(EngineData& data);
void plr_DisposePlayerRecord(EngineData& data);
inline uint32_t plr_GetEngineFlags(const EngineData& data) { return data.flags; }
void plr_StartModuleHosting(EngineData& data);

// The player owns the context. Null after recording an error.
MovieContext* plr_NewMovieContext(PlayerInstance& instance, EngineData& data, Window* window, uint16_t options);
bool plr_DisposeMovieContext(MovieContext* context);

struct MovieContextIterator {
  EngineData* data;
  size_t next = 0;
};
inline MovieContextIterator plr_NewMovieContextIterator(EngineData& data) { return {&data}; }
// Null at the end.
MovieContext* plr_NextMovieContext(MovieContextIterator& iterator);

// Prepares a cleared record; with `withWindow` its stage gets the context's view. A failure leaves it disposed.
bool mov_NewMovieRecord(MovieContext& context, MovieRecord& movie, bool withWindow);
// `env` stands in for a script environment that was already taken from the record, and is kept alive.
void plr_DisposeMovieRecord(MovieRecord& movie, MovieScriptEnv* env = nullptr);

inline PlayerInstance* plr_GetPlayerInstance(const MovieContext& context) { return context.instance; }
inline MovieScriptEnv* plr_GetScriptEnv(const MovieContext& context) { return context.movie->scriptEnv; }
MovieScriptEnv* plr_StageScriptEnv(const StageContext& stage);
inline uint32_t plr_GetMovieLoadFlags(const MovieContext& context) { return context.movie->loadFlags; }

// The latest error, or else the first; clears all of them.
ErrorRecord plr_TakeLastError(PlayerRecord& player);
inline ZunResult plr_GetLastModuleResult(const MovieContext& context) { return context.player->lastModuleResult; }

PlayerMemberRef plr_GetWindowPalette(MovieContext& context);
void plr_SetWindowPalette(MovieContext& context, PlayerMemberRef palette);

}  // namespace ruvi
