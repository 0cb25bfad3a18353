// The shape of every entry point into the player: take the engine lock, and say on whose behalf the code runs.
//
// Code that is called back from a module finds its movie by walking the frames from the innermost one.
#pragma once

#include <cstdint>
#include <variant>

#include "movie/records/player_record.h"
#include "platform/base/engine_lock.h"

namespace ruvi {

struct EngineRecord;
class VmContext;

// In the order of the alternatives of ContextFrame::object.
enum class ContextFrameKind : int32_t { Stage = 0, EngineData = 1, Engine = 2, Interpreter = 3 };

struct ContextFrame {
  std::variant<StageContext*, EngineData*, EngineRecord*, VmContext*> object;
  const ContextFrame* previous = nullptr;

  ContextFrameKind kind() const { return static_cast<ContextFrameKind>(object.index()); }
};

class EntryScope {
 public:
  // On behalf of the nested stage or, without one, of the movie's own.
  explicit EntryScope(MovieContext& context, StageContext* stage = nullptr)
      : EntryScope({stage || !context.movie ? stage : context.movie->stage}, context.player) {}
  explicit EntryScope(StageContext& stage);
  explicit EntryScope(PlayerRecord& player) : EntryScope({player.engineData}, &player) {}
  explicit EntryScope(EngineData& data) : EntryScope({&data}, nullptr) {}
  explicit EntryScope(EngineRecord& engine) : EntryScope({&engine}, nullptr) {}
  explicit EntryScope(VmContext& vm) : EntryScope({&vm}, nullptr) {}
  EntryScope(const EntryScope&) = delete;
  EntryScope& operator=(const EntryScope&) = delete;
  ~EntryScope() { innermost_ = frame_.previous; }

  // The stage of a scope that was made for a movie.
  StageContext& stage() const { return *std::get<StageContext*>(frame_.object); }
  // The no-error result.
  bool ok() const { return !player_ || player_->errors.current.code == PlayerError::None; }

  // The top of the context stack; null outside any entry point. Only for the thread that holds the lock.
  static const ContextFrame* innermost() { return innermost_; }

 private:
  EntryScope(ContextFrame frame, PlayerRecord* player) : frame_{frame.object, innermost_}, player_(player) {
    innermost_ = &frame_;
  }

  static inline const ContextFrame* innermost_ = nullptr;

  EngineLock lock_;  // first, so that the frame is pushed and popped under the lock
  ContextFrame frame_;
  PlayerRecord* player_;
};

}  // namespace ruvi
