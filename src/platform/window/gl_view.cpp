#include "platform/window/gl_view.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <array>
#include <bit>

#include "platform/base/log.h"
#include "platform/window/display.h"
#include "platform/window/gl_driver.h"

namespace ruvi {
namespace {

// Between our 0xAARRGGBB and OpenGL's bytes R, G, B, A, in either direction.
uint32_t swapRedAndBlue(uint32_t pixel) {
  return 0xFF000000 | (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
}

// Our pixels lie in memory as B, G, R, A on a little-endian machine, which a context that takes BGRA textures reads
// as they are.
bool takesOurByteOrder() {
  return std::endian::native == std::endian::little && SDL_GL_ExtensionSupported("GL_EXT_texture_format_BGRA8888");
}

// OpenGL ES 1.1 itself only promises textures whose sides are powers of two.
bool takesAnyTextureSize() {
  return SDL_GL_ExtensionSupported("GL_OES_texture_npot") ||
         SDL_GL_ExtensionSupported("GL_ARB_texture_non_power_of_two");
}

// Asks that the window's back buffer keep its pixels from one frame to the next, so that a frame need only draw what
// changed, and answers whether it will. Only an EGL surface can be asked; the EGL library is the one that SDL loaded.
bool keepBackBuffer() {
  void* library = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return false;
#define EGL_ENTRY(name) reinterpret_cast<decltype(&name)>(dlsym(library, #name))
  const auto currentDisplay = EGL_ENTRY(eglGetCurrentDisplay);
  const auto currentSurface = EGL_ENTRY(eglGetCurrentSurface);
  const auto setAttribute = EGL_ENTRY(eglSurfaceAttrib);
  const auto query = EGL_ENTRY(eglQuerySurface);
#undef EGL_ENTRY
  EGLint behaviour = EGL_BUFFER_DESTROYED;
  if (currentDisplay && currentSurface && setAttribute && query) {
    const EGLDisplay display = currentDisplay();
    const EGLSurface surface = currentSurface(EGL_DRAW);
    if (display != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE) {
      setAttribute(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
      if (!query(display, surface, EGL_SWAP_BEHAVIOR, &behaviour)) behaviour = EGL_BUFFER_DESTROYED;
    }
  }
  dlclose(library);
  return behaviour == EGL_BUFFER_PRESERVED;
}

}  // namespace

// Looked up in the context, so that a run that shows nothing never loads OpenGL.
#define GL_CALL(name) \
  decltype(&gl##name) name = reinterpret_cast<decltype(&gl##name)>(SDL_GL_GetProcAddress("gl" #name))
struct GlView::Calls {
  GL_CALL(ActiveTexture);
  GL_CALL(BindTexture);
  GL_CALL(ClientActiveTexture);
  GL_CALL(ColorMask);
  GL_CALL(Disable);
  GL_CALL(DisableClientState);
  GL_CALL(DrawArrays);
  GL_CALL(Enable);
  GL_CALL(EnableClientState);
  GL_CALL(GenTextures);
  GL_CALL(GetIntegerv);
  GL_CALL(LoadIdentity);
  GL_CALL(MatrixMode);
  GL_CALL(PixelStorei);
  GL_CALL(ReadPixels);
  GL_CALL(Scissor);
  GL_CALL(TexCoordPointer);
  GL_CALL(TexEnvi);
  GL_CALL(TexImage2D);
  GL_CALL(TexParameteri);
  GL_CALL(TexSubImage2D);
  GL_CALL(VertexPointer);
  GL_CALL(Viewport);
  // Null where the context has no frame buffers of its own.
  PFNGLBINDFRAMEBUFFEROESPROC BindFramebufferOES =
      reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(SDL_GL_GetProcAddress("glBindFramebufferOES"));
};
#undef GL_CALL

GlView::GlView() = default;

std::unique_ptr<GlView> GlView::open(const GfxRect& frame, const std::string& title) {
  std::unique_ptr<GlView> view(new GlView);
  gl_WaitForDriver();
  if (ui_StartVideo()) {
    gl_AskForOpenGlEs11();
    for (const auto channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE}) SDL_GL_SetAttribute(channel, 8);
    // No alpha, which a compositing desktop would show through; depth for the 3D drawn over the stage.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    view->window_ = SDL_CreateWindow(title.c_str(), frame.left, frame.top, frame.width(), frame.height(),
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  }
  if (view->window_) view->context_ = SDL_GL_CreateContext(view->window_);
  if (!view->context_) {
    logLine("Cannot open an OpenGL ES window: {}", SDL_GetError());
    return nullptr;
  }
  gl_KeepDriverLoaded();
  // The main loop keeps the pace; a transition may present several times in one tick.
  SDL_GL_SetSwapInterval(0);
  view->gl_ = std::make_unique<Calls>();
  GLint units = 1;
  view->gl_->GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  view->textureUnits_ = std::max(units, 1);
  view->gl_->GenTextures(1, &view->texture_);
  view->textureFormat_ = takesOurByteOrder() ? GL_BGRA_EXT : GL_RGBA;
  view->anyTextureSize_ = takesAnyTextureSize();
  view->keepsFrame_ = keepBackBuffer();
  return view;
}

GlView::~GlView() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
}

uint32_t GlView::systemId() const { return SDL_GetWindowID(window_); }
void GlView::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }
bool GlView::show(bool visible) {
  if (!visible) {
    SDL_HideWindow(window_);
    return false;
  }
  const bool mapping = (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0;
  SDL_ShowWindow(window_);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!mapping || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // SDL has waited for the map; once the server has answered, every expose of it is in SDL's queue.
  XSync(info.info.x11.display, False);
  SDL_PumpEvents();
  uint32_t id = SDL_GetWindowID(window_);
  SDL_FilterEvents(
      [](void* window, SDL_Event* event) {
        return static_cast<int>(event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_EXPOSED ||
                                event->window.windowID != *static_cast<uint32_t*>(window));
      },
      &id);
  return true;
}

void GlView::minimize(bool minimized) { minimized ? SDL_MinimizeWindow(window_) : SDL_RestoreWindow(window_); }
Window::SizeState GlView::sizeState() const {
  const uint32_t flags = SDL_GetWindowFlags(window_);
  if (flags & SDL_WINDOW_MINIMIZED) return Window::SizeState::Minimized;
  return flags & SDL_WINDOW_MAXIMIZED ? Window::SizeState::Maximized : Window::SizeState::Normal;
}

void GlView::setSizeState(Window::SizeState state) {
  switch (state) {
    case Window::SizeState::Minimized: SDL_MinimizeWindow(window_); break;
    case Window::SizeState::Maximized: SDL_MaximizeWindow(window_); break;
    case Window::SizeState::Normal: SDL_RestoreWindow(window_); break;
  }
}

// Desktops without a compositor ignore it.
void GlView::setOpacity(int opacity) { SDL_SetWindowOpacity(window_, static_cast<float>(opacity) / 255.0F); }
void GlView::flash() { SDL_FlashWindow(window_, SDL_FLASH_UNTIL_FOCUSED); }
void GlView::makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

void GlView::prepareLayer() {
  makeCurrent();
  useStageState();
  overdrawn_ = true;
}

// Layers that draw with OpenGL share the context and may leave any state behind them.
void GlView::useStageState() {
  if (gl_->BindFramebufferOES) gl_->BindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
  for (GLint unit = textureUnits_; unit-- > 1;) {
    gl_->ActiveTexture(GL_TEXTURE0 + unit);
    gl_->ClientActiveTexture(GL_TEXTURE0 + unit);
    gl_->Disable(GL_TEXTURE_2D);
    gl_->DisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  gl_->ActiveTexture(GL_TEXTURE0);
  gl_->ClientActiveTexture(GL_TEXTURE0);
  gl_->BindTexture(GL_TEXTURE_2D, texture_);
  for (const GLenum feature :
       {GL_DEPTH_TEST, GL_BLEND, GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST, GL_ALPHA_TEST}) {
    gl_->Disable(feature);
  }
  for (const GLenum stack : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    gl_->MatrixMode(stack);
    gl_->LoadIdentity();
  }
  gl_->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  gl_->DisableClientState(GL_NORMAL_ARRAY);
  gl_->DisableClientState(GL_COLOR_ARRAY);
  gl_->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_->PixelStorei(GL_PACK_ALIGNMENT, 4);
}
void GlView::swap() { SDL_GL_SwapWindow(window_); }

void GlView::place(const GfxRect& frame) {
  if (frame.empty()) return;
  SDL_SetWindowSize(window_, frame.width(), frame.height());
  SDL_SetWindowPosition(window_, frame.left, frame.top);
}

// The texture is as large as the image where the context allows, else the next powers of two. An image that goes up
// whole in our byte order is given as the texture is made, in one upload.
bool GlView::sizeTexture(const FrameView& image, const GfxRect& area) {
  image_ = image.bounds();
  drawn_ = false;
  const auto sideFor = [&](int32_t size) {
    return anyTextureSize_ ? size : static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(size)));
  };
  textureSize_ = {sideFor(image.width), sideFor(image.height)};
  const bool whole =
      textureSize_ == GfxPoint{image.width, image.height} && area == image.bounds() && textureFormat_ == GL_BGRA_EXT;
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl_->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(textureFormat_), textureSize_.x, textureSize_.y, 0,
                  textureFormat_, GL_UNSIGNED_BYTE, whole ? image.row(0) : nullptr);
  return whole;
}

// OpenGL ES 1.1 reads the pixels of an upload as whole rows. Rows that are at least half the image wide go up whole,
// straight from the image, where the context takes our byte order; narrower ones, and all on a context that does not,
// are copied out first.
void GlView::upload(const FrameView& image, const GfxRect& area) {
  makeCurrent();
  useStageState();
  changed_.push_back(area);
  if (image.bounds() != image_ && sizeTexture(image, area)) return;
  const auto rowOf = [&](int32_t y) { return image.row(y); };
  if (textureFormat_ == GL_BGRA_EXT && 2 * area.width() >= image.width) {
    gl_->TexSubImage2D(GL_TEXTURE_2D, 0, 0, area.top, image.width, area.height(), textureFormat_, GL_UNSIGNED_BYTE,
                       rowOf(area.top));
    return;
  }
  staging_.resize(static_cast<size_t>(area.width()) * area.height());
  uint32_t* out = staging_.data();
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint32_t* row = rowOf(y);
    if (textureFormat_ == GL_BGRA_EXT) {
      out = std::copy(row + area.left, row + area.right, out);
    } else {
      out = std::transform(row + area.left, row + area.right, out, swapRedAndBlue);
    }
  }
  gl_->TexSubImage2D(GL_TEXTURE_2D, 0, area.left, area.top, area.width(), area.height(), textureFormat_,
                     GL_UNSIGNED_BYTE, staging_.data());
}

// With a back buffer that keeps its pixels, only what changed since the last frame is drawn again, unless something
// else drew over the quad.
void GlView::draw(bool whole) {
  prepareQuad();
  if (whole || overdrawn_ || !keepsFrame_ || !drawn_) {
    gl_->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    overdrawn_ = false;
  } else {
    drawScissored(changed_);
  }
  changed_.clear();
  drawn_ = true;
}

void GlView::drawAreas(const std::vector<GfxRect>& areas) {
  prepareQuad();
  drawScissored(areas);
}

// The arrays point at the corners and texels of the current frame until the next call.
void GlView::prepareQuad() {
  const GLfloat right = static_cast<GLfloat>(image_.right) / textureSize_.x;
  const GLfloat bottom = static_cast<GLfloat>(image_.bottom) / textureSize_.y;
  corners_ = {-1, 1, 1, 1, -1, -1, 1, -1};
  texels_ = {0, 0, right, 0, 0, bottom, right, bottom};
  makeCurrent();
  useStageState();
  gl_->Viewport(0, 0, image_.right, image_.bottom);
  gl_->Enable(GL_TEXTURE_2D);
  gl_->EnableClientState(GL_VERTEX_ARRAY);
  gl_->EnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl_->VertexPointer(2, GL_FLOAT, 0, corners_.data());
  gl_->TexCoordPointer(2, GL_FLOAT, 0, texels_.data());
}

void GlView::drawScissored(const std::vector<GfxRect>& areas) {
  gl_->Enable(GL_SCISSOR_TEST);
  for (const GfxRect& area : areas) {
    gl_->Scissor(area.left, image_.bottom - area.bottom, area.width(), area.height());
    gl_->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  gl_->Disable(GL_SCISSOR_TEST);
}

Frame GlView::read() {
  useStageState();
  Frame frame = {image_.right, image_.bottom, std::vector<uint32_t>(static_cast<size_t>(image_.right) * image_.bottom)};
  staging_.resize(frame.pixels.size());
  gl_->ReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
  auto out = frame.pixels.begin();
  for (auto rowEnd = staging_.end(); rowEnd != staging_.begin(); rowEnd -= frame.width) {
    out = std::transform(rowEnd - frame.width, rowEnd, out, swapRedAndBlue);
  }
  return frame;
}

}  // namespace ruvi
