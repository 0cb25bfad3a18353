// How the vertices of a render mesh are laid out. The layout word says which of the fixed elements a vertex has
// (position, normal, diffuse and specular colours, texture layers), in that order; a declaration lists named elements
// instead, each with a type, a meaning and a usage index, for layouts that the word cannot describe (tangents and
// binormals). A layout without a declaration is the fixed layout of its word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruvi {

// Bit 0 positions, bit 1 normals, bit 2 diffuse colours, bit 3 specular colours, bits 4-7 the number of texture
// layers. Only the low byte means anything.
using QLXVertexAttributes = uint32_t;

namespace vertex {
inline constexpr QLXVertexAttributes kPositions = 0x01;
inline constexpr QLXVertexAttributes kNormals = 0x02;
inline constexpr QLXVertexAttributes kDiffuse = 0x04;
inline constexpr QLXVertexAttributes kSpecular = 0x08;
inline constexpr uint32_t kLayerShift = 4;
inline constexpr uint32_t kMaxLayers = 15;

inline constexpr uint32_t kPositionSize = 12;
inline constexpr uint32_t kNormalSize = 12;
inline constexpr uint32_t kColorSize = 4;
inline constexpr uint32_t kTexCoordSize = 8;

constexpr uint32_t layerCount(QLXVertexAttributes flags) { return (flags >> kLayerShift) & kMaxLayers; }
constexpr QLXVertexAttributes withLayers(QLXVertexAttributes flags, uint32_t layers) {
  return (flags & ~(kMaxLayers << kLayerShift)) | ((layers & kMaxLayers) << kLayerShift);
}
constexpr uint32_t fixedVertexSize(QLXVertexAttributes flags) {
  return (flags & kPositions ? kPositionSize : 0) + (flags & kNormals ? kNormalSize : 0) +
         (flags & kDiffuse ? kColorSize : 0) + (flags & kSpecular ? kColorSize : 0) + kTexCoordSize * layerCount(flags);
}
}  // namespace vertex

// The type of a declared element; the geometry code makes only kFloat2, kFloat3 and kColor.
enum EQLXVertexEleDataType : uint32_t {
  kEleFloat1 = 0,
  kEleFloat2 = 1,
  kEleFloat3 = 2,
  kEleFloat4 = 3,
  kEleColor = 4,
  kEleFourBytesA = 5,
  kEleFourBytesB = 6,
  kEleEightBytes = 7,
};

// What a declared element means. Texture coordinates use the usage index as their layer; colours use 0 for the
// diffuse and 1 for the specular colour.
enum EQLXVertexEleSemantic : uint32_t {
  kSemPosition = 0,
  kSemNormal = 3,
  kSemTexCoord = 5,
  kSemTangent = 6,
  kSemBinormal = 7,
  kSemColor = 10,
};

namespace QLXVertexEleDataType {
// The size in bytes of an element of the type; 0 for a type outside the table.
uint32_t GetSizeOf(uint32_t dataType);
}  // namespace QLXVertexEleDataType

struct QLXVertexElementDecl;
// A declaration: its elements in order. Empty stands for no declaration.
using QLXVertexDecl = std::vector<QLXVertexElementDecl>;

struct QLXVertexElementDecl {
  static constexpr size_t kMaxName = 256;

  uint32_t dataType = kEleFloat1;
  uint32_t semantic = kSemPosition;
  uint8_t index = 0;  // the element's position in its declaration (its input slot)
  std::string name;   // for example "gl_Vertex"
  uint8_t usage = 0;

  static QLXVertexElementDecl Create(uint32_t dataType, uint8_t index, const char* name, uint32_t semantic,
                                     uint8_t usage);

  uint32_t size() const { return QLXVertexEleDataType::GetSizeOf(dataType); }

  // Same length, and the same index, type, meaning and usage at every position; names are not compared.
  static bool Compare(const QLXVertexDecl& a, const QLXVertexDecl& b);
  // The elements of `a`, in its order, for which `b` has an element of the same meaning and usage that is no larger.
  static QLXVertexDecl GetInterSection(const QLXVertexDecl& a, const QLXVertexDecl& b);
  // Makes a declaration hold exactly `count` texture layers, dropping the later ones or appending new ones at the
  // end. An empty declaration stays empty.
  static void SetNumTextureLayers(QLXVertexDecl& declaration, uint32_t count);
  // Appends a tangent and a binormal where they are missing. False, changing nothing, for an empty declaration or
  // one whose indices are not 0, 1, 2 ... in order.
  static bool AddTangentAndBinormal(QLXVertexDecl& declaration);
};

// A vertex layout: the layout word and, when it has one, the declaration. The word still says which fixed
// elements are present when there is a declaration.
struct QLXVertexAttributesEx {
  static constexpr uint32_t kNoOffset = 0xFFFFFFFF;

  QLXVertexAttributes flags = 0;
  QLXVertexDecl declaration;

  bool HasDeclaration() const { return !declaration.empty(); }
  // The first element of that meaning and usage, or null.
  const QLXVertexElementDecl* Find(uint32_t semantic, uint32_t usage) const;
  // The sum of the sizes of the elements before the first one of that meaning and usage; kNoOffset when none.
  uint32_t GetOffset(uint32_t semantic, uint32_t usage) const;
  // The sum of all element sizes, or the fixed size of the word.
  uint32_t GetTotalVertexSize() const;
  // The vertex size as a mesh counts it: the elements from the head for as long as their indices run 0, 1, 2 ...
  uint32_t GetVertexSize() const;
  // Makes the declaration from the word first when there is none.
  bool AddTangentAndBinormal();

  // The declaration that describes the fixed layout of a word.
  static QLXVertexDecl ConvertToVertexDecl(QLXVertexAttributes flags);
};

}  // namespace ruvi
