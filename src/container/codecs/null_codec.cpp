/*
 * Serves two decompressor interfaces with one class: stored data is copied from input to output
 * through a buffer, while a font map chunk gives only its length and is answered from a resource.
 * The copy can stop and resume, because what the output has not yet taken stays in a view of the
 * buffer and goes out first at the next call. Registration adds one entry per interface, each with
 * its own format.
 */
#include <cstring>

#include "container/codecs/codec_modules.h"
#include "interfaces/decompress.h"
#include "platform/base/byte_reader.h"
#include "platform/base/four_cc.h"
#include "platform/resources/resources.h"
#include "registry/reg_cache.h"

namespace ruvi {
namespace {

constexpr size_t kBlockSize = 32768;
constexpr int32_t kFontMapNameString = 5300;
constexpr int32_t kStoredNameString = 5301;
constexpr std::string_view kReplacementFontMap = "font_map.txt";
constexpr ZunResult kErrNoResource = 0x80040008;

class NullCodecModule final : public Component<IZunCmpDecompress, IZunCmpVtDecompressChunk, IZunCmpSkip> {
 public:
  static constexpr ZunID kClassId = kNullCodecClassId;

  // Has to precede DecompressToStream, which takes an empty buffer to mean that there is none to
  // work with.
  ZunResult Begin(IZunStream&, const ZunID*) override {
    buffer_.resize(kBlockSize);
    unwritten_ = {};
    return kOk;
  }

  ZunResult DecompressToStream(IZunStream& input, IZunStream& output) override {
    if (buffer_.empty()) return kErrOutOfMemory;
    for (;;) {
      // The old bytes must be gone before Read refills the buffer beneath them. If the output
      // takes only part, kOk goes back and the caller is expected to call again.
      if (const ZunResult result = flush(output); failed(result) || !unwritten_.empty()) return result;
      size_t count = 0;
      const ZunResult result = input.Read(buffer_, &count);
      unwritten_ = std::span(buffer_).first(count);
      // Bytes that were read are written before the result is looked at, so data that comes
      // together with an end of stream is not lost.
      if (count > 0) continue;
      // Input that has not arrived yet is no failure: kOk asks for another call later. An empty
      // read that succeeds counts as the end.
      return result == kErrDataNotAvailable               ? kOk
             : result == kErrEndOfStream || result == kOk ? kDecompressFinished
                                                          : result;
    }
  }

  ZunResult End() override {
    unwritten_ = {};
    buffer_ = Bytes();
    return kOk;
  }

  // The input already stands past the bytes still waiting in the buffer. With the input at 1000
  // and 300 bytes unwritten, a skip to 800 keeps the last 200; a skip to 600 or 1100 lies outside
  // them, so the buffer is dropped and the input itself moves.
  ZunResult Skip(IZunStream& input, int64_t position) override {
    int64_t bufferedTo = 0;
    if (const ZunResult result = input.GetPos(bufferedTo); failed(result)) return result;
    const int64_t kept = bufferedTo - position;
    const bool buffered = kept >= 0 && kept <= std::ssize(unwritten_);
    unwritten_ = unwritten_.last(buffered ? kept : 0);
    return buffered ? kOk : input.SetPos(position);
  }

  ZunResult BeginChunks(IZunStream& input, const ZunID*) override {
    uint8_t length[4] = {};
    const ZunResult result = input.Read(length, nullptr);
    // The length starts out as zeros, so a read that brings nothing leaves a font map length of 0.
    fontMapLength_ = ByteReader(length, ByteOrder::Little).u32();
    return result;
  }

  // The player's own font map, padded with spaces to the length of the one that it replaces. Where that is shorter,
  // the map keeps only the blocks that fit whole, each ending at a blank line: the movie's map is asked before the
  // player's own, so a substitution or a character table cut short would stand in front of the whole one.
  ZunResult DecompressChunk(IZunStream&, IZunStream& output) override {
    const std::string_view text = res_File(kReplacementFontMap);
    if (text.empty()) return kErrNoResource;
    size_t kept = text.size();
    if (kept > fontMapLength_) {
      // The blank line must end within the length: for 100 bytes the search starts at 98, so a
      // match ends at 100 at the latest. Below 2 the unsigned subtraction would wrap round and
      // search the whole text.
      const size_t blockEnd = fontMapLength_ < 2 ? std::string_view::npos : text.rfind("\n\n", fontMapLength_ - 2);
      kept = blockEnd == std::string_view::npos ? 0 : blockEnd + 2;
    }
    ZunResult result = output.Write(asBytes(text.substr(0, kept)), nullptr);
    const Bytes spaces(std::min<size_t>(kBlockSize, fontMapLength_), ' ');
    // With 30,000 bytes kept of 70,000, spaces follow in pieces of 32,768 and 7,232. For a length
    // of 0 nothing is kept either, so the loop does not start with an empty block.
    for (size_t at = kept; result == kOk && at < fontMapLength_; at += spaces.size()) {
      result = output.Write(std::span(spaces).first(std::min<size_t>(spaces.size(), fontMapLength_ - at)), nullptr);
    }
    return result == kOk ? kDecompressFinished : result;
  }

  ZunResult EndChunks() override { return kOk; }

 private:
  ZunResult flush(IZunStream& output) {
    size_t count = 0;
    const ZunResult result = unwritten_.empty() ? kOk : output.Write(unwritten_, &count);
    // Drops what was taken even when Write failed, so that no byte is sent twice.
    unwritten_ = unwritten_.subspan(count);
    return result;
  }

  Bytes buffer_;
  // A view into buffer_, to be emptied whenever that is released or resized.
  ByteSpan unwritten_;
  uint32_t fontMapLength_ = 0;
};

ZunResult registerCodec(RegCache& cache, IZunCallback&) {
  const uint32_t codes[] = {fourCC("FXmp"), 0};
  Bytes types(sizeof codes);
  // The codes are stored in the machine's own byte order, which is how servesChunk compares them.
  std::memcpy(types.data(), codes, sizeof codes);
  cache.AddEntry(kNullCodecClassId, IZunCmpVtDecompressChunk::kId)
      .Put(key::kName, res_GetString(kFontMapNameString))
      .Put(key::kSpeed, int64_t{0})
      .putIds(key::kFormats, {fontMapFormatId})
      .Put(key::kVntTypes, types);
  cache.AddEntry(kNullCodecClassId, IZunCmpDecompress::kId)
      .Put(key::kName, res_GetString(kStoredNameString))
      .Put(key::kSpeed, int64_t{0})
      .putIds(key::kFormats, {storedFormatId});
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<NullCodecModule>()};

}  // namespace

const ModuleRow kNullCodecModule = {"NullCodec", kClasses, &registerCodec};

}  // namespace ruvi
