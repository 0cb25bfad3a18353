#include "3d/worldfile/models/generator_bodies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "3d/base/shader.h"
#include "3d/geometry/authoring/mesh_generator.h"
#include "3d/geometry/particles/particle_generator.h"
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/geometry/text/text_modifier.h"

namespace ruvi {

namespace {

constexpr uint64_t kBitsPerByte = 8;
// Particle paths and collision meshes are sized in 32 bits of 12-byte records.
constexpr uint32_t kMaxRecords = 357913941;
// Render meshes keep at most this many texture layers in their attribute word.
constexpr uint32_t kMaxRenderLayers = uint32_t(kQlxTextureLayers);
// A mesh block may carry up to this many texture layers.
constexpr uint32_t kMaxFileLayers = kQlxAuthorSets;
constexpr uint32_t kNoIndex16 = 0x10000;
// What one point of a text's outline builds: a vertex in each cap, front and back, and four in each band of its
// wall segment (one band, or three with the bevel). The walls are one band deep whatever the tunnel steps say.
constexpr uint64_t kCapVerticesPerPoint = 2, kWallVerticesPerBand = 4, kBevelledBands = 3;

// Whether the block still holds `bytes` after the read position.
bool holds(const CQLXBitStream& in, uint64_t bytes) { return bytes <= in.RemainingBits() / kBitsPerByte; }

// A point or a direction, every number finite, as the script's setters of points and directions take them.
QLXRESULT readVector(CQLXBitStream& in, QLXVector3* out) {
  QLX_TRY(in.ReadF32(&out->x));
  QLX_TRY(in.ReadF32(&out->y));
  QLX_TRY(in.ReadF32(&out->z));
  return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z) ? qlx::kOk : qlx::kBadGeometry;
}

// A mesh's value from a file, held to what the script's setters of its lists take: every number finite.
QLXRESULT checkFinite(std::initializer_list<float> numbers) {
  for (const float number : numbers) {
    if (!std::isfinite(number)) return qlx::kBadGeometry;
  }
  return qlx::kOk;
}

// A particle system's path strength or size from a file, held to what the script's setters take: finite and at
// least 0.
QLXRESULT checkAmount(float value) { return std::isfinite(value) && value >= 0 ? qlx::kOk : qlx::kOutOfRange; }

QLXRESULT writeVector(CQLXBitStream& out, const QLXVector3& v) {
  QLX_TRY(out.WriteF32(v.x));
  QLX_TRY(out.WriteF32(v.y));
  return out.WriteF32(v.z);
}

template <class Set>
QLXRESULT readF32(CQLXBitStream& in, Set set) {
  float value = 0;
  QLX_TRY(in.ReadF32(&value));
  return set(value);
}

template <class Set>
QLXRESULT readU32(CQLXBitStream& in, Set set) {
  uint32_t value = 0;
  QLX_TRY(in.ReadU32(&value));
  return set(value);
}

template <class Set>
QLXRESULT readU8(CQLXBitStream& in, Set set) {
  uint8_t value = 0;
  QLX_TRY(in.ReadU8(&value));
  return set(value);
}

template <class Set>
QLXRESULT readVec(CQLXBitStream& in, Set set) {
  QLXVector3 value;
  QLX_TRY(readVector(in, &value));
  return set(value);
}

// The region points of a region kind: a line has two, a quad four, anything else one.
uint32_t regionPoints(uint32_t kind) { return kind == 1 ? 2 : kind == 2 ? 4 : 1; }

// The outline opcodes of a text block, and the generator operation each stands for.
enum Opcode : uint32_t {
  kOpStartString = 0,
  kOpStartGlyph = 1,
  kOpStartPath = 2,
  kOpMoveTo = 3,
  kOpLineTo = 4,
  kOpCurveTo = 5,
  kOpEndPath = 6,
  kOpEndGlyph = 7,
  kOpEndString = 8,
};

enum TextSwitch : uint32_t {
  kTessellator = 1u << 0,
  kTessellatorNormals = 1u << 1,
  kExtruder = 1u << 2,
  kExtruderNormals = 1u << 3,
  kBevel = 1u << 4,
  kCombiner = 1u << 5,
  kBackFace = 1u << 6,
  kFrontFace = 1u << 7,
};

}  // namespace

QLXRESULT qlxReadMeshBody(CQLXBitStream& in, CQLXMeshGenerator& mesh) {
  uint32_t faces = 0, positions = 0, normals = 0, colors = 0, texCoords = 0;
  uint8_t layersField = 0;
  for (uint32_t* count : {&faces, &positions, &normals, &colors, &texCoords}) QLX_TRY(in.ReadU32(count));
  QLX_TRY(in.ReadU8(&layersField));
  QLXAuthorMeshDesc desc = *mesh.GetMeshDesc();
  // A count past the layers an authoring mesh can hold is not taken: the mesh keeps the layers it has, none for a new
  // one, and no layer's indices or coordinates are in the block.
  const uint32_t layers = layersField <= kMaxFileLayers ? layersField : desc.numTexLayers;
  // Every layer in the file is read in line; the mesh keeps the first ones, as many as render meshes can draw.
  const uint32_t kept = std::min(layers, kMaxRenderLayers);
  desc.numTexLayers = uint8_t(kept);
  // Every index and value that the counts announce must be in the block before the mesh is sized by them.
  const uint64_t faceWords = uint64_t(faces) * (3 + 3 + (colors ? 3 : 0) + 3 * uint64_t(layers) + 1);
  const uint64_t valueWords = 3 * (uint64_t(positions) + normals + colors) + 2 * uint64_t(layers) * texCoords;
  if (!holds(in, 4 * (faceWords + valueWords))) return qlx::kBadGeometry;
  desc.numFaces = faces;
  desc.numPositions = positions;
  desc.numNormals = normals;
  desc.numColorSets = colors ? 1 : 0;
  desc.numColors[0] = colors;
  desc.numTexCoords.fill(texCoords);
  QLX_TRY(mesh.Allocate(&desc));

  QLXAuthorFace face(nullptr, nullptr, nullptr);
  using Corner = uint32_t& (QLXAuthorFace::*)(uint32_t);
  const auto readCorners = [&](Corner corner) -> QLXRESULT {
    for (uint32_t f = 0; f < faces; ++f) {
      QLX_TRY(mesh.GetFace(f, &face));
      for (uint32_t k = 0; k < 3; ++k) QLX_TRY(in.ReadU32(&(face.*corner)(k)));
    }
    return qlx::kOk;
  };
  QLX_TRY(readCorners(&QLXAuthorFace::position));
  QLX_TRY(readCorners(&QLXAuthorFace::normal));
  if (colors) {
    for (uint32_t f = 0; f < faces; ++f) {
      QLX_TRY(mesh.GetFace(f, &face));
      for (uint32_t k = 0; k < 3; ++k) QLX_TRY(in.ReadU32(&face.color(0, k)));
    }
  }
  for (uint32_t f = 0; f < faces && layers; ++f) {
    QLX_TRY(mesh.GetFace(f, &face));
    for (uint32_t layer = 0; layer < layers; ++layer) {
      for (uint32_t k = 0; k < 3; ++k) {
        uint32_t index = 0;
        QLX_TRY(in.ReadU32(&index));
        if (layer < kept) face.texCoord(layer, k) = index;
      }
    }
  }
  for (uint32_t f = 0; f < faces; ++f) {
    QLX_TRY(mesh.GetFace(f, &face));
    QLX_TRY(in.ReadU32(&face.material()));
  }
  for (uint32_t i = 0; i < positions; ++i) {
    QLXVector3 p;
    QLX_TRY(readVector(in, &p));
    QLX_TRY(mesh.SetPosition(i, p));
  }
  for (uint32_t i = 0; i < normals; ++i) {
    QLXVector3 n;
    QLX_TRY(readVector(in, &n));
    QLX_TRY(mesh.SetNormal(i, n));
  }
  for (uint32_t i = 0; i < colors; ++i) {
    QLXColor4 c;
    if (const QLXColor4* held = mesh.GetColor(i)) c = *held;
    QLX_TRY(in.ReadF32(&c.r));
    QLX_TRY(in.ReadF32(&c.g));
    QLX_TRY(in.ReadF32(&c.b));
    QLX_TRY(checkFinite({c.r, c.g, c.b}));
    QLX_TRY(mesh.SetColor(i, c));
  }
  for (uint32_t layer = 0; layer < layers; ++layer) {
    for (uint32_t i = 0; i < texCoords; ++i) {
      QLXTexCoord2 t;
      QLX_TRY(in.ReadF32(&t.u));
      QLX_TRY(in.ReadF32(&t.v));
      QLX_TRY(checkFinite({t.u, t.v}));
      if (layer < kept) QLX_TRY(mesh.SetTexCoord(i, layer, t));
    }
  }
  uint8_t build = 0;
  QLX_TRY(in.ReadU8(&build));
  if (!build) return qlx::kOk;
  // A mesh saved built names only what it holds; one whose faces name more would build nothing and show nothing.
  for (uint32_t f = 0; f < faces; ++f) {
    QLX_TRY(mesh.GetFace(f, &face));
    for (uint32_t k = 0; k < 3; ++k) {
      bool inside = face.position(k) < positions && face.normal(k) < normals && (!colors || face.color(0, k) < colors);
      for (uint32_t layer = 0; layer < kept; ++layer) inside = inside && face.texCoord(layer, k) < texCoords;
      if (!inside) return qlx::kBadGeometry;
    }
  }
  return mesh.Build();
}

QLXRESULT qlxWriteMeshBody(CQLXBitStream& out, CQLXMeshGenerator& mesh) {
  const QLXAuthorMeshDesc& desc = *mesh.GetMeshDesc();
  const uint32_t layers = desc.numTexLayers;
  const uint32_t colors = desc.numColorSets ? desc.numColors[0] : 0;
  uint32_t texCoords = 0;
  for (uint32_t layer = 0; layer < layers; ++layer) texCoords = std::max(texCoords, desc.numTexCoords[layer]);
  for (const uint32_t count : {desc.numFaces, desc.numPositions, desc.numNormals, colors, texCoords}) {
    QLX_TRY(out.WriteU32(count));
  }
  QLX_TRY(out.WriteU8(uint8_t(layers)));
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  // Each part of the faces in turn, face by face; a face the mesh cannot give is written as zeros.
  const auto eachFace = [&](auto write) -> QLXRESULT {
    for (uint32_t f = 0; f < desc.numFaces; ++f) QLX_TRY(write(qlxSucceeded(mesh.GetFace(f, &face))));
    return qlx::kOk;
  };
  const auto corners = [&](auto corner) {
    return [&, corner](bool have) -> QLXRESULT {
      for (uint32_t k = 0; k < 3; ++k) QLX_TRY(out.WriteU32(have ? corner(k) : 0));
      return qlx::kOk;
    };
  };
  QLX_TRY(eachFace(corners([&](uint32_t k) { return face.position(k); })));
  QLX_TRY(eachFace(corners([&](uint32_t k) { return face.normal(k); })));
  if (colors) QLX_TRY(eachFace(corners([&](uint32_t k) { return face.color(0, k); })));
  QLX_TRY(eachFace([&](bool have) -> QLXRESULT {
    for (uint32_t layer = 0; layer < layers; ++layer) {
      for (uint32_t k = 0; k < 3; ++k) QLX_TRY(out.WriteU32(have ? face.texCoord(layer, k) : 0));
    }
    return qlx::kOk;
  }));
  QLX_TRY(eachFace([&](bool have) { return out.WriteU32(have ? face.material() : 0); }));
  for (uint32_t i = 0; i < desc.numPositions; ++i) {
    const QLXVector3* p = mesh.GetPosition(i);
    QLX_TRY(writeVector(out, p ? *p : QLXVector3{}));
  }
  for (uint32_t i = 0; i < desc.numNormals; ++i) {
    const QLXVector3* n = mesh.GetNormal(i);
    QLX_TRY(writeVector(out, n ? *n : QLXVector3{}));
  }
  for (uint32_t i = 0; i < colors; ++i) {
    const QLXColor4* c = mesh.GetColor(i);
    const QLXColor4 colour = c ? *c : QLXColor4{};
    for (const float channel : {colour.r, colour.g, colour.b}) QLX_TRY(out.WriteF32(channel));
  }
  for (uint32_t layer = 0; layer < layers; ++layer) {
    for (uint32_t i = 0; i < texCoords; ++i) {
      const QLXTexCoord2* t = mesh.GetTexCoord(i, layer);
      QLX_TRY(out.WriteF32(t ? t->u : 0));
      QLX_TRY(out.WriteF32(t ? t->v : 0));
    }
  }
  // A mesh changed since its build into one that names what it lacks comes back unbuilt, as it would build now.
  return out.WriteU8(mesh.built() && mesh.FacesValid() ? 1 : 0);
}

QLXRESULT qlxReadParticleBody(CQLXBitStream& in, QLXParticleGenerator& p, bool extended) {
  QLX_TRY(readVec(in, [&](const QLXVector3& v) { return p.SetEmitterPoint(v); }));
  QLX_TRY(readF32(in, [&](float v) { return p.SetGravityStrength(v); }));
  QLX_TRY(readVec(in, [&](const QLXVector3& v) { return p.SetGravityDirection(v); }));
  QLX_TRY(readF32(in, [&](float v) { return p.SetLifetime(v); }));
  QLX_TRY(readF32(in, [&](float v) { return p.SetAngle(v); }));
  QLX_TRY(readVec(in, [&](const QLXVector3& v) { return p.SetDirection(v); }));
  QLX_TRY(readF32(in, [&](float v) { return p.SetMinSpeed(v); }));
  QLX_TRY(readF32(in, [&](float v) { return p.SetMaxSpeed(v); }));
  QLX_TRY(readU32(in, [&](uint32_t v) { return p.SetEmissionMode(v); }));
  uint32_t regionKind = 0;
  QLX_TRY(readU32(in, [&](uint32_t v) {
    regionKind = v;
    return p.SetRegionMode(v);
  }));
  QLX_TRY(readF32(in, [&](float v) { return p.SetWindStrength(v); }));
  QLX_TRY(readF32(in, [&](float v) { return p.SetDrag(v); }));
  QLX_TRY(readVec(in, [&](const QLXVector3& v) { return p.SetWindDirection(v); }));
  QLX_TRY(readU8(in, [&](uint8_t v) { return p.SetLoop(v); }));
  QLX_TRY(readF32(in, [&](float v) {
    QLX_TRY(checkAmount(v));
    return p.SetPathStrength(v);
  }));
  uint32_t pathCount = 0;
  QLX_TRY(in.ReadU32(&pathCount));
  if (pathCount > kMaxRecords) return qlx::kOutOfMemory;
  if (!holds(in, uint64_t(pathCount) * 12)) return qlx::kBadGeometry;
  std::vector<QLXVector3> path(pathCount);
  for (QLXVector3& point : path) QLX_TRY(readVector(in, &point));
  if (pathCount) QLX_TRY(p.SetPath(pathCount, path.data()));
  std::array<QLXVector3, 4> region{};
  const uint32_t points = regionPoints(regionKind);
  for (uint32_t i = 0; i < points; ++i) QLX_TRY(readVector(in, &region[i]));
  QLX_TRY(p.SetRegion(points, region.data()));
  QLX_TRY(readF32(in, [&](float v) {
    QLX_TRY(checkAmount(v));
    return p.SetSizeStart(v);
  }));
  QLX_TRY(readF32(in, [&](float v) {
    QLX_TRY(checkAmount(v));
    return p.SetSizeEnd(v);
  }));
  for (const bool start : {true, false}) {
    std::array<float, 4> colour{};
    for (float& channel : colour) {
      QLX_TRY(in.ReadF32(&channel));
      // A channel or a blend that is no number is refused, as a script cannot give one; one past 0 to 1 is kept.
      if (!std::isfinite(channel)) return qlx::kOutOfRange;
    }
    QLX_TRY(start ? p.SetColorStart(colour) : p.SetColorEnd(colour));
  }
  QLX_TRY(readU32(in, [&](uint32_t v) { return p.SetTweenMode(v); }));
  QLX_TRY(readU32(in, [&](uint32_t v) { return p.SetAuxValue(v); }));
  QLX_TRY(readU32(
      in, [&](uint32_t v) { return v > particle::kMaxLoadedParticles ? qlx::kBadGeometry : p.SetNumParticles(v); }));
  QLX_TRY(readU32(in, [&](uint32_t v) { return p.SetTexture(int32_t(v)); }));
  if (!extended) return qlx::kOk;
  QLX_TRY(readU8(in, [&](uint8_t v) { return p.SetFaceCamera(v); }));
  QLX_TRY(readU8(in, [&](uint8_t v) { return p.SetUseUpVector(v); }));
  QLX_TRY(readVec(in, [&](const QLXVector3& v) { return p.SetUpVector(v); }));
  return readU8(in, [&](uint8_t v) { return p.SetPaused(v); });
}

QLXRESULT qlxWriteParticleBody(CQLXBitStream& out, QLXParticleGenerator& p) {
  QLX_TRY(writeVector(out, p.GetEmitterPoint()));
  QLX_TRY(out.WriteF32(p.GetGravityStrength()));
  QLX_TRY(writeVector(out, p.GetGravityDirection()));
  QLX_TRY(out.WriteF32(p.GetLifetime()));
  QLX_TRY(out.WriteF32(p.GetAngle()));
  QLX_TRY(writeVector(out, p.GetDirection()));
  QLX_TRY(out.WriteF32(p.GetMinSpeed()));
  QLX_TRY(out.WriteF32(p.GetMaxSpeed()));
  QLX_TRY(out.WriteU32(p.GetEmissionMode()));
  const uint32_t regionKind = p.GetRegionMode();
  QLX_TRY(out.WriteU32(regionKind));
  QLX_TRY(out.WriteF32(p.GetWindStrength()));
  QLX_TRY(out.WriteF32(p.GetDrag()));
  QLX_TRY(writeVector(out, p.GetWindDirection()));
  QLX_TRY(out.WriteU8(uint8_t(p.GetLoop())));
  QLX_TRY(out.WriteF32(p.GetPathStrength()));
  uint32_t pathCount = 0;
  QLX_TRY(p.GetPath(&pathCount, nullptr));
  std::vector<QLXVector3> path(pathCount);
  QLX_TRY(p.GetPath(&pathCount, path.data()));
  QLX_TRY(out.WriteU32(pathCount));
  for (const QLXVector3& point : path) QLX_TRY(writeVector(out, point));
  // A region the generator was never given stands at the emission point.
  const uint32_t points = regionPoints(regionKind);
  std::array<QLXVector3, 4> region;
  region.fill(p.GetEmitterPoint());
  p.GetRegion(points, region.data());
  for (uint32_t i = 0; i < points; ++i) QLX_TRY(writeVector(out, region[i]));
  QLX_TRY(out.WriteF32(p.GetSizeStart()));
  QLX_TRY(out.WriteF32(p.GetSizeEnd()));
  for (const std::array<float, 4>& colour : {p.GetColorStart(), p.GetColorEnd()}) {
    for (const float channel : colour) QLX_TRY(out.WriteF32(channel));
  }
  QLX_TRY(out.WriteU32(p.GetTweenMode()));
  QLX_TRY(out.WriteU32(p.GetAuxValue()));
  QLX_TRY(out.WriteU32(p.GetNumParticles()));
  QLX_TRY(out.WriteU32(uint32_t(p.GetTexture())));
  QLX_TRY(out.WriteU8(p.GetFaceCamera()));
  QLX_TRY(out.WriteU8(p.GetUseUpVector()));
  QLX_TRY(writeVector(out, p.GetUpVector()));
  return out.WriteU8(p.GetPaused());
}

QLXRESULT qlxReadGlyphBody(CQLXBitStream& in, CQLXModifier3DGlyphGen& text) {
  uint32_t switches = 0;
  QLX_TRY(in.ReadU32(&switches));
  text.SetTessellatorState(switches & kTessellator);
  text.SetTessellatorNormalGeneration(switches & kTessellatorNormals);
  text.SetExtruderState(switches & kExtruder);
  text.SetExtruderNormalGeneration(switches & kExtruderNormals);
  text.SetBevelState(switches & kBevel);
  text.SetCombinerState(switches & kCombiner);
  text.SetBackFaceShowing(switches & kBackFace);
  text.SetFrontFaceShowing(switches & kFrontFace);
  float depth = 0;
  uint32_t value = 0;
  // A depth that is no number is refused, as the script's setters of the depths refuse it.
  QLX_TRY(in.ReadF32(&depth));
  if (!std::isfinite(depth)) return qlx::kOutOfRange;
  text.SetTunnelDepth(depth);
  QLX_TRY(in.ReadU32(&value));
  text.SetTunnelSteps(value);
  QLX_TRY(in.ReadF32(&depth));
  if (!std::isfinite(depth)) return qlx::kOutOfRange;
  text.SetBevelDepth(depth);
  QLX_TRY(in.ReadU32(&value));
  text.SetBevelType(value);
  QLX_TRY(in.ReadU32(&value));
  text.SetFrontFaceDirection(value);
  QLX_TRY(in.ReadU32(&value));
  text.SetBackFaceDirection(value);
  QLX_TRY(in.ReadU32(&value));
  QLX_TRY(text.SetSmoothness(value));
  uint32_t count = 0;
  QLX_TRY(in.ReadU32(&count));
  // Every command takes at least its opcode: a count the block cannot hold is refused before the loop.
  if (!holds(in, uint64_t(count) * 4)) return qlx::kBadGeometry;
  // Every command counts as a point of the outline, and a curve as the points it is flattened into.
  uint64_t points = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t opcode = 0;
    QLX_TRY(in.ReadU32(&opcode));
    std::array<float, 6> f{};
    // An outline's point that is no number would fill the letter's whole box: such an outline is damaged.
    const auto operands = [&](int n) -> QLXRESULT {
      for (int k = 0; k < n; ++k) {
        QLX_TRY(in.ReadF32(&f[k]));
        if (!std::isfinite(f[k])) return qlx::kBadGeometry;
      }
      return qlx::kOk;
    };
    switch (opcode) {
      case kOpStartString: QLX_TRY(text.StartGlyphString()); break;
      case kOpStartGlyph: QLX_TRY(text.StartGlyph()); break;
      case kOpStartPath: QLX_TRY(text.StartPath()); break;
      case kOpMoveTo: {
        QLX_TRY(operands(2));
        uint32_t flag = 0;
        QLX_TRY(in.ReadU32(&flag));
        QLX_TRY(text.MoveTo(f[0], f[1], flag != 0));
        break;
      }
      case kOpLineTo:
        QLX_TRY(operands(2));
        QLX_TRY(text.LineTo(f[0], f[1]));
        break;
      case kOpCurveTo: {
        QLX_TRY(operands(6));
        QLXCurve curve;
        curve.control1X = f[0], curve.control1Y = f[1], curve.control2X = f[2], curve.control2Y = f[3];
        curve.endX = f[4], curve.endY = f[5];
        QLX_TRY(text.CurveTo(curve));
        points += text.GetSmoothness() - 1;
        break;
      }
      case kOpEndPath: QLX_TRY(text.EndPath()); break;
      case kOpEndGlyph: {
        QLX_TRY(operands(2));
        // A letter end with no letter open, which files saved after an unfinished outline hold before the text's first
        // letter, ends nothing; the letters after it are read as they were drawn.
        const QLXRESULT ended = text.EndGlyph(f[0], f[1]);
        if (qlxFailed(ended) && ended != qlx::kNotInitialised) return ended;
        break;
      }
      case kOpEndString: QLX_TRY(text.EndGlyphString()); break;
      default: return qlx::kFailed;
    }
    ++points;
  }
  if (in.PastEnd()) return qlx::kBadGeometry;
  const uint64_t bands = text.GetBevelState() ? kBevelledBands : 1;
  return points * (kCapVerticesPerPoint + kWallVerticesPerBand * bands) <= kMaxLoadedVertices ? qlx::kOk
                                                                                              : qlx::kBadGeometry;
}

QLXRESULT qlxWriteGlyphBody(CQLXBitStream& out, CQLXModifier3DGlyphGen& text) {
  uint32_t switches = 0;
  for (const auto& [on, bit] : {std::pair{text.GetTessellatorState(), kTessellator},
                                {text.GetTessellatorNormalGeneration(), kTessellatorNormals},
                                {text.GetExtruderState(), kExtruder},
                                {text.GetExtruderNormalGeneration(), kExtruderNormals},
                                {text.GetBevelState(), kBevel},
                                {text.GetCombinerState(), kCombiner},
                                {text.GetBackFaceShowing(), kBackFace},
                                {text.GetFrontFaceShowing(), kFrontFace}}) {
    if (on) switches |= bit;
  }
  QLX_TRY(out.WriteU32(switches));
  QLX_TRY(out.WriteF32(text.GetTunnelDepth()));
  QLX_TRY(out.WriteU32(text.GetTunnelSteps()));
  QLX_TRY(out.WriteF32(text.GetBevelDepth()));
  QLX_TRY(out.WriteU32(text.GetBevelType()));
  QLX_TRY(out.WriteU32(text.GetFrontFaceDirection()));
  QLX_TRY(out.WriteU32(text.GetBackFaceDirection()));
  QLX_TRY(out.WriteU32(text.GetSmoothness()));
  Ref<CQLXGlyphCommandList> list;
  text.GetCommandList(&list);
  const size_t count = list ? list->commands.size() : 0;
  QLX_TRY(out.WriteU32(uint32_t(count)));
  for (size_t i = 0; i < count; ++i) {
    const QLX3DGlyphCommands* command = list->commands[i].get();
    uint32_t type = 0;
    command->GetType(&type);
    QLX_TRY(out.WriteU32(type));
    double x = 0, y = 0;
    bool flag = false;
    if (type == kOpMoveTo) {
      if (const auto* move = dynamic_cast<const CQLXGlyphMoveToBlock*>(command)) move->GetData(&x, &y, &flag);
      QLX_TRY(out.WriteF32(float(x)));
      QLX_TRY(out.WriteF32(float(y)));
      QLX_TRY(out.WriteU32(flag ? 1 : 0));
    } else if (type == kOpLineTo || type == kOpEndGlyph) {
      if (const auto* line = dynamic_cast<const CQLXGlyphLineToBlock*>(command)) line->GetData(&x, &y);
      QLX_TRY(out.WriteF32(float(x)));
      QLX_TRY(out.WriteF32(float(y)));
    } else if (type == kOpCurveTo) {
      QLXCurve curve;
      if (const auto* block = dynamic_cast<const CQLXGlyphCurveToBlock*>(command)) block->GetData(&curve);
      for (const double v :
           {curve.control1X, curve.control1Y, curve.control2X, curve.control2Y, curve.endX, curve.endY}) {
        QLX_TRY(out.WriteF32(float(v)));
      }
    }
  }
  return qlx::kOk;
}

QLXRESULT qlxReadPhysicsMeshBody(CQLXBitStream& in, CQLXPhysicsMesh& mesh) {
  uint32_t count = 0;
  QLX_TRY(in.ReadU32(&count));
  if (count > kMaxRecords) return qlx::kOutOfMemory;
  if (!holds(in, uint64_t(count) * 12)) return qlx::kBadGeometry;
  std::vector<QLXPhysicsMeshDesc> descs(count);
  uint64_t bytes = 0;
  for (QLXPhysicsMeshDesc& d : descs) {
    uint32_t normals = 0;
    QLX_TRY(in.ReadU32(&d.vertexCount));
    QLX_TRY(in.ReadU32(&normals));
    QLX_TRY(in.ReadU32(&d.faceCount));
    // Normals belong to vertices one to one; faces index vertices in 16 bits.
    if ((normals != 0 && normals != d.vertexCount) || d.vertexCount > kNoIndex16) return qlx::kBadGeometry;
    d.hasNormals = normals != 0;
    bytes += 12 * (uint64_t(d.vertexCount) + normals + d.faceCount);
  }
  if (!holds(in, bytes)) return qlx::kBadGeometry;
  QLX_TRY(mesh.Allocate(count, descs.data()));
  std::vector<float> positions, normals;
  std::vector<uint16_t> indices;
  for (uint32_t m = 0; m < count; ++m) {
    const QLXPhysicsMeshDesc& d = descs[m];
    positions.resize(size_t(d.vertexCount) * 3);
    normals.resize(d.hasNormals ? positions.size() : 0);
    for (float& v : positions) QLX_TRY(in.ReadF32(&v));
    for (float& v : normals) QLX_TRY(in.ReadF32(&v));
    QLX_TRY(mesh.SetPositionsAndNormals(m, positions.data(), d.hasNormals ? normals.data() : nullptr));
    indices.resize(size_t(d.faceCount) * 3);
    for (uint16_t& index : indices) {
      uint32_t value = 0;
      QLX_TRY(in.ReadU32(&value));
      if (value >= d.vertexCount) return qlx::kBadGeometry;
      index = uint16_t(value);
    }
    if (d.faceCount) QLX_TRY(mesh.SetFaces(m, indices.data()));
  }
  uint8_t flag = 0;
  QLX_TRY(in.ReadU8(&flag));
  mesh.SetMeshValue(flag);
  return qlx::kOk;
}

QLXRESULT qlxWritePhysicsMeshBody(CQLXBitStream& out, CQLXPhysicsMesh& mesh) {
  uint32_t count = 0;
  QLX_TRY(mesh.GetMeshCount(&count));
  std::vector<QLXPhysicsMeshDesc> descs(count);
  for (uint32_t m = 0; m < count; ++m) QLX_TRY(mesh.GetMeshDesc(m, &descs[m]));
  QLX_TRY(out.WriteU32(count));
  for (const QLXPhysicsMeshDesc& d : descs) {
    QLX_TRY(out.WriteU32(d.vertexCount));
    QLX_TRY(out.WriteU32(d.hasNormals ? d.vertexCount : 0));
    QLX_TRY(out.WriteU32(d.faceCount));
  }
  std::vector<float> values;
  std::vector<uint32_t> indices;
  for (uint32_t m = 0; m < count; ++m) {
    const QLXPhysicsMeshDesc& d = descs[m];
    values.assign(size_t(d.vertexCount) * 3, 0.0f);
    QLX_TRY(mesh.GetPositions(m, values.data()));
    for (const float v : values) QLX_TRY(out.WriteF32(v));
    if (d.hasNormals) {
      QLX_TRY(mesh.GetNormals(m, values.data()));
      for (const float v : values) QLX_TRY(out.WriteF32(v));
    }
    indices.assign(size_t(d.faceCount) * 3, 0);
    if (d.faceCount) QLX_TRY(mesh.GetFaces(m, indices.data()));
    for (const uint32_t index : indices) QLX_TRY(out.WriteU32(index));
  }
  return out.WriteU8(uint8_t(mesh.GetMeshValue()));
}

}  // namespace ruvi
