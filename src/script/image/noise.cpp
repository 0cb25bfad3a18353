/*
 * Computes gradient noise in the manner of Perlin, one row of 32-bit pixels at a time. The
 * constructor draws the gradients and a shuffled lattice from the seed and prepares a frequency,
 * offset and weight for each octave. After that nothing changes: fillRow finds the lattice cell of
 * a pixel in each octave, addOctave adds that octave's share to the channel sums, and pixelOf
 * turns the sums into a colour. A pixel depends only on its coordinates, so rows may be filled in
 * any order.
 */
#include "script/image/noise.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace ruvi {
namespace {

constexpr int64_t kLatticeOrigin = 4096;
// Points up to this size convert to int64_t with room to spare for the line after them.
constexpr double kFarthestPoint = 0x1p60;
constexpr int kFullScale = 255;
constexpr uint32_t kColorChannels = kNoiseRed | kNoiseGreen | kNoiseBlue;

// The Park-Miller minimal standard generator.
class NoiseRandom {
 public:
  // The state must stay between 1 and kModulus - 1, because zero would only produce zeros. Seeds
  // below 1 are folded upwards, so 0 becomes 1 and -5 becomes 6, and larger ones are capped.
  explicit NoiseRandom(int64_t seed) : state_(std::min(seed < 1 ? 1 - seed % (kModulus - 1) : seed, kModulus - 1)) {}

  int below(int limit) {
    state_ = state_ * kMultiplier % kModulus;
    return static_cast<int>(state_ % limit);
  }

 private:
  static constexpr int64_t kModulus = 2147483647;
  static constexpr int64_t kMultiplier = 16807;
  int64_t state_;
};

double bounded(double number) { return std::isnan(number) ? 0 : std::clamp(number, -kFarthestPoint, kFarthestPoint); }

double frequencyOf(double base) { return base == 0 ? 0 : 1 / std::abs(base); }

// The nearest frequency at which a whole number of lattice cells spans the tile.
double tilingFrequency(double frequency, int size) {
  if (frequency == 0) return 0;
  const double lower = std::floor(size * frequency) / size;
  const double upper = std::ceil(size * frequency) / size;
  // Nearest is meant as a ratio. A size of 100 at frequency 0.025 spans 2.5 cells; 0.02 is off by
  // a factor of 1.25 and 0.03 by 1.2, so 3 cells win. A lower bound of zero is never chosen, so at
  // least one cell remains.
  return lower > 0 && frequency / lower < upper / frequency ? lower : upper;
}

double blend(double share, double from, double to) { return from + share * (to - from); }

}  // namespace

NoiseGenerator::NoiseGenerator(const NoiseParams& params, int width, int height)
    : params_(params),
      computedChannels_((params.grayscale ? 1 : std::popcount(params.channels & kColorChannels)) +
                        (params.channels & kNoiseAlpha ? 1 : 0)) {
  buildLattice(params.seed);

  const bool stitch = params.stitch && width > 0 && height > 0;
  const auto axis = [stitch](double base, int size, double offset, double scale) {
    if (!stitch) return Axis{frequencyOf(base) * scale, offset, 0};
    const double frequency = tilingFrequency(frequencyOf(base), size);
    // The period doubles with the frequency: 3 cells across the tile in the first octave are 6 in
    // the second. Zero means that the axis does not wrap.
    return Axis{frequency * scale, offset, static_cast<int64_t>(bounded(std::round(size * frequency) * scale))};
  };
  for (int index = 0; index < std::min(params.octaves, kMaxNoiseOctaves); ++index) {
    const double scale = std::ldexp(1, index);
    const NoiseOffset& offset = params.offsets[index];
    octaves_.push_back(
        {axis(params.baseX, width, offset.x, scale), axis(params.baseY, height, offset.y, scale), kFullScale / scale});
  }
}

void NoiseGenerator::buildLattice(int64_t seed) {
  NoiseRandom random(seed);
  const auto component = [&] { return double(random.below(2 * kLatticeSize) - kLatticeSize) / kLatticeSize; };
  // All channels are drawn, also those not asked for, so the choice of channels changes neither
  // the other gradients nor the shuffle for a given seed.
  for (int channel = 0; channel < kChannelCount; ++channel) {
    for (auto& corner : gradients_) {
      const double x = component();
      const double y = component();
      const double length = std::sqrt(x * x + y * y);
      corner[channel] = length == 0 ? Gradient{0, 0} : Gradient{x / length, y / length};
    }
  }
  std::iota(lattice_.begin(), lattice_.end(), 0);
  for (int index = kLatticeSize - 1; index > 0; --index) {
    std::swap(lattice_[index], lattice_[random.below(kLatticeSize)]);
  }
}

NoiseGenerator::Cell NoiseGenerator::Axis::cellAt(int coordinate) const {
  const double point = bounded(frequency * (coordinate + offset) + kLatticeOrigin);
  const double whole = std::floor(point);
  const double fraction = point - whole;
  // A stitched axis repeats every period cells, also where an offset moves the point a tile or more away.
  const auto wrapped = [this](int64_t line) {
    if (period > 0) line = kLatticeOrigin + ((line - kLatticeOrigin) % period + period) % period;
    return static_cast<int>(line & (kLatticeSize - 1));
  };
  const auto line = static_cast<int64_t>(whole);
  return {wrapped(line), wrapped(line + 1), fraction, fraction * fraction * (3 - 2 * fraction)};
}

void NoiseGenerator::addOctave(const Cell& x, const Cell& y, double weight, ChannelSums& sums) const {
  const auto corner = [this](int column, int row) -> const auto& {
    return gradients_[lattice_[(lattice_[column] + row) % kLatticeSize]];
  };
  const auto& topLeft = corner(x.before, y.before);
  const auto& topRight = corner(x.after, y.before);
  const auto& bottomLeft = corner(x.before, y.after);
  const auto& bottomRight = corner(x.after, y.after);

  for (int channel = 0; channel < computedChannels_; ++channel) {
    const auto edge = [&](const Gradient& left, const Gradient& right, double dy) {
      // Each gradient is multiplied by the distance from its own corner, hence the fraction less
      // one on the right and, through dy, at the bottom.
      return blend(x.smoothed, x.fraction * left.x + dy * left.y, (x.fraction - 1) * right.x + dy * right.y);
    };
    const double noise = blend(y.smoothed, edge(topLeft[channel], topRight[channel], y.fraction),
                               edge(bottomLeft[channel], bottomRight[channel], y.fraction - 1));
    sums[channel] += weight * (params_.fractal ? noise : std::abs(noise));
  }
}

uint32_t NoiseGenerator::pixelOf(const ChannelSums& sums) const {
  const auto level = [&](int channel, long ceiling) {
    // Fractal sums are signed and are shifted to mid-scale: 0 gives 255 >> 1, which is 127.
    // Otherwise the sums are of absolute values and are used directly.
    const long value = params_.fractal ? std::lround(sums[channel] + kFullScale) >> 1 : std::lround(sums[channel]);
    return static_cast<uint32_t>(std::clamp(value, 0L, ceiling));
  };
  // Alpha is the last computed channel. It also caps the colours below, so with alpha 100 a level
  // of 180 is stored as 100.
  const uint32_t alpha = params_.channels & kNoiseAlpha ? level(computedChannels_ - 1, kFullScale) : kFullScale;

  uint32_t pixel = alpha;
  int next = 0;
  for (const NoiseChannel color : {kNoiseRed, kNoiseGreen, kNoiseBlue}) {
    pixel <<= 8;
    if (params_.grayscale) {
      pixel |= level(0, alpha);
    } else if (params_.channels & color) {
      // The sums are packed, so next advances only for chosen colours; with red and blue chosen,
      // blue is read from sum 1.
      pixel |= level(next++, alpha);
    }
  }
  return pixel;
}

void NoiseGenerator::fillRow(int y, std::span<uint32_t> pixels) const {
  std::array<Cell, kMaxNoiseOctaves> rows;
  // The vertical cell is the same along the whole row, so it is worked out once per octave. The
  // constructor's limit on octaves keeps this within the array.
  std::ranges::transform(octaves_, rows.begin(), [y](const Octave& octave) { return octave.y.cellAt(y); });

  for (size_t x = 0; x < pixels.size(); ++x) {
    ChannelSums sums{};
    for (size_t index = 0; index < octaves_.size(); ++index) {
      addOctave(octaves_[index].x.cellAt(static_cast<int>(x)), rows[index], octaves_[index].weight, sums);
    }
    pixels[x] = pixelOf(sums);
  }
}

}  // namespace ruvi
