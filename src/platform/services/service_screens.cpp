#include "platform/services/service_screens.h"

#include <algorithm>
#include <cmath>

#include "platform/base/clock.h"
#include "platform/drawing/draw_context.h"
#include "platform/fonts/platform_font.h"

namespace ruvi {
namespace {

constexpr uint32_t kBarColor = 0xFFFFFF;
constexpr uint32_t kRuleColor = 0xC7C7CC;
constexpr uint32_t kTextColor = 0x000000;
constexpr uint32_t kButtonColor = 0x007AFF;
constexpr int kBarHeight = 44;
constexpr int kRowHeight = 32;
constexpr int kMargin = 12;
constexpr double kTitleSize = 17;
constexpr double kRowSize = 15;
constexpr int kButtonWidth = 80;
constexpr int kNoticeHeight = 56;
constexpr int kNoticeInset = 8;

void fill(DrawContext& context, const GfxRect& rect, uint32_t color) {
  context.state().fill = Paint::solid(color);
  context.fillShape({ShapeKind::Rectangle, 1.0 * rect.left, 1.0 * rect.top, 1.0 * rect.right, 1.0 * rect.bottom});
}

// One line of text in a plain sans-serif face, whose middle lies at `middle`; from `left`, or ending at `right` when
// `left` is negative.
void write(DrawContext& context, std::string_view text, double size, bool bold, uint32_t color, int left, int right,
           int middle) {
  std::optional<PlatformFont> font = PlatformFont::named("Liberation Sans", size, {.bold = bold});
  if (!font) font = PlatformFont::any(size, {.bold = bold});
  if (!font || text.empty()) return;
  const FontMetrics metrics = font->metrics();
  const int baseline = middle + static_cast<int>(std::lround((metrics.ascent - metrics.descent) / 2));
  if (left < 0) left = right - static_cast<int>(std::ceil(font->width(text).value_or(0)));
  context.state().fill = Paint::solid(color);
  font->draw(context, {left, baseline}, text);
}

}  // namespace

ServiceScreen::ServiceScreen(int width, Content content) : width_(width), content_(std::move(content)) {}

ServiceScreen::~ServiceScreen() { svc_HideLayer(*this); }

GfxRect ServiceScreen::rightButton(int width) { return {width - kButtonWidth, 0, width, kBarHeight}; }
GfxRect ServiceScreen::leftButton() { return {0, 0, kButtonWidth, kBarHeight}; }

void ServiceScreen::draw(const Surface& window) {
  width_ = window.width;
  DrawContext context(window);
  const GfxRect whole{0, 0, window.width, window.height};
  if (!context.clipToRect(whole)) return;
  fill(context, whole, content_.body);
  fill(context, {0, 0, window.width, kBarHeight}, kBarColor);
  fill(context, {0, kBarHeight - 1, window.width, kBarHeight}, kRuleColor);
  const bool hasLeft = !content_.left.label.empty();
  write(context, content_.left.label, kTitleSize, false, kButtonColor, kMargin, 0, kBarHeight / 2);
  write(context, content_.title, kTitleSize, true, kTextColor, hasLeft ? kButtonWidth + kMargin : kMargin, 0,
        kBarHeight / 2);
  write(context, content_.right.label, kTitleSize, true, kButtonColor, -1, window.width - kMargin, kBarHeight / 2);
  int top = kBarHeight;
  for (const ScreenRow& row : content_.rows) {
    if (top >= window.height) break;
    fill(context, {0, top, window.width, top + kRowHeight - 1}, kBarColor);
    write(context, row.label, kRowSize, false, kTextColor, kMargin, 0, top + kRowHeight / 2);
    write(context, row.value, kRowSize, false, kTextColor, -1, window.width - kMargin, top + kRowHeight / 2);
    top += kRowHeight;
  }
}

// The screen is modal: every touch is its own, and its buttons end it.
bool ServiceScreen::handleEvent(const EventRecord& event) {
  switch (event.type) {
    case EventType::TouchBegan: {
      const ScreenButton* button = nullptr;
      if (!content_.right.label.empty() && rightButton(width_).contains(event.point)) button = &content_.right;
      if (!content_.left.label.empty() && leftButton().contains(event.point)) button = &content_.left;
      if (button && button->tapped) {
        const std::function<void()> tapped = button->tapped;  // it may destroy the screen
        tapped();
      }
      return true;
    }
    case EventType::TouchEnded:
    case EventType::TouchMoved:
    case EventType::MouseDown:
    case EventType::MouseUp:
    case EventType::DoubleClick:
    case EventType::DoubleTap:
    case EventType::MouseMoved: return true;
    default: return false;
  }
}

GameNotice::GameNotice(std::string title, std::string message)
    : title_(std::move(title)), message_(std::move(message)), until_(time_Microseconds() + kShownMicroseconds) {}

GameNotice::~GameNotice() { svc_HideLayer(*this); }

bool GameNotice::expired() const { return time_Microseconds() >= until_; }

void GameNotice::draw(const Surface& window) {
  DrawContext context(window);
  const GfxRect box{kNoticeInset, kNoticeInset, window.width - kNoticeInset, kNoticeInset + kNoticeHeight};
  if (!context.clipToRect(box)) return;
  fill(context, box, kRuleColor);
  fill(context, box.inset(1, 1), kBarColor);
  write(context, title_, kRowSize, true, kTextColor, box.left + kMargin, 0, box.top + kNoticeHeight / 3);
  write(context, message_, kRowSize, false, kTextColor, box.left + kMargin, 0, box.top + 2 * kNoticeHeight / 3);
}

}  // namespace ruvi
