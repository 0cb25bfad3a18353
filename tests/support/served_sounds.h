// What a movie is heard to play through the capturing sink, and movies that play a sound file from a loopback server by
// playFile while it arrives, in pieces a test chooses.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/headless_player.h"
#include "support/loopback_servers.h"

namespace ruvi {

// What the bundle's first movie said in its first `ticks` ticks, and the samples heard meanwhile through the capturing
// sink, two sides a frame.
struct PlayedAndHeard {
  std::string output;
  std::vector<float> heard;
};
PlayedAndHeard playHearing(const TempFolder& bundle, int ticks);

// Plays the movie a step at a time, adding what it says to `output`, until it has said something, or something that
// ends with `ending`.
void playUntilItSays(HeadlessPlayer& player, std::string& output, std::string_view ending = "");

// Status 200 with the file's length (or none, the file ending where the connection does) and the file up to the first
// cut; each piece after it waits for one more release.
ScriptedServer::Reply replyInPieces(const std::string& file, const std::vector<size_t>& cuts, bool withLength = true);

// The movie "a.vmov", which preloads `url`, plays it on channel 1 by playFile once `start` of its bytes have come and
// puts soundBusy(1) then, and puts #come once all have come. `handlers` go in its movie script.
void authorPlayingWhenCome(TestBundle& bundle, const std::string& url, size_t start, std::string_view handlers = "");

// Plays that movie until it has played the file, releases `pieces` pieces each after 40 steps (`before` runs first,
// given the piece's number), then plays a second and a half past #come. Answers the samples heard, two sides a frame,
// with what the movie said in `output`.
std::vector<float> hearArrivingFile(TestBundle& bundle, ScriptedServer& server, size_t pieces, std::string& output,
                                    const std::function<void(HeadlessPlayer&, size_t)>& before = {});

}  // namespace ruvi
