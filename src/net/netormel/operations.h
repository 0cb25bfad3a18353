// The network operations that scripts have started, known by their net ids.
#pragma once

#include <deque>
#include <memory>

#include "interfaces/host/movie.h"
#include "interfaces/module/asset.h"
#include "registry/files/file_object.h"

namespace ruvi {

enum class OperationKind : int32_t {
  None = 0,
  Text = 1,
  FailedTextPost = 2,
  Preload = 3,
  Movie = 4,
  Download = 6,
  External = 7,  // another module's transfer
  ByteArray = 9,
  FailedBytePost = 10,
};

enum class OperationState { InProgress, Done, Free };

// A download's file is written a step at a time beside the file that it will replace; a copy that is dropped before
// it has taken that file's place takes its draft with it.
struct DownloadCopy;
struct DownloadCopyEnd {
  void operator()(DownloadCopy* copy) const;
};

struct MovieLoad {
  std::string url;
  std::string label;
  bool begun = false;
  Ref<IZunVtMovie> movie;  // Taken out while the loader runs, since that may run scripts.
  int64_t movieInstance = 0;
  Ref<PendingMovieLoad> pending;
};

struct NetOperation {
  static constexpr int32_t kFullRetention = 6;

  OperationKind kind = OperationKind::None;
  OperationState state = OperationState::Free;
  int64_t netId = 0;  // A freed slot keeps this and its result until it is used again.
  ZunResult result = kOk;
  int32_t retention = kFullRetention;  // Through how many more starts a finished operation is kept.

  Ref<IZunFile2> file;
  Ref<IZunStream2> stream;
  bool local = false;
  std::optional<int64_t>
      closedLength;  // A local file's, taken as its stream closes, after which the stream cannot say.
  std::optional<std::string> received;  // Text or bytes, once they have all arrived.
  std::vector<std::string> arriving;    // The bytes taken so far, in blocks that are never moved as more come.
  size_t taken = 0;
  std::optional<std::string> mimeType;
  std::optional<std::string> modified;
  std::string localName;  // Of a download.
  std::shared_ptr<DownloadCopy> copy;
  MovieLoad load;
  IZunUnknown* sender = nullptr;  // Of an external transfer, until it says that it has ended.
};

// Slots keep their addresses.
class OperationTable {
 public:
  // An operation with a result is done at once.
  NetOperation& net_NewOperation(NetOperation operation);
  void net_FreeOperation(NetOperation& operation);
  // Free slots are found too.
  NetOperation* net_FindOperation(int64_t netId);
  // At the start of each transfer.
  void age();

  int64_t latestId() const { return latestId_; }
  size_t size() const { return slots_.size(); }
  NetOperation& operator[](size_t index) { return slots_[index]; }

 private:
  NetOperation& net_AllocOperationSlot();

  std::deque<NetOperation> slots_;
  std::vector<NetOperation*> free_;
  int64_t latestId_ = 0;
};

// What netError answers: "" while it runs, "OK", or a number.
ScriptValue net_ErrorValue(const NetOperation& operation);

}  // namespace ruvi
