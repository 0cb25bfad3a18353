#include "3d/script/world/member_methods.h"

#include <algorithm>

#include "3d/base/marker.h"
#include "3d/geometry/authoring/mesh_generator.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/schedule/task.h"
#include "3d/scene/views/view.h"
#include "3d/script/engine/input_events.h"
#include "3d/script/resources/mesh_wrapper.h"
#include "3d/script/support/results.h"
#include "3d/script/world/texture_kinds.h"
#include "3d/script/world/world_files.h"
#include "interfaces/host/cast.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"

namespace ruvi {
namespace {

// The member's methods by their index in the member's method table.
enum Method : int32_t {
  kModel,
  kModelCount,
  kNewModel,
  kDeleteModel,
  kModelResource,
  kModelResourceCount,
  kNewModelResource,
  kNewPrimitive,
  kDeleteModelResource,
  kShader,
  kShaderCount,
  kNewShader,
  kNewShader2,
  kDeleteShader,
  kTexture,
  kTextureCount,
  kNewTexture,
  kDeleteTexture,
  kMotion,
  kMotionCount,
  kNewMotion,
  kDeleteMotion,
  kLight,
  kLightCount,
  kNewLight,
  kDeleteLight,
  kGroup,
  kGroupCount,
  kNewGroup,
  kDeleteGroup,
  kCamera,
  kCameraCount,
  kNewCamera,
  kDeleteCamera,
  kRegisterForEvent,
  kUnregisterAllEvents,
  kSendEvent,
  kNewMesh,
  kNewParticle,
  kModelsUnderRay,
  kLoadFile,
  kCloneModelFromCastmember,
  kCloneMotionFromCastmember,
  kResetWorld,
  kDbgPropList,
};

// Each family's lookup, count, creation and deletion, in the order of the method table.
struct FamilyMethods {
  Family3d family;
  int32_t lookup, count, create, remove;
};
constexpr FamilyMethods kFamilies[] = {
    {Family3d::Models, kModel, kModelCount, kNewModel, kDeleteModel},
    {Family3d::ModelResources, kModelResource, kModelResourceCount, -1, kDeleteModelResource},
    {Family3d::Shaders, kShader, kShaderCount, -1, kDeleteShader},
    {Family3d::Textures, kTexture, kTextureCount, kNewTexture, kDeleteTexture},
    {Family3d::Motions, kMotion, kMotionCount, kNewMotion, kDeleteMotion},
    {Family3d::Lights, kLight, kLightCount, kNewLight, kDeleteLight},
    {Family3d::Groups, kGroup, kGroupCount, kNewGroup, kDeleteGroup},
    {Family3d::Cameras, kCamera, kCameraCount, kNewCamera, kDeleteCamera},
};

// The member's properties that its world answers.
constexpr std::string_view kWorldProperties[] = {"FileSaveMode", "PrimitiveOrientation", "debugFlags", "state",
                                                 "duration",     "currentAnimations"};
enum WorldProperty { kFileSaveMode, kPrimitiveOrientation, kDebugFlags, kState, kDuration, kCurrentAnimations };
constexpr int32_t kFirstReadOnly = kState;

// A name, or a place from 1 made into an index from 0.
struct NameOrIndex {
  std::string_view name;
  int32_t index = -1;
};

ZunResult readNameOrIndex(const ScriptValue& value, NameOrIndex& out) {
  if (value.isString()) return out.name = value.text(), kOk;
  if (!value.isNumber()) return kErrIntegerExpected;
  const double place = value.number();
  if (place < 1 || place > INT32_MAX) return kErrOutOfRange;
  out.index = static_cast<int32_t>(place) - 1;
  return kOk;
}

size_t argumentCount(const ZunMmCallInfo& call) { return call.args.empty() ? 0 : call.args.size() - 1; }
const ScriptValue& argument(const ZunMmCallInfo& call, size_t n) { return call.args[n + 1]; }

ZunResult lookup(CZun3dWorld& world, Family3d family, ZunMmCallInfo& call) {
  if (argumentCount(call) != 1) return kErrArguments1;
  NameOrIndex which;
  if (const ZunResult result = readNameOrIndex(argument(call, 0), which); failed(result)) return result;
  Ref<QLXMarker> object;
  const ZunResult found =
      which.index >= 0 ? world.byIndex(family, which.index, object) : world.byName(family, which.name, object);
  // Nothing of that name or at that place gives void.
  if (failed(found)) return found == kErr3dGone ? found : kOk;
  return world.valueOf(family, object.get(), call.result);
}

ZunResult remove(CZun3dWorld& world, Family3d family, ZunMmCallInfo& call) {
  if (argumentCount(call) != 1) return kErrArguments1;
  NameOrIndex which;
  if (const ZunResult result = readNameOrIndex(argument(call, 0), which); failed(result)) return result;
  const ZunResult removed =
      which.index >= 0 ? world.deleteByIndex(family, which.index) : world.deleteByName(family, which.name);
  if (removed == kErr3dGone) return removed;
  call.result = failed(removed) ? 0 : 1;
  return kOk;
}

// New groups, models, lights and cameras join the hierarchy under the World.
ZunResult create(CZun3dWorld& world, Family3d family, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count < 1) return kErrArguments1;
  const bool takesMore = family == Family3d::Models || family == Family3d::Lights;
  if (family == Family3d::Textures && count > 1) {
    if (!argument(call, 1).isSymbol()) return kErrSymbolExpected;
    if (!argument(call, 0).isString()) return kOk;
    return NewTextureOfKind(world, argument(call, 0).text(), argument(call, 1).symbol(),
                            ValueSpan(call.args).subspan(3), call.result);
  }
  if (family != Family3d::Textures && count > (takesMore ? 2u : 1u)) return takesMore ? kErrArguments2 : kErrArguments1;
  // A motion of no name is none.
  if (family == Family3d::Motions && !argument(call, 0).isString()) return kOk;
  if (!argument(call, 0).isString()) return kErrStringExpected;
  // A new model shows a resource of the world's palette.
  uint32_t resourceId = 0;
  if (family == Family3d::Models && count == 2) {
    Ref<IZunMmXValue> wrapped;
    const auto services = query<IZunMmXValueServices>(world.callback());
    const auto wrapper = services && !failed(services->ValueToXValue(argument(call, 1), wrapped))
                             ? query<World3dWrapper>(*wrapped)
                             : nullptr;
    if (!wrapper || !wrapper->object() || !qlxQuery<QLXModifier>(wrapper->object())) return kErrNoSuchMethod;
    if (const ZunResult result = world.entryId(Family3d::ModelResources, *wrapper->object(), resourceId);
        failed(result)) {
      return result;
    }
  }
  Ref<QLXMarker> object;
  if (family == Family3d::Lights) {
    const Symbol type = count == 2 && argument(call, 1).isSymbol() ? argument(call, 1).symbol() : Symbol{};
    if (count == 2 && type == Symbol{}) return kErrSymbolExpected;
    if (const ZunResult result = world.newLight(argument(call, 0).text(), type, object); failed(result)) return result;
  } else if (const ZunResult result = world.create(family, argument(call, 0).text(), object); failed(result)) {
    return result;
  }
  if (const auto model = resourceId ? qlxQuery<QLXModel>(object) : nullptr) model->SetResourceId(resourceId);
  const auto node = qlxQuery<QLXNode>(object);
  const Ref<QLXNode> root = world.worldGroup();
  if (node && root) node->SetParent(root.get());
  if (const auto view = family == Family3d::Cameras ? qlxQuery<CQLXView>(object) : nullptr) {
    view->SetSceneRoot(root.get());
  }
  return world.valueOf(family, object.get(), call.result);
}

// (name, kind [, facing]): a primitive of a known kind or an extruder; planes face back unless the world keeps the old
// orientation.
ZunResult newModelResource(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count < 2 || count > 3) return kErrArguments5;
  if (!argument(call, 0).isString()) return kErrStringExpected;
  const ScriptValue& kind = argument(call, 1);
  // The known primitives, and extruders, whose outlines scripts draw.
  if (!kind.isSymbol() || (LookupPropertyIndex(Kind3d::KnownPrimitive, kind.symbol()) == kNoSuchName &&
                           kind.symbol() != sym_NameStoreFind("extruder"))) {
    return kErrBadParam;
  }
  Symbol facing = sym_NameStoreFind("front");
  if (count == 3) {
    if (!argument(call, 2).isSymbol()) return kErrBadParam;
    facing = argument(call, 2).symbol();
  } else if (kind.symbol() == sym_NameStoreFind("plane") &&
             world.orientation() != ConstantSymbol(constant3d::kPreRelease)) {
    facing = sym_NameStoreFind("back");
  }
  Ref<QLXMarker> resource;
  if (const ZunResult result = world.newModelResource(argument(call, 0).text(), kind.symbol(), facing, resource);
      failed(result)) {
    return result;
  }
  return world.valueOf(Family3d::ModelResources, resource.get(), call.result);
}

// (name, faces, vertices [, normals [, colours [, texture coordinates]]]): a mesh of that size, all zeros. A place in
// place of a name makes none; counts the mesh refuses take the new mesh away again.
ZunResult newMesh(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count < 3) return kErrArguments5;
  if (!argument(call, 0).isString()) return kOk;
  const auto utils = query<IZunMmUtils>(world.callback());
  if (!utils) return kErrNoInterface;
  int64_t numbers[5] = {};
  for (size_t n = 1; n < std::min<size_t>(count, 6); ++n) {
    if (const ZunResult result = utils->ValueToInteger(argument(call, n), numbers[n - 1]); failed(result)) {
      return result;
    }
  }
  const std::string_view name = argument(call, 0).text();
  Ref<QLXMarker> resource;
  if (const ZunResult result = world.newModelResource(name, sym_NameStoreFind("mesh"), Symbol{}, resource);
      failed(result)) {
    return result;
  }
  auto* mesh = dynamic_cast<CQLXMeshGenerator*>(resource.get());
  if (!mesh) return kErrInternal;
  const MeshCounts counts{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], 0};
  if (const ZunResult result = AllocateMesh(*mesh, counts); failed(result)) {
    if (!name.empty()) world.deleteByName(Family3d::ModelResources, name);
    return result;
  }
  return world.valueOf(Family3d::ModelResources, resource.get(), call.result);
}

// (name): a particle system with the settings every new one starts with.
ZunResult newParticle(CZun3dWorld& world, ZunMmCallInfo& call) {
  if (argumentCount(call) != 1) return kErrArguments1;
  if (!argument(call, 0).isString()) return kOk;
  Ref<QLXMarker> resource;
  if (const ZunResult result =
          world.newModelResource(argument(call, 0).text(), sym_NameStoreFind("particle"), Symbol{}, resource);
      failed(result)) {
    return result;
  }
  return world.valueOf(Family3d::ModelResources, resource.get(), call.result);
}

ZunResult newShader(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count == 3) return kErrArguments2;
  if (count != 2) return kErrArguments5;
  if (!argument(call, 0).isString()) return kErrStringExpected;
  if (!argument(call, 1).isSymbol()) return kErrSymbolExpected;
  Ref<QLXMarker> shader;
  if (const ZunResult result = world.newShader(argument(call, 0).text(), argument(call, 1).symbol(), shader);
      failed(result)) {
    return result;
  }
  return world.valueOf(Family3d::Shaders, shader.get(), call.result);
}

// (event, handler, object [, model] or [, begin, period, repetitions]).
ZunResult registerForEvent(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count < 3) return kErrArguments3;
  if (!argument(call, 0).isSymbol() || !argument(call, 1).isSymbol()) return kErrSymbolExpected;
  const Event3d event = LookupEvent(argument(call, 0).symbol());
  CZun3dWorld::EventTiming timing;
  Ref<QLXNode> model;
  switch (event) {
    case Event3d::CollideWith: {
      if (count != 4) return kErrArguments4;
      Ref<IZunMmXValue> wrapped;
      const auto services = query<IZunMmXValueServices>(world.callback());
      if (!services || failed(services->ValueToXValue(argument(call, 3), wrapped))) return kErrBadParam;
      const auto wrapper = query<World3dWrapper>(*wrapped);
      QLXMarker* object = wrapper ? wrapper->object() : nullptr;
      model = object ? qlxQuery<QLXNode>(object) : nullptr;
      if (!model) return kErrBadParam;
      break;
    }
    case Event3d::TimeFrame:
    case Event3d::TimeMS:
      if (count != 6) return kErrArguments5;
      for (size_t i = 3; i < 6; ++i) {
        if (!argument(call, i).isNumber()) return kErrIntegerExpected;
      }
      timing.begin = static_cast<uint32_t>(std::clamp<double>(argument(call, 3).number(), 0, UINT32_MAX));
      timing.period = static_cast<uint32_t>(std::clamp<double>(argument(call, 4).number(), 0, UINT32_MAX));
      timing.repetitions = static_cast<uint32_t>(std::clamp<double>(argument(call, 5).number(), 0, UINT32_MAX));
      break;
    case Event3d::MousePick: return count == 5 ? kErrArguments4 : kErrArguments5;
    case Event3d::KeyDown:
    case Event3d::KeyUp: return kErrInternal;
    default:
      if (count != 3) return kErrArguments3;
  }
  const ZunResult result = world.registerEvent(argument(call, 0).symbol(), argument(call, 1).symbol(),
                                               argument(call, 2), timing, model.get());
  call.result = failed(result) ? 0 : 1;
  return result;
}

// The input manager's buttons of the mouse events that scripts send.
constexpr std::pair<Event3d, uint32_t> kSentMouseEvents[] = {
    {Event3d::MouseDown, mouse::kLeftDown},
    {Event3d::MouseUp, mouse::kLeftUp},
    {Event3d::RightMouseDown, mouse::kRightDown},
    {Event3d::RightMouseUp, mouse::kRightUp},
};

// A mouse event at (x, y), in the view of a camera if one follows; no camera is the world's default view.
ZunResult sendMouse(CZun3dWorld& world, uint32_t buttons, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count != 3 && count != 4) return kErrArguments3;
  if (!argument(call, 1).isInteger() || !argument(call, 2).isInteger()) return kErrIntegerExpected;
  Ref<QLXView> view;
  if (count == 4) {
    Ref<IZunMmXValue> wrapped;
    const auto services = query<IZunMmXValueServices>(world.callback());
    const auto wrapper = services && !failed(services->ValueToXValue(argument(call, 3), wrapped))
                             ? query<World3dWrapper>(*wrapped)
                             : nullptr;
    view = wrapper && wrapper->alive() ? qlxQuery<QLXView>(wrapper->object()) : nullptr;
    if (!view) return kErrBadParam;
  } else if (Ref<QLXMarker> camera; !failed(world.byName(Family3d::Cameras, kDefaultViewName3d, camera))) {
    view = qlxQuery<QLXView>(camera);
  }
  if (!world.scheduler()) return kErr3dGone;
  const auto coordinate = [&](size_t n) {
    return static_cast<int32_t>(std::clamp<int64_t>(argument(call, n).integer(), INT32_MIN, INT32_MAX));
  };
  return MapEngineResult(SubmitMouseInput(*world.scheduler(), buttons, coordinate(1), coordinate(2), view.get()));
}

// Scripts send the world's mouse and key input and the notifications that they registered by name; other events
// of the world come from the world.
ZunResult sendEvent(CZun3dWorld& world, ZunMmCallInfo& call) {
  if (argumentCount(call) < 1) return kErrArguments1;
  if (!argument(call, 0).isSymbol()) return kErrBadParam;
  const Event3d event = LookupEvent(argument(call, 0).symbol());
  for (const auto& [sent, buttons] : kSentMouseEvents) {
    if (sent == event) return sendMouse(world, buttons, call);
  }
  if (event == Event3d::KeyDown || event == Event3d::KeyUp) {
    if (argumentCount(call) != 3) return kErrArguments3;
    if (!argument(call, 1).isInteger() || !argument(call, 2).isInteger()) return kErrIntegerExpected;
    if (!world.scheduler()) return kErr3dGone;
    return MapEngineResult(SubmitKeyInput(*world.scheduler(), event == Event3d::KeyDown ? key::kDown : key::kUp,
                                          static_cast<uint32_t>(argument(call, 1).integer()),
                                          static_cast<uint32_t>(argument(call, 2).integer())));
  }
  if (event != Event3d::Custom) return kErrBadParam;
  if (argumentCount(call) != 1) return kErrArguments1;
  return world.sendEvent(argument(call, 0).symbol());
}

ZunResult readLevel(const ScriptValue& value, uint32_t& form) {
  if (!value.isSymbol()) return kErrBadParam;
  const int32_t level = LookupConstant(value.symbol());
  if (level != constant3d::kSimple && level != constant3d::kDetailed) return kErrBadParam;
  form = level == constant3d::kSimple ? 0x10 : 0x20;
  return kOk;
}

ZunResult readMaximum(const ScriptValue& value, uint32_t& maximum) {
  if (!value.isNumber()) return kErrIntegerExpected;
  maximum = static_cast<uint32_t>(std::clamp<double>(value.number(), 0, UINT32_MAX));
  return kOk;
}

// The models of a script list; whatever is no model of this world is left out.
ZunResult readCandidates(CZun3dWorld& world, const ScriptValue& list, std::vector<Ref<QLXNode>>& out) {
  const auto lists = query<IZunMmList>(world.callback());
  const auto services = query<IZunMmXValueServices>(world.callback());
  if (!lists || !services) return kErrNoInterface;
  const int32_t count = lists->Count(list);
  for (int32_t at = 1; at <= count; ++at) {
    ScriptValue item;
    Ref<IZunMmXValue> object;
    if (const ZunResult result = lists->GetAt(list, at, item); failed(result)) return result;
    if (const ZunResult result = services->ValueToXValue(item, object); failed(result)) return result;
    const auto wrapper = query<World3dWrapper>(*object);
    const auto model = wrapper && wrapper->object() ? qlxQuery<QLXModel>(wrapper->object()) : nullptr;
    if (model) out.emplace_back(model.get());
  }
  return kOk;
}

// (origin, direction [, #simple | #detailed | maximum | options]) or (origin, direction, maximum, level [, models]).
ZunResult modelsUnderRay(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count < 2 || count > 5) return kErrArguments5;
  const auto vectors = query<IZunMmVectorServices>(world.callback());
  const auto lists = query<IZunMmList>(world.callback());
  if (!vectors || !lists) return kErrNoInterface;
  CZun3dWorld::RayPick pick;
  MmVector origin, direction;
  if (const ZunResult result = vectors->ValueToVector(argument(call, 0), origin); failed(result)) return result;
  if (const ZunResult result = vectors->ValueToVector(argument(call, 1), direction); failed(result)) return result;
  std::copy_n(origin.begin(), 3, pick.origin);
  std::copy_n(direction.begin(), 3, pick.direction);
  std::vector<Ref<QLXNode>> candidates;
  uint32_t form = 0x10;
  if (count == 3) {
    const ScriptValue& options = argument(call, 2);
    if (options.isSymbol()) {
      if (const ZunResult result = readLevel(options, form); failed(result)) return result;
      pick.options = form | 1;
    } else if (options.isNumber()) {
      if (const ZunResult result = readMaximum(options, pick.maximum); failed(result)) return result;
      pick.options = 0x12;
    } else {
      ScriptValue value;
      uint32_t limit = 1;
      if (!failed(lists->GetProp(options, ConstantSymbol(constant3d::kMaxNumberOfModels), value))) {
        if (const ZunResult result = readMaximum(value, pick.maximum); failed(result)) return result;
        limit = 2;
      }
      if (!failed(lists->GetProp(options, ConstantSymbol(constant3d::kLevelOfDetail), value))) {
        if (const ZunResult result = readLevel(value, form); failed(result)) return result;
      }
      if (!failed(lists->GetProp(options, ConstantSymbol(constant3d::kModelList), value))) {
        if (const ZunResult result = readCandidates(world, value, candidates); failed(result)) return result;
        pick.candidates = &candidates;
      }
      if (!failed(lists->GetProp(options, ConstantSymbol(constant3d::kMaxDistance), value)) && value.isNumber()) {
        pick.maximumDistance = static_cast<float>(value.number());
      }
      pick.options = form | limit;
    }
  } else if (count >= 4) {
    if (const ZunResult result = readMaximum(argument(call, 2), pick.maximum); failed(result)) return result;
    if (const ZunResult result = readLevel(argument(call, 3), form); failed(result)) return result;
    pick.options = form | 2;
    if (count == 5) {
      if (const ZunResult result = readCandidates(world, argument(call, 4), candidates); failed(result)) return result;
      pick.candidates = &candidates;
    }
  }
  return world.modelsUnderRay(pick, call.result);
}

constexpr int32_t kLoadComplete = 4, kLoadFailed = -1;

// (file [, overwrite [, unique names]]): the file is read first; only then is the world emptied.
ZunResult loadFile(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count < 1) return kErrArguments2;
  if (count > 3) return kErrArguments4;
  if (!argument(call, 0).isString()) return kErrStringExpected;
  const bool overwrite = count < 2 || argument(call, 1).isTruthy();
  const bool uniqueNames = count == 3 && argument(call, 2).isTruthy();
  const int32_t state = world.loadState();
  if (state != kLoadComplete && state != kLoadFailed) return kErr3dNotSupported;
  std::vector<uint8_t> bytes;
  if (const ZunResult result = ReadWorldFile(world.callback(), argument(call, 0).text(), bytes); failed(result)) {
    return result;
  }
  if (overwrite) {
    if (const ZunResult result = world.reset(); failed(result)) return result;
  }
  return world.read(bytes.data(), bytes.size(), uniqueNames);
}

bool mayWriteFiles(CZun3dWorld& world) {
  const auto info = query<IZunAppInfo>(world.callback());
  std::string mode;
  return info && !failed(info->GetInfo(AppInfo::RunMode, mode)) && (mode == "Author" || mode == "Projector");
}

// ([file]): the whole world, its defaults too, into the file, where the player is one that writes files.
ZunResult savew3d(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count > 1) return kErrArguments5;
  if (!mayWriteFiles(world) || count == 0) return kOk;
  if (!argument(call, 0).isString()) return kErrStringExpected;
  // Everything goes into the file, and the member saves with the movie as it did: the blocks it reloads and saves
  // as loaded stay those of its media.
  const int32_t kept = world.saveMode();
  const bool keptFlag = world.writeFlag();
  std::vector<uint8_t> bytes;
  world.setWriteFlag(false);
  ZunResult result = world.setSaveMode(4);
  if (!failed(result)) result = world.encode(bytes);
  world.setWriteFlag(keptFlag);
  world.putSaveMode(kept);
  if (failed(result)) return result;
  return SaveWorldToFile(world.callback(), argument(call, 0).text(), bytes);
}

// The world of another 3D member, by the number that its member answers; none for anything else.
CZun3dWorld* worldOfMember(CZun3dWorld& world, const ScriptValue& value) {
  const auto values = query<IZunVtValue>(world.callback());
  const auto player = query<IZunVtPlayer>(world.callback());
  Ref<IZunVtMovie> movie;
  MovieMemberRef reference;
  Ref<IZunVtMember> member;
  if (!values || !player || failed(values->ValueToMemberRef(value, reference)) ||
      failed(player->GetActiveMovie(movie)) || failed(movie->GetMemberFromMemberRef(reference, member))) {
    return nullptr;
  }
  ScriptValue handle;
  const ScriptValue args[] = {value};
  if (failed(member->SendMediaMessage(sym_NameStoreFind("get3dCastMember"), args, &handle)) || !handle.isInteger()) {
    return nullptr;
  }
  return CZun3dWorld::FromHandle(handle.integer());
}

// (new name, source name, source member): the source's model, with its resource, or its motion, loaded into this
// world under the new name; other names that collide get fresh ones.
ZunResult cloneFromMember(CZun3dWorld& world, Family3d family, ZunMmCallInfo& call) {
  if (argumentCount(call) != 3) return kErrArguments5;
  const int32_t state = world.loadState();
  if (state == 0 || state == 1) return kErr3dNotSupported;
  if (!argument(call, 0).isString() || !argument(call, 1).isString()) return kErrBadParam;
  const std::string_view newName = argument(call, 0).text(), sourceName = argument(call, 1).text();
  Ref<QLXMarker> found;
  if (!failed(world.byName(family, newName, found))) return kErr3dNameTaken;
  CZun3dWorld* source = worldOfMember(world, argument(call, 2));
  if (!source) return kErrBadParam;
  const int32_t sourceState = source->loadState();
  if (sourceState == 0 || sourceState == 1) return kErr3dNotSupported;
  Ref<QLXMarker> original;
  if (const ZunResult result = source->byName(family, sourceName, original); failed(result)) return result;
  std::vector<uint8_t> bytes;
  if (const ZunResult result = source->write(bytes, original.get()); failed(result)) return result;
  if (const ZunResult result =
          world.read(bytes.data(), bytes.size(), true, {{std::string(sourceName), std::string(newName)}});
      failed(result)) {
    return result;
  }
  if (failed(world.byName(family, newName, found))) return kErrFailed;
  return world.valueOf(family, found.get(), call.result);
}

// Methods of a 3D member that its method table does not list.
ZunResult callOtherMethod(CZun3dWorld& world, ZunMmCallInfo& call) {
  const auto is = [&](std::string_view other) { return sym_NameStoreFind(other) == call.method; };
  if (is("get3dCastMember")) return call.result = world.handle(), kOk;
  if (is("is3dCastMember")) return kOk;
  if (is("stream")) return call.result = 0, kOk;
  if (is("getError")) return call.result = 0, kOk;
  if (is("clearError")) return kOk;
  if (is("savew3d")) return savew3d(world, call);
  if (is("saveWorld")) return world.setSaveMode(4);
  return kErrNoSuchMethod;
}

ZunResult propertyList(CZun3dWorld& world, ZunMmCallInfo& call) {
  const auto lists = query<IZunMmList>(world.callback());
  if (!lists) return kErrNoInterface;
  if (const ZunResult result = lists->NewList(call.result); failed(result)) return result;
  for (const Symbol name : ListPropertyNames(Kind3d::CastMember, false)) {
    if (const ZunResult result = lists->Append(call.result, name); failed(result)) return result;
  }
  return kOk;
}

int32_t worldPropertyIndex(Symbol name) {
  for (size_t i = 0; i < std::size(kWorldProperties); ++i) {
    if (sym_NameStoreFind(kWorldProperties[i]) == name) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

int32_t SaveModeOfSymbol(Symbol mode) {
  const int32_t index = LookupConstant(mode);
  return index > constant3d::kSaveOriginal && index <= constant3d::kSaveAll ? index - constant3d::kSaveOriginal : 0;
}

Symbol SymbolOfSaveMode(int32_t mode) {
  return ConstantSymbol(mode >= 1 && mode <= 4 ? constant3d::kSaveOriginal + mode : constant3d::kSaveOriginal);
}

ZunResult CallWorldMethod(CZun3dWorld& world, ZunMmCallInfo& call) {
  const int32_t method = LookupMethodIndex(Kind3d::CastMember, call.method);
  if (!world.alive()) return method == kNoSuchName ? kErrNoSuchMethod : kErr3dGone;
  if (method == kNoSuchName) return callOtherMethod(world, call);
  for (const FamilyMethods& family : kFamilies) {
    if (method == family.lookup) return lookup(world, family.family, call);
    if (method == family.remove) return remove(world, family.family, call);
    if (method == family.create) return create(world, family.family, call);
    if (method == family.count) {
      if (argumentCount(call) != 0) return kErrArguments1;
      call.result = world.count(family.family);
      return kOk;
    }
  }
  switch (method) {
    case kUnregisterAllEvents:
      if (argumentCount(call) != 0) return kErrArgumentCount;
      return world.unregisterAllEvents();
    case kRegisterForEvent: return registerForEvent(world, call);
    case kModelsUnderRay: return modelsUnderRay(world, call);
    case kLoadFile: return loadFile(world, call);
    case kCloneModelFromCastmember: return cloneFromMember(world, Family3d::Models, call);
    case kCloneMotionFromCastmember: return cloneFromMember(world, Family3d::Motions, call);
    case kSendEvent: return sendEvent(world, call);
    case kResetWorld:
      if (argumentCount(call) != 0) return kErrArguments1;
      return world.reset(true);
    case kDbgPropList: return propertyList(world, call);
    case kNewModelResource: return newModelResource(world, call);
    case kNewMesh: return newMesh(world, call);
    case kNewParticle: return newParticle(world, call);
    case kNewShader:
    case kNewShader2: return newShader(world, call);
    default: return kErrNotSupported;
  }
}

ZunResult GetWorldProperty(CZun3dWorld& world, Symbol name, ScriptValue& out) {
  const int32_t property = worldPropertyIndex(name);
  if (property < 0) return kErrNoSuchProperty;
  if (!world.alive()) return kErr3dGone;
  switch (property) {
    case kFileSaveMode: out = SymbolOfSaveMode(world.saveMode()); return kOk;
    case kPrimitiveOrientation: out = world.orientation(); return kOk;
    case kState: out = world.loadState(); return kOk;
    // Nothing keeps these: the world's animations report neither.
    case kDuration: out = 0; return kOk;
    case kCurrentAnimations: {
      const auto lists = query<IZunMmList>(world.callback());
      return lists ? lists->NewList(out) : kErrNoInterface;
    }
    default: {
      uint32_t flags = 0;
      const QLXRESULT result = world.sceneGraph()->GetDebugFlags(&flags);
      out = static_cast<int64_t>(flags);
      return MapEngineResult(result);
    }
  }
}

ZunResult SetWorldProperty(CZun3dWorld& world, Symbol name, const ScriptValue& value) {
  const int32_t property = worldPropertyIndex(name);
  if (property < 0) return kErrNoSuchProperty;
  if (!world.alive()) return kErr3dGone;
  if (property >= kFirstReadOnly) return kErrReadOnlyProperty;
  switch (property) {
    case kFileSaveMode:
      if (!value.isSymbol()) return kErrSymbolExpected;
      return world.setSaveMode(SaveModeOfSymbol(value.symbol()));
    case kPrimitiveOrientation:
      if (!value.isSymbol()) return kErrBadParam;
      return world.setOrientation(value.symbol());
    default:
      if (!value.isNumber()) return kErrIntegerExpected;
      return MapEngineResult(
          world.sceneGraph()->SetDebugFlags(static_cast<uint32_t>(std::clamp<double>(value.number(), 0, 0xFFFF))));
  }
}

}  // namespace ruvi
