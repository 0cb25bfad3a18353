// Worlds of a 3D member built by engine calls: a plane of the default model resource, lit by a white ambient light,
// in front of the default camera.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/model.h"
#include "3d/script/engine/world_engine.h"
#include "3d/script/member/world_asset.h"
#include "movie/cast/cast_table.h"
#include "movie/media/plix_asset.h"
#include "movie/member/member_store.h"
#include "movie/records/movie_context.h"
#include "platform/engine/player_instance.h"
#include "shell/engine.h"
#include "support/headless_player.h"

namespace ruvi::testing_world {

// Under white ambient light the default material's ambient colour, 0.25 of each channel, takes the default texture's
// two colours, white and (255, 127, 127) in a two by two check, to 64 and 31. The texture sets no format of its own
// and so is drawn in the default 5:5:5:1, where 127 keeps 15 of 31 steps, 123.39 of 255: lit, 30.85 gives 31.
inline constexpr uint32_t kLitWhite = 0xFF404040;
inline constexpr uint32_t kLitPink = 0xFF401F1F;
inline constexpr uint32_t kBackdrop = 0xFF000000;

// The four quarters of a plane, top left, top right, bottom right, bottom left, show the check of the default texture.
inline void expectChecked(const std::array<uint32_t, 4>& quarters) {
  EXPECT_EQ(quarters[0], quarters[2]);
  EXPECT_EQ(quarters[1], quarters[3]);
  EXPECT_TRUE((quarters[0] == kLitWhite && quarters[1] == kLitPink) ||
              (quarters[0] == kLitPink && quarters[1] == kLitWhite))
      << std::hex << quarters[0] << " " << quarters[1];
}

// The asset of the 3D member in cast slot `slot` of the session's movie; null for any other member.
inline CZun3dAsset* memberAsset(AuthoringSession& session, int16_t slot = 1) {
  MovieContext& movie = *session.engine().player().context;
  MemberRecord* member = mbr_FindMember(*movie.player, plr_CastLibPosToId(*movie.movie, {1, slot}));
  return member ? dynamic_cast<CZun3dAsset*>(member->data<PlixData>().asset.get()) : nullptr;
}

// An authoring session whose movie has one new 3D member, in cast slot 1, with its world.
struct MemberWorld : ::testing::Test {
  AuthoringSession session;
  CZun3dAsset* asset = nullptr;

  void SetUp() override {
    session.run("new(#quellarin3d)");
    asset = memberAsset(session);
    ASSERT_TRUE(asset && asset->World());
  }
};

inline Ref<CZun3dWorldEngine> newWorld() {
  auto world = makeRef<CZun3dWorldEngine>([] { return 0u; });
  EXPECT_EQ(world->Initialize(), qlx::kOk);
  return world;
}

template <class Object, class As>
uint32_t named(CZun3dWorldEngine& world, QLXPaletteType type, const std::string& name, Object& object) {
  Ref<QLXPalette> palette;
  world.sceneGraph()->GetPalette(type, &palette);
  uint32_t id = 0;
  EXPECT_EQ(palette->Add(name, &id), qlx::kOk);
  EXPECT_EQ(palette->SetResourcePtr(id, static_cast<As*>(&object)), qlx::kOk);
  return id;
}

inline void addAmbientLight(CZun3dWorldEngine& world) {
  auto resource = makeRef<CQLXLightResource>();
  resource->SetSceneGraph(world.sceneGraph());
  resource->SetType(static_cast<uint32_t>(QLXLightType::Ambient));
  resource->SetColor(1, 1, 1);
  const uint32_t id = named<CQLXLightResource, QLXMarker>(world, QLXPaletteType::LightResources, "Sky", *resource);
  auto light = makeRef<CQLXLight>();
  light->SetSceneGraph(world.sceneGraph());
  named<CQLXLight, QLXNode>(world, QLXPaletteType::Nodes, "Sky", *light);
  EXPECT_EQ(light->SetParent(world.worldRoot()), qlx::kOk);
  EXPECT_EQ(light->SetLightResourceId(id), qlx::kOk);
}

// A model of the default resource, a plane of side 1 facing the camera, scaled to `side` and raised by `up`.
inline Ref<CQLXModel> addPlane(CZun3dWorldEngine& world, float side, float up = 0, const std::string& name = "Plane") {
  auto model = makeRef<CQLXModel>();
  model->SetSceneGraph(world.sceneGraph());
  named<CQLXModel, QLXNode>(world, QLXPaletteType::Nodes, name, *model);
  EXPECT_EQ(model->SetParent(world.worldRoot()), qlx::kOk);
  EXPECT_EQ(model->SetResourceId(0), qlx::kOk);
  QLXSGMatrix placed;
  placed.setScale(side, side, side);
  placed.setTranslation(0, up, 0);
  model->SetLocalMatrix(&placed);
  return model;
}

inline Ref<CZun3dWorldEngine> litPlane(float side, float up = 0) {
  Ref<CZun3dWorldEngine> world = newWorld();
  addAmbientLight(*world);
  addPlane(*world, side, up);
  return world;
}

}  // namespace ruvi::testing_world
