/*
 * Reads and writes the properties of one movie by code, through a table of getters and setters.
 * plr_GetMovieProp and plr_SetMovieProp find the row with rowFor, open an entry scope on the
 * movie's stage and hand the row an Access that bundles movie, selector and value. A setter
 * answers whether it took the value: true makes plr_SetMovieProp announce the change and, unless
 * the row opts out, mark the movie as modified, while false skips both. Plain fields get their
 * rows from templates over member pointers.
 */
#include "player/properties/movie_properties.h"

#include "interfaces/module/renderer_services.h"
#include "movie/cast/cast_table.h"
#include "movie/fonts/subst_map.h"
#include "movie/member/linked_media.h"
#include "movie/modules/hosting.h"
#include "movie/movie_settings.h"
#include "movie/records/entry_scope.h"
#include "movie/records/movie_versions.h"
#include "platform/text/text.h"
#include "player/events/member_scripts.h"
#include "player/score/markers.h"
#include "player/sound/sound_entries.h"
#include "player/windows/window_style.h"
#include "registry/registry.h"
#include "registry/streams/download_progress.h"
#include "script/collections/list.h"
#include "script/values/media.h"
#include "script/values/upcalls.h"
#include "stage/movie_state.h"

namespace ruvi {
namespace {

using enum MoviePropCode;

constexpr int kBestImageQuality = 100;
constexpr int kDefaultImageQuality = 80;
constexpr int kOldExecutionStyle = 9;
constexpr int kCurrentExecutionStyle = 10;
constexpr size_t kLongestWindowText = 1022;
constexpr size_t kLongestInfoText = 255;

// By their stored numbers.
constexpr Symbol kRenderers[] = {sym::auto_,      sym::openGL,   sym::directX5_2,
                                 sym::directX7_0, sym::software, sym::directX9};

// Lives for one call only and owns nothing. What the selector means is up to the row: a cast
// library, an info item, a channel or a mask of window options. Rows that need none ignore it.
struct Access {
  MovieRecord& movie;
  int32_t selector;
  const ScriptValue& value;  // that is being written

  // A value of another type counts as 0, and below as no symbol, instead of raising an error.
  // Writing a string to a stored flag therefore clears it.
  int32_t integer() const { return value.isInteger() ? static_cast<int32_t>(value.integer()) : 0; }
  Symbol symbol() const { return value.isSymbol() ? value.symbol() : kNoSymbol; }
};

// Nothing suppresses only the modified mark; the change is still announced.
enum class Marks { Modified, Nothing };

// Either function may be null. Reading a row without a getter gives void, and writing one without
// a setter answers false.
struct MovieRow {
  MoviePropCode code;
  ScriptValue (*get)(const Access&);
  bool (*set)(const Access&) = nullptr;
  Marks marks = Marks::Modified;
};

// An integer or a flag that is only kept, at the end of a path of members that starts in the movie's record.
template <auto... path>
constexpr MovieRow stored(MoviePropCode code, Marks marks = Marks::Modified) {
  // The fold applies the member pointers from left to right: the path config, windowIcon becomes
  // movie.config.windowIcon.
  return {code, [](const Access& a) -> ScriptValue { return (a.movie.*....*path); },
          [](const Access& a) {
            auto& field = (a.movie.*....*path);
            field = static_cast<std::remove_reference_t<decltype(field)>>(a.integer());
            return true;
          },
          marks};
}

// Shorthand for a field in the movie's config record; `setting` does the same for the player
// settings.
template <auto member>
constexpr MovieRow configured(MoviePropCode code) {
  return stored<&MovieRecord::config, member>(code);
}

template <auto member>
constexpr MovieRow setting(MoviePropCode code) {
  return stored<&MovieRecord::settings, member>(code);
}

template <int channel>
constexpr MovieRow scoreSoundOff(MoviePropCode code) {
  return {code, [](const Access& a) -> ScriptValue { return a.movie.scoreSoundOff[channel]; },
          [](const Access& a) {
            // Any nonzero integer switches the score's sound off. Switching it back on clears the
            // flag and starts nothing here.
            a.movie.scoreSoundOff[channel] = a.integer() != 0;
            if (a.integer() == 0) return true;
            a.movie.stage->lastSound[channel] = {};
            // The template counts channels from 0 and this call from 1, so scoreSoundOff<1> stops
            // channel 2.
            plr_StopSoundChannel(a.movie, channel + 1);
            return true;
          }};
}

template <MovieInfoItem item>
constexpr MovieRow windowText(MoviePropCode code) {
  return {code, [](const Access& a) -> ScriptValue { return a.movie.info.countedText(item); },
          [](const Access& a) {
            // Text that is too long is shortened, not refused, and the comma makes the write count
            // as done in every case.
            return a.movie.info.setCountedText(item, txt_Truncate(a.value.text(), kLongestWindowText)), true;
          }};
}

ScriptValue getFirstScriptContext(const Access& a) {
  CastLibRecord* cast = mov_GetCastLib(a.movie, 1);
  // Making sure of a context takes a VM, so a movie without a script environment answers 0, as
  // does one without its first cast library.
  return cast && a.movie.scriptEnv ? ensureScriptContext(a.movie.scriptEnv->vm(), *cast) : 0;
}

// Unlike getFirstScriptContext, this only reads what the cast library holds already, and the
// selector chooses the library.
ScriptValue getScriptContext(const Access& a) {
  const CastLibRecord* cast = mov_GetCastLib(a.movie, a.selector);
  return cast ? cast->scriptContext : ScriptValue();
}

ScriptValue getScore(const Access& a) {
  const Ref<MemHandle> media = mov_GetScoreMedia(a.movie);
  return media ? val_MakeMediaObject(media) : ScriptValue();
}

bool setScore(const Access& a) {
  MemHandle* media = val_ToMediaObject(a.value);
  // A value that is no media object answers false, so the movie is neither marked nor announced as
  // changed.
  return media && mov_SetScoreMedia(a.movie, media);
}

ScriptValue getFontMap(const Access& a) { return a.movie.fontSubstMap ? a.movie.fontSubstMap->text : ""; }
bool setFontMap(const Access& a) { return font_SetSubstMapText(a.movie, std::string(a.value.text())), true; }

ScriptValue getModeFlags(const Access& a) {
  const ChunkFileRef& file = a.movie.file;
  // The flags add up, except that the first two exclude each other: read-only is reported only
  // when there is a file.
  return (file.file ? 0 : kModeNoFile) | (file.file && file.access == ChunkAccess::ReadOnly ? kModeFileReadOnly : 0) |
         (a.movie.openMode != 0 ? kModeOpenedToRead : 0) |
         (mov_GetFileVersion(a.movie.config) < kCurrentFileVersion ? kModeOlderFile : 0);
}

bool setInkModeLimitations(const Access& a) {
  uint8_t& options = a.movie.config.options;
  options = a.integer() ? options | kConfigInkModeLimitations : options & ~kConfigInkModeLimitations;
  return true;
}

// Guards the casts to MovieInfoItem in the getter and the setter below; TrayTooltip is the highest
// number that is let through.
bool isInfoItem(int32_t number) { return number >= 0 && number <= static_cast<int32_t>(MovieInfoItem::TrayTooltip); }

ScriptValue getInfoText(const Access& a) {
  const auto text = isInfoItem(a.selector) ? a.movie.info.countedText(static_cast<MovieInfoItem>(a.selector)) : "";
  // An empty item reads as void, the same as a selector out of range, so the reader cannot tell
  // these apart.
  return text.empty() ? ScriptValue() : text;
}

bool setInfoText(const Access& a) {
  if (!isInfoItem(a.selector)) return false;
  std::string_view text = a.value.text();
  // Only text of more than 255 bytes is touched, and it is then cut at its first line break: 300
  // bytes with a break at offset 40 keep the first 40. Shorter text keeps its line breaks.
  if (text.size() > kLongestInfoText) text = text.substr(0, text.find_first_of("\r\n"));
  a.movie.info.setCountedText(static_cast<MovieInfoItem>(a.selector), text);
  return true;
}

bool setImageCompression(const Access& a) {
  const auto compression = static_cast<uint8_t>(a.integer());
  // The |= keeps a change that was noted earlier, even when this write repeats the present value.
  a.movie.configChanged |= std::exchange(a.movie.config.imageCompression, compression) != compression;
  return true;
}

// Used for reads as well as writes, so a bad number already in the config is never shown. 100
// stays 100, while 101 and -1 both become 80.
uint8_t validQuality(int32_t quality) {
  return quality >= 0 && quality <= kBestImageQuality ? quality : kDefaultImageQuality;
}

Symbol rendererName(int32_t number) {
  return number >= 0 && number < std::ssize(kRenderers) ? kRenderers[number] : sym::unknown;
}

// Creates a new instance for each call. The reference stays empty when that fails, so callers have
// to test it.
Ref<IZunRendererServices> rendererServices() {
  Ref<IZunRendererServices> services;
  reg_CreateInstance(kRendererServicesClassId, services);
  return services;
}

bool setPreferredRenderer(const Access& a) {
  // An unknown symbol is not found, which gives the position 6, and the remainder turns that into
  // 0, the entry for auto_. Known symbols keep their position, such as 4 for software.
  const auto number =
      static_cast<int32_t>((std::ranges::find(kRenderers, a.symbol()) - kRenderers) % std::size(kRenderers));
  // Choosing the renderer that is already set answers false, so nothing is marked or announced.
  if (std::exchange(a.movie.config.preferredRenderer, number) == number) return false;
  // Without the services the preference is still stored in the config, and the write succeeds.
  if (const auto services = rendererServices()) services->SetPreferredRenderer(number);
  return true;
}

ScriptValue getActiveRenderer(const Access&) {
  const auto services = rendererServices();
  const int32_t number = services ? services->GetActiveRenderer() : 0;
  // Here 0 does not mean auto_ as it does for the preference: an active renderer has to be a real
  // one, so 0 reads as unknown.
  return number > 0 ? rendererName(number) : sym::unknown;
}

ScriptValue getRendererDescription(const Access& a) {
  std::vector<ScriptValue> texts;
  if (const auto services = rendererServices()) {
    std::array<std::string, 3> description;
    // Void means that the services failed to describe the renderer; having no services at all
    // gives an empty list instead.
    if (failed(services->GetDescription(description))) return {};
    texts.assign(description.begin(), description.end());
  }
  return a.movie.scriptEnv ? val_NewList(a.movie.scriptEnv->vm(), std::move(texts)) : ScriptValue();
}

ScriptValue needs3dModule(const Access& a) {
  const PlixClass* world = reg_GetPlixClassTable(playerOf(a.movie)).find(sym::quellarin3d);
  // A class that is not registered answers false before the movie's list is consulted.
  return world && a.movie.plixList.names(world->registration.classId);
}

ScriptValue getChannelName(const Access& a) {
  const Marker* name = findMarker(a.movie.channelNames, a.selector);
  return name ? name->text : "";
}

bool setChannelName(const Access& a) {
  // Channels count from 1, so a selector of 0 or less names none and is passed over.
  if (a.selector > 0) plr_SetChannelName(a.movie, a.selector, a.value.text());
  return true;
}

ScriptValue getWindowType(const Access& a) {
  // A stored number that has no symbol reads as void, since the config may hold any integer.
  const auto name = symbolOf(static_cast<ruvi::WindowType>(a.movie.config.windowType));
  return name ? *name : ScriptValue();
}

bool setWindowType(const Access& a) {
  // A symbol that names no window type, or a value that is no symbol, sets the document type.
  a.movie.config.windowType = static_cast<int32_t>(windowTypeOf(a.symbol()).value_or(ruvi::WindowType::Document));
  return true;
}

ScriptValue getWindowBorder(const Access& a) {
  return symbolOf(static_cast<ruvi::WindowBorder>(a.movie.config.windowBorder));
}

bool setWindowOption(const Access& a) {
  uint32_t& options = a.movie.config.windowOptions;
  // The selector is a mask of the options to change, and 0 clears them all. With options 3 and
  // selector 4, writing 1 gives 7, and writing 0 after that gives 3 again.
  options = a.selector == 0 ? 0 : a.integer() ? options | a.selector : options & ~a.selector;
  return true;
}

int executionStyleOf(const MovieRecord& movie) {
  return movie.info.flag(MovieInfoFlag::NewScriptExecutionStyle) ? kCurrentExecutionStyle : kOldExecutionStyle;
}

bool setExecutionStyle(const Access& a) {
  // Only a flag is kept, so 10 and 11 both read back as 10, and 9, anything lower or a value that
  // is no integer reads back as 9.
  return a.movie.info.setFlag(MovieInfoFlag::NewScriptExecutionStyle, a.integer() > kOldExecutionStyle), true;
}

ScriptValue getRequiredModules(const Access& a) {
  const PlixList& list = a.movie.plixList;
  std::string names;
  for (size_t index = 0; index < list.entries.size(); ++index) {
    PlixValue name;
    // Hidden modules are left out here, while vm_MovieModuleList keeps an empty place for them.
    if (list.entries[index].has(kPlixHidden)) continue;
    // A comma follows every name, the last one too, so two modules read as "a,b,". Entries whose
    // name cannot be read are skipped.
    if (!failed(list.GetPlixEntryProp(index, kPlixFileName, PlixItemKind::Any, name))) names += name.text + ',';
  }
  return names;
}

ScriptValue getDownloadTotals(const Access& a) {
  const DownloadProgress totals = reg_SumDownloadEntries(mov_GetDownloadList(a.movie));
  // The list needs the VM of the movie's script environment; without one the totals read as void.
  if (!a.movie.scriptEnv) return {};
  return val_NewList(a.movie.scriptEnv->vm(), {totals.arrived, totals.expected});
}

// Rows may stand in any order, but a code must appear once, as the search takes the first match.
constexpr MovieRow kRows[] = {
    {FileVersion, [](const Access& a) -> ScriptValue { return mov_GetProductVersion(a.movie.config); }},
    // The count follows the cast table, so only the number that it has can be written.
    {CastCount, [](const Access& a) -> ScriptValue { return a.movie.castCount(); },
     [](const Access& a) { return a.integer() == a.movie.castCount(); }},
    setting<&PlayerSettings::paletteMapping>(PaletteMapping),
    stored<&MovieRecord::activeCastLib>(ActiveCastLib, Marks::Nothing),
    {FirstScriptContext, &getFirstScriptContext},
    {MoviePropCode::ScriptContext, &getScriptContext},
    stored<&MovieRecord::hostMovieSetting>(HostMovieSetting, Marks::Nothing),
    {Score, &getScore, &setScore},
    configured<&MovieConfig::playWhileStreaming>(PlayWhileStreaming),
    configured<&MovieConfig::showPlaceholders>(ShowPlaceholders),
    configured<&MovieConfig::framesBeforePlaying>(FramesBeforePlaying),
    {Touch, [](const Access&) { return kVoid; }, [](const Access&) { return true; }},
    {InfoOption, [](const Access& a) -> ScriptValue { return a.movie.info.flag(MovieInfoFlag::Option); },
     [](const Access& a) { return a.movie.info.setFlag(MovieInfoFlag::Option, a.integer() != 0), true; }},
    stored<&MovieRecord::modified>(Modified, Marks::Nothing),
    {MoviePropCode::FontMap, &getFontMap, &setFontMap},
    {FontMapUnmarked, nullptr, &setFontMap, Marks::Nothing},
    {DefaultPalette, [](const Access& a) -> ScriptValue { return plr_GetMovieSettingPair(a.movie).packed(); },
     [](const Access& a) { return mov_SetDefaultPalette(a.movie, MovieMemberRef::fromPacked(a.integer())), true; }},
    setting<&PlayerSettings::legacyEvents>(LegacyEvents),
    scoreSoundOff<0>(ScoreSound1Off),
    scoreSoundOff<1>(ScoreSound2Off),
    setting<&PlayerSettings::noTransitions>(NoTransitions),
    setting<&PlayerSettings::noPaletteEffects>(NoPaletteEffects),
    setting<&PlayerSettings::noTempoWaits>(NoTempoWaits),
    {ModeFlags, &getModeFlags},
    configured<&MovieConfig::disallowed>(Disallowed),
    {InkModeLimitations,
     [](const Access& a) -> ScriptValue { return a.movie.config.options & kConfigInkModeLimitations; },
     &setInkModeLimitations},
    {InfoText, &getInfoText, &setInfoText},
    {MoviePropCode::PathStyle, [](const Access& a) -> ScriptValue { return mov_GetConfigPlatform(a.movie.config); }},
    setting<&PlayerSettings::useFastQuads>(UseFastQuads),
    {ImageCompression, [](const Access& a) -> ScriptValue { return a.movie.config.imageCompression; },
     &setImageCompression},
    {ImageQuality, [](const Access& a) -> ScriptValue { return validQuality(a.movie.config.imageQuality); },
     [](const Access& a) { return a.movie.config.imageQuality = validQuality(a.integer()), true; }},
    setting<&PlayerSettings::hostPlayerSetting>(HostPlayerSetting),
    // Kept with the movie, so a saved movie and one switched to have their own.
    {EditShortcutsEnabled,
     [](const Access& a) -> ScriptValue { return a.movie.info.flag(MovieInfoFlag::EditShortcuts); },
     [](const Access& a) { return a.movie.info.setFlag(MovieInfoFlag::EditShortcuts, a.integer() != 0), true; }},
    {Preferred3dRenderer, [](const Access& a) -> ScriptValue { return rendererName(a.movie.config.preferredRenderer); },
     &setPreferredRenderer},
    {Active3dRenderer, &getActiveRenderer},
    {RendererDescription, &getRendererDescription},
    {Needs3dModule, &needs3dModule},
    {ChannelName, &getChannelName, &setChannelName},
    windowText<MovieInfoItem::WindowTitle>(WindowTitle),
    windowText<MovieInfoItem::TrayTooltip>(TrayTooltip),
    {MoviePropCode::WindowType, &getWindowType, &setWindowType},
    configured<&MovieConfig::windowIcon>(WindowIcon),
    configured<&MovieConfig::windowMask>(WindowMask),
    {MoviePropCode::WindowBorder, &getWindowBorder,
     [](const Access& a) { return a.movie.config.windowBorder = a.symbol() == sym::line, true; }},
    configured<&MovieConfig::windowDragRegionMask>(WindowDragRegionMask),
    {WindowOption, [](const Access& a) -> ScriptValue { return (a.movie.config.windowOptions & a.selector) != 0; },
     &setWindowOption},
    {ScriptExecutionStyle, [](const Access& a) -> ScriptValue { return executionStyleOf(a.movie); },
     &setExecutionStyle},
    {DownloadTotals, &getDownloadTotals},
    {RequiredModules, &getRequiredModules},
    {StereoscopyParallaxDiff, [](const Access& a) -> ScriptValue { return a.movie.stereoscopyParallaxDiff; },
     [](const Access& a) { return a.value.isNumber() && (a.movie.stereoscopyParallaxDiff = a.value.number(), true); }},
};

const MovieRow* rowFor(const MovieRecord& movie, MoviePropCode code) {
  const MovieRow* row = std::ranges::find(kRows, code, &MovieRow::code);
  // The stage is required because the entry scope, and setters such as scoreSoundOff, dereference
  // it unchecked.
  return row != std::end(kRows) && movie.stage ? row : nullptr;
}

}  // namespace

ScriptValue plr_GetMovieProp(MovieRecord& movie, MoviePropCode code, int32_t selector) {
  const MovieRow* row = rowFor(movie, code);
  // Unknown codes and write-only rows, such as the unmarked font map, read as void.
  if (!row || !row->get) return {};
  const EntryScope scope(*movie.stage);
  return row->get({movie, selector, kVoid});
}

bool plr_SetMovieProp(MovieRecord& movie, MoviePropCode code, const ScriptValue& value, int32_t selector) {
  const MovieRow* row = rowFor(movie, code);
  if (!row || !row->set) return false;
  // Opened before the setter runs and still in force while the change is announced.
  const EntryScope scope(*movie.stage);
  if (!row->set({movie, selector, value})) return false;
  // Set before the notice goes out, so listeners already find the movie marked. The row for the
  // modified flag itself has to opt out, or writing false to it would be undone here.
  if (row->marks == Marks::Modified) movie.modified = true;
  mov_NotifyMovieChange(movie.stage, MovieChange::Property);
  return true;
}

ChunkStream openMovieChunk(MovieRecord& movie, FourCC code, int32_t owner) {
  // The owner is counted from kFileOwner, and the wrapping sum keeps an overflow defined. A movie
  // without a file gives an empty stream.
  return movie.file.file ? rif_OpenChildChunkStream(movie.file, code, wrappingAdd(kFileOwner, owner)) : ChunkStream{};
}

// Answers 9 or 10, or 0 when there is no script environment, so callers can tell that no movie is
// involved.
int plr_ScriptExecutionStyle(VmContext& vm) { return envOf(vm) ? executionStyleOf(*envOf(vm)->movie) : 0; }

}  // namespace ruvi
