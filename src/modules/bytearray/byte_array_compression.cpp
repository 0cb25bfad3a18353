#include "modules/bytearray/byte_array_compression.h"

#include <zlib.h>

#include "interfaces/host/player.h"
#include "modules/bytearray/byte_array.h"

namespace ruvi {
namespace {

constexpr int kLevel = 9;
// Output is collected a buffer at a time; the player gets a time slice after each one.
constexpr size_t kDeflateBuffer = 7168;
constexpr size_t kInflateBuffer = 9216;

// One zlib stream, ended whatever happens.
class ZlibPass {
 public:
  explicit ZlibPass(CompressionPass pass) : pass_(pass) {
    started_ = (pass == CompressionPass::Deflate ? deflateInit(&stream_, kLevel) : inflateInit(&stream_)) == Z_OK;
  }
  ZlibPass(const ZlibPass&) = delete;
  ZlibPass& operator=(const ZlibPass&) = delete;
  ~ZlibPass() {
    if (started_) pass_ == CompressionPass::Deflate ? deflateEnd(&stream_) : inflateEnd(&stream_);
  }

  // Fills `out` and answers whether the stream is still going, or none on an error.
  std::optional<bool> step(Bytes& out) {
    if (!started_) return std::nullopt;
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    const int code = pass_ == CompressionPass::Deflate ? deflate(&stream_, Z_FINISH) : inflate(&stream_, Z_FINISH);
    out.resize(out.size() - stream_.avail_out);
    if (code == Z_STREAM_END) return false;
    // Z_BUF_ERROR with output room left means that the input ended early.
    if (code == Z_OK || (code == Z_BUF_ERROR && stream_.avail_out == 0)) return true;
    return std::nullopt;
  }

  void setInput(ByteSpan input) {
    stream_.next_in = const_cast<Bytef*>(input.data());
    stream_.avail_in = static_cast<uInt>(input.size());
  }

 private:
  CompressionPass pass_;
  z_stream stream_{};
  bool started_ = false;
};

}  // namespace

ZunResult compressByteArray(CByteArray& array, CompressionPass pass) {
  ZlibPass zlib(pass);
  zlib.setInput(array.bytes());
  const Ref<IZunVtIdle> idle = query<IZunVtIdle>(array.callback());
  if (!idle) return kErrNoInterface;
  const size_t bufferSize = pass == CompressionPass::Deflate ? kDeflateBuffer : kInflateBuffer;
  Bytes result;
  for (;;) {
    Bytes chunk(bufferSize);
    const std::optional<bool> going = zlib.step(chunk);
    if (!going) return kErrInternal;
    if (result.size() + chunk.size() > CByteArray::kMaxSize) return kErrInternal;
    result.insert(result.end(), chunk.begin(), chunk.end());
    if (!*going) break;
    idle->Idle();
  }
  array.replaceWith(std::move(result));
  return kOk;
}

}  // namespace ruvi
