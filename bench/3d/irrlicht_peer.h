// Irrlicht 1.8, the other engine that the 3D frame and pick are measured beside, behind plain types: its own headers
// do not build as C++20, so only irrlicht_peer.cpp includes them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace irrlicht_peer {

struct Vertex {
  std::array<float, 3> position, normal;
  std::array<float, 2> texel;
};
using Matrix = std::array<float, 16>;  // as OpenGL loads it

// Irrlicht's OpenGL driver in a window of its own on the X display, drawing one mesh, lit by one directional light
// shining along -z, textured by a square RGBA picture without mipmaps, under each of the model matrices in turn.
class Frame {
 public:
  struct Scene {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;  // triangles
    std::vector<uint8_t> texels;    // RGBA, `textureSide` pixels square
    uint32_t textureSide = 0;
    std::array<float, 4> diffuse{}, ambient{};
    std::vector<Matrix> models;
    Matrix projection{};
  };

  // Null without an X display, or where Irrlicht's driver cannot start.
  static std::unique_ptr<Frame> open(uint32_t side, const Scene& scene);
  ~Frame();

  // A thread holds the current context of one window system at a time: the frame's is made current by hand, and let
  // go before another's is made current.
  void use() const;
  void leave() const;
  // Clears, draws every model and waits until the pixels are drawn.
  void draw();
  // The pixel at the middle of the last frame, red first.
  std::array<uint8_t, 4> middle() const;

 private:
  struct Engine;
  explicit Frame(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
  uint32_t side_ = 0;
};

// Irrlicht's octree triangle selector over meshes given where the world puts them, and its collision manager's
// nearest hit along a segment.
class Picker {
 public:
  struct Mesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<uint16_t> indices;
  };
  static std::unique_ptr<Picker> make(const std::vector<Mesh>& meshes);
  ~Picker();
  bool hits(const std::array<float, 3>& from, const std::array<float, 3>& to) const;

 private:
  struct Engine;
  explicit Picker(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
};

}  // namespace irrlicht_peer
