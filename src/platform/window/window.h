// A window that shows a stage. It keeps the pixels last given to it and presents only what changed of them: on an X
// display straight into the window, and in a frame where layers that draw with OpenGL themselves, such as a 3D world,
// draw over them, as a textured quad beneath those layers. Headless nobody sees the frames, so OpenGL starts only
// when one is read back or such a layer draws.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/ref.h"
#include "platform/drawing/surface.h"
#include "platform/input/event_record.h"

namespace ruvi {

class GlView;
class XImageView;

// What the player tells a window of the movie that it shows.
enum class ViewPlayState : int32_t { Unknown = 0, Stopped = 2, Playing = 4 };

// Something that lies over the stage and sees the window's input first, such as the in-place editor.
class WindowOverlay {
 public:
  virtual void draw(const Surface& window) = 0;
  // Answers whether it took the event.
  virtual bool handleEvent(const EventRecord& event) = 0;
  // Events that the player hears before the overlay; the player hands on to it what its scripts let through.
  virtual bool playerHearsFirst(const EventRecord&) const { return false; }

 protected:
  ~WindowOverlay() = default;
};

// Draws with OpenGL ES into the window's frame, over the stage's picture and before the frame is shown, such as a 3D
// world drawn straight to the stage. It draws in the window's context, which is current and as the window's own
// drawing leaves it, and may leave any state behind: the window sets what it relies on before it draws again.
class WindowGlLayer {
 public:
  // `area` is where to draw, in the window's pixels from its top left; `windowSize` is the window's.
  virtual void drawInWindow(const GfxRect& area, GfxPoint windowSize) = 0;
  // The window's context is about to end, and with it whatever the layer made in it. It is current now.
  virtual void windowContextEnds() = 0;

 protected:
  ~WindowGlLayer() = default;
};

// Pixels as 0xAARRGGBB, row by row from the top.
struct Frame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  GfxRect bounds() const { return {0, 0, width, height}; }
};

// The same, held elsewhere.
struct FrameView {
  FrameView(const uint32_t* pixels, int32_t width, int32_t height) : pixels(pixels), width(width), height(height) {}
  // Wherever a frame is taken, a view of it is.
  FrameView(const Frame& frame)  // NOLINT(google-explicit-constructor)
      : FrameView(frame.pixels.data(), frame.width, frame.height) {}

  const uint32_t* pixels;
  int32_t width;
  int32_t height;

  const uint32_t* row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * width; }
  GfxRect bounds() const { return {0, 0, width, height}; }
};

// Memory for a window's picture that stays where it is for as long as anyone holds it, so that a port can draw into
// the picture in place. On an X display it may be memory that the server shares.
class WindowPixels : public RefCounted {
 public:
  // Memory of our own, every pixel `fill`.
  static Ref<WindowPixels> own(GfxPoint size, uint32_t fill);

  uint32_t* pixels() const { return pixels_; }
  GfxPoint size() const { return size_; }
  FrameView view() const { return {pixels_, size_.x, size_.y}; }

 protected:
  WindowPixels(uint32_t* pixels, GfxPoint size) : pixels_(pixels), size_(size) {}

 private:
  uint32_t* pixels_;
  GfxPoint size_;
};

class Window {
 public:
  static constexpr int32_t kLargestSide = 8192;

  // Hidden at first.
  explicit Window(const GfxRect& frame = {}, std::string title = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  static Window* withSystemId(uint32_t id);

  // On the screen.
  const GfxRect& frame() const { return frame_; }
  void setFrame(const GfxRect& frame);
  // Where the desktop has put the window, which is already there.
  void movedTo(GfxPoint place) { frame_ = frame_.offset(place - frame_.topLeft()); }
  // The size that the desktop has given the window, which already has it; its picture takes that size.
  void resizedTo(GfxPoint size);
  void setTitle(std::string title);
  bool visible() const { return visible_; }
  void setVisible(bool visible);
  // A window shown opens on the display at the first present, which then takes as long as making its OpenGL context
  // and mapping it do. This opens it now instead, so that the caller spends that time before what it times next.
  // Nothing happens headless or while the window is hidden.
  void openOnDisplay();
  // To the desktop's dock or task bar, and back. Nothing happens without a display.
  void setMinimized(bool minimized);
  enum class SizeState { Normal, Minimized, Maximized };
  // As the desktop reports it: Normal while nothing is shown.
  SizeState sizeState() const;
  void setSizeState(SizeState state);
  // 0 clear to 255 opaque; kept for when the window is first shown.
  int opacity() const { return opacity_; }
  void setOpacity(int opacity);
  // Asks the desktop to draw the user's eye to the window.
  void requestAttention();
  // 0xRRGGBB, for what the window shows beside its movie's picture.
  uint32_t backgroundColor() const { return background_; }
  void setBackgroundColor(uint32_t rgb) { background_ = rgb & 0xFFFFFF; }

  // Takes over the part `changed` of an image that lies at the window's origin; where the image is the window's own
  // picture, drawn in place, it only notes the part to show.
  void update(const Surface& image, const GfxRect& changed);
  // The window's picture, to draw into in place and then name the part drawn to `update`: it waits until the screen
  // has read the last frame shown from it. The window moves to other memory as its size changes or its view opens or
  // closes, and what is drawn into memory that it left shows only once given to `update`; so ask before drawing.
  const Ref<WindowPixels>& pixelsToDrawInto();
  // Shows what was updated; with nothing updated it does nothing. A frame shows the OpenGL layers asked for since the
  // last; a step of a frame, as a transition shows the stage several times between two of them, shows those of the
  // last frame again when none were asked for.
  enum class Showing { Frame, StepOfFrame };
  void present(Showing showing = Showing::Frame);
  // Shows everything again, as after a change of the overlay, with the OpenGL layers of the last frame.
  void refresh();
  uint64_t uploadedPixels() const { return uploadedPixels_; }

  // What the window shows, as we hold it.
  Frame contents() const;
  // The same as OpenGL drew it, with the OpenGL layers of the last frame shown; empty when OpenGL cannot start.
  Frame readBack();
  // What the window shows: its contents, or what OpenGL drew when layers drew over them.
  Frame shown();
  // What the display shows in the window, as its X server holds it; empty headless, or where it cannot be read.
  Frame onScreen();

  // Makes the window's OpenGL context current, starting OpenGL first, for a layer that asks what the context can do
  // before it draws. False when OpenGL cannot start.
  bool makeGlCurrent();
  // Has `layer` draw into `area` of the next frame shown, after the layers asked for before it. False when OpenGL
  // cannot start, and then the layer draws nothing.
  bool drawWithGl(WindowGlLayer& layer, const GfxRect& area);
  // The layer draws no more, and hears nothing more of the window.
  void removeGlLayer(WindowGlLayer& layer);

  ViewPlayState playState() const { return playState_; }

  WindowOverlay* overlay() const { return overlay_; }
  void setOverlay(WindowOverlay* overlay);

  // Whatever the graphics layer keeps for this window.
  Ref<RefCounted> drawPort;

 private:
  struct GlDraw {
    WindowGlLayer* layer;
    GfxRect area;
  };

  // Takes the frame, and a picture of its size, without asking the desktop for it.
  void takeFrame(const GfxRect& frame);
  bool openView();
  void closeView();
  FrameView image() const { return {pixels_, imageSize_.x, imageSize_.y}; }
  bool isOwnPicture(const Surface& image) const;
  GfxRect bounds() const { return {0, 0, imageSize_.x, imageSize_.y}; }
  // Keeps the image in the X server's shared image where there is one, else in memory of its own.
  void placeImage(bool keepPixels);
  void upload();
  // Puts the frame straight into the window, where it can.
  bool putImage();
  void drawGlLayers(const std::vector<GlDraw>& draws);
  // The quad again where the overlay covers the layers that drew over it.
  void drawOverlayOverLayers();

  GfxRect frame_;
  std::string title_;
  bool visible_ = false;
  int opacity_ = 255;
  uint32_t background_ = 0;
  // What the window shows, at its origin: in an image that the X server reads straight from where it shares one,
  // else in memory of our own.
  GfxPoint imageSize_;
  Ref<WindowPixels> memory_;
  uint32_t* pixels_ = nullptr;  // the memory's
  bool memoryShared_ = false;
  std::vector<GfxRect> changed_;         // since the last frame shown
  std::vector<GfxRect> textureChanged_;  // since the last upload to OpenGL
  uint64_t uploadedPixels_ = 0;
  WindowOverlay* overlay_ = nullptr;
  std::unique_ptr<GlView> view_;
  std::unique_ptr<XImageView> imageView_;  // on an X display
  bool shownByGl_ = false;                 // the window shows what OpenGL drew last
  bool windowChanged_ = false;             // SDL or OpenGL drew into the window or changed it since the last put
  GfxPoint viewSize_;                      // what the view was opened with
  bool viewFailed_ = false;
  std::vector<WindowGlLayer*> glLayers_;  // every layer that has drawn in the view
  std::vector<GlDraw> pendingGl_;         // for the next frame
  std::vector<GlDraw> shownGl_;           // in the last frame shown
  ViewPlayState playState_ = ViewPlayState::Unknown;
  friend bool ui_SetPlayState(Window* view, ViewPlayState state);
};

// The screen stays awake while a window's movie plays, and may sleep again once none does. Always true.
bool ui_SetPlayState(Window* view, ViewPlayState state);

bool ui_IsLiveWindow(const Window* window);
// The first of the application's windows that is still open, or none.
Window* ui_GetFirstWindow();

struct WindowScreen {
  int index = -1;
  bool spansSeveral = false;
};
WindowScreen ui_GetWindowScreen(const Window* window);

}  // namespace ruvi
