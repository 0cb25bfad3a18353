// The font maps of the calling movie, and the player's shared text objects.

#include "interfaces/host/text_services.h"
#include "graphics/fonts/font_cache.h"
#include "host/support/host_classes.h"
#include "host/support/module_call.h"
#include "interfaces/hosting/module_hosting.h"
#include "movie/cast/cast_table.h"
#include "movie/fonts/font_map.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "player/playback/playback.h"

namespace ruvi {
namespace {

// Translates fonts between names and numbers for the calling movie, and hands out text objects
// that its player shares. Font requests pass through withFontMap, which picks the cast and its map
// and then runs the request on it. FontNameToNumber and FontNumberToName work on cast 1, while
// MapFontName and MapFontNumber take a cast and can also convert a text to suit the font.
// TextServices gets its objects from the player's module hosting on each request and keeps none.
constexpr size_t kLongestFontName = 63;
// Used when a caller of MapFontNumber passes a size of 0.
constexpr int32_t kDefaultFontSize = 12;

// A cast that the movie lacks gives way to the first.
template <class Work>
ZunResult withFontMap(int32_t castLib, Work work) {
  return inMovie(callingStage(), kErrOutOfMemory, [&](StageContext& stage) -> ZunResult {
    CastEntry* cast = plr_GetCastLibAtPosition(*stage.movie, castLib);
    if (!cast) cast = plr_GetCastLibAtPosition(*stage.movie, 1);
    // Without a cast or its map the work does not run, so the caller's outputs stay as they were.
    return cast && cast->fontMap ? work(*cast->fontMap) : kErrOutOfMemory;
  });
}

class FontMapServices final : public Service<IZunMmFontMap, IZunVtFontMap> {
 public:
  ZunResult FontNameToNumber(std::string_view name, int32_t& number) override {
    return withFontMap(1, [&](FontMap& map) {
      // The name is cut before it reaches the map, so longer names that agree up to the limit are
      // one name there.
      const FontMapEntry* entry = font_AddName(map, txt_Truncate(name, kLongestFontName));
      if (!entry) return kErrOutOfMemory;
      number = entry->number;
      return kOk;
    });
  }
  ZunResult FontNumberToName(int32_t number, std::string& name) override {
    // The number is narrowed to 16 bits, so it must lie between -32768 and 32767 to name the font
    // that was meant.
    return withFontMap(
        1, [&](FontMap& map) { return name = font_NameOfNumber(map, static_cast<int16_t>(number)).name, kOk; });
  }

  ZunResult MapFontName(int32_t castLib, std::string_view name, int32_t& number, std::string* text) override {
    // A given text is passed as a writable span, so it can be changed in place but not lengthened
    // or shortened. Null becomes an empty span.
    return withFontMap(castLib, [&](FontMap& map) {
      const std::optional<int16_t> found =
          font_NumberOfName(map, name, text ? std::span<char>(*text) : std::span<char>());
      if (!found) return kErrOutOfMemory;
      number = *found;
      return kOk;
    });
  }
  ZunResult MapFontNumber(int32_t castLib, int32_t number, int32_t& size, std::string& name,
                          std::string* text) override {
    return withFontMap(castLib, [&](FontMap& map) {
      const FontSubstitute& font = font_NameOfNumber(map, static_cast<int16_t>(number));
      // A default name is replaced by the actual name of the default font, so the caller gets one
      // it can use.
      name = font_IsDefaultName(font.name) ? font_GetDefaultFontName() : font.name;
      // The size is both input and output: 0 is mapped as 12, and other sizes are mapped as given.
      size = font.mapSize(size != 0 ? size : kDefaultFontSize);
      // The text changes only if this font has a character table.
      if (text && font.charTable) font_ApplyCharTable(*font.charTable, *text);
      return kOk;
    });
  }
};

class TextServices final : public Service<IZunVtTextServices> {
 public:
  ZunResult GetTextManager(Ref<IZunUnknown>& manager) override { return shared(kTextManagerClassId, manager); }
  ZunResult GetTextManager2(Ref<IZunUnknown>& support) override { return shared(kTextSupportClassId, support); }

  // No font counts as installed on this platform, so the list is always empty.
  ZunResult RebuildFontList() override { return kOk; }
  ZunResult EnumerateFonts(const std::function<void(std::string_view)>&) override { return kOk; }

  ZunResult GetAppBundleAndWindow(std::string& bundlePath, void*& window) override {
    bundlePath = path_ToString(path_GetBundleFolder());
    // Without a calling movie the window is null, yet the call succeeds and the path is still
    // filled in.
    window =
        inMovie(callingStage(), nullptr, [](StageContext& stage) { return plr_GetStageView(*stage.movie->context); });
    return kOk;
  }

 private:
  static ZunResult shared(const ZunID& classId, Ref<IZunUnknown>& object) {
    // Cleared first, so that the caller does not keep an earlier object when there is no player or
    // no hosting.
    object = nullptr;
    const PlayerRecord* player = callingPlayer();
    // A missing player, missing hosting and a failed request all give kErrNoTextObject; the
    // hosting's own code is not passed on.
    return player && player->hosting && succeeded(player->hosting->sharedObject(classId, object)) ? kOk
                                                                                                  : kErrNoTextObject;
  }
};

}  // namespace

void* queryTextServices(const ZunID& id, Ref<IZunUnknown>& holder) {
  return queryAmong<FontMapServices, TextServices>(id, holder);
}

}  // namespace ruvi
