/*
 * Keeps the settings that the trace log shares, and clears the header flag when a new path, a
 * close or a level change calls for a new header.
 */
#include "movie/trace_settings.h"

#include "movie/member/member_store.h"

namespace ruvi {

TraceSettings& traceSettings() {
  static TraceSettings settings;
  return settings;
}

void trace_SetPath(const PathRef* path) {
  TraceSettings& trace = traceSettings();
  trace.traceFile = path ? *path : PathRef();
  // A stream that is already open stays in use, which is why the log must be closed before the
  // path changes.
  trace.traceFileSet = path != nullptr;
  trace.traceHeaderWritten = false;
}

void trace_Close() {
  TraceSettings& trace = traceSettings();
  trace.stream.reset();
  trace.traceFileSet = trace.traceHeaderWritten = false;
}

void trace_SetLevel(int32_t level) {
  TraceSettings& trace = traceSettings();
  // Going from 1 to 2 continues under the same header.
  if (trace.traceLevel == 0 || level == 0) trace.traceHeaderWritten = false;
  trace.traceLevel = level;
}

void trace_NoteLoadStart(const MemberRecord& member) {
  TraceSettings& trace = traceSettings();
  if (trace.traceLevel <= 1) return;
  const Ref<ChunkFile>& file = mbr_GetCastFile(member).file;
  const bool inFile = file && !member.info.flag(MemberInfoFlag::Linked);
  trace.traceLoadStart = inFile ? file_GetStreamPosition(file->access.get()) : 0;
}

}  // namespace ruvi
