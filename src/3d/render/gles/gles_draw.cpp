// The draw operations of the OpenGL ES layer: meshes in planned texture passes, mesh edges, and particles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/gles/gl_functions.h"
#include "3d/render/gles/gles_layer.h"

namespace ruvi {
namespace {

constexpr uint32_t kNone = TexturePassPlan::kNone;
constexpr int32_t kReplace = 0, kAdd = 1, kModulate = 2, kDecal = 3;
constexpr uint32_t kParticlesPerBatch = 16384;  // four corners each keep every index within 16 bits
constexpr std::array<float, 4> kBlack{0, 0, 0, 0};
// Maps t to 1 - t, for compressed images whose rows run bottom up.
constexpr std::array<float, 16> kFlipT{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1};

GLenum environmentMode(int32_t function) {
  switch (function) {
    case kModulate: return GL_MODULATE;
    case kAdd: return GL_ADD;
    case kReplace: return GL_REPLACE;
    default: return GL_DECAL;
  }
}

bool sharesABit(float a, float b, float c) {
  uint32_t x, y, z;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  std::memcpy(&z, &c, 4);
  return (x & y & z) != 0;
}

}  // namespace

// A highlight shows when the material shines and its specular colour is not black in any channel.
bool CQLXRenderLayerOpenGL::SpecularColorShows() const {
  const IRLMaterialData& m = *material_;
  return m.shininess != 0 && sharesABit(m.specular[0], m.specular[1], m.specular[2]);
}

// OpenGL ES clamps a lit colour to white before textures take it up, but Mesa's ES 1.1 leaves it as the lights add
// it up, so a texture modulated by lights brighter than white together showed brighter than itself. A texture unit
// that adds nothing does clamp what passes through it: ahead of the first texture of a lit pass, given the same
// texture so that it counts as enabled but reading no texel of it, it hands the clamped colour on. A first pass that
// fills every unit gives its last texture a pass of its own, which the frame buffer blends over the first as that
// unit would have combined it. A blended draw keeps its pass whole, since a second pass would blend over what shows
// through the model too.
void CQLXRenderLayerOpenGL::PlanLitColourClamp() {
  clampsLitColour_ = false;
  splitsLastUnit_ = false;
  const uint32_t width = hardwareUnitCount();
  if (plan_.basePass || plan_.passCount == 0 || !cache_.lightingOn) return;
  const std::array<uint32_t, 8>& row = plan_.rows[0];
  if (row[0] == kNone) return;
  const int32_t function = units_[row[0]]->function;
  if (function != kModulate && function != kDecal) return;
  const bool full = row[width - 1] != kNone;
  if (full && cache_.transparencyOn) return;
  clampedRow_ = row;
  if (full) {
    splitRow_.fill(kNone);
    splitRow_[0] = row[width - 1];
    splitsLastUnit_ = true;
  }
  std::copy_backward(row.begin(), row.begin() + width - 1, clampedRow_.begin() + width);
  clampsLitColour_ = true;
}

// Fog takes up the colour that texturing leaves, so a lit colour that no texture unit clamped reached the fog
// brighter than white, and an untextured lit face showed brighter through fog than the pipeline makes it. Unit 0
// then clamps it: enabled with a white texel of its own, which stays unread, it adds the environment's colour, black
// as nothing sets it, to the lit colour, as the clamp ahead of a lit texture does. A stage that only replaced the
// colour would be passed through unclamped.
void CQLXRenderLayerOpenGL::ClampUntexturedLitColour() {
  SelectUnit(0);
  if (clampTexture_ == 0) {
    constexpr std::array<uint8_t, 4> kWhite{255, 255, 255, 255};
    GLuint name = 0;
    gl_->GenTextures(1, &name);
    clampTexture_ = name;
    gl_->BindTexture(GL_TEXTURE_2D, clampTexture_);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kWhite.data());
  } else {
    gl_->BindTexture(GL_TEXTURE_2D, clampTexture_);
  }
  gl_->Enable(GL_TEXTURE_2D);
  TexturingOn(0);
  SetUpClampingStage();
}

// The selected unit's stage adds the environment's colour, black unless set, to the lit colour, which clamps the sum;
// alpha passes as it is.
void CQLXRenderLayerOpenGL::SetUpClampingStage() {
  gl_->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  gl_->TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
  gl_->TexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
  gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  gl_->TexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_CONSTANT);
  gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  gl_->TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
  gl_->TexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
  gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
}

const std::array<uint32_t, 8>& CQLXRenderLayerOpenGL::HardwareRow(uint32_t pass) const {
  if (pass == kSplitPass) return splitRow_;
  return pass == 0 && clampsLitColour_ ? clampedRow_ : plan_.rows[pass];
}

void CQLXRenderLayerOpenGL::SetUpUnits(const std::array<uint32_t, 8>& row, bool baseFunctions) {
  for (uint32_t j = 0; j < hardwareUnitCount(); ++j) {
    const uint32_t logical = row[j];
    if (logical == kNone) {
      TexturingOff(j);
      continue;
    }
    const IRLTextureUnit& unit = *units_[logical];
    SelectUnit(j);
    gl_->Enable(unit.target);
    TexturingOn(j);
    hardwareUnits_[j]->coordinateSet = unit.coordinateSet;
    gl_->BindTexture(unit.target, unit.textureId);
    ApplyWrap(unit);
    // A later pass starts from its first texture alone, which the frame buffer then blends in; the units after it
    // in the pass modulate, as they would in the first.
    if (baseFunctions && clampsLitColour_ && j == 0) {
      SetUpClampingStage();
      continue;
    }
    GLenum mode = environmentMode(unit.function);
    if (!baseFunctions && j == 0) mode = unit.function == kDecal ? GL_MODULATE : GL_REPLACE;
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(mode));
  }
}

// Fog fades each fragment towards its colour, and a pass over the first blends its fragments into what that pass left,
// fogged already. A blended pass fades towards the fog's own colour, which the blend then weighs as it weighs the
// pass; a particle that adds fades towards black and one that multiplies towards white, near enough for a spark.
// An opaque draw of several passes leaves the fog to passes of its own after the last: its passes take no fog, so
// that what they add saturates in the frame as a single pass saturates it, then the product is scaled by the fog's
// factor and the colour the fog lays on is added once, as a single pass would have faded it. A blended draw that
// multiplies over its first pass cannot scale the frame, which holds what shows through it too: each of its passes
// fades what it adds or blends in towards black, a pass that multiplies takes no fog, since the factor is in what it
// multiplies already, and the fog's colour is added once after the last, weighed by the draw's alpha.
void CQLXRenderLayerOpenGL::FogColourForPass(int32_t function) {
  if (!cache_.fogOn) return;
  if (fogOrder_ == FogOrder::AfterOpaque || (fogOrder_ == FogOrder::AfterBlended && function == kModulate)) {
    gl_->Disable(GL_FOG);
    fogTinted_ = true;
    return;
  }
  if (fogOrder_ == FogOrder::AfterBlended) {
    gl_->Enable(GL_FOG);
    gl_->Fogfv(GL_FOG_COLOR, kBlack.data());
    fogTinted_ = true;
    return;
  }
  const bool tinted = function == kAdd || function == kModulate;
  if (!tinted && !fogTinted_) return;
  const float level = function == kModulate ? 1.0F : 0.0F;
  const std::array<float, 4> colour =
      tinted ? std::array<float, 4>{level, level, level, 1}
             : std::array<float, 4>{cache_.fogColor[0], cache_.fogColor[1], cache_.fogColor[2], 1};
  gl_->Enable(GL_FOG);
  gl_->Fogfv(GL_FOG_COLOR, colour.data());
  fogTinted_ = tinted;
}

// The fog over an opaque draw of several passes, weighed by how far each fragment lies: the product is multiplied
// by white faded towards black, which is the fog's factor, then black faded towards the fog's colour is added.
QLXRESULT CQLXRenderLayerOpenGL::DrawFogPasses(QLXMeshInterleaved& mesh) {
  fogOrder_ = FogOrder::EachPass;
  gl_->Disable(GL_LIGHTING);
  AllTexturingOff();
  gl_->Enable(GL_BLEND);
  gl_->Enable(GL_FOG);
  gl_->Fogfv(GL_FOG_COLOR, kBlack.data());
  gl_->BlendFunc(GL_ZERO, GL_SRC_COLOR);
  gl_->Color4f(1, 1, 1, 1);
  QLXRESULT result = DrawPass(mesh, kNone, false);
  if (qlxFailed(result)) return result;
  FogColourForPass(kReplace);
  gl_->BlendFunc(GL_ONE, GL_ONE);
  gl_->Color4f(0, 0, 0, 1);
  return DrawPass(mesh, kNone, false);
}

// A blended draw's passes that lay their colour over what the first left, or add to it, fade it as one pass would
// each on its own: a pass blended in at its alpha hides that much of the fog laid under it and lays as much of its
// own. Only a pass that multiplies would scale the fog's colour laid already, which then waits for the last pass.
bool CQLXRenderLayerOpenGL::MultipliesOverTheFirst() const {
  for (uint32_t pass = plan_.basePass ? 0 : 1; pass < plan_.passCount; ++pass) {
    const uint32_t first = HardwareRow(pass)[0];
    if (first != kNone && units_[first]->function == kModulate) return true;
  }
  return false;
}

// The fog's colour over a blended draw of several passes: its first pass again, with the blend that adds, black in
// place of its colour and the fog's own colour, so that the frame takes (1 - f) times the fog's colour weighed by
// the alpha of each fragment as that pass gave it, texture by texture. An untextured first pass takes its alpha
// through the white texel.
QLXRESULT CQLXRenderLayerOpenGL::DrawBlendedFogPass(QLXMeshInterleaved& mesh) {
  fogOrder_ = FogOrder::EachPass;
  const bool textured = !plan_.basePass;
  BasePassState(textured);
  if (!textured && !cache_.lightingOn) ClampUntexturedLitColour();
  gl_->Enable(GL_BLEND);
  gl_->BlendFunc(GL_SRC_ALPHA, GL_ONE);
  const std::array<uint32_t, 8>& row = HardwareRow(0);
  for (uint32_t j = 0; j < (textured ? hardwareUnitCount() : 1); ++j) {
    if (textured && row[j] == kNone) continue;
    SelectUnit(j);
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // The environment's colour, which nothing sets, is black; the units after the first pass it on.
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, j == 0 ? GL_CONSTANT : GL_PREVIOUS);
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    // Alpha as the unit's function combines it: a texture that adds or multiplies multiplies it, a decal keeps it.
    const bool clamping = !textured || (clampsLitColour_ && j == 0);
    const int32_t function = clamping ? kDecal : units_[row[j]]->function;
    GLenum alpha = GL_REPLACE;
    if (function == kModulate || function == kAdd) alpha = GL_MODULATE;
    if (function == kReplace) gl_->TexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<GLint>(alpha));
  }
  return DrawPass(mesh, textured ? 0 : kNone, true);
}

void CQLXRenderLayerOpenGL::BasePassState(bool withTextures) {
  FogColourForPass(kReplace);
  if (!plan_.specularPass && SpecularColorShows()) {
    gl_->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, material_->shininess * 128);
    gl_->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material_->specular.data());
  } else {
    gl_->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
    gl_->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBlack.data());
  }
  if (cache_.lightingOn) {
    gl_->Enable(GL_LIGHTING);
  } else {
    gl_->Disable(GL_LIGHTING);
    const auto& c = cache_.currentColor;
    gl_->Color4f(c[0], c[1], c[2], c[3]);
  }
  if (cache_.transparencyOn) {
    gl_->Enable(GL_BLEND);
    gl_->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    gl_->Disable(GL_BLEND);
  }
  if (withTextures) {
    SetUpUnits(HardwareRow(0), true);
  } else {
    AllTexturingOff();
    SelectUnit(0);
    if (cache_.lightingOn && cache_.fogOn) ClampUntexturedLitColour();
  }
}

void CQLXRenderLayerOpenGL::PassState(uint32_t pass) {
  if (pass == 0 && !plan_.basePass) {
    BasePassState(true);
    return;
  }
  gl_->Disable(GL_LIGHTING);
  const std::array<uint32_t, 8>& row = HardwareRow(pass);
  const IRLTextureUnit& first = *units_[row[0]];
  FogColourForPass(first.function);
  switch (first.function) {
    case kAdd:
      gl_->Enable(GL_BLEND);
      gl_->BlendFunc(GL_ONE, GL_ONE);
      break;
    case kModulate:
      gl_->Enable(GL_BLEND);
      gl_->BlendFunc(GL_ZERO, GL_SRC_COLOR);
      break;
    case kReplace: gl_->Disable(GL_BLEND); break;
    default:
      gl_->Enable(GL_BLEND);
      gl_->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      gl_->Color4f(1, 1, 1, first.blendSource == 1 ? first.blendConstant : 1.0F);
      break;
  }
  SetUpUnits(row, false);
}

// Without lighting there is no highlight to add: the pass would add the current colour instead.
bool CQLXRenderLayerOpenGL::SpecularPassState() {
  if (!cache_.lightingOn || !SpecularColorShows()) return false;
  gl_->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, material_->shininess * 128);
  gl_->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material_->specular.data());
  gl_->Enable(GL_BLEND);
  gl_->BlendFunc(GL_ONE, GL_ONE);
  FogColourForPass(kAdd);
  if (cache_.lightingOn) {
    gl_->Enable(GL_LIGHTING);
    for (const GLenum which : {GL_EMISSION, GL_DIFFUSE, GL_AMBIENT}) {
      gl_->Materialfv(GL_FRONT_AND_BACK, which, kBlack.data());
    }
  }
  AllTexturingOff();
  return true;
}

QLXRESULT CQLXRenderLayerOpenGL::DrawPass(QLXMeshInterleaved& mesh, uint32_t pass, bool vertexColors) {
  if (qlxFailed(cache_.status)) return cache_.status;
  const QLXElementOffsets& offsets = mesh.GetElementOffsets();
  const QLXVertexAttributes flags = mesh.GetAttributes();
  const auto stride = static_cast<GLsizei>(mesh.GetVertexSize());
  const uint8_t* data = mesh.GetVertexData();
  const uint32_t layers = vertex::layerCount(flags);
  gl_->DisableClientState(GL_COLOR_ARRAY);
  gl_->EnableClientState(GL_VERTEX_ARRAY);
  gl_->VertexPointer(3, GL_FLOAT, stride, data + offsets.position);
  if (flags & vertex::kNormals) {
    gl_->EnableClientState(GL_NORMAL_ARRAY);
    gl_->NormalPointer(GL_FLOAT, stride, data + offsets.normal);
  } else {
    gl_->DisableClientState(GL_NORMAL_ARRAY);
  }
  const bool colors = vertexColors && (flags & vertex::kDiffuse);
  if (colors) {
    gl_->EnableClientState(GL_COLOR_ARRAY);
    gl_->ColorPointer(4, GL_UNSIGNED_BYTE, stride, data + offsets.diffuse);
    gl_->Enable(GL_COLOR_MATERIAL);
  }
  if (pass != kNone) {
    for (uint32_t j = 0; j < hardwareUnitCount(); ++j) {
      const uint32_t logical = HardwareRow(pass)[j];
      if (logical == kNone || layers == 0) {
        TexturingOff(j);
        continue;
      }
      SelectUnit(j);
      TexturingOn(j);
      gl_->MatrixMode(GL_TEXTURE);
      gl_->LoadMatrixf(units_[logical]->flipT ? kFlipT.data() : QLXMatrix4x4::identity().m.data());
      gl_->MatrixMode(GL_MODELVIEW);
      gl_->Enable(GL_TEXTURE_2D);
      gl_->EnableClientState(GL_TEXTURE_COORD_ARRAY);
      const uint32_t set = hardwareUnits_[j]->coordinateSet < layers ? hardwareUnits_[j]->coordinateSet : 0;
      gl_->TexCoordPointer(2, GL_FLOAT, stride, data + offsets.texture + vertex::kTexCoordSize * set);
    }
  }
  const QLXMeshFace* faces = mesh.GetSortedFaceData() ? mesh.GetSortedFaceData() : mesh.GetFaceData();
  if (faces && mesh.GetNumFaces() > 0) {
    gl_->DrawElements(GL_TRIANGLES, static_cast<GLsizei>(std::min(mesh.GetNumFaces(), mesh.GetMaxNumFaces()) * 3),
                      GL_UNSIGNED_SHORT, faces);
  }
  if (pass != kNone) {
    for (uint32_t j = 0; j < hardwareUnitCount(); ++j) {
      const uint32_t logical = HardwareRow(pass)[j];
      if (logical == kNone || !units_[logical]->flipT) continue;
      SelectUnit(j);
      gl_->MatrixMode(GL_TEXTURE);
      gl_->LoadIdentity();
      gl_->MatrixMode(GL_MODELVIEW);
    }
  }
  if (colors) {
    gl_->DisableClientState(GL_COLOR_ARRAY);
    gl_->Disable(GL_COLOR_MATERIAL);
  }
  return gl_->GetError() == GL_NO_ERROR ? qlx::kOk : qlx::kDrawFailed;
}

QLXRESULT CQLXRenderLayerOpenGL::DrawPolygons(QLXMeshInterleaved* mesh) {
  if (!mesh) return qlx::kNullPointer;
  if (!gl_) return CQLXRenderLayer2::DrawPolygons(mesh);
  if (cache_.antiAliasing) gl_->Enable(GL_MULTISAMPLE);
  if (qlxFailed(cache_.status)) return cache_.status;
  // A mesh built of no faces, which has no vertex data either, draws nothing and fails nothing drawn after it.
  if (mesh->GetNumFaces() == 0) return qlx::kOk;
  if (!(mesh->GetAttributes() & vertex::kPositions) || !mesh->GetVertexData()) return qlx::kNullPointer;
  if (mesh->IsDiffuseSwizzled()) mesh->SwizzleDiffuseColors();
  if (mesh->IsSpecularSwizzled()) mesh->SwizzleSpecularColors();
  FlushClear();
  gl_->GetError();

  // A mesh without texture coordinates shows no texture: it is drawn in one untextured pass, where passes of the
  // textures it cannot show would add or blend the current colour again.
  std::array<const IRLTextureUnit*, 8> units{};
  if (vertex::layerCount(mesh->GetAttributes()) > 0) {
    for (size_t i = 0; i < units.size(); ++i) units[i] = units_[i].get();
  }
  plan_ = PlanTexturePasses(units, hardwareUnitCount());
  PlanLitColourClamp();
  const bool highlightPass = plan_.specularPass && cache_.lightingOn && SpecularColorShows();
  const bool severalPasses = plan_.basePass || plan_.passCount > 1 || splitsLastUnit_ || highlightPass;
  fogOrder_ = !cache_.fogOn || !severalPasses ? FogOrder::EachPass
              : !cache_.transparencyOn        ? FogOrder::AfterOpaque
              : MultipliesOverTheFirst()      ? FogOrder::AfterBlended
                                              : FogOrder::EachPass;
  const FogOrder fogOrder = fogOrder_;
  QLXRESULT result = qlx::kOk;
  bool drawn = false, lessOrEqual = false;
  // Each pass after the first lays its colour over the same depths. The depth test changes only when a second pass
  // follows and is set back after the last: the renderer takes up a changed depth state again at its next draw, so
  // a draw of one pass leaves it as it stood.
  const auto overTheFirst = [&] {
    if (!drawn || lessOrEqual) return;
    gl_->DepthFunc(GL_LEQUAL);
    lessOrEqual = true;
  };
  if (plan_.basePass) {
    BasePassState(false);
    result = DrawPass(*mesh, kNone, true);
    drawn = true;
  }
  for (uint32_t pass = 0; pass < plan_.passCount; ++pass) {
    PassState(pass);
    overTheFirst();
    result = DrawPass(*mesh, pass, !drawn);
    drawn = true;
    if (pass == 0 && splitsLastUnit_) {
      PassState(kSplitPass);
      overTheFirst();
      result = DrawPass(*mesh, kSplitPass, false);
    }
  }
  if (plan_.specularPass && qlxSucceeded(result) && SpecularPassState()) {
    overTheFirst();
    result = DrawPass(*mesh, kNone, false);
  }
  if (fogOrder != FogOrder::EachPass && qlxSucceeded(result)) {
    overTheFirst();
    result = fogOrder == FogOrder::AfterOpaque ? DrawFogPasses(*mesh) : DrawBlendedFogPass(*mesh);
  }
  fogOrder_ = FogOrder::EachPass;
  if (lessOrEqual) SetDepthMode(cache_.depthFunction);
  FogColourForPass(kReplace);
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::DrawMeshLines(QLXMeshInterleaved* mesh, const uint16_t* indices, uint32_t lineCount) {
  if (!mesh || !indices) return qlx::kNullPointer;
  if (!gl_) return CQLXRenderLayer2::DrawMeshLines(mesh, indices, lineCount);
  if (qlxFailed(cache_.status)) return cache_.status;
  FlushClear();
  const bool lit = gl_->IsEnabled(GL_LIGHTING);
  gl_->Disable(GL_LIGHTING);
  if (cache_.antiAliasing) gl_->Enable(GL_MULTISAMPLE);
  gl_->EnableClientState(GL_VERTEX_ARRAY);
  gl_->DisableClientState(GL_NORMAL_ARRAY);
  AllTexturingOff();
  gl_->VertexPointer(3, GL_FLOAT, static_cast<GLsizei>(mesh->GetVertexSize()),
                     mesh->GetVertexData() + mesh->GetElementOffsets().position);
  // The end points show as points too.
  gl_->DrawElements(GL_LINES, static_cast<GLsizei>(2 * lineCount), GL_UNSIGNED_SHORT, indices);
  gl_->DrawElements(GL_POINTS, static_cast<GLsizei>(2 * lineCount), GL_UNSIGNED_SHORT, indices);
  if (lit) gl_->Enable(GL_LIGHTING);
  return cache_.status;
}

QLXRESULT CQLXRenderLayerOpenGL::DrawSphereMesh(QLXMeshInterleaved* mesh) {
  if (!mesh) return qlx::kNullPointer;
  const QLXMeshFace* faces = mesh->GetSortedFaceData() ? mesh->GetSortedFaceData() : mesh->GetFaceData();
  if (!faces) return cache_.status;
  std::vector<uint16_t> edges;
  const uint32_t count = std::min(mesh->GetNumFaces(), mesh->GetMaxNumFaces());
  edges.reserve(size_t{count} * 6);
  for (uint32_t at = 0; at < count; ++at) {
    const QLXMeshFace& face = faces[at];
    edges.insert(edges.end(), {face[0], face[1], face[1], face[2], face[2], face[0]});
  }
  if (edges.empty()) return cache_.status;
  return DrawMeshLines(mesh, edges.data(), static_cast<uint32_t>(edges.size() / 2));
}

// Nothing is drawn for a single line.
QLXRESULT CQLXRenderLayerOpenGL::DrawLines(const QLXLineRecord* line) {
  if (!line) return qlx::kNullPointer;
  if (!gl_ || qlxFailed(cache_.status)) return cache_.status;
  AllTexturingOff();
  if (cache_.antiAliasing) gl_->Enable(GL_MULTISAMPLE);
  DepthWrites(false);
  DepthWrites(!cache_.transparencyOn && cache_.depthWritesWanted);
  return cache_.status;
}

QLXRESULT CQLXRenderLayerOpenGL::DrawParticles(const QLXParticleDraw& draw) {
  if (!draw.positions || !draw.sizes || !draw.colors) return qlx::kNullPointer;
  if (!gl_) return CQLXRenderLayer2::DrawParticles(draw);
  if (qlxFailed(cache_.status) || draw.count == 0) return cache_.status;
  FlushClear();
  const QLXMatrix4x4& m = cache_.modelView;
  QLXVector3 up, side;
  if (draw.aligned && draw.useDirection) {
    if (!draw.direction) return qlx::kNullPointer;
    up = m.transformDirection({draw.direction[0], draw.direction[1], draw.direction[2]}).normalized();
    const QLXVector3 across = up.cross({0, 0, 1});
    // A direction along the line of sight leaves no face to show.
    if (across.lengthSquared() < 1e-5F) return qlx::kOk;
    side = across.normalized();
  } else if (!draw.aligned) {
    up = m.column(1).normalized();
    side = (-m.column(0)).normalized();
  }
  gl_->MatrixMode(GL_MODELVIEW);
  gl_->PushMatrix();
  gl_->LoadIdentity();
  if (draw.screenSpace) {
    gl_->MatrixMode(GL_PROJECTION);
    gl_->PushMatrix();
    gl_->LoadIdentity();
  }
  const bool lit = cache_.lightingOn;
  if (lit) Disable(QLXFeature::Lighting, 0);
  QLXRESULT result = qlx::kOk;
  for (uint32_t first = 0; first < draw.count && qlxSucceeded(result); first += kParticlesPerBatch) {
    result = DrawParticleBatch(draw, first, std::min(kParticlesPerBatch, draw.count - first), up, side);
  }
  if (lit) Enable(QLXFeature::Lighting, 0);
  gl_->DisableClientState(GL_COLOR_ARRAY);
  gl_->DisableClientState(GL_TEXTURE_COORD_ARRAY);
  gl_->EnableClientState(GL_NORMAL_ARRAY);
  gl_->Disable(GL_BLEND);
  gl_->Enable(GL_DEPTH_TEST);
  if (draw.screenSpace) {
    gl_->MatrixMode(GL_PROJECTION);
    gl_->PopMatrix();
  }
  gl_->MatrixMode(GL_MODELVIEW);
  gl_->PopMatrix();
  return qlxFailed(result) ? result : cache_.status;
}

QLXRESULT CQLXRenderLayerOpenGL::DrawParticleBatch(const QLXParticleDraw& draw, uint32_t first, uint32_t count,
                                                   const QLXVector3& up, const QLXVector3& side) {
  if (particleCorners_.size() < count * 4) {
    particleCorners_.assign(count * 4, {});
    particleIndices_.assign(count * 6, 0);
    for (uint32_t i = 0; i < count; ++i) {
      const float texels[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (uint32_t k = 0; k < 4; ++k) std::copy_n(texels[k], 2, particleCorners_[i * 4 + k].texel);
    }
  }
  const QLXMatrix4x4& m = cache_.modelView;
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t i = first + n;
    const float* c = draw.perParticleColors ? draw.colors + 4 * static_cast<size_t>(i) : draw.colors;
    const float size = draw.perParticleSizes ? draw.sizes[i] : draw.sizes[0];
    const float h = size / 2;
    const float* at = draw.positions + static_cast<size_t>(i) * draw.positionStride;
    const QLXVector3 p = m.transformPoint({at[0], at[1], at[2]});
    std::array<QLXVector3, 4> corners;
    if (draw.aligned && !draw.useDirection) {
      corners = {QLXVector3{p.x - h, p.y - h, p.z}, QLXVector3{p.x + h, p.y - h, p.z},
                 QLXVector3{p.x - h, p.y + h, p.z}, QLXVector3{p.x + h, p.y + h, p.z}};
    } else {
      const QLXVector3 u = up * h, s = side * h;
      corners = {p - s - u, p + s - u, p - s + u, p + s + u};
    }
    for (uint32_t k = 0; k < 4; ++k) {
      ParticleCorner& corner = particleCorners_[n * 4 + k];
      corner.position[0] = corners[k].x, corner.position[1] = corners[k].y, corner.position[2] = corners[k].z;
      for (int b = 0; b < 4; ++b) corner.color[b] = static_cast<uint8_t>(std::clamp(c[b], 0.0F, 1.0F) * 255);
    }
    const auto base = static_cast<uint16_t>(n * 4);
    const uint16_t quad[6] = {base,
                              static_cast<uint16_t>(base + 1),
                              static_cast<uint16_t>(base + 2),
                              static_cast<uint16_t>(base + 2),
                              static_cast<uint16_t>(base + 1),
                              static_cast<uint16_t>(base + 3)};
    std::copy_n(quad, 6, &particleIndices_[n * 6]);
  }
  constexpr auto stride = static_cast<GLsizei>(sizeof(ParticleCorner));
  gl_->DisableClientState(GL_NORMAL_ARRAY);
  gl_->DisableClientState(GL_TEXTURE_COORD_ARRAY);
  gl_->EnableClientState(GL_VERTEX_ARRAY);
  if (draw.perParticleColors) {
    gl_->EnableClientState(GL_COLOR_ARRAY);
    gl_->ColorPointer(4, GL_UNSIGNED_BYTE, stride, particleCorners_[0].color);
  } else {
    gl_->DisableClientState(GL_COLOR_ARRAY);
    const std::array<float, 4> color{draw.colors[0], draw.colors[1], draw.colors[2], draw.colors[3]};
    SetCurrentColor(&color);
  }
  gl_->VertexPointer(3, GL_FLOAT, stride, particleCorners_[0].position);
  for (uint32_t j = hardwareUnitCount(); j-- > 1;) TexturingOff(j);
  SelectUnit(0);
  if (units_[0] && units_[0]->enabled) {
    TexturingOn(0);
    gl_->Enable(GL_TEXTURE_2D);
    gl_->BindTexture(GL_TEXTURE_2D, units_[0]->textureId);
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl_->EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_->TexCoordPointer(2, GL_FLOAT, stride, particleCorners_[0].texel);
  } else {
    TexturingOff(0);
  }
  gl_->Enable(GL_BLEND);
  SetBlendFunction(cache_.particleBlend[0], cache_.particleBlend[1]);
  // Particles that add or multiply fade under fog as a pass that adds or modulates does.
  const std::array<uint32_t, 2> blend = cache_.particleBlend;
  const bool adds = blend == std::array<uint32_t, 2>{gl_enum::kOne, gl_enum::kOne};
  const bool multiplies = blend == std::array<uint32_t, 2>{gl_enum::kZero, gl_enum::kSourceColor};
  FogColourForPass(adds ? kAdd : multiplies ? kModulate : kReplace);
  DepthWrites(false);
  gl_->DrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * count), GL_UNSIGNED_SHORT, particleIndices_.data());
  FogColourForPass(kReplace);
  if (!cache_.transparencyOn && cache_.depthWritesWanted) DepthWrites(true);
  return qlx::kOk;
}

}  // namespace ruvi
