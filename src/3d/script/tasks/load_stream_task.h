// Copies a media stream of the player into a data block, a step at a time, as a timer of the world's scheduler, so
// that the load manager reads world-file blocks out of the growing block while the file is still arriving. A stream
// that starts with the member's media tag gives the world file that its header announces; any other stream is the
// world file itself from where it stands. Each step posts the load's state and byte counts as load status notices.
#pragma once

#include <cstdint>

#include "3d/base/blocks/data_block.h"
#include "3d/scene/schedule/task.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

class QLXCoreServices;

// The codes of load status notices: a word of code and two values after the record.
namespace loadstatus {
inline constexpr uint32_t kState = 0x80000004;     // value A: 1 reading started, -1 failed, or the load's state
inline constexpr uint32_t kReceived = 0x80000005;  // value B: the bytes received so far
inline constexpr uint32_t kExpected = 0x80000006;  // value B: the bytes expected
inline constexpr uint32_t kSave = 0x80000007;      // a nested load begins
inline constexpr uint32_t kRestore = 0x80000008;   // the nested load ended
inline constexpr int32_t kReadingStarted = 1;
inline constexpr int32_t kReadingFailed = -1;
}  // namespace loadstatus

class CQLXLoadStreamTask final : public QLXTask {
 public:
  ~CQLXLoadStreamTask() override;

  // Once; 0x80000007 when already given.
  QLXRESULT SetCoreServices(QLXCoreServices* services);
  QLXRESULT SetBuffer(CQLXDataBlock* block);
  QLXRESULT GetBuffer(Ref<CQLXDataBlock>* out) const;
  uint32_t GetUserData() const { return userData_; }
  void SetUserData(uint32_t data) { userData_ = data; }
  // Starts reading a stream, or with null closes the one being read; 0x80000008 without core services.
  QLXRESULT SetStream(IZunStream* stream);

  // Reads on from the stream given as the user value (an IZunStream*, or 0 for the one being read).
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown* userObject, uint64_t userValue, QLXScheduler* scheduler) override;
  QLXRESULT Process(IZunStream* stream, QLXScheduler* scheduler);

  // True once the stream has been read to its end and closed; readFailed once reading it did, for the stream's reason.
  bool finished() const { return finished_; }
  bool readFailed() const { return readFailed_; }
  ZunResult readFailure() const { return readFailure_; }
  uint32_t bytesRead() const { return bytesRead_; }
  uint32_t length() const { return length_; }

 private:
  void closeStream();
  QLXRESULT submit(QLXScheduler* scheduler, uint32_t code, uint32_t valueA, uint32_t valueB);
  QLXRESULT readHeader(QLXScheduler* scheduler, ZunResult* status);
  ZunResult readData();

  uint32_t userData_ = 0;
  Ref<CQLXDataBlock> buffer_;
  Ref<IZunStream> stream_;
  uint64_t total_ = 0;  // the stream position at which the data ends; 0 while the header is unread
  uint64_t start_ = 0;
  uint32_t bytesRead_ = 0;
  uint32_t length_ = 0;
  Ref<QLXCoreServices> services_;
  bool finished_ = false;
  bool readFailed_ = false;
  ZunResult readFailure_ = kOk;
};

// The engine's code for a stream failure.
QLXRESULT qlxStreamResult(ZunResult status);

}  // namespace ruvi
