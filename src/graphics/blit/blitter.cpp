// The row loop: read and scale a source row, apply the ink, then the mask or alpha, and write the result.
#include "graphics/blit/blitter.h"

#include <algorithm>
#include <vector>

#include "graphics/blit/blit_state.h"
#include "graphics/blit/resampler.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

// The buffers that a row passes through, each with room for the widest row in 32-bit pixels.
enum class Buffer {
  // Source pixels in their own depth, from unpackRow or from the resampler.
  Unpacked,
  Converted,
  Scaled,
  Averaged,
  MaskUnpacked,
  MaskScaled,
  Coverage,
  // Destination pixels in their own depth. Once they are widened into another buffer,
  // writeTouchedIndices uses this one for its output.
  Stored,
  Inked,
  // The destination's pixels in 32 bits, for the source to be composed over before they are
  // written back.
  Under,
  Composited,
  // The number of buffers, not a buffer itself.
  Count
};

// Kept from copy to copy, so that a copy seldom allocates.
struct Scratch {
  // All buffers end to end. It only grows.
  std::vector<uint32_t> rows;
  // Four channel sums for each pixel of a row.
  std::vector<uint32_t> sums;
  std::vector<int32_t> columnStarts;
  std::vector<int32_t> ditherErrors;
  ResampleContext resample;
} scratch;

// The source position of destination pixel `i`. It does not depend on the clip, so neither do the pixels drawn.
int scalePosition(int64_t i, int64_t srcSize, int64_t dstSize) { return static_cast<int>(i * srcSize / dstSize); }

// Draws one copy. A draw method first fixes the counts and the buffers, then reads each row into a
// working row and hands it to drawRow. The const methods still write to the shared scratch memory,
// so two copies must not run at the same time.
class Blit {
 public:
  Blit(const BlitRequest& request, const BlitState& state) : request_(request), state_(state) {}

  void drawRect();
  void drawQuad();

 private:
  template <typename Unit = uint32_t>
  Unit* buffer(Buffer which) const {
    // Narrower pixels use the front of the same buffer, so a buffer holds one kind of pixel at a
    // time.
    return reinterpret_cast<Unit*>(scratch.rows.data() + static_cast<size_t>(which) * bufferPixels_);
  }
  void blt_AllocRowBuffers(int widestRow);
  int planColumns();

  const void* pickColumns(const void* row) const;
  const uint8_t* readIndices(const void* row) const;
  const uint32_t* read32(const void* row) const;
  const void* readSource(const void* row) const;
  const uint32_t* readAveragedRows(int x, int top, int bottom) const;
  const void* readMask(const void* row) const;

  void drawRow(int x, int y, const void* src, const void* mask) const;
  template <typename Pixel>
  void drawNarrow(Pixel* dst, const Pixel* src, InkRow<Pixel> ink, const uint8_t* coverage) const;
  void draw32(int x, int y, const uint32_t* src, const void* mask) const;
  uint32_t* readDestination(Buffer into, int x, int y) const;
  void compose(uint32_t* under, const uint32_t* src, const void* mask) const;
  RowTarget rowTarget(int x, int y) const;
  void writeTouchedIndices(int x, int y, const uint32_t* composed, const uint32_t* src, const void* mask) const;

  const BlitRequest& request_;
  const BlitState& state_;
  size_t bufferPixels_ = 0;
  int srcCount_ = 0;  // The pixels of the current row, before and after scaling.
  int count_ = 0;
  ColumnGroups columns_;  // Without starts when nothing is scaled.
};

// Called once, before any row is read: growing the vector moves the buffers and would leave
// earlier pointers dangling.
void Blit::blt_AllocRowBuffers(int widestRow) {
  bufferPixels_ = static_cast<size_t>(widestRow);
  const size_t needed = bufferPixels_ * static_cast<size_t>(Buffer::Count);
  if (scratch.rows.size() < needed) scratch.rows.resize(needed);
  // Three channels for each clip column and one spare at the end, so a clip of 10 pixels takes 33
  // values. Clearing them keeps the errors of the last copy out of this one.
  if (state_.dithers) scratch.ditherErrors.assign(3 * static_cast<size_t>(request_.clip.width() + 1), 0);
}

// Gives the first source column that is needed.
int Blit::planColumns() {
  const int64_t srcWidth = request_.srcRect.width();
  const int64_t dstWidth = int64_t{request_.dstRect.right} - request_.dstRect.left;
  const int64_t skipped = int64_t{request_.clip.left} - request_.dstRect.left;
  const int first = scalePosition(skipped, srcWidth, dstWidth);
  // Equal counts and no column starts describe an unscaled row. Only a difference in width changes
  // that.
  srcCount_ = count_ = request_.clip.width();
  if (srcWidth != dstWidth) {
    auto& starts = scratch.columnStarts;
    starts.resize(static_cast<size_t>(count_) + 1);
    // Column i covers the source pixels from starts[i] up to starts[i + 1], counted from the first
    // one needed. Four pixels drawn into two give 0, 2, 4; two drawn into four give 0, 0, 1, 1, 2.
    for (int i = 0; i <= count_; ++i) starts[i] = scalePosition(skipped + i, srcWidth, dstWidth) - first;
    columns_ = {starts.data(), count_, srcWidth > dstWidth};
    // When enlarging, the last start alone can fall short. With two pixels drawn into four and the
    // clip on the first three, the starts are 0, 0, 1, 1, yet the third column needs pixel 1, so
    // two pixels must be read and not one.
    srcCount_ = std::max(starts[count_], starts[count_ - 1] + 1);
  }
  return request_.srcRect.left + first;
}

void Blit::drawRect() {
  const BlitRequest& r = request_;
  const int srcX = planColumns();
  // Has to follow planColumns, which sets both counts. A shrinking copy reads rows wider than it
  // draws.
  blt_AllocRowBuffers(std::max(srcCount_, count_));
  const auto sourceRow = [&r, dstHeight = int64_t{r.dstRect.bottom} - r.dstRect.top](int y) {
    return r.srcRect.top + scalePosition(int64_t{y} - r.dstRect.top, r.srcRect.height(), dstHeight);
  };

  const void* src = nullptr;
  const void* mask = nullptr;
  int loadedRow = -1;
  for (int y = r.clip.top; y < r.clip.bottom; ++y) {
    // An enlarged copy repeats source rows, and each run of repeats is read just once. That works
    // because drawRow uses only the buffers from Stored onward and so leaves the source and mask
    // rows intact.
    if (const int srcY = sourceRow(y); srcY != loadedRow) {
      loadedRow = srcY;
      // A row averages everything up to the start of the next one. With 100 rows drawn into 40,
      // the first takes rows 0 and 1 and the second takes 2, 3 and 4. Averaging is only planned
      // for shrinking heights, so the range is never empty.
      src = state_.averagesRows ? readAveragedRows(srcX, srcY, sourceRow(y + 1))
                                : readSource(unpackRow(buffer(Buffer::Unpacked), r.src, srcX, srcY, srcCount_));
      // The mask lies over the source, so it is read at the matching source pixels and scaled
      // along with them.
      if (r.mask) {
        mask = readMask(
            unpackRow(buffer(Buffer::MaskUnpacked), *r.mask, srcX - r.maskOrigin.x, srcY - r.maskOrigin.y, srcCount_));
      }
    }
    drawRow(r.clip.left, y, src, mask);
  }
}

// The resampler delivers spans that already have the destination's width. The columns therefore
// stay without starts, and the read methods convert without scaling.
void Blit::drawQuad() {
  const BlitRequest& r = request_;
  blt_AllocRowBuffers(r.clip.width());
  // A single pixel has the same colour wherever it is sampled, so the simpler affine walk serves.
  const bool isOnePixel = r.srcRect.width() == 1 && r.srcRect.height() == 1 && r.src.depth >= 8 && r.src.depth != 24;
  ResampleContext& walk = scratch.resample;
  bool more = rsm_Setup(walk, *r.quad, r.clip, r.srcRect, r.forceAffine || isOnePixel);
  for (; more; more = rsm_NextScanline(walk)) {
    // A scanline that has no span draws nothing, but the walk still has to move on.
    if (!rsm_Span(walk)) continue;
    srcCount_ = count_ = walk.spanWidth();
    rsm_FetchSpan(walk, buffer(Buffer::Unpacked), r.src);
    if (r.mask) rsm_FetchSpan(walk, buffer(Buffer::MaskUnpacked), *r.mask, r.maskOrigin);
    drawRow(walk.spanStart, walk.scanline, readSource(buffer(Buffer::Unpacked)),
            r.mask ? readMask(buffer(Buffer::MaskUnpacked)) : nullptr);
  }
}

// Scales an unpacked source row without mixing its pixels.
const void* Blit::pickColumns(const void* row) const {
  // Works on pixels in the source's own depth, which is why each width has its own branch.
  if (!columns_.starts) return row;
  if (request_.src.isIndexed()) {
    // The largest index wins, so a thin line of higher indices on a ground of 0 survives
    // shrinking.
    takeLargestOfGroups(buffer<uint8_t>(Buffer::Scaled), static_cast<const uint8_t*>(row), columns_);
  } else if (request_.src.depth == 16) {
    takeFirstOfGroups(buffer<uint16_t>(Buffer::Scaled), static_cast<const uint16_t*>(row), columns_);
  } else {
    takeFirstOfGroups(buffer(Buffer::Scaled), static_cast<const uint32_t*>(row), columns_);
  }
  return buffer(Buffer::Scaled);
}

const uint8_t* Blit::readIndices(const void* row) const {
  const auto* indices = static_cast<const uint8_t*>(row);
  // The map is either the one from index to index or, for a source of direct colours, the
  // destination's inverse table.
  if (state_.indexMap || !request_.src.isIndexed()) {
    const uint8_t* map = state_.indexMap ? state_.indexMap->data() : state_.constants.dstInverse;
    convertRowToIndices(buffer<uint8_t>(Buffer::Converted), row, srcCount_, request_.src.depth, map);
    indices = buffer<uint8_t>(Buffer::Converted);
  }
  if (!columns_.starts) return indices;
  // Comes after the mapping, so the indices compared are the destination's and not the source's.
  takeLargestOfGroups(buffer<uint8_t>(Buffer::Scaled), indices, columns_);
  return buffer<uint8_t>(Buffer::Scaled);
}

const uint32_t* Blit::read32(const void* row) const {
  uint32_t* converted = buffer(Buffer::Converted);
  const int depth = request_.src.depth;
  // Picking first means that only the pixels to be drawn are converted. Averaging needs the
  // colours of the whole group, so there the conversion comes first and covers srcCount_ pixels.
  if (!state_.averagesColumns) return convertRowTo32(converted, pickColumns(row), count_, depth, *state_.srcPalette);
  averageGroups(buffer(Buffer::Scaled), convertRowTo32(converted, row, srcCount_, depth, *state_.srcPalette), columns_);
  return buffer(Buffer::Scaled);
}

// From an unpacked source row to a working row.
const void* Blit::readSource(const void* row) const {
  // Each format ends with count_ pixels in the form that drawRow expects for it.
  if (state_.format == WorkFormat::Rgb32) return read32(row);
  if (state_.format == WorkFormat::Indices) return readIndices(row);
  return convertRowTo16(buffer<uint16_t>(Buffer::Converted), pickColumns(row), count_, request_.src.depth,
                        *state_.srcPalette);
}

const uint32_t* Blit::readAveragedRows(int x, int top, int bottom) const {
  const auto read = [&](int y) { return read32(unpackRow(buffer(Buffer::Unpacked), request_.src, x, y, srcCount_)); };
  // A single row is its own average and is returned from the buffer it was read into.
  if (bottom - top == 1) return read(top);
  scratch.sums.assign(4 * static_cast<size_t>(count_), 0);
  // Each read overwrites the buffers of the one before, so a row has to be added to the sums at
  // once.
  for (int y = top; y < bottom; ++y) addRowToSums(scratch.sums.data(), read(y), count_);
  averageSums(buffer(Buffer::Averaged), scratch.sums.data(), count_, bottom - top);
  return buffer(Buffer::Averaged);
}

// From an unpacked mask row to coverage bytes, or for a 32-bit mask to words.
const void* Blit::readMask(const void* row) const {
  const int depth = request_.mask->depth;
  if (columns_.starts) {
    const auto* levels = static_cast<const uint8_t*>(row);
    auto* scaled = buffer<uint8_t>(Buffer::MaskScaled);
    if (depth == 32) {
      averageGroups(buffer(Buffer::MaskScaled), static_cast<const uint32_t*>(row), columns_);
    } else if (depth > 1) {
      // A pixel gets the strongest coverage of its group, which keeps thin parts of the mask
      // visible.
      takeLargestOfGroups(scaled, levels, columns_);
    } else if (state_.format == WorkFormat::Indices) {
      // For index work a pixel counts as covered only if its whole group is.
      takeSmallestOfGroups(scaled, levels, columns_);
    } else {
      takeFirstOfGroups(scaled, levels, columns_);
    }
    // This is also where the 32-bit branch put its words, since both pointers start at the same
    // buffer.
    row = scaled;
  }
  // The other depths need no spreading: 8-bit levels already fill the byte, 1-bit masks are only
  // tested, and 32-bit masks hold a level for each channel.
  if (depth != 2 && depth != 4) return row;

  const auto* levels = static_cast<const uint8_t*>(row);
  auto* coverage = buffer<uint8_t>(Buffer::Coverage);
  // Spreads the levels up to 255: a step of 85 for two bits, so 3 becomes 255, and of 17 for four
  // bits.
  const int levelStep = 255 / ((1 << depth) - 1);
  std::transform(levels, levels + count_, coverage, [=](uint8_t level) { return uint8_t(level * levelStep); });
  return coverage;
}

void Blit::drawRow(int x, int y, const void* src, const void* mask) const {
  const InkRoutines& ink = *state_.ink;
  // Only the narrow formats use this, and planBlit never gives those a 32-bit mask.
  const auto* coverage = static_cast<const uint8_t*>(mask);
  switch (state_.format) {
    case WorkFormat::Indices:
      return drawNarrow(request_.dst.row(y) + x, static_cast<const uint8_t*>(src),
                        state_.colorizes ? ink.colorizing8 : ink.plain8, coverage);
    case WorkFormat::Rgb16:
      // There is no colouring variant to choose from, since a copy that colours is never planned
      // as 16-bit work.
      return drawNarrow(request_.dst.row16(y) + x, static_cast<const uint16_t*>(src), ink.plain16, coverage);
    case WorkFormat::Rgb32: return draw32(x, y, static_cast<const uint32_t*>(src), mask);
  }
}

template <typename Pixel>
void Blit::drawNarrow(Pixel* dst, const Pixel* src, InkRow<Pixel> ink, const uint8_t* coverage) const {
  // Without a mask the ink can work directly on the destination.
  if (!coverage) return ink(dst, src, count_, state_.constants);
  if (!state_.isPlainCopy()) {
    Pixel* inked = buffer<Pixel>(Buffer::Inked);
    // An ink may depend on what lies beneath, so it runs on a copy of the destination. The mask
    // then decides which results reach the real row.
    std::copy_n(dst, count_, inked);
    ink(inked, src, count_, state_.constants);
    src = inked;
  }
  // Only 16-bit work is planned with masks deeper than one bit, so indices always take the plain
  // choice below.
  if constexpr (std::is_same_v<Pixel, uint16_t>) {
    if (request_.mask->depth > 1) return mixByCoverage(dst, src, coverage, count_);
  }
  copyWhereCovered(dst, src, coverage, count_);
}

void Blit::draw32(int x, int y, const uint32_t* src, const void* mask) const {
  const PixmapInfo& dst = request_.dst;
  const InkRow<uint32_t> ink = state_.colorizes ? state_.ink->colorizing32 : state_.ink->plain32;
  const bool composes = mask || state_.compositesAlpha;
  if (dst.depth == 32 && !composes) return ink(dst.row32(y) + x, src, count_, state_.constants);

  // The copy ink still has a job when it must make the pixels of a source without alpha opaque.
  if (!state_.isPlainCopy() || (dst.depth == 32 && request_.src.format() == kFormatRgb32)) {
    // An ink that does not read the destination gets the buffer with whatever the last row left
    // there, and is spared the conversion.
    uint32_t* inked = state_.ink->readsDestination ? readDestination(Buffer::Inked, x, y) : buffer(Buffer::Inked);
    ink(inked, src, count_, state_.constants);
    src = inked;
  }
  // The destination is narrower than 32 bits here, since the direct case has returned above, so a
  // writer was chosen.
  if (!composes) return state_.writer(rowTarget(x, y), src, count_);
  if (dst.depth == 32) return compose(dst.row32(y) + x, src, mask);

  // A narrower destination is widened, composed in 32 bits and then narrowed again.
  uint32_t* under = readDestination(Buffer::Under, x, y);
  compose(under, src, mask);
  // The skipping test reads the mask as one byte per pixel, so a 32-bit mask rules it out.
  const bool skipsPixels = !mask || request_.mask->depth == 1 || request_.mask->depth == 8;
  if (dst.depth == 8 && !state_.dithers && skipsPixels) return writeTouchedIndices(x, y, under, src, mask);
  state_.writer(rowTarget(x, y), under, count_);
}

uint32_t* Blit::readDestination(Buffer into, int x, int y) const {
  const PixmapInfo& dst = request_.dst;
  uint32_t* out = buffer(into);
  const void* stored = unpackRow(buffer(Buffer::Stored), dst, x, y, count_);
  // The result may be the stored row itself and not `out`. Callers write into what they get, so
  // the pixels are copied to `out` in that case.
  const uint32_t* pixels = convertRowTo32(out, stored, count_, dst.depth, *state_.dstPalette);
  if (dst.hasAlpha()) {
    std::copy_n(pixels, count_, out);
  } else if (pixels != out) {
    // Without alpha in the destination, the top byte carries no meaning and is set to opaque
    // before any ink or mixing sees it.
    makeRowOpaque(out, pixels, count_);
  }
  return out;
}

// Puts the working row over `under` through its alpha and then through the mask.
void Blit::compose(uint32_t* under, const uint32_t* src, const void* mask) const {
  if (state_.compositesAlpha) {
    const auto composite = request_.src.premultiplied ? compositePremultiplied : compositeStraight;
    if (!mask) return composite(under, src, count_);
    uint32_t* composited = buffer(Buffer::Composited);
    // The alpha is applied to a copy, so that the mask can still choose between the untouched
    // pixels and the composited ones.
    std::copy_n(under, count_, composited);
    composite(composited, src, count_);
    src = composited;
  }
  // A mask is certain to exist here: compose is called only for a mask or for alpha, and alpha
  // alone has returned above.
  const int depth = request_.mask->depth;
  if (depth == 32) return mixByChannelMask(under, src, static_cast<const uint32_t*>(mask), count_);
  if (depth == 1) return copyWhereCovered(under, src, static_cast<const uint8_t*>(mask), count_);
  mixByCoverage(under, src, static_cast<const uint8_t*>(mask), count_, depth == 8);
}

RowTarget Blit::rowTarget(int x, int y) const {
  // The errors start at the column of `x` in the clip, so a quadrilateral's span that begins 5
  // pixels in uses the values from 15 on, and each column keeps its own.
  return {.row = request_.dst.row(y),
          .x = x,
          .depth = request_.dst.depth,
          .table = request_.dstTable,
          .inverse = state_.constants.dstInverse,
          .palette32 = state_.constants.dstPalette32,
          .ditherErrors = state_.dithers ? scratch.ditherErrors.data() + 3 * (x - request_.clip.left) : nullptr};
}

// An index may not survive the trip to its colour and back, so pixels that the copy skips must not make it.
void Blit::writeTouchedIndices(int x, int y, const uint32_t* composed, const uint32_t* src, const void* mask) const {
  RowTarget aside = rowTarget(x, y);
  uint8_t* dst = aside.row + x;
  // The writer fills a spare row from its start, and the destination changes only where the loop
  // below copies from it. The stored pixels in that buffer are no longer needed, as `composed`
  // holds them widened.
  aside.row = buffer<uint8_t>(Buffer::Stored);
  aside.x = 0;
  state_.writer(aside, composed, count_);

  const auto* coverage = static_cast<const uint8_t*>(mask);
  for (int i = 0; i < count_; ++i) {
    // Zero coverage or zero alpha means the copy left the pixel alone. If indices 3 and 7 had the
    // same colour, a 7 there could otherwise come back as 3.
    const bool skipped = (coverage && coverage[i] == 0) || (state_.compositesAlpha && alphaOf(src[i]) == 0);
    if (!skipped) dst[i] = aside.row[i];
  }
}

}  // namespace

// False means the copy was refused; a copy with nothing to draw succeeds.
bool blt_CopyPixels(const BlitRequest& request) {
  // Tested before planning, so an invisible blend succeeds even where planBlit would refuse the
  // request.
  if (isBlendInk(request.ink.ink) && request.ink.blendLevel <= 0) return true;
  const std::optional<BlitState> state = planBlit(request);
  if (!state) return false;
  // Tested after planning, so an unsupported request fails even when its clip is empty. Drawing
  // relies on this test, since planColumns looks at the last column and needs at least one.
  if (request.clip.empty() || request.srcRect.empty()) return true;

  Blit blit(request, *state);
  if (request.quad) {
    blit.drawQuad();
  } else {
    blit.drawRect();
  }
  return true;
}

}  // namespace ruvi
