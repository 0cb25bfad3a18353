// One world holding something of every kind that a world file carries: saved, loaded whole and a byte at a time,
// and saved again to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "3d/animation/motion/motion.h"
#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/base/blocks/block_types.h"
#include "3d/geometry/authoring/mesh_generator.h"
#include "3d/geometry/collision/collision_param.h"
#include "3d/geometry/deform/deform_modifier.h"
#include "3d/geometry/mapping/uv_generator.h"
#include "3d/geometry/particles/particle_generator.h"
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/geometry/subdivision/subdiv_modifier.h"
#include "3d/geometry/text/text_modifier.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/render/shaders/stylised/inker_shader.h"
#include "3d/render/shaders/stylised/painter_shader.h"
#include "3d/render/shaders/stylised/print_shaders.h"
#include "3d/render/textures/texture_manager.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/model.h"
#include "3d/scene/modifiers/lod_param.h"
#include "3d/scene/nodes/group.h"
#include "3d/scene/views/view.h"

#include "3d/worldfile/model_world.h"
#include "3d/worldfile/second_decoder.h"

namespace ruvi {
namespace {

// Makes an object, gives it the world's scene graph, then enters it in a palette in two steps: Add
// yields the id for the name, and SetResourcePtr hangs the object on that id. `Interface` is the
// base through which the graph is set and the palette receives the pointer, so a shader is stored
// as QLXShader and a node as QLXNode. The returned reference lets the caller go on setting the
// object up after it is in the palette.
template <class Object, class Interface = QLXMarker>
Ref<Object> store(World& world, QLXPaletteType palette, const std::string& name) {
  auto made = makeRef<Object>();
  static_cast<Interface*>(made.get())->SetSceneGraph(world.graph.get());
  uint32_t id = 0;
  world.palette(palette)->Add(name, &id);
  world.palette(palette)->SetResourcePtr(id, static_cast<Interface*>(made.get()));
  return made;
}

// Looks the name up at the moment of the call, so the entry must already be stored: "Wood" before
// the shader that uses it, "Sun" and "Ball" before the nodes.
uint32_t idOf(World& world, QLXPaletteType palette, const std::string& name) {
  uint32_t id = 0;
  world.palette(palette)->Find(name, &id);
  return id;
}

// Appends a new modifier to the resource's chain, with the scene graph set before the chain takes
// it. The order of calls is the order in the chain, and addNodes relies on that to find the
// skeleton of "Ball".
template <class Modifier>
Ref<Modifier> behind(World& world, QLXModifier& resource) {
  auto made = makeRef<Modifier>();
  QLXModifier* member = made.get();
  member->SetSceneGraph(world.graph.get());
  resource.AppendModifier(member);
  return made;
}

// Fills the light, material, texture, shader and motion palettes. Inside, the material and texture
// must exist before the "Toon" shader, which refers to both by palette id; later, addNodes needs
// "Sun" and "Wave" from here.
void addAppearance(World& world) {
  store<CQLXLightResource>(world, QLXPaletteType::LightResources, "Sun")->SetType(2);
  const auto wood = store<CQLXMaterialResource>(world, QLXPaletteType::Materials, "Wood");
  wood->SetAttributes(0x02 | 0x20);
  wood->SetDiffuse(0.5f, 0.25f, 0.125f);

  // The texture manager creates the texture, so `store` cannot be used: the scene graph and the
  // palette entry are set by hand here and below.
  Ref<QLXTextureObject> texture;
  CQLXTextureManager::Get()->CreateTexture(&texture);
  texture->SetSceneGraph(world.graph.get());
  // Attributes are passed as raw bytes with their size, hence the 4 and the address of a 32-bit
  // value.
  const uint32_t side = 2;
  texture->SetAttribute(texture_key::kWidth, 4, &side);
  texture->SetAttribute(texture_key::kHeight, 4, &side);
  Ref<QLXTextureSource> source;
  // The pixels come in the way a loaded file would bring them: a source of the compressed kind is
  // made for the texture, initialised as a decoder, and then handed its blocks, the declaration
  // ahead of the image.
  CQLXTextureManager::Get()->CreateImageSourceOfKind(texture.get(), kCompressedSourceKind, &source);
  qlxQuery<QLXDecoder>(source)->InitializeDecoder(world.services.get());
  // A declaration of two by two pixels of one byte each, and the image's four bytes.
  qlxQuery<QLXDecoder>(source)->PutNextBlock(
      Payload().text("Grain").u8(7).u32(2).u32(2).u8(1).block(block::kTextureDeclaration).get());
  // After the name come the encoding 3, the width and height, the data length 4 and the four bytes
  // 1 to 4. TheSecondReaderAgreesOnEveryKindOfBlock expects these same values back, so change both
  // together.
  qlxQuery<QLXDecoder>(source)->PutNextBlock(
      Payload().text("Grain").u8(3).u32(2).u32(2).u32(4).u8(1).u8(2).u8(3).u8(4).block(block::kTextureImage).get());
  uint32_t id = 0;
  world.palette(QLXPaletteType::Textures)->Add("Grain", &id);
  world.palette(QLXPaletteType::Textures)->SetResourcePtr(id, texture.get());

  // The palette holds just this head of the shader chain. The four shaders made below get no entry
  // of their own and are reached through SetNextShader, which is why their blocks carry the name
  // "Toon" and a position from 1 to 4.
  const auto lit = store<CQLXShaderLitTexture, QLXShader>(world, QLXPaletteType::Shaders, "Toon");
  lit->SetMaterialId(idOf(world, QLXPaletteType::Materials, "Wood"));
  lit->SetTexture(0, id);
  auto inker = makeRef<CQLXShaderInker>();
  auto painter = makeRef<CQLXShaderPainter>();
  auto engraver = makeRef<CQLXShaderEngraver>();
  auto newsprint = makeRef<CQLXShaderNewsprint>();
  engraver->SetRotation(120);
  engraver->SetBrightness(6.7f);
  painter->SetShadowPercentage(70);
  newsprint->SetDensity(12);
  lit->SetNextShader(inker.get());
  inker->SetNextShader(painter.get());
  painter->SetNextShader(engraver.get());
  engraver->SetNextShader(newsprint.get());

  // Three keys at 0, 0.5 and 1 second, moving x through 0, 0.25 and 0.5 and turning about y by 0,
  // 0.5 and 1 radian. The end of the second test computes the same values again from k.
  const auto wave = store<CQLXMotionResource, QLXMotionResource>(world, QLXPaletteType::Motions, "Wave");
  uint32_t track = 0;
  wave->AddTrack("arm", &track);
  std::vector<QLXKeyFrame> keys(3);
  for (uint32_t k = 0; k < keys.size(); ++k) {
    keys[k].time = 0.5f * float(k);
    keys[k].location = {0.25f * float(k), 0, 0.5f};
    keys[k].rotation = QLXQuaternion::axisAngle({0, 1, 0}, 0.5f * float(k));
  }
  wave->InsertKeyFrames(track, uint32_t(keys.size()), keys.data());
}

// Adds one model resource for each generator kind under test, some with modifiers behind them. The
// skeleton must be the first modifier behind "Ball", because addNodes takes whatever
// GetNextModifier gives there and queries it as a skeleton.
void addResources(World& world) {
  const auto ball = world.add<CQLXSphereGenerator>("Ball");
  ball->SetRadius(2);
  // Players sit right behind the resource, as scripts attach them.
  behind<CQLXSkeletonModifier>(world, *ball)->ChooseMode(CQLXSkeletonModifier::Mode::kBones);
  world.inkerBehind(*ball)->SetCreaseThreshold(0.5f);
  const auto crate = world.add<CQLXBoxGenerator>("Crate");
  crate->SetWidth(3);
  const auto smooth = behind<CQLXSubdivModifier>(world, *crate);
  smooth->SetDepth(2);
  smooth->SetTension(30);
  smooth->SetAdaptive(true);
  const auto tube = world.add<CQLXCylinderGenerator>("Tube");
  behind<CQLXDeformModifier>(world, *tube);
  world.add<CQLXPlaneGenerator>("Floor")->SetLength(10);

  const auto mesh = world.add<CQLXMeshGenerator>("Quad");
  // The descriptor sizes the mesh before anything is written: one face, three positions, and three
  // coordinates in one texture layer. The second reader finds these counts again in the
  // generator's block.
  QLXAuthorMeshDesc desc;
  desc.numFaces = 1;
  desc.numPositions = 3;
  desc.numTexLayers = 1;
  desc.numTexCoords[0] = 3;
  mesh->Allocate(&desc);
  // The face starts out pointing at nothing; GetFace ties it to face 0, so the assignments in the
  // loop write into the mesh itself. Corner k uses position k and coordinate k.
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  mesh->GetFace(0, &face);
  for (uint32_t k = 0; k < 3; ++k) face.position(k) = face.texCoord(0, k) = k;
  mesh->SetPosition(1, {1, 0, 0});
  mesh->SetPosition(2, {0, 1, 0});
  mesh->SetTexCoord(1, 0, {1, 0});
  mesh->Build();
  behind<CQLXModifierUVGenerator>(world, *mesh)->SetMappingMode(kUVSpherical);

  const auto sparks = world.add<CQLXParticleGenerator>("Sparks");
  sparks->SetNumParticles(20);
  // Two path points of three floats each. The second reader checks their count and the 2 that is
  // the second point's y.
  const QLXVector3 path[2] = {{0, 0, 0}, {0, 2, 0}};
  sparks->SetPath(2, path);

  const auto text = world.add<CQLXModifier3DGlyphGen>("Title");
  // The calls nest as string, glyph, path, and must be closed in the reverse order. The outline is
  // one move and two lines, which the second test counts by opcode.
  text->StartGlyphString();
  text->StartGlyph();
  text->StartPath();
  text->MoveTo(0, 0, true);
  text->LineTo(2, 0);
  text->LineTo(1, 2);
  text->EndPath();
  text->EndGlyph(3, 0);
  text->EndGlyphString();

  const auto hull = world.add<CQLXPhysicsMesh>("Hull");
  // One face, three vertices and no normals, which is why the normals passed below are null. The
  // nine corner floats are three vertices of x, y and z.
  const QLXPhysicsMeshDesc part{1, 3, 0};
  hull->Allocate(1, &part);
  const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const uint16_t indices[3] = {0, 1, 2};
  hull->SetPositionsAndNormals(0, corners, nullptr);
  hull->SetFaces(0, indices);
}

// Must run last: it looks up "Sun" and "Ball" by name, queues the motion "Wave", and needs the
// skeleton already standing behind "Ball". The variable `ball` here is the model node "Hero", not
// the resource it shows.
void addNodes(World& world) {
  const auto arm = store<CQLXGroup, QLXNode>(world, QLXPaletteType::Nodes, "Arm");
  const auto lamp = store<CQLXLight, QLXNode>(world, QLXPaletteType::Nodes, "Lamp");
  lamp->SetLightResourceId(idOf(world, QLXPaletteType::LightResources, "Sun"));
  lamp->SetParent(arm.get());
  const auto ball = store<CQLXModel, QLXNode>(world, QLXPaletteType::Nodes, "Hero");
  ball->SetResourceId(idOf(world, QLXPaletteType::ModelResources, "Ball"));
  ball->SetParent(arm.get());
  store<CQLXView, QLXNode>(world, QLXPaletteType::Nodes, "Eye")->SetAttachedObject(ball.get());

  const Ref<QLXModifier> resource = world.resource("Ball");
  // The modifier directly behind the resource is the skeleton that addResources put there first.
  // It is fetched before the physics modifier joins the chain, and becomes the owner of the player
  // parameter below.
  const auto bones = qlxQuery<CQLXSkeletonModifier>(resource->GetNextModifier().get());
  behind<CQLXPhysicsModifier>(world, *resource);
  const auto lod = makeRef<CQLXMRMGeneratorParam>();
  static_cast<QLXMRMGeneratorParam*>(lod.get())->SetSceneGraph(world.graph.get());
  ball->AppendModifierParam(lod.get());
  const auto player = makeRef<CQLXSkeletonModifierParam>();
  player->SetSceneGraph(world.graph.get());
  player->SetOwner(static_cast<QLXModifier*>(bones.get()));
  QLXPlayOptions options;
  options.deferMapping = true;
  // The same motion is queued twice on purpose: the player's block must list both entries, not one
  // for each distinct name.
  player->Queue("Wave", options);
  player->Queue("Wave", options);
  ball->AppendModifierParam(player.get());
  const auto collision = makeRef<CQLXPhysicsModifierParam>();
  static_cast<QLXModifierParam*>(collision.get())->SetSceneGraph(world.graph.get());
  ball->AppendModifierParam(collision.get());
}

// The order matters: nodes refer to lights, motions and model resources by id or name, so those
// are made first.
void buildEveryKind(World& world) {
  addAppearance(world);
  addResources(world);
  addNodes(world);
}

// The block types of a file, in file order.
std::vector<uint32_t> blockTypes(const std::vector<uint8_t>& file) {
  std::vector<uint32_t> types;
  // Puts a 32-bit little-endian number together from four bytes, whatever the byte order of the
  // machine.
  const auto word = [&file](size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
  };
  // Going on only while eight bytes remain keeps both header reads inside the file; a length that
  // runs past the end simply stops the walk.
  for (size_t at = 0; at + 8 <= file.size();) {
    types.push_back(word(at));
    // Skips the type, the length and the payload rounded up to four bytes. A payload of 5 takes (5
    // + 3) / 4 * 4 = 8, so the next block starts 16 bytes on.
    at += 8 + (word(at + 4) + 3) / 4 * 4;
  }
  return types;
}

TEST(EveryKind, AWorldOfEveryKindSavesLoadsAndSavesAgainToTheSameBytes) {
  World source;
  buildEveryKind(source);
  const std::vector<uint8_t> file = source.save();
  const std::vector<uint32_t> types = blockTypes(file);
  // Without this check the comparisons below could pass on a world that lacks one of these kinds,
  // since a block that was never written cannot differ.
  for (const uint32_t expected : {block::kLightResource,   block::kMaterialSecond,    block::kTextureDeclaration,
                                  block::kTextureImage,    block::kTextureOptions,    block::kLitTexture,
                                  block::kInker,           block::kPainter,           block::kEngraver,
                                  block::kNewsprint,       block::kMotionMixer,       block::kSphereGenerator,
                                  block::kBoxGenerator,    block::kCylinderGenerator, block::kPlaneGenerator,
                                  block::kMeshGenerator,   block::kParticleGenerator, block::kGlyphGenerator,
                                  block::kPhysicsMesh,     block::kUVModifier,        block::kInkerModifier,
                                  block::kPhysicsModifier, block::kDeformModifier,    block::kLevelOfDetailParam,
                                  block::kPlayerParam,     block::kCollisionParam}) {
    EXPECT_NE(std::find(types.begin(), types.end(), expected), types.end()) << std::hex << expected;
  }

  World whole;
  ASSERT_EQ(whole.load(file), qlx::kOk);
  // Comparing saved bytes covers what the writer puts in a file without a check for each field. An
  // error that writer and loader share would still pass, so the next test looks at the values
  // themselves.
  EXPECT_EQ(whole.save(), file);

  // Fed a byte at a time, or in pieces of any size with any number of steps between them (none, or several that
  // bring nothing new), the same world arrives.
  for (const uint32_t seed : {0u, 1u, 2u, 3u}) {
    // A new world for each seed, so that nothing left from an earlier load can fill a gap in this
    // one.
    World streamed;
    ASSERT_EQ(streamed.trickle(file, seed), qlx::kOk) << seed;
    EXPECT_EQ(streamed.save(), file) << seed;
  }
}

TEST(EveryKind, TheSecondReaderAgreesOnEveryKindOfBlock) {
  World source;
  buildEveryKind(source);
  const std::vector<uint8_t> file = source.save();
  // Decoded blocks by type, then in file order, each as a flat list of fields. Asking for an
  // absent type with [] gives an empty list, so the size checks below fail cleanly; they must come
  // before any [0].
  std::map<uint32_t, std::vector<std::vector<second::PlainValue>>> plain;
  std::vector<second::Motion> motions;
  std::vector<second::TextureImage> images;
  for (const second::Block& block : second::splitFile(file)) {
    const auto* layout = std::find_if(std::begin(second::kPlainLayouts), std::end(second::kPlainLayouts),
                                      [&](const second::PlainLayout& l) { return l.type == block.type; });
    try {
      // Every block of a plain kind is read to its last byte.
      if (layout != std::end(second::kPlainLayouts)) plain[block.type].push_back(second::readPlain(block));
      if (block.type == block::kMotionMixer) motions.push_back(second::Motion::read(block));
      if (block.type == block::kTextureImage) images.push_back(second::TextureImage::read(block));
      for (const uint32_t type : {block::kMeshGenerator, block::kParticleFirst, block::kGlyphGenerator,
                                  block::kParticleGenerator, block::kPhysicsMesh}) {
        if (block.type == type) plain[type].push_back(second::readGenerator(block));
      }
    } catch (const second::Failure& failure) {
      // A block that cannot be read is reported with its type and the loop goes on, so one run
      // shows all such blocks.
      ADD_FAILURE() << std::hex << block.type << ": " << failure.what();
    }
  }
  // Keeps the string fields alone, in order. An index into this result is therefore not an index
  // into the block's fields: the player's queue count is field 3, while its "Wave" entries are
  // texts 1 and 2.
  const auto texts = [](const std::vector<second::PlainValue>& values) {
    std::vector<std::string> out;
    for (const second::PlainValue& v : values) {
      if (v.kind == 's') out.push_back(v.s);
    }
    return out;
  };

  EXPECT_EQ(plain[block::kTextEncoding].size(), 1u);
  ASSERT_EQ(plain[block::kMaterialSecond].size(), 1u);
  const auto& wood = plain[block::kMaterialSecond][0];
  // The material is taken from the source world because the fixture never sets an opacity; what
  // the file holds is compared with what the object reports. The reference returned by the lambda
  // lives to the end of the whole expression, long enough for qlxQuery to use its pointer.
  const Ref<QLXMaterialResource> material = qlxQuery<QLXMaterialResource>([&] {
    Ref<QLXUnknown> held;
    source.palette(QLXPaletteType::Materials)->GetResourcePtr(idOf(source, QLXPaletteType::Materials, "Wood"), &held);
    return held;
  }()
                                                                              .get());
  ASSERT_TRUE(material);
  float opacity = 0;
  material->GetOpacity(&opacity);
  ASSERT_EQ(wood.size(), 7u);  // name, attributes, diffuse and its alpha, opacity
  EXPECT_EQ(wood[0].s, "Wood");
  EXPECT_EQ(wood[1].u, material->GetAttributes());
  EXPECT_EQ((std::vector<float>{wood[2].f, wood[3].f, wood[4].f, wood[5].f, wood[6].f}),
            (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f, opacity}));

  ASSERT_EQ(plain[block::kTextureDeclaration].size(), 1u);
  const auto& declared = plain[block::kTextureDeclaration][0];
  EXPECT_EQ(declared[0].s, "Grain");
  EXPECT_EQ((std::vector<uint32_t>{declared[1].u, declared[2].u, declared[3].u, declared[4].u}),
            (std::vector<uint32_t>{7, 2, 2, 1}));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].name, "Grain");
  EXPECT_EQ((std::vector<uint32_t>{images[0].encoding, images[0].width, images[0].height}),
            (std::vector<uint32_t>{3, 2, 2}));
  EXPECT_EQ(images[0].data, (std::vector<uint8_t>{1, 2, 3, 4}));
  // The fixture feeds the texture no options block; this one comes from saving.
  ASSERT_EQ(plain[block::kTextureOptions].size(), 1u);
  EXPECT_EQ(plain[block::kTextureOptions][0][0].s, "Grain");

  ASSERT_EQ(plain[block::kLevelOfDetailParam].size(), 1u);
  const auto& lod = plain[block::kLevelOfDetailParam][0];
  EXPECT_EQ(lod[0].s, "Hero");
  EXPECT_EQ(lod[2].f, 1.0f);  // the bias a fresh parameter has
  // Parameters belong to the model node, so their blocks name "Hero" and not the resource "Ball".
  ASSERT_EQ(plain[block::kCollisionParam].size(), 1u);
  EXPECT_EQ(plain[block::kCollisionParam][0][0].s, "Hero");
  ASSERT_EQ(plain[block::kPlayerParam].size(), 1u);
  const auto& player = plain[block::kPlayerParam][0];
  EXPECT_EQ(player[3].u, 2u);  // two queued motions
  EXPECT_EQ(texts(player), (std::vector<std::string>{"Hero", "Wave", "Wave"}));

  // The shaders: the lit texture names its material and its one layer's texture; the chained ones follow it in
  // order, with their settings (an engraver's rotation of 120 degrees and brightness of 6.7 exactly as they were
  // set, so that the world read back writes them the same).
  ASSERT_EQ(plain[block::kLitTexture].size(), 1u);
  EXPECT_EQ(texts(plain[block::kLitTexture][0]), (std::vector<std::string>{"Toon", "Wood", "Grain"}));
  std::vector<uint32_t> chain;
  // Gathers the chain positions in the order in which the fixture linked the shaders, so 1, 2, 3,
  // 4 means that the links survived, wherever the blocks lie in the file.
  for (const uint32_t type : {block::kInker, block::kPainter, block::kEngraver, block::kNewsprint}) {
    ASSERT_EQ(plain[type].size(), 1u) << std::hex << type;
    EXPECT_EQ(plain[type][0][0].s, "Toon");
    chain.push_back(plain[type][0][1].u);
  }
  EXPECT_EQ(chain, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(plain[block::kEngraver][0][3].f, 6.7f);
  EXPECT_EQ(plain[block::kEngraver][0][5].f, 120.0f);
  EXPECT_EQ(plain[block::kPainter][0][7].u, 70u);
  EXPECT_EQ(plain[block::kNewsprint][0][4].f, 12.0f);

  // The nodes with their parents and what they name.
  const auto namesOf = [&](uint32_t type, std::initializer_list<size_t> at) {
    std::vector<std::string> out;
    if (plain[type].size() != 1) return out;
    const std::vector<std::string> all = texts(plain[type][0]);
    for (const size_t i : at) out.push_back(i < all.size() ? all[i] : "?");
    return out;
  };
  // Name and parent, then the light's resource after the user properties.
  EXPECT_EQ(namesOf(block::kLastNode - 1, {0, 1}), (std::vector<std::string>{"Arm", ""}));
  // Text 2 is the user properties, which are skipped.
  EXPECT_EQ(namesOf(block::kLastNode - 2, {0, 1, 3}), (std::vector<std::string>{"Lamp", "Arm", "Sun"}));
  ASSERT_EQ(plain[block::kLastNode].size(), 1u);  // the model
  const std::vector<std::string> hero = texts(plain[block::kLastNode][0]);
  ASSERT_EQ(hero.size(), 6u);
  EXPECT_EQ(hero[0], "Hero");
  EXPECT_EQ(hero[3], "Ball");
  ASSERT_EQ(plain[block::kLastNode - 3].size(), 1u);  // the view, attached to the model
  const std::vector<std::string> eye = texts(plain[block::kLastNode - 3][0]);
  ASSERT_EQ(eye.size(), 6u);
  EXPECT_EQ(eye[0], "Eye");
  EXPECT_EQ(eye[5], "Hero");

  // The modifiers behind the resources: the coordinate generator's spherical mapper, the subdivision settings.
  ASSERT_EQ(plain[block::kUVModifier].size(), 1u);
  EXPECT_EQ(plain[block::kUVModifier][0][0].s, "Quad");
  EXPECT_EQ(plain[block::kUVModifier][0][3].u, uint32_t(kUVSpherical));
  ASSERT_EQ(plain[block::kSubdivModifier].size(), 1u);
  const auto& smooth = plain[block::kSubdivModifier][0];
  EXPECT_EQ(smooth[0].s, "Crate");
  // Field 3 is the depth of 2 that addResources set, and field 4, checked next, its tension of 30.
  EXPECT_EQ((std::vector<uint32_t>{smooth[2].u, smooth[3].u, smooth[6].u}), (std::vector<uint32_t>{1, 2, 1}));
  EXPECT_EQ(smooth[4].f, 30.0f);

  // Generators whose fields follow from counts read before them.
  const auto values = [&plain](uint32_t type, std::initializer_list<size_t> at) {
    std::vector<uint32_t> out;
    if (plain[type].size() != 1) return out;
    for (const size_t i : at) out.push_back(i < plain[type][0].size() ? plain[type][0][i].u : 0xDEAD);
    return out;
  };
  // Name, chain index, then one face, three positions, the normals, no colours, three coordinates in one layer.
  EXPECT_EQ(values(block::kMeshGenerator, {2, 3, 5, 6, 7}), (std::vector<uint32_t>{1, 3, 0, 3, 1}));
  const std::vector<second::PlainValue>& sparks = plain[block::kParticleGenerator].at(0);
  EXPECT_EQ(sparks[0].s, "Sparks");
  ASSERT_GT(sparks.size(), 47u);
  // With the count at field 25, the points fill fields 26 to 31: the first is 26 to 28, the second
  // 29 to 31, so field 30 is the second point's y.
  EXPECT_EQ(sparks[25].u, 2u);  // the path's two points follow
  EXPECT_EQ(sparks[30].f, 2.0f);
  EXPECT_EQ(sparks[47].u, 20u);  // after one region point, sizes, colours, tween mode and distribution
  // The outline: a path of a move and two lines inside its glyph.
  std::vector<uint32_t> opcodes;
  const auto& title = plain[block::kGlyphGenerator].at(0);
  // Field 10 is the opcode count and the opcodes start at 11; the block's last two fields are not
  // part of the outline.
  for (size_t i = 11; i < title.size() - 2;) {
    opcodes.push_back(title[i].u);
    // Operands by opcode: 3, the move, has three and 4, the line, has two, matching the arguments
    // of MoveTo and LineTo. A wrong entry would make the walk take operands for opcodes, which the
    // count check below is there to catch.
    static constexpr size_t kOperands[] = {0, 0, 0, 3, 2, 6, 0, 2, 0};
    // Opcodes above 8 share the last entry, which keeps the lookup inside the table and still
    // moves on by one field.
    i += 1 + kOperands[std::min<size_t>(title[i].u, 8)];
  }
  EXPECT_EQ(title[10].u, opcodes.size());
  EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), 4u), 2);
  EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), 3u), 1);
  // One mesh of three vertices, no normals and one face.
  EXPECT_EQ(values(block::kPhysicsMesh, {2, 3, 4, 5}), (std::vector<uint32_t>{1, 3, 0, 1}));

  // The motion's keys come back within the quantisation steps its block gives.
  ASSERT_EQ(motions.size(), 1u);
  const second::Motion& wave = motions[0];
  EXPECT_EQ(wave.name, "Wave");
  ASSERT_EQ(wave.tracks.size(), 1u);
  const second::Motion::Track& arm = wave.tracks[0];
  EXPECT_EQ(arm.name, "arm");
  ASSERT_EQ(arm.keys.size(), 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    const second::Motion::Key& key = arm.keys[k];
    EXPECT_NEAR(key.time, 0.5f * float(k), wave.timeStep) << k;
    const float position[3] = {0.25f * float(k), 0, 0.5f};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(key.position[i], position[i], arm.positionStep) << k;
    // The fixture sets no scale, so the keys must hold the neutral 1.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(key.scale[i], 1.0f, arm.scaleStep) << k;
    // About the y axis by half a radian a key.
    const float half = 0.25f * float(k);
    // Rotations are stored w, x, y, z, so a turn about y shows in elements 0 and 2. For k = 2 the
    // angle is 1 radian and the half angle 0.5, giving w near 0.878 and y near 0.479. The
    // tolerance is wider than one step because w is not coded but follows from the other three,
    // and a later key is coded as a turn from the one before.
    EXPECT_NEAR(key.rotation[0], std::cos(half), 4 * wave.rotationStep) << k;
    EXPECT_NEAR(key.rotation[2], std::sin(half), 4 * wave.rotationStep) << k;
    EXPECT_NEAR(key.rotation[1], 0, 4 * wave.rotationStep) << k;
    EXPECT_NEAR(key.rotation[3], 0, 4 * wave.rotationStep) << k;
  }
}

}  // namespace
}  // namespace ruvi
