#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/input/input_state.h"
#include "platform/window/display.h"
#include "platform/window/gl_view.h"
#include "platform/window/x_image_view.h"

namespace ruvi {
namespace {

constexpr uint32_t kOpaque = 0xFF000000;
constexpr size_t kMostRectangles = 32;

std::vector<Window*> liveWindows;

// An area that one already listed holds is not listed again: it would be sent twice, and drawn twice.
void addArea(std::vector<GfxRect>& areas, const GfxRect& area) {
  if (std::ranges::any_of(areas, [&](const GfxRect& listed) { return listed.contains(area); })) return;
  std::erase_if(areas, [&](const GfxRect& listed) { return area.contains(listed); });
  if (areas.size() < kMostRectangles) {
    areas.push_back(area);
  } else {
    areas.back() = areas.back().united(area);
  }
}

class OwnPixels final : public WindowPixels {
 public:
  OwnPixels(std::unique_ptr<uint32_t[]> memory, GfxPoint size)
      : WindowPixels(memory.get(), size), memory_(std::move(memory)) {}

 private:
  std::unique_ptr<uint32_t[]> memory_;
};

Surface surfaceOf(Frame& frame) {
  return {.topRow = reinterpret_cast<uint8_t*>(frame.pixels.data()),
          .stride = static_cast<ptrdiff_t>(frame.width * sizeof(uint32_t)),
          .width = frame.width,
          .height = frame.height,
          .depth = 32};
}

}  // namespace

Ref<WindowPixels> WindowPixels::own(GfxPoint size, uint32_t fill) {
  const auto count = static_cast<size_t>(std::max(size.x, 0)) * std::max(size.y, 0);
  auto memory = std::make_unique_for_overwrite<uint32_t[]>(std::max<size_t>(count, 1));
  std::fill_n(memory.get(), count, fill);
  return makeRef<OwnPixels>(std::move(memory), size);
}

Window::Window(const GfxRect& frame, std::string title) : title_(std::move(title)) {
  liveWindows.push_back(this);
  setFrame(frame);
}

Window::~Window() {
  closeView();
  ui_SetPlayState(this, ViewPlayState::Unknown);
  std::erase(liveWindows, this);
  ui_DropEventsOf(*this);
}

Window* Window::withSystemId(uint32_t id) {
  for (Window* window : liveWindows) {
    if (window->view_ && window->view_->systemId() == id) return window;
  }
  return nullptr;
}

void Window::setFrame(const GfxRect& frame) {
  if (frame == frame_) return;
  takeFrame(frame);
  if (view_) view_->place(bounds().offset(frame_.topLeft()));
}

void Window::resizedTo(GfxPoint size) {
  const GfxRect frame{frame_.left, frame_.top, frame_.left + size.x, frame_.top + size.y};
  if (frame != frame_) takeFrame(frame);
}

void Window::takeFrame(const GfxRect& frame) {
  frame_ = frame;
  const GfxPoint size = {std::clamp(frame.width(), 0, kLargestSide), std::clamp(frame.height(), 0, kLargestSide)};
  if (size != imageSize_) {
    imageSize_ = size;
    placeImage(false);
  }
  changed_ = textureChanged_ = {bounds()};
  windowChanged_ = true;
}

void Window::setTitle(std::string title) {
  title_ = std::move(title);
  if (view_) view_->setTitle(title_);
}

void Window::setVisible(bool visible) {
  visible_ = visible;
  // The next frame shown covers what the mapping exposed.
  if (view_ && view_->show(visible)) changed_ = textureChanged_ = {bounds()};
  windowChanged_ = true;
}

void Window::openOnDisplay() {
  if (visible_ && !ui_IsHeadless()) openView();
}

void Window::setMinimized(bool minimized) {
  if (view_) view_->minimize(minimized);
}

Window::SizeState Window::sizeState() const { return view_ ? view_->sizeState() : SizeState::Normal; }

void Window::setSizeState(SizeState state) {
  if (view_) view_->setSizeState(state);
}

void Window::setOpacity(int opacity) {
  opacity_ = std::clamp(opacity, 0, 255);
  if (view_) view_->setOpacity(opacity_);
}

void Window::requestAttention() {
  if (view_) view_->flash();
}

void Window::update(const Surface& image, const GfxRect& changed) {
  const GfxRect area = changed.intersection(bounds()).intersection({0, 0, image.width, image.height});
  if (area.empty() || !image.isDrawable()) return;
  // What was drawn in place is there already; the server may still be reading the last frame put.
  const bool inPlace = isOwnPicture(image);
  if (imageView_ && !inPlace) imageView_->waitForPuts();
  for (int32_t y = area.top; y < area.bottom && !inPlace; ++y) {
    uint32_t* row = pixels_ + static_cast<ptrdiff_t>(y) * imageSize_.x;
    if (image.depth == 32) {
      std::memcpy(row + area.left, image.row(y) + area.left * sizeof *row, area.width() * sizeof *row);
    } else {
      for (int32_t x = area.left; x < area.right; ++x) row[x] = image.load(x, y);
    }
  }
  uploadedPixels_ += static_cast<uint64_t>(area.width()) * area.height();
  addArea(changed_, area);
  addArea(textureChanged_, area);
}

bool Window::isOwnPicture(const Surface& image) const {
  return image.topRow == reinterpret_cast<const uint8_t*>(pixels_) && image.depth == 32 &&
         image.stride == static_cast<ptrdiff_t>(imageSize_.x * sizeof *pixels_);
}

const Ref<WindowPixels>& Window::pixelsToDrawInto() {
  if (imageView_) imageView_->waitForPuts();
  return memory_;
}

void Window::present(Showing showing) {
  const bool again = showing == Showing::StepOfFrame && pendingGl_.empty() && !shownGl_.empty();
  const bool layered = again || !pendingGl_.empty();
  if ((changed_.empty() && !layered) || !visible_) return;
  if (again) pendingGl_ = shownGl_;
  if (ui_IsHeadless() && !layered) {
    shownGl_.clear();
    changed_.clear();
    return;
  }
  if (!openView()) return;
  const bool put = !layered && putImage();
  changed_.clear();
  if (put) {
    shownGl_.clear();
    return;
  }
  upload();
  // What the layers drew last time is covered again by the quad before they draw.
  view_->draw(layered);
  drawGlLayers(pendingGl_);
  shownGl_ = std::exchange(pendingGl_, {});
  if (!shownGl_.empty()) drawOverlayOverLayers();
  if (ui_IsHeadless()) return;
  // The frame lands over whatever was put straight into the window before it.
  if (imageView_) imageView_->finish();
  view_->swap();
  shownByGl_ = windowChanged_ = true;
}

// OpenGL's last frame showed its layers and is covered whole; what SDL or OpenGL sent the server for the window, as
// that frame or a mapping of the window, is drawn before the put lands over it.
bool Window::putImage() {
  if (!imageView_) return false;
  if (std::exchange(windowChanged_, false)) imageView_->followWindowDrawing();
  if (overlay_) {
    imageView_->put(contents(), {bounds()});
  } else {
    imageView_->put(image(), std::exchange(shownByGl_, false) ? std::vector{bounds()} : changed_);
  }
  return true;
}

void Window::refresh() {
  changed_ = textureChanged_ = {bounds()};
  // The layers of the last frame show again with the rest.
  present(Showing::StepOfFrame);
}

void Window::setOverlay(WindowOverlay* overlay) {
  overlay_ = overlay;
  refresh();
}

Frame Window::contents() const {
  Frame shown = {imageSize_.x, imageSize_.y, {pixels_, pixels_ + static_cast<size_t>(imageSize_.x) * imageSize_.y}};
  if (overlay_) overlay_->draw(surfaceOf(shown));
  for (uint32_t& pixel : shown.pixels) pixel |= kOpaque;
  return shown;
}

Frame Window::readBack() {
  if (!openView()) return {};
  upload();
  const std::vector<GlDraw>& draws = pendingGl_.empty() ? shownGl_ : pendingGl_;
  view_->draw(!draws.empty());
  drawGlLayers(draws);
  if (!draws.empty()) drawOverlayOverLayers();
  return view_->read();
}

Frame Window::shown() {
  if (pendingGl_.empty() && shownGl_.empty()) return contents();
  Frame drawn = readBack();
  return drawn.pixels.empty() ? contents() : drawn;
}

Frame Window::onScreen() {
  if (!imageView_) return {};
  imageView_->followWindowDrawing();
  return imageView_->read(imageSize_);
}

bool Window::makeGlCurrent() {
  if (!openView()) return false;
  view_->makeCurrent();
  return true;
}

bool Window::drawWithGl(WindowGlLayer& layer, const GfxRect& area) {
  if (!openView()) return false;
  if (std::ranges::count(glLayers_, &layer) == 0) glLayers_.push_back(&layer);
  const auto asked = std::ranges::find(pendingGl_, &layer, &GlDraw::layer);
  if (asked == pendingGl_.end()) {
    pendingGl_.push_back({&layer, area});
  } else {
    asked->area = area;
  }
  return true;
}

void Window::removeGlLayer(WindowGlLayer& layer) {
  std::erase(glLayers_, &layer);
  for (auto* draws : {&pendingGl_, &shownGl_})
    std::erase_if(*draws, [&](const GlDraw& draw) { return draw.layer == &layer; });
}

// A layer may drop itself from the window while it draws.
void Window::drawGlLayers(const std::vector<GlDraw>& draws) {
  for (const GlDraw draw : std::vector<GlDraw>(draws)) {
    if (std::ranges::count(glLayers_, draw.layer) == 0) continue;
    view_->prepareLayer();
    draw.layer->drawInWindow(draw.area, imageSize_);
  }
}

// The overlay is drawn twice, over the picture and over its inverse: a pixel is the overlay's where either differs
// from what lay under it, even where it happens to match the picture. Its rows become rectangles, each run of rows
// whose covered span is the same becoming one.
void Window::drawOverlayOverLayers() {
  if (!overlay_) return;
  const FrameView picture = image();
  const int32_t width = picture.width;
  Frame over = {width, picture.height, {picture.pixels, picture.pixels + static_cast<size_t>(width) * picture.height}};
  Frame overInverse = over;
  for (uint32_t& pixel : overInverse.pixels) pixel ^= 0x00FFFFFF;
  overlay_->draw(surfaceOf(over));
  overlay_->draw(surfaceOf(overInverse));
  std::vector<GfxRect> covered;
  size_t rowStart = 0;  // the rectangles of the row above begin here
  for (int32_t y = 0; y < picture.height; ++y) {
    const size_t rowRects = covered.size();
    for (int32_t x = 0; x < width;) {
      const auto coveredAt = [&](int32_t at) {
        const size_t i = static_cast<size_t>(y) * width + at;
        return over.pixels[i] != picture.pixels[i] || overInverse.pixels[i] != (picture.pixels[i] ^ 0x00FFFFFF);
      };
      if (!coveredAt(x)) {
        ++x;
        continue;
      }
      const int32_t left = x;
      while (x < width && coveredAt(x)) ++x;
      const auto above = std::find_if(
          covered.begin() + static_cast<ptrdiff_t>(rowStart), covered.begin() + static_cast<ptrdiff_t>(rowRects),
          [&](const GfxRect& area) { return area.left == left && area.right == x && area.bottom == y; });
      if (above != covered.begin() + static_cast<ptrdiff_t>(rowRects)) {
        above->bottom = y + 1;
      } else {
        covered.push_back({left, y, x, y + 1});
      }
    }
    // Rectangles that stopped growing at this row are done with.
    rowStart = static_cast<size_t>(
        std::partition(covered.begin(), covered.end(), [&](const GfxRect& area) { return area.bottom <= y; }) -
        covered.begin());
  }
  if (!covered.empty()) view_->drawAreas(covered);
}

bool Window::openView() {
  if (bounds().empty()) return false;
  // An offscreen surface keeps the size that it was made with.
  if (ui_IsHeadless() && viewSize_ != imageSize_) closeView();
  if (view_ || viewFailed_) return !viewFailed_;
  view_ = GlView::open(bounds().offset(frame_.topLeft()), title_);
  viewSize_ = imageSize_;
  viewFailed_ = !view_;
  if (view_) {
    view_->setOpacity(opacity_);
    view_->show(visible_);
    if (!ui_IsHeadless()) imageView_ = XImageView::open(view_->sdlWindow());
    placeImage(true);
  }
  changed_ = textureChanged_ = {bounds()};
  windowChanged_ = true;
  shownByGl_ = false;
  return !viewFailed_;
}

// The layers let go of what they made in the context while it is still current.
void Window::closeView() {
  if (!view_) return;
  view_->makeCurrent();
  for (WindowGlLayer* layer : std::exchange(glLayers_, {})) layer->windowContextEnds();
  pendingGl_.clear();
  shownGl_.clear();
  // The image comes out of the shared one before that goes, and the shared one goes before the window.
  std::unique_ptr<XImageView> imageView = std::move(imageView_);
  placeImage(true);
  imageView.reset();
  view_.reset();
}

// Into the X server's shared image once the window has one, and back as the window closes.
void Window::placeImage(bool keepPixels) {
  const Ref<WindowPixels> shared = imageView_ ? imageView_->sharedPixels(imageSize_) : nullptr;
  if (!shared && !memoryShared_ && memory_ && memory_->size() == imageSize_) {
    if (!keepPixels) std::fill_n(pixels_, static_cast<size_t>(imageSize_.x) * imageSize_.y, kOpaque);
    return;
  }
  Ref<WindowPixels> memory = shared ? shared : WindowPixels::own(imageSize_, kOpaque);
  if (keepPixels && memory_ && memory_->size() == imageSize_) {
    std::copy_n(pixels_, static_cast<size_t>(imageSize_.x) * imageSize_.y, memory->pixels());
  } else if (shared) {
    std::fill_n(memory->pixels(), static_cast<size_t>(imageSize_.x) * imageSize_.y, kOpaque);
  }
  memory_ = std::move(memory);
  pixels_ = memory_->pixels();
  memoryShared_ = shared != nullptr;
}

void Window::upload() {
  if (overlay_) {
    view_->upload(contents(), bounds());
  } else {
    for (const GfxRect& area : textureChanged_) view_->upload(image(), area);
  }
  textureChanged_.clear();
}

bool ui_SetPlayState(Window* view, ViewPlayState state) {
  if (!view) return true;
  const auto playing = [](const Window* window) { return window->playState_ == ViewPlayState::Playing; };
  const bool wasAwake = std::ranges::any_of(liveWindows, playing);
  view->playState_ = state;
  const bool awake = std::ranges::any_of(liveWindows, playing);
  if (awake != wasAwake && !ui_IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO)) {
    awake ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
  }
  return true;
}

bool ui_IsLiveWindow(const Window* window) { return std::ranges::count(liveWindows, window) != 0; }

Window* ui_GetFirstWindow() { return liveWindows.empty() ? nullptr : liveWindows.front(); }

WindowScreen ui_GetWindowScreen(const Window* window) {
  if (!window) return {};
  WindowScreen found = {.index = 0};
  int met = 0;
  for (int index = 0; const auto screen = ui_GetScreenInfo(index); ++index) {
    if (screen->rect.intersects(window->frame()) && met++ == 0) found.index = index;
  }
  found.spansSeveral = met > 1;
  return found;
}

}  // namespace ruvi
