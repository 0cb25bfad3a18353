// Arbitrary bytes read as an HTTP response, which must come out the same however they are cut into pieces.
#include "net/inet/http_response.h"

#include <cstdlib>

#include "net/netormel/net_text.h"

namespace ruvi {
namespace {

// Gathers what the reader reports while the constructor feeds it the bytes. Feeding stops at the
// first result other than kOk, and finish runs only when no piece failed. The entry point builds
// one from the whole input and one from small pieces, then compares result, headers, length and
// body.
struct Response final : HttpListener {
  Response(ByteSpan bytes, size_t pieceSize) {
    HttpResponseReader reader(*this);
    for (size_t at = 0; at < bytes.size() && result == kOk; at += pieceSize) {
      result = reader.feed(bytes.subspan(at, std::min(pieceSize, bytes.size() - at)));
    }
    if (result == kOk) result = reader.finish();
  }

  void onStatusLine(std::string_view) override {}
  ZunResult onHeaders(HeaderTable table, std::optional<int64_t> length) override {
    headers = std::move(table);
    contentLength = length;
    return kOk;
  }
  ZunResult onBody(ByteSpan block) override {
    body += asText(block);
    return kOk;
  }

  ZunResult result = kOk;
  HeaderTable headers;
  std::optional<int64_t> contentLength;
  std::string body;
};

}  // namespace
}  // namespace ruvi

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ruvi::Response whole({data, size}, size);
  // Pieces are 1 to 7 bytes, never 0, so the feeding loop always advances: 10 bytes give a size of
  // 4, cut as 4, 4 and 2.
  const ruvi::Response pieces({data, size}, 1 + size % 7);
  if (whole.result != pieces.result || whole.headers != pieces.headers || whole.contentLength != pieces.contentLength ||
      whole.body != pieces.body)
    std::abort();
  ruvi::receivedText(whole.body);
  return 0;
}
