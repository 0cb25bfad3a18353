// The trace log: time-stamped lines in the message window and in the trace file, about members coming and going.
#pragma once

#include <string_view>

namespace ruvi {

struct MemberRecord;
struct PlayerRecord;
struct StageContext;

enum class MemberTraceEvent { Loaded, Purged, DownloadStarted, NotReady, Failed };

// As it stands, such as what a script puts.
void trace_WriteText(PlayerRecord& player, std::string_view text);
void trace_WriteLine(PlayerRecord& player, std::string_view line);
// Does nothing while the trace level is 0.
void trace_MemberEvent(StageContext& stage, const MemberRecord& member, MemberTraceEvent event);

}  // namespace ruvi
