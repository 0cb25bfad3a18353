#include "net/netormel/transfer_progress.h"

#include <filesystem>

#include "net/inet/url.h"
#include "net/mio/stream_attributes.h"
#include "net/netormel/net_text.h"
#include "platform/base/error_word.h"
#include "platform/base/four_cc.h"
#include "platform/files/files.h"

namespace ruvi {
namespace {

constexpr ZunResult kErrNoFileName = static_cast<ZunResult>(-50);
constexpr int64_t kCopyBlockSize = 307'200;

ZunResult accumulate(NetOperation& operation) try {
  int64_t arrived = 0;
  const ZunResult result = operation.stream->GetCurrentLength(arrived);
  if (failed(result)) return result == kErrDataNotAvailable ? kOk : result;
  if (static_cast<size_t>(arrived) > MemHandle::kMaxSize) return kErrOutOfMemory;
  std::string& received = operation.received ? *operation.received : operation.received.emplace();
  const size_t had = received.size();
  if (static_cast<size_t>(arrived) <= had) return kOk;
  received.resize(static_cast<size_t>(arrived));
  return operation.stream->Read({reinterpret_cast<uint8_t*>(&received[had]), received.size() - had}, nullptr);
} catch (const std::bad_alloc&) {
  return kErrOutOfMemory;
}

ZunResult copyStream(IZunStream2& from, BufStream& to) {
  int64_t left = 0;
  ZunResult result = from.SetPos(0);
  if (result == kOk) result = from.GetEnd(left);
  for (Bytes block; result == kOk && left > 0; left -= std::ssize(block)) {
    block.resize(static_cast<size_t>(std::min(left, kCopyBlockSize)));
    result = from.Read(block, nullptr);
    if (result == kOk && !to.write(block)) result = kErrStreamFull;
  }
  return result;
}

ZunResult checkDestination(const PathRef& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path_ToNative(path), error);
  if (path.isUrl() || !file_IsFolder(path_GetFolder(path))) return kErrFileNotFound;
  if (!exists(status)) return kOk;
  if (!is_regular_file(status)) return kErrFileNotFound;
  return file_IsLocked(path) ? kErrStreamMode : kOk;
}

// A failure leaves an older file of that name whole.
ZunResult net_CopyDownload(NetOperation& operation) {
  if (operation.localName.empty()) return kErrNoFileName;
  const PathRef path = path_MakeAbsolute(path_FromText(operation.localName));
  ZunResult result = checkDestination(path);
  if (failed(result)) return result;
  const bool saved =
      file_Save(path, [&](BufStream& out) { return (result = copyStream(*operation.stream, out)) == kOk; });
  if (saved) return kOk;
  err_Take();  // The script hears of it through netError.
  return failed(result) ? result : kErrStreamFull;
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
    if (const ZunResult read = accumulate(operation); read != kOk) end = read;
  }
  if (!end) return false;

  operation.result = *end;
  net_ReadMimeAndDate(operation);
  if (operation.result != kOk) {
    operation.received.reset();
  } else if (operation.kind == OperationKind::Text) {
    operation.received = receivedText(operation.received.value_or(""));
  } else if (operation.kind == OperationKind::Download) {
    operation.result = net_CopyDownload(operation);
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
