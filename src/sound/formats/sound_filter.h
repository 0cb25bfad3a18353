// The contract of every step of a conversion chain: decompressors, and the resample, mix, split and depth filters. A
// filter stream drives one filter over a source stream; the filter reads what it needs and hands its output to the
// filter stream by writing to it.
#pragma once

#include <string>

#include "interfaces/sound_description.h"
#include "platform/streams/zun_stream.h"
#include "registry/dictionary.h"

namespace ruvi {

class IZunSoundFilter : public virtual IZunUnknown {
 public:
  // Whether the filter takes the format; rewrites the dictionary to what it makes of it. kErrNoCompressor when not.
  virtual ZunResult AdaptFormat(RegistryDict& format) = 0;
  virtual ZunResult Begin(RegistryDict& source, IZunStream& sourceStream, RegistryDict& destination,
                          IZunStream& destinationStream) = 0;
  // Sets the source so that the next output begins at that byte of the destination, or asks the stream to drop
  // `skip` bytes of what comes. kErrNotImplemented when the filter cannot seek: the stream then skips by itself.
  virtual ZunResult Seek(int64_t position, IZunStream& source, IZunStream& destination, int64_t& skip) = 0;
  // kOk after progress; kErrSoundExhausted when nothing more will come; kErrNothingYet or kErrDataNotAvailable when
  // there is nothing to give now; kErrStreamFull when the destination took less than it was given.
  virtual ZunResult Process(IZunStream& source, IZunStream& destination) = 0;
  virtual ZunResult End(IZunStream* source, IZunStream* destination) = 0;
  virtual ZunResult Abort() { return End(nullptr, nullptr); }
};

class IZunSoundDecompress : public IZunSoundFilter {
 public:
  static constexpr ZunID kId = ZunID("94729F20-80FF-11D0-80EB-00A0C9086956");
};
class IZunSoundCompress : public IZunSoundFilter {
 public:
  static constexpr ZunID kId = ZunID("610B7120-80FF-11D0-80EB-00A0C9086956");
};
class IZunSoundResample : public IZunSoundFilter {
 public:
  static constexpr ZunID kId = ZunID("1C316A40-5FA8-11D1-A184-444553540000");
};
class IZunSoundMix : public IZunSoundFilter {
 public:
  static constexpr ZunID kId = ZunID("DBDC1610-75A3-11D1-A7DF-00A0C9086956");
};
class IZunSoundSplit : public IZunSoundFilter {
 public:
  static constexpr ZunID kId = ZunID("99A85300-75A4-11D1-A7DF-00A0C9086956");
};
class IZunSoundDepth : public IZunSoundFilter {
 public:
  static constexpr ZunID kId = ZunID("7A3469F8-547A-11D3-B3C3-48EE55000000");
};

// What a compression makes of a format, and back. Both rewrite the dictionary.
class IZunCompressionInfo : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("DFD3D340-18B7-11D1-B872-00A0C9086956");

  virtual ZunResult GetCompressedFormat(RegistryDict& format) = 0;
  virtual ZunResult GetDecompressedFormat(RegistryDict& format) = 0;
  // The name, cut to `capacity` bytes, and the small number of the compressor for a sample type.
  virtual ZunResult GetCompressorInfo(const ZunID& /*sampleType*/, size_t /*capacity*/, std::string* /*name*/,
                                      int64_t* /*id*/) {
    return kErrNotImplemented;
  }
};

}  // namespace ruvi
