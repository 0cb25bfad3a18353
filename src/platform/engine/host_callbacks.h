// What the engine asks of the application that hosts it. Every callback is optional: an empty one means that the
// host lacks the feature.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/geometry.h"

namespace ruvi {

struct MemberPropertyValue;
struct MovieChangeRecord;
struct MovieContext;
struct PathRef;
struct PlayerInstance;
struct PlayerRecord;
struct StageContext;
struct UpdateList;
struct UserMenu;
class GfxPort;

struct ExternalParameter {
  std::string name;
  std::string value;
};

struct HostCallbacks {
  // The application.
  std::function<std::string()> runMode;
  std::function<std::optional<std::string>()> userName;
  std::function<std::string()> commandLine;
  // Switches the host's debugging of playback when given a state, and answers the state.
  std::function<bool(std::optional<bool> on)> debugPlayback;
  std::function<void(std::string_view text)> writeMessage;
  // Told of every script error that is shown, and of a movie that could not be opened or saved.
  std::function<void()> noteFailure;
  // The host's turn while a script runs long; answers whether the script should be aborted.
  std::function<bool()> idle;
  // Whether the run that the host plays has come to its end, as a headless run of some ticks does; long work that
  // the user may cut short ends then as it would for the user.
  std::function<bool()> runEnded;
  // May a restricted movie reach the URL? Answers bits: 1 permit, 2 remember the domain, 4 permit everything in this
  // run, 8 remember that everything is permitted.
  std::function<uint32_t(MovieContext&, std::string_view url)> askNetworkAccess;

  // What the page or the program that embeds the player passes to its movies.
  std::function<std::vector<ExternalParameter>()> externalParameters;
  std::function<void(bool minimized)> minimize;
  // Told of the menus that a movie installed, or with none that they were removed. A host with a menu bar of its own
  // may show them; a choice is posted as an event whose point is (menu, item).
  std::function<void(const std::vector<UserMenu>&)> menusChanged;

  // The stage.
  std::function<bool(PlayerInstance*, const GfxRect& frame)> placeWindow;
  std::function<void(PlayerInstance*, int steps)> effectProgress;
  // Around each composite of a stage's image: told first of the list of areas to compose; asked, for an area that no
  // sprite covers, which area to fill with the stage colour (false keeps the area); and shown each area in the image,
  // once with `final` set as soon as it is composed and again without it when all of them, trails included, are.
  std::function<void(MovieContext&, UpdateList&)> beginUpdate;
  std::function<bool(MovieContext&, GfxPort&, const GfxRect& area, GfxRect& fill)> backgroundRect;
  std::function<void(MovieContext&, GfxPort&, const GfxRect& area, bool final)> presentRect;
  // A module asked for its sprite to be drawn again: the channel, from 1, and the sprite's rectangle on the stage.
  std::function<void(MovieContext&, int32_t channel, const GfxRect& rect)> spriteInvalidated;

  // Movies and members, for a host that edits them. Member references are packed as the player packs them.
  std::function<void(MovieContext&, int32_t change, const PathRef&)> movieFileChanged;
  std::function<void(const MovieChangeRecord&)> movieChanged;
  std::function<void(MovieContext&, int32_t castLib, int32_t position)> castRemoved;
  std::function<bool(StageContext*, uint32_t member, int32_t property, MemberPropertyValue&)> getMemberProperty;
  std::function<bool(StageContext*, uint32_t member, int32_t property, const MemberPropertyValue&)> setMemberProperty;
  std::function<uint32_t(PlayerRecord&, uint32_t member, uint32_t hostValue)> memberReleased;
  std::function<uint32_t(uint32_t member, uint32_t hostValue)> memberDuplicated;
  // Script members may be linked to text files only where the host holds their sources.
  std::function<bool(StageContext&, uint32_t member)> holdsScriptSource;
  // Lets the user change the path; false when they cancel.
  std::function<bool(PathRef&)> chooseFile;
  // What is selected: ranges of the score, and ranges of a cast's members from the first to the last.
  std::function<std::vector<std::array<int32_t, 4>>(MovieContext&)> getScoreSelection;
  std::function<void(MovieContext&, const std::vector<std::array<int32_t, 4>>&)> setScoreSelection;
  std::function<std::vector<std::array<int32_t, 2>>(MovieContext&, int castLib)> getCastSelection;
  std::function<void(MovieContext&, int castLib, const std::vector<std::array<int32_t, 2>>&)> setCastSelection;
  // Answers whether the host imported the file itself.
  std::function<bool(MovieContext&, uint32_t member, const PathRef&, bool link, uint32_t flags)> importFile;
};

}  // namespace ruvi
