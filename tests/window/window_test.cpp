// Runs twice: headless, and under Xvfb with RUVI_TEST_DISPLAY set.
#include "platform/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "graphics/port/port_drawing.h"
#include "graphics/port/window_port.h"
#include "platform/base/clock.h"
#include "platform/input/cursor.h"
#include "platform/input/input_state.h"
#include "platform/input/system_events.h"
#include "platform/window/display.h"
#include "platform/window/gl_calls.h"
#include "platform/window/gl_driver.h"
#include "platform/window/x_image_view.h"
#include "window/server_grab.h"

namespace ruvi {

bool hasDisplay() { return std::getenv("RUVI_TEST_DISPLAY") && !ui_OpenDisplay(); }

void fill(Window& window, uint32_t seed, const GfxRect& changed,
          std::optional<Window::Showing> showing = Window::Showing::Frame) {
  std::vector<uint32_t> pixels(100 * 60);
  for (uint32_t& pixel : pixels) pixel = seed = seed * 1664525 + 1013904223;
  window.update({reinterpret_cast<uint8_t*>(pixels.data()), 400, 100, 60, 32}, changed);
  if (showing) window.present(*showing);
}

// The desktop's number for a window, as its events carry it (0 once past any a test makes).
uint32_t systemIdOf(const Window& window) {
  uint32_t id = 1;
  while (id < 1000 && Window::withSystemId(id) != &window) ++id;
  return id < 1000 ? id : 0;
}

// Two windows shown side by side, each with a frame up, and the events their showing brought taken.
void showSideBySide(Window& left, Window& right) {
  for (Window* window : {&left, &right}) {
    window->setVisible(true);
    fill(*window, 1, {0, 0, 100, 60});
    ASSERT_NE(systemIdOf(*window), 0u);
  }
  while (ui_NextEvent()) continue;
}

// A narrow change goes up on its own, a wide one with the rest of its rows.
TEST(Window, ReadsBackWhatWasPresented) {
  ASSERT_EQ(hasDisplay(), std::getenv("RUVI_TEST_DISPLAY") != nullptr);
  for (const GfxRect& changed : {GfxRect{10, 10, 33, 21}, GfxRect{5, 10, 90, 21}}) {
    Window window({20, 30, 120, 90});
    window.setVisible(true);
    fill(window, 1, {0, 0, 100, 60});
    const Frame before = window.contents();
    fill(window, 2, changed);
    const Frame after = window.readBack();
    ASSERT_EQ(after.pixels, window.contents().pixels);
    EXPECT_EQ(after.at(changed.left - 1, 10), before.at(changed.left - 1, 10));
    EXPECT_NE(after.at(changed.left, 10), before.at(changed.left, 10));
  }
}

// What is drawn in the window's own picture shows at the present that names it, and not before, also where it was
// drawn before the window first showed and moved its picture to the screen's memory.
TEST(Window, ShowsWhatIsDrawnInPlaceOnceItIsPresented) {
  ASSERT_EQ(hasDisplay(), std::getenv("RUVI_TEST_DISPLAY") != nullptr);
  Window window({20, 30, 120, 90});
  window.setVisible(true);
  Frame before = window.contents();
  for (const uint32_t colour : {0xFF102030U, 0xFF405060U, 0xFF708090U}) {
    const Ref<WindowPixels> picture = window.pixelsToDrawInto();
    ASSERT_NE(picture, nullptr);
    const GfxRect drawn{10, 10, 60, 40};
    for (int32_t y = drawn.top; y < drawn.bottom; ++y) {
      std::fill_n(picture->pixels() + static_cast<ptrdiff_t>(y) * 100 + drawn.left, drawn.width(), colour);
    }
    if (hasDisplay() && colour != 0xFF102030U) {
      EXPECT_EQ(window.onScreen().pixels, before.pixels);
    }
    window.update({reinterpret_cast<uint8_t*>(picture->pixels()), 400, 100, 60, 32}, drawn);
    window.present();
    const Frame shown = window.contents();
    EXPECT_EQ(shown.at(10, 10), colour);
    EXPECT_EQ(shown.at(59, 39), colour);
    EXPECT_EQ(shown.at(60, 40), 0xFF000000);
    if (hasDisplay()) {
      EXPECT_EQ(window.onScreen().pixels, shown.pixels);
    }
    before = shown;
  }
}

// The port that draws into the window's picture is taken before the window first shows, kept as the picture moves to
// the screen's memory and as the window grows, then taken again; the window hides and shows. What each drawing
// gives back shows, on the screen too, and nothing drawn is lost.
TEST(Window, ShowsWhatItsPortDrewAsThePictureMoves) {
  ASSERT_EQ(hasDisplay(), std::getenv("RUVI_TEST_DISPLAY") != nullptr);
  Window window({20, 30, 120, 90});
  window.setVisible(true);
  Ref<GfxPort> port = win_GetDrawPort(window);
  ASSERT_NE(port, nullptr);
  const auto draw = [&](const GfxRect& area, uint8_t red) {
    gfx_FillRectWithColor(*port, area, ColorRecord::fromRgb(red, 0, 0));
    win_ReleaseDrawPort(window, area);
  };
  const auto expectShown = [&](const std::vector<std::pair<GfxPoint, uint8_t>>& colours, const char* when) {
    window.present();
    const Frame shown = window.contents();
    for (const auto& [at, red] : colours) {
      EXPECT_EQ(shown.at(at.x, at.y), 0xFF000000 | uint32_t{red} << 16) << when << " at " << at.x << ", " << at.y;
    }
    if (hasDisplay()) {
      EXPECT_EQ(window.onScreen().pixels, shown.pixels) << when;
    }
  };
  draw({0, 0, 100, 60}, 10);
  expectShown({{{5, 5}, 10}, {{99, 59}, 10}}, "before it showed");
  draw({10, 10, 20, 20}, 20);
  expectShown({{{5, 5}, 10}, {{15, 15}, 20}}, "after it showed");
  window.setFrame({20, 30, 180, 110});
  draw({30, 30, 40, 40}, 30);
  expectShown({{{35, 35}, 30}, {{5, 5}, 0}}, "through the port taken before it grew");
  port = win_GetDrawPort(window);
  ASSERT_EQ(port->bounds(), (GfxRect{0, 0, 160, 80}));
  draw({150, 70, 160, 80}, 40);
  expectShown({{{155, 75}, 40}, {{35, 35}, 30}}, "through the port taken again");
  window.setVisible(false);
  draw({0, 0, 10, 10}, 50);
  window.present();
  window.setVisible(true);
  window.present();
  // The desktop asks a window that comes back onto the screen to show all of it again.
  window.refresh();
  expectShown({{{5, 5}, 50}, {{155, 75}, 40}}, "drawn while it was hidden");
}

// Fills its area with one colour through the scissor, as a 3D layer clears its viewport, and leaves behind every
// state that would spoil the window's own drawing if the window trusted it.
class MessyLayer final : public WindowGlLayer {
 public:
  explicit MessyLayer(float blue) : blue_(blue) {}

  void drawInWindow(const GfxRect& area, GfxPoint windowSize) override {
    ++draws;
    const auto call = [](const char* name) { return gl_GetEntryPoint(name); };
    using Enable = void (*)(unsigned);
    using Scissor = void (*)(int, int, int, int);
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    using Func = void (*)(unsigned, unsigned);
    using Bind = void (*)(unsigned, unsigned);
    using Unary = void (*)(unsigned);
    using Scale = void (*)(float, float, float);
    using Generate = void (*)(int, unsigned*);
    using Image = void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
    using Attach = void (*)(unsigned, unsigned, unsigned, unsigned, int);
    constexpr unsigned kRgba = 0x1908, kBytes = 0x1401, kFrameBuffer = 0x8D40, kColorAttachment = 0x8CE0;
    constexpr unsigned kScissorTest = 0x0C11, kBlend = 0x0BE2, kDepthTest = 0x0B71, kLighting = 0x0B50;
    constexpr unsigned kColorAndDepth = 0x4000 | 0x0100, kZero = 0, kNever = 0x0200, kTexture2d = 0x0DE1;
    constexpr unsigned kProjection = 0x1701, kModelView = 0x1700;
    for (const unsigned feature : {kScissorTest, kBlend, kDepthTest, kLighting}) {
      reinterpret_cast<Enable>(call("glEnable"))(feature);
    }
    reinterpret_cast<Scissor>(call("glScissor"))(area.left, windowSize.y - area.bottom, area.width(), area.height());
    reinterpret_cast<ClearColor>(call("glClearColor"))(0, 0, blue_, 1);
    reinterpret_cast<Clear>(call("glClear"))(kColorAndDepth);
    reinterpret_cast<Func>(call("glBlendFunc"))(kZero, kZero);
    reinterpret_cast<Unary>(call("glDepthFunc"))(kNever);
    // A frame buffer of its own stays bound, as after a rendering into a texture.
    unsigned texture = 0, frameBuffer = 0;
    reinterpret_cast<Generate>(call("glGenTextures"))(1, &texture);
    reinterpret_cast<Bind>(call("glBindTexture"))(kTexture2d, texture);
    reinterpret_cast<Image>(call("glTexImage2D"))(kTexture2d, 0, kRgba, 64, 64, 0, kRgba, kBytes, nullptr);
    reinterpret_cast<Generate>(call("glGenFramebuffersOES"))(1, &frameBuffer);
    reinterpret_cast<Bind>(call("glBindFramebufferOES"))(kFrameBuffer, frameBuffer);
    reinterpret_cast<Attach>(call("glFramebufferTexture2DOES"))(kFrameBuffer, kColorAttachment, kTexture2d, texture, 0);
    for (const unsigned stack : {kProjection, kModelView}) {
      reinterpret_cast<Unary>(call("glMatrixMode"))(stack);
      reinterpret_cast<Scale>(call("glScalef"))(0.5F, 0.5F, 1);
    }
  }
  void windowContextEnds() override { ++endings; }

  int draws = 0;
  int endings = 0;

 private:
  float blue_;
};

// Layers draw over the window's picture in the order they asked, each in its own area, in the frame presented and in
// what is read back; a frame after them shows the window's picture as before, whatever state they left.
TEST(Window, DrawsOpenGlLayersOverItsPictureAndThenItsPictureAlone) {
  ASSERT_EQ(hasDisplay(), std::getenv("RUVI_TEST_DISPLAY") != nullptr);
  MessyLayer half(0.5F), full(1.0F);
  {
    Window window({20, 30, 120, 90});
    window.setVisible(true);
    fill(window, 1, {0, 0, 100, 60});
    ASSERT_TRUE(window.drawWithGl(half, {10, 5, 40, 25}));
    ASSERT_TRUE(window.drawWithGl(full, {30, 20, 60, 50}));
    fill(window, 2, {0, 0, 100, 60});
    const Frame layered = window.readBack();
    const Frame picture = window.contents();
    ASSERT_FALSE(layered.pixels.empty());
    EXPECT_EQ(window.shown().pixels, layered.pixels);
    const struct {
      GfxPoint at;
      uint32_t colour;
    } kCases[] = {{{10, 5}, 0xFF000080}, {{35, 22}, 0xFF0000FF}, {{59, 49}, 0xFF0000FF}, {{39, 24}, 0xFF0000FF}};
    for (const auto& [at, colour] : kCases) EXPECT_EQ(layered.at(at.x, at.y), colour) << at.x << ", " << at.y;
    for (const GfxPoint at : {GfxPoint{9, 5}, GfxPoint{10, 4}, GfxPoint{60, 49}, GfxPoint{59, 50}, GfxPoint{99, 59}}) {
      EXPECT_EQ(layered.at(at.x, at.y), picture.at(at.x, at.y)) << at.x << ", " << at.y;
    }

    // Shown again whole, as after a change of its overlay, the window keeps the layers of its last frame.
    window.refresh();
    EXPECT_EQ(window.readBack().pixels, layered.pixels);

    window.removeGlLayer(full);
    fill(window, 3, {0, 0, 100, 60});  // a frame that no layer asked to draw in
    EXPECT_EQ(window.readBack().pixels, window.contents().pixels);
    EXPECT_EQ(window.shown().pixels, window.contents().pixels);
    EXPECT_EQ(full.endings, 0);
  }
  // The window's context ends with the window; only the layer still on it hears of that.
  EXPECT_EQ(half.endings, 1);
  EXPECT_EQ(full.endings, 0);
}

// The frame after a layer's last covers what the layer drew, though little of the picture changed.
TEST(Window, CoversWhatALayerDrewInTheFrameAfterItsLast) {
  ASSERT_EQ(hasDisplay(), std::getenv("RUVI_TEST_DISPLAY") != nullptr);
  MessyLayer layer(1.0F);
  Window window({20, 30, 120, 90});
  window.setVisible(true);
  fill(window, 1, {0, 0, 100, 60});
  ASSERT_TRUE(window.drawWithGl(layer, {30, 20, 60, 50}));
  window.present();
  fill(window, 2, {0, 0, 5, 5});
  EXPECT_EQ(window.readBack().pixels, window.contents().pixels);
}

// A step of a frame, as a transition shows the stage between two frames, keeps the layers of the last frame over the
// picture; the next frame shows only those that asked again.
TEST(Window, KeepsTheLayersOfItsLastFrameThroughTheStepsOfAFrame) {
  ASSERT_EQ(hasDisplay(), std::getenv("RUVI_TEST_DISPLAY") != nullptr);
  MessyLayer layer(1.0F);
  Window window({20, 30, 120, 90});
  window.setVisible(true);
  ASSERT_TRUE(window.drawWithGl(layer, {30, 20, 60, 50}));
  fill(window, 1, {0, 0, 100, 60});
  for (int step = 0; step < 3; ++step) {
    fill(window, 2 + step, {0, 0, 100, 10}, Window::Showing::StepOfFrame);
    EXPECT_EQ(window.readBack().at(35, 22), 0xFF0000FFu) << step;
  }
  fill(window, 9, {0, 0, 100, 10});
  EXPECT_EQ(window.readBack().pixels, window.contents().pixels);
}

// On a display, a frame that no layer draws over goes straight into the window, and one that a layer draws over goes
// through OpenGL; whichever showed the frame before, the window shows the frame presented, nothing of a layer that
// has stopped and everything that changed while none drew.
TEST(Window, ShowsOnTheDisplayWhatWasPresentedWithOrWithoutOpenGl) {
  if (!hasDisplay()) GTEST_SKIP() << "only on a display";
  MessyLayer layer(1.0F);
  Window window({20, 30, 120, 90});
  window.setVisible(true);
  const GfxRect layerArea = {30, 20, 60, 50};
  const auto expectShown = [&](const char* frame, bool layered) {
    const Frame shown = window.onScreen();
    ASSERT_FALSE(shown.pixels.empty()) << frame;
    Frame expected = window.contents();
    for (int32_t y = layerArea.top; layered && y < layerArea.bottom; ++y) {
      std::fill_n(&expected.pixels[static_cast<size_t>(y) * expected.width + layerArea.left], layerArea.width(),
                  0xFF0000FF);
    }
    EXPECT_EQ(shown.pixels, expected.pixels) << frame;
  };
  fill(window, 1, {0, 0, 100, 60});
  expectShown("first", false);
  fill(window, 2, {10, 10, 33, 21});
  expectShown("narrow change", false);
  ASSERT_TRUE(window.drawWithGl(layer, layerArea));
  fill(window, 3, {0, 0, 5, 5});
  expectShown("layered", true);
  fill(window, 4, {0, 0, 5, 5});
  expectShown("after the layer", false);
  fill(window, 5, {70, 40, 90, 60});
  ASSERT_TRUE(window.drawWithGl(layer, layerArea));
  fill(window, 6, {0, 0, 5, 5});
  expectShown("layered again", true);
  fill(window, 7, {0, 50, 100, 60});
  expectShown("after it again", false);

  // Reading the frame back before it is presented leaves it to be shown.
  fill(window, 8, {10, 10, 33, 21}, std::nullopt);
  window.readBack();
  window.present();
  expectShown("read back first", false);
}

// The desktop's exposes of a window's mapping come before its first frame, which shows the window whole, though the
// frame changed only a part: taking the desktop's events after it draws nothing again.
TEST(Window, PresentsItsFirstFrameOnceAfterItIsMapped) {
  if (!hasDisplay()) GTEST_SKIP() << "only on a display";
  MessyLayer layer(1.0F);
  Window window({20, 30, 120, 90});
  window.setVisible(true);
  fill(window, 1, {0, 0, 100, 60}, std::nullopt);
  ASSERT_TRUE(window.drawWithGl(layer, {30, 20, 60, 50}));
  fill(window, 2, {0, 0, 5, 5});
  collectSystemEvents();
  EXPECT_EQ(layer.draws, 1);
  const Frame shown = window.onScreen();
  ASSERT_FALSE(shown.pixels.empty());
  const Frame picture = window.contents();
  for (const GfxPoint at : {GfxPoint{2, 2}, GfxPoint{50, 10}, GfxPoint{99, 59}}) {
    EXPECT_EQ(shown.at(at.x, at.y), picture.at(at.x, at.y)) << at.x << ", " << at.y;
  }
  EXPECT_EQ(shown.at(35, 22), 0xFF0000FFu);
}

// Fills a rectangle with one colour, as the in-place editor draws its box.
class BoxOverlay final : public WindowOverlay {
 public:
  void draw(const Surface& window) override {
    for (int32_t y = 10; y < 30; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(window.topRow + y * window.stride);
      std::fill(row + 20, row + 50, colour);
    }
  }
  bool handleEvent(const EventRecord&) override { return false; }
  uint32_t colour = 0xFFFFFF00;
};

// The overlay lies over the layers as over the picture, also where its colour is the picture's own; the layers show
// around it.
TEST(Window, DrawsItsOverlayOverItsOpenGlLayers) {
  ASSERT_EQ(hasDisplay(), std::getenv("RUVI_TEST_DISPLAY") != nullptr);
  MessyLayer layer(1.0F);
  BoxOverlay overlay;
  Window window({20, 30, 120, 90});
  window.setVisible(true);
  fill(window, 1, {0, 0, 100, 60});
  overlay.colour = window.contents().at(25, 22);  // one pixel under the layer matches the overlay
  window.setOverlay(&overlay);
  ASSERT_TRUE(window.drawWithGl(layer, {30, 20, 60, 50}));
  window.present();
  const Frame shown = window.readBack();
  ASSERT_FALSE(shown.pixels.empty());
  const struct {
    GfxPoint at;
    uint32_t colour;
  } kCases[] = {{{30, 20}, overlay.colour}, {{49, 29}, overlay.colour}, {{25, 22}, overlay.colour},
                {{50, 29}, 0xFF0000FF},     {{30, 30}, 0xFF0000FF},     {{59, 49}, 0xFF0000FF}};
  for (const auto& [at, colour] : kCases) EXPECT_EQ(shown.at(at.x, at.y) | 0xFF000000, colour) << at.x << ", " << at.y;
  EXPECT_EQ(window.shown().pixels, shown.pixels);
  if (hasDisplay()) {
    EXPECT_EQ(window.onScreen().pixels, shown.pixels);
    // Without the layer it lies over the picture, straight in the window.
    fill(window, 2, {0, 0, 5, 5});
    EXPECT_EQ(window.onScreen().pixels, window.contents().pixels);
  }
  window.setOverlay(nullptr);
}

Frame randomFrame(int32_t width, int32_t height, uint32_t seed) {
  Frame frame{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (uint32_t& pixel : frame.pixels) pixel = (seed = seed * 1664525 + 1013904223) | 0xFF000000;
  return frame;
}

// Only the areas put change, whether they go from the image that the server shares or are sent its pixels, also
// once the image is of another size than before.
TEST(Display, PutsTheAreasOfAnImageStraightIntoAWindow) {
  ASSERT_TRUE(hasDisplay());
  for (const auto sharing : {XImageView::Sharing::Allowed, XImageView::Sharing::Refused}) {
    // Of OpenGL's visual, of 24 bits as the player's windows are, where the display's own may have fewer.
    SDL_Window* window = SDL_CreateWindow("put", 20, 30, 100, 60, SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr);
    const std::unique_ptr<XImageView> view = XImageView::open(window, sharing);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->sharesMemory(), sharing == XImageView::Sharing::Allowed);
    view->followWindowDrawing();
    for (const GfxPoint size : {GfxPoint{100, 60}, GfxPoint{64, 48}}) {
      const Ref<WindowPixels> shared = view->sharedPixels(size);
      // A server on this machine reads the image that it shares.
      EXPECT_EQ(shared != nullptr, sharing == XImageView::Sharing::Allowed);
      const auto put = [&](const Frame& frame, const std::vector<GfxRect>& areas) {
        if (!shared) return view->put(frame, areas);
        view->waitForPuts();
        std::ranges::copy(frame.pixels, shared->pixels());
        view->put(shared->view(), areas);
      };
      const Frame before = randomFrame(size.x, size.y, 1), after = randomFrame(size.x, size.y, 2);
      put(before, {before.bounds()});
      // The last reaches out of the smaller image.
      const std::vector<GfxRect> changed = {{3, 5, 20, 9}, {30, 40, 64, 48}, {90, 50, 120, 70}};
      put(after, changed);
      const Frame shown = view->read(size);
      ASSERT_EQ(shown.pixels.size(), before.pixels.size());
      for (int32_t y = 0; y < size.y; ++y) {
        for (int32_t x = 0; x < size.x; ++x) {
          const bool inArea = std::ranges::any_of(changed, [&](const GfxRect& area) {
            return area.contains(GfxPoint{x, y});
          });
          ASSERT_EQ(shown.at(x, y), (inArea ? after : before).at(x, y)) << x << ", " << y << " of " << size.x;
        }
      }
    }
    view->finish();
    SDL_DestroyWindow(window);
  }
}

// Whether a thread of this process sleeps, as one does that waits for the X server.
bool isAsleep(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  const std::string line(std::istreambuf_iterator<char>(stat), {});
  const size_t name = line.rfind(')');
  return name != std::string::npos && line.size() > name + 2 && line[name + 2] == 'S';
}

// A picture shown again before anything was drawn, as a window is when it is uncovered, is put while the last put may
// still be read: the wait before the next drawing lasts until both are read, and so does every later wait for its own
// put. The server reads the last put only once that wait has come back or gone to sleep.
TEST(Display, WaitsUntilTheServerHasReadEverySharedPut) {
  ASSERT_TRUE(hasDisplay());
  SDL_Window* window = SDL_CreateWindow("wait", 20, 30, 64, 48, SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
  ASSERT_NE(window, nullptr);
  const std::unique_ptr<XImageView> view = XImageView::open(window);
  ASSERT_NE(view, nullptr);
  view->followWindowDrawing();
  const GfxPoint size{64, 48};
  const Ref<WindowPixels> shared = view->sharedPixels(size);
  if (!shared) {
    SDL_DestroyWindow(window);
    GTEST_SKIP() << "the server reads no memory of ours";
  }
  const auto paint = [&](uint32_t colour) {
    std::fill_n(shared->pixels(), static_cast<size_t>(size.x) * size.y, colour);
    view->put(shared->view(), {{0, 0, size.x, size.y}});
  };
  paint(0x102030);
  paint(0x102030);
  view->waitForPuts();
  EXPECT_EQ(view->read(size).at(5, 5), 0xFF102030);

  ServerGrab grab;
  ASSERT_TRUE(grab.held());
  std::atomic<pid_t> drawer = 0;
  std::atomic<bool> drawn = false;
  std::thread drawing([&] {
    paint(0x405060);
    drawer = static_cast<pid_t>(syscall(SYS_gettid));
    view->waitForPuts();
    std::fill_n(shared->pixels(), static_cast<size_t>(size.x) * size.y, 0x708090);
    drawn = true;
  });
  while (!drawn && !(drawer != 0 && isAsleep(drawer))) continue;
  grab.release();
  drawing.join();
  EXPECT_EQ(view->read(size).at(5, 5), 0xFF405060);
  view->finish();
  SDL_DestroyWindow(window);
}

// A display that starts loading the GL driver ahead of its first window has it once anything asks for GL, with no
// window, and gives it back as it closes, whether a window drew with it or none was made; opened again, it loads it
// again.
TEST(Display, LoadsTheGlDriverAheadOfItsWindowsAndGivesItBackAsItCloses) {
  for (const bool withWindow : {false, true, false}) {
    ASSERT_TRUE(hasDisplay());
    gl_StartLoadingDriver();
    EXPECT_NE(gl_GetEntryPoint("glClear"), nullptr) << withWindow;
    if (withWindow) {
      Window window({20, 30, 120, 90});
      window.setVisible(true);
      fill(window, 1, {0, 0, 100, 60});
      EXPECT_EQ(window.readBack().pixels, window.contents().pixels);
    }
    ui_CloseDisplay();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(gl_GetEntryPoint("glClear"), nullptr);
  }
}

// A window manager brings a window that was maximised back from the task bar as maximised, not as restored.
TEST(Display, TellsWhenAWindowIsMinimisedAndWhenItComesBackEitherWay) {
  ASSERT_TRUE(hasDisplay());
  for (const SDL_WindowEventID back : {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_MAXIMIZED}) {
    Window window({20, 30, 120, 90});
    window.setVisible(true);
    fill(window, 1, {0, 0, 100, 60});
    const uint32_t id = systemIdOf(window);
    ASSERT_NE(id, 0u);
    while (ui_NextEvent()) continue;
    for (const SDL_WindowEventID change : {back, SDL_WINDOWEVENT_MINIMIZED, back, back}) {
      SDL_Event event = {.window = {.type = SDL_WINDOWEVENT, .windowID = id, .event = static_cast<Uint8>(change)}};
      ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    std::vector<EventType> seen;
    while (const auto event = ui_NextEvent()) seen.push_back(event->type);
    EXPECT_EQ(seen, (std::vector{EventType::WindowCollapse, EventType::WindowReveal})) << int{back};
  }
}

// A modifier key pressed alone stands for a move of the pointer in the window that has the keys, at the pointer's place
// seen from that window while the pointer is over another. Before, the other window's point was taken as its own, so
// the movie of the window with the keys saw the pointer arrive at that place of its own window.
TEST(Display, AModifierKeyAloneMovesThePointerWhereItsWindowSeesIt) {
  ASSERT_TRUE(hasDisplay());
  Window keys({20, 30, 120, 90}, "keys");
  Window other({300, 200, 400, 260}, "other");
  ASSERT_NO_FATAL_FAILURE(showSideBySide(keys, other));
  SDL_Event moved = {.motion = {.type = SDL_MOUSEMOTION, .windowID = systemIdOf(other), .x = 5, .y = 7}};
  SDL_Event shift = {.key = {.type = SDL_KEYDOWN,
                             .windowID = systemIdOf(keys),
                             .keysym = {.scancode = SDL_SCANCODE_LSHIFT, .sym = SDLK_LSHIFT, .mod = KMOD_LSHIFT}}};
  ASSERT_EQ(SDL_PushEvent(&moved), 1);
  ASSERT_EQ(SDL_PushEvent(&shift), 1);
  std::optional<GfxPoint> seen;
  while (const auto event = ui_NextEvent()) {
    if (event->type == EventType::MouseMoved && event->window == &keys) seen = event->point;
  }
  EXPECT_EQ(seen, (GfxPoint{285, 177}));
  EXPECT_EQ(ui_GetMouseLoc(&other), (GfxPoint{5, 7}));
}

// With the pointer resting on one window, a modifier key pressed alone in another window moves the pointer where it
// lies, in the window it is over: the window with the keys hears nothing. Before, the move went to the window with the
// keys, so the pointer seemed to leave the window it lay on, whose sprite under it heard mouseLeave.
TEST(Display, AModifierKeyAloneMovesThePointerInTheWindowItIsOver) {
  ASSERT_TRUE(hasDisplay());
  Window keys({20, 30, 120, 90}, "keys");
  Window other({300, 200, 400, 260}, "other");
  ASSERT_NO_FATAL_FAILURE(showSideBySide(keys, other));
  // The desktop moves the pointer onto the other window; what it says of the move comes in its own time.
  SDL_Window* over = SDL_GetWindowFromID(systemIdOf(other));
  SDL_WarpMouseInWindow(over, 5, 7);
  for (int wait = 0; wait < 500 && SDL_GetMouseFocus() != over; ++wait) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  ASSERT_EQ(SDL_GetMouseFocus(), over);
  while (ui_NextEvent()) continue;
  SDL_Event shift = {.key = {.type = SDL_KEYDOWN,
                             .windowID = systemIdOf(keys),
                             .keysym = {.scancode = SDL_SCANCODE_LSHIFT, .sym = SDLK_LSHIFT, .mod = KMOD_LSHIFT}}};
  ASSERT_EQ(SDL_PushEvent(&shift), 1);
  std::vector<std::pair<Window*, GfxPoint>> moves;
  while (const auto event = ui_NextEvent()) {
    if (event->type == EventType::MouseMoved) moves.emplace_back(event->window, event->point);
  }
  EXPECT_EQ(moves, (std::vector<std::pair<Window*, GfxPoint>>{{&other, {5, 7}}}));
  SDL_WarpMouseGlobal(0, 0);
}

// Two quick presses at the same place of two windows are two presses: only one that follows a press in its own window
// makes a double click. Before, a click on one window and then at the same place of another was a double click there.
TEST(Display, APressAfterOneInAnotherWindowIsNoDoubleClick) {
  ASSERT_TRUE(hasDisplay());
  Window first({20, 30, 120, 90}, "first");
  Window second({300, 200, 400, 260}, "second");
  ASSERT_NO_FATAL_FAILURE(showSideBySide(first, second));
  for (const auto& [window, clicks] : {std::pair{&first, 1}, {&second, 2}, {&second, 3}}) {
    SDL_Event press = {.button = {.type = SDL_MOUSEBUTTONDOWN,
                                  .windowID = systemIdOf(*window),
                                  .button = SDL_BUTTON_LEFT,
                                  .state = SDL_PRESSED,
                                  .clicks = static_cast<Uint8>(clicks),
                                  .x = 5,
                                  .y = 7}};
    ASSERT_EQ(SDL_PushEvent(&press), 1);
  }
  std::vector<std::pair<Window*, bool>> presses;
  while (const auto event = ui_NextEvent()) {
    if (event->type == EventType::TouchBegan) presses.emplace_back(event->window, event->doubleClick);
  }
  EXPECT_EQ(presses, (std::vector<std::pair<Window*, bool>>{{&first, false}, {&second, false}, {&second, true}}));
}

TEST(Display, DeliversARealClickAndKey) {
  ASSERT_TRUE(hasDisplay());
  Window window({20, 30, 120, 90}, "target");
  window.setVisible(true);
  fill(window, 1, {0, 0, 100, 60});
  ASSERT_EQ(std::system("xdotool search --sync --name target windowfocus mousemove 25 37 click 1 key A"), 0);

  std::map<EventType, EventRecord> seen;
  for (const uint32_t start = time_Milliseconds();
       !seen.contains(EventType::KeyUp) && time_Milliseconds() - start < 20000;) {
    if (const auto event = ui_NextEvent()) seen[event->type] = *event;
  }
  EXPECT_EQ(seen[EventType::TouchBegan].point, (GfxPoint{5, 7}));
  EXPECT_EQ(seen[EventType::TouchEnded].window, &window);
  EXPECT_EQ(seen[EventType::KeyDown].character, uint32_t{'A'});
  EXPECT_EQ(seen[EventType::KeyDown].modifiers, kModifierShift);
}

// A script that loops while the button is down reads the button and the pointer many times between two asks of the
// desktop: it still sees the pointer move and the button come up, and the events come after in the order made.
TEST(Display, ATightLoopOverTheMouseSeesItMoveAndItsRelease) {
  ASSERT_TRUE(hasDisplay());
  Window window({20, 30, 120, 90}, "held");
  window.setVisible(true);
  fill(window, 1, {0, 0, 100, 60});
  ASSERT_EQ(std::system("xdotool search --sync --name held windowfocus mousemove 25 37 mousedown 1"), 0);
  const auto within = [start = time_Milliseconds()] { return time_Milliseconds() - start < 20000; };
  while (!ui_IsMouseDown() && within()) continue;
  ASSERT_TRUE(ui_IsMouseDown());
  ASSERT_EQ(std::system("xdotool mousemove 60 50 mouseup 1"), 0);
  while (ui_IsMouseDown() && within()) continue;
  EXPECT_FALSE(ui_IsMouseDown());
  EXPECT_EQ(ui_GetMouseLoc(), (GfxPoint{40, 20}));
  using enum EventType;
  std::vector<EventType> seen;
  while (const auto event = ui_NextEvent()) {
    const bool touch = event->type == TouchBegan || event->type == TouchMoved || event->type == TouchEnded;
    if (touch && (seen.empty() || seen.back() != event->type)) seen.push_back(event->type);
  }
  EXPECT_EQ(seen, (std::vector{TouchBegan, TouchMoved, TouchEnded}));
}

// SDL counts notches up, or down when the user's system flips the wheel; a player's wheel event always counts away
// from the user, at the pointer. A sideways turn is no wheel event.
TEST(Display, TurnsTheWheelIntoWheelEventsAwayFromTheUser) {
  ASSERT_TRUE(hasDisplay());
  Window window({20, 30, 120, 90});
  window.setVisible(true);
  fill(window, 1, {0, 0, 100, 60});
  SDL_Window* const shown = SDL_GL_GetCurrentWindow();
  ASSERT_NE(shown, nullptr);
  while (ui_NextEvent()) {
  }

  struct Turn {
    int32_t x, y;
    uint32_t direction;
  };
  for (const Turn turn : {Turn{0, 2, SDL_MOUSEWHEEL_NORMAL}, Turn{0, 3, SDL_MOUSEWHEEL_FLIPPED}, Turn{4, 0, 0}}) {
    SDL_Event event{};
    event.wheel = {.type = SDL_MOUSEWHEEL,
                   .windowID = SDL_GetWindowID(shown),
                   .x = turn.x,
                   .y = turn.y,
                   .direction = turn.direction,
                   .mouseX = 7,
                   .mouseY = 9};
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  std::vector<std::pair<double, GfxPoint>> turns;
  while (const auto event = ui_NextEvent()) {
    if (event->type != EventType::Wheel) continue;
    EXPECT_EQ(event->window, &window);
    turns.emplace_back(event->value, event->point);
  }
  EXPECT_EQ(turns, (std::vector<std::pair<double, GfxPoint>>{{2, {7, 9}}, {-3, {7, 9}}}));
}

TEST(Display, ShowsABitmapCursor) {
  ASSERT_TRUE(hasDisplay());
  Window window({20, 30, 120, 90});
  window.setVisible(true);
  const Ref<BitmapCursor> cursor = ui_MakeBitmapCursor({8, 8, 1, std::vector<uint8_t>(8, 0xF0)}, nullptr, {1, 1});
  ui_SetCursor({.kind = CursorKind::Bitmap, .bitmap = cursor});
  SDL_Cursor* const shown = SDL_GetCursor();
  EXPECT_NE(shown, SDL_GetDefaultCursor());
  ui_SetCursor({.id = kCursorIBeam});
  EXPECT_NE(SDL_GetCursor(), shown);
  ui_SetCursor({.kind = CursorKind::Bitmap, .bitmap = cursor});
  EXPECT_EQ(SDL_GetCursor(), shown);
  ui_ReleaseNativeCursors();
  EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

// Text from the desktop may end its lines with LF or CR LF; either is one CR here, and copying back gives LF.
TEST(Display, PastesDesktopLineEndsAsOneReturn) {
  ASSERT_TRUE(hasDisplay());
  ASSERT_EQ(SDL_SetClipboardText("one\r\ntwo\nthree\r\n\r\nfour"), 0);
  EXPECT_EQ(ui_ClipboardGetText(), "one\rtwo\rthree\r\rfour");
  ui_ClipboardSetText("a\rb");
  EXPECT_EQ(ui_ClipboardGetText(), "a\rb");
}

}  // namespace ruvi
