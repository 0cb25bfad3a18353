// One loaded movie. Switching to a preloaded movie moves its whole record over the running one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/color/builtin_palettes.h"
#include "interfaces/member_refs.h"
#include "movie/file/chunk_file_ref.h"
#include "movie/records/info_list.h"
#include "movie/records/movie_config.h"
#include "platform/base/geometry.h"
#include "platform/files/path_ref.h"
#include "registry/plix_list.h"

namespace ruvi {

struct FontMap;
struct FontSubstMap;
struct MovieContext;
struct MovieRecord;
struct MovieScriptEnv;
struct StageContext;

enum class MovieInfoItem : int32_t {
  SearchBase = 3,            // counted
  InternalCastLoadMode = 4,  // big-endian, 16 bits
  Copyright = 7,
  About = 8,
  WindowTitle = 9,
  TrayTooltip = 10,
};

// Bit numbers.
enum class MovieInfoFlag : int32_t { Option = 0, EditShortcuts = 15, NewScriptExecutionStyle = 16 };

// A new movie takes the editing shortcuts and the current script execution style.
struct MovieInfoList : InfoList<MovieInfoItem, MovieInfoFlag> {
  MovieInfoList() {
    setFlag(MovieInfoFlag::EditShortcuts, true);
    setFlag(MovieInfoFlag::NewScriptExecutionStyle, true);
  }
};

// Bits of the flags that a movie is loaded with.
enum MovieLoadFlags : uint32_t {
  kLoadAgain = 0x01,  // into a record preloaded under the same path
  kLoadOption = 0x02,
  kLoadSkipPreload = 0x08,
  kLoadForEditing = 0x10,  // a blank movie; it may not use protected casts
  kLoadDeferStart = 0x20,
  kLoadOnlyIfArrived = 0x40,
};

enum class LoadResult : int32_t { Failed = 0, Done = 1, StillStreaming = 2 };

// What a load that waits for its file will read next.
enum class LoadStep : uint32_t { None = 0, Container, Casts, FirstFrames };

// When a cast's members are loaded; a preload takes the casts whose mode reaches its own.
constexpr int32_t kLoadWhenNeeded = 0;
constexpr int32_t kLoadAfterFrameOne = 1;
constexpr int32_t kLoadBeforeFrameOne = 2;

// A position of the movie's cast table.
struct CastEntry {
  int16_t castLib = 0;  // the player's id
  int16_t position = 0;
  std::string name;
  int32_t loadMode = kLoadWhenNeeded;
  int32_t ownerId = kFileOwner;
  std::shared_ptr<FontMap> fontMap;  // null until the cast is loaded
  MovieRecord* movie = nullptr;
};

// Texts by frame or channel number, in rising order.
struct Marker {
  int16_t number = 0;
  std::string text;
};
using MarkerTable = std::vector<Marker>;
// The closing entry of a stored list: its number, and any text bytes past its offset, kept as they were read so that
// the list is saved as it came.
struct MarkerEnd {
  int16_t number = 0;
  std::string after;
};

// A fill pattern cut from a bitmap member.
struct MovieTile {
  MovieMemberRef member;
  GfxRect rect{};
};
constexpr int kMovieTileCount = 8;

// The field sprite whose text is being edited.
struct SpriteEditing {
  bool caretPending = false;
  bool active = false;
  StageContext* stage = nullptr;
  int32_t channelIndex = 0;
};

// The button sprite that the mouse went down in.
struct TrackedControl {
  bool active = false;
  bool used = false;
  StageContext* stage = nullptr;
  int32_t channel = 0;
};

// Settings of the player that outlive a switch to another movie.
struct PlayerSettings {
  bool legacyEvents = false;      // the old event model, which a movie's script environment takes when it starts
  int32_t hostPlayerSetting = 0;  // kept for a host under movie property 34; the player itself never reads it
  bool noTransitions = false;     // movie property 21
  bool noPaletteEffects = false;  // 22
  bool noTempoWaits = false;      // 23
  bool updatesLocked = false;
  bool followsPaletteChanges = false;  // those of other windows
  bool windowOption = false;
  bool paletteMapping = false;
  bool centerStage = true;
  bool fixStageSize = false;
  bool stageAtOrigin = false;
  bool switchColorDepth = false;
  bool useFastQuads = false;
  bool temporaryRecord = false;
};

constexpr int kScoreSoundChannels = 2;

struct MovieRecord {
  // Made by mov_NewMovieRecord, freed by plr_DisposeMovieRecord.
  StageContext* stage = nullptr;
  Ref<RefCounted> stageReference;  // keeps `stage` alive
  MovieContext* context = nullptr;
  MovieScriptEnv* scriptEnv = nullptr;

  // The file.
  ChunkFileRef file;
  PathRef path;
  int32_t openMode = 0;  // positive: read-only
  uint32_t loadFlags = 0;
  LoadStep loadStep = LoadStep::None;
  PathRef awaitedPath;       // of the load that is waiting
  Ref<FileAccess> download;  // until the container can be opened
  bool hasFile = false;
  bool updateMovieEnabled = false;
  bool modified = false;
  bool configChanged = false;
  bool damaged = false;

  // What the file holds.
  MovieConfig config;
  int32_t productVersion = 0;
  MovieInfoList info;
  std::vector<std::unique_ptr<CastEntry>> casts;  // position n is casts[n - 1]
  std::vector<int16_t> referredCasts;    // held for the members that refer to them, until they are in the table
  std::vector<MovieMemberRef> loadList;  // the order in which members are preloaded
  std::shared_ptr<FontSubstMap> fontSubstMap;
  PlixList plixList;
  std::vector<int32_t> missingClasses;  // class keys, in rising order
  MarkerTable labels;
  MarkerTable channelNames;
  MarkerEnd labelsEnd;
  MarkerEnd channelNamesEnd;
  // A list whose chunk could not be read is dropped, and is saved again only once something is put in it.
  bool labelsLost = false;
  bool channelNamesLost = false;
  std::array<MovieTile, kMovieTileCount> tiles;

  // Playing.
  int16_t activeCastLib = 1;
  bool started = false;
  uint8_t latchValue = 0;
  uint8_t checkBoxType = 0;
  std::array<bool, kScoreSoundChannels> scoreSoundOff{};
  std::array<StageContext*, kScoreSoundChannels> scoreSoundStage{};
  SpriteEditing editing;
  TrackedControl trackedControl;
  PlayerSettings settings;
  PaletteCache builtInPalettes;
  int32_t hostMovieSetting = 0;  // kept for a host under movie property 7; the player itself never reads it
  // How far apart the two eyes' views of a stereoscopic 3D world are drawn; kept for the 3D module, not saved.
  double stereoscopyParallaxDiff = 0.0;

  // Where a switched or preloaded movie starts.
  std::string startLabel;
  int32_t startFrame = 0;
  bool deferredStart = false;
  int32_t deferredFrame = 0;

  // Walks over members and frames.
  bool preloadEventAbort = false;  // user events stop a preload
  bool walkInterrupted = false;
  int32_t walkNesting = 0;
  int32_t walkDepth = 0;

  int16_t castCount() const { return static_cast<int16_t>(casts.size()); }
};

}  // namespace ruvi
