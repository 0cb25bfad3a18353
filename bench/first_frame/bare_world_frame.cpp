// The yardstick for the 3D world's first frame: SDL2 and OpenGL ES 1.1 alone open the window that the player opens and
// draw once what the player draws in it, in the states the player draws it with, so that the software renderer's
// costs of its first draws lie on this side too:
// - the stage's picture, a texture of our byte order as large as the window where the context allows, on a quad;
// - the world's rectangle cleared to its background under a scissor, since the stage shows around it;
// - the meshes of the tour's world as `world_meshes.orm` printed them, lit by a directional light with highlights
//   and an ambient one, back faces culled: the floor with its tiled texture in 16 bits with all its mipmaps, the
//   box's inked edges as smoothed lines with points at their ends, the ball as a cartoon, a two-texel ramp replacing
//   its colour, with its outline drawn the same way.
// It reads the meshes and works out the lines before it starts drawing only in that it must have them; the whole run
// is timed from outside, as the player's is. It prints the milliseconds to the present.
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The world's sprite covers the stage from row 40 to row 440.
constexpr int kSpriteTop = 40;
constexpr int kSpriteBottom = 440;
// The floor's texture transform scales the texture to a sixth, which tiles it six times across.
constexpr float kFloorTiles = 6;
constexpr int kStride = 8;  // floats a vertex: position, normal, texture coordinate

enum class Drawn { Plainly = 0, Inked = 1, AsCartoon = 2 };

struct Mesh {
  std::vector<float> vertices;
  std::vector<uint16_t> faces;
  std::vector<uint16_t> lines;  // pairs of corners
};

struct Model {
  std::array<float, 4> colour{};
  bool textured = false;
  Drawn drawn = Drawn::Plainly;
  std::array<float, 16> matrix{};
  std::vector<Mesh> meshes;
};

struct Scene {
  std::vector<Model> models;
  std::array<float, 16> camera{};
  float fieldOfView = 30;
};

// Reads the lines of the printed world; each begins with " -- " and a quoted word.
bool readScene(const char* path, Scene& scene) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string dashes, word;
    words >> dashes >> word;
    if (word == "\"model\"") {
      Model& m = scene.models.emplace_back();
      float r = 0, g = 0, b = 0, textured = 0;
      int drawn = 0;
      words >> r >> g >> b >> textured >> drawn;
      m.colour = {r / 255, g / 255, b / 255, 1};
      m.textured = textured != 0;
      m.drawn = static_cast<Drawn>(std::clamp(drawn, 0, 2));
    } else if (word == "\"matrix\"" && !scene.models.empty()) {
      for (float& v : scene.models.back().matrix) words >> v;
    } else if (word == "\"mesh\"" && !scene.models.empty()) {
      scene.models.back().meshes.emplace_back();
    } else if (word == "\"v\"" && !scene.models.empty() && !scene.models.back().meshes.empty()) {
      for (int i = 0; i < kStride; ++i) {
        float v = 0;
        words >> v;
        scene.models.back().meshes.back().vertices.push_back(v);
      }
    } else if (word == "\"f\"" && !scene.models.empty() && !scene.models.back().meshes.empty()) {
      for (int i = 0; i < 3; ++i) {
        int corner = 0;
        words >> corner;
        scene.models.back().meshes.back().faces.push_back(static_cast<uint16_t>(corner - 1));
      }
    } else if (word == "\"camera\"") {
      for (float& v : scene.camera) words >> v;
      words >> scene.fieldOfView;
    }
  }
  return !scene.models.empty();
}

using Vector = std::array<float, 3>;

Vector transformed(const std::array<float, 16>& m, const float* p, float w) {
  return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12] * w, m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13] * w,
          m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14] * w};
}

Vector minus(const Vector& a, const Vector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vector cross(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The edges an inker draws by default: where the surface ends, and where it turns away from the eye. Corners at the
// same place are one corner, so that a seam of the texture is no edge.
void findLines(const Model& model, const Vector& eye, Mesh& mesh) {
  const size_t count = mesh.vertices.size() / kStride;
  std::vector<Vector> at(count);
  std::map<Vector, uint16_t> first;
  std::vector<uint16_t> same(count);
  for (size_t i = 0; i < count; ++i) {
    at[i] = transformed(model.matrix, &mesh.vertices[i * kStride], 1);
    same[i] = first.try_emplace(at[i], static_cast<uint16_t>(i)).first->second;
  }
  struct Sides {
    uint16_t a, b;
    int faces = 0;
    bool towards = false, away = false;
  };
  std::map<std::pair<uint16_t, uint16_t>, Sides> edges;
  for (size_t f = 0; f + 2 < mesh.faces.size(); f += 3) {
    const uint16_t* c = &mesh.faces[f];
    const Vector normal = cross(minus(at[c[1]], at[c[0]]), minus(at[c[2]], at[c[0]]));
    const bool facing = dot(normal, minus(eye, at[c[0]])) > 0;
    for (int k = 0; k < 3; ++k) {
      const uint16_t a = c[k], b = c[(k + 1) % 3];
      Sides& sides = edges[std::minmax(same[a], same[b])];
      if (sides.faces++ == 0) sides.a = a, sides.b = b;
      (facing ? sides.towards : sides.away) = true;
    }
  }
  for (const auto& [key, sides] : edges) {
    if (sides.faces == 1 || (sides.towards && sides.away)) mesh.lines.insert(mesh.lines.end(), {sides.a, sides.b});
  }
}

// A cartoon's ramp is looked up by how squarely each corner faces the light.
void rampCoordinates(const Model& model, const Vector& light, Mesh& mesh) {
  for (size_t i = 0; i + kStride <= mesh.vertices.size(); i += kStride) {
    const Vector normal = transformed(model.matrix, &mesh.vertices[i + 3], 0);
    mesh.vertices[i + 6] = dot(normal, light) > 0 ? 0.75F : 0.25F;
    mesh.vertices[i + 7] = 0.5F;
  }
}

// The world's tiles, 64 by 64 with two darker quarters, and each smaller level to one texel, in 16 bits a texel with
// one of alpha.
std::vector<std::vector<uint16_t>> tileLevels() {
  std::vector<std::array<float, 3>> texels(64 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool dark = (x < 32) == (y < 32);
      texels[y * 64 + x] = dark ? std::array<float, 3>{50, 110, 70} : std::array<float, 3>{70, 140, 90};
    }
  }
  std::vector<std::vector<uint16_t>> levels;
  for (int side = 64;; side /= 2) {
    std::vector<uint16_t>& level = levels.emplace_back(side * side);
    for (int i = 0; i < side * side; ++i) {
      const auto& t = texels[i];
      const auto five = [](float c) { return static_cast<uint16_t>(std::lround(c * 31 / 255)); };
      level[i] = static_cast<uint16_t>(five(t[0]) << 11 | five(t[1]) << 6 | five(t[2]) << 1 | 1);
    }
    if (side == 1) break;
    std::vector<std::array<float, 3>> smaller(side * side / 4);
    for (int y = 0; y < side / 2; ++y) {
      for (int x = 0; x < side / 2; ++x) {
        for (int c = 0; c < 3; ++c) {
          smaller[y * side / 2 + x][c] =
              (texels[2 * y * side + 2 * x][c] + texels[2 * y * side + 2 * x + 1][c] +
               texels[(2 * y + 1) * side + 2 * x][c] + texels[(2 * y + 1) * side + 2 * x + 1][c]) /
              4;
        }
      }
    }
    texels = std::move(smaller);
  }
  return levels;
}

template <class F>
F call(const char* name) {
  return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  Scene scene;
  if (argc != 2 || !readScene(argv[1], scene)) {
    std::fprintf(stderr, "Usage: %s MESHES (as world_meshes.orm prints them)\n", argv[0]);
    return 2;
  }
  const Vector eye = {scene.camera[12], scene.camera[13], scene.camera[14]};
  const float sunLength = std::sqrt(0.5F * 0.5F + 0.6F * 0.6F + 0.62F * 0.62F);
  const Vector sunWay = {0.5F / sunLength, 0.6F / sunLength, 0.62F / sunLength};
  for (Model& model : scene.models) {
    for (Mesh& mesh : model.meshes) {
      if (model.drawn != Drawn::Plainly) findLines(model, eye, mesh);
      if (model.drawn == Drawn::AsCartoon) rampCoordinates(model, sunWay, mesh);
      for (size_t i = 6; model.textured && i < mesh.vertices.size(); i += kStride) {
        mesh.vertices[i] *= kFloorTiles;
        mesh.vertices[i + 1] *= kFloorTiles;
      }
    }
  }

  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_world_frame: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  for (const auto channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE}) SDL_GL_SetAttribute(channel, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "bare_world_frame: %s\n", SDL_GetError());
    return 1;
  }
  const auto clearColor = call<decltype(&glClearColor)>("glClearColor");
  const auto clear = call<decltype(&glClear)>("glClear");
  const auto enable = call<decltype(&glEnable)>("glEnable");
  const auto disable = call<decltype(&glDisable)>("glDisable");
  const auto viewport = call<decltype(&glViewport)>("glViewport");
  const auto scissor = call<decltype(&glScissor)>("glScissor");
  const auto matrixMode = call<decltype(&glMatrixMode)>("glMatrixMode");
  const auto loadMatrix = call<decltype(&glLoadMatrixf)>("glLoadMatrixf");
  const auto loadIdentity = call<decltype(&glLoadIdentity)>("glLoadIdentity");
  const auto multMatrix = call<decltype(&glMultMatrixf)>("glMultMatrixf");
  const auto frustum = call<decltype(&glFrustumf)>("glFrustumf");
  const auto lightfv = call<decltype(&glLightfv)>("glLightfv");
  const auto lightModelfv = call<decltype(&glLightModelfv)>("glLightModelfv");
  const auto materialfv = call<decltype(&glMaterialfv)>("glMaterialfv");
  const auto materialf = call<decltype(&glMaterialf)>("glMaterialf");
  const auto color = call<decltype(&glColor4f)>("glColor4f");
  const auto lineWidth = call<decltype(&glLineWidth)>("glLineWidth");
  const auto genTextures = call<decltype(&glGenTextures)>("glGenTextures");
  const auto bindTexture = call<decltype(&glBindTexture)>("glBindTexture");
  const auto texImage = call<decltype(&glTexImage2D)>("glTexImage2D");
  const auto texParameteri = call<decltype(&glTexParameteri)>("glTexParameteri");
  const auto texEnvi = call<decltype(&glTexEnvi)>("glTexEnvi");
  const auto activeTexture = call<decltype(&glActiveTexture)>("glActiveTexture");
  const auto clientActiveTexture = call<decltype(&glClientActiveTexture)>("glClientActiveTexture");
  const auto enableClientState = call<decltype(&glEnableClientState)>("glEnableClientState");
  const auto disableClientState = call<decltype(&glDisableClientState)>("glDisableClientState");
  const auto vertexPointer = call<decltype(&glVertexPointer)>("glVertexPointer");
  const auto normalPointer = call<decltype(&glNormalPointer)>("glNormalPointer");
  const auto texCoordPointer = call<decltype(&glTexCoordPointer)>("glTexCoordPointer");
  const auto drawArrays = call<decltype(&glDrawArrays)>("glDrawArrays");
  const auto drawElements = call<decltype(&glDrawElements)>("glDrawElements");
  const auto finish = call<decltype(&glFinish)>("glFinish");
  const float sky[4] = {16 / 255.0F, 20 / 255.0F, 52 / 255.0F, 1};

  // The stage: its night sky, in memory as blue, green, red, alpha where the context takes that order.
  const bool ourOrder = SDL_GL_ExtensionSupported("GL_EXT_texture_format_BGRA8888");
  const GLenum stageFormat = ourOrder ? GL_BGRA_EXT : GL_RGBA;
  const bool anySize = SDL_GL_ExtensionSupported("GL_OES_texture_npot");
  const int stageWidth = anySize ? kWidth : static_cast<int>(std::bit_ceil(static_cast<unsigned>(kWidth)));
  const int stageHeight = anySize ? kHeight : static_cast<int>(std::bit_ceil(static_cast<unsigned>(kHeight)));
  const uint8_t night[4] = {uint8_t(ourOrder ? 52 : 16), 20, uint8_t(ourOrder ? 16 : 52), 255};
  std::vector<uint8_t> stage(static_cast<size_t>(stageWidth) * stageHeight * 4);
  for (size_t i = 0; i < stage.size(); i += 4) std::copy(night, night + 4, &stage[i]);
  GLuint stageTexture = 0;
  genTextures(1, &stageTexture);
  bindTexture(GL_TEXTURE_2D, stageTexture);
  texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  texImage(GL_TEXTURE_2D, 0, static_cast<GLint>(stageFormat), stageWidth, stageHeight, 0, stageFormat, GL_UNSIGNED_BYTE,
           stage.data());
  const float right = static_cast<float>(kWidth) / stageWidth, bottom = static_cast<float>(kHeight) / stageHeight;
  const float corners[8] = {-1, 1, 1, 1, -1, -1, 1, -1};
  const float texels[8] = {0, 0, right, 0, 0, bottom, right, bottom};
  viewport(0, 0, kWidth, kHeight);
  enable(GL_TEXTURE_2D);
  texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  enableClientState(GL_VERTEX_ARRAY);
  enableClientState(GL_TEXTURE_COORD_ARRAY);
  vertexPointer(2, GL_FLOAT, 0, corners);
  texCoordPointer(2, GL_FLOAT, 0, texels);
  drawArrays(GL_TRIANGLE_STRIP, 0, 4);

  GLuint tiles = 0;
  genTextures(1, &tiles);
  bindTexture(GL_TEXTURE_2D, tiles);
  const auto levels = tileLevels();
  for (size_t level = 0; level < levels.size(); ++level) {
    const int side = 64 >> level;
    texImage(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1,
             levels[level].data());
  }
  texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The cartoon's ramp: the ball's colour in shade and in light.
  const Model* cartoon = nullptr;
  for (const Model& model : scene.models) cartoon = model.drawn == Drawn::AsCartoon ? &model : cartoon;
  std::array<uint8_t, 8> ramp{};
  for (int c = 0; c < 3 && cartoon; ++c) {
    ramp[c] = static_cast<uint8_t>(cartoon->colour[c] * 127);
    ramp[4 + c] = static_cast<uint8_t>(cartoon->colour[c] * 255);
  }
  ramp[3] = ramp[7] = 255;
  GLuint rampTexture = 0;
  genTextures(1, &rampTexture);
  bindTexture(GL_TEXTURE_2D, rampTexture);
  texImage(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
  texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // The world's rectangle, counted from the bottom as OpenGL counts.
  const int height = kSpriteBottom - kSpriteTop;
  enable(GL_SCISSOR_TEST);
  scissor(0, kHeight - kSpriteBottom, kWidth, height);
  clearColor(sky[0], sky[1], sky[2], sky[3]);
  clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  viewport(0, kHeight - kSpriteBottom, kWidth, height);
  matrixMode(GL_PROJECTION);
  const float near = 1, far = 10000, half = near * std::tan(scene.fieldOfView * 3.14159265F / 360);
  const float aspect = static_cast<float>(kWidth) / height;
  frustum(-half * aspect, half * aspect, -half, half, near, far);
  // The view is the camera's rigid transform inverted: its rotation transposed, its place turned back.
  const auto& c = scene.camera;
  std::array<float, 16> view{c[0], c[4], c[8], 0, c[1], c[5], c[9], 0, c[2], c[6], c[10], 0, 0, 0, 0, 1};
  for (int i = 0; i < 3; ++i) view[12 + i] = -(c[i * 4] * c[12] + c[i * 4 + 1] * c[13] + c[i * 4 + 2] * c[14]);
  matrixMode(GL_MODELVIEW);
  loadIdentity();
  const float sun[4] = {0.5F, 0.6F, 0.62F, 0}, sunColour[4] = {1, 244 / 255.0F, 220 / 255.0F, 1};
  const float ambient[4] = {70 / 255.0F, 70 / 255.0F, 90 / 255.0F, 1};
  lightfv(GL_LIGHT0, GL_POSITION, sun);
  lightfv(GL_LIGHT0, GL_DIFFUSE, sunColour);
  lightfv(GL_LIGHT0, GL_SPECULAR, sunColour);
  lightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const float grey[4] = {0.25F, 0.25F, 0.25F, 1}, white[4] = {1, 1, 1, 1};
  materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, grey);
  materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
  materialf(GL_FRONT_AND_BACK, GL_SHININESS, 38.4F);
  enable(GL_LIGHTING);
  enable(GL_LIGHT0);
  enable(GL_DEPTH_TEST);
  enable(GL_CULL_FACE);
  enableClientState(GL_NORMAL_ARRAY);
  const float ink[4] = {20 / 255.0F, 20 / 255.0F, 30 / 255.0F, 1}, black[4] = {0, 0, 0, 1};
  for (const Model& model : scene.models) {
    loadMatrix(view.data());
    multMatrix(model.matrix.data());
    materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, model.colour.data());
    const float* lineColour = model.drawn == Drawn::Inked ? ink : black;
    for (const Mesh& mesh : model.meshes) {
      // A lit texture takes up the lit colour clamped to white, as the player's layer draws it: unit 0 adds nothing
      // to the lit colour, which clamps it, and unit 1 modulates it by the texture.
      constexpr GLsizei kBytes = kStride * sizeof(float);
      const bool clamped = model.textured;
      activeTexture(GL_TEXTURE1);
      clientActiveTexture(GL_TEXTURE1);
      if (clamped) {
        enable(GL_TEXTURE_2D);
        bindTexture(GL_TEXTURE_2D, tiles);
        texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        enableClientState(GL_TEXTURE_COORD_ARRAY);
        texCoordPointer(2, GL_FLOAT, kBytes, mesh.vertices.data() + 6);
      } else {
        disable(GL_TEXTURE_2D);
        disableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      activeTexture(GL_TEXTURE0);
      clientActiveTexture(GL_TEXTURE0);
      if (model.textured || model.drawn == Drawn::AsCartoon) {
        enable(GL_TEXTURE_2D);
        bindTexture(GL_TEXTURE_2D, model.textured ? tiles : rampTexture);
        if (clamped) {
          texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
          texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
          texEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
          texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
          texEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_CONSTANT);
          texEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
          texEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
          texEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
          texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        } else {
          texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        }
        enableClientState(GL_TEXTURE_COORD_ARRAY);
      } else {
        disable(GL_TEXTURE_2D);
        disableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      model.drawn == Drawn::AsCartoon ? disable(GL_LIGHTING) : enable(GL_LIGHTING);
      vertexPointer(3, GL_FLOAT, kBytes, mesh.vertices.data());
      normalPointer(GL_FLOAT, kBytes, mesh.vertices.data() + 3);
      texCoordPointer(2, GL_FLOAT, kBytes, mesh.vertices.data() + 6);
      drawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.faces.size()), GL_UNSIGNED_SHORT, mesh.faces.data());
      if (mesh.lines.empty()) continue;
      disable(GL_LIGHTING);
      for (const GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        activeTexture(unit);
        clientActiveTexture(unit);
        disable(GL_TEXTURE_2D);
        disableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      color(lineColour[0], lineColour[1], lineColour[2], lineColour[3]);
      enable(GL_LINE_SMOOTH);
      lineWidth(1);
      drawElements(GL_LINES, static_cast<GLsizei>(mesh.lines.size()), GL_UNSIGNED_SHORT, mesh.lines.data());
      drawElements(GL_POINTS, static_cast<GLsizei>(mesh.lines.size()), GL_UNSIGNED_SHORT, mesh.lines.data());
      disable(GL_LINE_SMOOTH);
    }
  }
  SDL_GL_SwapWindow(window);
  finish();
  const std::chrono::duration<double, std::milli> shown = std::chrono::steady_clock::now() - start;
  std::printf("first present %.1f ms\n", shown.count());
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
