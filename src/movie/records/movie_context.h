// The place where one movie at a time plays: the stage, or a window of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "movie/movie_change.h"
#include "movie/records/movie_record.h"

namespace ruvi {

struct MovieGraphics;
struct PlayerInstance;
struct PlayerRecord;

struct MovieContext {
  bool ready = false;        // its window part and its movie record were made
  bool interrupted = false;  // by a press, which cuts the frame's effects short
  PlayerInstance* instance = nullptr;
  PlayerRecord* player = nullptr;
  std::unique_ptr<MovieRecord> movie;
  // The window part: made by stage_NewGraphics, freed by stage_DisposeGraphics.
  MovieGraphics* graphics = nullptr;
  std::vector<MovieChangeRecord> changes;  // that the host has not heard of yet
};

inline bool plr_TakeInterrupt(MovieContext& context) { return std::exchange(context.interrupted, false); }

inline PlayerRecord& playerOf(const MovieRecord& movie) { return *movie.context->player; }

}  // namespace ruvi
