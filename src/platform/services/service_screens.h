// The services' own pictures, as the stand-ins draw them: screens that cover the window and take its touches until one
// of their buttons is tapped (the game's leaderboard and achievements, the store's payment sheet, an advertisement
// opened from the banner), and the game's notice that shows at the window's top for a while.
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

struct ScreenButton {
  std::string label;  // none when empty
  std::function<void()> tapped;
};

class ServiceScreen final : public ServiceLayer {
 public:
  struct Content {
    std::string title;
    std::vector<ScreenRow> rows;
    ScreenButton right;        // at the bar's right end
    ScreenButton left;         // at its left end, before the title
    uint32_t body = 0xF2F2F7;  // 0xRRGGBB below the bar
  };

  // Stays until it is hidden or destroyed, which a button may do. `width` is the window's.
  ServiceScreen(int width, Content content);
  ~ServiceScreen();
  ServiceScreen(const ServiceScreen&) = delete;
  ServiceScreen& operator=(const ServiceScreen&) = delete;

  // Where the buttons lie on a window of that width.
  static GfxRect rightButton(int width);
  static GfxRect leftButton();

  void draw(const Surface& window) override;
  bool handleEvent(const EventRecord& event) override;

 private:
  int width_;  // as last drawn
  Content content_;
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
