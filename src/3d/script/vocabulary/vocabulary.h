// What the names of the 3D vocabulary are as script symbols, and back: every wrapper maps the symbol of a property
// or method to the small index of its kind's table and switches on that.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/symbol.h"

namespace ruvi {

// The kinds of 3D script values, by their number in the kinds table.
enum class Kind3d : uint8_t {
  Model = 0,
  Transform = 1,
  Vector = 2,
  Rect = 3,
  Point = 4,
  Light = 5,
  Camera = 6,
  Group = 7,
  Motion = 8,
  Texture = 9,
  Material = 10,
  CastMember = 11,
  ModelResource = 12,
  Mesh = 13,
  Sphere = 14,
  Box = 15,
  Cylinder = 16,
  Plane = 17,
  Extruder = 18,
  Particle = 19,
  LodParameters = 20,
  CollisionParameters = 21,
  BonesPlayer = 22,
  UvModifier = 23,
  InkerLines = 24,
  Collision = 25,
  AnimationPalette = 26,
  Subdivision = 27,
  MeshDeform = 28,
  Standard = 29,
  Shader = 30,
  Painter = 31,
  Inker = 32,
  Engraver = 33,
  NewsPrint = 34,
  NormalMap = 35,
  PostEffect = 36,
  KnownRenderer = 37,
  Renderer = 38,
  RendererHardware = 39,
  TextureRenderFormat = 40,
  Event = 41,
  Lod = 42,
  ColorBuffer = 43,
  DepthBuffer = 44,
  AccumBuffer = 45,
  StencilBuffer = 46,
  Fog = 47,
  Overlay = 48,
  Backdrop = 49,
  TargetFramerate = 50,
  UseTargetFramerate = 51,
  Task = 52,
  Emitter = 53,
  ColorRange = 54,
  SizeRange = 55,
  BlendRange = 56,
  KnownModifier = 57,
  KnownPrimitive = 58,
  CollisionData = 59,
  AntiAliasingMode = 60,
  HardwareAntiAliasingMode = 61,
  PhysicsMesh = 62,
};
inline constexpr int kKind3dCount = 63;

// What the lookups answer for a name that is not there.
inline constexpr int32_t kNoSuchName = 9999;
inline constexpr int32_t kNoSuchEvent = 14;
inline constexpr int32_t kNoSuchKind = 64;
inline constexpr int32_t kNoSuchConstant = 146;

// Constants by their number in the constants table, for those that code picks by name.
namespace constant3d {
inline constexpr int32_t kAmbient = 0, kDirectional = 1, kPoint = 2, kSpot = 3;
inline constexpr int32_t kAnimationStarted = 6, kAnimationEnded = 7;
inline constexpr int32_t kSelf = 26, kParent = 27, kWorld = 28;
inline constexpr int32_t kDefaultOrientation = 65, kNegZForwardYUp = 66, kZForwardYUp = 67, kPreRelease = 68;
inline constexpr int32_t kSimple = 104, kDetailed = 105, kMaxNumberOfModels = 106, kLevelOfDetail = 107;
inline constexpr int32_t kModelList = 108, kMaxDistance = 109;
inline constexpr int32_t kRed = 116, kGreen = 117, kBlue = 118;
inline constexpr int32_t kSaveOriginal = 119, kSaveMarked = 120, kSaveScene = 121, kSavePalettes = 122, kSaveAll = 123;
inline constexpr int32_t kPreserveWorld = 124, kPreserveParent = 125;
inline constexpr int32_t kX = 126, kY = 127, kZ = 128, kLength = 129, kMagnitude = 130;
}  // namespace constant3d

// Events in the order of the event table.
enum class Event3d : int32_t {
  CollideAny,
  CollideWith,
  AnimationStarted,
  AnimationEnded,
  TimeFrame,
  TimeMS,
  MouseDown,
  MouseUp,
  RightMouseDown,
  RightMouseUp,
  MousePick,
  KeyDown,
  KeyUp,
  Custom = kNoSuchEvent,
};

int32_t LookupPropertyIndex(Kind3d kind, Symbol name);
int32_t LookupMethodIndex(Kind3d kind, Symbol name);
// Symbol 0 for an index outside the kind's table.
Symbol PropertySymbol(Kind3d kind, int32_t index);
Symbol MethodSymbol(Kind3d kind, int32_t index);
int32_t PropertyCount(Kind3d kind);
Event3d LookupEvent(Symbol name);
int32_t LookupKind(Symbol name);
int32_t LookupConstant(Symbol name);
// The symbol of a constant, and of a kind (its ilk); symbol 0 outside the tables.
Symbol ConstantSymbol(int32_t index);
Symbol KindSymbol(Kind3d kind);

// The kind's property names in index order, after the kind's own name when `withHeader` is set.
std::vector<Symbol> ListPropertyNames(Kind3d kind, bool withHeader);

}  // namespace ruvi
