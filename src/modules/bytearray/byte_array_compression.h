// The byte array's compress and uncompress: zlib's format at level 9, worked in steps that give the player time.
#pragma once

#include "platform/base/result.h"

namespace ruvi {

class CByteArray;

enum class CompressionPass { Deflate, Inflate };

// Replaces the array's bytes with the result and puts the position at its end. Any failure, corrupt or truncated
// input among them, answers kErrInternal and changes nothing.
ZunResult compressByteArray(CByteArray& array, CompressionPass pass);

}  // namespace ruvi
