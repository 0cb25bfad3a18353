// Player errors: what went wrong inside an entry point, kept in the player until someone takes it.
//
// The text of an error is the string resource numbered by its code, with "%s" replaced by the argument.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ruvi {

struct MovieContext;
struct PlayerRecord;

enum class PlayerError : int32_t {
  None = 0,
  FileNotFound = -101,
  NotAMovieFile = -102,
  ProtectedCast = -103,
  FileInUse = -104,
  NewerVersion = -105,
  MissingDecompressor = -106,
  UnsupportedScoreVersion = -111,
  ReadFailed = -116,
  BadTextChunk = -117,
  BadTextStyle = -119,
  DamagedData = -120,
  WrongMemberType = -121,
  OutOfMemory = -122,
  StreamFailed = -123,
  WriteFailed = -124,
  OutOfMemoryDrawing = -125,
  DiskFull = -126,
  CannotMakeView = -413,
  NoScreenFormat = -414,
  CannotPlaySound = -431,
  CannotPlayLinkedSound = -432,
  VideoNotFound = -437,
  CannotOpenVideo = -438,
  CannotDrawMember = -439,
  CannotDrawPicture = -442,
  RichTextWriteFailed = -450,
  CannotWriteScriptFile = -451,
  NetworkFailed = -455,
  Cancelled = -457,
};

struct ErrorRecord {
  PlayerError code = PlayerError::None;
  std::string text;
};

struct PlayerErrors {
  ErrorRecord first;    // the first since the errors were last taken
  ErrorRecord current;  // what the no-error result of an entry point looks at
  ErrorRecord latest;   // outlives err_ClearPlayerError
};

// Does nothing for PlayerError::None.
void err_SetPlayerError(PlayerRecord& player, PlayerError code, std::string_view argument = {});
void err_SetPlayerError(MovieContext& context, PlayerError code, std::string_view argument = {});
PlayerError err_GetPlayerErrorCode(const PlayerRecord& player);
PlayerError err_GetPlayerErrorCode(const MovieContext& context);
// Clears the current error.
void err_ClearPlayerError(PlayerRecord& player);
// Clears the first and the latest error.
void err_ResetPlayerErrors(PlayerRecord& player);
PlayerErrors err_SavePlayerErrors(const PlayerRecord& player);
void err_RestorePlayerErrors(PlayerRecord& player, PlayerErrors saved);

}  // namespace ruvi
