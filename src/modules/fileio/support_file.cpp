/*
 * Keeps one path as text and asks the system about it afresh at every query, so nothing learnt
 * about the file is held between calls. SetPathFromString sets the path that the rest work on;
 * until then it is empty, which the queries answer with false or an error. A stream gets its own
 * copy of the path, so a later change of path does not move it.
 */
#include "modules/fileio/support_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <vector>

#include "modules/fileio/support_stream.h"
#include "platform/files/files.h"
#include "platform/files/path_ref.h"

namespace ruvi {
namespace {

constexpr size_t kComparedPiece = 64 * 1024;

}  // namespace

// A relative path starts in the default folder, the movie's, as every file of the player does; so a file that a
// script creates is the one that it then opens.
ZunResult FileSupportFile::SetPathFromString(std::string_view text) {
  path_ = text;
  if (!text.empty() && !text.starts_with('/')) {
    const std::string absolute = path_ToNative(path_FromText(text));
    // An empty answer leaves the text as given rather than wiping the path.
    if (!absolute.empty()) path_ = absolute;
  }
  return kOk;
}

Ref<IZunPathName> FileSupportFile::GetPath() {
  const Ref<IZunPathName> path = newPathName();
  if (!path_.empty()) path->SetFromString(path_, PathStyle::Slash);
  return path;
}

ZunResult FileSupportFile::NewStream(int64_t, Ref<IZunStream2>& stream) {
  // Nothing is opened here: a missing file shows itself at the stream's Open.
  stream = makeRef<FileSupportStream>(path_);
  return kOk;
}

ZunResult FileSupportFile::GetSize(int64_t& size) {
  struct stat status {};
  if (path_.empty() || ::stat(path_.c_str(), &status) != 0) return kErrFileNotFound;
  size = status.st_size;
  return kOk;
}

bool FileSupportFile::Exists() {
  struct stat status {};
  return !path_.empty() && ::stat(path_.c_str(), &status) == 0;
}

bool FileSupportFile::IsFolder() {
  struct stat status {};
  return !path_.empty() && ::stat(path_.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool FileSupportFile::IsReadable() {
  struct stat status {};
  // Only a regular file counts, so a folder is not readable even where access would allow it.
  return !path_.empty() && ::stat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path_.c_str(), R_OK) == 0;
}

bool FileSupportFile::IsWritable() { return !path_.empty() && ::access(path_.c_str(), W_OK) == 0; }

ZunResult FileSupportFile::Create() {
  if (path_.empty()) return kErrBadParam;
  // O_EXCL makes the check and the creation one step, so a file that is there already is never
  // emptied and gives EEXIST.
  const int handle = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (handle < 0) return errno == EEXIST ? kErrFileExists : kErrInternal;
  ::close(handle);
  return kOk;
}

ZunResult FileSupportFile::Delete() { return !path_.empty() && ::remove(path_.c_str()) == 0 ? kOk : kErrFileNotFound; }

ZunResult FileSupportFile::CreateFolder() {
  if (path_.empty()) return kErrEmptyPath;
  return file_CreateFolders(path_FromText(path_)) ? kOk : kErrInternal;
}

ZunResult FileSupportFile::GetLeafName(std::string& leaf) {
  if (path_.empty()) return kErrEmptyPath;
  const size_t slash = path_.find_last_of('/');
  if (slash == std::string::npos) return kErrNoLeafName;
  // For /a/b.txt the last slash is at 2 and the leaf is b.txt; a path ending in a slash gives an
  // empty leaf.
  leaf = path_.substr(slash + 1);
  return kOk;
}

// Compared a piece at a time, so that large files need not fit in memory.
ZunResult FileSupportFile::SameContents(IZunFile2& other) {
  auto* file = dynamic_cast<FileSupportFile*>(&other);
  if (!file || !IsReadable() || !file->IsReadable()) return kErrFileNotFound;
  std::ifstream a(path_, std::ios::binary), b(file->path_, std::ios::binary);
  std::vector<char> pieceA(kComparedPiece), pieceB(kComparedPiece);
  while (a && b) {
    a.read(pieceA.data(), std::ssize(pieceA));
    b.read(pieceB.data(), std::ssize(pieceB));
    // The counts are compared first, so equal looks only at bytes that both reads filled. A last
    // short piece also sets eof, which ends the loop.
    if (a.gcount() != b.gcount() || !std::equal(pieceA.begin(), pieceA.begin() + a.gcount(), pieceB.begin())) {
      return kErrFileNotFound;
    }
  }
  return a.eof() && b.eof() ? kOk : kErrFileNotFound;
}

}  // namespace ruvi
