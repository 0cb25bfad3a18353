/*
 * Draws a lit, textured mesh at several places through Irrlicht's OpenGL driver, and tests line
 * segments against triangles through a second, windowless use of the engine. `Frame::open` does
 * all the setting up, so that `draw` only sets state and submits the mesh once for each model
 * matrix. `draw` and `middle` work on whatever context is current, so `use` must come before them
 * when another has been current, and `leave` gives the context up. `Picker::make` builds an octree
 * once, which `hits` then queries. Both factories return null when no device can be made.
 */
#include "irrlicht_peer.h"

#include <utility>

#include <irrlicht.h>
// X11 defines names as macros that Irrlicht's headers use.
// clang-format off
#include <GL/glx.h>
// clang-format on

namespace irrlicht_peer {
namespace {

using namespace irr;

// Irrlicht counts references: `drop` gives up one, and the object deletes itself with the last.
struct Dropped {
  void operator()(IReferenceCounted* object) const {
    if (object) object->drop();
  }
};
// Owns one reference, for objects from `new` or a create call. Pointers from getters are borrowed
// and stay raw.
template <class T>
using Held = std::unique_ptr<T, Dropped>;

// The matrix starts unfilled, as `setM` overwrites all sixteen elements.
core::matrix4 matrixOf(const Matrix& m) {
  core::matrix4 out(core::matrix4::EM4CONST_NOTHING);
  out.setM(m.data());
  return out;
}

video::SColor colourOf(const std::array<float, 4>& c) { return video::SColorf(c[0], c[1], c[2], c[3]).toSColor(); }

}  // namespace

// The device is declared first and so destroyed last, after the mesh buffer has been dropped.
struct Frame::Engine {
  Held<IrrlichtDevice> device;
  video::IVideoDriver* driver = nullptr;
  ::Display* display = nullptr;
  GLXContext context = nullptr;
  GLXDrawable drawable = 0;
  std::vector<uint8_t> texels;  // the picture's memory, which the image uses where it lies
  Held<scene::SMeshBuffer> mesh;
  video::SMaterial material;
  video::SLight light;
  std::vector<core::matrix4> models;
  core::matrix4 projection;
};

Frame::Frame(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
// The body runs before the engine is destroyed, so the device tears down its OpenGL objects with
// its own context current.
Frame::~Frame() {
  if (engine_->device) use();
}

std::unique_ptr<Frame> Frame::open(uint32_t side, const Scene& scene) {
  auto engine = std::make_unique<Engine>();
  SIrrlichtCreationParameters parameters;
  parameters.DriverType = video::EDT_OPENGL;
  parameters.WindowSize = core::dimension2d<u32>(side, side);
  parameters.Bits = 32;
  parameters.Vsync = false;
  parameters.LoggingLevel = ELL_NONE;
  engine->device.reset(createDeviceEx(parameters));
  if (!engine->device) return nullptr;
  engine->driver = engine->device->getVideoDriver();
  // The driver leaves its context current, on the drawable that it made for its window.
  engine->display = glXGetCurrentDisplay();
  engine->context = glXGetCurrentContext();
  engine->drawable = glXGetCurrentDrawable();
  if (!engine->display || !engine->context) return nullptr;
  video::IVideoDriver& driver = *engine->driver;

  // Both flags act when a texture is created, so they must be set before `addTexture`.
  driver.setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
  driver.setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);
  // Irrlicht's A8R8G8B8 lies in memory as B, G, R, A.
  engine->texels = scene.texels;
  // Swaps red and blue in the engine's own copy: 10, 20, 30, 40 becomes 30, 20, 10, 40. The bound
  // leaves an incomplete last texel alone.
  for (size_t i = 0; i + 3 < engine->texels.size(); i += 4) std::swap(engine->texels[i], engine->texels[i + 2]);
  // The last two arguments make the image use the vector's memory in place and not delete it; the
  // vector remains the owner.
  const Held<video::IImage> image(
      driver.createImageFromData(video::ECF_A8R8G8B8, core::dimension2d<u32>(scene.textureSide, scene.textureSide),
                                 engine->texels.data(), true, false));
  video::ITexture* texture = driver.addTexture("texels", image.get());

  engine->mesh.reset(new scene::SMeshBuffer);
  for (const Vertex& v : scene.vertices) {
    engine->mesh->Vertices.push_back(video::S3DVertex(v.position[0], v.position[1], v.position[2], v.normal[0],
                                                      v.normal[1], v.normal[2], video::SColor(255, 255, 255, 255),
                                                      v.texel[0], v.texel[1]));
  }
  for (const uint16_t index : scene.indices) engine->mesh->Indices.push_back(index);
  engine->mesh->recalculateBoundingBox();

  video::SMaterial& material = engine->material;
  material.Lighting = true;
  // Keeps the white vertex colours out of the lighting, which then uses the material's diffuse and
  // ambient colours.
  material.ColorMaterial = video::ECM_NONE;
  material.DiffuseColor = colourOf(scene.diffuse);
  material.AmbientColor = colourOf(scene.ambient);
  material.SpecularColor = video::SColor(255, 0, 0, 0);
  material.Shininess = 0;
  material.BackfaceCulling = false;
  material.setTexture(0, texture);
  material.TextureLayer[0].BilinearFilter = true;

  video::SLight& light = engine->light;
  light.Type = video::ELT_DIRECTIONAL;
  // This is the way the light travels, so a normal along +z faces it fully.
  light.Direction = core::vector3df(0, 0, -1);
  light.DiffuseColor = video::SColorf(1, 1, 1, 1);
  light.AmbientColor = video::SColorf(0, 0, 0, 1);
  light.SpecularColor = video::SColorf(0, 0, 0, 1);

  for (const Matrix& m : scene.models) engine->models.push_back(matrixOf(m));
  engine->projection = matrixOf(scene.projection);
  std::unique_ptr<Frame> frame(new Frame(std::move(engine)));
  frame->side_ = side;
  return frame;
}

void Frame::use() const { glXMakeCurrent(engine_->display, engine_->drawable, engine_->context); }
// Letting go of a context that is not current would fail while another window system's is.
void Frame::leave() const {
  if (glXGetCurrentContext() == engine_->context) glXMakeCurrent(engine_->display, None, nullptr);
}

// Needs this frame's context current. It does not call `endScene`, so the buffers are not swapped
// and `middle` can read the picture afterwards.
void Frame::draw() {
  video::IVideoDriver& driver = *engine_->driver;
  driver.beginScene(true, true, video::SColor(255, 0, 0, 0));
  driver.setTransform(video::ETS_PROJECTION, engine_->projection);
  driver.setTransform(video::ETS_VIEW, core::IdentityMatrix);
  // Lights stay with the driver until deleted; without this every frame would add one more.
  driver.deleteAllDynamicLights();
  driver.addDynamicLight(engine_->light);
  for (const core::matrix4& model : engine_->models) {
    driver.setTransform(video::ETS_WORLD, model);
    driver.setMaterial(engine_->material);
    driver.drawMeshBuffer(engine_->mesh.get());
  }
  uint8_t pixel[4];
  // Reading a pixel back makes OpenGL finish the drawing first, so a caller's timing covers the
  // rendering and not just the queueing of commands.
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

// For a side of 256 this reads the pixel at 128, 128. It needs the context current and a frame
// drawn.
std::array<uint8_t, 4> Frame::middle() const {
  std::array<uint8_t, 4> pixel{};
  const auto at = static_cast<GLint>(side_ / 2);
  glReadPixels(at, at, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

// `collisions` belongs to the device's scene manager and is not dropped here; the selector,
// declared after the device, goes before it.
struct Picker::Engine {
  Held<IrrlichtDevice> device;
  Held<scene::ITriangleSelector> selector;
  scene::ISceneCollisionManager* collisions = nullptr;
};

Picker::Picker(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
Picker::~Picker() = default;

std::unique_ptr<Picker> Picker::make(const std::vector<Mesh>& meshes) {
  auto engine = std::make_unique<Engine>();
  SIrrlichtCreationParameters parameters;
  // The null driver renders nothing; picking needs only the scene manager.
  parameters.DriverType = video::EDT_NULL;
  parameters.LoggingLevel = ELL_NONE;
  engine->device.reset(createDeviceEx(parameters));
  if (!engine->device) return nullptr;
  scene::ISceneManager* scenes = engine->device->getSceneManager();
  const Held<scene::SMesh> mesh(new scene::SMesh);
  for (const Mesh& part : meshes) {
    const Held<scene::SMeshBuffer> buffer(new scene::SMeshBuffer);
    for (const auto& p : part.positions) {
      buffer->Vertices.push_back(video::S3DVertex(p[0], p[1], p[2], 0, 0, 1, video::SColor(255, 255, 255, 255), 0, 0));
    }
    for (const uint16_t index : part.indices) buffer->Indices.push_back(index);
    buffer->recalculateBoundingBox();
    // The mesh takes its own reference, so the buffer outlives the local handle.
    mesh->addMeshBuffer(buffer.get());
  }
  // Joins the boxes of the buffers, so each of those must have been computed first.
  mesh->recalculateBoundingBox();
  scene::IMeshSceneNode* node = scenes->addMeshSceneNode(mesh.get());
  // The selector places its triangles by the node's absolute transform, which is otherwise updated
  // when the scene is drawn, and this scene never is.
  node->updateAbsolutePosition();
  engine->selector.reset(scenes->createOctreeTriangleSelector(mesh.get(), node));
  engine->collisions = scenes->getSceneCollisionManager();
  return std::unique_ptr<Picker>(new Picker(std::move(engine)));
}

// Only the stretch between the two points counts: from z = 5 to z = 1 misses a triangle lying at z
// = 0. The point, triangle and node are outputs that the call requires and that are discarded
// here.
bool Picker::hits(const std::array<float, 3>& from, const std::array<float, 3>& to) const {
  core::vector3df point;
  core::triangle3df triangle;
  scene::ISceneNode* met = nullptr;
  const core::line3df segment(from[0], from[1], from[2], to[0], to[1], to[2]);
  return engine_->collisions->getCollisionPoint(segment, engine_->selector.get(), point, triangle, met);
}

}  // namespace irrlicht_peer
