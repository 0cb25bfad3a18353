/*
 * Carries the settings of the core layer, CQLXRenderLayer2, to a fixed-function OpenGL ES context.
 * A typical setter lets the core check and cache the value first, then sends it through the
 * function table gl_, which stays null until Initialize has found a current context. Clears are
 * not issued at once: they gather in pendingClear_, and FlushClear sends them before the scissor,
 * the colour mask or the owner of the context changes. RestoreSharedState hands the context to the
 * presenter and sets stateHandedBack_; the next MakeCurrent sees that flag and has ReapplyState
 * write the cached state back.
 */
#include "3d/render/gles/gles_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/gles/gl_functions.h"
#include "3d/render/gles/gles_texture.h"

namespace ruvi {
namespace {

constexpr std::array<float, 4> kBlack{0, 0, 0, 0};

bool contains(std::string_view extensions, std::string_view name) {
  for (size_t at = extensions.find(name); at != std::string_view::npos; at = extensions.find(name, at + 1)) {
    const size_t end = at + name.size();
    const bool before = at > 0 && extensions[at - 1] == ' ';
    const bool after = end < extensions.size() && extensions[end] == ' ';
    if (before || after || (at == 0 && end == extensions.size())) return true;
  }
  return false;
}

}  // namespace

Ref<CQLXRenderLayerOpenGL> CQLXRenderLayerOpenGL::Create() {
  return Ref<CQLXRenderLayerOpenGL>(new CQLXRenderLayerOpenGL);
}

// The call is qualified because virtual dispatch in a constructor or destructor stops at this
// class anyway; Reset in turn runs the core's Reset.
CQLXRenderLayerOpenGL::CQLXRenderLayerOpenGL() { CQLXRenderLayerOpenGL::Reset(); }

CQLXRenderLayerOpenGL::~CQLXRenderLayerOpenGL() {
  gl_MakeCurrent(context_);
  CQLXRenderLayerOpenGL::Shutdown();
}

// Only the layer's own bookkeeping is set back here, with no GL call. A clear that still waits is
// dropped, so Shutdown flushes it before it comes here.
QLXRESULT CQLXRenderLayerOpenGL::Reset() {
  CQLXRenderLayer2::Reset();
  plan_ = {};
  faceMasked_ = false;
  // Both flags hold the wish, not the mask in force, and start out true as GL's own write masks
  // do.
  colorWrites_ = depthWrites_ = true;
  pendingClear_.reset();
  offsetMatricesPushed_ = false;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayerOpenGL::Shutdown() {
  CQLXTextureIdManager::RemoveNameSource(this);
  // Without a function table there was no successful set-up, so there is no GL work to undo; the
  // records and the bookkeeping are still cleared below.
  if (gl_) {
    gl_MakeCurrent(context_);
    FlushClear();
    // The exchange zeroes the member before the name is deleted, so a second Shutdown, such as the
    // destructor's after an explicit one, finds 0 and skips it.
    if (clampTexture_ != 0) DeleteName(std::exchange(clampTexture_, 0));
  }
  // The records' names go with them, while the context is still current.
  CQLXRenderLayer2::Shutdown();
  particleCorners_ = {};
  particleIndices_ = {};
  return CQLXRenderLayerOpenGL::Reset();
}

// Needs gl_ and a current context. The name starts at 0, which GL never hands out for a texture,
// so a call that generates nothing returns 0.
uint32_t CQLXRenderLayerOpenGL::GenerateName() {
  GLuint name = 0;
  gl_->GenTextures(1, &name);
  return name;
}

void CQLXRenderLayerOpenGL::DeleteName(uint32_t name) {
  const GLuint texture = name;
  gl_->DeleteTextures(1, &texture);
}

// Set-up.

QLXRESULT CQLXRenderLayerOpenGL::Initialize(void* nativeView, const QLXRenderLayerInit* init) {
  // The order matters: the core may refuse, the context must be current before its functions are
  // loaded, and Probe needs those functions to fill the limits that InitializeState takes.
  if (const QLXRESULT refused = BeginInitialize(nativeView, init); qlxFailed(refused)) return refused;
  context_ = gl_CurrentContext();
  gl_ = context_ ? qlxLoadGlFunctions() : nullptr;
  if (!gl_) return qlx::kNotInitialised;
  if (const QLXRESULT failed = Probe(); qlxFailed(failed)) return failed;
  // Starts at 1 so that a query GL does not answer still leaves one usable unit.
  GLint units = 1;
  gl_->GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  // The configured limit is first brought into 1 to 8, then caps what the hardware reports: 4
  // units with a limit of 2 give 2, 4 units with a limit of 0 give 1, and 16 units with a limit of
  // 20 give 8.
  cache_.limits.hardwareUnits =
      std::clamp<uint32_t>(static_cast<uint32_t>(units), 1, std::clamp<uint32_t>(unitLimit_, 1, 8));
  gl_->Enable(GL_SCISSOR_TEST);
  gl_->LightModelfv(GL_LIGHT_MODEL_AMBIENT, cache_.globalAmbient.data());
  gl_->Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  InitializeState(cache_.limits);
  *unitsOff_ = 0;
  // Model-view comes last so that it is the matrix mode left selected.
  for (const GLenum stack : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
    gl_->MatrixMode(stack);
    gl_->LoadIdentity();
  }
  // Registered only once everything above has succeeded, since names are generated through gl_ in
  // this context. Shutdown takes the registration back.
  CQLXTextureIdManager::SetNameSource(this);
  return qlx::kOk;
}

// Fills the cached strings, capabilities and limits, and has no failing path of its own: a missing
// string becomes an empty one.
QLXRESULT CQLXRenderLayerOpenGL::Probe() {
  // GetString may return null, from which a std::string must not be built.
  const auto text = [&](GLenum name) {
    const GLubyte* value = gl_->GetString(name);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
  };
  const std::string extensions = text(GL_EXTENSIONS);
  cache_.vendor = text(GL_VENDOR);
  cache_.renderer = text(GL_RENDERER);
  cache_.version = text(GL_VERSION);
  cache_.multisampleExtension = contains(extensions, "GL_ARB_multisample");
  pvrtcHardware_ = contains(extensions, "GL_IMG_texture_compression_pvrtc");
  cache_.renderTexturesAvailable = gl_->frameBuffers;
  // What both program kinds need in common; each flag below then asks for its own shader extension
  // as well. With all four here and only GL_ARB_vertex_shader, vertexPrograms is true and
  // fragmentPrograms false.
  const bool programs =
      contains(extensions, "GL_ARB_shader_objects") && contains(extensions, "GL_ARB_shading_language") &&
      contains(extensions, "GL_ARB_vertex_program") && contains(extensions, "GL_ARB_vertex_buffer_object");
  cache_.vertexPrograms = programs && contains(extensions, "GL_ARB_vertex_shader");
  cache_.fragmentPrograms = programs && contains(extensions, "GL_ARB_fragment_shader");
  GLint value = 0;
  gl_->GetIntegerv(GL_MAX_CLIP_PLANES, &value);
  cache_.limits.maxClipPlanes = value;
  gl_->GetIntegerv(GL_MAX_LIGHTS, &value);
  cache_.limits.maxLights = value;
  gl_->GetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
  cache_.limits.maxTextureSize = value;
  return qlx::kOk;
}

// Reapplies the cache only after a hand-over, so a repeated call costs no more than making the
// context current.
QLXRESULT CQLXRenderLayerOpenGL::MakeCurrent() {
  if (!gl_) return cache_.status;
  gl_MakeCurrent(context_);
  if (stateHandedBack_) ReapplyState();
  return cache_.status;
}

// What the stage's presenter draws with: no lighting, fog, depth, blending, culling or scissor, identity matrices,
// unit 0 active with texture 0 bound and only vertex and texture-coordinate arrays, the window's frame buffer.
QLXRESULT CQLXRenderLayerOpenGL::RestoreSharedState() {
  if (!gl_ || qlxFailed(cache_.status)) return cache_.status;
  gl_MakeCurrent(context_);
  // Must come before the loop below turns the scissor test off and before the frame buffer is
  // unbound: the waiting clear belongs to this layer's area and target, and later would wipe the
  // presenter's.
  FlushClear();
  for (const GLenum feature : {GL_LIGHTING, GL_FOG, GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST,
                               GL_NORMALIZE, GL_COLOR_MATERIAL, GL_POLYGON_OFFSET_FILL, GL_ALPHA_TEST}) {
    gl_->Disable(feature);
  }
  if (gl_->frameBuffers) gl_->BindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
  // Counts down, so with 3 units it visits 2, 1, 0 and unit 0 is the one left active. Texture
  // matrix, environment and binding belong to a unit, hence the reset for each of them.
  for (uint32_t unit = hardwareUnitCount(); unit-- > 0;) {
    SelectUnit(unit);
    gl_->MatrixMode(GL_TEXTURE);
    gl_->LoadIdentity();
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl_->BindTexture(GL_TEXTURE_2D, 0);
    if (unit > 0) TexturingOff(unit);
  }
  gl_->Enable(GL_TEXTURE_2D);
  gl_->EnableClientState(GL_TEXTURE_COORD_ARRAY);
  TexturingOn(0);
  gl_->EnableClientState(GL_VERTEX_ARRAY);
  gl_->DisableClientState(GL_NORMAL_ARRAY);
  gl_->DisableClientState(GL_COLOR_ARRAY);
  for (const GLenum stack : {GL_PROJECTION, GL_MODELVIEW}) {
    gl_->MatrixMode(stack);
    gl_->LoadIdentity();
  }
  gl_->Color4f(1, 1, 1, 1);
  gl_->DepthMask(GL_TRUE);
  gl_->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl_->BlendFunc(GL_ONE, GL_ZERO);
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // From here on Clear flushes at once, and the next MakeCurrent puts the cached state back.
  stateHandedBack_ = true;
  return qlx::kOk;
}

// The hardware again as the cache says.
void CQLXRenderLayerOpenGL::ReapplyState() {
  stateHandedBack_ = false;
  const auto toggle = [&](GLenum feature, bool on) { on ? gl_->Enable(feature) : gl_->Disable(feature); };
  toggle(GL_LIGHTING, cache_.lightingOn);
  toggle(GL_FOG, cache_.fogOn);
  toggle(GL_CULL_FACE, cache_.cullingOn);
  toggle(GL_DEPTH_TEST, cache_.depthWritesWanted);
  // Depth is written only when wanted and not drawing transparently: wanted with transparency on
  // gives false, so transparent surfaces are tested against depth but leave it as it was.
  DepthWrites(cache_.depthWritesWanted && !cache_.transparencyOn);
  // Passing the stored wish changes nothing in the bookkeeping and so flushes nothing; it only
  // sends the mask to the hardware again.
  ColorWrites(colorWrites_);
  gl_->Enable(GL_SCISSOR_TEST);
  gl_->CullFace(cache_.cullMode);
  gl_->DepthFunc(cache_.depthFunction);
  gl_->ShadeModel(cache_.shadeModel == 1 ? GL_FLAT : GL_SMOOTH);
  gl_->LightModelfv(GL_LIGHT_MODEL_AMBIENT, cache_.globalAmbient.data());
  gl_->ClearColor(cache_.clearColor[0], cache_.clearColor[1], cache_.clearColor[2], cache_.clearColor[3]);
  gl_->ClearDepthf(cache_.clearDepth);
  gl_->Color4f(cache_.currentColor[0], cache_.currentColor[1], cache_.currentColor[2], cache_.currentColor[3]);
  ViewportPlaced(HardwareViewport());
  ProjectionChanged();
  ModelViewChanged(NormalsNeedNormalizing());
  // Called directly, since SelectUnit compares with the cached unit and would skip a change that
  // it believes has been made.
  gl_->ActiveTexture(GL_TEXTURE0);
  gl_->ClientActiveTexture(GL_TEXTURE0);
  cache_.activeHardwareUnit = 0;
  // The presenter may have turned any unit on meanwhile.
  *unitsOff_ = 0;
}

// Switches.

QLXRESULT CQLXRenderLayerOpenGL::Enable(QLXFeature kind, uint32_t index) {
  // Read before the core updates the cache; comparing with the old values saves a GL call for a
  // switch that is already on.
  const bool lighting = cache_.lightingOn, fog = cache_.fogOn, culling = cache_.cullingOn;
  const QLXRESULT result = CQLXRenderLayer2::Enable(kind, index);
  if (!gl_ || qlxFailed(cache_.status)) return result;
  switch (kind) {
    case QLXFeature::ClipPlane:
      // The index is added to an enum, so it goes to GL only when the core has accepted it.
      if (qlxSucceeded(result)) gl_->Enable(GL_CLIP_PLANE0 + index);
      break;
    case QLXFeature::Light:
      // Switching on a light switches on lighting as a whole; Disable turns off just the one light
      // and leaves lighting to its own switch.
      gl_->Enable(GL_LIGHTING);
      if (qlxSucceeded(result)) gl_->Enable(GL_LIGHT0 + index);
      break;
    case QLXFeature::Lighting:
      if (!lighting) gl_->Enable(GL_LIGHTING);
      break;
    case QLXFeature::Fog:
      if (!fog) gl_->Enable(GL_FOG);
      break;
    case QLXFeature::Culling:
      if (!culling) gl_->Enable(GL_CULL_FACE);
      break;
    case QLXFeature::DepthTest:
      gl_->Enable(GL_DEPTH_TEST);
      // With transparency on, depth is tested but stays unwritten; Disable(Transparency) turns the
      // writes on later if they are still wanted.
      if (!cache_.transparencyOn) DepthWrites(true);
      break;
    case QLXFeature::PolygonOffset: gl_->Enable(GL_POLYGON_OFFSET_FILL); break;
    // Only depth writes stop here. Blending itself is enabled by SetBlendFunction, which looks at
    // transparencyOn.
    case QLXFeature::Transparency: DepthWrites(false); break;
    case QLXFeature::ColorWrites: ColorWrites(true); break;
    default: break;
  }
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::Disable(QLXFeature kind, uint32_t index) {
  const bool lighting = cache_.lightingOn, fog = cache_.fogOn, culling = cache_.cullingOn;
  const QLXRESULT result = CQLXRenderLayer2::Disable(kind, index);
  if (!gl_ || qlxFailed(cache_.status)) return result;
  switch (kind) {
    case QLXFeature::ClipPlane:
      // Checks the range itself rather than the core's result: with 6 clip planes, index 5 is the
      // last that reaches GL.
      if (index < static_cast<uint32_t>(cache_.limits.maxClipPlanes)) gl_->Disable(GL_CLIP_PLANE0 + index);
      break;
    case QLXFeature::Light:
      if (index < static_cast<uint32_t>(cache_.limits.maxLights)) gl_->Disable(GL_LIGHT0 + index);
      break;
    case QLXFeature::Lighting:
      if (lighting) gl_->Disable(GL_LIGHTING);
      break;
    case QLXFeature::Fog:
      if (fog) gl_->Disable(GL_FOG);
      break;
    case QLXFeature::Culling:
      if (culling) gl_->Disable(GL_CULL_FACE);
      break;
    case QLXFeature::DepthTest:
      gl_->Disable(GL_DEPTH_TEST);
      // Writes go off together with the test, whether or not transparency is on.
      DepthWrites(false);
      break;
    case QLXFeature::PolygonOffset: gl_->Disable(GL_POLYGON_OFFSET_FILL); break;
    case QLXFeature::Transparency:
      if (cache_.depthWritesWanted) DepthWrites(true);
      break;
    case QLXFeature::ColorWrites: ColorWrites(false); break;
    default: break;
  }
  return result;
}

// Keeps the wish in depthWrites_ and sends it combined with faceMasked_, which holds the mask shut
// while it is set. A wish of true under faceMasked_ is thus remembered but sends GL_FALSE.
void CQLXRenderLayerOpenGL::DepthWrites(bool on) {
  depthWrites_ = on;
  gl_->DepthMask(on && !faceMasked_ ? GL_TRUE : GL_FALSE);
}

void CQLXRenderLayerOpenGL::ColorWrites(bool on) {
  // A GL clear obeys the colour mask, so a clear asked for under the old mask has to go out before
  // the mask changes. An unchanged wish leaves it waiting.
  if (on != colorWrites_) FlushClear();
  colorWrites_ = on;
  const GLboolean mask = on && !faceMasked_ ? GL_TRUE : GL_FALSE;
  gl_->ColorMask(mask, mask, mask, mask);
}

// Depth is written for the clear whatever the state asks.
QLXRESULT CQLXRenderLayerOpenGL::Clear(uint32_t buffers) {
  const QLXRESULT result = CQLXRenderLayer2::Clear(buffers);
  if (!gl_ || qlxFailed(result)) return result;
  // Nothing that a clear depends on has changed since the one that waits, so each buffer takes the last value that
  // it was cleared to.
  const uint32_t bits = HonouredClearBits(buffers);
  // Assigned rather than emplaced: clang asks whether the nested record is default-constructible before the layer's
  // class is complete, and answers no.
  if (!pendingClear_) pendingClear_ = PendingClear{};
  PendingClear& pending = *pendingClear_;
  pending.bits |= bits;
  if (bits & GL_COLOR_BUFFER_BIT) pending.color = cache_.clearColor;
  if (bits & GL_DEPTH_BUFFER_BIT) pending.depth = cache_.clearDepth;
  // The presenter's state holds no scissor: the clear goes now.
  if (stateHandedBack_) FlushClear();
  return result;
}

// The clear values are the hardware's as the cache holds them; the clear's own are lent for it.
void CQLXRenderLayerOpenGL::FlushClear() {
  // Takes the record out first, so that pendingClear_ is empty however this returns and the same
  // clear cannot go out twice.
  const std::optional<PendingClear> pending = std::exchange(pendingClear_, std::nullopt);
  if (!pending || pending->bits == 0) return;
  // A value is lent only if it has changed since the request: recorded at depth 1 with the cache
  // now at 0.5, the hardware gets 1, the clear, then 0.5 again.
  const bool color = pending->color != cache_.clearColor, depth = pending->depth != cache_.clearDepth;
  if (color) gl_->ClearColor(pending->color[0], pending->color[1], pending->color[2], pending->color[3]);
  if (depth) gl_->ClearDepthf(pending->depth);
  // Saved because DepthWrites(true) overwrites the member; the clear needs the depth mask open,
  // since GL applies that mask to clears too.
  const bool depthWrites = depthWrites_;
  DepthWrites(true);
  gl_->Clear(pending->bits);
  DepthWrites(depthWrites);
  if (color) gl_->ClearColor(cache_.clearColor[0], cache_.clearColor[1], cache_.clearColor[2], cache_.clearColor[3]);
  if (depth) gl_->ClearDepthf(cache_.clearDepth);
}

// Needs no flush: a waiting clear carries the values it was asked for with, and FlushClear
// compares them with the cache. A null value skips the hardware and is left to the core.
QLXRESULT CQLXRenderLayerOpenGL::SetClearValue(uint32_t buffer, const float* value) {
  if (gl_ && value && qlxSucceeded(cache_.status)) {
    if (buffer == kQlxDepthBuffer) gl_->ClearDepthf(value[0]);
    if (buffer == kQlxColorBuffer) gl_->ClearColor(value[0], value[1], value[2], value[3]);
  }
  return CQLXRenderLayer2::SetClearValue(buffer, value);
}

// The viewport, the projection and the matrices.

void CQLXRenderLayerOpenGL::ViewportPlaced(const QLXRect& area) {
  if (!gl_) return;
  // GL limits a clear to the scissor box, so a waiting clear must go out while the old box is in
  // force; the same area again keeps it waiting. Viewport and scissor are kept equal.
  if (area != scissor_) FlushClear();
  scissor_ = area;
  gl_->Viewport(area.x, area.y, area.width, area.height);
  gl_->Scissor(area.x, area.y, area.width, area.height);
}

void CQLXRenderLayerOpenGL::ProjectionChanged() {
  if (!gl_) return;
  gl_->MatrixMode(GL_PROJECTION);
  gl_->LoadMatrixf(cache_.projection.m.data());
  // Leaves model-view selected, as Initialize does.
  gl_->MatrixMode(GL_MODELVIEW);
}

void CQLXRenderLayerOpenGL::ModelViewChanged(bool normalize) {
  if (!gl_) return;
  gl_->MatrixMode(GL_MODELVIEW);
  gl_->LoadMatrixf(cache_.modelView.m.data());
  // GL lights with normals as the model-view matrix transforms them, so a matrix that scales needs
  // them brought back to unit length; the caller decides whether this one does.
  normalize ? gl_->Enable(GL_NORMALIZE) : gl_->Disable(GL_NORMALIZE);
}

// Small fixed-function settings.

QLXRESULT CQLXRenderLayerOpenGL::SetCullMode(uint32_t face) {
  const QLXRESULT result = CQLXRenderLayer2::SetCullMode(face);
  if (gl_ && qlxSucceeded(result)) gl_->CullFace(face);
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetFrontWindingOrder(uint32_t order) {
  // Compared before the core stores the new order, after which the two would no longer differ.
  const bool changed = order != cache_.frontWinding;
  const QLXRESULT result = CQLXRenderLayer2::SetFrontWindingOrder(order);
  if (gl_ && changed && qlxSucceeded(result)) gl_->FrontFace(order);
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetDepthMode(uint32_t function) {
  const QLXRESULT result = CQLXRenderLayer2::SetDepthMode(function);
  if (gl_ && qlxSucceeded(result)) gl_->DepthFunc(function);
  return result;
}

// Asks the hardware rather than the cache once there is a context; before that the core answers.
QLXRESULT CQLXRenderLayerOpenGL::GetDepthMode(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  if (!gl_) return CQLXRenderLayer2::GetDepthMode(out);
  GLint function = 0;
  gl_->GetIntegerv(GL_DEPTH_FUNC, &function);
  *out = static_cast<uint32_t>(function);
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayerOpenGL::SetShadeModel(uint32_t model) {
  const QLXRESULT result = CQLXRenderLayer2::SetShadeModel(model);
  // Model 1 is flat shading, and any other value that the core accepts is smooth, the same mapping
  // that ReapplyState uses.
  if (gl_ && qlxSucceeded(result)) gl_->ShadeModel(model == 1 ? GL_FLAT : GL_SMOOTH);
  return result;
}

// A first value above 1 draws the next geometry with identity matrices on both stacks; any other pops them again.
// Only what was pushed is popped, so that no stack error is left to fail the next draw.
QLXRESULT CQLXRenderLayerOpenGL::SetPolygonOffset(float factor, float units) {
  const QLXRESULT result = CQLXRenderLayer2::SetPolygonOffset(factor, units);
  // Acts only when the state flips, so at most one extra matrix lies on each stack. Factors 2, 3,
  // 0 push, do nothing, then pop. GL guarantees just two levels on the projection stack, so a
  // second push might overflow it.
  if (!gl_ || qlxFailed(result) || (factor > 1) == offsetMatricesPushed_) return result;
  offsetMatricesPushed_ = factor > 1;
  if (factor > 1) {
    for (const GLenum stack : {GL_PROJECTION, GL_MODELVIEW}) {
      gl_->MatrixMode(stack);
      gl_->PushMatrix();
      gl_->LoadIdentity();
    }
  } else {
    for (const GLenum stack : {GL_MODELVIEW, GL_PROJECTION}) {
      gl_->MatrixMode(stack);
      gl_->PopMatrix();
    }
  }
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetLineSmooth(uint32_t on) {
  CQLXRenderLayer2::SetLineSmooth(on);
  if (gl_) on ? gl_->Enable(GL_LINE_SMOOTH) : gl_->Disable(GL_LINE_SMOOTH);
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayerOpenGL::SetLineThickness(float width) {
  CQLXRenderLayer2::SetLineThickness(width);
  if (gl_) gl_->LineWidth(width);
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayerOpenGL::SetBlendFunction(uint32_t source, uint32_t destination) {
  CQLXRenderLayer2::SetBlendFunction(source, destination);
  if (!gl_) return qlx::kOk;
  if (cache_.transparencyOn) gl_->Enable(GL_BLEND);
  gl_->BlendFunc(source, destination);
  // GL itself judges the pair of factors: an enum it refuses raises an error, which is read back
  // here and becomes kFailed.
  return gl_->GetError() == GL_NO_ERROR ? qlx::kOk : qlx::kFailed;
}

// Either pointer may be null when only one factor is wanted, and that query is then skipped.
QLXRESULT CQLXRenderLayerOpenGL::GetBlendFunction(uint32_t* source, uint32_t* destination) {
  if (!gl_) return CQLXRenderLayer2::GetBlendFunction(source, destination);
  GLint value = 0;
  if (source) {
    gl_->GetIntegerv(GL_BLEND_SRC, &value);
    *source = static_cast<uint32_t>(value);
  }
  if (destination) {
    gl_->GetIntegerv(GL_BLEND_DST, &value);
    *destination = static_cast<uint32_t>(value);
  }
  return qlx::kOk;
}

// Lights, materials, colour and fog: the core caches and clamps, the hardware takes the cached values.

QLXRESULT CQLXRenderLayerOpenGL::SetLightColor(uint32_t light, uint32_t which, const std::array<float, 4>* color) {
  const QLXRESULT result = CQLXRenderLayer2::SetLightColor(light, which, color);
  if (!gl_ || qlxFailed(result)) return result;
  const IRLLightData& data = *lights_[light];
  const GLenum id = GL_LIGHT0 + light;
  if (which == GL_AMBIENT) gl_->Lightfv(id, GL_AMBIENT, data.ambient.data());
  if (which == GL_DIFFUSE) gl_->Lightfv(id, GL_DIFFUSE, data.diffuse.data());
  if (which == GL_SPECULAR) gl_->Lightfv(id, GL_SPECULAR, data.specular.data());
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetLightPosition(uint32_t light, const std::array<float, 4>* position) {
  const QLXRESULT result = CQLXRenderLayer2::SetLightPosition(light, position);
  // GL transforms the position by the model-view matrix loaded at the moment of this call, so the
  // matrix must be in place first; a later matrix does not move the light. The direction below is
  // transformed in the same way.
  if (gl_ && qlxSucceeded(result)) gl_->Lightfv(GL_LIGHT0 + light, GL_POSITION, position->data());
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetLightDirection(uint32_t light, const std::array<float, 3>* direction) {
  const QLXRESULT result = CQLXRenderLayer2::SetLightDirection(light, direction);
  if (gl_ && qlxSucceeded(result)) gl_->Lightfv(GL_LIGHT0 + light, GL_SPOT_DIRECTION, direction->data());
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetLightType(uint32_t light, int32_t type) {
  const QLXRESULT result = CQLXRenderLayer2::SetLightType(light, type);
  // A cutoff of 180 makes GL light in all directions, and exponent 0 removes the falloff towards
  // the edge. Type 2 keeps its cone, which SetLightAttribute sets.
  if (gl_ && qlxSucceeded(result) && type != 2) {
    gl_->Lightf(GL_LIGHT0 + light, GL_SPOT_CUTOFF, 180);
    gl_->Lightf(GL_LIGHT0 + light, GL_SPOT_EXPONENT, 0);
  }
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetLightAttribute(uint32_t light, uint32_t attribute, const float* value) {
  const QLXRESULT result = CQLXRenderLayer2::SetLightAttribute(light, attribute, value);
  if (!gl_ || qlxFailed(result)) return result;
  const IRLLightData& data = *lights_[light];
  const GLenum id = GL_LIGHT0 + light;
  switch (attribute) {
    case GL_SPOT_EXPONENT: gl_->Lightf(id, GL_SPOT_EXPONENT, data.spotExponent); break;
    case GL_SPOT_CUTOFF: gl_->Lightf(id, GL_SPOT_CUTOFF, data.spotCutoff); break;
    case GL_CONSTANT_ATTENUATION: gl_->Lightf(id, GL_CONSTANT_ATTENUATION, data.constantAttenuation); break;
    case GL_LINEAR_ATTENUATION: gl_->Lightf(id, GL_LINEAR_ATTENUATION, data.linearAttenuation); break;
    case GL_QUADRATIC_ATTENUATION: gl_->Lightf(id, GL_QUADRATIC_ATTENUATION, data.quadraticAttenuation); break;
    default: break;
  }
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetGlobalAmbient(const std::array<float, 4>* color) {
  const QLXRESULT result = CQLXRenderLayer2::SetGlobalAmbient(color);
  if (gl_ && qlxSucceeded(result)) gl_->LightModelfv(GL_LIGHT_MODEL_AMBIENT, cache_.globalAmbient.data());
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetMaterial(uint32_t which, const std::array<float, 4>* color) {
  const QLXRESULT result = CQLXRenderLayer2::SetMaterial(which, color);
  if (!gl_ || qlxFailed(result)) return result;
  // Picks the cached colour to match the enum; a value that is none of the first three takes the
  // emission.
  const std::array<float, 4>& cached = which == GL_AMBIENT    ? material_->ambient
                                       : which == GL_DIFFUSE  ? material_->diffuse
                                       : which == GL_SPECULAR ? material_->specular
                                                              : material_->emission;
  gl_->Materialfv(GL_FRONT_AND_BACK, which, cached.data());
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetMaterialShine(float shininess) {
  const QLXRESULT result = CQLXRenderLayer2::SetMaterialShine(shininess);
  if (!gl_ || qlxFailed(result)) return result;
  // With an exponent of 0 the specular factor is 1 wherever the light reaches, which would wash
  // over the surface, so shine 0 sends black instead. The cached specular is kept, and the next
  // shine above 0 sends it again.
  gl_->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shininess == 0 ? kBlack.data() : material_->specular.data());
  // Scales the shine to GL's exponent range of 0 to 128: 0.5 becomes 64 and 1 becomes 128.
  gl_->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess * 128);
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetCurrentColor(const std::array<float, 4>* color) {
  const QLXRESULT result = CQLXRenderLayer2::SetCurrentColor(color);
  if (gl_ && qlxSucceeded(result)) {
    const auto& c = cache_.currentColor;
    gl_->Color4f(c[0], c[1], c[2], c[3]);
  }
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetFogAttributes(const std::array<float, 4>* color, uint32_t nicest, float start,
                                                  float end, float density) {
  const QLXRESULT result = CQLXRenderLayer2::SetFogAttributes(color, nicest, start, end, density);
  if (!gl_ || qlxFailed(result)) return result;
  gl_->Fogf(GL_FOG_START, start);
  gl_->Fogf(GL_FOG_END, end);
  gl_->Fogf(GL_FOG_DENSITY, density);
  gl_->Fogfv(GL_FOG_COLOR, color->data());
  // The hardware now holds the caller's colour, so no tint is in force any more.
  fogTinted_ = false;
  gl_->Hint(GL_FOG_HINT, nicest ? GL_NICEST : GL_FASTEST);
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetFogMode(uint32_t mode) {
  const QLXRESULT result = CQLXRenderLayer2::SetFogMode(mode);
  if (gl_ && qlxSucceeded(result)) gl_->Fogf(GL_FOG_MODE, static_cast<GLfloat>(mode));
  return result;
}

// Texture units.

void CQLXRenderLayerOpenGL::SelectUnit(uint32_t unit) {
  // With a single unit there is nothing to choose, and no call is made. The server's and the
  // client's active unit move together, so that texture state and coordinate arrays refer to the
  // same unit.
  if (hardwareUnitCount() <= 1 || unit == cache_.activeHardwareUnit) return;
  gl_->ActiveTexture(GL_TEXTURE0 + unit);
  gl_->ClientActiveTexture(GL_TEXTURE0 + unit);
  cache_.activeHardwareUnit = unit;
}

void CQLXRenderLayerOpenGL::TexturingOff(uint32_t unit) {
  // One bit for each unit known to be off, bit 2 (value 4) for unit 2. A set bit skips the GL
  // calls, so whoever changes texturing behind this mask must clear it, as ReapplyState does.
  if (*unitsOff_ & (1U << unit)) return;
  SelectUnit(unit);
  gl_->Disable(GL_TEXTURE_2D);
  gl_->DisableClientState(GL_TEXTURE_COORD_ARRAY);
  *unitsOff_ |= 1U << unit;
}

void CQLXRenderLayerOpenGL::AllTexturingOff() {
  for (uint32_t unit = hardwareUnitCount(); unit-- > 0;) TexturingOff(unit);
}

// Filters and uploads go to the texture on the active unit, which then holds what it held before.
void CQLXRenderLayerOpenGL::BindForSetUp(uint32_t textureId) {
  // Tests the same condition as RebindAfterSetUp, so the two must be used as a pair. With 7 held,
  // setting up 9 binds 9 and then 7 again, while setting up 7 binds nothing.
  if (hardwareUnits_.empty() || hardwareUnits_[0]->textureId != textureId) gl_->BindTexture(GL_TEXTURE_2D, textureId);
}

void CQLXRenderLayerOpenGL::RebindAfterSetUp(uint32_t textureId) {
  const uint32_t held = hardwareUnits_.empty() ? 0 : hardwareUnits_[0]->textureId;
  if (held != textureId) gl_->BindTexture(GL_TEXTURE_2D, held);
}

// A render texture keeps the nearest filter whatever is asked for.
void CQLXRenderLayerOpenGL::ApplyFilter(uint32_t textureId, uint32_t parameter, uint32_t filter) {
  // The record is dereferenced below, so textureId must have one; both callers come here only
  // after the core's setter has succeeded.
  const Ref<IRLTextureObject> record = textures_->find(textureId);
  BindForSetUp(textureId);
  gl_->TexParameteri(GL_TEXTURE_2D, parameter, record->renderTexture ? GL_NEAREST : filter);
  RebindAfterSetUp(textureId);
}

QLXRESULT CQLXRenderLayerOpenGL::ApplyWrap(const IRLTextureUnit& unit) {
  // Mode 0 clamps to the edge and 1 repeats. S is handled before T is looked at, so wrapS 1 with
  // wrapT 5 sets S to repeat and then returns kOutOfRange.
  for (const auto& [mode, parameter] : {std::pair{unit.wrapS, GL_TEXTURE_WRAP_S}, {unit.wrapT, GL_TEXTURE_WRAP_T}}) {
    if (mode != 0 && mode != 1) {
      gl_->GetError();
      return qlx::kOutOfRange;
    }
    gl_->TexParameteri(unit.target, parameter, mode == 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  }
  // Reads the error flag and discards it, so that a later check such as SetBlendFunction's does
  // not report it as its own.
  gl_->GetError();
  return qlx::kOk;
}

// Textures go when their objects do, also between frames and while another layer's context is current: the name
// goes in this layer's own context, without the 3D state, which would spoil the presenter's, and the context that
// was current is current again after.
QLXRESULT CQLXRenderLayerOpenGL::DeleteTexture(uint32_t textureId) {
  if (!gl_) return CQLXRenderLayer2::DeleteTexture(textureId);
  const GlContext previous = gl_CurrentContext();
  // Uses the plain context switch, since the member MakeCurrent would reapply the 3D state.
  gl_MakeCurrent(context_);
  FlushClear();
  const QLXRESULT result = CQLXRenderLayer2::DeleteTexture(textureId);
  // Switches back only if another context was current. If none was, this layer's context stays
  // current.
  if (previous && previous.context != context_.context) gl_MakeCurrent(previous);
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::IsTexture(uint32_t textureId, bool* out) {
  if (!gl_) return CQLXRenderLayer2::IsTexture(textureId, out);
  if (qlxFailed(cache_.status)) return cache_.status;
  if (!out) return qlx::kNullPointer;
  *out = gl_->IsTexture(textureId) == GL_TRUE;
  return cache_.status;
}

// The core goes first, here and for the minifying filter: ApplyFilter relies on its success, and a
// refused filter leaves the texture as it was.
QLXRESULT CQLXRenderLayerOpenGL::SetTextureFilterMag(uint32_t textureId, uint32_t filter) {
  const QLXRESULT result = CQLXRenderLayer2::SetTextureFilterMag(textureId, filter);
  if (gl_ && qlxSucceeded(result)) ApplyFilter(textureId, GL_TEXTURE_MAG_FILTER, filter);
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::SetTextureFilterMin(uint32_t textureId, uint32_t filter) {
  const QLXRESULT result = CQLXRenderLayer2::SetTextureFilterMin(textureId, filter);
  if (gl_ && qlxSucceeded(result)) ApplyFilter(textureId, GL_TEXTURE_MIN_FILTER, filter);
  return result;
}

}  // namespace ruvi
