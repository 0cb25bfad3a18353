// The block types of a world file. Every block is framed as {type, payload size, payload, zero padding to 4
// bytes}; the type says which loader takes it.
#pragma once

#include <cstdint>

namespace ruvi::block {

inline constexpr uint32_t kFileHeader = 0x00584649;  // stored as the bytes 49 46 58 00
inline constexpr uint32_t kPriorityMarker = 0xFFFFFF01;
inline constexpr uint32_t kTextEncoding = 0xFFFFFF02;

inline constexpr uint32_t kMaterial = 0xFFFFFF10;
inline constexpr uint32_t kMaterialSecond = 0xFFFFFF11;
inline constexpr uint32_t kTextureDeclaration = 0xFFFFFF20;
inline constexpr uint32_t kTextureImage = 0xFFFFFF21;
inline constexpr uint32_t kTextureOptions = 0xFFFFFF22;
inline constexpr uint32_t kFirstShader = 0xFFFFFF30;
inline constexpr uint32_t kLitTextureFirst = 0xFFFFFF30;  // one layer, flags and intensity only
inline constexpr uint32_t kInkerFirst = 0xFFFFFF31;       // without the silhouettes bit
inline constexpr uint32_t kPainter = 0xFFFFFF32;
inline constexpr uint32_t kEngraver = 0xFFFFFF33;
inline constexpr uint32_t kNewsprint = 0xFFFFFF34;
inline constexpr uint32_t kParticleShader = 0xFFFFFF35;
inline constexpr uint32_t kLitTextureSecond = 0xFFFFFF36;  // layers without the second repeat flag
inline constexpr uint32_t kInker = 0xFFFFFF37;
inline constexpr uint32_t kLitTexture = 0xFFFFFF38;
inline constexpr uint32_t kLastShader = 0xFFFFFF38;
inline constexpr uint32_t kFirstGeometry = 0xFFFFFF44;
inline constexpr uint32_t kSyncTablesFirst = 0xFFFFFF44;  // read with the smaller count limit
inline constexpr uint32_t kModelDeclaration = 0xFFFFFF45;
inline constexpr uint32_t kResolutionStreamFirst = 0xFFFFFF46;  // read with the smaller count limit
inline constexpr uint32_t kSyncTables = 0xFFFFFF47;
inline constexpr uint32_t kNeighborLinks = 0xFFFFFF48;
inline constexpr uint32_t kResolutionStream = 0xFFFFFF49;
inline constexpr uint32_t kBones = 0xFFFFFF4B;
inline constexpr uint32_t kNeighborLinksFirst = 0xFFFFFF4D;  // read with the smaller count limit
inline constexpr uint32_t kLastGeometry = 0xFFFFFF4D;
inline constexpr uint32_t kTexCoords = 0xFFFFFF4C;
inline constexpr uint32_t kTexCoordsSecond = 0xFFFFFF4E;
inline constexpr uint32_t kLightResource = 0xFFFFFF50;
inline constexpr uint32_t kMotion = 0xFFFFFF65;
inline constexpr uint32_t kMotionMixer = 0xFFFFFF67;
inline constexpr uint32_t kFirstNode = 0xFFFFFF70;
inline constexpr uint32_t kLastNode = 0xFFFFFF78;
inline constexpr uint32_t kFirstGenerator = 0xFFFFFF80;
inline constexpr uint32_t kMeshGenerator = 0xFFFFFF80;
inline constexpr uint32_t kPlaneGenerator = 0xFFFFFF81;
inline constexpr uint32_t kBoxGenerator = 0xFFFFFF82;
inline constexpr uint32_t kSphereGenerator = 0xFFFFFF83;
inline constexpr uint32_t kCylinderFirst = 0xFFFFFF84;  // without the resolution
inline constexpr uint32_t kParticleFirst = 0xFFFFFF85;  // without the facing, up vector and pause switches
inline constexpr uint32_t kGlyphGenerator = 0xFFFFFF86;
inline constexpr uint32_t kParticleGenerator = 0xFFFFFF87;
inline constexpr uint32_t kCylinderGenerator = 0xFFFFFF88;
inline constexpr uint32_t kPhysicsMesh = 0xFFFFFF89;
inline constexpr uint32_t kLastGenerator = 0xFFFFFF89;
inline constexpr uint32_t kFirstModifierParam = 0xFFFFFF92;
inline constexpr uint32_t kPlayerParamFirst = 0xFFFFFF92;  // entries only
inline constexpr uint32_t kLevelOfDetailParam = 0xFFFFFF94;
inline constexpr uint32_t kCollisionParam = 0xFFFFFF95;
inline constexpr uint32_t kPlayerParamSecond = 0xFFFFFF96;  // without the blend factor
inline constexpr uint32_t kPlayerParam = 0xFFFFFF97;
inline constexpr uint32_t kLastModifierParam = 0xFFFFFF97;
// The ends and offsets of a player's queued motions, which the player's block has no field for: it follows that
// block, and readers that do not know it skip it, as they skip every type they do not know.
inline constexpr uint32_t kPlayListTimes = 0xFFFFFF98;
inline constexpr uint32_t kFirstModifier = 0xFFFFFFA0;
inline constexpr uint32_t kUVModifier = 0xFFFFFFA0;
inline constexpr uint32_t kSubdivModifier = 0xFFFFFFA1;
inline constexpr uint32_t kInkerModifierFirst = 0xFFFFFFA3;  // without the kind
inline constexpr uint32_t kPhysicsModifier = 0xFFFFFFA4;
inline constexpr uint32_t kDeformModifier = 0xFFFFFFA5;
inline constexpr uint32_t kInkerModifier = 0xFFFFFFA6;
inline constexpr uint32_t kLastModifier = 0xFFFFFFA6;

// The header's fields: a payload of the format version and the whole file's length.
inline constexpr uint32_t kFormatVersion = 17;
inline constexpr uint32_t kOldestFormatVersion = 13;
inline constexpr uint32_t kHeaderBytes = 16;
inline constexpr uint32_t kFileLengthOffset = 12;
inline constexpr uint32_t kFrameBytes = 8;

}  // namespace ruvi::block
