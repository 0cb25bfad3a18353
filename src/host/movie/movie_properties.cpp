// A movie's properties for modules.

#include "player/properties/movie_properties.h"
#include "host/movie/movie_object.h"
#include "host/support/host_properties.h"
#include "movie/cast/cast_table.h"
#include "movie/modules/hosting.h"
#include "movie/movie_settings.h"
#include "movie/records/movie_versions.h"
#include "platform/system/user_defaults.h"
#include "player/bridge/system_services.h"
#include "player/facade/go_to.h"
#include "player/facade/movie_info.h"
#include "player/facade/script_paths.h"
#include "player/playback/playback.h"
#include "player/properties/host_lists.h"
#include "script/core/conversions.h"
#include "script/image/upcalls.h"
#include "script/values/color.h"
#include "script/values/rect_point.h"
#include "script/values/upcalls.h"
#include "stage/cycle/frame_advance.h"
#include "stage/movie_state.h"
#include "stage/view/placement.h"
#include "stage/view/presentation.h"

namespace ruvi {
namespace {

constexpr auto kCreatorItem = MovieInfoItem{1};
constexpr auto kModifierItem = MovieInfoItem{2};
constexpr int kCompressionStandard = 254;
constexpr int kCompressionJpeg = 253;
// Kept in the same field as a quality from 0 to 100, and outside that range so the two cannot be
// mixed up.
constexpr int kQualityUnset = 252;
constexpr int kBestQuality = 100;

// What the accessors work on, put together for a single get or set. It holds references, so
// getMovieProperty and setMovieProperty make sure of the script context before building one, and
// the stage must have its movie.
struct Movie {
  StageContext& stage;
  MovieRecord& record;
  VmContext& vm;

  // Answers kOk so that a setter can end with it. The modified flag is not set here but in
  // setMovieProperty, after the setter succeeds.
  ZunResult changed() const {
    mov_NotifyMovieChange(&stage, MovieChange::Property);
    return kOk;
  }
};

template <MoviePropCode kCode>
ScriptValue getNumbered(Movie& m) {
  return plr_GetMovieProp(m.record, kCode);
}

// Type is what the value is passed on as: a number unless the table names another, as it does
// Symbol for preferred3dRenderer and double for stereoscopyParallaxDiff. A refusal becomes
// kErrInternal.
template <MoviePropCode kCode, class Type = int64_t>
ZunResult setNumbered(Movie& m, Type value) {
  return plr_SetMovieProp(m.record, kCode, value) ? kOk : kErrInternal;
}

template <MovieInfoItem kItem>
ScriptValue getInfoText(Movie& m) {
  return m.record.info.countedText(kItem);
}

template <MovieInfoItem kItem>
ZunResult setInfoText(Movie& m, std::string_view text) {
  m.record.info.setCountedText(kItem, text);
  return m.changed();
}

// Whatever plr_GetMovieProp gives that is not text reads as an empty string, so a module gets a
// string in either case.
template <MovieInfoItem kItem>
ScriptValue getNotice(Movie& m) {
  const ScriptValue text = plr_GetMovieProp(m.record, MoviePropCode::InfoText, static_cast<int32_t>(kItem));
  return text.isString() ? text : "";
}

// Works on the movie's scripts, when it has any.
template <auto kRead>
ScriptValue getOfScripts(Movie& m) {
  return m.record.scriptEnv ? ScriptValue(kRead(*m.record.scriptEnv)) : kVoid;
}

// A movie without scripts, a playhead that may not be moved now and a failed jump all give
// kErrJumpRefused.
ZunResult setFrame(Movie& m, int64_t frame) {
  const MovieScriptEnv* env = m.record.scriptEnv;
  if (!env || !mayMovePlayhead(*env) || !plr_GoToFrame(m.vm, {.frame = frame})) return kErrJumpRefused;
  // The stage may have closed during the jump. The jump has then still succeeded, but no change is
  // announced.
  return isOpen(&m.stage) ? m.changed() : kOk;
}

ZunResult setTempo(Movie& m, int64_t tempo) {
  // Both places below hold 16 bits, so the limit comes before the narrowing casts: 32768 would
  // turn negative.
  if (tempo < 1 || tempo > INT16_MAX) return kErrOutOfRange;
  // The score plays at the new tempo from now on, and a score made later starts with it.
  m.record.config.scoreSetting = static_cast<int16_t>(tempo);
  plr_SetScoreHeaderWord(m.record, static_cast<int16_t>(tempo));
  return m.changed();
}

ScriptValue getStageColorIndex(Movie& m) {
  // Converted in a copy, so that reading the index does not change the kind of colour the movie
  // stores.
  ColorRecord color = m.record.config.stageColor;
  val_ConvertColorKind(m.vm, color, ColorKind::Index);
  return color.index();
}

ZunResult setStageColor(Movie& m, ColorRecord color) {
  plr_SetStageColor(m.record, color);
  stage_Refresh(m.stage);
  return m.changed();
}

ZunResult setDefaultPalette(Movie& m, ScriptValue value) {
  MovieMemberRef palette;
  // The value must first read as a palette reference and then pass plr_IsPaletteRef for this
  // movie. Nothing is stored unless both hold.
  if (const ZunResult result = val_ToPaletteRef(m.vm, value, palette); failed(result)) return result;
  if (!plr_IsPaletteRef(m.record, palette)) return kErrBadParam;
  mov_SetDefaultPalette(m.record, palette);
  return m.changed();
}

ZunResult setSafePlayer(Movie& m, int64_t on) {
  // The answer of vm_SetSafePlayer is compared with the state asked for. If they differ, the
  // setting did not take and the property is reported as read-only.
  return m.record.scriptEnv && vm_SetSafePlayer(*m.record.scriptEnv, on != 0) == (on != 0) ? kOk : kErrReadOnlyProperty;
}

// The stage keeps the reciprocal, in 8.8 fixed point.
ZunResult setTempoScale(Movie& m, double factor) {
  // A factor of 2 stores half of kNormalSpeed, one of 0.5 twice as much. Zero has no reciprocal
  // and is stored as 0, which tempoScaleFactor reads back as 0.0.
  const int32_t stored = factor != 0 ? truncateToInt32(kNormalSpeed / factor) : 0;
  // Refused before the cast to 16 bits could wrap it. Small factors have large reciprocals and so
  // run into the upper limit.
  if (stored < 0 || stored > UINT16_MAX) return kErrInternal;
  m.stage.speed = static_cast<uint16_t>(stored);
  // A speed of 0 is kept on the stage but not passed on.
  if (stored != 0) plr_SetTempoScale(*m.record.context, m.stage.speed);
  return kOk;
}

ScriptValue getCompression(Movie& m) {
  const int code = m.record.config.imageCompression;
  return code == kCompressionStandard ? sym::standard : code == kCompressionJpeg ? sym::jpeg : ScriptValue();
}

ZunResult setCompression(Movie& m, Symbol kind) {
  if (kind != sym::standard && kind != sym::jpeg) return kErrOutOfRange;
  m.record.config.imageCompression = kind == sym::jpeg ? kCompressionJpeg : kCompressionStandard;
  return kOk;
}

// Unset reads as the symbol void, 0 to 100 as a number, and a value such as 150 as an empty one.
ScriptValue getQuality(Movie& m) {
  const int quality = m.record.config.imageQuality;
  return quality == kQualityUnset ? ScriptValue(sym::void_) : quality <= kBestQuality ? quality : ScriptValue();
}

// The mark for unset is above 100, so once a quality is set this way it cannot be cleared again
// here.
ZunResult setQuality(Movie& m, int64_t quality) {
  if (quality < 0 || quality > kBestQuality) return kErrOutOfRange;
  m.record.config.imageQuality = static_cast<uint8_t>(quality);
  return kOk;
}

// For modules only: neither may be shown to a script.
ScriptValue handleOf(const void* object) { return reinterpret_cast<intptr_t>(object); }

using enum MoviePropCode;

// A row is a name, a getter and, where modules may write, a setter. The setters take different
// types, among them int64_t, Symbol and ScriptValue, so the value is converted before it gets to
// them.
constexpr HostProperty<Movie> kMovieProperties[] = {
    {sym::frame, [](Movie& m) -> ScriptValue { return stage_GetCurrentFrame(m.stage); }, setFrame},
    {sym::instance, [](Movie& m) { return handleOf(m.record.context); }},
    {sym::urlAdmin, [](Movie& m) { return handleOf(reg_GetNetManager(*m.stage.player).get()); }},
    {sym::name, [](Movie& m) -> ScriptValue { return path_GetLeafName(m.record.path); }},
    {sym::pathname, [](Movie& m) -> ScriptValue { return path_ToString(m.record.path); }},
    {sym::version, [](Movie& m) -> ScriptValue { return mov_GetFileVersion(m.record.config); }},
    {sym::scriptExecutionStyle, getNumbered<ScriptExecutionStyle>, &setNumbered<ScriptExecutionStyle>},
    {sym::tempo, [](Movie& m) -> ScriptValue { return plr_GetScoreHeaderWord(m.record); }, setTempo},
    {sym::stageColor, getStageColorIndex,
     [](Movie& m, int64_t index) { return setStageColor(m, ColorRecord::fromIndex(static_cast<uint8_t>(index))); }},
    {sym::bgStageColor, [](Movie& m) { return val_ColorToValue(m.record.config.stageColor); }, setStageColor},
    {sym::modified, [](Movie& m) -> ScriptValue { return m.record.modified; }},
    {sym::createName, getInfoText<kCreatorItem>, &setInfoText<kCreatorItem>},
    {sym::modifyName, getInfoText<kModifierItem>, &setInfoText<kModifierItem>},
    {sym::movieCopyrightInfo, getNotice<MovieInfoItem::Copyright>},
    {sym::movieAboutInfo, getNotice<MovieInfoItem::About>},
    {sym::playing, [](Movie& m) -> ScriptValue { return stage_IsMovieReady(m.stage); }},
    {sym::defaultColorDepth, [](Movie& m) -> ScriptValue { return mov_GetColorDepth(m.record); }},
    {sym::castCount, [](Movie& m) -> ScriptValue { return m.record.castCount(); }},
    {sym::defaultStageRect,
     [](Movie& m) { return val_NewRect(m.vm, ScriptRect::from(stage_GetRect(m.stage).value_or(GfxRect()))); }},
    {sym::defaultPalette, [](Movie& m) { return memberRefValue(plr_GetMovieSettingPair(m.record)); },
     setDefaultPalette},
    {sym::remapPalettes, getNumbered<PaletteMapping>,
     [](Movie& m, int64_t on) { return plr_SetMovieProp(m.record, PaletteMapping, on != 0), m.changed(); }},
    {sym::scoreSelection, getOfScripts<vm_GetScoreSelection>,
     [](Movie& m, ScriptValue ranges) {
       // Without scripts there is no selection to set, and the answer is still kOk.
       if (m.record.scriptEnv) vm_SetScoreSelection(*m.record.scriptEnv, ranges);
       return kOk;
     }},
    {sym::activeCast, getNumbered<ActiveCastLib>},
    {sym::activeCastLib, getNumbered<ActiveCastLib>},
    {sym::safePlayer, [](Movie& m) -> ScriptValue { return plr_IsWebSafeMode(m.vm); }, setSafePlayer},
    {sym::lastChannel,
     [](Movie& m) -> ScriptValue {
       return m.stage.score ? score_GetSpriteChannelCount(*m.stage.score) : kMaxSpriteChannels;
     }},
    {sym::tempoScaleFactor,
     [](Movie& m) -> ScriptValue { return m.stage.speed != 0 ? double{kNormalSpeed} / m.stage.speed : 0.0; },
     setTempoScale},
    {sym::movieImageCompression, getCompression, setCompression},
    {sym::movieImageQuality, getQuality, setQuality},
    {sym::movieFileVersion, [](Movie& m) -> ScriptValue { return plr_GetMovieFileVersionText(m.vm); }},
    {sym::editShortcutsEnabled, getNumbered<EditShortcutsEnabled>, &setNumbered<EditShortcutsEnabled>},
    {sym::enableInkmodeLimitations, getNumbered<InkModeLimitations>, &setNumbered<InkModeLimitations>},
    {sym::preferred3dRenderer, getNumbered<Preferred3dRenderer>, &setNumbered<Preferred3dRenderer, Symbol>},
    {sym::active3dRenderer, getNumbered<Active3dRenderer>},
    {sym::okToQueryKeyboard, getOfScripts<evt_InputAllowed>},
    {sym::enableVimboOrmel, getOfScripts<[](MovieScriptEnv& env) { return env.runtime->enableVimboOrmel; }>,
     [](Movie& m, int64_t on) {
       if (m.record.scriptEnv) m.record.scriptEnv->runtime->enableVimboOrmel = on != 0;
       return kOk;
     }},
    {sym::openURL, [](Movie&) -> ScriptValue { return defaults_Get(kOpenUrlDefaultsKey).value_or(""); }},
    {sym::stereoscopyParallaxDiff, getNumbered<StereoscopyParallaxDiff>, &setNumbered<StereoscopyParallaxDiff, double>},
};

}  // namespace

ZunResult getMovieProperty(StageContext& stage, Symbol name, ScriptValue& value) {
  if (!vmOf(stage)) return kErrBadParam;
  Movie movie{stage, *stage.movie, *vmOf(stage)};
  return getHostProperty(kMovieProperties, movie, name, value);
}

ZunResult setMovieProperty(StageContext& stage, Symbol name, const ScriptValue& value) {
  if (!vmOf(stage)) return kErrBadParam;
  Movie movie{stage, *stage.movie, *vmOf(stage)};
  const ZunResult result = setHostProperty(kMovieProperties, movie, name, value);
  // Setting the frame can close the movie, so the stage is checked before its record is used
  // again. A set that succeeds marks the movie as modified, even where the setter announces no
  // change, as with tempoScaleFactor.
  if (succeeded(result) && isOpen(&stage)) stage.movie->modified = true;
  return result;
}

}  // namespace ruvi
