// What the trace log, which reports the loading and purging of members, writes and where to. One for the process.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/files/path_ref.h"
#include "platform/streams/buf_stream.h"

namespace ruvi {

struct MemberRecord;

struct TraceSettings {
  PathRef traceFile;
  bool traceFileSet = false;
  bool traceHeaderWritten = false;
  int32_t traceLevel = 0;      // 0 is off; above 1, loads also say how far they had to seek
  int64_t traceLoadStart = 0;  // the position in the member's file before it was read
  std::unique_ptr<BufStream> stream;
};

TraceSettings& traceSettings();

// Null for no file. Close the log first.
void trace_SetPath(const PathRef* path);
void trace_Close();
inline PathRef trace_GetFile() { return traceSettings().traceFile; }
inline int32_t trace_GetLevel() { return traceSettings().traceLevel; }
void trace_SetLevel(int32_t level);
void trace_NoteLoadStart(const MemberRecord& member);

}  // namespace ruvi
