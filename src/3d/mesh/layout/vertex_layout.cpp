/*
 * Measures, compares and edits vertex declarations, and turns a layout word into the declaration
 * that says the same. Declared sizes and offsets are running sums of the element sizes from the
 * table in GetSizeOf, so elements count as packed in list order. A new element takes the
 * declaration's current length as its index, which continues a run of 0, 1, 2 ... where there was
 * one.
 */
#include "3d/mesh/layout/vertex_layout.h"

#include <algorithm>
#include <array>
#include <string>

namespace ruvi {

uint32_t QLXVertexEleDataType::GetSizeOf(uint32_t dataType) {
  static constexpr std::array<uint32_t, 8> kSizes = {4, 8, 12, 16, 4, 4, 4, 8};
  return dataType < kSizes.size() ? kSizes[dataType] : 0;
}

QLXVertexElementDecl QLXVertexElementDecl::Create(uint32_t dataType, uint8_t index, const char* name, uint32_t semantic,
                                                  uint8_t usage) {
  QLXVertexElementDecl element;
  element.dataType = dataType;
  element.semantic = semantic;
  element.index = index;
  // The copy ends at the terminator or after kMaxName characters; a null name leaves the element's
  // name empty.
  if (name) element.name.assign(name, std::find(name, name + kMaxName, '\0'));
  element.usage = usage;
  return element;
}

bool QLXVertexElementDecl::Compare(const QLXVertexDecl& a, const QLXVertexDecl& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.index == y.index && x.dataType == y.dataType && x.semantic == y.semantic && x.usage == y.usage;
  });
}

QLXVertexDecl QLXVertexElementDecl::GetInterSection(const QLXVertexDecl& a, const QLXVertexDecl& b) {
  QLXVertexDecl common;
  for (const QLXVertexElementDecl& element : a) {
    const auto match = std::find_if(b.begin(), b.end(), [&](const QLXVertexElementDecl& other) {
      return other.semantic == element.semantic && other.usage == element.usage;
    });
    // Just the first match in b counts. A 12-byte kEleFloat3 in a stays when b has 8 bytes for it
    // and goes when b has 16. What stays keeps its index from a, so the result's indices can have
    // gaps.
    if (match != b.end() && match->size() <= element.size()) common.push_back(element);
  }
  return common;
}

void QLXVertexElementDecl::SetNumTextureLayers(QLXVertexDecl& declaration, uint32_t count) {
  if (declaration.empty()) return;
  uint32_t seen = 0;
  // The dropped layers are counted in seen too, hence the min below: 4 layers and a count of 2
  // append nothing, while 1 layer and a count of 3 append layers 1 and 2.
  std::erase_if(declaration, [&](const QLXVertexElementDecl& element) {
    return element.semantic == kSemTexCoord && ++seen > count;
  });
  for (uint32_t layer = std::min(seen, count); layer < count; ++layer)
    declaration.push_back(Create(kEleFloat2, uint8_t(declaration.size()), "", kSemTexCoord, uint8_t(layer)));
}

bool QLXVertexElementDecl::AddTangentAndBinormal(QLXVertexDecl& declaration) {
  if (declaration.empty()) return false;
  auto has = [&](uint32_t semantic) {
    return std::any_of(declaration.begin(), declaration.end(),
                       [&](const QLXVertexElementDecl& e) { return e.semantic == semantic && e.usage == 0; });
  };
  const bool tangent = has(kSemTangent), binormal = has(kSemBinormal);
  if (tangent && binormal) return true;
  // Checked before anything is appended, so a refusal leaves the declaration as it was. With three
  // elements the tangent gets index 3 and the binormal 4.
  for (size_t i = 0; i < declaration.size(); ++i)
    if (declaration[i].index != i) return false;
  if (!tangent) declaration.push_back(Create(kEleFloat3, uint8_t(declaration.size()), "TANGENT", kSemTangent, 0));
  if (!binormal) declaration.push_back(Create(kEleFloat3, uint8_t(declaration.size()), "BINORMAL", kSemBinormal, 0));
  return true;
}

const QLXVertexElementDecl* QLXVertexAttributesEx::Find(uint32_t semantic, uint32_t usage) const {
  for (const QLXVertexElementDecl& element : declaration)
    if (element.semantic == semantic && element.usage == usage) return &element;
  return nullptr;
}

uint32_t QLXVertexAttributesEx::GetOffset(uint32_t semantic, uint32_t usage) const {
  uint32_t offset = 0;
  for (const QLXVertexElementDecl& element : declaration) {
    if (element.semantic == semantic && element.usage == usage) return offset;
    offset += element.size();
  }
  return kNoOffset;
}

uint32_t QLXVertexAttributesEx::GetTotalVertexSize() const {
  if (!HasDeclaration()) return vertex::fixedVertexSize(flags);
  uint32_t size = 0;
  for (const QLXVertexElementDecl& element : declaration) size += element.size();
  return size;
}

uint32_t QLXVertexAttributesEx::GetVertexSize() const {
  if (!HasDeclaration()) return vertex::fixedVertexSize(flags);
  uint32_t size = 0;
  // Stops at the first index out of step: sizes 12, 12 and 8 with indices 0, 1 and 0 give 24 here
  // and 32 in GetTotalVertexSize.
  for (size_t i = 0; i < declaration.size() && declaration[i].index == i; ++i) size += declaration[i].size();
  return size;
}

bool QLXVertexAttributesEx::AddTangentAndBinormal() {
  // A word with no elements converts to an empty declaration, and the call then returns false.
  if (!HasDeclaration()) declaration = ConvertToVertexDecl(flags);
  return QLXVertexElementDecl::AddTangentAndBinormal(declaration);
}

QLXVertexDecl QLXVertexAttributesEx::ConvertToVertexDecl(QLXVertexAttributes flags) {
  QLXVertexDecl declaration;
  auto add = [&](uint32_t type, const char* name, uint32_t semantic, uint32_t usage) {
    declaration.push_back(
        QLXVertexElementDecl::Create(type, uint8_t(declaration.size()), name, semantic, uint8_t(usage)));
  };
  // Order and sizes agree with fixedVertexSize: 0x13 gives a position, a normal and one texture
  // layer, 12 + 12 + 8 = 32 bytes either way.
  if (flags & vertex::kPositions) add(kEleFloat3, "gl_Vertex", kSemPosition, 0);
  if (flags & vertex::kNormals) add(kEleFloat3, "gl_Normal", kSemNormal, 0);
  if (flags & vertex::kDiffuse) add(kEleColor, "gl_Color", kSemColor, 0);
  if (flags & vertex::kSpecular) add(kEleColor, "gl_SecondaryColor", kSemColor, 1);
  for (uint32_t layer = 0; layer < vertex::layerCount(flags); ++layer)
    add(kEleFloat2, ("gl_MultiTexCoord" + std::to_string(layer)).c_str(), kSemTexCoord, layer);
  return declaration;
}

}  // namespace ruvi
