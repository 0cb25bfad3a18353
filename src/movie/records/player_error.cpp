/*
 * Keeps three records of a player's failures: the first, the current one that decides an entry
 * point's result, and the latest. Setting an error fills the current and latest ones, and the
 * first only while that is empty. Clearing drops the current one alone, and resetting drops the
 * other two.
 */
#include "movie/records/player_error.h"

#include <fmt/format.h>

#include "movie/records/entry_scope.h"
#include "platform/resources/resources.h"
#include "platform/text/text.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

constexpr size_t kLongestErrorText = 255;

std::string errorText(PlayerError code, std::string_view argument) {
  std::string text = res_FormatString(static_cast<int32_t>(code), argument);
  if (text.empty()) text = fmt::format("Error {}: {}", static_cast<int32_t>(code), argument);
  // Without an argument the fallback would end in a bare colon: "Error -120: " becomes "Error
  // -120".
  text.erase(text.find_last_not_of(": ") + 1);
  return text.substr(0, txt_CharsToBytes(text, kLongestErrorText));
}

}  // namespace

// Defined here because the header knows StageContext only by a forward declaration.
EntryScope::EntryScope(StageContext& stage) : EntryScope({&stage}, stage.player) {}

void err_SetPlayerError(PlayerRecord& player, PlayerError code, std::string_view argument) {
  if (code == PlayerError::None) return;
  PlayerErrors& errors = player.errors;
  errors.latest = errors.current = {code, errorText(code, argument)};
  if (errors.first.code == PlayerError::None) errors.first = errors.current;
}

void err_SetPlayerError(MovieContext& context, PlayerError code, std::string_view argument) {
  // Damage also marks the context's movie, and clearing the error leaves that mark.
  if (code == PlayerError::DamagedData && context.movie) context.movie->damaged = true;
  err_SetPlayerError(*context.player, code, argument);
}

PlayerError err_GetPlayerErrorCode(const PlayerRecord& player) { return player.errors.current.code; }
PlayerError err_GetPlayerErrorCode(const MovieContext& context) { return err_GetPlayerErrorCode(*context.player); }

void err_ClearPlayerError(PlayerRecord& player) { player.errors.current = {}; }
void err_ResetPlayerErrors(PlayerRecord& player) { player.errors.first = player.errors.latest = {}; }

PlayerErrors err_SavePlayerErrors(const PlayerRecord& player) { return player.errors; }
void err_RestorePlayerErrors(PlayerRecord& player, PlayerErrors saved) { player.errors = std::move(saved); }

}  // namespace ruvi
