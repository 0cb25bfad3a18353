/*
 * Checks the stream that reads or writes one chunk of a chunk file, both through its BufStream
 * side and through the IZunStream2 component behind it. A fixture builds a file with one
 * twelve-byte chunk; the tests open streams on it, drive the component and compare result codes,
 * positions and the posted error word. That word is shared state, so the tests collect it with
 * err_Take where they expect it. Streams and component references must be gone before the fixture
 * ends, because its destructor asks whether the module can unload.
 */
#include "container/chunk_buf_stream.h"

#include <gtest/gtest.h>

#include "movie/file/stored_forms.h"
#include "platform/base/error_word.h"
#include "registry/registry.h"
#include "support/arriving_file.h"
#include "support/movie_builder.h"

namespace ruvi {
namespace {

constexpr FourCC kData = fourCC("DATA");
constexpr const ModuleRow* kModules[] = {&kChunkFileModule};

class ChunkBufStreamTest : public testing::Test {
 protected:
  ChunkBufStreamTest() {
    chunk = rif_AddChunk(*file, kData);
    rif_WriteChunk(*file, chunk, makeRef<MemHandle>(asBytes("twelve bytes")));
    // Drops whatever error word is pending after the setup, so that later err_Take checks see just
    // what their own test posted.
    err_Take();
  }
  ~ChunkBufStreamTest() override { EXPECT_EQ(chunk_CanUnloadNow(), kOk) << "a chunk stream is still alive"; }

  static Ref<IZunStream2> componentOf(BufStream& stream) { return query<IZunStream2>(stream.component()); }

  // Declared before the file because members are built in order and destroyed in reverse: the
  // modules are registered before the file exists and outlive it.
  RegistryScope registry_{kModules};
  Ref<ChunkFile> file = rif_CreateChunkFile();
  ChunkIndex chunk = kNoChunk;
};

// A refused SetPos stays put; a Seek outside the chunk goes there and answers the refusal, and reads from there
// find the end of the data.
TEST_F(ChunkBufStreamTest, ReadsAChunkAndSeeksOutsideItToNoData) {
  auto stream = rif_NewChunkBufStream(*file, chunk, 12, StreamAccess::Read);
  ASSERT_TRUE(stream);
  EXPECT_EQ(chunk_LiveObjectCount(), 1);
  EXPECT_EQ(chunk_CanUnloadNow(), kErrInUse);
  EXPECT_EQ(asText(stream->readRest().value()), "twelve bytes");

  const Ref<IZunStream2> component = componentOf(*stream);
  int64_t position = 0;
  Bytes buffer(5);
  size_t count = 99;
  ASSERT_EQ(component->SetPos(5), kOk);
  EXPECT_EQ(component->SetPos(-1), kErrStreamPosition);
  // Thirteen is the first position past the end of twelve bytes.
  EXPECT_EQ(component->SetPos(13), kErrStreamPosition);
  ASSERT_EQ(component->GetPos(position), kOk);
  EXPECT_EQ(position, 5) << "a refused SetPos moved the stream";
  // Every row starts from position 5, so the stored positions are 5 + 10 = 15, 0 - 6 = -6 and 12 +
  // 1 = 13.
  const struct {
    int64_t offset;
    SeekOrigin origin;
    int64_t stored;
  } seeks[] = {{10, SeekOrigin::Current, 15}, {-6, SeekOrigin::Start, -6}, {1, SeekOrigin::End, 13}};
  for (const auto& [offset, origin, stored] : seeks) {
    ASSERT_EQ(component->SetPos(5), kOk);
    EXPECT_EQ(component->Seek(offset, origin), kErrStreamPosition) << offset;
    ASSERT_EQ(component->GetPos(position), kOk);
    EXPECT_EQ(position, stored);
    EXPECT_EQ(component->Read(buffer, &count), kErrEndOfStream) << "read from " << stored;
  }
  ASSERT_EQ(component->SetPos(5), kOk);
  // An unknown origin gives no target to go to, so unlike the seeks above this one leaves the
  // position at 5.
  EXPECT_EQ(component->Seek(0, SeekOrigin{3}), kErrStreamPosition) << "no such origin";
  ASSERT_EQ(component->GetPos(position), kOk);
  EXPECT_EQ(position, 5);
  // 12 - 2 = 10 leaves two bytes, fewer than the five-byte buffer, for the short reads below.
  EXPECT_EQ(component->Seek(-2, SeekOrigin::End), kOk);
  ASSERT_EQ(component->GetPos(position), kOk);
  EXPECT_EQ(position, 10);

  // Short reads: with a count what remains, without one nothing.
  EXPECT_EQ(component->Read(buffer, nullptr), kErrEndOfStream);
  // The refused read before this one consumed nothing, so both bytes are still there; this read
  // moves to 12 and the next one finds nothing.
  EXPECT_EQ(component->Read(buffer, &count), kOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(component->Read(buffer, &count), kErrEndOfStream);
  EXPECT_EQ(count, 0u);

  EXPECT_EQ(component->Write(asBytes("x"), nullptr), kErrBadParam);
  EXPECT_EQ(err_Take(), ErrorWord::NotPermitted);
  EXPECT_EQ(component->ReadAhead(buffer, &count), kErrNotImplemented);
  EXPECT_EQ(component->Flush(), kErrNotImplemented);
  int64_t end = 0;
  EXPECT_EQ(component->GetCurrentLength(end), kOk);
  EXPECT_EQ(end, 12);
  // The component came open from rif_NewChunkBufStream, so a second Open is refused.
  EXPECT_EQ(component->Open(StreamMode::Read, {}), kErrStreamAlreadyOpen);
}

TEST_F(ChunkBufStreamTest, AClosedOrAbortedStreamAnswersItsResultToEverythingButOpen) {
  auto stream = rif_NewChunkBufStream(*file, chunk, 12, StreamAccess::Read);
  ASSERT_TRUE(stream);
  // This reference keeps the component alive after the stream has gone, which is what lets the
  // closed state be questioned.
  const Ref<IZunStream2> component = componentOf(*stream);
  stream.reset();  // closes the component
  // Open, Close and SetStatus are left out because they change the state under test. ReadAhead and
  // Flush answer kErrNotImplemented on an open stream, so here the state has to be checked first.
  const auto answers = [&](ZunResult expected) {
    Bytes buffer(1);
    int64_t number = 0;
    StreamMode mode{};
    StreamSettings settings{};
    for (const ZunResult result :
         {component->Read(buffer, nullptr), component->ReadAhead(buffer, nullptr), component->Write(buffer, nullptr),
          component->GetPos(number), component->SetPos(0), component->GetEnd(number), component->Flush(),
          component->GetModeAndSettings(mode, settings), component->Seek(0, SeekOrigin::Start),
          component->GetCurrentLength(number)}) {
      EXPECT_EQ(result, expected);
    }
  };
  answers(kErrStreamNotOpen);

  // Aborting an open stream closes it; the abort's result then sticks until it opens again.
  ASSERT_EQ(component->Open(StreamMode::Read, StreamSettings::Random), kOk);
  EXPECT_EQ(component->SetStatus(kErrEndOfStream), kOk);
  answers(kErrEndOfStream);
  // Close hands out the abort's result one last time and clears it; from then on the stream is
  // merely not open.
  EXPECT_EQ(component->Close(), kErrEndOfStream);
  EXPECT_EQ(err_Take(), ErrorWord::NotPermitted);
  answers(kErrStreamNotOpen);
  EXPECT_EQ(component->Close(), kErrStreamNotOpen);
  ASSERT_EQ(component->Open(StreamMode::Read, StreamSettings::Random), kOk);
  // Starts at 1 so that the 0 below must come from GetPos, which shows that a reopened stream
  // begins at the start.
  int64_t position = 1;
  EXPECT_EQ(component->GetPos(position), kOk);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(component->Close(), kOk);

  // Aborting with a success closes the stream all the same.
  ASSERT_EQ(component->Open(StreamMode::Read, StreamSettings::Random), kOk);
  EXPECT_EQ(component->SetStatus(kOk), kOk);
  // A success is no use as a lasting refusal, so the calls answer that the stream is not open
  // instead of kOk.
  answers(kErrStreamNotOpen);
}

TEST_F(ChunkBufStreamTest, AWrittenChunkTakesItsBytesWhenTheStreamCloses) {
  // The limit is the 4 given here, not the twelve bytes that the chunk already holds: position 5
  // and a five-byte write are both refused below.
  auto stream = rif_NewChunkBufStream(*file, chunk, 4, StreamAccess::Write);
  ASSERT_TRUE(stream);
  const Ref<IZunStream2> component = componentOf(*stream);
  Bytes buffer(1);
  int64_t end = 0;
  EXPECT_EQ(component->Read(buffer, nullptr), kErrBadParam);
  EXPECT_EQ(component->GetEnd(end), kErrNotImplemented);
  EXPECT_EQ(component->SetPos(5), kErrStreamPosition);
  EXPECT_EQ(component->Write(asBytes("12345"), nullptr), kErrStreamPosition);
  EXPECT_EQ(err_Take(), ErrorWord::TransferFailed);
  // Seek moves outside the range even while refusing, so Write has to check the position itself on
  // both sides of 0 to 4.
  for (const int64_t outside : {-1, 5}) {
    EXPECT_EQ(component->Seek(outside, SeekOrigin::Start), kErrStreamPosition);
    EXPECT_EQ(component->Write(asBytes("x"), nullptr), kErrStreamPosition) << "written at " << outside;
    EXPECT_EQ(err_Take(), ErrorWord::TransferFailed);
  }
  // The last round left the position at 5, where the real write would fail too.
  ASSERT_EQ(component->SetPos(0), kOk);
  ASSERT_TRUE(stream->write(asBytes("new")));
  EXPECT_TRUE(stream->flush());
  EXPECT_EQ(asText(rif_ReadChunk(*file, chunk)->bytes()), "twelve bytes") << "written before the stream closed";
  stream.reset();
  // Three bytes were written, so the chunk is three long: neither the limit of 4 nor the old
  // length of 12 survives.
  EXPECT_EQ(asText(rif_ReadChunk(*file, chunk)->bytes()), "new");
}

TEST_F(ChunkBufStreamTest, RefusesWhatItCannotOpen) {
  struct Case {
    const char* name;
    ChunkIndex chunk;
    StreamAccess access;
    ErrorWord posted;
  };
  // Adding and then removing yields an index that was once in use, unlike 99, which was never
  // handed out.
  const ChunkIndex removed = rif_AddChunk(*file, kData);
  rif_RemoveChunk(*file, removed);
  for (const Case& c : {Case{"read-write", chunk, StreamAccess::ReadWrite, ErrorWord::NotPermitted},
                        Case{"no such chunk", 99, StreamAccess::Read, ErrorWord::Absent},
                        Case{"a free chunk", removed, StreamAccess::Read, ErrorWord::Absent}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(rif_NewChunkBufStream(*file, c.chunk, 12, c.access));
    EXPECT_EQ(err_Take(), c.posted);
  }

  // A chunk of a file that is still arriving opens once it is there.
  ContainerBuilder builder;
  builder.add(kData, Bytes(5000, 7), 5);
  builder.add(kConfigChunk, writeMovieConfig({}), kFileOwner);
  const Bytes bytes = builder.build(FileForm::BigEndian);
  const auto access = makeRef<ArrivingFile>(bytes, 0);
  Ref<ChunkFile> arriving;
  while (rif_OpenChunkFile(access, arriving) == ChunkError::StillArriving) access->receive(64);
  const ChunkIndex media = rif_FindChildChunk(*arriving, kData, 5);
  // Confirms the premise: the loop stopped as soon as the file could be opened, with the media
  // still incomplete. Without this the refusal below would prove nothing.
  ASSERT_FALSE(rif_ChunkArrived(*arriving, media));
  EXPECT_FALSE(rif_NewChunkBufStream(*arriving, media, 5000, StreamAccess::Read));
  EXPECT_EQ(err_Take(), ErrorWord::StillArriving);
  access->receive(bytes.size());
  // Uses the same open file, so the earlier refusal must not have stuck to it.
  const auto stream = rif_NewChunkBufStream(*arriving, media, 5000, StreamAccess::Read);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->readRest(), Bytes(5000, 7));
}

}  // namespace
}  // namespace ruvi
