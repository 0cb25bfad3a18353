// The bodies of the generator blocks that carry more than a few settings: explicit meshes, particle emitters,
// extruded text as its outline commands, and collision meshes. Each reader hands every value to its setter as it
// is read and stops at the first refusal; counts are checked against the bytes the block still holds before
// anything is sized by them. Each writer lays the same fields out from the generator's getters.
#pragma once

#include "3d/base/blocks/bit_stream.h"
#include "3d/base/result.h"

namespace ruvi {

class CQLXMeshGenerator;
class CQLXModifier3DGlyphGen;
class CQLXPhysicsMesh;
class QLXParticleGenerator;

// A generator from a file may make at most this many vertices; a block asking for more ends with kBadGeometry
// before anything is built.
inline constexpr uint64_t kMaxLoadedVertices = 1u << 20;

namespace particle {
// A world file may ask for at most this many particles; more ends the block with kBadGeometry.
inline constexpr uint32_t kMaxLoadedParticles = 1u << 20;
}  // namespace particle

QLXRESULT qlxReadMeshBody(CQLXBitStream& in, CQLXMeshGenerator& mesh);
QLXRESULT qlxWriteMeshBody(CQLXBitStream& out, CQLXMeshGenerator& mesh);

// `extended` reads the facing, up-vector and pause settings that the later layout adds.
QLXRESULT qlxReadParticleBody(CQLXBitStream& in, QLXParticleGenerator& particles, bool extended);
QLXRESULT qlxWriteParticleBody(CQLXBitStream& out, QLXParticleGenerator& particles);

QLXRESULT qlxReadGlyphBody(CQLXBitStream& in, CQLXModifier3DGlyphGen& text);
QLXRESULT qlxWriteGlyphBody(CQLXBitStream& out, CQLXModifier3DGlyphGen& text);

QLXRESULT qlxReadPhysicsMeshBody(CQLXBitStream& in, CQLXPhysicsMesh& mesh);
QLXRESULT qlxWritePhysicsMeshBody(CQLXBitStream& out, CQLXPhysicsMesh& mesh);

}  // namespace ruvi
