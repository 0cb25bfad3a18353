// The tasks between a world's scheduler and the player: a media stream copied into the load's buffer, and the load
// status that the notices of a load leave.
#include <gtest/gtest.h>

#include "3d/scene/core/services.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/script/tasks/load_stream_task.h"
#include "3d/script/tasks/status_task.h"
#include "3d/worldfile/manager/load_manager.h"
#include "registry/streams/mem_stream.h"
#include "support/arriving_stream.h"

namespace ruvi {
namespace {

// Notes each load state it hears.
class StateLog final : public QLXLoadStateListener {
 public:
  void OnLoadState(int32_t state) override { heard.push_back(state); }
  std::vector<int32_t> heard;
};

// GoogleTest builds a new fixture for each test, so no state, buffer or count carries over from
// one test to the next. Tasks that a test makes itself with these services report to the same
// `status` and `states` as the fixture's own task.
struct Tasks : testing::Test {
  Ref<CQLXCoreServices> services = makeRef<CQLXCoreServices>([] { return 0u; });
  Ref<QLXScheduler> scheduler;
  Ref<CQLXStatusTask> status = makeRef<CQLXStatusTask>();
  Ref<StateLog> states = makeRef<StateLog>();
  Ref<CQLXDataBlock> buffer = makeRef<CQLXDataBlock>();
  Ref<CQLXLoadStreamTask> task = makeRef<CQLXLoadStreamTask>();

  // The handler and the listener must be in place before a test sets a stream, because SetStream
  // starts reading at once and its first notices would otherwise go unheard. The checks are
  // EXPECT_ because the ASSERT_ macros return from the function they stand in, which a constructor
  // does not allow.
  Tasks() {
    EXPECT_EQ(services->Initialize(), qlx::kOk);
    services->GetScheduler(&scheduler);
    Ref<QLXNotificationManager> notices;
    scheduler->GetNotificationManager(&notices);
    EXPECT_EQ(notices->RegisterHandler(handlerkind::kNotification, kQlxLoadStatusNotice, 0, status.get(), nullptr, 0,
                                       nullptr),
              qlx::kOk);
    EXPECT_EQ(status->SetListener(states.get()), qlx::kOk);
    EXPECT_EQ(task->SetCoreServices(services.get()), qlx::kOk);
    task->SetBuffer(buffer.get());
  }

  // SetStream takes the first step of the read itself. A memory stream has all its bytes there, so
  // the answer is already that of the whole read and no Execute is needed.
  QLXRESULT read(const Bytes& bytes) { return task->SetStream(makeRef<CMemStream>(ByteSpan(bytes)).get()); }
};

// Values wrap at 256: from 7, index 248 holds 255 and index 249 holds 0. Neighbouring bytes
// differ, so a lost or shifted byte shows when the buffer is compared.
Bytes counting(size_t count, uint8_t from = 0) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(from + i);
  return bytes;
}

// The header is 16 bytes, the last four being the length with its high byte first: 1000 is written
// 00 00 03 E8. The length is given apart from the data so that a test can announce more than
// follows.
Bytes withMediaHeader(uint32_t announced, const Bytes& data) {
  Bytes bytes = {'3', 'D', 'E', 'M', 0, 0, 0, 0, 0, 0, 0, 2};
  for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<uint8_t>(announced >> shift));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

uint32_t receivedOf(const CQLXStatusTask& status) {
  uint32_t received = 0;
  status.GetReceived(&received);
  return received;
}

TEST_F(Tasks, AMediaChunkGivesTheWorldFileItsHeaderAnnounces) {
  const Bytes data = counting(1000, 7);
  Bytes chunk = withMediaHeader(1000, data);
  chunk.push_back(0xEE);  // beyond the announced length
  EXPECT_EQ(read(chunk), qlx::kEndOfFileData);
  EXPECT_TRUE(task->finished());
  EXPECT_EQ(Bytes(buffer->data(), buffer->data() + buffer->size()), data);
  uint32_t expected = 0;
  status->GetExpected(&expected);
  EXPECT_EQ(expected, 1000u);
  // Only the world file's bytes count: of the 1017 in the chunk, the 16 of the header and the one
  // after the announced length are left out.
  EXPECT_EQ(receivedOf(*status), 1000u);
  EXPECT_EQ(states->heard, std::vector<int32_t>{loadstatus::kReadingStarted});
}

// A header that has not all arrived is read again from its start, whichever of its bytes were there.
TEST_F(Tasks, AStreamArrivingInPiecesGivesTheWorldFileWhole) {
  const Bytes data = counting(100, 3);
  // The same pieces are tried on 116 bytes with a media header and on 100 without. Until enough
  // has arrived, the task must not take the start of either for the other kind.
  for (const Bytes& stream : {withMediaHeader(100, data), data}) {
    const auto arriving = makeRef<ArrivingStream>(stream);
    auto fresh = makeRef<CQLXLoadStreamTask>();
    fresh->SetCoreServices(services.get());
    const auto into = makeRef<CQLXDataBlock>();
    fresh->SetBuffer(into.get());
    arriving->arrived = 2;
    QLXRESULT answer = fresh->SetStream(arriving.get());
    for (const size_t arrived : {6, 14, 30, 116}) {
      // The answer checked here is that of the step before: 2, 6, 14 and 30 bytes each leave the
      // task waiting. The answer to 116 bytes, which is past the end of the shorter stream, is
      // checked after the loop.
      EXPECT_EQ(answer, qlx::kBytesNotYetAvailable) << stream.size() << " " << arrived;
      arriving->arrived = arrived;
      answer = fresh->Execute(nullptr, nullptr, 0, scheduler.get());
    }
    EXPECT_EQ(answer, qlx::kEndOfFileData) << stream.size();
    EXPECT_EQ(Bytes(into->data(), into->data() + into->size()), data) << stream.size();
  }
}

TEST_F(Tasks, AnyOtherStreamIsTheWorldFileWhole) {
  const Bytes data = counting(40);
  EXPECT_EQ(read(data), qlx::kEndOfFileData);
  EXPECT_EQ(Bytes(buffer->data(), buffer->data() + buffer->size()), data);
  EXPECT_EQ(receivedOf(*status), 40u);
}

// A stream that learns its end only once it has all arrived is as long as its world file's header declares, so its
// bytes count as they come.
TEST_F(Tasks, AStreamOfUnknownEndCountsItsBytesAgainstTheLengthItsFileDeclares) {
  // The last four of these 16 bytes hold the length with its low byte first, unlike a media
  // header's. It is 100 and covers the header too: 16 + 84.
  Bytes file = {0x49, 0x46, 0x58, 0x00, 8, 0, 0, 0, 17, 0, 0, 0, 100, 0, 0, 0};
  const Bytes rest = counting(84);
  file.insert(file.end(), rest.begin(), rest.end());
  const auto arriving = makeRef<ArrivingStream>(file);
  uint32_t expected = 0;
  // Ten bytes stop short of the length at offset 12, so nothing is counted yet. Once 40 have
  // arrived the count is 40, with the header's bytes included.
  arriving->arrived = 10;
  EXPECT_EQ(task->SetStream(arriving.get()), qlx::kBytesNotYetAvailable);
  EXPECT_EQ(receivedOf(*status), 0u);
  for (const size_t arrived : {40, 77}) {
    arriving->arrived = arrived;
    EXPECT_EQ(task->Execute(nullptr, nullptr, 0, scheduler.get()), qlx::kBytesNotYetAvailable);
    EXPECT_EQ(receivedOf(*status), arrived);
    status->GetExpected(&expected);
    EXPECT_EQ(expected, 100u);
  }
  arriving->arrived = 100;
  EXPECT_EQ(task->Execute(nullptr, nullptr, 0, scheduler.get()), qlx::kEndOfFileData);
  EXPECT_EQ(receivedOf(*status), 100u);
  EXPECT_EQ(Bytes(buffer->data(), buffer->data() + buffer->size()), file);
}

// A short start is an error only because these streams have ended; the same few bytes of a stream
// still arriving answer kBytesNotYetAvailable. A world file needs at least its 16-byte header, so
// 15 bytes fail even when a media header announces exactly 15.
TEST_F(Tasks, StreamsThatCannotHoldAWorldFailTheRead) {
  const struct {
    Bytes stream;
    QLXRESULT answer;
  } kCases[] = {
      // A media chunk that promises more than it holds, and world files too short for their own header: damaged.
      {withMediaHeader(1000, counting(999)), qlx::kBadFileData},
      {counting(15), qlx::kBadFileData},
      {withMediaHeader(15, counting(15)), qlx::kBadFileData},
      {{'3', 'D'}, qlx::kBadFileData},
      // A media header that the stream ends within.
      {{'3', 'D', 'E', 'M', 0, 0, 0, 24}, qlx::kBadFileData},
  };
  for (const auto& [stream, answer] : kCases) {
    auto fresh = makeRef<CQLXLoadStreamTask>();
    fresh->SetCoreServices(services.get());
    fresh->SetBuffer(makeRef<CQLXDataBlock>().get());
    // All cases report to the fixture's one listener, so what the last case left must go before
    // the next is compared.
    states->heard.clear();
    EXPECT_EQ(fresh->SetStream(makeRef<CMemStream>(ByteSpan(stream)).get()), answer) << stream.size();
    EXPECT_EQ(states->heard, (std::vector<int32_t>{loadstatus::kReadingStarted, loadstatus::kReadingFailed}));
    EXPECT_FALSE(fresh->finished());
  }
}

TEST_F(Tasks, ATaskWithoutCoreServicesReadsNothing) {
  auto bare = makeRef<CQLXLoadStreamTask>();
  const Bytes data = counting(40);
  EXPECT_EQ(bare->SetStream(makeRef<CMemStream>(ByteSpan(data)).get()), qlx::kNotInitialised);
  EXPECT_EQ(bare->SetCoreServices(nullptr), qlx::kNullPointer);
  // The fixture has already given this task its services, and a second call is refused even with
  // the same ones.
  EXPECT_EQ(task->SetCoreServices(services.get()), qlx::kWrongState);
}

// Once its stream has ended, the task's next step takes its own timer away.
TEST_F(Tasks, TheStepAfterTheEndUnregistersTheTimer) {
  // The rest means something only after a finished read, so a failure here stops the test.
  ASSERT_EQ(read(counting(40)), qlx::kEndOfFileData);
  task->SetUserData(77);
  EXPECT_EQ(task->Execute(nullptr, nullptr, 0, scheduler.get()), qlx::kEndOfFileData);
  EXPECT_EQ(task->GetUserData(), 0u);
}

TEST_F(Tasks, ANestedLoadSavesTheStatusAndRestoresIt) {
  // The record goes straight to the status task, without the notification manager. A state travels
  // in valueA, byte counts in valueB.
  const auto notice = [&](uint32_t code, uint32_t a, uint32_t b) {
    LoadStatusRecord record;
    record.kind = taskkind::kNotification;
    record.type = kQlxLoadStatusNotice;
    record.size = sizeof(LoadStatusRecord);
    record.code = code;
    record.valueA = a;
    record.valueB = b;
    return status->Execute(&record, nullptr, 0, nullptr);
  };
  EXPECT_EQ(notice(loadstatus::kReceived, 0, 30), qlx::kOk);
  EXPECT_EQ(notice(loadstatus::kState, 3, 0), qlx::kOk);
  EXPECT_EQ(notice(loadstatus::kSave, 0, 0), qlx::kOk);
  // Saving also clears the current figures, so the nested load counts from 0. Its expected 50 is
  // then dropped by the restore, which brings back 0 expected, 30 received and state 3.
  EXPECT_EQ(receivedOf(*status), 0u);
  EXPECT_EQ(notice(loadstatus::kExpected, 0, 50), qlx::kOk);
  EXPECT_EQ(notice(loadstatus::kRestore, 0, 0), qlx::kOk);
  // Both start at values other than those awaited, so a getter that wrote nothing would fail the
  // test.
  uint32_t expected = 1;
  int32_t state = 0;
  status->GetExpected(&expected);
  status->GetLoadState(&state);
  EXPECT_EQ(expected, 0u);
  EXPECT_EQ(receivedOf(*status), 30u);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(notice(0x80000009, 0, 0), qlx::kBadServiceKind);
  EXPECT_EQ(status->Execute(nullptr, nullptr, 0, nullptr), qlx::kNullPointer);
}

}  // namespace
}  // namespace ruvi
