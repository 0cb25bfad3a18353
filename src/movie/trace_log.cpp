/*
 * Sends trace text to the host's message callback and to a trace file, which is opened when the
 * first text needs it. trace_WriteLine adds the time to a line and puts a header before the first
 * one; trace_WriteText passes text on without either. Lines end in CR for the host and in LF in
 * the file. The open stream, the level and the header flag are shared through traceSettings().
 */
#include "movie/trace_log.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "movie/cast/cast_table.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/records/player_record.h"
#include "movie/trace_settings.h"
#include "platform/base/clock.h"
#include "platform/engine/host_callbacks.h"
#include "platform/files/files.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

// Must agree with trace_NoteLoadStart, which records positions at levels above 1.
constexpr int32_t kTraceSeeks = 2;

// By MemberTraceEvent.
constexpr std::string_view kEventTexts[] = {
    "was loaded into memory.",
    "was purged from memory.",
    "had its download stream started.",
    "failed to load because its media was not ready (on disk).",
    "failed to load.",
};

BufStream* traceFile() {
  TraceSettings& trace = traceSettings();
  if (trace.traceFileSet && !trace.stream) {
    // An existing file is added to, not replaced. When opening fails the stream stays null, and
    // the next text tries again.
    const bool exists = file_Exists(trace.traceFile);
    trace.stream = exists ? strm_OpenFile(trace.traceFile, StreamAccess::ReadWrite) : strm_CreateFile(trace.traceFile);
    if (trace.stream) trace.stream->seek(0, SeekOrigin::End);
  }
  return trace.stream.get();
}

void emit(PlayerRecord& player, const std::string& line) { trace_WriteText(player, line + '\r'); }

}  // namespace

void trace_WriteText(PlayerRecord& player, std::string_view text) {
  if (const auto& writeMessage = hostCallbacksOf(player).writeMessage) writeMessage(text);
  if (BufStream* file = traceFile()) {
    for (const char c : text) file->writeU8(c == '\r' ? '\n' : c);
  }
}

void trace_WriteLine(PlayerRecord& player, std::string_view line) {
  // Tests and sets the flag in one step. A new path, closing the log, or a level change from or to
  // 0 clears it and so brings a new header.
  if (!std::exchange(traceSettings().traceHeaderWritten, true)) {
    emit(player, fmt::format("Vantorix TraceLog output started: {:%c}", fmt::localtime(std::time(nullptr))));
  }
  emit(player, fmt::format("{} ms: {}", time_Milliseconds(), line));
}

void trace_MemberEvent(StageContext& stage, const MemberRecord& member, MemberTraceEvent event) {
  if (trace_GetLevel() == 0) return;
  const MovieMemberRef ref = plr_CastLibIdToPos(*stage.movie, member.ref);
  // The event is the index into kEventTexts, so the two must keep the same order.
  std::string line = fmt::format("Member {} of castLib {} \"{}\" {}", ref.member, ref.castLib, mbr_GetName(member),
                                 kEventTexts[static_cast<size_t>(event)]);
  const Ref<ChunkFile>& file = mbr_GetCastFile(member).file;
  // The start position is whatever trace_NoteLoadStart stored last, so it has to be called before
  // the member is read.
  if (trace_GetLevel() >= kTraceSeeks && event == MemberTraceEvent::Loaded && file && !mbr_IsLinked(member)) {
    line += fmt::format(" The file position went from {} to {}.", traceSettings().traceLoadStart,
                        file_GetStreamPosition(file->access.get()));
  }
  trace_WriteLine(*member.player, line);
}

}  // namespace ruvi
