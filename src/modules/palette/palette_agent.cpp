// The agent of palette files: its reader gives a palette receptor the colours of a RIFF palette ("RIFF", a length,
// "PAL ", then chunks, of which "data" holds a version, a count and four bytes a colour: red, green, blue and flags,
// all little-endian), or of a colour table of 256 red, green and blue bytes, which may be followed by two big-endian
// words: how many of the colours count, and an index that is transparent.
#include "modules/palette/palette_agent.h"

#include <optional>
#include <vector>

#include "interfaces/receptors.h"
#include "platform/base/byte_reader.h"
#include "registry/media/agents.h"
#include "registry/reg_cache.h"

namespace ruvi {
namespace {

constexpr std::string_view kFormatName = "kZunCfFormat_Palette";
constexpr ZunID kPaletteKinds[] = {IZunReceptorPalette::kId};
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kRiffEntrySize = 4;
constexpr size_t kTableColors = 256;
constexpr size_t kTableSize = kTableColors * 3;
constexpr size_t kTableTailSize = 4;
// Neither form is larger, a RIFF palette of the most colours that its count can give included.
constexpr int64_t kMostBytes = 1 << 20;

using Colors = std::vector<ReceptorColor>;

ReceptorColor colorOf(uint8_t red, uint8_t green, uint8_t blue) {
  constexpr uint16_t kWiden = 0x101;  // 0xFF becomes 0xFFFF
  return {static_cast<uint16_t>(red * kWiden), static_cast<uint16_t>(green * kWiden),
          static_cast<uint16_t>(blue * kWiden)};
}

bool isRiffPalette(ByteSpan bytes) {
  return bytes.size() >= 12 && asText(bytes.first(4)) == "RIFF" && asText(bytes.subspan(8, 4)) == "PAL ";
}

bool isColorTable(ByteSpan bytes) { return bytes.size() == kTableSize || bytes.size() == kTableSize + kTableTailSize; }

std::optional<Colors> readRiffPalette(ByteSpan bytes) {
  ByteReader in(bytes, ByteOrder::Little);
  in.skip(12);
  while (in.ok() && in.remaining() >= kChunkHeaderSize) {
    const std::string id = in.text(4);
    const uint32_t length = in.u32();
    ByteReader chunk = in.sub(length);
    in.skip(std::min<size_t>(length & 1, in.remaining()));  // the pad byte after a chunk of odd length
    if (!in.ok()) return std::nullopt;
    if (id != "data") continue;
    chunk.u16();  // the version
    const uint16_t count = chunk.u16();
    if (count == 0 || !chunk.holds(count, kRiffEntrySize)) return std::nullopt;
    Colors colors;
    for (uint16_t i = 0; i < count; ++i) {
      const ByteSpan entry = chunk.bytes(kRiffEntrySize);
      colors.push_back(colorOf(entry[0], entry[1], entry[2]));
    }
    return colors;
  }
  return std::nullopt;
}

std::optional<Colors> readColorTable(ByteSpan bytes) {
  ByteReader in(bytes, ByteOrder::Big);
  const ByteSpan table = in.bytes(kTableSize);
  size_t count = kTableColors;
  if (in.remaining() == kTableTailSize) {
    // A count of none, or of more than the table holds, is no count.
    const uint16_t given = in.u16();
    if (given >= 1 && given <= kTableColors) count = given;
  }
  if (!in.ok()) return std::nullopt;
  Colors colors;
  for (size_t i = 0; i < count; ++i) colors.push_back(colorOf(table[3 * i], table[3 * i + 1], table[3 * i + 2]));
  return colors;
}

// The item's bytes, from its start; the stream is left as it was found, open or closed.
ZunResult readItem(IZunStream& stream, Bytes& bytes) {
  ZunResult result = stream.Open(StreamMode::Read, StreamSettings::Random);
  const bool opened = succeeded(result);
  if (result == kErrStreamAlreadyOpen) result = stream.SetPos(0);
  int64_t end = 0;
  if (succeeded(result)) result = stream.GetEnd(end);
  if (succeeded(result) && (end < 0 || end > kMostBytes)) result = kErrUnknownFormat;
  if (succeeded(result)) {
    bytes.resize(static_cast<size_t>(end));
    result = stream.Read(bytes, nullptr);
  }
  if (opened) (void)stream.Close();
  return result;
}

class PaletteReader final : public Component<IZunAgent, IZunReader> {
 public:
  static constexpr ZunID kClassId = kPaletteAgentClassId;

  std::span<const ZunID> ReceptorKinds() override { return kPaletteKinds; }

  ZunResult SetDataObject(Ref<DataObject> data) override {
    data_ = std::move(data);
    return data_ ? kOk : kErrBadParam;
  }

  ZunResult OpenItem(size_t index) override {
    if (!data_ || index >= data_->items().size() || !data_->items()[index].stream) return kErrBadParam;
    Bytes bytes;
    if (const ZunResult result = readItem(*data_->items()[index].stream, bytes); failed(result)) return result;
    return isRiffPalette(bytes) || isColorTable(bytes) ? kOk : kErrUnknownFormat;
  }

  ZunResult ReadInto(IZunUnknown& receptor, const ZunID& kind) override {
    const auto palette = query<IZunReceptorPalette>(receptor);
    if (kind != IZunReceptorPalette::kId || !palette || !data_) return kErrBadParam;
    Ref<IZunStream> stream;
    if (const ZunResult result = data_->GetStream(formatCodeOf(kFormatName), stream); failed(result)) return result;
    Bytes bytes;
    if (const ZunResult result = readItem(*stream, bytes); failed(result)) return result;
    const std::optional<Colors> colors = isRiffPalette(bytes)  ? readRiffPalette(bytes)
                                         : isColorTable(bytes) ? readColorTable(bytes)
                                                               : std::nullopt;
    return colors ? palette->SetPalette(*colors) : kErrUnknownFormat;
  }

 private:
  Ref<DataObject> data_;
};

ZunResult registerPaletteFiles(RegCache& cache, IZunCallback&) {
  // The file types are those that the player gives palette files by their names.
  registerAgent(cache, kPaletteAgentClassId, {"Palette", kFormatName, "RIFF8BCT", "*.pal;*.act"},
                {IZunReceptorPalette::kId}, {});
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<PaletteReader>()};

}  // namespace

const ModuleRow kPaletteFileModule = {"Palette files", kClasses, &registerPaletteFiles};

}  // namespace ruvi
