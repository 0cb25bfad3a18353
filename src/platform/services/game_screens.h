// The game service's own pictures, as the stand-in draws them: its leaderboard and achievement screens, which cover the
// window and take its touches until their Done is tapped, and a notice that shows at the window's top for a while.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/services/service_layers.h"

namespace ruvi {

struct ScreenRow {
  std::string label;
  std::string value;  // at the right
};

class GameScreen final : public ServiceLayer {
 public:
  // `done` runs when Done is tapped; the screen stays until it is hidden or destroyed. `width` is the window's.
  GameScreen(int width, std::string title, std::vector<ScreenRow> rows, std::function<void()> done);
  ~GameScreen();
  GameScreen(const GameScreen&) = delete;
  GameScreen& operator=(const GameScreen&) = delete;

  // Where Done lies on a window of that size.
  static GfxRect doneButton(int width);

  void draw(const Surface& window) override;
  bool handleEvent(const EventRecord& event) override;

 private:
  int width_;  // as last drawn
  std::string title_;
  std::vector<ScreenRow> rows_;
  std::function<void()> done_;
};

class GameNotice final : public ServiceLayer {
 public:
  static constexpr uint64_t kShownMicroseconds = 3'000'000;

  GameNotice(std::string title, std::string message);
  ~GameNotice();
  GameNotice(const GameNotice&) = delete;
  GameNotice& operator=(const GameNotice&) = delete;

  bool expired() const;

  void draw(const Surface& window) override;
  // Touches pass through to the movie.
  bool handleEvent(const EventRecord&) override { return false; }

 private:
  std::string title_;
  std::string message_;
  uint64_t until_;
};

}  // namespace ruvi
