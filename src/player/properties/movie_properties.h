// A movie's own settings, by number. Values travel as script values: integers unless a code says otherwise.
#pragma once

#include "interfaces/script_value.h"
#include "movie/file/chunk_file_ref.h"
#include "movie/records/movie_context.h"

namespace ruvi {

enum class MoviePropCode : int32_t {
  FileVersion = 1,  // as a product version
  CastCount = 2,
  PaletteMapping = 3,
  ActiveCastLib = 4,
  FirstScriptContext = 5,
  ScriptContext = 6,  // selector: the castLib
  HostMovieSetting = 7,
  Score = 8,  // a media value
  PlayWhileStreaming = 9,
  ShowPlaceholders = 10,
  FramesBeforePlaying = 11,
  Touch = 12,  // only marks the movie modified
  InfoOption = 13,
  Modified = 14,
  FontMap = 15,  // a string
  FontMapUnmarked = 16,
  DefaultPalette = 17,  // a packed MovieMemberRef
  LegacyEvents = 18,
  ScoreSound1Off = 19,
  ScoreSound2Off = 20,
  NoTransitions = 21,
  NoPaletteEffects = 22,
  NoTempoWaits = 23,
  ModeFlags = 24,
  Disallowed = 25,  // MovieDisallow bits
  InkModeLimitations = 26,
  InfoText = 27,  // a string; selector: a MovieInfoItem
  PathStyle = 29,
  UseFastQuads = 30,
  ImageCompression = 32,
  ImageQuality = 33,
  HostPlayerSetting = 34,
  EditShortcutsEnabled = 35,
  Preferred3dRenderer = 36,  // a symbol
  Active3dRenderer = 37,     // a symbol
  RendererDescription = 38,  // a list of the renderer's three texts, empty without a renderer
  Needs3dModule = 39,
  ChannelName = 40,  // a string; selector: its number
  WindowTitle = 41,  // a string
  TrayTooltip = 42,  // a string
  WindowType = 43,   // a symbol
  WindowIcon = 44,   // this and the masks are packed MovieMemberRefs
  WindowMask = 45,
  WindowBorder = 46,  // a symbol
  WindowDragRegionMask = 47,
  WindowOption = 48,  // selector: the bits
  ScriptExecutionStyle = 49,
  DownloadTotals = 51,           // a list: the bytes of the movie's downloads that have arrived, and what they come to
  RequiredModules = 52,          // a string in which a comma ends each name
  StereoscopyParallaxDiff = 53,  // a float
};

// Bits of MoviePropCode::ModeFlags.
enum MovieModeFlags : int32_t {
  kModeNoFile = 0x01,
  kModeOpenedToRead = 0x02,
  kModeFileReadOnly = 0x04,
  kModeOlderFile = 0x10,
};

// None for a code that cannot be read, or that names nothing.
ScriptValue plr_GetMovieProp(MovieRecord& movie, MoviePropCode code, int32_t selector = 0);
bool plr_SetMovieProp(MovieRecord& movie, MoviePropCode code, const ScriptValue& value, int32_t selector = 0);

// A chunk that the movie's file keeps for the file itself or, from 1, for one of its internal casts.
ChunkStream openMovieChunk(MovieRecord& movie, FourCC code, int32_t owner);

}  // namespace ruvi
