// The member's methods that make the world's objects: nodes under the World, model resources of a kind,
// meshes, particle systems and shaders.
#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "3d/geometry/authoring/mesh_generator.h"
#include "3d/scene/models/model.h"
#include "3d/scene/views/view.h"
#include "3d/script/resources/mesh_wrapper.h"
#include "3d/script/support/results.h"
#include "3d/script/world/member_method_steps.h"
#include "3d/script/world/plain_wrapper.h"
#include "3d/script/world/texture_kinds.h"
#include "interfaces/host/values.h"

namespace ruvi::member_method {

// New groups, models, lights and cameras join the hierarchy under the World.
ZunResult create(CZun3dWorld& world, Family3d family, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count < 1) return kErrArguments1;
  const bool takesMore = family == Family3d::Models || family == Family3d::Lights;
  if (family == Family3d::Textures && count > 1) {
    if (!argument(call, 1).isSymbol()) return kErrSymbolExpected;
    if (!argument(call, 0).isString()) return kOk;
    const ValueSpan rest = ValueSpan(call.args).subspan(3);
    const ZunResult result =
        NewTextureOfKind(world, argument(call, 0).text(), argument(call, 1).symbol(), rest, call.result);
    if (failed(result)) {
      call.failure = NewTextureFailureText(argument(call, 0).text(), argument(call, 1).symbol(), rest, result);
    }
    return result;
  }
  if (family != Family3d::Textures && count > (takesMore ? 2u : 1u)) return takesMore ? kErrArguments2 : kErrArguments1;
  // A motion or a texture of no name is none.
  if ((family == Family3d::Motions || family == Family3d::Textures) && !argument(call, 0).isString()) return kOk;
  if (!argument(call, 0).isString()) return kErrStringExpected;
  // A new model shows a resource of the world's palette; the default one has id 0, so that none given is apart.
  std::optional<uint32_t> resourceId;
  if (family == Family3d::Models && count == 2) {
    Ref<IZunMmXValue> wrapped;
    const auto services = query<IZunMmXValueServices>(world.callback());
    const auto wrapper = services && !failed(services->ValueToXValue(argument(call, 1), wrapped))
                             ? query<World3dWrapper>(*wrapped)
                             : nullptr;
    if (wrapper && !wrapper->alive()) {
      call.failure =
          "newModel takes a name and a model resource of the 3D world to show: the object given was "
          "deleted from its 3D world, or the world was reset";
      return kErr3dGone;
    }
    uint32_t id = 0;
    // A modifier of the world, as m.meshDeform, is no resource either.
    if (!wrapper || !wrapper->object() || !qlxQuery<QLXModifier>(wrapper->object()) ||
        (InWorld(world, *wrapper->object()) &&
         failed(world.entryId(Family3d::ModelResources, *wrapper->object(), id)))) {
      // The code is that of a method the object lacks, which the player would name as newModel itself.
      call.failure =
          fmt::format("newModel takes a name and a model resource of the 3D world to show: {} is no model resource",
                      ValueWords(argument(call, 1)));
      return kErrNoSuchMethod;
    }
    if (const ZunResult result = world.entryId(Family3d::ModelResources, *wrapper->object(), id); failed(result)) {
      call.failure =
          "newModel takes a name and a model resource of the 3D world to show: that model resource "
          "belongs to another 3D world";
      return result;
    }
    resourceId = id;
  }
  Ref<QLXMarker> object;
  if (family == Family3d::Lights) {
    const Symbol type = count == 2 && argument(call, 1).isSymbol() ? argument(call, 1).symbol() : Symbol{};
    if (count == 2 && type == Symbol{}) return kErrSymbolExpected;
    if (const ZunResult result = world.newLight(argument(call, 0).text(), type, object); failed(result)) return result;
  } else if (const ZunResult result = world.create(family, argument(call, 0).text(), object); failed(result)) {
    return result;
  }
  if (const auto model = resourceId ? qlxQuery<QLXModel>(object) : nullptr) model->SetResourceId(*resourceId);
  const auto node = qlxQuery<QLXNode>(object);
  const Ref<QLXNode> root = world.worldGroup();
  if (node && root) node->SetParent(root.get());
  if (const auto view = family == Family3d::Cameras ? qlxQuery<CQLXView>(object) : nullptr) {
    view->SetSceneRoot(root.get());
  }
  return world.valueOf(family, object.get(), call.result);
}

// (name, kind [, facing]): a primitive of a known kind or an extruder, facing front; a plane faces both ways, so that
// it shows turned over, unless the world keeps the old orientation.
ZunResult newModelResource(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count < 2 || count > 3) return kErrArguments5;
  if (!argument(call, 0).isString()) return kErrStringExpected;
  const ScriptValue& kind = argument(call, 1);
  // The known primitives, and extruders, whose outlines scripts draw; meshes have a method of their own.
  if (!kind.isSymbol() || (LookupPropertyIndex(Kind3d::KnownPrimitive, kind.symbol()) == kNoSuchName &&
                           kind.symbol() != sym_NameStoreFind("extruder"))) {
    if (kind.isSymbol() && kind.symbol() == sym_NameStoreFind("mesh")) {
      call.failure = "#mesh is not a kind of model resource that newModelResource makes: newMesh makes a mesh";
    } else if (kind.isSymbol()) {
      call.failure =
          fmt::format("#{} is not a kind of model resource that newModelResource makes", sym_GetName(kind.symbol()));
    }
    return kErrBadParam;
  }
  Symbol facing = sym_NameStoreFind("front");
  if (count == 3) {
    if (!argument(call, 2).isSymbol()) return kErrBadParam;
    facing = argument(call, 2).symbol();
  } else if (kind.symbol() == sym_NameStoreFind("plane") &&
             world.orientation() != ConstantSymbol(constant3d::kPreRelease)) {
    facing = sym_NameStoreFind("both");
  }
  Ref<QLXMarker> resource;
  if (const ZunResult result = world.newModelResource(argument(call, 0).text(), kind.symbol(), facing, resource);
      failed(result)) {
    // The kind is one that the world makes and the name is given: what it refused is the facing.
    if (result == kErrBadParam && !argument(call, 0).text().empty()) {
      call.failure = fmt::format("#{} is not a facing of a primitive: #front, #back or #both", sym_GetName(facing));
    }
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
    if (result == kErrOutOfRange) {
      call.failure =
          fmt::format("No mesh holds {} faces, {} vertices, {} normals, {} colours and {} texture coordinates",
                      counts.faces, counts.vertices, counts.normals, counts.colors, counts.coordinates);
    }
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

}  // namespace ruvi::member_method
