// The sound services: the format of a sound as a description and as a dictionary, the search for its decompressor,
// and the chains of streams that decompress, resample and convert a sound to the form that its reader prefers.
#pragma once

#include <string>

#include "sound/formats/format_dict.h"
#include "sound/formats/sound_filter.h"
#include "sound/formats/sound_ids.h"

namespace ruvi {

class IZunSoundServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("900F9F80-B199-11D0-A183-444553540000");

  // A dictionary that only the caller holds.
  virtual ZunResult NewFormatDict(Ref<RegistryDict>& dict) = 0;
  virtual ZunResult FormatToNewDict(const SoundDescription& description, Ref<RegistryDict>& dict) = 0;
  // Makes the dictionary when `dict` is null.
  virtual ZunResult FormatToDict(const SoundDescription& description, Ref<RegistryDict>& dict) = 0;
  virtual ZunResult DictToFormat(IZunMIOProperties& dict, SoundDescription& description) = 0;

  // The forms of a format with and without the compressor; the zero id leaves it as it is.
  virtual ZunResult GetCompressedFormat(const ZunID& compressor, const SoundDescription& source,
                                        SoundDescription& compressed) = 0;
  virtual ZunResult GetDecompressedFormat(const ZunID& compressor, const SoundDescription& source,
                                          SoundDescription& decompressed) = 0;
  // kOk when the compressor handles that sample type, else kErrNoCompressor.
  virtual ZunResult CheckCompressorFormat(const ZunID& compressor, const ZunID& sampleType) = 0;
  // kErrNameTooLong when the name is longer than `capacity`.
  virtual ZunResult GetCompressorInfo(const ZunID& compressor, const ZunID& sampleType, size_t capacity,
                                      std::string* name, int64_t* id) = 0;
  // The first decompressor that takes the format and makes `outputId` of it; it may rewrite the description.
  virtual ZunResult FindCompressor(const std::string* outputName, int64_t outputId, SoundDescription& description,
                                   ZunID& compressor) = 0;

  // Each makes a stream that reads `source` converted, and describes it in `out`. A rate of 0 keeps the rate.
  virtual ZunResult NewDecompressStream(const ZunID& compressor, const SoundDescription& source,
                                        Ref<IZunStream> sourceStream, int64_t frameRate, SoundDescription& out,
                                        Ref<IZunStream>& stream) = 0;
  // To the same rate, the source stream itself.
  virtual ZunResult NewResampleStream(const SoundDescription& source, Ref<IZunStream> sourceStream, int64_t frameRate,
                                      SoundDescription& out, Ref<IZunStream>& stream) = 0;
  virtual ZunResult NewCompressStream(const ZunID& compressor, const SoundDescription& source,
                                      Ref<IZunStream> sourceStream, SoundDescription& out, Ref<IZunStream>& stream) = 0;
  virtual ZunResult NewFilterStream(const SoundDescription& source, Ref<IZunStream> sourceStream,
                                    Ref<IZunSoundFilter> filter, SoundDescription& out, Ref<IZunStream>& stream) = 0;
  // Plain samples of the rate, channels and size that the preferences ask for ("PrefFrameRate", "PrefNumChannels",
  // "PrefBitsSample"; a missing key keeps the source's), compressed again with "PrefCompressor" if it names one.
  virtual ZunResult NewPreferredStream(const SoundDescription& source, Ref<IZunStream> sourceStream,
                                       const ZunID& sampleType, IZunMIOProperties* preferences, SoundDescription& out,
                                       Ref<IZunStream>& stream) = 0;
  // The description's window of `inner`, in our byte order and with signed 8-bit samples.
  virtual ZunResult NewSampleStream(const SoundDescription& description, Ref<IZunStream> inner, bool byteSwap,
                                    bool unsignedSamples, Ref<IZunStream>& stream) = 0;
  virtual ZunResult NewTimeAnchor(const SoundDescription& description, IZunStream& stream,
                                  Ref<RegistryDict>& anchor) = 0;
  virtual ZunResult SeekToAnchor(const SoundDescription& description, IZunStream& stream,
                                 IZunMIOProperties& anchor) = 0;
};

// The services, made by their class when a registry is open and directly when not.
Ref<IZunSoundServices> snd_SoundServices();

}  // namespace ruvi
