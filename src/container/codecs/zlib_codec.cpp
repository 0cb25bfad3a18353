/*
 * Inflates zlib data in small steps: a call to DecompressToStream writes waiting output, reads a
 * block of input or inflates one block, and answers kOk until the stream is finished. Everything
 * between calls lives in one Inflation, which Begin creates and which End, or a step with any
 * result but kOk, destroys. After that, decompression can only start over with Begin.
 */
#include <zlib.h>

#include <array>
#include <memory>

#include "container/codecs/codec_modules.h"
#include "interfaces/decompress.h"
#include "interfaces/host/player.h"
#include "platform/resources/resources.h"
#include "registry/reg_cache.h"

namespace ruvi {
namespace {

constexpr size_t kInputBlockSize = 7168;
constexpr size_t kOutputBlockSize = 9216;
constexpr int64_t kAssumedInputLength = 10000;
constexpr int32_t kNameString = 5302;
constexpr int64_t kSpeed = 1000;

// Must stay at one address while in use, since zlib's pointers and `unwritten` point into its own
// arrays. The zeroed z_stream selects zlib's default allocators and lets the destructor run even
// after a failed inflateInit.
struct Inflation {
  ~Inflation() { inflateEnd(&zlib); }

  z_stream zlib{};
  std::array<uint8_t, kInputBlockSize> input;
  std::array<uint8_t, kOutputBlockSize> output;
  ByteSpan unwritten;  // of `output`
  int64_t inputLength = kAssumedInputLength;
  bool inputEnded = false;
  bool finished = false;
};

class ZlibCodecModule final : public Component<IZunCmpDecompress> {
 public:
  static constexpr ZunID kClassId = kZlibCodecClassId;

  explicit ZlibCodecModule(IZunCallback& owner) : progress_(query<IZunProgress>(owner)) {}

  ZunResult Begin(IZunStream& input, const ZunID*) override {
    state_ = std::make_unique<Inflation>();
    // The length serves only the progress display; if the input cannot tell it, the assumed one
    // stays.
    if (int64_t length = 0; !failed(input.GetEnd(length))) state_->inputLength = length;
    return endOnFailure(inflateInit(&state_->zlib));
  }

  ZunResult DecompressToStream(IZunStream& input, IZunStream& output) override {
    if (!state_) return kErrOutOfMemory;
    // Waiting output goes first, as inflateBlock would overwrite it, and it comes before the test
    // for `finished` so that the last block is still delivered.
    if (!state_->unwritten.empty()) return endOnFailure(write(output));
    if (state_->finished) return kDecompressFinished;
    // Reads only once zlib has used up the previous block, because read() starts again at the
    // front of the same array. After the input has ended, inflating goes on with what zlib still
    // holds.
    if (state_->zlib.avail_in == 0 && !state_->inputEnded) return endOnFailure(read(input));
    return endOnFailure(inflateBlock());
  }

  ZunResult End() override {
    state_.reset();
    return kOk;
  }

 private:
  // Destroys state_, so a step must not touch it after this returns.
  ZunResult endOnFailure(ZunResult result) {
    if (result != kOk) End();
    return result;
  }

  ZunResult write(IZunStream& output) {
    size_t count = 0;
    const ZunResult result = output.Write(state_->unwritten, &count);
    state_->unwritten = state_->unwritten.subspan(count);
    return result;
  }

  ZunResult read(IZunStream& input) {
    size_t count = 0;
    const ZunResult result = input.Read(state_->input, &count);
    if (result != kOk && result != kErrEndOfStream && result != kErrDataNotAvailable) return result;
    state_->zlib.next_in = state_->input.data();
    state_->zlib.avail_in = count;
    state_->inputEnded = count == 0;
    return kOk;
  }

  // Input that ends too early comes out as zlib's "no progress".
  ZunResult inflateBlock() {
    z_stream& zlib = state_->zlib;
    zlib.next_out = state_->output.data();
    zlib.avail_out = kOutputBlockSize;
    const int result = inflate(&zlib, Z_NO_FLUSH);
    // If zlib leaves 1,216 of the 9,216 bytes free, the first 8,000 wait to be written.
    state_->unwritten = std::span(state_->output).first(kOutputBlockSize - zlib.avail_out);
    state_->finished = result == Z_STREAM_END;
    if (progress_) progress_->SetProgress(state_->inputLength - zlib.total_in, state_->inputLength);
    // The end of the stream is passed on as Z_OK, or endOnFailure would discard the last block
    // before it is written. No dictionary is ever supplied here, so a request for one, a positive
    // code in zlib, becomes an error.
    return state_->finished ? Z_OK : result == Z_NEED_DICT ? Z_DATA_ERROR : result;
  }

  Ref<IZunProgress> progress_;
  std::unique_ptr<Inflation> state_;
};

ZunResult registerCodec(RegCache& cache, IZunCallback&) {
  cache.AddEntry(kZlibCodecClassId, IZunCmpDecompress::kId)
      .Put(key::kName, res_GetString(kNameString))
      .Put(key::kSpeed, kSpeed)
      .putIds(key::kFormats, {zlibFormatId});
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<ZlibCodecModule>()};

}  // namespace

const ModuleRow kZlibCodecModule = {"ZlibCodec", kClasses, &registerCodec};

}  // namespace ruvi
