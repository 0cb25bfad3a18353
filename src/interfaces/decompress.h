// Decompressors: classes registered under one of these interfaces with the formats that they read and their speed.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/component.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

inline constexpr ZunID kZlibCodecClassId = ZunID("AC8EF885-000D-E676-0000-08000781D7C0");
inline constexpr ZunID kNullCodecClassId = ZunID("5675A8E0-23ED-11D2-8FB7-006097414E5C");

inline constexpr ZunID zlibFormatId = ZunID("AC99E904-0070-0B36-0000-080007377A34");
inline constexpr ZunID storedFormatId = ZunID("AC99982E-005D-0D50-0000-080007377A34");
inline constexpr ZunID fontMapFormatId = ZunID("8A4679A1-3720-11D0-9223-00A0C90868B1");

namespace key {
inline constexpr std::string_view kSpeed = "Speed";
inline constexpr std::string_view kFormats = "Formats";
// The chunk codes that a chunk decompressor serves, as native 32-bit words closed by a 0.
inline constexpr std::string_view kVntTypes = "VntTypes";
}  // namespace key

// What a step answers when all the data has been written. kOk means: call again.
inline constexpr ZunResult kDecompressFinished = 0x8004044C;

// A step that fails frees the state; End and Abort after that are harmless.
class IZunCmpDecompress : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("ACB3CCAC-0005-2954-0000-080007377A34");

  virtual ZunResult Begin(IZunStream& input, const ZunID* format) = 0;
  virtual ZunResult DecompressToStream(IZunStream& input, IZunStream& output) = 0;
  virtual ZunResult End() = 0;
  virtual ZunResult Abort() { return End(); }
};

class IZunCmpVtDecompressChunk : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("ACB3CD28-0005-4666-0000-080007377A34");

  virtual ZunResult BeginChunks(IZunStream& input, const ZunID* format) = 0;
  virtual ZunResult DecompressChunk(IZunStream& input, IZunStream& output) = 0;
  virtual ZunResult EndChunks() = 0;
  virtual ZunResult AbortChunks() { return EndChunks(); }
};

class IZunCmpSkip : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("BFB67FD0-C6F6-11D4-8910-0090277204FA");

  // Goes on at that position of the input, without touching the stream when it is already buffered.
  virtual ZunResult Skip(IZunStream& input, int64_t position) = 0;
};

}  // namespace ruvi
