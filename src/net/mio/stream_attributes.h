// What a network stream says about itself, and the response headers in the same form.
#pragma once

#include "interfaces/module/transfers.h"
#include "registry/dictionary.h"
#include "registry/keys.h"

namespace ruvi {

inline constexpr ZunResult kErrKeyNotSettable = 0x8004002c;

namespace key {

// Computed from the stream.
inline constexpr std::string_view kMioStreamAccessMode = "MIOKey_StreamAccessMode";
inline constexpr std::string_view kMioStreamPosition = "MIOKey_StreamPosition";
inline constexpr std::string_view kMioStreamCurrentLength = "MIOKey_StreamCurrentLength";
inline constexpr std::string_view kMioStreamPositionType = "MIOKey_StreamPositionType";
inline constexpr std::string_view kMioStreamEnd = "MIOKey_StreamEnd";

// Stored by the download, beside the response headers under their names in lower case.
inline constexpr std::string_view kMioStreamFlags = "MIOKey_StreamFlags";
inline constexpr std::string_view kMioFileFlags = "MIOKey_FileFlags";
inline constexpr std::string_view kMioFileCachePriority = "MIOKey_FileCachePriority";
inline constexpr std::string_view kMioStreamIsCached = "MIOKey_StreamIsCached";
inline constexpr std::string_view kLastModified = "last-modified";

// Set by a client before it opens the stream, to post. The body is a text or bytes.
inline constexpr std::string_view kMioHttpPostString = "MIOKey_HTTPPostString";
inline constexpr std::string_view kMioHttpPostMimeType = "MIOKey_HTTPPostMimeType";

}  // namespace key

// The complete cache copy that an open of the stream would read, until its download starts: a client's view names
// its file. Every other computed key is the stream's own answer.
struct CachedCopy {
  std::string path;
  int64_t length = 0;
};
struct StreamSource {
  std::optional<CachedCopy> cachedCopy;
};
using StreamSourceProc = std::function<StreamSource()>;

// A client's view: what is stored, and then what the stream can tell. `stored` answers the dictionary of the moment,
// since a stream that joins another download takes on that one's. Without `source` there is no cache copy to name.
Ref<IZunMIOProperties> mio_NewAttributes(IZunStream2& stream, std::function<RegistryDict&()> stored,
                                         StreamSourceProc source = {});

// Read-only: each header under its name in lower case, then the length and the type under their "MIOKey_" names.
Ref<IZunMIOProperties> newHeaderView(IZunInetUrl& transfer);

}  // namespace ruvi
