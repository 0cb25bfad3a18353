/*
 * Writes a readable line into calls_ for calls that a render layer receives, then passes them to
 * CQLXRenderLayer2, whose results are returned. The line is built by note from the call's name and
 * its arguments, each turned into text by the describe overload for its type, and callsTo finds
 * lines by name. Forwarded calls are written down first, so one that the base class refuses is
 * listed too. The shader program methods work differently: with options_.gpuPrograms set they are
 * answered here from sets of live ids, and without it they go to the base class.
 */
#include "3d/render/recording/recording_layer.h"

#include <fmt/format.h>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/layer/id_manager.h"
#include "3d/render/layer/texture_passes.h"
#include "3d/render/programs/gpu_program.h"

namespace ruvi {
namespace {

// A type of its own for numbers that read better in hexadecimal. It exists to choose the describe
// overload, as a plain uint32_t is written in decimal: 16384 becomes "16384", but hex(16384)
// becomes "0x4000".
struct Hex {
  uint32_t value;
};
Hex hex(uint32_t value) { return {value}; }

// Wraps a render target id so that describe splits it into texture and face instead of treating it
// as a plain number.
struct Target {
  QLXRenderTargetId id;
};
Target target(QLXRenderTargetId id) { return {id}; }

// Indexed by the numeric value of QLXFeature, so the order must follow that enumeration, and
// entries without a better name still hold their place. Value 5 gives "DepthTest"; 13 is past the
// end and is written as "Feature13".
constexpr std::string_view kFeatureNames[] = {"ClipPlane",
                                              "Light",
                                              "Lighting",
                                              "TextureUnit",
                                              "Fog",
                                              "DepthTest",
                                              "Culling",
                                              "PolygonOffset",
                                              "Transparency",
                                              "Feature9",
                                              "ProgramBlendingSuppressed",
                                              "Feature11",
                                              "ColorWrites"};

std::string describe(uint32_t value) { return std::to_string(value); }
std::string describe(int32_t value) { return std::to_string(value); }
// Needs its own overload: a bool would otherwise be promoted to int and be written as 0 or 1.
std::string describe(bool value) { return value ? "true" : "false"; }
// The default format of fmt gives the shortest text that reads back as the same float, where
// std::to_string would give six decimals.
std::string describe(float value) { return fmt::format("{}", value); }
std::string describe(Hex value) { return fmt::format("0x{:X}", value.value); }
std::string describe(QLXFeature kind) {
  const auto index = static_cast<uint32_t>(kind);
  return index < std::size(kFeatureNames) ? std::string(kFeatureNames[index]) : fmt::format("Feature{}", index);
}
std::string describe(Target target) {
  // The low 32 bits are the texture and the high 32 bits the face. Halves of 7 and 2 give "texture
  // 7 face 2". kQlxWholeTexture in the low half means the window, whatever the face, and in the
  // high half it means that no face is named.
  const auto texture = static_cast<uint32_t>(target.id);
  const auto face = static_cast<uint32_t>(target.id >> 32);
  if (texture == kQlxWholeTexture) return "window";
  return face == kQlxWholeTexture ? fmt::format("texture {}", texture)
                                  : fmt::format("texture {} face {}", texture, face);
}
// Takes a pointer because the recorded methods do, and null is written as "null" so that such a
// call still leaves a full line. The size is deduced, so colors, positions and directions share
// this overload.
template <size_t N>
std::string describe(const std::array<float, N>* values) {
  return values ? fmt::format("({})", fmt::join(*values, ", ")) : "null";
}
std::string describe(const QLXMatrix4x4* matrix) {
  return matrix ? fmt::format("[{}]", fmt::join(matrix->m, " ")) : "null";
}
std::string describe(const QLXLineRecord* line) {
  return line ? fmt::format("({}, {}, {}) to ({}, {}, {})", line->start.x, line->start.y, line->start.z, line->end.x,
                            line->end.y, line->end.z)
              : "null";
}
std::string describe(const QLXTextureImage& image) {
  return fmt::format("level {} layout {} flag {} format {} {}x{}", image.level, image.sourceLayout, image.sourceFlag,
                     image.format, image.width, image.height);
}

}  // namespace

Ref<CQLXRecordingRenderLayer> CQLXRecordingRenderLayer::Create(const Options& options) {
  return Ref<CQLXRecordingRenderLayer>(new CQLXRecordingRenderLayer(options));
}

std::vector<std::string> CQLXRecordingRenderLayer::callsTo(std::string_view name) const {
  std::vector<std::string> found;
  for (const std::string& call : calls_) {
    // The name must be followed by a space or end the line, so "SetRenderTarget" does not also
    // find "SetRenderTargetFace 3 1". Calls without arguments are lines of the bare name and match
    // by their length.
    if (call.starts_with(name) && (call.size() == name.size() || call[name.size()] == ' ')) found.push_back(call);
  }
  return found;
}

// This has to stay below the describe overloads, since for built-in argument types only functions
// declared before the template are found. The arguments are added from left to right with a space
// before each, so note("SetViewport", 0, 0, 640, 480) stores "SetViewport 0 0 640 480".
template <class... Args>
void CQLXRecordingRenderLayer::note(std::string_view name, const Args&... args) {
  std::string line(name);
  ((line += ' ', line += describe(args)), ...);
  calls_.push_back(std::move(line));
}

QLXRESULT CQLXRecordingRenderLayer::Initialize(void* nativeView, const QLXRenderLayerInit* init) {
  note("Initialize", init ? init->windowKind : 0u);
  // The capabilities come from the options instead of a device. They are put into the cache before
  // the base class runs, so that its Initialize already finds them there.
  cache_.limits = options_.limits;
  cache_.vendor = options_.vendor;
  cache_.renderer = options_.renderer;
  cache_.version = options_.version;
  cache_.renderTexturesAvailable = true;
  // One option switches both stages, and the same option decides below whether program calls are
  // answered here.
  cache_.vertexPrograms = cache_.fragmentPrograms = options_.gpuPrograms;
  return CQLXRenderLayer2::Initialize(nativeView, init);
}

// A draw is written with what decides its look: lighting, transparency, the enabled units with their textures and
// functions, and the passes that hardware of the chosen unit count would draw them in.
QLXRESULT CQLXRecordingRenderLayer::DrawPolygons(QLXMeshInterleaved* mesh) {
  std::string units;
  for (uint32_t unit = 0; unit < 8; ++unit) {
    const IRLTextureUnit* state = logicalUnit(unit);
    // A unit may have no state at all, so the pointer is tested before the flag. Units that are
    // off leave no text, which keeps the line to what affects the draw.
    if (!state || !state->enabled) continue;
    units += fmt::format(" unit {} texture {} function {}", unit, state->textureId, state->function);
  }
  // The plan gets all eight units, with null for missing ones, so the positions in the array stay
  // the unit numbers. It is worked out only for the record and is not handed to the base class.
  std::array<const IRLTextureUnit*, 8> planned;
  for (uint32_t unit = 0; unit < 8; ++unit) planned[unit] = logicalUnit(unit);
  const TexturePassPlan plan = PlanTexturePasses(planned, hardwareUnitCount());
  // With lighting on and unit 0 enabled, a line may read "DrawPolygons lighting true transparency
  // false unit 0 texture 5 function 2 passes 1 base". Each optional part brings its own leading
  // space, so parts left out leave no gap.
  calls_.push_back(fmt::format("DrawPolygons lighting {} transparency {}{} passes {}{}{}", describe(cache_.lightingOn),
                               describe(cache_.transparencyOn), units, plan.passCount, plan.basePass ? " base" : "",
                               plan.specularPass ? " specular" : ""));
  // A running total over draws, raised before the base class answers and so independent of its
  // result. A null mesh adds nothing but is still recorded and forwarded.
  if (mesh) drawnFaces_ += mesh->GetNumFaces();
  return CQLXRenderLayer2::DrawPolygons(mesh);
}

QLXRESULT CQLXRecordingRenderLayer::DrawParticles(const QLXParticleDraw& particles) {
  note("DrawParticles", particles.count, particles.screenSpace, particles.aligned);
  return CQLXRenderLayer2::DrawParticles(particles);
}

QLXRESULT CQLXRecordingRenderLayer::DrawSphere(int32_t resolutionA, int32_t resolutionB, float radius) {
  note("DrawSphere", resolutionA, resolutionB, radius);
  return CQLXRenderLayer2::DrawSphere(resolutionA, resolutionB, radius);
}

QLXRESULT CQLXRecordingRenderLayer::SetClearValue(uint32_t buffer, const float* value) {
  if (!value) {
    note("SetClearValue", hex(buffer));
  } else if (buffer == kQlxColorBuffer) {
    const std::array<float, 4> color{value[0], value[1], value[2], value[3]};
    note("SetClearValue", hex(buffer), &color);
  } else {
    note("SetClearValue", hex(buffer), value[0]);
  }
  return CQLXRenderLayer2::SetClearValue(buffer, value);
}

QLXRESULT CQLXRecordingRenderLayer::Enable(QLXFeature kind, uint32_t index) {
  // The feature is written by name and the index always follows, so a line reads like "Enable
  // Light 2" or "Enable Fog 0".
  note("Enable", kind, index);
  return CQLXRenderLayer2::Enable(kind, index);
}

QLXRESULT CQLXRecordingRenderLayer::Disable(QLXFeature kind, uint32_t index) {
  note("Disable", kind, index);
  return CQLXRenderLayer2::Disable(kind, index);
}

QLXRESULT CQLXRecordingRenderLayer::Clear(uint32_t buffers) {
  note("Clear", hex(buffers));
  return CQLXRenderLayer2::Clear(buffers);
}

QLXRESULT CQLXRecordingRenderLayer::MakeCurrent() {
  note("MakeCurrent");
  return CQLXRenderLayer2::MakeCurrent();
}

QLXRESULT CQLXRecordingRenderLayer::RestoreSharedState() {
  note("RestoreSharedState");
  return CQLXRenderLayer2::RestoreSharedState();
}

QLXRESULT CQLXRecordingRenderLayer::DrawLines(const QLXLineRecord* line) {
  note("DrawLines", line);
  return CQLXRenderLayer2::DrawLines(line);
}

QLXRESULT CQLXRecordingRenderLayer::DrawMeshLines(QLXMeshInterleaved* mesh, const uint16_t* indices,
                                                  uint32_t lineCount) {
  // Only the number of lines is written; the mesh and the indices reach the base class but cannot
  // be told from the record.
  note("DrawMeshLines", lineCount);
  return CQLXRenderLayer2::DrawMeshLines(mesh, indices, lineCount);
}

QLXRESULT CQLXRecordingRenderLayer::SetOpaqueBlock(const std::array<uint8_t, 16>* block) {
  // The line is the bare name, so a null block and a filled one look the same in the record.
  note("SetOpaqueBlock");
  return CQLXRenderLayer2::SetOpaqueBlock(block);
}

QLXRESULT CQLXRecordingRenderLayer::SetOpaqueMask(uint32_t mask) {
  note("SetOpaqueMask", mask);
  return CQLXRenderLayer2::SetOpaqueMask(mask);
}

QLXRESULT CQLXRecordingRenderLayer::SetClipFar(float value) {
  note("SetClipFar", value);
  return CQLXRenderLayer2::SetClipFar(value);
}

QLXRESULT CQLXRecordingRenderLayer::SetClipNear(float value) {
  note("SetClipNear", value);
  return CQLXRenderLayer2::SetClipNear(value);
}

QLXRESULT CQLXRecordingRenderLayer::SetClipNearFar(float nearClip, float farClip) {
  note("SetClipNearFar", nearClip, farClip);
  return CQLXRenderLayer2::SetClipNearFar(nearClip, farClip);
}

QLXRESULT CQLXRecordingRenderLayer::SetCullMode(uint32_t face) {
  // Written in hexadecimal like the other arguments passed through hex, so a search of the record
  // must use that form: 1029 appears as "0x405".
  note("SetCullMode", hex(face));
  return CQLXRenderLayer2::SetCullMode(face);
}

QLXRESULT CQLXRecordingRenderLayer::SetCurrentColor(const std::array<float, 4>* color) {
  note("SetCurrentColor", color);
  return CQLXRenderLayer2::SetCurrentColor(color);
}

QLXRESULT CQLXRecordingRenderLayer::SetDepthMode(uint32_t function) {
  note("SetDepthMode", hex(function));
  return CQLXRenderLayer2::SetDepthMode(function);
}

QLXRESULT CQLXRecordingRenderLayer::SetProjection(float fieldOfViewDegrees) {
  note("SetProjection", fieldOfViewDegrees);
  return CQLXRenderLayer2::SetProjection(fieldOfViewDegrees);
}

QLXRESULT CQLXRecordingRenderLayer::SetProjectionMode(uint32_t mode) {
  note("SetProjectionMode", mode);
  return CQLXRenderLayer2::SetProjectionMode(mode);
}

QLXRESULT CQLXRecordingRenderLayer::SetOrthoHeight(float height) {
  note("SetOrthoHeight", height);
  return CQLXRenderLayer2::SetOrthoHeight(height);
}

QLXRESULT CQLXRecordingRenderLayer::SetFogAttributes(const std::array<float, 4>* color, uint32_t nicest, float start,
                                                     float end, float density) {
  // A null color is written as "null" in its place, so the four numbers after it keep their
  // positions in the line.
  note("SetFogAttributes", color, nicest, start, end, density);
  return CQLXRenderLayer2::SetFogAttributes(color, nicest, start, end, density);
}

QLXRESULT CQLXRecordingRenderLayer::SetFogMode(uint32_t mode) {
  note("SetFogMode", hex(mode));
  return CQLXRenderLayer2::SetFogMode(mode);
}

QLXRESULT CQLXRecordingRenderLayer::SetFrontWindingOrder(uint32_t order) {
  note("SetFrontWindingOrder", hex(order));
  return CQLXRenderLayer2::SetFrontWindingOrder(order);
}

QLXRESULT CQLXRecordingRenderLayer::SetGlobalAmbient(const std::array<float, 4>* color) {
  note("SetGlobalAmbient", color);
  return CQLXRenderLayer2::SetGlobalAmbient(color);
}

QLXRESULT CQLXRecordingRenderLayer::SetLineSmooth(uint32_t on) {
  note("SetLineSmooth", on);
  return CQLXRenderLayer2::SetLineSmooth(on);
}

QLXRESULT CQLXRecordingRenderLayer::SetLineThickness(float width) {
  note("SetLineThickness", width);
  return CQLXRenderLayer2::SetLineThickness(width);
}

QLXRESULT CQLXRecordingRenderLayer::SetPixelAspectRatio(float ratio) {
  note("SetPixelAspectRatio", ratio);
  return CQLXRenderLayer2::SetPixelAspectRatio(ratio);
}

QLXRESULT CQLXRecordingRenderLayer::SetPolygonMode(uint32_t mode) {
  note("SetPolygonMode", hex(mode));
  return CQLXRenderLayer2::SetPolygonMode(mode);
}

QLXRESULT CQLXRecordingRenderLayer::SetPolygonOffset(float factor, float units) {
  note("SetPolygonOffset", factor, units);
  return CQLXRenderLayer2::SetPolygonOffset(factor, units);
}

QLXRESULT CQLXRecordingRenderLayer::SetShadeModel(uint32_t model) {
  note("SetShadeModel", model);
  return CQLXRenderLayer2::SetShadeModel(model);
}

QLXRESULT CQLXRecordingRenderLayer::SetBlendFunction(uint32_t source, uint32_t destination) {
  note("SetBlendFunction", hex(source), hex(destination));
  return CQLXRenderLayer2::SetBlendFunction(source, destination);
}

QLXRESULT CQLXRecordingRenderLayer::SetBlendMode(uint32_t mode) {
  note("SetBlendMode", mode);
  return CQLXRenderLayer2::SetBlendMode(mode);
}

QLXRESULT CQLXRecordingRenderLayer::SetLightAttribute(uint32_t light, uint32_t attribute, const float* value) {
  // Only the first float is recorded, and null is written as 0, so in the record a missing value
  // cannot be told from a zero.
  note("SetLightAttribute", light, hex(attribute), value ? *value : 0.0F);
  return CQLXRenderLayer2::SetLightAttribute(light, attribute, value);
}

QLXRESULT CQLXRecordingRenderLayer::SetLightColor(uint32_t light, uint32_t which, const std::array<float, 4>* color) {
  note("SetLightColor", light, hex(which), color);
  return CQLXRenderLayer2::SetLightColor(light, which, color);
}

QLXRESULT CQLXRecordingRenderLayer::SetLightDirection(uint32_t light, const std::array<float, 3>* direction) {
  note("SetLightDirection", light, direction);
  return CQLXRenderLayer2::SetLightDirection(light, direction);
}

QLXRESULT CQLXRecordingRenderLayer::SetLightPosition(uint32_t light, const std::array<float, 4>* position) {
  note("SetLightPosition", light, position);
  return CQLXRenderLayer2::SetLightPosition(light, position);
}

QLXRESULT CQLXRecordingRenderLayer::SetLightType(uint32_t light, int32_t type) {
  note("SetLightType", light, type);
  return CQLXRenderLayer2::SetLightType(light, type);
}

QLXRESULT CQLXRecordingRenderLayer::SetMaterial(uint32_t which, const std::array<float, 4>* color) {
  note("SetMaterial", hex(which), color);
  return CQLXRenderLayer2::SetMaterial(which, color);
}

QLXRESULT CQLXRecordingRenderLayer::SetMaterialShine(float shininess) {
  note("SetMaterialShine", shininess);
  return CQLXRenderLayer2::SetMaterialShine(shininess);
}

QLXRESULT CQLXRecordingRenderLayer::SetModelMatrix(const QLXMatrix4x4* matrix) {
  // All the matrix elements are written between brackets in the order in which m stores them,
  // separated by spaces and without a mark between rows.
  note("SetModelMatrix", matrix);
  return CQLXRenderLayer2::SetModelMatrix(matrix);
}

QLXRESULT CQLXRecordingRenderLayer::SetViewMatrix(const QLXMatrix4x4* matrix) {
  note("SetViewMatrix", matrix);
  return CQLXRenderLayer2::SetViewMatrix(matrix);
}

QLXRESULT CQLXRecordingRenderLayer::SetLastViewMatrix(const QLXMatrix4x4* matrix) {
  note("SetLastViewMatrix", matrix);
  return CQLXRenderLayer2::SetLastViewMatrix(matrix);
}

QLXRESULT CQLXRecordingRenderLayer::SetAuxiliaryMatrix(const QLXMatrix4x4* matrix) {
  note("SetAuxiliaryMatrix", matrix);
  return CQLXRenderLayer2::SetAuxiliaryMatrix(matrix);
}

QLXRESULT CQLXRecordingRenderLayer::SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                                  bool windowFlag) {
  note("SetWindowRect", x, y, width, height, windowFlag);
  return CQLXRenderLayer2::SetWindowRect(x, y, width, height, windowFlag);
}

QLXRESULT CQLXRecordingRenderLayer::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  note("SetViewport", x, y, width, height);
  return CQLXRenderLayer2::SetViewport(x, y, width, height);
}

QLXRESULT CQLXRecordingRenderLayer::DeleteTexture(uint32_t textureId) {
  note("DeleteTexture", textureId);
  return CQLXRenderLayer2::DeleteTexture(textureId);
}

QLXRESULT CQLXRecordingRenderLayer::SetActiveTexture(uint32_t unit, uint32_t textureId) {
  note("SetActiveTexture", unit, textureId);
  return CQLXRenderLayer2::SetActiveTexture(unit, textureId);
}

QLXRESULT CQLXRecordingRenderLayer::SetTextureBlendConstant(uint32_t unit, float value) {
  note("SetTextureBlendConstant", unit, value);
  return CQLXRenderLayer2::SetTextureBlendConstant(unit, value);
}

QLXRESULT CQLXRecordingRenderLayer::SetTextureBlendSource(uint32_t unit, int32_t source) {
  note("SetTextureBlendSource", unit, source);
  return CQLXRenderLayer2::SetTextureBlendSource(unit, source);
}

QLXRESULT CQLXRecordingRenderLayer::SetTextureWrap(uint32_t unit, uint32_t axis, int32_t mode) {
  note("SetTextureWrap", unit, axis, mode);
  return CQLXRenderLayer2::SetTextureWrap(unit, axis, mode);
}

QLXRESULT CQLXRecordingRenderLayer::SetTextureData(uint32_t textureId, const QLXTextureImage& image) {
  // The line has the format as the caller gave it, so a 9 shows as 9 and not as the default that
  // replaces it below.
  note("SetTextureData", textureId, image);
  // Format 9 is resolved to the layer's default first, because the test below must see the format
  // that takes effect: if the default is 6 or 7, the texels are not kept either.
  const uint32_t format = image.format == 9 ? defaultTextureFormat() : image.format;
  if (options_.keepTexels && image.data && format != 6 && format != 7) {
    const auto* texels = static_cast<const uint8_t*>(image.data);
    // Layout 1 has three bytes a texel and other layouts are taken as four, so a 64x32 image keeps
    // 6144 or 8192 bytes. The cast makes the product a size_t before it can overflow. Only the
    // latest copy is held, and an upload that is skipped leaves the earlier one in place.
    lastTexels_.assign(texels,
                       texels + static_cast<size_t>(image.width) * image.height * (image.sourceLayout == 1 ? 3 : 4));
  }
  return CQLXRenderLayer2::SetTextureData(textureId, image);
}

QLXRESULT CQLXRecordingRenderLayer::SetDefaultTextureFormat(uint32_t format) {
  note("SetDefaultTextureFormat", format);
  return CQLXRenderLayer2::SetDefaultTextureFormat(format);
}

QLXRESULT CQLXRecordingRenderLayer::SetTextureFilterMag(uint32_t textureId, uint32_t filter) {
  note("SetTextureFilterMag", textureId, hex(filter));
  return CQLXRenderLayer2::SetTextureFilterMag(textureId, filter);
}

QLXRESULT CQLXRecordingRenderLayer::SetTextureFilterMin(uint32_t textureId, uint32_t filter) {
  note("SetTextureFilterMin", textureId, hex(filter));
  return CQLXRenderLayer2::SetTextureFilterMin(textureId, filter);
}

QLXRESULT CQLXRecordingRenderLayer::SetTextureFunc(uint32_t unit, int32_t function) {
  note("SetTextureFunc", unit, function);
  return CQLXRenderLayer2::SetTextureFunc(unit, function);
}

QLXRESULT CQLXRecordingRenderLayer::SetTextureCoordinateSource(uint32_t unit, int32_t source) {
  note("SetTextureCoordinateSource", unit, source);
  return CQLXRenderLayer2::SetTextureCoordinateSource(unit, source);
}

QLXRESULT CQLXRecordingRenderLayer::CreateRenderTexture(uint32_t textureId, const QLXTextureImage& image) {
  note("CreateRenderTexture", textureId, image);
  return CQLXRenderLayer2::CreateRenderTexture(textureId, image);
}

QLXRESULT CQLXRecordingRenderLayer::SetRenderTarget(uint32_t textureId) {
  note("SetRenderTarget", textureId);
  return CQLXRenderLayer2::SetRenderTarget(textureId);
}

QLXRESULT CQLXRecordingRenderLayer::SetRenderTargetFace(uint32_t textureId, uint32_t face) {
  note("SetRenderTargetFace", textureId, face);
  return CQLXRenderLayer2::SetRenderTargetFace(textureId, face);
}

QLXRESULT CQLXRecordingRenderLayer::BeginRenderTarget(QLXRenderTargetId id, int32_t* width, int32_t* height) {
  // The id is written as window, texture or face. The width and height pointers are only passed on
  // and do not appear in the line.
  note("BeginRenderTarget", target(id));
  return CQLXRenderLayer2::BeginRenderTarget(id, width, height);
}

QLXRESULT CQLXRecordingRenderLayer::EndRenderTarget(QLXRenderTargetId id) {
  note("EndRenderTarget", target(id));
  return CQLXRenderLayer2::EndRenderTarget(id);
}

QLXRESULT CQLXRecordingRenderLayer::SetShaderProgramSet(uint32_t id) {
  // Recorded before any check, so a set that is refused is listed as well, unlike in the create
  // methods below.
  note("SetShaderProgramSet", id);
  if (!options_.gpuPrograms) return CQLXRenderLayer2::SetShaderProgramSet(id);
  // Id 0 is accepted without being in the set, as it stands for no current program set. An unknown
  // id is refused and leaves the current one selected.
  if (id != 0 && !programSets_.contains(id)) return qlx::kOutOfRange;
  currentProgramSet_ = id;
  return qlx::kOk;
}

QLXRESULT CQLXRecordingRenderLayer::CreateShaderProgram(uint32_t id, QLXGPUProgramSourceInfo* program) {
  if (!options_.gpuPrograms) return CQLXRenderLayer2::CreateShaderProgram(id, program);
  if (!program) return qlx::kNullPointer;
  note("CreateShaderProgram", id, program->GetProfile());
  // Only the id is remembered, not the program. From here on IsShaderProgram answers true for it,
  // which is what lets CQLXShaderProgramData::Apply skip the next load. Creating under the same id
  // again adds a line but no second entry.
  programs_.insert(id);
  return qlx::kOk;
}

QLXRESULT CQLXRecordingRenderLayer::CreateShaderProgramSet(uint32_t id, const uint32_t* programIds, uint32_t count) {
  if (!options_.gpuPrograms) return CQLXRenderLayer2::CreateShaderProgramSet(id, programIds, count);
  if (!programIds || count == 0) return qlx::kNullPointer;
  // All programs must exist before the set does. If one of three ids is unknown, the call fails
  // with no line written and no set made. The members are checked but not stored, so deleting a
  // program later does not affect the set.
  for (uint32_t i = 0; i < count; ++i) {
    if (!programs_.contains(programIds[i])) return qlx::kNullPointer;
  }
  note("CreateShaderProgramSet", id, count);
  programSets_.insert(id);
  return qlx::kOk;
}

QLXRESULT CQLXRecordingRenderLayer::IsShaderProgram(uint32_t id, bool* out) {
  // A null result pointer is left to the base class even with programs on, so the answer for that
  // case is decided in one place.
  if (!options_.gpuPrograms || !out) return CQLXRenderLayer2::IsShaderProgram(id, out);
  *out = programs_.contains(id);
  return qlx::kOk;
}

QLXRESULT CQLXRecordingRenderLayer::IsShaderProgramSet(uint32_t id, bool* out) {
  if (!options_.gpuPrograms || !out) return CQLXRenderLayer2::IsShaderProgramSet(id, out);
  *out = programSets_.contains(id);
  return qlx::kOk;
}

QLXRESULT CQLXRecordingRenderLayer::GetShaderProgramSet(uint32_t* out) {
  if (!options_.gpuPrograms) return CQLXRenderLayer2::GetShaderProgramSet(out);
  if (out) *out = currentProgramSet_;
  return qlx::kOk;
}

QLXRESULT CQLXRecordingRenderLayer::DeleteShaderProgram(uint32_t id) {
  if (!options_.gpuPrograms) return CQLXRenderLayer2::DeleteShaderProgram(id);
  // An id that is not held is refused before the manager is reached, so deleting twice does not
  // release it twice.
  if (programs_.erase(id) == 0) return qlx::kOutOfRange;
  // The layer gives the id back itself, which is why CQLXShaderProgramData::ReleaseProgram does so
  // only when no layer holds the program. A deletion handled here adds no line to the record.
  return CQLXRLObjectIdManager::programIds().ReleaseId(id);
}

QLXRESULT CQLXRecordingRenderLayer::DeleteShaderProgramSet(uint32_t id) {
  if (!options_.gpuPrograms) return CQLXRenderLayer2::DeleteShaderProgramSet(id);
  if (programSets_.erase(id) == 0) return qlx::kOutOfRange;
  // The current set must not name a deleted one: its id goes back to the manager and could later
  // belong to another set.
  if (currentProgramSet_ == id) currentProgramSet_ = 0;
  return CQLXRLObjectIdManager::programSetIds().ReleaseId(id);
}

// A constant is written as its stage, name and values: floats for the float types, the unit for a sampler.
QLXRESULT CQLXRecordingRenderLayer::SetShaderProgramConstant(uint32_t setId, uint32_t stage, const char* name,
                                                             uint32_t type, uint32_t count, const void* data) {
  if (!options_.gpuPrograms) return CQLXRenderLayer2::SetShaderProgramConstant(setId, stage, name, type, count, data);
  if (!name || !data) return qlx::kNullPointer;
  if (!programSets_.contains(setId)) return qlx::kOutOfRange;
  // Floats per element, indexed by type. Type 3 with a count of 2 reads 2 * 2 = 4 floats and type
  // 6 with a count of 1 reads 16, so data must hold that many. Types 0 and 1 write no values.
  constexpr uint32_t kFloatsOfType[] = {0, 0, 1, 2, 3, 4, 16};
  std::string line = fmt::format("SetShaderProgramConstant {} {}", stage, name);
  // Type 7 is read as one integer and the count is ignored. A type above 7 matches neither branch,
  // so its line ends after the name and data is not read.
  if (type == 7) {
    line += fmt::format(" {}", *static_cast<const int32_t*>(data));
  } else if (type < std::size(kFloatsOfType)) {
    const auto* values = static_cast<const float*>(data);
    for (uint32_t i = 0; i < kFloatsOfType[type] * count; ++i) line += fmt::format(" {}", values[i]);
  }
  // The line is built here and not by note because the number of values is known only at run time.
  // The set id is checked but not written, so constants of different sets look alike in the
  // record.
  calls_.push_back(std::move(line));
  return qlx::kOk;
}

}  // namespace ruvi
