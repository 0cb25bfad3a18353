// Telling modules (at once) and the host (later, with repeats merged) that something in a movie changed.
#pragma once

#include <cstdint>

#include "interfaces/member_refs.h"

namespace ruvi {

struct MovieContext;
struct StageContext;

enum class MovieChange : int32_t {
  Player = 0,
  LoopFlag = 1,
  ScoreStepped = 3,
  Property = 5,
  Tempo = 6,
  StageColor = 7,
  Opened = 8,
  Closed = 9,
  MemberCreated = 10,
  MemberErased = 11,
  MemberMedia = 12,
  MemberProperties = 13,
  MemberScript = 14,
  ScoreReplaced = 15,
  PaletteShown = 17,
  WindowShown = 18,
  WindowHidden = 19,  // shares its number with the next
  FrameCycleStarted = 19,
  FrameCycleEnded = 20,
  FlushNotifications = 21,
  SoundLevel = 22,
  CastRemoved = 23,
  CastAdded = 24,
  CastRelinked = 25,
  CastRenamed = 26,
  CastLoadMode = 27,
  FrameFinished = 28,
  KeyboardFocus = 29,
  MemberMoved = 30,
  WindowUpdate = 32,
  DrawRect = 33,
  Restricted = 34,
  Activated = 36,
  Deactivated = 37,
};

// What a change is about: a member, a cast's position, or a frame and its milliseconds.
struct MovieChangeData {
  MovieChangeData(int32_t first = 0, int32_t second = 0) : first(first), second(second) {}
  MovieChangeData(PlayerMemberRef member) : first(static_cast<int32_t>(member.packed())) {}
  PlayerMemberRef member() const { return PlayerMemberRef::fromPacked(static_cast<uint32_t>(first)); }

  int32_t first;
  int32_t second = 0;
};

struct MovieChangeRecord {
  MovieContext* context = nullptr;
  StageContext* stage = nullptr;  // null for the root stage
  MovieChange type{};
  MovieChangeData data;
  bool delivered = false;
};

// Does nothing without a stage.
void mov_NotifyMovieChange(StageContext* stage, MovieChange type, MovieChangeData data = {});
void mov_DeliverMovieChanges(MovieContext& context);

}  // namespace ruvi
