/*
 * Turns the file names that scripts give into local paths, and moves world files between disk and
 * memory. Reading, opening and saving each call ScriptFilePath first, so a bad name or a refusal
 * by the host ends the call before a file is opened. OpenWorldFile looks at the first four bytes
 * only; ReadWhole then takes the open file into memory and uses WorldFileWithin to cut off a media
 * header. No state is kept between calls, and OpenWorldFile and ReadWhole set their output only on
 * success.
 */
#include "3d/script/world/world_files.h"

#include "3d/base/blocks/block_types.h"
#include "3d/script/support/results.h"
#include "interfaces/host/player.h"
#include "platform/base/byte_reader.h"
#include "platform/base/log.h"
#include "platform/files/files.h"
#include "platform/files/path_ref.h"
#include "registry/files/file_object.h"
#include "registry/files/path_name.h"

namespace ruvi {
namespace {

constexpr size_t kMaxNameBytes = 1024;

// Why a world file did not load, by the answer of its load.
struct LoadFailure {
  ZunResult answer;
  std::string_view why;
};
constexpr LoadFailure kLoadFailures[] = {
    {kErrFileNotFound, "it is not there"},
    {kErrUnknownFormat, "it is no world file, or it is cut short or damaged"},
    {kErrNoAgent, "it is no world file"},
    {kErrDependency, "a model resource in it is damaged"},
    {kErr3dNotSupported, "its format version is not one that is read"},
    {kErrOutOfMemory, "there is not enough memory for it"},
};

}  // namespace

ZunResult ScriptFilePath(IZunCallback& callback, std::string_view name, bool reading, PathRef& out) {
  // A name of 1024 bytes still passes and one of 1025 does not. A zero byte is refused because
  // code that takes the path as a C string would stop there and reach another file.
  if (name.empty() || name.size() > kMaxNameBytes || name.find('\0') != std::string_view::npos) return kErrBadParam;
  Ref<IZunFile2> file;
  if (const ZunResult result = callback.CreateInstance(kHostFileClassId, file); failed(result)) return result;
  std::string path(name);
  // A file to read is the one that the player's search finds, never one that a relative name meets elsewhere.
  bool found = true;
  // Without a player, or when writing, the name goes to the file object as it was given and counts
  // as found.
  if (const auto player = query<IZunVtPlayer>(callback); player && reading) {
    found = !failed(player->ResolveFileName(name, path));
  }
  if (const ZunResult result = file->SetPathFromString(path); failed(result)) return result;
  // The folder check comes before the check for a missing file, so a name that the search did not
  // find but that leads to a folder answers kErrBadParam, not kErrFileNotFound.
  if (file->IsFolder()) return kErrBadParam;
  if (!found) return kErrFileNotFound;
  const Ref<IZunPathName> resolved = file->GetPath();
  if (!resolved || !path_Set(out, resolved->GetString())) return kErrBadParam;
  return kOk;
}

bool ScriptNamesFolder(IZunCallback& callback, std::string_view name, bool reading) {
  Ref<IZunFile2> file;
  if (name.empty() || failed(callback.CreateInstance(kHostFileClassId, file))) return false;
  std::string path(name);
  if (const auto player = query<IZunVtPlayer>(callback); player && reading) player->ResolveFileName(name, path);
  return !failed(file->SetPathFromString(path)) && file->IsFolder();
}

bool StartsAsWorldFile(const uint8_t* bytes, size_t size) {
  if (!bytes || size < 4) return false;
  const ByteSpan tag(bytes, 4);
  // The same four bytes are read twice, since a world file's own tag is little-endian and the
  // media header's tag is big-endian.
  return ByteReader(tag, ByteOrder::Little).u32() == block::kFileHeader || ByteReader(tag).u32() == kWorldChunkTag;
}

std::optional<ByteSpan> WorldFileWithin(ByteSpan bytes) {
  ByteReader header(bytes);
  // Fewer than four bytes cannot hold the tag, so they too are handed back unchanged, and the
  // caller's decoder has to refuse them.
  if (header.u32() != kWorldChunkTag || !header.ok()) return bytes;
  // The chunk's size and version say nothing that the world file's own size does not.
  header.skip(8);
  // With a length of 100, the input must have at least 16 + 100 = 116 bytes: 110 give nullopt,
  // while 120 give the 100 bytes after the header and drop the last 4. The result is a view into
  // the input, which has to outlive it.
  const uint32_t length = header.u32();
  const ByteSpan file = header.bytes(length);
  if (!header.ok()) return std::nullopt;
  return file;
}

ZunResult ReadWorldFile(IZunCallback& callback, std::string_view name, std::vector<uint8_t>& out) {
  PathRef path;
  if (const ZunResult result = ScriptFilePath(callback, name, true, path); failed(result)) return result;
  std::optional<Bytes> bytes = file_ReadAll(path);
  if (!bytes) return kErrFileNotFound;
  out.assign(bytes->begin(), bytes->end());
  return kOk;
}

ZunResult OpenWorldFile(IZunCallback& callback, std::string_view name, Ref<CQLXStdioReadBuffer>& out) {
  PathRef path;
  if (const ZunResult result = ScriptFilePath(callback, name, true, path); failed(result)) return result;
  auto file = makeRef<CQLXStdioReadBuffer>();
  if (qlxFailed(file->Open(path_ToNative(path)))) return kErrFileNotFound;
  uint8_t magic[4] = {};
  if (file->Read(magic, 0, sizeof magic) != qlx::kOk || !StartsAsWorldFile(magic, sizeof magic)) {
    return kErrUnknownFormat;
  }
  out = file;
  return kOk;
}

ZunResult ReadWhole(CQLXStdioReadBuffer& file, Ref<CQLXDataBlock>& out) {
  uint64_t size = 0;
  if (qlxFailed(file.GetFileSize(&size))) return kErrUnknownFormat;
  // A world file's header counts its length in 32 bits.
  if (size > UINT32_MAX) return kErrUnknownFormat;
  auto bytes = makeRef<CQLXDataBlock>();
  if (qlxFailed(bytes->SetSize(static_cast<uint32_t>(size)))) return kErrOutOfMemory;
  if (size > 0 && file.Read(bytes->data(), 0, static_cast<uint32_t>(size)) != qlx::kOk) return kErrUnknownFormat;
  const std::optional<ByteSpan> within = WorldFileWithin(ByteSpan(bytes->data(), bytes->size()));
  if (!within) return kErrUnknownFormat;
  // The sizes differ only when a header was cut off, since that takes at least 16 bytes. The copy
  // is needed because the view points into the block that is about to be replaced.
  if (within->size() != bytes->size()) {
    auto unwrapped = makeRef<CQLXDataBlock>();
    if (qlxFailed(unwrapped->Write(within->data(), 0, static_cast<uint32_t>(within->size())))) return kErrOutOfMemory;
    bytes = unwrapped;
  }
  out = bytes;
  return kOk;
}

ZunResult LoadAnswer(QLXRESULT loaded) {
  if (loaded == qlx::kBadFileData || loaded == qlx::kEndOfFileData) return kErrUnknownFormat;
  return MapEngineResult(loaded);
}

void ReportLoadFailure(std::string_view file, ZunResult why) {
  for (const LoadFailure& row : kLoadFailures) {
    // An answer that has no row in the table logs nothing.
    if (row.answer == why)
      return logLine("The world file {} did not load: {}", path_ToShownText(path_FromText(file)), row.why);
  }
}

ZunResult SaveWorldThrough(IZunCallback& callback, std::string_view name,
                           const std::function<ZunResult(const std::string& draft)>& write) {
  PathRef path;
  if (const ZunResult result = ScriptFilePath(callback, name, false, path); failed(result)) return result;
  // Keeps the writer's own answer apart from the disk's: if the writer succeeds but the draft
  // cannot take the file's place, `written` is no failure and the caller gets kErrInternal.
  ZunResult written = kErrInternal;
  const bool saved = file_SaveThrough(path, [&](const PathRef& draft) {
    written = write(path_ToNative(draft));
    return !failed(written);
  });
  if (saved) return kOk;
  return failed(written) ? written : kErrInternal;
}

void ReportLeftOut(const std::vector<std::string>& leftOut, std::string_view what) {
  for (const std::string& object : leftOut) {
    logLine("Saving {}: {} is left out, since a world file cannot hold it", what, object);
  }
}

}  // namespace ruvi
