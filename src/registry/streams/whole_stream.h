// A closed stream's whole contents in one call: each opens the stream, does its work and closes it again.
#pragma once

#include "platform/base/bytes.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

ZunResult readWholeStream(IZunStream& stream, Bytes& bytes);
ZunResult writeWholeStream(IZunStream& stream, ByteSpan bytes);

}  // namespace ruvi
