#include "3d/script/tasks/load_stream_task.h"

#include <algorithm>
#include <array>

#include "3d/scene/core/services.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/worldfile/manager/load_manager.h"

namespace ruvi {
namespace {

constexpr uint32_t kMediaTag = 0x3344454D;  // "3DEM"
constexpr uint64_t kMediaHeader = 16;
// Fewer bytes than this hold no world file; its header declares the file's length here, 32 bits little-endian.
constexpr uint32_t kShortestWorldFile = 16;
constexpr size_t kDeclaredLengthAt = 12;
// The first piece that the buffer grows by.
constexpr uint32_t kFirstPiece = 64 * 1024;

uint32_t littleEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

uint32_t bigEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// A read of exactly `count` bytes, or the stream's status; a short read at the end is the end of the stream.
ZunResult readExactly(IZunStream& stream, uint8_t* into, size_t count, size_t* got) {
  size_t read = 0;
  ZunResult status = stream.Read(MutableByteSpan(into, count), &read);
  if (got) *got = read;
  if (!failed(status) && read < count) status = kErrEndOfStream;
  return status;
}

}  // namespace

// The player's stream codes in the engine's terms.
QLXRESULT qlxStreamResult(ZunResult status) {
  if (!failed(status)) return qlx::kOk;
  switch (static_cast<uint32_t>(status)) {
    case 0x80004001: return qlx::kNotSupported;
    case 0x80040002: return qlx::kOutOfMemory;
    case 0x80040006: return qlx::kBadFileData;
    case 0x80040014:
    case 0x80040052: return qlx::kFailed;
    case 0x80040054: return qlx::kEndOfFileData;
    case 0x80040057: return qlx::kStreamDataMissing;
    case 0x800412e0: return qlx::kBytesNotYetAvailable;
    case 0x80046000: return qlx::kNotSupported;
    case 0x80046001: return qlx::kWrongState;
    case 0x80046002: return qlx::kNotInitialised;
    case 0x80046003: return qlx::kStreamFailed;
    case 0x80046004: return qlx::kOutOfRange;
    case 0x80046005: return qlx::kFailed;
    default:
      if (status == static_cast<ZunResult>(qlx::kBadGeometry)) return qlx::kBadGeometry;
      return status == static_cast<ZunResult>(qlx::kBadFileData) ? qlx::kBadFileData : qlx::kStreamFailed;
  }
}

CQLXLoadStreamTask::~CQLXLoadStreamTask() { closeStream(); }

QLXRESULT CQLXLoadStreamTask::SetCoreServices(QLXCoreServices* services) {
  if (!services) return qlx::kNullPointer;
  if (services_) return qlx::kWrongState;
  services_ = Ref<QLXCoreServices>(services);
  return qlx::kOk;
}

QLXRESULT CQLXLoadStreamTask::SetBuffer(CQLXDataBlock* block) {
  buffer_ = Ref<CQLXDataBlock>(block);
  return qlx::kOk;
}

QLXRESULT CQLXLoadStreamTask::GetBuffer(Ref<CQLXDataBlock>* out) const {
  if (!out) return qlx::kNullPointer;
  *out = buffer_;
  return qlx::kOk;
}

QLXRESULT CQLXLoadStreamTask::SetStream(IZunStream* stream) {
  if (!services_) return qlx::kNotInitialised;
  Ref<QLXScheduler> scheduler;
  if (const QLXRESULT result = services_->GetScheduler(&scheduler); qlxFailed(result)) return result;
  if (!stream) closeStream();
  return Process(stream, scheduler.get());
}

QLXRESULT CQLXLoadStreamTask::Execute(QLXTaskData*, QLXUnknown*, uint64_t userValue, QLXScheduler* scheduler) {
  // The timer's user value is 0: the task reads on from the stream it was given.
  (void)userValue;
  return Process(nullptr, scheduler);
}

void CQLXLoadStreamTask::closeStream() {
  if (!stream_) return;
  (void)stream_->Close();
  stream_.reset();
}

QLXRESULT CQLXLoadStreamTask::submit(QLXScheduler* scheduler, uint32_t code, uint32_t valueA, uint32_t valueB) {
  Ref<QLXNotificationManager> notices;
  if (!scheduler) return qlx::kNotInitialised;
  if (const QLXRESULT result = scheduler->GetNotificationManager(&notices); qlxFailed(result)) return result;
  LoadStatusRecord record;
  record.kind = taskkind::kNotification;
  record.type = kQlxLoadStatusNotice;
  record.size = sizeof(LoadStatusRecord);
  record.code = code;
  record.valueA = valueA;
  record.valueB = valueB;
  return notices->SubmitNotification(&record);
}

// Finds where the world file lies in the stream. Answers a failed submission or sizing; `status` is the stream's.
QLXRESULT CQLXLoadStreamTask::readHeader(QLXScheduler* scheduler, ZunResult* status) {
  if (const QLXRESULT posted = submit(scheduler, loadstatus::kState, loadstatus::kReadingStarted, 0);
      qlxFailed(posted)) {
    return posted;
  }
  int64_t position = 0;
  if (*status = stream_->GetPos(position); failed(*status)) return qlx::kOk;
  // A header that has not all arrived is taken whole at a later step: the bytes read of it go back.
  const auto later = [&] {
    if (*status == kErrDataNotAvailable) (void)stream_->SetPos(position);
    return qlx::kOk;
  };
  std::array<uint8_t, kMediaHeader> header{};
  size_t got = 0;
  if (*status = readExactly(*stream_, header.data(), 4, &got); failed(*status)) {
    if (*status == kErrEndOfStream) *status = static_cast<ZunResult>(qlx::kBadFileData);
    return later();
  }
  // A stream still arriving may not know its end yet; the world file's own header then says how long it is.
  int64_t end = 0;
  const ZunResult ended = stream_->GetEnd(end);
  if (failed(ended) && ended != kErrDataNotAvailable) return *status = ended, later();
  const bool endKnown = !failed(ended);
  if (bigEndian(header.data()) == kMediaTag) {
    // A stream that ends within the media header holds no world file, as one that ends within the tag.
    if (*status = readExactly(*stream_, header.data() + 4, 12, nullptr); failed(*status)) {
      if (*status == kErrEndOfStream) *status = static_cast<ZunResult>(qlx::kBadFileData);
      return later();
    }
    const uint64_t announced = bigEndian(header.data() + 12);
    // The world file must lie within the stream: one that runs past its end is cut short.
    if (endKnown && kMediaHeader + announced > static_cast<uint64_t>(std::max<int64_t>(end, 0))) {
      *status = static_cast<ZunResult>(qlx::kBadFileData);
      return qlx::kOk;
    }
    start_ = kMediaHeader;
    total_ = kMediaHeader + announced;
  } else if (endKnown) {
    start_ = static_cast<uint64_t>(position);
    if (*status = stream_->SetPos(position); failed(*status)) return qlx::kOk;
    total_ = static_cast<uint64_t>(std::max<int64_t>(end, position));
  } else {
    if (*status = readExactly(*stream_, header.data() + 4, 12, nullptr); failed(*status)) return later();
    start_ = static_cast<uint64_t>(position);
    if (*status = stream_->SetPos(position); failed(*status)) return qlx::kOk;
    total_ = start_ + littleEndian(header.data() + kDeclaredLengthAt);
  }
  if (total_ - start_ > UINT32_MAX) {
    *status = kErrOutOfMemory;
    return qlx::kOk;
  }
  length_ = static_cast<uint32_t>(total_ - start_);
  if (!buffer_) return qlx::kNullPointer;
  if (const QLXRESULT posted = submit(scheduler, loadstatus::kExpected, 0, length_); qlxFailed(posted)) return posted;
  // Too short even for its header, the world file is cut short.
  if (length_ < kShortestWorldFile) *status = static_cast<ZunResult>(qlx::kBadFileData);
  return qlx::kOk;
}

// The buffer grows with what arrives, by pieces that double, never at once by what a header announces: a length
// that damage made huge costs only the bytes that the stream really brings.
ZunResult CQLXLoadStreamTask::readData() {
  ZunResult status = kOk;
  while (bytesRead_ < length_ && status == kOk) {
    const uint32_t want = std::min(length_ - bytesRead_, std::max(kFirstPiece, bytesRead_));
    if (qlxFailed(buffer_->SetSize(bytesRead_ + want))) return kErrOutOfMemory;
    size_t got = 0;
    status = stream_->Read(MutableByteSpan(buffer_->data() + bytesRead_, want), &got);
    bytesRead_ += static_cast<uint32_t>(std::min<size_t>(got, want));
    if (qlxFailed(buffer_->SetSize(bytesRead_))) return kErrOutOfMemory;
    if (got < want) break;
  }
  return status;
}

QLXRESULT CQLXLoadStreamTask::Process(IZunStream* stream, QLXScheduler* scheduler) {
  ZunResult status = kOk;
  QLXRESULT engineFailure = qlx::kOk;
  bool failedRead = false;
  if (stream && stream != stream_.get()) {
    closeStream();
    if (status = stream->Open(StreamMode::Read, StreamSettings::ReadAhead); failed(status)) {
      failedRead = true;
    } else {
      stream_ = Ref<IZunStream>(stream);
      finished_ = false;
    }
  } else if (!stream_) {
    // The stream has ended: the timer that read it is no longer needed.
    if (scheduler && userData_ != 0) {
      const Ref<CQLXLoadStreamTask> keep(this);
      scheduler->Unregister(userData_);
      userData_ = 0;
    }
    return qlxStreamResult(kErrEndOfStream);
  }
  if (!failedRead && total_ == 0) {
    engineFailure = readHeader(scheduler, &status);
    if (qlxFailed(engineFailure)) failedRead = true;
    if (status == kErrDataNotAvailable) return qlxStreamResult(status);
    if (failed(status)) failedRead = true;
  }
  if (!failedRead) {
    status = readData();
    // Only "no data yet" waits for the next step, and the end is the end; any other failure ends the load.
    if (failed(status) && status != kErrDataNotAvailable && status != kErrEndOfStream) {
      failedRead = true;
    } else if (const QLXRESULT posted = submit(scheduler, loadstatus::kReceived, 0, bytesRead_); qlxFailed(posted)) {
      return posted;
    }
  }
  // A stream that ends before the length its world file declared has ended all the same: the load then finds the
  // file cut short.
  if (!failedRead && status == kOk && start_ + bytesRead_ < total_) {
    int64_t end = 0;
    if (!failed(stream_->GetEnd(end)) && start_ + bytesRead_ >= static_cast<uint64_t>(std::max<int64_t>(end, 0))) {
      status = kErrEndOfStream;
    }
  }
  if (!failedRead && (status == kErrEndOfStream || start_ + bytesRead_ >= total_)) {
    const ZunResult closed = stream_->Close();
    stream_.reset();
    total_ = 0;
    finished_ = true;
    status = failed(closed) ? closed : kErrEndOfStream;
  }
  if (failedRead) {
    readFailed_ = true;
    readFailure_ = failed(status) ? status : static_cast<ZunResult>(engineFailure);
    closeStream();
    total_ = start_ = 0;
    const QLXRESULT posted =
        submit(scheduler, loadstatus::kState, static_cast<uint32_t>(loadstatus::kReadingFailed), 0);
    if (qlxFailed(engineFailure)) return engineFailure;
    if (qlxFailed(posted)) return posted;
  }
  return qlxStreamResult(status);
}

}  // namespace ruvi
