// OpenGL ES 1.1 for code outside platform/, which does not see SDL: the entry points of the current context, the
// context that is current, and a hidden context of its own for drawing when no stage window is open.
#pragma once

#include <memory>

struct SDL_Window;

namespace ruvi {

using GlEntryPoint = void (*)();

// The named entry point, extension or core, or null. Video must have started.
GlEntryPoint gl_GetEntryPoint(const char* name);

// A context together with the window whose surface it draws into.
struct GlContext {
  SDL_Window* window = nullptr;
  void* context = nullptr;
  explicit operator bool() const { return context != nullptr; }
};

GlContext gl_CurrentContext();
bool gl_MakeCurrent(const GlContext& context);

// An OpenGL ES 1.1 context with a depth buffer over a hidden window of the given size, current once opened.
class GlOffscreenContext {
 public:
  // Null, with the reason logged, when video or the context cannot be had.
  static std::unique_ptr<GlOffscreenContext> open(int width, int height);
  ~GlOffscreenContext();
  GlOffscreenContext(const GlOffscreenContext&) = delete;
  GlOffscreenContext& operator=(const GlOffscreenContext&) = delete;

  const GlContext& context() const { return context_; }
  bool makeCurrent() const { return gl_MakeCurrent(context_); }

 private:
  GlOffscreenContext() = default;
  GlContext context_;
};

}  // namespace ruvi
