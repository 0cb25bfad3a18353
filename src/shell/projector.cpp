/*
 * Plays the movies of the settings in turn on the stage's one player, which stays open between
 * them. A tick carries out the current state, and what it answers is the state of the next tick;
 * only the start goes straight on to the state it leads to. Stop codes steer the way: while a
 * movie runs, its end leads to closing it and choosing the next, and other codes end the run.
 */
#include "shell/projector.h"

#include "net/inet/tls_channel.h"
#include "platform/files/folders.h"
#include "platform/files/path_search.h"
#include "player/playback/movie_switching.h"
#include "player/upcalls.h"

namespace ruvi {

Projector::Projector(Settings settings) : settings_(std::move(settings)) {
  engine_.record().fullErrorText = settings_.fullErrorText;
  const auto& trusted = settings_.trustedCertificates;
  tls_SetTrustedCertificates(trusted ? std::optional(path_ToNative(*trusted)) : std::nullopt);
}

bool Projector::tick() {
  due_ = 0;
  if (state_ == State::Starting) state_ = start();
  switch (state_) {
    case State::OpenNext: state_ = openNext(); break;
    case State::Running:
    case State::Paused: state_ = run(); break;
    case State::CloseMovie: state_ = closeMovie(); break;
    case State::BetweenMovies: state_ = betweenMovies(); break;
    default: finish();
  }
  return state_ != State::Exit;
}

int32_t Projector::sleepMilliseconds() const {
  return engine_.isActive() ? settings_.sleepTime : settings_.backgroundSleepTime;
}

// May come again for a movie that is already closed, since the main loop calls it after the last
// tick too. The player's stop then returns at once.
void Projector::finish() {
  if (engine_.player().context) closeMovie();
  state_ = State::Exit;
}

Projector::State Projector::start() {
  path_SetDefaultFolder(path_GetBundleFolder());
  if (!engine_.openStage()) {
    engine_.reportPlayerError(path_GetBundleFolder());
    return State::Exit;
  }
  // The start-up script has run by now, and a stop code it left ends the run before a movie opens.
  return shell_PlayerTakeStopCode(engine_.player()) == StopCode::None ? State::OpenNext : State::Quit;
}

Projector::State Projector::openNext() {
  if (next_ >= settings_.movies.size()) return State::Quit;
  PathRef path = settings_.movies[next_++];
  path_Resolve(path, nullptr, FileKind::Movie);
  PlayerInstance& player = engine_.player();
  if (!shell_PlayerOpenMovie(player, path)) {
    engine_.reportPlayerError(path);
    return State::Quit;
  }
  engine_.window().setVisible(true);
  // A pause is ignored unless the player is playing, so this comes first and a pause during the
  // preparation holds.
  shell_PlayerPlay(player);
  shell_PlayerPrepareMovie(player, 1);
  return State::Running;
}

Projector::State Projector::run() {
  PlayerInstance& player = engine_.player();
  engine_.serviceEvents();
  // The events just served may have set a stop code; then no step is made and due_ keeps the 0
  // from the tick's start.
  if (player.stopCode == StopCode::None) due_ = engine_.step();
  switch (shell_PlayerTakeStopCode(player)) {
    case StopCode::None: return player.state == PlayState::Paused ? State::Paused : State::Running;
    case StopCode::MovieEnded: return State::CloseMovie;
    default: return State::Quit;
  }
}

Projector::State Projector::closeMovie() {
  PlayerInstance& player = engine_.player();
  shell_PlayerStop(player);
  // Saved after the stop, which still sends the movie its stop event. A failure is reported, but
  // the stop code alone decides whether the next movie follows.
  if (!saveOnLeaving(*player.context->movie)) {
    engine_.reportPlayerError(player.context->movie->path);
    player.context->movie->updateMovieEnabled = false;
  }
  return shell_PlayerTakeStopCode(player) == StopCode::None ? State::BetweenMovies : State::Quit;
}

Projector::State Projector::betweenMovies() {
  // next_ was moved on as the movie opened: with two movies it is 2 while the second plays.
  // Looping sets it back to 0; otherwise 2 < 2 fails and the run quits.
  if (next_ == settings_.movies.size() && settings_.loopMovies) next_ = 0;
  return next_ < settings_.movies.size() ? State::OpenNext : State::Quit;
}

}  // namespace ruvi
