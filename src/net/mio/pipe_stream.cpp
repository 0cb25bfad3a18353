/*
 * Carries bytes from a writer to a reader through a ring in memory or a backing stream, neither
 * side waiting for the other's data. Both ends share one PipeState under its mutex. The writer
 * stores bytes, serves a pending asynchronous read from them and then moves `written`; the reader
 * takes bytes from `position` on and gets an error that tells "not yet" from "past the end". A
 * failure in `status` stops reads and writes alike, and finishing the writer fixes the end.
 */
#include "net/mio/pipe_stream.h"

#include <algorithm>
#include <mutex>

#include "interfaces/module/transfers.h"

namespace ruvi {

// Its methods expect the caller to hold `mutex`. Both ends own it jointly, so either may go first.
struct PipeState {
  // A pending read or a seek can put `position` past `written`. Then 300 - 500 must give 0, not a
  // negative number turned into a huge size.
  size_t available() const { return static_cast<size_t>(std::max<int64_t>(written - position, 0)); }
  ZunResult shortfallAt(int64_t wantedEnd) const {
    // With the end at 1000, a read up to 1200 asks past it. One up to 900, or with the end
    // unknown, may succeed later.
    return end && wantedEnd > *end ? kErrEndOfStream : kErrDataNotAvailable;
  }

  // The ring holds the bytes from `position` to `written`, each at its offset modulo the ring's size.
  template <class Visit>
  void forRingRuns(int64_t offset, size_t length, Visit visit) {
    // In a ring of 8, offset 6 and length 5 give the runs 6 to 7 and 0 to 2, the second with `at`
    // 2. The length must not exceed the ring's size; the second run may be empty.
    const size_t start = static_cast<size_t>(offset) % ring.size();
    const size_t first = std::min(length, ring.size() - start);
    visit(std::span(ring).subspan(start, first), 0);
    visit(std::span(ring).first(length - first), first);
  }

  // Copies bytes that have arrived, from the read position.
  ZunResult fetch(MutableByteSpan out) {
    if (out.empty()) return kOk;
    // Writer and reader share the backing stream's one position, so both set it before use.
    if (backing)
      return failed(backing->SetPos(position)) || failed(backing->Read(out, nullptr)) ? kErrStreamPosition : kOk;
    forRingRuns(position, out.size(), [&](ByteSpan run, size_t at) { std::ranges::copy(run, out.data() + at); });
    return kOk;
  }

  ZunResult store(ByteSpan bytes, size_t& taken) {
    if (backing) {
      const ZunResult moved = backing->SetPos(written);
      return failed(moved) ? moved : backing->Write(bytes, &taken);
    }
    // Bytes that a pending read has claimed and not yet received. They need no room, as
    // `feedPending` copies them straight to the request: in a ring of 100 with `position` 80 and
    // `written` 50, 60 bytes are taken, 30 for the request and 30 for the ring.
    const auto awaited = static_cast<size_t>(std::max<int64_t>(position - written, 0));
    // A count below the size offered tells the writer that the ring is full, which is how a slow
    // reader holds a transfer back.
    taken = std::min(bytes.size(), awaited + ring.size() - available());
    if (taken <= awaited) return kOk;
    forRingRuns(std::max(position, written), taken - awaited, [&](MutableByteSpan run, size_t at) {
      std::ranges::copy(bytes.subspan(awaited + at, run.size()), run.begin());
    });
    return kOk;
  }

  // Gives the pending request its share of the bytes about to be counted as written. Answers it once it is full.
  AsyncReadRequest* feedPending(ByteSpan bytes) {
    if (!pending) return nullptr;
    // The distance from `written` to the next byte wanted. ReadAsync has already copied what was
    // there, so this is 0 unless the read began ahead of the data: a start at 200 with 150 written
    // skips 50.
    const auto skipped = static_cast<size_t>(pendingStart - written + static_cast<int64_t>(pending->done));
    if (skipped >= bytes.size()) return nullptr;
    const ByteSpan share =
        bytes.subspan(skipped, std::min(bytes.size() - skipped, pending->buffer.size() - pending->done));
    std::ranges::copy(share, pending->buffer.data() + pending->done);
    pending->done += share.size();
    if (pending->done < pending->buffer.size()) return nullptr;
    pending->result = kOk;
    return std::exchange(pending, nullptr);
  }

  std::mutex mutex;  // Never held while a completion runs.
  Ref<IZunStream2> backing;
  Bytes ring;
  int64_t position = 0;
  int64_t written = 0;
  // Unset until the writer finishes or SetEnd names it.
  std::optional<int64_t> end;
  ZunResult status = kOk;  // The first failure sticks.
  bool writerOpen = false;
  // Final: a finished writer cannot be opened again.
  bool writerFinished = false;
  // Not owned. The request has to stay alive until its completion is called or the reader's
  // SetStatus drops it unanswered.
  AsyncReadRequest* pending = nullptr;
  int64_t pendingStart = 0;
};

namespace {

constexpr int64_t kDefaultRingSize = 256 * 1024;
constexpr int64_t kLargestRingSize = 64 * 1024 * 1024;

class PipeWriter final : public Component<IZunPipeWriter> {
 public:
  explicit PipeWriter(std::shared_ptr<PipeState> pipe) : pipe_(std::move(pipe)) {}

  ZunResult Open(StreamMode mode, StreamSettings settings) override {
    const std::scoped_lock lock(pipe_->mutex);
    if (pipe_->writerOpen || pipe_->writerFinished) return kErrStreamAlreadyOpen;
    if (mode != StreamMode::Write) return kErrStreamMode;
    if (settings != StreamSettings::Sequential) return kErrStreamSettings;
    pipe_->writerOpen = true;
    return kOk;
  }

  ZunResult Write(ByteSpan bytes, size_t* count) override {
    // The ring may take fewer bytes than offered, so the writer has to be able to see how many.
    if (!count) return kErrBadArgumentValue;
    *count = 0;
    std::unique_lock lock(pipe_->mutex);
    if (!pipe_->writerOpen) return kErrStreamNotOpen;
    if (pipe_->status != kOk) return pipe_->status;
    const ZunResult result = pipe_->store(bytes, *count);
    // Must come before `written` moves, since the request's share is reckoned from the old value.
    AsyncReadRequest* completed = pipe_->feedPending(bytes.first(*count));
    pipe_->written += static_cast<int64_t>(*count);
    // The completion may use the pipe again, and one thread cannot lock this mutex twice.
    lock.unlock();
    if (completed) completed->completion(*completed);
    return result;
  }

  ZunResult Flush() override {
    const std::scoped_lock lock(pipe_->mutex);
    if (!pipe_->writerOpen) return kErrStreamNotOpen;
    return pipe_->backing ? pipe_->backing->Flush() : kOk;
  }

  ZunResult GetPos(int64_t& position) override {
    const std::scoped_lock lock(pipe_->mutex);
    position = pipe_->written;
    return pipe_->writerOpen ? pipe_->status : kErrStreamNotOpen;
  }

  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override {
    mode = StreamMode::Write;
    settings = StreamSettings::Sequential;
    return kOk;
  }

  ZunResult Close() override { return mio_PipeFinish(kOk); }
  ZunResult SetStatus(ZunResult result) override { return mio_PipeFinish(result); }
  ZunResult GetEnd(int64_t& end) override { return GetPos(end); }
  ZunResult GetCurrentLength(int64_t& length) override { return GetPos(length); }
  ZunResult Read(MutableByteSpan, size_t*) override { return kErrStreamMode; }
  ZunResult ReadAhead(MutableByteSpan, size_t*) override { return kErrStreamMode; }
  ZunResult SetPos(int64_t) override { return kErrStreamSettings; }
  ZunResult Seek(int64_t, SeekOrigin) override { return kErrStreamSettings; }

 private:
  ZunResult mio_PipeFinish(ZunResult result) {
    std::unique_lock lock(pipe_->mutex);
    if (pipe_->status == kOk) pipe_->status = result;
    pipe_->writerFinished = true;
    pipe_->writerOpen = false;
    // Replaces an end that SetEnd gave earlier: what was written is what counts.
    pipe_->end = pipe_->written;
    AsyncReadRequest* request = std::exchange(pipe_->pending, nullptr);
    if (!request) return kOk;
    // With a good status, a request that has 30 of its 50 bytes ends as kOk with `done` at 30, and
    // one that has none gets kErrEndOfStream. A failure goes before both.
    request->result = pipe_->status != kOk || request->done > 0 ? pipe_->status : kErrEndOfStream;
    lock.unlock();
    request->completion(*request);
    return kOk;
  }

  std::shared_ptr<PipeState> pipe_;
};

}  // namespace

ZunResult mio_CreatePipe(Ref<IZunStream2> backing, int64_t ringSize, Pipe& pipe) {
  const auto state = std::make_shared<PipeState>();
  if (!backing) {
    // Too large a ring is refused rather than cut down, while zero or a negative size means the
    // default.
    if (ringSize > kLargestRingSize) return kErrOutOfMemory;
    state->ring.resize(static_cast<size_t>(ringSize > 0 ? ringSize : kDefaultRingSize));
  } else if (const ZunResult result = backing->Open(StreamMode::ReadWrite, StreamSettings::Random); failed(result)) {
    return result;
  }
  state->backing = std::move(backing);
  pipe = {makeRef<PipeStreamObject>(state), makeRef<PipeWriter>(state)};
  return kOk;
}

ZunResult PipeStreamObject::Open(StreamMode mode, StreamSettings settings) {
  const std::scoped_lock lock(pipe_->mutex);
  if (open_) return kErrStreamAlreadyOpen;
  if (mode != StreamMode::Read) return kErrStreamMode;
  // A ring overwrites bytes once they are read, so it cannot go back to them. Over a backing
  // stream, Random has to wait until the writer has finished.
  if (settings != StreamSettings::Sequential && !pipe_->backing) return kErrStreamSettings;
  if (settings == StreamSettings::Random && !pipe_->writerFinished) return kErrStreamSettings;
  open_ = true;
  settings_ = settings;
  return kOk;
}

ZunResult PipeStreamObject::SetStatus(ZunResult result) {
  const std::scoped_lock lock(pipe_->mutex);
  open_ = false;
  pipe_->position = 0;
  pipe_->pending = nullptr;
  // Without a reader nothing empties a ring, so even a close with kOk stops the writer. A pipe
  // with a backing stream goes on filling it.
  if (pipe_->status == kOk) pipe_->status = result == kOk && !pipe_->backing ? kErrTransferIncomplete : result;
  return kOk;
}

ZunResult PipeStreamObject::mio_PipeFail(ZunResult result) {
  const std::scoped_lock lock(pipe_->mutex);
  const ZunResult closed = pipe_->backing ? pipe_->backing->Close() : kOk;
  // The status is a failure after this even when `result` is kOk, so that a late write is refused
  // before it reaches the closed backing stream. The answer tells only how the closing went.
  if (pipe_->status == kOk) pipe_->status = result != kOk ? result : closed != kOk ? closed : kErrTransferIncomplete;
  return closed;
}

ZunResult PipeStreamObject::mio_PipeRead(MutableByteSpan buffer, size_t* count, bool peek) {
  if (count) *count = 0;
  const std::scoped_lock lock(pipe_->mutex);
  if (!open_) return kErrStreamNotOpen;
  if (pipe_->pending) return kErrReadPending;
  if (pipe_->status != kOk) return pipe_->status;

  const MutableByteSpan arrived = buffer.first(std::min(buffer.size(), pipe_->available()));
  const ZunResult result =
      arrived.size() == buffer.size() ? kOk : pipe_->shortfallAt(pipe_->position + std::ssize(buffer));
  // Without a count a partial read could not be reported, so nothing is copied or consumed. With
  // one, 300 bytes of a wanted 500 are given together with the error.
  if (result != kOk && !count) return result;
  if (const ZunResult fetched = pipe_->fetch(arrived); failed(fetched)) return fetched;
  if (count) *count = arrived.size();
  if (!peek) pipe_->position += std::ssize(arrived);
  return result;
}

ZunResult PipeStreamObject::ReadAsync(AsyncReadRequest& request) {
  std::unique_lock lock(pipe_->mutex);
  if (!open_) return kErrStreamNotOpen;
  if (pipe_->pending) return kErrReadPending;
  const MutableByteSpan arrived = request.buffer.first(std::min(request.buffer.size(), pipe_->available()));
  request.done = 0;
  request.result = pipe_->status != kOk ? pipe_->status : pipe_->fetch(arrived);
  // A failure found here is answered directly, and the completion is not called.
  if (request.result != kOk) return request.result;
  request.done = arrived.size();

  if (request.completion && request.done < request.buffer.size() && !pipe_->writerFinished) {
    request.result = kErrReadPending;
    pipe_->pending = &request;
    pipe_->pendingStart = pipe_->position;
    // Claims the whole buffer at once, which is how `store` knows the bytes that bypass the ring.
    // At position 100, with 20 bytes there and a buffer of 50, `done` is 20 and the position
    // becomes 150.
    pipe_->position += std::ssize(request.buffer);
    return kOk;
  }
  pipe_->position += std::ssize(arrived);
  // Asks about one more byte: at the very end that gives kErrEndOfStream, before it
  // kErrDataNotAvailable. A partial read counts as kOk.
  if (arrived.empty() && !request.buffer.empty()) request.result = pipe_->shortfallAt(pipe_->position + 1);
  // Copied first, since the completion may reuse or free the request.
  const ZunResult result = request.result;
  lock.unlock();
  if (request.completion) request.completion(request);
  return result;
}

ZunResult PipeStreamObject::Seek(int64_t offset, SeekOrigin origin) {
  const std::scoped_lock lock(pipe_->mutex);
  if (!open_) return kErrStreamNotOpen;
  if (origin == SeekOrigin::End && !pipe_->end) return pipe_->status != kOk ? pipe_->status : kErrDataNotAvailable;
  const int64_t base = origin == SeekOrigin::Start ? 0 : origin == SeekOrigin::Current ? pipe_->position : *pipe_->end;
  int64_t target = 0;
  // Half the range leaves room for adding a buffer's length to the position later without
  // overflow.
  if (__builtin_add_overflow(base, offset, &target) || target < 0 || target > INT64_MAX / 2) return kErrStreamPosition;
  // A seek to the present position passes, and network streams depend on that, because they set
  // their position before they read.
  if (settings_ == StreamSettings::Sequential && target != pipe_->position) return kErrStreamSettings;
  // The end itself is a valid target. While the end is unknown a target ahead of the data is
  // accepted too, and reads there answer kErrDataNotAvailable.
  if (pipe_->end && target > *pipe_->end) return kErrEndOfStream;
  pipe_->position = target;
  return kOk;
}

ZunResult PipeStreamObject::GetPos(int64_t& position) {
  const std::scoped_lock lock(pipe_->mutex);
  position = pipe_->position;
  return open_ ? pipe_->status : kErrStreamNotOpen;
}

ZunResult PipeStreamObject::GetEnd(int64_t& end) {
  const std::scoped_lock lock(pipe_->mutex);
  if (pipe_->status != kOk) return pipe_->status;
  if (!pipe_->end) return kErrDataNotAvailable;
  end = *pipe_->end;
  return kOk;
}

void PipeStreamObject::SetEnd(int64_t end) {
  const std::scoped_lock lock(pipe_->mutex);
  // Lets reads past this point answer kErrEndOfStream before the writer has finished.
  pipe_->end = end;
}

ZunResult PipeStreamObject::GetCurrentLength(int64_t& length) {
  const std::scoped_lock lock(pipe_->mutex);
  // Filled in even after a failure. A download's `takeEnd` relies on the status beside it to
  // notice a pipe that has failed.
  length = pipe_->written;
  return pipe_->status;
}

ZunResult PipeStreamObject::GetModeAndSettings(StreamMode& mode, StreamSettings& settings) {
  mode = StreamMode::Read;
  settings = settings_;
  return kOk;
}

}  // namespace ruvi
