// Two filters that map each pixel through numbers: the adjust colour filter through a 4 x 5 colour matrix built from
// brightness, contrast, saturation and hue, and the convolution filter through a kernel of weights over the pixel's
// neighbours.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <optional>

#include "interfaces/host/callbacks.h"
#include "interfaces/host/values.h"
#include "interfaces/module/matrix.h"
#include "modules/bitmapfilters/filters.h"
#include "platform/base/byte_writer.h"

namespace ruvi::filters {
namespace {

using ColorMatrix = std::array<double, 20>;  // rows red, green, blue, alpha: four weights and an offset each
using Step = std::array<std::array<double, 5>, 5>;

// Four rows of five. It bounds the index that scripts pass and sets the number of matrix words in
// the record.
constexpr size_t kMatrixSize = 20;
// Elements are stored as signed whole millionths, so 1 is saved as 1000000 and a word can hold
// values up to about 2147 either way.
constexpr double kMatrixRecordFactor = 1000000;
constexpr ColorMatrix kIdentity = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

// Indexed by a positive contrast from 0 to 100; the gain on a channel is the entry plus 1.
// Contrast 50 finds 1.0 and doubles the channel, and 100 finds 10.0 for a gain of 11. Negative
// contrast does not use the table.
constexpr std::array<double, 101> kContrast = {
    0,    0.01, 0.02, 0.04, 0.05, 0.06, 0.07, 0.08, 0.1,  0.11, 0.12, 0.14, 0.15, 0.16, 0.17, 0.18, 0.2,
    0.21, 0.22, 0.24, 0.25, 0.27, 0.28, 0.3,  0.32, 0.34, 0.36, 0.38, 0.4,  0.42, 0.44, 0.46, 0.48, 0.5,
    0.53, 0.56, 0.59, 0.62, 0.65, 0.68, 0.71, 0.74, 0.77, 0.8,  0.83, 0.86, 0.89, 0.92, 0.95, 0.98, 1.0,
    1.06, 1.12, 1.18, 1.24, 1.3,  1.36, 1.42, 1.48, 1.54, 1.6,  1.66, 1.72, 1.78, 1.84, 1.9,  1.96, 2.0,
    2.12, 2.25, 2.37, 2.5,  2.62, 2.75, 2.87, 3.0,  3.2,  3.4,  3.6,  3.8,  4.0,  4.3,  4.7,  4.9,  5.0,
    5.5,  6.0,  6.5,  6.8,  7.0,  7.3,  7.5,  7.8,  8.0,  8.4,  8.7,  9.0,  9.4,  9.6,  9.8,  10.0};

// Every row of M becomes the row, extended by an offset's 1, times P.
void multiply(ColorMatrix& m, const Step& p) {
  // The product is M times P, so the step added last acts on the pixel first. With contrast 50
  // already in M (gain 2, offset -63.5), adding brightness 10 gives the offset 2 * 10 - 63.5 =
  // -43.5: the pixel is brightened and then stretched.
  for (size_t row = 0; row < 4; ++row) {
    // The new row is gathered apart, because all five old values of the row are needed for each
    // new one.
    std::array<double, 5> out{};
    for (size_t j = 0; j < 5; ++j) {
      for (size_t k = 0; k < 5; ++k) out[j] += m[row * 5 + k] * p[k][j];
    }
    std::copy(out.begin(), out.end(), m.begin() + static_cast<ptrdiff_t>(row * 5));
  }
}

// The fifth row stays 0, 0, 0, 0, 1 in the steps built from this, which carries the offsets
// already in M through the product.
Step identityStep() {
  Step p{};
  for (size_t i = 0; i < 5; ++i) p[i][i] = 1;
  return p;
}

// Steps are multiplied in as hue, contrast, brightness, saturation, so a pixel meets them in the
// reverse order, saturation first. Changing the order of the blocks changes the picture. A setting
// of 0 skips its step, and with four zeros the result is exactly the identity.
ColorMatrix buildColorMatrix(int32_t brightness, int32_t contrast, int32_t saturation, int32_t hue) {
  ColorMatrix m = kIdentity;
  hue = std::clamp(hue, -180, 180);
  if (hue != 0) {
    const double theta = hue / 180.0 * std::numbers::pi, cs = std::cos(theta), sn = std::sin(theta);
    Step p = identityStep();
    // In each of these three rows the weights add up to 1 for any angle, because the cosine and
    // sine parts cancel. A grey pixel therefore keeps its value, and only coloured ones turn.
    p[0] = {0.213 + 0.787 * cs - 0.213 * sn, 0.715 - 0.715 * cs - 0.715 * sn, 0.072 - 0.072 * cs + 0.928 * sn, 0, 0};
    p[1] = {0.213 - 0.213 * cs + 0.143 * sn, 0.715 + 0.285 * cs + 0.140 * sn, 0.072 - 0.072 * cs - 0.283 * sn, 0, 0};
    p[2] = {0.213 - 0.213 * cs - 0.787 * sn, 0.715 - 0.715 * cs + 0.715 * sn, 0.072 + 0.928 * cs + 0.072 * sn, 0, 0};
    multiply(m, p);
  }
  contrast = std::clamp(contrast, -100, 100);
  if (contrast != 0) {
    // Below 0 the scale is linear: -100 gives x = -1, d = 0, a gain of 0 and an offset of 63.5, so
    // every colour channel becomes the same grey. At 50, d is 254, the gain 2 and the offset
    // -63.5. In both cases a channel of 63.5 is the value that stays put.
    const double x = contrast < 0 ? contrast / 100.0 : kContrast[static_cast<size_t>(contrast)];
    const double d = 127 * x + 127;
    Step p = identityStep();
    for (size_t i = 0; i < 3; ++i) {
      p[i][i] = d / 127;
      p[i][4] = (127 - d) * 0.5;
    }
    multiply(m, p);
  }
  brightness = std::clamp(brightness, -100, 100);
  if (brightness != 0) {
    Step p = identityStep();
    // Brightness is a plain offset in channel levels, so 100 adds 100 to red, green and blue; the
    // alpha row is left alone.
    for (size_t i = 0; i < 3; ++i) p[i][4] = brightness;
    multiply(m, p);
  }
  saturation = std::clamp(saturation, -100, 100);
  if (saturation != 0) {
    // Positive values count three times, so 100 gives t = 4, while -100 gives t = 0. At t = 0 the
    // three rows are equal and the pixel turns grey. The weights 0.3086, 0.6094 and 0.082 add up
    // to 1, so greys keep their value at any t.
    const double t = (saturation > 0 ? 3 * saturation : saturation) / 100.0 + 1, k = 1 - t;
    Step p = identityStep();
    p[0] = {t + 0.3086 * k, 0.6094 * k, 0.082 * k, 0, 0};
    p[1] = {0.3086 * k, t + 0.6094 * k, 0.082 * k, 0, 0};
    p[2] = {0.3086 * k, 0.6094 * k, t + 0.082 * k, 0, 0};
    multiply(m, p);
  }
  return m;
}

// Drops the fraction first and then limits the result: 254.9 gives 254, -3 gives 0 and 300 gives
// 255.
uint32_t channelByte(double value) { return static_cast<uint32_t>(std::clamp(truncToInt(value), 0, 255)); }

class AdjustColorFilter final : public TableFilter<AdjustColorFilter> {
 public:
  using TableFilter::TableFilter;

  // A successful set rebuilds the whole matrix from the four numbers, which replaces any elements
  // changed through SetMatrixVal. A failed set leaves the matrix alone.
  ZunResult SetProp(Symbol name, const ScriptValue& value) override {
    const ZunResult result = TableFilter::SetProp(name, value);
    if (succeeded(result)) matrix_ = buildColorMatrix(brightness_, contrast_, saturation_, hue_);
    return result;
  }

  ZunResult Apply(IZunMmGC& surface, const FilterRect& object) override {
    const std::optional<Raster> pixels = bitmapOf(surface);
    if (!pixels) return kOk;
    GfxRect clip;
    if (!RectIntersect(clip, object.rect, pixels->bounds())) return kOk;
    const ColorMatrix& m = matrix_;
    // A pixel of 0 has nothing to weigh, so only the four offsets remain and one value, worked out
    // ahead of the loop, serves all such pixels. With the identity matrix its alpha is 0.
    const Pixel zero =
        AlphaScale(kOpaque | channelByte(m[4]) << 16 | channelByte(m[9]) << 8 | channelByte(m[14]), channelByte(m[19]));
    for (int32_t y = clip.top; y < clip.bottom; ++y) {
      // The row pointer already starts at clip.left, so x counts from 0. Each result depends on
      // its own pixel alone, which is why the surface can be changed in place without a copy.
      Pixel* row = &pixels->at(clip.left, y);
      for (int32_t x = 0; x < clip.width(); ++x) row[x] = row[x] == 0 ? zero : mapped(row[x]);
    }
    return kOk;
  }

  ZunResult GetEffectRect(const FilterRect& object, FilterRect& effect) override {
    effect = object;
    return kOk;
  }

  ZunResult GetFilterFlags(uint64_t& flags) override {
    flags = 0;
    return kOk;
  }

  // The owner is told of a change once, here, and is not kept. The result is the same whether or
  // not there is an owner.
  ZunResult SetOwner(IZunMmMemberChanged* owner) override {
    if (owner) (void)owner->MemberChanged();
    return kErrNotImplemented;
  }

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    static const Symbol get = symbolFor("GetMatrixVal"), set = symbolFor("SetMatrixVal");
    if (call.method != get && call.method != set) return FilterBase::CallMethod(call);
    const bool setting = call.method == set;
    // Counts include args[0], which is not read: the index is args[1] and the new value args[2].
    // The error code carries the number of arguments without that first one, 2 for setting and 1
    // for getting.
    if (call.args.size() != (setting ? 3u : 2u)) return kErrArgumentCount + (setting ? 2 : 1);
    int64_t index = 0;
    if (const ZunResult result = utils().ValueToInteger(call.args[1], index); failed(result)) return result;
    // The unsigned cast lets one comparison reject both ends: -1 becomes a huge number, and 20 is
    // the first index past the matrix.
    if (static_cast<uint64_t>(index) >= kMatrixSize) return kErrOutOfRange;
    double& element = matrix_[static_cast<size_t>(index)];
    if (!setting) {
      call.result = utils().FloatToValue(element);
      return kOk;
    }
    // Converted into a local first, so that a value that is not a number leaves the element
    // unchanged. The element holds until the next successful SetProp or load.
    double number = 0;
    if (const ZunResult result = utils().ValueToFloat(call.args[2], number); failed(result)) return result;
    element = number;
    return kOk;
  }

  static const FilterProperty<AdjustColorFilter> kProperties[4];

 private:
  // Colours are limited to 0 to 255 while still opaque and scaled by the new alpha afterwards. A
  // negative alpha gives an empty pixel at once, and 255 or more needs no scaling.
  Pixel mapped(Pixel p) const {
    const ColorMatrix& m = matrix_;
    const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF, a = alphaOf(p);
    const auto row = [&](size_t i) {
      return truncToInt(m[i + 4] + r * m[i] + g * m[i + 1] + b * m[i + 2] + a * m[i + 3]);
    };
    const int32_t alpha = row(15);
    if (alpha < 0) return 0;
    const Pixel color = static_cast<Pixel>(std::clamp(row(0), 0, 255)) << 16 |
                        static_cast<Pixel>(std::clamp(row(5), 0, 255)) << 8 |
                        static_cast<Pixel>(std::clamp(row(10), 0, 255)) | kOpaque;
    return alpha >= 255 ? color : AlphaScale(color, static_cast<uint32_t>(alpha));
  }

  void saveParams(ByteWriter& out) override {
    // The matrix is saved beside the four numbers because SetMatrixVal can make it differ from
    // what they would build.
    for (const double element : matrix_) out.i32(recordWord(element, kMatrixRecordFactor));
    for (const int32_t word : {brightness_, contrast_, saturation_, hue_}) out.i32(word);
  }
  ZunResult loadParams(IZunStream& in) override {
    std::vector<uint32_t> w;
    if (const ZunResult result = readWords(in, kMatrixSize + 4, w); failed(result)) return result;
    // The cast to a signed word has to come before the division: 0xFFF0BDC0 is -1000000 and gives
    // -1, but would give about 4294 if read as unsigned. The matrix is taken as stored and not
    // rebuilt.
    for (size_t i = 0; i < kMatrixSize; ++i) matrix_[i] = static_cast<int32_t>(w[i]) / kMatrixRecordFactor;
    brightness_ = static_cast<int32_t>(w[kMatrixSize]);
    contrast_ = static_cast<int32_t>(w[kMatrixSize + 1]);
    saturation_ = static_cast<int32_t>(w[kMatrixSize + 2]);
    hue_ = static_cast<int32_t>(w[kMatrixSize + 3]);
    return kOk;
  }
  // 20 matrix words and 4 numbers, at 4 bytes each.
  int64_t paramsSize() override { return 96; }
  std::span<const std::string_view> listedNames() override { return kListed; }
  static constexpr std::string_view kListed[] = {"brightness", "contrast", "saturation", "hue", "Matrix"};

  // This is what Apply uses; the four numbers below serve only to rebuild it and to be read or
  // saved.
  ColorMatrix matrix_ = kIdentity;
  int32_t brightness_ = 0;
  int32_t contrast_ = 0;
  int32_t saturation_ = 0;
  int32_t hue_ = 0;
};

// The limits match the clamps in buildColorMatrix, so change them together.
constexpr FilterProperty<AdjustColorFilter> AdjustColorFilter::kProperties[4] = {
    {"brightness", PropertyKind::Signed, 100, &AdjustColorFilter::brightness_},
    {"contrast", PropertyKind::Signed, 100, &AdjustColorFilter::contrast_},
    {"saturation", PropertyKind::Signed, 100, &AdjustColorFilter::saturation_},
    {"hue", PropertyKind::Signed, 180, &AdjustColorFilter::hue_},
};

// One weight of the kernel and where it reads, from the pixel.
struct Tap {
  // Offsets from the pixel being worked out: dx = -1 with dy = 2 reads one column to the left and
  // two rows down.
  int32_t dx, dy;
  float weight;
};

class ConvolutionFilter final : public TableFilter<ConvolutionFilter> {
 public:
  using TableFilter::TableFilter;

  ZunResult init() {
    if (const ZunResult result = FilterBase::init(); failed(result)) return result;
    constexpr int32_t kSide = 5;
    std::array<float, kSide * kSide> centre{};
    // A single 1 at index 12 of 25, the middle of the 5 x 5 square. kernel() cuts this down to one
    // tap at offset 0, 0.
    centre[centre.size() / 2] = 1;
    // Without the Matrix class the filter has no kernel, and changes nothing.
    if (succeeded(callback().CreateInstance(kMatrixClassId, matrix_))) (void)matrix_->SetData(kSide, kSide, centre);
    return kOk;
  }

  ZunResult GetProp(Symbol name, ScriptValue& value) override {
    if (name == matrixSymbol()) return matrixValue(value);
    return TableFilter::GetProp(name, value);
  }
  ZunResult SetProp(Symbol name, const ScriptValue& value) override {
    if (name != matrixSymbol()) return TableFilter::SetProp(name, value);
    Ref<IZunMatrix> given;
    // A value that holds no matrix fails here, and the filter keeps the one it had.
    if (const ZunResult result = unwrap(value, given); failed(result)) return result;
    matrix_ = given;
    // The owner may have arrived before this matrix, so it is passed on now; SetOwner covers the
    // opposite order.
    if (owner_) (void)matrix_->SetOwner(owner_.get());
    return kOk;
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    static const Symbol listing = symbolFor("dbgPropList");
    return call.method == listing ? matrixValue(call.result) : kErrNoSuchMethod;
  }
  // The owner is kept even when there is no matrix yet, so that SetProp can hand it to one set
  // later. A null owner is refused and the earlier one stays.
  ZunResult SetOwner(IZunMmMemberChanged* owner) override {
    if (!owner) return kErrBadParam;
    owner_ = Ref<IZunMmMemberChanged>(owner);
    return matrix_ ? matrix_->SetOwner(owner) : kOk;
  }
  ZunResult GetEffectRect(const FilterRect& object, FilterRect& effect) override {
    effect = object;
    return kOk;
  }

  ZunResult Apply(IZunMmGC& surface, const FilterRect& object) override {
    const std::optional<std::vector<Tap>> kernelTaps = kernel();
    if (!kernelTaps) return kOk;
    const std::vector<Tap>& taps = *kernelTaps;
    const std::optional<Raster> pixels = bitmapOf(surface);
    if (!pixels) return kOk;
    GfxRect clip;
    if (!RectIntersect(clip, object.rect, pixels->bounds())) return kOk;
    // Results go into a copy because neighbours must be read as they were. Written in place, a
    // pixel already done would feed the sums of the next ones.
    PixelBuffer work = PixelBuffer::copyOf(*pixels);
    // A divisor of 0 counts as 1. The script row starts at 1, but loadParams takes the stored
    // float as it is, so 0 can reach this line.
    const float h = divisor_ == 0 ? 1.0f : 1.0f / divisor_;
    const float f = bias_ - 0.499f;
    // Stands for what lies beyond the surface when clamp is off.
    const Pixel edge = static_cast<uint32_t>(alpha_) << 24 | (colorWord_ & 0x00FFFFFF);
    const Raster& in = *pixels;
    // Outside means outside the surface and not the object: a neighbour beyond the object's
    // rectangle but still on the surface is read as it is. With clamp on, the nearest border pixel
    // is repeated.
    const auto sample = [&](int32_t px, int32_t py) -> Pixel {
      if (px < 0 || py < 0 || px >= in.width || py >= in.height) {
        if (!clamp_) return edge;
        px = std::clamp(px, 0, in.width - 1);
        py = std::clamp(py, 0, in.height - 1);
      }
      return in.at(px, py);
    };
    const auto channel = [&](float sum) { return static_cast<uint32_t>(std::clamp(truncToInt(f + h * sum), 0, 255)); };
    // Where every tap lies inside the surface, each reads at a fixed step from the pixel.
    int32_t reachX = 0, reachY = 0;
    std::vector<ptrdiff_t> steps;
    for (const Tap& tap : taps) {
      reachX = std::max(reachX, std::abs(tap.dx));
      reachY = std::max(reachY, std::abs(tap.dy));
      // With rows of 100 pixels, a tap at dx = -1, dy = 2 is 199 pixels on from the centre.
      steps.push_back(tap.dy * in.rowPixels + tap.dx);
    }
    // Pixels with alpha 0 add nothing, whatever their colour bits hold. That also covers the edge
    // colour while alpha_ is at its default of 0. The sums run from blue at 0 to alpha at 3.
    const auto add = [](float* sums, float weight, Pixel p) {
      if (alphaOf(p) == 0) return;
      for (int c = 0; c < 4; ++c) sums[c] += weight * static_cast<float>((p >> (8 * c)) & 0xFF);
    };
    for (int32_t y = clip.top; y < clip.bottom; ++y) {
      // For a reach of 2 on a surface 10 rows high, rows 2 to 7 pass. Together with the same test
      // on x, this is what allows reading by fixed steps without checking bounds; other pixels go
      // through sample.
      const bool rowInside = y >= reachY && y + reachY < in.height;
      for (int32_t x = clip.left; x < clip.right; ++x) {
        float sums[4] = {};
        if (rowInside && x >= reachX && x + reachX < in.width) {
          const Pixel* centre = &in.at(x, y);
          for (size_t i = 0; i < taps.size(); ++i) add(sums, taps[i].weight, centre[steps[i]]);
        } else {
          for (const Tap& tap : taps) add(sums, tap.weight, sample(x + tap.dx, y + tap.dy));
        }
        // With preserveAlpha the pixel's own alpha is taken from the unchanged surface and the
        // alpha sum is ignored.
        const uint32_t alpha = preserveAlpha_ ? alphaOf(in.at(x, y)) : channel(sums[3]);
        work.raster.at(x, y) = alpha << 24 | channel(sums[2]) << 16 | channel(sums[1]) << 8 | channel(sums[0]);
      }
    }
    // Copied back only after the last row is done, and only within the clipped area.
    for (int32_t y = clip.top; y < clip.bottom; ++y) {
      CopyRow(&in.at(clip.left, y), &work.raster.at(clip.left, y), static_cast<size_t>(clip.width()));
    }
    return kOk;
  }

  static const FilterProperty<ConvolutionFilter> kProperties[6];

 private:
  static Symbol matrixSymbol() {
    static const Symbol name = symbolFor("Matrix");
    return name;
  }

  ZunResult matrixValue(ScriptValue& value) {
    const auto asValue = query<IZunMmXValue>(matrix_);
    if (!asValue) return kErrNoInterface;
    return wrap(*asValue, value);
  }

  // The weights that are not 0, row by row, from the smallest window about the matrix's centre that holds them all;
  // none for a matrix of all zeros, which makes every channel the bias. No kernel without a matrix.
  std::optional<std::vector<Tap>> kernel() const {
    int32_t rows = 0, columns = 0;
    if (!matrix_ || failed(matrix_->GetSize(rows, columns)) || rows <= 0 || columns <= 0) return std::nullopt;
    std::vector<float> values(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    if (failed(matrix_->GetData(rows, columns, values))) return std::nullopt;
    // For an even size the centre is the later of the two middle places: 4 columns give column 2,
    // with two columns to its left and one to its right.
    const int32_t centreRow = rows / 2, centreColumn = columns / 2;
    int32_t u = 0, t = 0;
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < columns; ++c) {
        if (values[static_cast<size_t>(r * columns + c)] == 0) continue;
        u = std::max(u, std::abs(r - centreRow));
        t = std::max(t, std::abs(c - centreColumn));
      }
    }
    std::vector<Tap> taps;
    for (int32_t k = -u; k <= u; ++k) {
      for (int32_t m = -t; m <= t; ++m) {
        const int32_t r = centreRow + k, c = centreColumn + m;
        // The window is symmetric but an even matrix is not. With 4 columns and a weight in column
        // 0, t is 2 and the window asks for column 4, which does not exist.
        if (r < 0 || c < 0 || r >= rows || c >= columns) continue;
        const float weight = values[static_cast<size_t>(r * columns + c)];
        if (weight != 0) taps.push_back({m, k, weight});
      }
    }
    return taps;
  }

  void saveParams(ByteWriter& out) override {
    out.u32(0);
    int32_t rows = 0, columns = 0;
    std::vector<float> values;
    if (matrix_ && succeeded(matrix_->GetSize(rows, columns))) {
      values.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns));
      // Both counts go back to 0 with the values, so that the size written below agrees with the
      // number of elements that follow it.
      if (failed(matrix_->GetData(rows, columns, values))) rows = columns = 0, values.clear();
    }
    out.i32(rows);
    out.i32(columns);
    for (const float value : values) out.f32(value);
    out.f32(bias_);
    out.f32(divisor_);
    out.i32(alpha_);
    out.u32(colorWord_);
    out.i32(clamp_);
    out.i32(preserveAlpha_);
  }

  // The record is read in two parts, since the first three words hold the size that tells how long
  // the rest is. The first of them is not used.
  ZunResult loadParams(IZunStream& in) override {
    constexpr int64_t kMostElements = int64_t{1} << 24;
    constexpr size_t kTail = 6;
    std::vector<uint32_t> w;
    if (const ZunResult result = readWords(in, 3, w); failed(result)) return result;
    const auto rows = static_cast<int32_t>(w[1]), columns = static_cast<int32_t>(w[2]);
    // Multiplied in 64 bits, because two large 32-bit counts would overflow. The signs need their
    // own test, as -1 times -1 is a harmless looking 1, and the upper limit applies before memory
    // is taken for the elements.
    const int64_t elements = int64_t{rows} * columns;
    if (rows < 0 || columns < 0 || elements > kMostElements) return kErrOutOfRange;
    // Emptied so that w[0] is the first element after the next read.
    w.clear();
    if (const ZunResult result = readWords(in, static_cast<size_t>(elements) + kTail, w); failed(result)) return result;
    std::vector<float> values(static_cast<size_t>(elements));
    std::transform(w.begin(), w.begin() + elements, values.begin(),
                   [](uint32_t bits) { return std::bit_cast<float>(bits); });
    // Without a matrix the elements are passed over, but the six settings behind them still load.
    // If the matrix refuses the data, the settings keep their old values.
    if (matrix_) {
      if (const ZunResult result = matrix_->SetData(rows, columns, values); failed(result)) return result;
    }
    const uint32_t* tail = &w[static_cast<size_t>(elements)];
    bias_ = std::bit_cast<float>(tail[0]);
    divisor_ = std::bit_cast<float>(tail[1]);
    alpha_ = static_cast<int32_t>(tail[2]);
    colorWord_ = tail[3];
    clamp_ = static_cast<int32_t>(tail[4]);
    preserveAlpha_ = static_cast<int32_t>(tail[5]);
    return kOk;
  }

  int64_t paramsSize() override {
    int32_t rows = 0, columns = 0;
    if (matrix_) (void)matrix_->GetSize(rows, columns);
    // 36 bytes are the 3 words before the elements and the 6 after them; the 5 x 5 start matrix
    // makes 136.
    return 36 + int64_t{4} * rows * columns;
  }
  std::span<const std::string_view> listedNames() override { return {}; }

  // Null when the Matrix class could not be created, so users of it check first. It is shared with
  // scripts, which can change it between two calls of Apply; the kernel is therefore read anew
  // each time.
  Ref<IZunMatrix> matrix_;
  Ref<IZunMmMemberChanged> owner_;
  float bias_ = 0;
  float divisor_ = 1;
  int32_t alpha_ = 0;
  uint32_t colorWord_ = 0;
  int32_t clamp_ = 1;
  int32_t preserveAlpha_ = 1;
};

constexpr FilterProperty<ConvolutionFilter> ConvolutionFilter::kProperties[6] = {
    {"bias", PropertyKind::Float, 0, nullptr, nullptr, nullptr, &ConvolutionFilter::bias_, -127, 127},
    {"divisor", PropertyKind::Float, 0, nullptr, nullptr, nullptr, &ConvolutionFilter::divisor_, 1, 255},
    {"color", PropertyKind::Color, 0, nullptr, &ConvolutionFilter::colorWord_},
    {"alpha", PropertyKind::Integer, kAlphaLimit, &ConvolutionFilter::alpha_},
    {"clamp", PropertyKind::Boolean, 0, &ConvolutionFilter::clamp_},
    {"preserveAlpha", PropertyKind::Boolean, 0, &ConvolutionFilter::preserveAlpha_},
};

}  // namespace

// Both classes are local to this file and are reached from outside through these rows.
const ClassRow kAdjustColorFilterRow = classRow<AdjustColorFilter>(kAdjustColorFilterClassId);
const ClassRow kConvolutionFilterRow = classRow<ConvolutionFilter>(kConvolutionFilterClassId);

}  // namespace ruvi::filters
