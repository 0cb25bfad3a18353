// Writing images in the formats that agents bring: a reader over the pixmap feeds the writer of the agent whose
// format is asked for.

#include <algorithm>

#include "graphics/color/builtin_palettes.h"
#include "graphics/upcalls.h"
#include "host/support/host_classes.h"
#include "interfaces/receptors.h"
#include "platform/streams/buf_stream.h"
#include "registry/media/agents.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"

namespace ruvi {
namespace {

using enum PixelLayout;

constexpr int kDirectDepth = 32;
constexpr int kThousandsDepth = 16;
constexpr int kFiveBits = 5;
constexpr ZunID kPixelKinds[] = {IZunReceptorPixels::kId};

// The top three of the five bits are repeated below them, so the range stretches to the full byte:
// 0 stays 0, 16 becomes 128 | 4 = 132 and 31 becomes 255. The mask lets a caller pass a shifted
// pixel with higher fields still in it.
uint8_t widen5(uint32_t v) { return static_cast<uint8_t>((v & 0x1F) << 3 | (v & 0x1F) >> 2); }

// The pixmap lives for as long as the one call that reads it.
class PixmapReader final : public HostComponent<IZunReader> {
 public:
  PixmapReader(const Pixmap& pixmap, const ColorTable* table) : pixmap_(pixmap), table_(table) {}

  std::span<const ZunID> ReceptorKinds() override { return kPixelKinds; }
  ZunResult SetDataObject(Ref<DataObject>) override { return kOk; }

  ZunResult ReadInto(IZunUnknown& receptor, const ZunID& kind) override {
    const auto pixels = query<IZunReceptorPixels>(receptor);
    if (!pixels || kind != IZunReceptorPixels::kId) return kErrBadParam;
    if (pixmap_.isIndexed() && !table_) return kErrBadParam;
    // The layout closest to the stored pixels comes first and is the choice if the receptor leaves
    // it alone. Rgb is last, as the one that any pixmap here can be turned into.
    const std::vector<PixelLayout> offered = pixmap_.isIndexed()                ? std::vector{Indexed, Rgb}
                                             : pixmap_.hasAlpha()               ? std::vector{Rgba, Rgb}
                                             : pixmap_.depth == kThousandsDepth ? std::vector{Rgb16, Rgb}
                                                                                : std::vector{Rgb};
    PixelLayout chosen = offered.front();
    if (const ZunResult result = pixels->ChoosePixelType(offered, chosen); failed(result)) return result;
    // convertRow handles just the layouts offered. Rgba chosen for an indexed pixmap, for one,
    // would leave the fourth byte of each pixel unwritten.
    if (std::ranges::find(offered, chosen) == offered.end()) return kErrBadParam;

    ImageInfo info;
    info.width = pixmap_.width;
    info.height = pixmap_.height;
    info.layout = chosen;
    info.components = chosen == Indexed ? 1 : chosen == Rgba ? 4 : 3;
    info.bitsPerComponent = chosen == Indexed ? pixmap_.depth : chosen == Rgb16 ? kFiveBits : 8;
    // Indexed rows go out as stored, padding included. The others are packed with a byte per
    // component, even for Rgb16 with its five bits: 10 pixels take 30 bytes, or 40 as Rgba.
    info.rowBytes = chosen == Indexed ? pixmap_.rowBytes : int64_t{info.width} * info.components;
    if (chosen == Indexed) {
      for (const ColorSpec& color : table_->colors) info.colors.push_back({color.red, color.green, color.blue});
    }
    if (const ZunResult result = pixels->BeginImage(info); failed(result)) return result;
    std::vector<uint8_t> row(static_cast<size_t>(info.rowBytes));
    for (int y = 0; y < pixmap_.height; ++y) {
      convertRow(y, chosen, row);
      const ZunResult result = pixels->WriteRow(y, row);
      // A receptor that wants no more rows says so with kErrEndOfStream, and the image is still
      // ended. After another failure EndImage is not called.
      if (result == kErrEndOfStream) break;
      if (failed(result)) return result;
    }
    return pixels->EndImage();
  }

 private:
  void convertRow(int y, PixelLayout layout, std::vector<uint8_t>& out) const {
    if (layout == Indexed) {
      std::copy_n(pixmap_.row(y), out.size(), out.begin());
      return;
    }
    const size_t step = layout == Rgba ? 4 : 3;
    for (int x = 0; x < pixmap_.width; ++x) {
      uint8_t* p = &out[static_cast<size_t>(x) * step];
      if (pixmap_.isIndexed()) {
        // An unreadable pixel counts as index 0, and an index past the end of the table gets a
        // default ColorSpec instead of reading beyond it.
        const auto index = static_cast<size_t>(pix_GetRawPixel(pixmap_, x, y).value_or(0));
        const ColorSpec color = index < table_->colors.size() ? table_->colors[index] : ColorSpec{};
        p[0] = static_cast<uint8_t>(color.red >> 8);
        p[1] = static_cast<uint8_t>(color.green >> 8);
        p[2] = static_cast<uint8_t>(color.blue >> 8);
      } else if (pixmap_.depth == kThousandsDepth) {
        // Red is in bits 10 to 14, green in 5 to 9, blue in 0 to 4: 0x7C00 gives red 31 as Rgb16
        // and 255 as Rgb.
        const uint32_t v = pixmap_.row16(y)[x];
        const bool narrow = layout == Rgb16;
        p[0] = narrow ? (v >> 10) & 0x1F : widen5(v >> 10);
        p[1] = narrow ? (v >> 5) & 0x1F : widen5(v >> 5);
        p[2] = narrow ? v & 0x1F : widen5(v);
      } else {
        const uint32_t v =
            pixmap_.depth == kDirectDepth ? pixmap_.row32(y)[x] : pix_GetRawPixel(pixmap_, x, y).value_or(0);
        p[0] = static_cast<uint8_t>(v >> 16);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v);
        if (step == 4) p[3] = static_cast<uint8_t>(v >> 24);
      }
    }
  }

  const Pixmap& pixmap_;
  const ColorTable* table_;
};

}  // namespace

bool img_ExportThroughAgent(BufStream& stream, const Pixmap& pixmap, const ColorTable* table, FourCC kind) {
  Ref<IZunAgentServices> agents;
  if (failed(reg_CreateInstance(kMediaServicesClassId, agents))) return false;
  const std::string format = formatNameOf(kind);
  if (format.empty()) return false;
  // An indexed image that names no table of its own is in the system palette.
  Ref<ColorTable> system;
  if (!table) table = pixmap.colorTable.get();
  if (!table && pixmap.isIndexed()) {
    // The table pointer is bare, so system has to be declared outside this block to outlast the
    // writing. A depth of 4 makes 16 entries.
    system = clr_NewColorTable(1 << pixmap.depth);
    if (!system || !clr_SetColors(*system, 0, loadBuiltInPalette(kSystemPalette, pixmap.depth))) return false;
    table = system.get();
  }
  const auto reader = makeRef<PixmapReader>(pixmap, table);
  for (const AgentInfo& agent : agents->EnumerateWriters(kPixelKinds)) {
    Ref<IZunWriter> writer;
    // An agent of another format, or one whose writer cannot be made, is passed over. The first
    // writer that is made settles the outcome: if it fails, no later agent is tried.
    if (formatNameOf(agent.format) != format || failed(agents->NewWriter(agent, reader, writer))) continue;
    // The image is encoded in memory first, so a writer that fails partway leaves nothing in the
    // caller's stream.
    const auto encoded = makeRef<CMemStream>();
    if (failed(encoded->Open(StreamMode::Write, StreamSettings::Random))) return false;
    const ZunResult result = writer->WriteFrom(*encoded);
    (void)encoded->Close();
    return succeeded(result) && stream.write(encoded->handle()->bytes());
  }
  return false;
}

}  // namespace ruvi
