/*
 * Routes a script's calls and property accesses on a 3D member to that member's world.
 * CallWorldMethod turns the method's symbol into a table index, tries it against the rows of
 * kFamilies, then in a switch; a name that the table lacks goes to callOtherMethod. The argument
 * helpers hide the receiver in the first slot, so the handlers count from the script's own first
 * argument. Answers travel in call.result, while the returned code says whether the call itself
 * failed. The two property functions find the name first and ask whether the world is alive
 * second, so a foreign name gets the same answer from a world that is gone.
 */
#include "3d/script/world/member_methods.h"

#include <algorithm>

#include "3d/scene/graph/scene_graph.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/member_method_steps.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/notifications.h"

namespace ruvi {

using namespace member_method;

namespace {

// The member's methods by their index in the member's method table.
enum Method : int32_t {
  // The values count up from 0 and must keep step with the table that LookupMethodIndex searches:
  // a name put in the middle moves all that follow it off their entries.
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
  // A create of -1 marks a family whose objects are not made by the common create step;
  // CallWorldMethod's switch takes their creation instead.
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
// The order is that of kWorldProperties, since worldPropertyIndex returns a position there:
// "state" stands at 3, which is kState. A new property goes into both lists at the same place.
enum WorldProperty { kFileSaveMode, kPrimitiveOrientation, kDebugFlags, kState, kDuration, kCurrentAnimations };
// SetWorldProperty refuses this index and those above it, so a property that scripts may set has
// to stand before "state".
constexpr int32_t kFirstReadOnly = kState;

ZunResult lookup(CZun3dWorld& world, Family3d family, ZunMmCallInfo& call) {
  if (argumentCount(call) != 1) return kErrArguments1;
  NameOrIndex which;
  if (const ZunResult result = readNameOrIndex(argument(call, 0), which); failed(result)) return result;
  Ref<QLXMarker> object;
  // The index stays -1 when the script gave a string, so its sign tells a place from a name.
  const ZunResult found =
      which.index >= 0 ? world.byIndex(family, which.index, object) : world.byName(family, which.name, object);
  // Nothing of that name or at that place gives void.
  if (failed(found)) return found == kErr3dGone ? found : kOk;
  return world.valueOf(family, object.get(), call.result);
}

// Deletes by name or by place and tells the script how it went: 1 for deleted, 0 for a deletion
// that failed. Bad arguments and a world that is gone are errors instead.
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

// Methods of a 3D member that its method table does not list.
ZunResult callOtherMethod(CZun3dWorld& world, ZunMmCallInfo& call) {
  const auto is = [&](std::string_view other) { return sym_NameStoreFind(other) == call.method; };
  // This number is what worldOfMember asks another member for and hands to
  // CZun3dWorld::FromHandle, so cloning between members depends on it.
  if (is("get3dCastMember")) return call.result = world.handle(), kOk;
  if (is("is3dCastMember")) return kOk;
  if (is("stream")) return call.result = 0, kOk;
  if (is("savew3d")) return savew3d(world, call);
  // The whole world goes with the movie's next save; a file of its own is savew3d's.
  if (is("saveWorld")) return argumentCount(call) != 0 ? kErrArgumentCount : world.setSaveMode(4);
  return kErrNoSuchMethod;
}

ZunResult propertyList(CZun3dWorld& world, ZunMmCallInfo& call) {
  const auto lists = query<IZunMmList>(world.callback());
  if (!lists) return kErrNoInterface;
  if (const ZunResult result = lists->NewList(call.result); failed(result)) return result;
  // The list grows inside call.result itself, so when an append fails the error is returned with
  // the names added so far still there.
  for (const Symbol name : ListPropertyNames(Kind3d::CastMember, false)) {
    if (const ZunResult result = lists->Append(call.result, name); failed(result)) return result;
  }
  return kOk;
}

// Gives the position in kWorldProperties, or -1 for a name that is not the world's, which both
// callers answer with kErrNoSuchProperty.
int32_t worldPropertyIndex(Symbol name) {
  for (size_t i = 0; i < std::size(kWorldProperties); ++i) {
    if (sym_NameStoreFind(kWorldProperties[i]) == name) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

namespace member_method {

// Fills the name or the index, not both. The name is only a view of the value's text, so the value
// must outlive it. A place loses its fraction: 2.7 becomes 2 and then index 1.
ZunResult readNameOrIndex(const ScriptValue& value, NameOrIndex& out) {
  if (value.isString()) return out.name = value.text(), kOk;
  if (!value.isNumber()) return kErrIntegerExpected;
  const double place = value.number();
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. The test
  // must come before the cast, which is undefined for a double that int32_t cannot hold.
  if (!(place >= 1 && place <= INT32_MAX)) return kErrOutOfRange;
  out.index = static_cast<int32_t>(place) - 1;
  return kOk;
}

// With no arguments at all, not even the receiver, the subtraction would wrap to a huge size_t,
// hence the test.
size_t argumentCount(const ZunMmCallInfo& call) { return call.args.empty() ? 0 : call.args.size() - 1; }
// Argument 0 is args[1]. Nothing here checks n, so it must be below argumentCount(call).
const ScriptValue& argument(const ZunMmCallInfo& call, size_t n) { return call.args[n + 1]; }

}  // namespace member_method

// The mode is the distance from kSaveOriginal, so the constant two places after it gives 2. A
// symbol outside the range gives 0 just as saveOriginal does; IsSaveModeSymbol is what tells the
// two apart.
int32_t SaveModeOfSymbol(Symbol mode) {
  const int32_t index = LookupConstant(mode);
  return index > constant3d::kSaveOriginal && index <= constant3d::kSaveAll ? index - constant3d::kSaveOriginal : 0;
}

namespace {

bool IsSaveModeSymbol(Symbol mode) {
  const int32_t index = LookupConstant(mode);
  return index >= constant3d::kSaveOriginal && index <= constant3d::kSaveAll;
}

}  // namespace

// The way back from SaveModeOfSymbol. A mode outside 1 to 4 is named saveOriginal, so the sum
// cannot leave the run of save constants.
Symbol SymbolOfSaveMode(int32_t mode) {
  return ConstantSymbol(mode >= 1 && mode <= 4 ? constant3d::kSaveOriginal + mode : constant3d::kSaveOriginal);
}

ZunResult CallWorldMethod(CZun3dWorld& world, ZunMmCallInfo& call) {
  const int32_t method = LookupMethodIndex(Kind3d::CastMember, call.method);
  // The member has to be able to go on with methods of its own even when its world is gone, so an
  // unknown name is still answered as unknown. The methods of callOtherMethod count as unknown
  // then.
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
    case kResetWorld: {
      if (argumentCount(call) != 0) return kErrArguments1;
      // The world made again runs its clock at once.
      const ZunResult result = world.reset(true);
      if (failed(result)) return result;
      world.setSimulationRunning(true);
      // Sent only after the reset has succeeded and the clock runs. Whether the notification gets
      // through does not change the script's answer.
      if (const auto services = query<IZunNotificationServices>(world.callback())) {
        (void)services->SendNotification(kWorldResetNotification, &world);
      }
      return result;
    }
    case kDbgPropList: return propertyList(world, call);
    case kNewModelResource: return newModelResource(world, call);
    case kNewMesh: return newMesh(world, call);
    case kNewParticle: return newParticle(world, call);
    case kNewShader:
    case kNewShader2: return newShader(world, call);
    // Reached by table entries that have neither a family row nor a case, such as kNewPrimitive.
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
      // A new, empty list for each call, so a script that adds to its list does not change a later
      // answer.
      return lists ? lists->NewList(out) : kErrNoInterface;
    }
    // Of the six properties only debugFlags is left for this branch. The flags are widened to 64
    // bits so that a set top bit does not make the number negative.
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
      // A mode that is none of the five is refused, rather than saving as loaded without a word.
      if (!IsSaveModeSymbol(value.symbol())) return kErrOutOfRange;
      return world.setSaveMode(SaveModeOfSymbol(value.symbol()));
    case kPrimitiveOrientation:
      if (!value.isSymbol()) return kErrBadParam;
      return world.setOrientation(value.symbol());
    default:
      if (!value.isNumber()) return kErrIntegerExpected;
      // The flags are capped, not masked: 0x10000 becomes 0xFFFF, with all sixteen bits set,
      // rather than 0.
      return MapEngineResult(
          world.sceneGraph()->SetDebugFlags(std::min<uint32_t>(WholeNumber<uint32_t>(value), 0xFFFF)));
  }
}

}  // namespace ruvi
