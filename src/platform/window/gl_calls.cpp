/*
 * Looks up OpenGL functions and manages contexts through SDL. Lookup and opening both wait for the
 * GL driver first. An offscreen context owns a hidden window and the context made on it, and
 * opening fills in both before handing it over.
 */
#include "platform/window/gl_calls.h"

#include <SDL.h>

#include "platform/base/log.h"
#include "platform/window/display.h"
#include "platform/window/gl_driver.h"

namespace ruvi {

GlEntryPoint gl_GetEntryPoint(const char* name) {
  gl_WaitForDriver();
  return SDL_WasInit(SDL_INIT_VIDEO) ? reinterpret_cast<GlEntryPoint>(SDL_GL_GetProcAddress(name)) : nullptr;
}

GlContext gl_CurrentContext() { return {SDL_GL_GetCurrentWindow(), SDL_GL_GetCurrentContext()}; }

bool gl_MakeCurrent(const GlContext& context) {
  return context && SDL_GL_MakeCurrent(context.window, context.context) == 0;
}

std::unique_ptr<GlOffscreenContext> GlOffscreenContext::open(int width, int height) {
  std::unique_ptr<GlOffscreenContext> opened(new GlOffscreenContext);
  GlContext& made = opened->context_;
  gl_WaitForDriver();
  if (ui_StartVideo()) {
    // SDL uses these attributes when it creates the window and the context, so they have to be set
    // before either.
    gl_AskForOpenGlEs11();
    for (const auto channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE, SDL_GL_ALPHA_SIZE}) {
      SDL_GL_SetAttribute(channel, 8);
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    made.window = SDL_CreateWindow("", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  }
  if (made.window) made.context = SDL_GL_CreateContext(made.window);
  if (!made.context) {
    logLine("Cannot open an OpenGL ES context: {}", SDL_GetError());
    // Dropping `opened` here destroys a window that got no context.
    return nullptr;
  }
  gl_KeepDriverLoaded();
  return opened;
}

GlOffscreenContext::~GlOffscreenContext() {
  // The context goes before the window it draws into.
  if (context_.context) SDL_GL_DeleteContext(context_.context);
  if (context_.window) SDL_DestroyWindow(context_.window);
}

}  // namespace ruvi
