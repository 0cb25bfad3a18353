// Media formats. Agents register them by name, with the file types and extensions that they go by; everyone else passes
// a code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/component.h"

namespace ruvi {

// The class that answers for formats, agents, data objects and temporary streams.
inline constexpr ZunID kMediaServicesClassId = ZunID("F3C0E046-33C0-11CF-B96E-080007160DC3");

// The first four-character file type that the format registers, or a number of its own when it has none.
using FormatCode = uint32_t;
inline constexpr FormatCode kUnknownFormat = 0;

namespace format {
inline constexpr std::string_view kPng = "kZunCfFormat_PNG";
inline constexpr std::string_view kAiff = "kZunCfFormat_AIFF";
inline constexpr std::string_view kWave = "kZunCfFormat_WAVE";
inline constexpr std::string_view kMpeg3 = "kZunCfFormat_MPEG3";
inline constexpr std::string_view kQla = "kZunCfFormat_QLA";
inline constexpr std::string_view kSnd = "kZunCfFormat_snd";
inline constexpr std::string_view kSoundSamples = "kZunCfFormat_SoundSamples";
}  // namespace format

// What is not known answers kErrUnknownFormat, with kUnknownFormat or an empty name.
class IZunFormatServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("0DC991D2-CA88-11CF-AD29-080007160DC3");

  virtual ZunResult GetFormatCode(std::string_view name, FormatCode& code) = 0;
  // Any of a format's file types gives its name.
  virtual ZunResult GetFormatName(FormatCode code, std::string& name) = 0;
  // By the extension, without regard to case; a URL's query and fragment do not count.
  virtual ZunResult GetFormatOfFile(std::string_view fileName, bool isUrl, FormatCode& code) = 0;
};

// What an agent or an importing member type registers about its format.
struct FormatInfo {
  std::string_view displayName;
  std::string_view format;
  std::string_view fileTypes;   // A run of four-character codes.
  std::string_view extensions;  // "*.aif;*.aiff"
  std::string_view creator = "????";
};

class RegistryDict;
void putFormatInfo(RegistryDict& entry, const FormatInfo& info);

// Over the process's registry: kUnknownFormat and the empty name when there is none or it does not know.
FormatCode formatCodeOf(std::string_view name);
std::string formatNameOf(FormatCode code);

}  // namespace ruvi
