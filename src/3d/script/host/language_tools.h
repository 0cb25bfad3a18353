// The text encoding of names in world files: a file declares its encoding and language, and names written in a code
// page, or on a Mac in its Roman encoding, are turned into the engine's UTF-8 as they are read.
#pragma once

#include <cstdint>

#include "3d/base/blocks/bit_stream.h"

namespace ruvi {

// An encoding byte and a language id.
struct QLXTextEncoding {
  uint8_t encoding = 0;
  uint16_t language = 0;
};

namespace textencoding {
inline constexpr uint8_t kWindows = 0;
inline constexpr uint8_t kMacRoman = 1;
inline constexpr uint8_t kUnicode = 2;  // names pass unchanged
}  // namespace textencoding

class CQLXZunLanguageTools final : public QLXNameConverter, public QLXTextEncodingSink {
 public:
  QLXTextEncoding GetEngineEncoding() const { return engine_; }
  QLXTextEncoding GetFileEncoding() const { return file_; }
  void SetFileEncoding(uint8_t kind, uint16_t code) override { file_ = {kind, code}; }
  // `destination` holds the name as read; it becomes the name in the engine's encoding.
  QLXRESULT ConvertName(const std::string& source, std::string& destination) override;

 private:
  QLXTextEncoding engine_ = {textencoding::kWindows, 0};
  QLXTextEncoding file_ = {textencoding::kWindows, 0xFFFF};
};

// The Windows-1252 byte for a Mac Roman byte.
uint8_t qlxMacRomanToWindows(uint8_t byte);

}  // namespace ruvi
