// Local files and folders. Relative paths start in the default folder, and failures post to the `ErrorWord`.
#pragma once

#include <functional>
#include <vector>

#include "platform/files/path_ref.h"
#include "platform/streams/buf_stream.h"

namespace ruvi {

// A network address always counts as existing.
bool file_Exists(const PathRef& path);
bool file_IsFolder(const PathRef& path);
bool file_IsReadable(const PathRef& path);
bool file_IsLocked(const PathRef& path);
bool file_SetLocked(const PathRef& path, bool locked);
std::optional<int64_t> file_GetSize(const PathRef& path);
std::optional<uint64_t> file_GetFreeSpace(const PathRef& path);

struct VolumeInfo {
  uint64_t blockSize = 0;
  uint64_t freeBlocks = 0;
};
std::optional<VolumeInfo> file_GetVolumeInfo(const PathRef& path);

bool file_CreateFolders(const PathRef& path);
bool file_Delete(const PathRef& path);
// Only when it is empty.
bool file_DeleteFolder(const PathRef& path);
bool file_Rename(const PathRef& from, const PathRef& to);
bool file_Exchange(const PathRef& a, const PathRef& b);
bool file_Copy(const PathRef& from, const PathRef& to);
// Turns a folder's path into that of an unused name in it, "temp" + four digits + suffix.
bool file_MakeTempName(PathRef& path, std::string_view suffix, bool create);

// Null on failure. Flushing a file's stream puts its data on the disk.
std::unique_ptr<BufStream> strm_OpenFile(const PathRef& path, StreamAccess access);
// Creates or empties the file, for reading and writing.
std::unique_ptr<BufStream> strm_CreateFile(const PathRef& path);

std::optional<Bytes> file_ReadAll(const PathRef& path);
// Writes beside the target, flushes and renames, so that a failure at any point leaves the old file whole. The draft is
// named for its target, "NAME.ruvi-draft" (a name too long for the suffix keeps what fits and a digest of itself); one
// that a save cut short left there goes when the next save of it begins.
bool file_Save(const PathRef& path, const std::function<bool(BufStream&)>& write);
bool file_Save(const PathRef& path, ByteSpan contents);
// The draft's path, for a writer that fills it over time and renames it into place itself.
std::optional<PathRef> file_DraftOf(const PathRef& target);
// The same, for a writer that opens and writes the draft file itself, by its path, and closes it before it answers.
bool file_SaveThrough(const PathRef& path, const std::function<bool(const PathRef& draft)>& write);

// A save of several files that replaces none of them unless it could write them all. While a group is open on this
// thread, each save writes and flushes its draft and leaves it beside its target; commit() then puts every draft in
// its place, in the order they were written, and a group that ends uncommitted removes them. What is to follow a
// save (a member that counts its world as stored) waits for the commit too. A group opened inside another joins it.
class FileSaveGroup {
 public:
  FileSaveGroup();
  ~FileSaveGroup();
  FileSaveGroup(const FileSaveGroup&) = delete;
  FileSaveGroup& operator=(const FileSaveGroup&) = delete;

  // Ends the group. False when a draft could not take its target's place; the drafts not yet in place are removed.
  bool commit();

 private:
  friend bool file_SaveThrough(const PathRef&, const std::function<bool(const PathRef&)>&);
  friend void file_WhenSaved(std::function<void()>);
  struct Draft {
    PathRef draft, target;
  };
  FileSaveGroup* outer_;
  std::vector<Draft> drafts_;
  std::vector<std::function<void()>> whenSaved_;
};

// Runs `then` once the files saved so far are in place: at once, or at the open group's commit.
void file_WhenSaved(std::function<void()> then);

}  // namespace ruvi
