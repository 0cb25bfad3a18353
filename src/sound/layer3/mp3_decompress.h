// The frame decoder behind a handle, for callers that feed bytes and take samples on their own.
#pragma once

#include <span>

#include "platform/base/component.h"
#include "platform/base/zun_id.h"

namespace ruvi {

inline constexpr ZunResult kErrNullPointer = 0xC0000001;
inline constexpr ZunResult kErrBadDecoderHandle = 0xC0000003;

struct Mp3DecoderHandle;

class IZunMP3Decompress : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("ACB3CC7E-0004-1E4E-0000-070007377A23");

  // The options are the down-sampling shift, narrow output, single channel and one more; all are 0 here.
  virtual ZunResult NewDecoder(Mp3DecoderHandle** handle, int32_t shift, int32_t narrow, int32_t single,
                               int32_t spare) = 0;
  virtual ZunResult DisposeDecoder(Mp3DecoderHandle* handle) = 0;
  virtual ZunResult ResetDecoder(Mp3DecoderHandle* handle) = 0;
  virtual ZunResult GetInputFill(Mp3DecoderHandle* handle, size_t* room) = 0;
  virtual ZunResult EndInput(Mp3DecoderHandle* handle) = 0;
  virtual ZunResult FeedInput(Mp3DecoderHandle* handle, std::span<const uint8_t> bytes, size_t* taken) = 0;
  // 16-bit samples, stereo interleaved; the status codes of the frame decoder.
  virtual ZunResult DecodeSamples(Mp3DecoderHandle* handle, std::span<uint8_t> pcm, size_t* produced) = 0;
};

}  // namespace ruvi
