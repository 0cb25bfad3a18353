// Fonts, the shared text objects and character sets.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/component.h"

namespace ruvi {

// Through the font map of the first cast.
class IZunMmFontMap : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("D974E0C4-5D88-11CF-BA41-0800079F016C");

  virtual ZunResult FontNameToNumber(std::string_view name, int32_t& number) = 0;
  virtual ZunResult FontNumberToName(int32_t number, std::string& name) = 0;
};

// A text, when given, is translated in place through the font's character map.
class IZunVtFontMap : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("94FB0514-CEFA-11D1-A01D-00059A206D9E");

  virtual ZunResult MapFontName(int32_t castLib, std::string_view name, int32_t& number, std::string* text) = 0;
  virtual ZunResult MapFontNumber(int32_t castLib, int32_t number, int32_t& size, std::string& name,
                                  std::string* text) = 0;
};

inline constexpr ZunID kTextManagerClassId = ZunID("431873E2-4B0D-11D1-9D04-00059A206D9E");
inline constexpr ZunID kTextSupportClassId = ZunID("3D90BB80-AF0A-11D1-8F9D-00A0C90868B1");

class IZunVtTextServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("A69814CC-0142-11D2-91EC-00059A206D9E");

  // The player's one object of each of the two classes above.
  virtual ZunResult GetTextManager(Ref<IZunUnknown>& manager) = 0;
  virtual ZunResult GetTextManager2(Ref<IZunUnknown>& support) = 0;
  virtual ZunResult RebuildFontList() = 0;
  virtual ZunResult EnumerateFonts(const std::function<void(std::string_view name)>& visit) = 0;
  virtual ZunResult GetAppBundleAndWindow(std::string& bundlePath, void*& window) = 0;
};

// An unknown set or a failed conversion answers kErrBadParam. A substitute stands for characters that the set lacks.
class IZunCharset : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("7180C428-6AE3-4FC7-A998-FA18DAAB01D7");

  virtual ZunResult ToUtf8(std::string_view charset, std::string_view source, std::string& utf8) = 0;
  virtual ZunResult FromUtf8(std::string_view charset, std::string_view utf8, std::string& converted,
                             std::optional<char> substitute) = 0;
  virtual ZunResult ToUnicode(std::string_view charset, std::string_view source, std::u16string& units) = 0;
  virtual ZunResult FromUnicode(std::string_view charset, std::u16string_view units, std::string& converted,
                                std::optional<char> substitute) = 0;
  virtual ZunResult Utf8ToUnicode(std::string_view utf8, std::u16string& units) = 0;
  virtual ZunResult UnicodeToUtf8(std::u16string_view units, std::string& utf8) = 0;
  // `stop` receives the length of the valid beginning.
  virtual bool IsValidUtf8(std::string_view text, size_t* stop) = 0;

  virtual ZunResult GetCharsetNumber(std::string_view charset, int32_t& codePage) = 0;
  virtual ZunResult GetCharsetName(int32_t codePage, std::string& charset) = 0;
  virtual bool IsCharsetAvailable(std::string_view charset) = 0;
  virtual bool IsCharsetName(std::string_view text) = 0;
};

}  // namespace ruvi
