// The agent of the PNG format: its reader decodes a data object's PNG for a pixel receptor, and its writer encodes
// what any reader of pixels feeds it.
#include "modules/png/png_agent.h"

#include <algorithm>

#include "modules/png/png_decoder.h"
#include "modules/png/png_encoder.h"
#include "registry/media/agents.h"
#include "registry/reg_cache.h"

namespace ruvi {
namespace {

using png::WriterType;

constexpr std::string_view kBitsPerPixel = "PixelFormat_BitsPerPixel";
constexpr std::string_view kInterlaced = "PixelFormat_Interlaced";
constexpr int64_t kDefaultBits = 24;
constexpr ZunID kPixelKinds[] = {IZunReceptorPixels::kId};

// The item's bytes, from its start; the stream is left as it was found, open or closed.
ZunResult readItem(IZunStream& stream, Bytes& bytes) {
  constexpr int64_t kStep = 1 << 20;  // a claimed end grows memory only as the bytes arrive
  ZunResult result = stream.Open(StreamMode::Read, StreamSettings::Random);
  const bool opened = succeeded(result);
  // A stream that was already open is rewound instead, and is not closed below. Its earlier
  // position is not restored.
  if (result == kErrStreamAlreadyOpen) result = stream.SetPos(0);
  int64_t left = 0;
  if (succeeded(result)) result = stream.GetEnd(left);
  bytes.clear();
  while (succeeded(result) && left > 0) {
    const auto step = static_cast<size_t>(std::min(left, kStep));
    bytes.resize(bytes.size() + step);
    result = stream.Read(std::span(bytes).last(step), nullptr);
    // A whole step is taken off even after a shorter last one. For 2.5 MiB the steps are 1, 1 and
    // 0.5 MiB, and left ends at -0.5 MiB, which stops the loop.
    left -= kStep;
  }
  // The outcome of closing is dropped, so the result of the reading is what the caller gets.
  if (opened) (void)stream.Close();
  return result;
}

// The data object must be set before the other calls can succeed. OpenItem probes one item by its
// index and remembers nothing; ReadInto finds its stream by the PNG format instead, so it does not
// depend on an earlier OpenItem.
class PngReaderPart : public IZunReader {
 public:
  std::span<const ZunID> ReceptorKinds() override { return kPixelKinds; }

  ZunResult SetDataObject(Ref<DataObject> data) override {
    // A null object is stored as well, so a refused call also drops the object set before.
    data_ = std::move(data);
    return data_ ? kOk : kErrBadParam;
  }

  ZunResult OpenItem(size_t index) override {
    if (!data_ || index >= data_->items().size() || !data_->items()[index].stream) return kErrBadParam;
    Bytes bytes;
    if (const ZunResult result = readItem(*data_->items()[index].stream, bytes); failed(result)) return result;
    // Only the signature is judged here; a file damaged further on passes and fails later in
    // ReadInto.
    return png::hasSignature(bytes) ? kOk : kErrUnknownFormat;
  }

  ZunResult ReadInto(IZunUnknown& receptor, const ZunID& kind) override {
    const auto pixels = query<IZunReceptorPixels>(receptor);
    if (kind != IZunReceptorPixels::kId || !pixels) return kErrBadParam;
    Ref<IZunStream> stream;
    if (!data_) return kErrBadParam;
    if (const ZunResult result = data_->GetStream(formatCodeOf(format::kPng), stream); failed(result)) return result;
    Bytes bytes;
    if (const ZunResult result = readItem(*stream, bytes); failed(result)) return result;
    return png::decodeInto(bytes, *pixels);
  }

 private:
  Ref<DataObject> data_;
};

// CanWriteFrom must have accepted a reader before WriteFrom. The options may be set in between, or
// left out, in which case the encoder is asked for WriterType::FirstOffered.
class PngWriterPart : public IZunWriter {
 public:
  PngWriterPart() {
    (void)SetFormatDict(NewFormatDict());
    // SetFormatDict has just marked the defaults as given. Clearing the mark keeps them readable
    // through GetFormatDict without letting them count as a caller's choice.
    given_ = false;
  }

  std::span<const ZunID> ReceptorKinds() override { return kPixelKinds; }

  ZunResult CanWriteFrom(Ref<IZunReader> source) override {
    if (!source || std::ranges::find(source->ReceptorKinds(), IZunReceptorPixels::kId) == source->ReceptorKinds().end())
      return kErrUnknownFormat;
    // Reached when the reader lists pixels among its kinds; a refused reader leaves the earlier
    // source in place.
    source_ = std::move(source);
    return kOk;
  }

  ZunResult SetFormatDict(Ref<RegistryDict> options) override {
    if (!options) return kErrBadParam;
    options_ = options;
    // The settings are read out now, so a later change to the same dictionary has no effect on
    // them until it is set again. A missing entry counts as 24 bits, or as not interlaced.
    type_ = png::writerTypeOf(options->getOr(kBitsPerPixel, kDefaultBits));
    interlaced_ = options->getOr(kInterlaced, int64_t{0}) != 0;
    given_ = true;
    return kOk;
  }
  Ref<RegistryDict> GetFormatDict() override { return options_; }
  Ref<RegistryDict> NewFormatDict() override { return dictOf(kDefaultBits, false); }
  // The bits come back from the chosen type, so they tell what type_ stands for and not the number
  // that was asked for.
  Ref<RegistryDict> NewInfoDict() override { return dictOf(png::bitsPerPixelOf(type_), interlaced_); }

  ZunResult GetMaxItems(int64_t& count) override {
    if (!source_) return kErrBadParam;
    count = -1;
    return kOk;
  }

  ZunResult WriteFrom(IZunStream& stream) override {
    if (!source_) return kErrOutOfMemory;
    const auto encoder =
        makeRef<png::PngEncoder>(Ref<IZunStream>(&stream), given_ ? type_ : WriterType::FirstOffered, interlaced_);
    // The source drives the work: it treats the encoder as its pixel receptor, and the encoder has
    // the stream to write to. A failure on either side comes back as this result.
    return source_->ReadInto(*encoder, IZunReceptorPixels::kId);
  }

 private:
  static Ref<RegistryDict> dictOf(int64_t bits, bool interlaced) {
    auto dict = makeRef<RegistryDict>();
    // The flag is stored as 0 or 1, and SetFormatDict reads it back by comparing with 0.
    dict->Put(kBitsPerPixel, bits).Put(kInterlaced, int64_t{interlaced});
    return dict;
  }

  Ref<IZunReader> source_;
  Ref<RegistryDict> options_;
  WriterType type_ = WriterType::Rgb;
  bool interlaced_ = false;
  // Tells a caller's options from the defaults that the constructor sets.
  bool given_ = false;
};

// The reading and writing parts share no fields, so a data object set for reading does not affect
// the source of a writing.
class PngAgent final : public Component<IZunAgent, PngReaderPart, PngWriterPart> {
 public:
  static constexpr ZunID kClassId = kPngAgentClassId;
};

ZunResult registerPng(RegCache& cache, IZunCallback&) {
  // The same list serves twice below, for the kinds read and the kinds written.
  const std::vector<ZunID> kinds = {IZunReceptorPixels::kId};
  registerAgent(cache, kPngAgentClassId, {"PNG", format::kPng, "PNGfPNGAPNG ", "*.png"}, kinds, kinds);
  cache.AddEntry(kPngAgentClassId, IZunAgent::kId).Put(key::kHasUI, int64_t{1});
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<PngAgent>()};

}  // namespace

const ModuleRow kPngModule = {"PNG", kClasses, &registerPng};

}  // namespace ruvi
