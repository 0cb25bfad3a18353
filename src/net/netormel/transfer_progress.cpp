#include "net/netormel/transfer_progress.h"

#include <filesystem>
#include <numeric>

#include "net/inet/url.h"
#include "net/mio/stream_attributes.h"
#include "net/netormel/net_text.h"
#include "platform/base/error_word.h"
#include "platform/base/four_cc.h"
#include "platform/files/files.h"
#include "platform/system/heap.h"

namespace ruvi {
namespace {

constexpr ZunResult kErrNoFileName = static_cast<ZunResult>(-50);
constexpr int64_t kCopyBlockSize = 307'200;
constexpr int64_t kMostCopiedAtOnce = 4 << 20;

}  // namespace

struct DownloadCopy {
  PathRef target, draft;
  std::unique_ptr<BufStream> out;
  int64_t size = 0, copied = 0;
  Bytes block;
};

void DownloadCopyEnd::operator()(DownloadCopy* copy) const {
  copy->out = nullptr;
  if (!copy->draft.empty()) file_Delete(copy->draft);
  err_Take();
  delete copy;
}

namespace {

// Bytes that a reply brings are taken a step at a time, so that a fast server leaves the frames their time; a step is
// what a file read gives in about a millisecond. They go into blocks, the first as large as the length that the server
// promised, so that a long reply is never copied as it grows.
constexpr size_t kMostTakenAtOnce = 4 << 20;

// Answers in `whole` whether every byte that has arrived has been taken.
ZunResult accumulate(NetOperation& operation, bool& whole) try {
  whole = false;
  int64_t arrived = 0;
  const ZunResult result = operation.stream->GetCurrentLength(arrived);
  if (failed(result)) return result == kErrDataNotAvailable ? kOk : result;
  if (static_cast<size_t>(arrived) > MemHandle::kMaxSize) return kErrOutOfMemory;
  const size_t left = static_cast<size_t>(arrived) - std::min(operation.taken, static_cast<size_t>(arrived));
  whole = left == 0;
  if (whole) return kOk;
  std::vector<std::string>& blocks = operation.arriving;
  if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
    // Past the heap's largest block, so that the blocks go back to the system once the reply is whole.
    size_t room = kLargestHeapBlock + 1;
    if (int64_t promised = 0; blocks.empty() && succeeded(operation.stream->GetEnd(promised)) && promised >= arrived &&
                              static_cast<size_t>(promised) <= MemHandle::kMaxSize) {
      room = std::max(room, static_cast<size_t>(promised));
    }
    blocks.emplace_back().reserve(room);
  }
  std::string& block = blocks.back();
  const size_t step = std::min({left, kMostTakenAtOnce, block.capacity() - block.size()});
  const size_t had = block.size();
  block.resize(had + step);
  operation.taken += step;
  whole = step == left;
  return operation.stream->Read({reinterpret_cast<uint8_t*>(&block[had]), step}, nullptr);
} catch (const std::bad_alloc&) {
  return kErrOutOfMemory;
}

// The blocks as one, in the first block's memory when it holds them all.
std::string joinedBlocks(std::vector<std::string> blocks) {
  if (blocks.empty()) return {};
  std::string joined = std::move(blocks.front());
  if (blocks.size() == 1) return joined;
  joined.reserve(std::accumulate(blocks.begin(), blocks.end(), size_t{0},
                                 [](size_t total, const std::string& block) { return total + block.size(); }));
  for (size_t index = 1; index < blocks.size(); ++index) {
    joined += blocks[index];
    std::string().swap(blocks[index]);
  }
  return joined;
}

// The reply as one text in `whole`. A reply of more than one block is read again from its transfer's stream, once
// the blocks are let go, where the stream goes back to its start: joining the blocks would hold the reply twice, which
// for a reply whose server gave no length is a third copy beside the script's.
ZunResult takeWholeReply(NetOperation& operation, std::string& whole) try {
  std::vector<std::string> blocks = std::move(operation.arriving);
  if (blocks.size() <= 1 || !operation.stream || failed(operation.stream->SetPos(0))) {
    whole = joinedBlocks(std::move(blocks));
    return kOk;
  }
  std::vector<std::string>().swap(blocks);
  whole.resize(operation.taken);
  return operation.stream->Read({reinterpret_cast<uint8_t*>(whole.data()), whole.size()}, nullptr);
} catch (const std::bad_alloc&) {
  return kErrOutOfMemory;
}

ZunResult checkDestination(const PathRef& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path_ToNative(path), error);
  if (path.isUrl() || !file_IsFolder(path_GetFolder(path))) return kErrFileNotFound;
  if (!exists(status)) return kOk;
  if (!is_regular_file(status)) return kErrFileNotFound;
  return file_IsLocked(path) ? kErrStreamMode : kOk;
}

// A failure leaves an older file of that name whole. Nothing while the copy goes on: each poll copies what a file
// read gives in a few milliseconds, so that a large download leaves the frames their time as it did while it arrived.
std::optional<ZunResult> net_CopyDownload(NetOperation& operation) {
  if (!operation.copy) {
    if (operation.localName.empty()) return kErrNoFileName;
    PathRef target = path_MakeAbsolute(path_FromText(operation.localName));
    if (const ZunResult result = checkDestination(target); failed(result)) return result;
    std::optional<PathRef> draft = file_DraftOf(target);
    int64_t size = 0;
    if (const ZunResult result = operation.stream->GetEnd(size); failed(result)) return result;
    std::unique_ptr<BufStream> out = draft ? strm_CreateFile(*draft) : nullptr;
    if (!out) {
      err_Take();  // The script hears of it through netError.
      return kErrStreamFull;
    }
    // The file that the download replaces keeps who may read and write it.
    std::error_code error;
    if (const auto old = std::filesystem::status(path_ToNative(target), error); exists(old)) {
      std::filesystem::permissions(path_ToNative(*draft), old.permissions(), error);
    }
    operation.copy = std::shared_ptr<DownloadCopy>(
        new DownloadCopy{std::move(target), std::move(*draft), std::move(out), size}, DownloadCopyEnd());
  }
  DownloadCopy& copy = *operation.copy;
  ZunResult result = operation.stream->SetPos(copy.copied);
  for (int64_t step = 0; result == kOk && copy.copied < copy.size && step < kMostCopiedAtOnce;) {
    copy.block.resize(static_cast<size_t>(std::min(copy.size - copy.copied, kCopyBlockSize)));
    result = operation.stream->Read(copy.block, nullptr);
    if (result == kOk && !copy.out->write(copy.block)) result = kErrStreamFull;
    copy.copied += std::ssize(copy.block);
    step += std::ssize(copy.block);
  }
  // Each step is put on the disk as it goes, so that the last step does not wait for all of it.
  if (result == kOk && !copy.out->flush()) result = kErrStreamFull;
  if (result == kOk && copy.copied < copy.size) return std::nullopt;
  if (result == kOk && !file_Rename(copy.draft, copy.target)) result = kErrStreamFull;
  if (result == kOk) copy.draft = {};
  err_Take();
  operation.copy = nullptr;
  return result;
}

}  // namespace

std::optional<ZunResult> net_CheckFinished(NetOperation& operation) {
  if (operation.result != kOk && operation.result != kErrDataNotAvailable) return operation.result;
  if (!operation.stream) return kErrNoTransferStream;
  int64_t end = 0;
  int64_t arrived = 0;
  ZunResult result = operation.stream->GetEnd(end);
  if (result == kOk) result = operation.stream->GetCurrentLength(arrived);
  if (result == kErrDataNotAvailable || (result == kOk && arrived < end)) return std::nullopt;
  if (result != kOk || operation.local) return result;

  // A download has ended when it has been committed, which gives its file a name.
  Ref<IZunMIOProperties> attributes;
  std::string file;
  result = operation.stream->GetProperties(attributes);
  if (result == kOk) result = attributes->Get(key::kMioNetStreamCacheFile, file);
  return result == kErrKeyNotFound ? std::nullopt : std::optional(result);
}

bool advanceTransfer(NetOperation& operation) {
  std::optional<ZunResult> end = net_CheckFinished(operation);
  const bool keepsData = operation.kind == OperationKind::Text || operation.kind == OperationKind::ByteArray;
  if (keepsData && end.value_or(kOk) == kOk) {
    bool whole = false;
    if (const ZunResult read = accumulate(operation, whole); read != kOk) {
      end = read;
    } else if (!whole) {
      end.reset();
    }
  }
  if (!end) return false;
  std::optional<ZunResult> copied;
  if (operation.kind == OperationKind::Download && *end == kOk && !(copied = net_CopyDownload(operation))) return false;
  operation.copy = nullptr;

  operation.result = *end;
  if (keepsData && operation.result == kOk) {
    std::string whole;
    operation.result = takeWholeReply(operation, whole);
    operation.received = std::move(whole);
  }
  operation.arriving.clear();
  net_ReadMimeAndDate(operation);
  if (operation.result != kOk) {
    operation.received.reset();
  } else if (operation.kind == OperationKind::Text) {
    operation.received = receivedText(std::move(operation.received).value_or(""));
  } else if (copied) {
    operation.result = *copied;
  }
  return true;
}

void net_ReadMimeAndDate(NetOperation& operation) {
  Ref<IZunMIOProperties> attributes;
  if (operation.result != kOk || !operation.stream || failed(operation.stream->GetProperties(attributes))) return;
  std::string text;
  if (succeeded(attributes->Get(key::kMioFileType, text))) {
    operation.mimeType = text;
  } else if (int64_t code = 0; succeeded(attributes->Get(key::kMioFileType, code))) {
    operation.mimeType = fourCCText(static_cast<FourCC>(code)).c_str();
  }
  if (DictDate date; succeeded(attributes->Get(key::kMioFileModifyDate, date))) {
    operation.modified = hnet_FormatHttpDate(date.seconds);
  } else if (succeeded(attributes->Get(key::kLastModified, text))) {
    operation.modified = text;
  }
}

}  // namespace ruvi
