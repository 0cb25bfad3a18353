/*
 * Supplies what the bitmap filters share: finding a surface's pixels, storing parameters, listing
 * names and converting script values. WriteParams and ReadParams wrap a filter's own saveParams
 * and loadParams in one opening and closing of the stream, while readWords fetches a run of words
 * whole or not at all. The row accessors in the header pass colours and integers on to readColor
 * and readRange. init must succeed before any colour is converted, since the conversions use the
 * colour service without checking for it.
 */
#include "modules/bitmapfilters/filter_base.h"

#include <algorithm>

#include "graphics/color/color_record.h"
#include "interfaces/host/graphics_context.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/drawing/draw_context.h"

namespace ruvi::filters {
namespace {

constexpr int kPixelDepth = 32;
constexpr size_t kWordSize = 4;
constexpr size_t kReadChunk = 64 * 1024;  // a record that claims more grows only as its bytes arrive

// Open, work, and close whatever happened.
template <class Work>
ZunResult withOpenStream(IZunStream& stream, StreamMode mode, Work work) {
  // Close runs even when Open or the work fails, and the earlier error is the one returned. A
  // failing Close counts only after a write; after a read the data has already been taken in.
  ZunResult result = stream.Open(mode, StreamSettings::Sequential);
  if (succeeded(result)) result = work();
  const ZunResult closed = stream.Close();
  return failed(result) ? result : failed(closed) && mode == StreamMode::Write ? closed : result;
}

}  // namespace

std::optional<Raster> bitmapOf(IZunMmGC& surface) {
  const DrawTarget target = surface.GetSurface();
  GfxRect bounds;
  if (target.kind != SurfaceKind::Bitmap || !target.context || failed(surface.GetBounds(bounds))) return std::nullopt;
  const Surface& pixels = target.context->surface();
  // Rows are stepped through as Pixel pointers, so the byte stride must be a whole number of
  // pixels and at least one row wide. A width of 100 needs a stride of 400 or more, which also
  // turns away negative, bottom-up strides.
  if (!pixels.topRow || pixels.depth != kPixelDepth || pixels.stride % static_cast<ptrdiff_t>(sizeof(Pixel)) != 0 ||
      pixels.stride < pixels.width * static_cast<ptrdiff_t>(sizeof(Pixel)))
    return std::nullopt;
  return Raster{reinterpret_cast<Pixel*>(pixels.topRow), pixels.width, pixels.height,
                pixels.stride / static_cast<ptrdiff_t>(sizeof(Pixel))};
}

ZunResult readWords(IZunStream& in, size_t count, std::vector<uint32_t>& words) {
  Bytes bytes;
  // A count of 20000 words is 80000 bytes, read as 65536 and then 14464. The caller's vector is
  // touched only after the last chunk has arrived and been decoded.
  for (size_t wanted = count * kWordSize; bytes.size() < wanted;) {
    const size_t start = bytes.size();
    bytes.resize(start + std::min(kReadChunk, wanted - start));
    if (const ZunResult result = in.Read(MutableByteSpan(bytes).subspan(start), nullptr); failed(result)) return result;
  }
  ByteReader reader(bytes);
  std::vector<uint32_t> read(count);
  for (uint32_t& word : read) word = reader.u32();
  words.insert(words.end(), read.begin(), read.end());
  return kOk;
}

FilterBase::FilterBase(IZunCallback& callback) : ModuleObject(callback), colors_(query<IZunMmColor>(callback)) {}

ZunResult FilterBase::init() {
  if (const ZunResult result = ModuleServices::init(); failed(result)) return result;
  return colors_ ? kOk : kErrNoInterface;
}

ZunResult FilterBase::CallMethod(ZunMmCallInfo& call) {
  static const Symbol listing = symbolFor("dbgPropList");
  return call.method == listing ? listNames(listedNames(), call.result) : kErrNoSuchMethod;
}

ZunResult FilterBase::listNames(std::span<const std::string_view> names, ScriptValue& list) {
  if (const ZunResult result = lists().NewList(list); failed(result)) return result;
  for (const std::string_view name : names) {
    if (const ZunResult result = lists().Append(list, utils().SymbolToValue(symbolFor(name))); failed(result))
      return result;
  }
  return kOk;
}

ZunResult FilterBase::WriteParams(IZunStream& stream) {
  return withOpenStream(stream, StreamMode::Write, [&] {
    ByteWriter out;
    saveParams(out);
    return stream.Write(out.data(), nullptr);
  });
}

ZunResult FilterBase::ReadParams(IZunStream& stream) {
  return withOpenStream(stream, StreamMode::Read, [&] { return loadParams(stream); });
}

ScriptValue FilterBase::colorValue(uint32_t word) { return colors_->ColorToValue(ColorRecord::fromPixel32(word)); }

ZunResult FilterBase::readColor(const ScriptValue& value, uint32_t& word) {
  ColorRecord color;
  if (const ZunResult result = colors_->ValueToColor(value, color); failed(result)) return result;
  // The word stores plain RGB, so a palette index is looked up first. The top byte stays:
  // 0x80FFFFFF given red 0x12, green 0x34 and blue 0x56 becomes 0x80123456.
  if (!color.isRgb()) {
    RgbTriple rgb{};
    if (const ZunResult result = colors_->IndexToRGB(color.index(), rgb); failed(result)) return result;
    color = ColorRecord::fromRgb(rgb.red, rgb.green, rgb.blue);
  }
  word = (word & kOpaque) | uint32_t{color.red} << 16 | uint32_t{color.green} << 8 | color.blue;
  return kOk;
}

ZunResult FilterBase::readRange(PropertyKind kind, int32_t limit, const ScriptValue& value, int32_t& stored) {
  int64_t number = 0;
  if (const ZunResult result = utils().ValueToInteger(value, number); failed(result)) return result;
  // As an unsigned number a negative value becomes huge, so one comparison checks both ends. For
  // Signed with limit 255, -255 gives 0 and 255 gives 510, both accepted; -256 wraps to the
  // largest value and 256 gives 511, both refused. A refusal leaves the stored field as it was.
  const auto unsignedNumber = static_cast<uint64_t>(number);
  switch (kind) {
    case PropertyKind::Boolean: stored = number != 0; return kOk;
    case PropertyKind::Unlimited: stored = static_cast<int32_t>(number); return kOk;
    case PropertyKind::Signed:
      if (unsignedNumber + static_cast<uint64_t>(limit) > 2 * static_cast<uint64_t>(limit)) return kErrOutOfRange;
      break;
    default:
      if (unsignedNumber >= static_cast<uint64_t>(limit)) return kErrOutOfRange;
      break;
  }
  stored = static_cast<int32_t>(number);
  return kOk;
}

}  // namespace ruvi::filters
