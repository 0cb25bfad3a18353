// What the player keeps for one engine: errors, open casts and files, movie contexts, and the order of purging.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "movie/records/cast_lib_record.h"
#include "movie/records/movie_context.h"
#include "movie/records/player_error.h"
#include "platform/base/component.h"
#include "platform/base/result.h"

namespace ruvi {

class ModuleHosting;
struct CoreGlobals;
struct EngineData;
struct HostCallbacks;
class ModuleHosting;
struct PlixNotificationTable;

// Resident members of one priority, linked through their records from the most to the least recently used.
struct PurgeList {
  PlayerMemberRef head;
  PlayerMemberRef tail;
};

// Bits of IdleLoadSettings::mode.
constexpr uint16_t kIdleLoadWhenFrameDone = 0x1;
constexpr uint16_t kIdleLoadEveryStep = 0x2;

struct IdleLoadSettings {
  int32_t tag = 0;
  int32_t period = 0;  // ticks between two steps
  uint16_t mode = 0;
  int32_t readChunkSize = 0x8000;
};

// Members that wait to be read ahead.
struct LoaderRecord {
  struct Request {
    PlayerMemberRef member;
    int32_t tag;
  };
  IdleLoadSettings settings;
  std::deque<Request> queue;
  int64_t lastStepTime = -1;  // in ticks
};

// A script environment that a movie switch left behind, released at the next idle step.
struct DeferredScriptEnv {
  MovieScriptEnv* env = nullptr;
  void* data = nullptr;
};

struct PlayerRecord {
  EngineData* engineData = nullptr;
  CoreGlobals* core = nullptr;
  PlayerErrors errors;
  ZunResult lastModuleResult = kOk;

  // By id. The first entry, and those of casts that were released, are empty.
  std::vector<std::unique_ptr<CastLibRecord>> castLibs{1};
  std::vector<std::unique_ptr<MovieContext>> contexts;  // oldest first
  std::vector<std::unique_ptr<MovieRecord>> preloadedMovies;
  std::vector<DeferredScriptEnv> deferredScriptEnvs;
  std::vector<OpenContainer> openContainers;

  std::array<PurgeList, kPurgePriorityCount> purgeLists;
  LoaderRecord loader;
  bool loading = false;     // nothing is purged meanwhile
  int64_t mediaBudget = 0;  // the bytes that resident media may take before loads purge some; 0 for no limit
  int64_t listedBytes = 0;  // the sum of the purge lists' members' own counts
  bool abortWait = false;   // ends the wait for a file that is still arriving
  bool haltedStep = false;
  uint32_t lastYieldTime = 0;  // when waiting input was last looked for

  std::shared_ptr<ModuleHosting> hosting;
  std::shared_ptr<PlixNotificationTable> notifications;
  Ref<IZunUnknown> netManager;
  uint32_t netIdleInterval = 0;
  uint32_t netIdleTime = 0;
};

// The callbacks that the shell installed in the player's engine.
const HostCallbacks& hostCallbacksOf(const PlayerRecord& player);
inline void plr_SetResultCode(PlayerRecord& player, ZunResult result) { player.lastModuleResult = result; }

// Visits the movies of all contexts, then the preloaded ones.
template <class Visit>
void forEachMovie(PlayerRecord& player, Visit visit) {
  for (const auto& context : player.contexts) {
    if (context->movie && context->movie->stage) visit(*context->movie);
  }
  for (const auto& movie : player.preloadedMovies) {
    if (movie && movie->stage) visit(*movie);
  }
}

}  // namespace ruvi
