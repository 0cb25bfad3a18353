// The OpenGL ES 1.1 entry points that the render layer calls, looked up once through the platform, so that a run
// that draws no 3D never loads OpenGL and nothing here links against it.
#pragma once

#include <memory>

#define GL_GLEXT_PROTOTYPES 1
#include <GLES/gl.h>
#include <GLES/glext.h>

namespace ruvi {

// clang-format off
#define QLX_GL_FUNCTIONS(X) \
  X(ActiveTexture) \
  X(BindTexture) \
  X(BlendFunc) \
  X(Clear) \
  X(ClearColor) \
  X(ClearDepthf) \
  X(ClientActiveTexture) \
  X(Color4f) \
  X(ColorMask) \
  X(ColorPointer) \
  X(CompressedTexImage2D) \
  X(CullFace) \
  X(DeleteTextures) \
  X(DepthFunc) \
  X(DepthMask) \
  X(Disable) \
  X(DisableClientState) \
  X(DrawElements) \
  X(Enable) \
  X(EnableClientState) \
  X(Fogf) \
  X(Fogfv) \
  X(FrontFace) \
  X(GenTextures) \
  X(GetError) \
  X(GetIntegerv) \
  X(GetString) \
  X(Hint) \
  X(IsEnabled) \
  X(IsTexture) \
  X(Lightf) \
  X(LightModelfv) \
  X(Lightfv) \
  X(LineWidth) \
  X(LoadIdentity) \
  X(LoadMatrixf) \
  X(Materialf) \
  X(Materialfv) \
  X(MatrixMode) \
  X(NormalPointer) \
  X(PixelStorei) \
  X(PopMatrix) \
  X(PushMatrix) \
  X(ReadPixels) \
  X(Scissor) \
  X(ShadeModel) \
  X(TexCoordPointer) \
  X(TexEnvi) \
  X(TexImage2D) \
  X(TexParameteri) \
  X(VertexPointer) \
  X(Viewport)

#define QLX_GL_OES_FUNCTIONS(X) \
  X(BindFramebufferOES) \
  X(BindRenderbufferOES) \
  X(CheckFramebufferStatusOES) \
  X(DeleteFramebuffersOES) \
  X(DeleteRenderbuffersOES) \
  X(FramebufferRenderbufferOES) \
  X(FramebufferTexture2DOES) \
  X(GenFramebuffersOES) \
  X(GenRenderbuffersOES) \
  X(GenerateMipmapOES) \
  X(RenderbufferStorageOES)
// clang-format on

struct GlFunctions {
#define QLX_GL_MEMBER(name) decltype(&gl##name) name = nullptr;
  QLX_GL_FUNCTIONS(QLX_GL_MEMBER)
  QLX_GL_OES_FUNCTIONS(QLX_GL_MEMBER)
#undef QLX_GL_MEMBER
  bool frameBuffers = false;  // all of the OES frame-buffer calls are there
};

// The entry points of the current context; null when any core call is missing. A context made after the last one
// went may come with a library loaded afresh, so each layer looks them up for itself.
std::shared_ptr<const GlFunctions> qlxLoadGlFunctions();

}  // namespace ruvi
