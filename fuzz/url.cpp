// Arbitrary text read as a URL. Nothing that is accepted may be able to break a request line.
#include <cstdlib>

#include "net/inet/url.h"
#include "platform/files/path_ref.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ruvi;
  const std::string_view text = asText({data, size});
  for (const std::string& url : {std::string(text), path_ToString(path_FromText(text))}) {
    UrlParts parts;
    ParseInetUrl(url, parts);
    if (breaksLine(parts.host + parts.path + parts.user + parts.password)) std::abort();
  }
  return 0;
}
