// The yardstick for the 3D world's first frame: SDL2 and OpenGL ES 1.1 alone open the window that the player opens,
// and draw the meshes of the tour's world once, as `world_meshes.orm` printed them, lit by a directional and an
// ambient light, the floor with the world's tiled texture, so that the software renderer's costs of its first draws
// lie on this side too. It reads the meshes before it starts its clock's count of GL work only in that it must have
// them; the whole run is timed from outside, as the player's is. It prints the milliseconds to the present.
#include <GLES/gl.h>
#include <SDL.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The world's sprite covers the stage below its top 40 rows.
constexpr int kSpriteTop = 40;

struct Mesh {
  std::vector<float> vertices;  // position, normal, texture coordinate
  std::vector<uint16_t> faces;
};

struct Model {
  std::array<float, 4> colour{};
  bool textured = false;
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
      words >> r >> g >> b >> textured;
      m.colour = {r / 255, g / 255, b / 255, 1};
      m.textured = textured != 0;
    } else if (word == "\"matrix\"" && !scene.models.empty()) {
      for (float& v : scene.models.back().matrix) words >> v;
    } else if (word == "\"mesh\"" && !scene.models.empty()) {
      scene.models.back().meshes.emplace_back();
    } else if (word == "\"v\"" && !scene.models.empty() && !scene.models.back().meshes.empty()) {
      for (int i = 0; i < 8; ++i) {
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
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_world_frame: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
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
  const auto matrixMode = call<decltype(&glMatrixMode)>("glMatrixMode");
  const auto loadMatrix = call<decltype(&glLoadMatrixf)>("glLoadMatrixf");
  const auto loadIdentity = call<decltype(&glLoadIdentity)>("glLoadIdentity");
  const auto multMatrix = call<decltype(&glMultMatrixf)>("glMultMatrixf");
  const auto frustum = call<decltype(&glFrustumf)>("glFrustumf");
  const auto scale = call<decltype(&glScalef)>("glScalef");
  const auto lightfv = call<decltype(&glLightfv)>("glLightfv");
  const auto lightModelfv = call<decltype(&glLightModelfv)>("glLightModelfv");
  const auto materialfv = call<decltype(&glMaterialfv)>("glMaterialfv");
  const auto genTextures = call<decltype(&glGenTextures)>("glGenTextures");
  const auto bindTexture = call<decltype(&glBindTexture)>("glBindTexture");
  const auto texImage = call<decltype(&glTexImage2D)>("glTexImage2D");
  const auto texParameteri = call<decltype(&glTexParameteri)>("glTexParameteri");
  const auto texEnvi = call<decltype(&glTexEnvi)>("glTexEnvi");
  const auto enableClientState = call<decltype(&glEnableClientState)>("glEnableClientState");
  const auto disableClientState = call<decltype(&glDisableClientState)>("glDisableClientState");
  const auto vertexPointer = call<decltype(&glVertexPointer)>("glVertexPointer");
  const auto normalPointer = call<decltype(&glNormalPointer)>("glNormalPointer");
  const auto texCoordPointer = call<decltype(&glTexCoordPointer)>("glTexCoordPointer");
  const auto drawElements = call<decltype(&glDrawElements)>("glDrawElements");
  const auto finish = call<decltype(&glFinish)>("glFinish");

  // The world's tiles: 64 x 64, two darker quarters.
  std::vector<uint8_t> tiles(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool dark = (x < 32) == (y < 32);
      const uint8_t texel[4] = {uint8_t(dark ? 50 : 70), uint8_t(dark ? 110 : 140), uint8_t(dark ? 70 : 90), 255};
      std::copy(texel, texel + 4, &tiles[(y * 64 + x) * 4]);
    }
  }
  GLuint texture = 0;
  genTextures(1, &texture);
  bindTexture(GL_TEXTURE_2D, texture);
  texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  texImage(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, tiles.data());

  clearColor(16 / 255.0F, 20 / 255.0F, 52 / 255.0F, 1);
  clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const int height = kHeight - kSpriteTop;
  viewport(0, 0, kWidth, height);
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
  const float sky[4] = {70 / 255.0F, 70 / 255.0F, 90 / 255.0F, 1};
  lightfv(GL_LIGHT0, GL_POSITION, sun);
  lightfv(GL_LIGHT0, GL_DIFFUSE, sunColour);
  lightModelfv(GL_LIGHT_MODEL_AMBIENT, sky);
  enable(GL_LIGHTING);
  enable(GL_LIGHT0);
  enable(GL_DEPTH_TEST);
  enableClientState(GL_VERTEX_ARRAY);
  enableClientState(GL_NORMAL_ARRAY);
  for (const Model& model : scene.models) {
    loadMatrix(view.data());
    multMatrix(model.matrix.data());
    materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, model.colour.data());
    materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, model.colour.data());
    if (model.textured) {
      enable(GL_TEXTURE_2D);
      bindTexture(GL_TEXTURE_2D, texture);
      texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      enableClientState(GL_TEXTURE_COORD_ARRAY);
      matrixMode(GL_TEXTURE);
      loadIdentity();
      scale(1 / 6.0F, 1 / 6.0F, 1);
      matrixMode(GL_MODELVIEW);
    } else {
      disable(GL_TEXTURE_2D);
      disableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    for (const Mesh& mesh : model.meshes) {
      constexpr GLsizei kStride = 8 * sizeof(float);
      vertexPointer(3, GL_FLOAT, kStride, mesh.vertices.data());
      normalPointer(GL_FLOAT, kStride, mesh.vertices.data() + 3);
      texCoordPointer(2, GL_FLOAT, kStride, mesh.vertices.data() + 6);
      drawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.faces.size()), GL_UNSIGNED_SHORT, mesh.faces.data());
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
