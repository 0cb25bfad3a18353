// World files that scripts name: read whole, and written beside the target and renamed over it, so that a failed
// write leaves the old file as it was. Names are taken as script file input and output takes them: at most 1024
// bytes, through the host's file objects, which the host refuses where scripts may not touch files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "3d/base/result.h"
#include "3d/worldfile/layout/stdio_buffer.h"
#include "platform/base/bytes.h"
#include "platform/base/result.h"
#include "platform/files/path_ref.h"
#include "registry/callback.h"

namespace ruvi {

// The local path of a script's file name, when the host lets scripts have it; one to read is found as the player
// finds a script's files.
ZunResult ScriptFilePath(IZunCallback& callback, std::string_view name, bool reading, PathRef& out);
// Whether a script's file name, found as ScriptFilePath finds it, names a folder.
bool ScriptNamesFolder(IZunCallback& callback, std::string_view name, bool reading);
// A world file as a 3D member keeps it in a movie, and as the authoring tool stores it: behind a header of the tag, the
// chunk's size, its version and the world file's size, each 32 bits big-endian.
inline constexpr uint32_t kWorldChunkTag = 0x3344454D;  // "3DEM"
inline constexpr size_t kWorldChunkHeader = 16;

// Whether `bytes` start as a world file does, with its header block's tag or behind the media header.
bool StartsAsWorldFile(const uint8_t* bytes, size_t size);
// The world file that `bytes` hold: the one behind a media header, or the bytes as they are; none where the header
// says that the world file runs past their end.
std::optional<ByteSpan> WorldFileWithin(ByteSpan bytes);
ZunResult ReadWorldFile(IZunCallback& callback, std::string_view name, std::vector<uint8_t>& out);
// The world file of that name, open to be read where its blocks lie, as a load reads it; kErrUnknownFormat for a
// file that does not start as one.
ZunResult OpenWorldFile(IZunCallback& callback, std::string_view name, Ref<CQLXStdioReadBuffer>& out);
// The whole of an open world file, in memory, without the media header that it may have been stored behind;
// kErrUnknownFormat where that header runs past the file's end.
ZunResult ReadWhole(CQLXStdioReadBuffer& file, Ref<CQLXDataBlock>& out);
// A load's failure as scripts are answered: a file cut short or damaged is no world file to them.
ZunResult LoadAnswer(QLXRESULT loaded);
// Says on standard error, naming the file, why a world file did not load, when the answer says.
void ReportLoadFailure(std::string_view file, ZunResult why);
// Saves the file of a script's name through `write`, which writes the draft at the native path it is given, beside
// the file, and answers kOk once the draft is whole; the draft then takes the file's place. A failure of `write` is
// answered as it is, one of the disk as kErrInternal, and the old file stays as it was.
ZunResult SaveWorldThrough(IZunCallback& callback, std::string_view name,
                           const std::function<ZunResult(const std::string& draft)>& write);
// Tells the author, on standard error, of each object that a save of `what` left out because a world file cannot
// hold it.
void ReportLeftOut(const std::vector<std::string>& leftOut, std::string_view what);

}  // namespace ruvi
