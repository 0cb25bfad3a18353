// Fractal noise and turbulence, as the SVG 1.1 `feTurbulence` filter defines them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ruvi {

// Each octave weighs half the one before, so later ones could not change a pixel.
constexpr int kMaxNoiseOctaves = 32;

enum NoiseChannel : uint32_t { kNoiseRed = 1, kNoiseGreen = 2, kNoiseBlue = 4, kNoiseAlpha = 8 };

struct NoiseOffset {
  double x = 0;
  double y = 0;
};

struct NoiseParams {
  double baseX = 0;  // wavelengths of the first octave, in pixels
  double baseY = 0;
  int octaves = 0;
  int64_t seed = 0;
  bool stitch = false;
  bool fractal = false;
  bool grayscale = false;
  uint32_t channels = kNoiseRed | kNoiseGreen | kNoiseBlue;
  std::array<NoiseOffset, kMaxNoiseOctaves> offsets{};
};

class NoiseGenerator {
 public:
  // The size is that of the tile whose edges `stitch` joins.
  NoiseGenerator(const NoiseParams& params, int width, int height);

  // Writes row `y` as alpha, red, green, blue words.
  void fillRow(int y, std::span<uint32_t> pixels) const;

 private:
  static constexpr int kLatticeSize = 256;
  static constexpr int kChannelCount = 4;
  using ChannelSums = std::array<double, kChannelCount>;

  struct Gradient {
    double x, y;
  };

  // Where a coordinate falls between two lattice lines.
  struct Cell {
    int before, after;
    double fraction, smoothed;
  };

  struct Axis {
    double frequency;
    double offset;
    int64_t period;  // in lattice cells; 0 when the edges are not stitched

    Cell cellAt(int coordinate) const;
  };

  struct Octave {
    Axis x, y;
    double weight;
  };

  void buildLattice(int64_t seed);
  void addOctave(const Cell& x, const Cell& y, double weight, ChannelSums& sums) const;
  uint32_t pixelOf(const ChannelSums& sums) const;

  NoiseParams params_;
  int computedChannels_;
  std::vector<Octave> octaves_;
  std::array<uint8_t, kLatticeSize> lattice_;
  std::array<std::array<Gradient, kChannelCount>, kLatticeSize> gradients_;
};

}  // namespace ruvi
