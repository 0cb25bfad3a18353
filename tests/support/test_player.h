// An engine without a window or a shell, with one movie context that holds a new empty movie.
#pragma once

#include "movie/file/movie_file.h"
#include "player/core/player_core.h"
#include "registry/registry.h"
#include "stage/stage_context.h"

namespace ruvi {

// Holds every record the engine needs as a member, so a test gets a fresh engine by declaring one
// of these.
class TestPlayer {
 public:
  TestPlayer() {
    plr_InitEngineCore(engine_);
    plr_NewPlayerRecord(data_);
    plr_RegisterCoreModules();
    plr_StartModuleHosting(data_);
    data_.mainPlayer = &instance_;
    mov_NewEmptyMovie(*plr_NewMovieContext(instance_, data_, nullptr, 0)->movie);
  }
  // data_ points at this object's engine_ and instance_, so a copy would refer to the original's
  // records.
  TestPlayer(const TestPlayer&) = delete;
  ~TestPlayer() {
    // The player record goes first, while the engine record that data_ points to is still set up.
    plr_DisposePlayerRecord(data_);
    plr_DisposeEngineCore(engine_);
    path_SetDefaultFolder(defaultFolder_);
  }

  HostCallbacks& host() { return engine_.callbacks; }
  PlayerRecord& player() { return *data_.player; }
  MovieContext& context() { return *instance_.context; }
  MovieRecord& movie() { return *context().movie; }
  StageContext& stage() { return *movie().stage; }

 private:
  // Read before the constructor's body runs, so the destructor puts back the folder from before
  // the engine started.
  PathRef defaultFolder_ = path_GetDefaultFolder();
  RegistryScope registry_;
  EngineRecord engine_;
  EngineData data_{.open = true, .engine = &engine_};
  PlayerInstance instance_;
};

}  // namespace ruvi
