// The streaming audio member: the start of its files, and movies that play it from a file and from a URL, with its
// cue points, ID3 tags and stored properties.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>

#include "interfaces/host/notifications.h"
#include "interfaces/module/asset.h"
#include "interfaces/module/sprite_actor.h"
#include "movie/modules/notifications.h"
#include "movie/records/movie_context.h"
#include "platform/audio/audio_output.h"
#include "platform/engine/player_instance.h"
#include "player/upcalls.h"
#include "registry/keys.h"
#include "registry/reg_cache.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "sound/formats/sound_ids.h"
#include "sound/qla/decompression_driver.h"
#include "sound/qla/stream_header.h"
#include "sound/qla/streaming_actor.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/served_sounds.h"
#include "support/wave_file.h"

namespace ruvi {
namespace {

void putBig(std::string& to, uint32_t value, int size = 4) {
  for (int at = size - 1; at >= 0; --at) to.push_back(static_cast<char>(value >> (8 * at)));
}

struct Cue {
  uint32_t milliseconds;
  std::string name;
};

struct QlaLayout {
  bool later = true;  // four more bytes before the version
  uint32_t version = 3;
  uint32_t rate = 22050;
  uint16_t channels = 1;
  std::string signature = "PELL";
  std::string copyright = "(c) Ruvi";
  int64_t headerSize = -1;  // by default, what the cue records need
};

// Movie handlers that play the stream from the start and put `watched` in each frame where its value has changed, and
// where `also` holds when it is given.
std::string puttingEachChange(std::string_view watched, std::string_view also = "") {
  return fmt::format(R"(on startMovie
  member("stream").Play()
end
on enterFrame
  global last
  now = {}
  if now <> last{} then put now
  last = now
end
on half
end
on finale
end)",
                     watched, also.empty() ? "" : " and " + std::string(also));
}

// Movie handlers that play the stream from the start and put its state, error, tags and duration in each frame where
// they have changed, with whether it has played past 900 ms by then.
constexpr const char* kPuttingStateTagsAndLength = R"(on startMovie
  member("stream").Play()
end
on enterFrame
  global last, most
  m = member("stream")
  most = max(integer(most), m.currentTime)
  now = m.state && m.GetError() && m.id3Tags && m.duration
  if now <> last then put now && (most > 900)
  last = now
end
on half
end
on finale
end)";

// Ticks until the player has printed `text`, giving a loopback server real time to answer; what was printed.
std::string ticksUntil(HeadlessPlayer& player, std::string_view text) {
  std::string output;
  eventually([&] {
    player.tick();
    const std::string more = player.output();
    if (!output.empty() && !more.empty()) output += '\n';
    output += more;
    return output.find(text) != std::string::npos;
  });
  return output;
}

// A QLA file over the given audio, each field put at its offset in the layout's table.
std::string qlaFile(const QlaLayout& layout, const std::vector<Cue>& cues, std::string_view audio = {}) {
  struct Offsets {
    size_t version, rate, bitRate, priming, frames, loopStart, loopEnd, bytesPerSample, channels, signature, copyright;
    int64_t dataAfterSize;
  };
  constexpr Offsets kEarlier = {4, 8, 12, 16, 20, 24, 28, 32, 34, 36, 64, 4};
  constexpr Offsets kLater = {8, 12, 16, 20, 24, 28, 32, 36, 38, 40, 68, 8};
  constexpr size_t kCueCount = 320, kRecords = 324, kRecordSize = 40, kNameSize = 32;
  const Offsets& at = layout.later ? kLater : kEarlier;
  const size_t records = kRecords + kRecordSize * cues.size();
  const auto size = static_cast<uint32_t>(layout.headerSize >= 0 ? layout.headerSize : records - at.dataAfterSize);
  std::string bytes(std::max<size_t>(records, size + at.dataAfterSize), '\0');
  auto put = [&](size_t offset, uint32_t value, int width = 4) {
    std::string field;
    putBig(field, value, width);
    bytes.replace(offset, field.size(), field);
  };
  put(0, size);
  put(at.version, layout.version);
  put(at.rate, layout.rate);
  put(at.bitRate, 32000);
  put(at.priming, 0);
  put(at.frames, layout.rate);
  put(at.loopStart, 0xFFFFFFFF), put(at.loopEnd, 0xFFFFFFFF);
  put(at.bytesPerSample, 2, 2), put(at.channels, layout.channels, 2);
  bytes.replace(at.signature, layout.signature.size(), layout.signature);  // the decompressor after it: none
  bytes.replace(at.copyright, layout.copyright.size(), layout.copyright);
  put(kCueCount, static_cast<uint32_t>(cues.size()));
  for (size_t cue = 0; cue < cues.size(); ++cue) {
    const size_t record = kRecords + kRecordSize * cue;
    put(record, cues[cue].milliseconds);
    bytes.replace(record + 8, std::min(cues[cue].name.size(), kNameSize), cues[cue].name.substr(0, kNameSize));
  }
  return bytes + std::string(audio);
}

ByteSpan spanOf(const std::string& text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

std::vector<std::pair<int64_t, std::string>> flat(const std::vector<CueItem>& cues) {
  std::vector<std::pair<int64_t, std::string>> out;
  for (const CueItem& cue : cues) out.emplace_back(cue.milliseconds, cue.name);
  return out;
}

TEST(StreamingAudioHeader, ReadsBothLayoutsAndSortsTheirCuePoints) {
  const std::vector<Cue> cues = {{3000, "c"}, {1000, "a"}, {1000, "b"}, {2147483647, "gone"}, {500, "x\xCAy"}};
  for (const bool later : {true, false}) {
    const std::string file = qlaFile({.later = later}, cues);
    const auto facts = qla::readQlaHeader(spanOf(file));
    ASSERT_TRUE(facts) << later;
    EXPECT_EQ(facts->sampleRate, 22050);
    EXPECT_EQ(facts->channels, 1);
    EXPECT_EQ(facts->dataStart, 324 + 40 * 5);
    EXPECT_EQ(facts->copyright, "(c) Ruvi");
    ASSERT_EQ(facts->cueCount, 5u);
    const auto sorted =
        qla::SortCuePoints(qla::readCueRecords(spanOf(file).subspan(qla::kHeaderImageSize), facts->cueCount));
    const std::vector<std::pair<int64_t, std::string>> expected = {{500, "x y"}, {1000, "a"}, {1000, "b"}, {3000, "c"}};
    EXPECT_EQ(flat(sorted), expected);
  }
}

TEST(StreamingAudioHeader, TakesPlainHeadersAndRefusesWhatCannotPlay) {
  // Without the extended part there are no cue points, no copyright and the layer III decompressor. A header too
  // short to hold that part has none, whatever its signature says.
  for (const QlaLayout& layout :
       {QlaLayout{.version = 2}, QlaLayout{.signature = "LLEP"}, QlaLayout{.headerSize = 100}}) {
    for (const std::vector<Cue>& cues : {std::vector<Cue>{{10, "a"}}, std::vector<Cue>{}}) {
      std::string file = qlaFile(layout, cues);
      file[44 + 3] = '\x01';  // a decompressor class of its own
      const auto facts = qla::readQlaHeader(spanOf(file));
      ASSERT_TRUE(facts);
      EXPECT_EQ(facts->cueCount, 0u);
      EXPECT_EQ(facts->copyright, "");
      EXPECT_EQ(facts->decompressor, kLayer3ClassId);
    }
  }
  // Header sizes out of range are no QLA header; fields that nothing could play are refused.
  EXPECT_FALSE(qla::isQlaHeaderImage(spanOf(qlaFile({.headerSize = 31}, {}))));
  EXPECT_FALSE(qla::isQlaHeaderImage(spanOf(qlaFile({.headerSize = 65537}, {}))));
  EXPECT_FALSE(qla::readQlaHeader(spanOf(qlaFile({.channels = 9}, {}))));
  EXPECT_FALSE(qla::readQlaHeader(spanOf(qlaFile({.rate = 5000000}, {}))));
  // A count of cue points that the header cannot hold is not believed.
  std::string lying = qlaFile({}, {});
  lying[323] = '\x7F';
  const auto facts = qla::readQlaHeader(spanOf(lying));
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->cueCount, 0u);
}

std::string id3Frame(std::string_view id, std::string_view body) {
  std::string frame(id);
  putBig(frame, static_cast<uint32_t>(body.size()));
  putBig(frame, 0, 2);
  return frame + std::string(body);
}

std::string id3Tag(int major, const std::string& frames) {
  std::string tag = "ID3";
  tag.push_back(static_cast<char>(major));
  tag.append(2, '\0');
  const auto size = static_cast<uint32_t>(frames.size());
  for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<char>((size >> shift) & 0x7F));
  return tag + frames;
}

TEST(StreamingAudioHeader, ReadsTextAndCommentFramesOfVersionThreeTags) {
  const std::string frames = id3Frame("TIT2", std::string("\0Song", 5)) +
                             id3Frame("COMM", std::string("\0eng\0Nice", 9)) + id3Frame("APIC", "xxxx") +
                             id3Frame("TPE1", std::string("\1\xFF\xFEO\0k\0", 7)) + std::string(8, '\0');
  const std::string tag = id3Tag(3, frames);
  EXPECT_EQ(qla::GetId3TagSize(spanOf(tag)), tag.size());
  const auto tags = qla::ReadId3Tags(spanOf(tag));
  ASSERT_TRUE(tags);
  const qla::Id3Frames expected = {{"TIT2", "Song"}, {"COMM", "Nice"}, {"TPE1", "Ok"}};
  EXPECT_EQ(*tags, expected);
  // Tags of the versions beside it are passed over whole, a footer included, and their frames are not read.
  std::string newer = id3Tag(4, frames) + std::string("3DI\4\0\0\0\0\0\0", 10);
  newer[5] = '\x10';
  EXPECT_EQ(qla::GetId3TagSize(spanOf(newer)), newer.size());
  EXPECT_EQ(qla::GetId3TagSize(spanOf(id3Tag(2, frames))), frames.size() + 10);
  EXPECT_EQ(qla::GetId3TagSize(spanOf(id3Tag(5, frames))), 0u);
  EXPECT_FALSE(qla::ReadId3Tags(spanOf(newer)));
  // A frame that claims more than the tag holds makes the tag unreadable, not the reader run on.
  EXPECT_FALSE(qla::ReadId3Tags(spanOf(id3Tag(3, id3Frame("TIT2", "abc").substr(0, 11)))));
}

// The driver between a stream and its channel: the ring fills from the source, the channel pulls samples that the
// decompressor makes from the ring, the first decoded bytes are dropped, and a paused driver delivers nothing.
TEST(StreamingAudioDriver, DeliversTheDecodedSamplesAfterThoseItDrops) {
  struct Owner final : qla::DriverOwner {
    bool isPlaying() const override { return true; }
  };
  AuthoringSession session;
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 22050 -c 2 -b 16 a.wav synth 1 sine 300 sine 700 && "
                 "lame -t --quiet -b 64 a.wav a.mp3 && mpg123 -q -s a.mp3 > a.raw"));
  const std::string file = folder.read("a.mp3");
  const std::string raw = folder.read("a.raw");
  constexpr size_t kDropped = 4608;
  constexpr size_t kRing = 3000;
  ASSERT_GT(file.size(), 2 * kRing);
  const auto source = makeRef<CMemStream>(spanOf(file));
  ASSERT_EQ(source->Open(StreamMode::Read, StreamSettings::Random), kOk);
  Owner owner;
  const auto driver = makeRef<qla::CDecompressionDriver>(*reg_GetRegistry());
  ASSERT_EQ(driver->Begin(*source, kLayer3ClassId, kDropped, kRing, owner), kOk);
  Ref<IZunStream> samples;
  ASSERT_EQ(driver->GetDecompressedStream(samples), kOk);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(driver->Pump(), kOk);
  EXPECT_EQ(driver->GetBufferedBytes(), kRing);

  std::string decoded;
  std::array<uint8_t, 3000> buffer;
  size_t got = 1;
  driver->SetPaused(true);
  EXPECT_EQ(samples->Read(buffer, &got), kOk);
  EXPECT_EQ(got, 0u);
  driver->SetPaused(false);
  ZunResult result = kOk;
  for (int reads = 0; reads < 10000 && result == kOk; ++reads) {
    driver->Pump();
    result = samples->Read(buffer, &got);
    decoded.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
  EXPECT_EQ(result, kErrEndOfStream);
  int64_t position = 0;
  samples->GetPos(position);
  EXPECT_EQ(position, static_cast<int64_t>(decoded.size()));
  ASSERT_EQ(decoded.size(), raw.size() - kDropped);
  int worst = 0;
  for (size_t i = 0; i + 1 < decoded.size(); i += 2) {
    int16_t ours, theirs;
    std::memcpy(&ours, decoded.data() + i, 2);
    std::memcpy(&theirs, raw.data() + kDropped + i, 2);
    worst = std::max(worst, std::abs(ours - theirs));
  }
  EXPECT_LE(worst, 1);
  driver->EndDecompression();
  driver->Close();
}

// Movies that play the member.
constexpr std::string_view kCuePrinter = R"(on startMovie
  member("stream").Play()
end
on cuePassed channel, number, name
  put [channel, number, name], member("stream").state, member("stream").currentChannel
end
on half
end
)";
const std::string kCueReport = std::string(kCuePrinter) + "on finale\nend";

class StreamingAudioMovie : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        bundle_.run("sox -n -r 22050 -c 1 -b 16 a.wav synth 1 sine 440 && "
                    "lame -t --quiet -b 32 --tt Song a.wav plain.mp3 && lame -t --quiet -b 32 a.wav raw.mp3"));
    bundle_.write("cues.qla", qlaFile({}, {{600, "second"}, {200, "first"}}, bundle_.read("raw.mp3")));
  }

  // A movie whose member plays the URL from its start. The frame script calls the movie's handler `half` at the 20th
  // exitFrame, a little after the first cue point, and `finale` at the 45th, once the sound has ended.
  std::string author(const std::string& url, std::string_view more = "", std::string_view handlers = "",
                     std::string_view recorded = "") {
    return bundle_.author(
        "a.vmov",
        fmt::format(R"(m = new(#QLA)
m.name = "stream"
m.URL = "{}"
m.soundChannel = 3
m.preLoadTime = 2
{}
s = new(#script)
s.scriptType = #movie
s.scriptText = movieScript
f = new(#script)
f.scriptType = #score
f.scriptText = frameScript
beginRecording
set the frameScript to f.number
{}
updateFrame
endRecording)",
                    url, more, recorded),
        {{"movieScript", handlers.empty() ? kCueReport : std::string(handlers)}, {"frameScript", R"(on exitFrame
  global ticks
  ticks = ticks + 1
  if ticks = 25 then half
  if ticks = 56 then finale
  go the frame
end)"}});
  }

  TestBundle bundle_;
};

TEST_F(StreamingAudioMovie, PlaysAFileAndItsCuePointsArriveInOrder) {
  author(bundle_ / "cues.qla");
  HeadlessPlayer player(bundle_);
  player.tick(60 * 2);
  EXPECT_EQ(player.output(), "[#sound3, 1, \"first\"] 3 3\n[#sound3, 2, \"second\"] 3 3");
}

TEST_F(StreamingAudioMovie, FindsTheAudioOfAQlaFileBehindAnId3Tag) {
  bundle_.write("tagged.qla", id3Tag(3, id3Frame("TIT2", std::string("\0Tagged", 7))) + bundle_.read("cues.qla"));
  author(bundle_ / "tagged.qla", "", std::string(kCuePrinter) + R"(on finale
  put member("stream").state, member("stream").id3Tags, member("stream").copyrightInfo
end)");
  HeadlessPlayer player(bundle_);
  player.tick(60 * 4);
  EXPECT_EQ(player.output(),
            "[#sound3, 1, \"first\"] 3 3\n[#sound3, 2, \"second\"] 3 3\n5 [#TIT2: \"Tagged\"] \"(c) Ruvi\"");
}

// A tag may be unsynchronised, a zero put after each 0xFF, as in the byte-order mark of a UTF-16 title; and its
// extended header may hold a checksum, which makes it four bytes longer. The frames are read all the same.
TEST_F(StreamingAudioMovie, ReadsTheFramesOfAnUnsynchronisedTagAndOfOneWithAChecksum) {
  const std::string frames =
      id3Frame("TIT2", std::string("\1\xFF\xFES\0o\0n\0g\0", 11)) + id3Frame("COMM", std::string("\0eng\0Nice", 9));
  std::string unsynchronised = id3Tag(3, std::string("TIT2\0\0\0\x0B\0\0\1\xFF\0\xFES\0o\0n\0g\0", 22) +
                                             id3Frame("COMM", std::string("\0eng\0Nice", 9)));
  unsynchronised[5] = '\x80';
  std::string checksum = id3Tag(3, std::string("\0\0\0\x0A\x80\0\0\0\0\0\x12\x34\x56\x78", 14) + frames);
  checksum[5] = '\x40';
  for (const std::string& tag : {unsynchronised, checksum}) {
    bundle_.write("tagged.mp3", tag + bundle_.read("raw.mp3"));
    author(bundle_ / "tagged.mp3", "", R"(on startMovie
  member("stream").Play()
end
on half
end
on finale
  put member("stream").state, member("stream").id3Tags
end)");
    HeadlessPlayer player(bundle_);
    player.tick(60 * 2);
    EXPECT_EQ(player.output(), "5 [#TIT2: \"Song\", #COMM: \"Nice\"]")
        << (tag[5] == '\x40' ? "checksum" : "unsynchronised");
  }
}

// A plain file behind a tag of another version than the one whose frames are read, longer than the search for its
// first frames, plays as well, without tags.
TEST_F(StreamingAudioMovie, PlaysAPlainFileBehindALongTagOfAnotherVersion) {
  for (const int major : {2, 4}) {
    SCOPED_TRACE(major);
    bundle_.write("tagged.mp3", id3Tag(major, std::string(6000, '\xFF')) + bundle_.read("raw.mp3"));
    author(bundle_ / "tagged.mp3", "", R"(on startMovie
  member("stream").Play()
end
on half
  put member("stream").state
end
on finale
  put member("stream").state, member("stream").id3Tags, member("stream").sampleRate
end)");
    HeadlessPlayer player(bundle_);
    player.tick(60 * 2);
    EXPECT_EQ(player.output(), "3\n5 VOID 22050");
  }
}

// A plain file whose first frame lies further in than its first frames are searched for, with the tags a movie reads
// from it and how long mpg123 decodes it to: behind bytes that are no frame, and behind a second tag with a picture.
struct FurtherIn {
  std::string file;
  std::string tags;
  double seconds = 0;
};
std::vector<FurtherIn> filesWhoseFirstFrameLiesFurtherIn(TestBundle& bundle) {
  const std::string audio = bundle.read("raw.mp3");
  const std::string first = id3Tag(3, id3Frame("TIT2", std::string("\0Song", 5)));
  std::vector<FurtherIn> files = {{std::string(5000, 'U') + audio, ""},
                                  {first + id3Tag(4, std::string(300 << 10, '\0')) + audio, "[#TIT2: \"Song\"]"}};
  for (FurtherIn& each : files) {
    bundle.write("further.mp3", each.file);
    EXPECT_TRUE(bundle.run("mpg123 -q -s further.mp3 > further.raw"));
    each.seconds = static_cast<double>(bundle.read("further.raw").size()) / 2 / 22050;
  }
  return files;
}

// A plain file whose first frame lies further in than its first frames are searched for, behind bytes that are no
// frame or behind a second tag with a picture, is found by the sound readers and plays to its end, as long as mpg123
// decodes it, within the time that it plays for.
TEST_F(StreamingAudioMovie, PlaysAPlainFileWhoseFirstFrameLiesFurtherIn) {
  for (const auto& [file, tags, seconds] : filesWhoseFirstFrameLiesFurtherIn(bundle_)) {
    SCOPED_TRACE(tags);
    bundle_.write("further.mp3", file);
    author(bundle_ / "further.mp3", "", kPuttingStateTagsAndLength);
    HeadlessPlayer player(bundle_);
    player.tick(60 * 4);
    // By its end it has played past 900 ms.
    const std::string known = fmt::format("0 {} {:.4f}", tags, seconds);
    EXPECT_EQ(player.output(), fmt::format("\"1 0  0.0000 0\"\n\"1 {0} 0\"\n\"3 {0} 0\"\n\"5 {0} 1\"", known));
  }
}

// A tag with a picture is read as far as it has come at each step, so that the sound starts as soon as one without
// a picture does; one too large to hold is passed over, and the sound plays without its tags.
TEST_F(StreamingAudioMovie, PlaysSoonBehindATagWithAPicture) {
  const std::pair<size_t, std::string_view> cases[] = {{300 << 10, "[#TIT2: \"Song\"]"}, {5 << 20, ""}};
  for (const auto& [pictureSize, tags] : cases) {
    SCOPED_TRACE(pictureSize);
    const std::string picture = std::string("\0image/png\0\3\0", 14) + std::string(pictureSize, '\x89');
    bundle_.write("pictured.mp3", id3Tag(3, id3Frame("TIT2", std::string("\0Song", 5)) + id3Frame("APIC", picture)) +
                                      bundle_.read("raw.mp3"));
    author(
        bundle_ / "pictured.mp3", "",
        puttingEachChange(R"(member("stream").state && member("stream").id3Tags)", R"(member("stream").state <> 1)"));
    HeadlessPlayer player(bundle_);
    // Playing by the 20th frame, as a file without a tag is.
    player.tick(20);
    EXPECT_EQ(player.output(), fmt::format("\"3 {}\"", tags));
    player.tick(60 * 2);
    EXPECT_EQ(player.output(), fmt::format("\"5 {}\"", tags));
  }
}

// From a server, whose stream goes only forward, the first frame is looked for as the bytes before it come, whether
// the server gives the length or not, and the file plays to its end as from the disk.
TEST_F(StreamingAudioMovie, PlaysAServedFileWhoseFirstFrameLiesFurtherIn) {
  const size_t audio = bundle_.read("raw.mp3").size();
  for (const auto& [file, tags, seconds] : filesWhoseFirstFrameLiesFurtherIn(bundle_)) {
    for (const std::string& reply : {ScriptedServer::ok(file), "HTTP/1.0 200 OK\r\n\r\n" + file}) {
      // Stalled before the frame, and whole at once.
      for (const size_t stall : {file.size() - audio - 500, file.size()}) {
        SCOPED_TRACE(reply.substr(0, reply.find("\r\n\r\n")) + fmt::format(", {} of {} bytes", stall, file.size()));
        const size_t cut = reply.size() - file.size() + stall;
        ScriptedServer server(ScriptedServer::Reply{reply.substr(0, cut), reply.substr(cut)});
        author(server.url("/further.mp3"), "", kPuttingStateTagsAndLength);
        HeadlessPlayer player(bundle_);
        std::string output = ticksUntil(player, "\"1 0 ");
        player.tick(30);
        server.release();
        output += "\n" + ticksUntil(player, "\"5 ");
        const std::string known = fmt::format("0 {} {:.4f}", tags, seconds);
        const std::string ending = fmt::format("\"3 {0} 0\"\n\"5 {0} 1\"", known);
        EXPECT_TRUE(output.ends_with(ending)) << output;
      }
    }
  }
}

TEST_F(StreamingAudioMovie, PlaysAUrlServedOnLoopback) {
  const std::string file = bundle_.read("cues.qla");
  ScriptedServer server(ScriptedServer::Reply{ScriptedServer::ok(file)});
  author(server.url("/cues.qla"));
  HeadlessPlayer player(bundle_);
  EXPECT_EQ(ticksUntil(player, "second"), "[#sound3, 1, \"first\"] 3 3\n[#sound3, 2, \"second\"] 3 3");
  // Forcing the cue points waits for them to arrive.
  EXPECT_EQ(authored(fmt::format(R"(m = new(#QLA)
m.URL = "{}"
m.ForcePreloadCuepoints()
put m.cuepointNames, m.cuepointTimes)",
                                 server.url("/cues.qla"))),
            "[\"first\", \"second\"] [200, 600]");
}

// A download that fails before the header has come puts the member into its error state, and ends its operation with
// that failure, where the member waited for the header for as long as it was asked to.
TEST_F(StreamingAudioMovie, ADownloadThatFailsBeforeTheHeaderIsAnError) {
  const std::string file = bundle_.read("cues.qla");
  const struct {
    ScriptedServer::Reply reply;
    const char* expected;
  } cases[] = {
      {{"HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}, "9 2 \". 80041045.\" 1 4165"},
      {{fmt::format("HTTP/1.0 200 OK\r\nContent-Length: {}\r\n\r\n", file.size()) + file.substr(0, 100)},
       "9 2 \". 800412e4.\" 1 4836"},
  };
  for (const auto& [reply, expected] : cases) {
    ScriptedServer server(reply);
    EXPECT_EQ(authored(fmt::format(R"(m = new(#QLA)
m.URL = "{}"
m.ForcePreloadCuepoints()
id = getLatestNetID()
put m.state, m.GetError(), m.GetErrorString(), netDone(id), netError(id))",
                                   server.url("/cues.qla"))),
              expected)
        << reply.first.substr(0, 12);
  }
}

// In the safe player the member asks before it reaches an address, as the movie's other transfers do; refused, it
// sends nothing and fails as for a file that is not there.
TEST_F(StreamingAudioMovie, AsksBeforeItReachesAnAddressInTheSafePlayer) {
  ScriptedServer server(ScriptedServer::Reply{ScriptedServer::ok(bundle_.read("cues.qla"))});
  testing::internal::CaptureStderr();
  const std::string output = authored(fmt::format(R"(_player.safePlayer = 1
m = new(#QLA)
m.URL = "{}"
m.Play()
put m.state, m.GetError(), m.GetErrorString())",
                                                  server.url("/cues.qla")));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "9 2 \". 80040006.\"");
  EXPECT_NE(log.find("wants to reach " + server.url("/cues.qla")), std::string::npos) << log;
  EXPECT_TRUE(server.requests().empty());
}

// A stream that cannot be opened is a new stream all the same: the member knows nothing of it, and nothing of the one
// that it played before.
TEST_F(StreamingAudioMovie, AStreamThatCannotOpenKeepsNothingOfTheOneBefore) {
  bundle_.write("tagged.qla", id3Tag(3, id3Frame("TIT2", std::string("\0Tagged", 7))) + bundle_.read("cues.qla"));
  const char* const facts = "put m.state, m.duration, m.bitrate, m.id3Tags, m.cuepointNames, m.copyrightInfo";
  EXPECT_EQ(authored(fmt::format("m = new(#QLA)\nm.URL = \"{}\"\nm.ForcePreloadCuepoints()\n{}\nm.Stop()\n"
                                 "m.URL = \"{}\"\nm.Play()\n{}",
                                 bundle_ / "tagged.qla", facts, bundle_ / "missing.qla", facts)),
            "1 1.0000 32000 [#TIT2: \"Tagged\"] [\"first\", \"second\"] \"(c) Ruvi\"\n9 0.0000 0 VOID [] VOID");
}

TEST_F(StreamingAudioMovie, WaitsForAStalledDownloadAndPlaysOn) {
  ASSERT_TRUE(
      bundle_.run("sox -n -r 22050 -c 1 -b 16 long.wav synth 6 sine 440 && lame -t --quiet -b 32 long.wav long.mp3"));
  const std::string file = qlaFile({}, {{500, "early"}, {5000, "late"}}, bundle_.read("long.mp3"));
  const std::string reply = ScriptedServer::ok(file);
  const size_t cut = reply.size() - file.size() + 12000;
  ScriptedServer server(ScriptedServer::Reply{reply.substr(0, cut), reply.substr(cut)});
  author(server.url("/long.qla"));
  HeadlessPlayer player(bundle_);
  EXPECT_EQ(ticksUntil(player, "early"), "[#sound3, 1, \"early\"] 3 3");
  player.tick(60 * 6);
  EXPECT_EQ(player.output(), "");
  server.release();
  EXPECT_EQ(ticksUntil(player, "late"), "[#sound3, 2, \"late\"] 3 3");
}

// While a stream stalls, the share of it that has come is taken of the length that the server gave; a server that
// gives none leaves the total unknown, which counts as 999,999,999 bytes, until the duration is known.
TEST_F(StreamingAudioMovie, StreamsItsShareOfTheLengthThatTheServerGives) {
  ASSERT_TRUE(
      bundle_.run("sox -n -r 22050 -c 1 -b 16 long.wav synth 6 sine 440 && lame -t --quiet -b 32 long.wav long.mp3"));
  const std::string file = bundle_.read("long.mp3");
  constexpr size_t kCome = 12000;
  const std::pair<std::string, double> cases[] = {
      {ScriptedServer::ok(file), kCome * 100.0 / static_cast<double>(file.size())},
      {"HTTP/1.0 200 OK\r\n\r\n" + file, kCome * 100.0 / 999999999},
  };
  for (const auto& [reply, share] : cases) {
    SCOPED_TRACE(reply.substr(0, reply.find("\r\n\r\n")));
    const size_t cut = reply.size() - file.size() + kCome;
    ScriptedServer server(ScriptedServer::Reply{reply.substr(0, cut), reply.substr(cut)});
    author(server.url("/long.mp3"), "",
           puttingEachChange(R"(member("stream").state && member("stream").percentStreamed)"));
    HeadlessPlayer player(bundle_);
    // Playing, once what came before the stall has all come.
    const std::string playing = fmt::format("\"3 {:.4f}\"", share);
    const std::string output = ticksUntil(player, playing);
    EXPECT_NE(output.find(playing), std::string::npos) << output;
    server.release();
  }
}

// A plain file is told from other sounds by its first frames, which it waits for when they come slowly.
TEST_F(StreamingAudioMovie, WaitsForThePlainFramesOfASlowDownload) {
  ASSERT_TRUE(bundle_.run("sox -n -r 44100 -c 2 -b 16 b.wav synth 0.5 sine 440 && lame -t --quiet -b 128 b.wav b.mp3"));
  const std::string file = bundle_.read("b.mp3");
  const std::string reply = ScriptedServer::ok(file);
  const size_t cut = reply.size() - file.size() + 400;  // less than two frames
  ScriptedServer server(ScriptedServer::Reply{reply.substr(0, cut), reply.substr(cut)});
  author(server.url("/b.mp3"), "", puttingEachChange("member(\"stream\").state"));
  HeadlessPlayer player(bundle_);
  EXPECT_EQ(ticksUntil(player, "1"), "1");
  player.tick(60);
  EXPECT_EQ(player.output(), "");
  server.release();
  EXPECT_EQ(ticksUntil(player, "5"), "3\n5");
}

// A plain file behind a tag that comes from a server in steps plays whole, whether the server gives its length or
// ends the connection at its end. The tag is read once, though less of the audio after it has come than its first
// frames are looked for in, where the audio that came next was read as more tag. A stream of no length streams less
// than all of itself while it comes, not many times the part of it that the tag is, and is as long as its frames once
// it has all come, where its duration stayed 0.
TEST_F(StreamingAudioMovie, PlaysATaggedFileThatComesInSteps) {
  const std::string audio = bundle_.read("raw.mp3");
  const std::string file = id3Tag(3, id3Frame("TIT2", std::string("\0Tagged", 7))) + audio;
  const size_t tagSize = file.size() - audio.size();
  const std::string withoutLength = "HTTP/1.0 200 OK\r\n\r\n" + file;
  for (const std::string& reply : {ScriptedServer::ok(file), withoutLength}) {
    // Before the first frames have all come, and after them but before the end.
    for (const size_t afterTag : {size_t{1000}, audio.size() - 80}) {
      SCOPED_TRACE(reply.substr(0, reply.find("\r\n\r\n")) + fmt::format(", {} bytes after the tag", afterTag));
      const size_t cut = reply.size() - file.size() + tagSize + afterTag;
      ScriptedServer server(ScriptedServer::Reply{reply.substr(0, cut), reply.substr(cut)});
      author(server.url("/tagged.mp3"), "",
             puttingEachChange(R"(member("stream").state && (member("stream").percentStreamed <= 100) && \
member("stream").duration)"));
      HeadlessPlayer player(bundle_);
      std::string output = ticksUntil(player, "1 ");
      player.tick(30);
      if (const std::string stalled = player.output(); !stalled.empty()) output += "\n" + stalled;
      server.release();
      output += "\n" + ticksUntil(player, "5 ");
      EXPECT_EQ(output.find(" 0 "), std::string::npos) << output;
      EXPECT_NE(output.find("\"3 1 "), std::string::npos) << output;
      EXPECT_EQ(output.substr(output.rfind('\n') + 1), "\"5 1 1.0710\"") << output;
    }
  }
}

// A variable-rate stream without a Xing header is as long as its frames once it has all come, as a file is: a short one
// that has come whole before its header is read, which read short as its frames were walked by seeking back in a
// stream that goes only forward, and a long one that comes as it plays, which kept the estimate from its first
// frames' rate.
TEST_F(StreamingAudioMovie, CountsTheFramesOfAVariableRateStreamOnceItHasCome) {
  // Noise that fades in, whose first frames have a higher rate than the rest.
  ASSERT_TRUE(
      bundle_.run("for s in 1 6; do sox -n -r 44100 -c 1 -b 16 $s.wav synth $s whitenoise fade h 0.8 2>/dev/null "
                  "&& lame -t --quiet -V 2 $s.wav $s.mp3 && mpg123 -q -s $s.mp3 > $s.raw; done"));
  // The state and duration as each changes once the header is read: "1 3.5771" while the file comes.
  const auto durationIn = [](const std::string& output) {
    return std::stod(output.substr(output.rfind(' ') + 1, output.size() - output.rfind(' ') - 2));
  };
  // More than the member reads ahead of its header comes before the stall.
  for (const auto& [name, stall] : {std::pair{"1", size_t{0}}, {"6", size_t{40000}}}) {
    SCOPED_TRACE(name);
    const double seconds = static_cast<double>(bundle_.read(name + std::string(".raw")).size()) / 2 / 44100;
    const std::string file = bundle_.read(name + std::string(".mp3"));
    const std::string reply = ScriptedServer::ok(file);
    const size_t cut = reply.size() - file.size() + (stall ? stall : file.size());
    ScriptedServer server(ScriptedServer::Reply{reply.substr(0, cut), reply.substr(cut)});
    author(server.url("/v.mp3"), "",
           puttingEachChange("member(\"stream\").state && member(\"stream\").duration",
                             "member(\"stream\").duration > 0"));
    HeadlessPlayer player(bundle_);
    if (stall) {
      const std::string whileComing = ticksUntil(player, "\"1 ");
      EXPECT_GT(std::abs(durationIn(whileComing) - seconds), 0.1) << "an estimate";
    }
    server.release();
    std::string last;
    eventually([&] {
      player.tick();
      const std::string more = player.output();
      if (!more.empty()) last = more;
      return !last.empty() && std::abs(durationIn(last) - seconds) < 0.0001;
    });
    EXPECT_NEAR(durationIn(last), seconds, 0.0001);
  }
}

// A file is as long as the samples of its frames, from the disk and from a server alike, as mpg123 decodes them one by
// one: frames at 22,050 Hz after frames at 44,100 Hz decode to 576 samples each, heard at the first rate, where mpg123
// stops; frames go on past bytes of damage between them; a first frame that holds a Xing header counting bytes but
// not frames is counted with the others, but is no sound.
TEST_F(StreamingAudioMovie, AFileIsAsLongAsTheSamplesOfItsFramesFromTheDiskAndFromAServer) {
  ASSERT_TRUE(
      bundle_.run("sox -n -r 44100 -c 2 -b 16 s1.wav synth 0.3 sine 440 && sox -n -r 22050 -c 2 -b 16 s2.wav synth 0.3 "
                  "sine 660 && lame -t --quiet -b 128 s1.wav s1.mp3 && lame -t --quiet -b 64 s2.wav s2.mp3 && "
                  "cat s1.mp3 s2.mp3 > s.mp3 && mpg123 -q -s s1.mp3 > s.raw && mpg123 -q -s s2.mp3 >> s.raw && "
                  "head -c 300 /dev/zero | tr '\\0' U > junk && cat s1.mp3 junk s1.mp3 > d.mp3 && "
                  "mpg123 -q -s d.mp3 > d.raw && lame --quiet -b 128 s1.wav x.mp3 && "
                  "mpg123 -q --no-gapless -s x.mp3 > x.raw"));
  // The flags give the byte count and the table of contents, which then follow the flags.
  const std::string tagged = bundle_.read("x.mp3");
  constexpr size_t kFlags = 40, kFrames = kFlags + 4, kBytesAndTable = 104;
  ASSERT_EQ(tagged.substr(kFlags - 4, 8), std::string("Info\0\0\0\x0f", 8));
  bundle_.write("x.mp3", tagged.substr(0, kFlags) + std::string("\0\0\0\x06", 4) +
                             tagged.substr(kFrames + 4, kBytesAndTable) + tagged.substr(kFrames + kBytesAndTable));
  for (const std::string name : {"s", "d", "x"}) {
    SCOPED_TRACE(name);
    const double seconds = static_cast<double>(bundle_.read(name + ".raw").size()) / 4 / 44100;
    author(bundle_ / (name + ".mp3"), "", puttingEachChange("member(\"stream\").duration"));
    {
      HeadlessPlayer player(bundle_);
      player.tick(60);
      const std::string output = player.output();
      EXPECT_NEAR(std::stod(output.substr(output.rfind('\n') + 1)), seconds, 0.0001) << output;
    }
    // The same file from a server, whole before its header is read and in two steps, counted as its frames go by.
    const std::string file = bundle_.read(name + ".mp3");
    const std::string reply = ScriptedServer::ok(file);
    for (const size_t stall : {file.size(), size_t{5000}}) {
      SCOPED_TRACE(stall);
      const size_t cut = reply.size() - file.size() + stall;
      ScriptedServer server(ScriptedServer::Reply{reply.substr(0, cut), reply.substr(cut)});
      author(server.url("/" + name + ".mp3"), "",
             puttingEachChange("member(\"stream\").duration", "member(\"stream\").duration > 0"));
      HeadlessPlayer player(bundle_);
      std::string last = stall < file.size() ? ticksUntil(player, ".") : "";
      server.release();
      eventually([&] {
        player.tick();
        const std::string more = player.output();
        if (!more.empty()) last = more.substr(more.rfind('\n') + 1);
        return !last.empty() && std::abs(std::stod(last) - seconds) < 0.0001;
      });
      EXPECT_EQ(last.substr(0, 6), fmt::format("{:.4f}", seconds));
    }
  }
}

TEST_F(StreamingAudioMovie, KeepsItsPropertiesAndReadsAPlainFilesTags) {
  author(bundle_ / "plain.mp3", "m.volume = 300\nm.preLoadTime = 7", R"(on startMovie
  m = member("stream")
  put m.volume, m.preLoadTime, m.soundChannel, m.state, m.id3Tags
  m.Play()
end
on half
  m = member("stream")
  put m.state, m.samplerate, m.numChannels, m.bitrate, m.mpegLayer, m.id3Tags[#TIT2], m.cuepointNames
  m.Pause()
  put m.state, m.currentChannel
  m.Pause()
  m.Play()
  put m.state, m.currentChannel
end
on finale
  put member("stream").state, member("stream").percentPlayed
end)");
  HeadlessPlayer player(bundle_);
  player.tick(60 * 4);
  EXPECT_EQ(player.output(), "255 7 3 0 VOID\n3 22050 1 32000 3 \"Song\" []\n4 3\n3 3\n5 100.0000");
}

// A relative URL reads back from the movie's folder, whether or not a file is there yet.
TEST_F(StreamingAudioMovie, ReadsARelativeUrlFromTheMoviesFolder) {
  author("plain.mp3", "", R"(on startMovie
  m = member("stream")
  put m.URL
  repeat with u in ["later.mp3", "sub/later.mp3", "sub/../later.qla"]
    m.URL = u
    put m.URL
  end repeat
end
on half
end
on finale
end)");
  HeadlessPlayer player(bundle_);
  player.tick(2);
  EXPECT_EQ(player.output(), fmt::format("\"{}\"\n\"{}\"\n\"{}\"\n\"{}\"", bundle_ / "plain.mp3", bundle_ / "later.mp3",
                                         bundle_ / "sub/later.mp3", bundle_ / "later.qla"));
}

// A stream played on a channel where a sound object plays stops that object, as a sound of the player's own would:
// the object is idle, and a sound queued on it later plays.
TEST_F(StreamingAudioMovie, TakesItsChannelFromTheSoundObjectThatPlaysThere) {
  author(bundle_ / "raw.mp3",
         fmt::format("t = new(#sound)\nt.importFileInto(\"{0}\")\nt.name = \"tone\"\n"
                     "t = new(#sound)\nt.importFileInto(\"{0}\")\nt.name = \"later\"",
                     bundle_ / "a.wav"),
         R"(on startMovie
  sound(3).play(member("tone"))
  member("stream").Play()
end
on half
  put member("stream").currentChannel, sound(3).status
end
on finale
  put member("stream").state, sound(3).status
  sound(3).queue(member("later"))
  sound(3).play()
  put sound(3).status, sound(3).member.name
end)");
  HeadlessPlayer player(bundle_);
  player.tick(60 * 2);
  EXPECT_EQ(player.output(), "3 0\n5 0\n3 \"later\"");
}

// A sound queued on the stream's channel, and not played, waits for the stream: the stream is heard to its end, the
// queued sound is loaded onto the channel once the stream has left it, and a play then starts it. Before, the queued
// sound was loaded onto the channel as soon as it was ready, which stopped the stream a few steps after the queue.
TEST_F(StreamingAudioMovie, PlaysOnOverASoundQueuedOnItsChannel) {
  author(bundle_ / "raw.mp3",
         fmt::format("t = new(#sound)\nt.importFileInto(\"{}\")\nt.name = \"tone\"",
                     bundle_.write("tone.wav", waveFile(44100, 1, 22050, [](int64_t, int) { return int16_t{8000}; }))),
         R"(on startMovie
  member("stream").Play()
end
on enterFrame
  global frames
  frames = frames + 1
  if frames = 10 then sound(3).queue(member("tone"))
  if frames = 30 or frames = 90 then put member("stream").state, sound(3).status, soundBusy(3)
  if frames = 90 then sound(3).play()
end
on half
end
on finale
end)");
  const auto [output, heard] = playHearing(bundle_, 300);
  // Still playing with the tone loaded and waiting; then ended, the tone queued on the channel.
  EXPECT_EQ(output, "3 1 1\n5 2 1");
  // The second of the stream, then the tone after it. The tone is the one long run of its level: a decoded frame of
  // the stream can meet that level by chance, and which one does depends on the machine's decoder.
  const auto levelAt = [&](int64_t frame) { return std::lround(heard[static_cast<size_t>(frame) * 2] * 32768); };
  const auto frames = static_cast<int64_t>(heard.size() / 2);
  int64_t firstOfTone = -1, toneFrames = 0;
  for (int64_t frame = 0, runStart = 0; frame <= frames; ++frame) {
    if (frame < frames && levelAt(frame) == 8000) continue;
    if (frame - runStart > toneFrames) firstOfTone = runStart, toneFrames = frame - runStart;
    runStart = frame + 1;
  }
  int64_t streamFrames = 0, lastOfStream = 0;
  for (int64_t frame = 0; frame < frames; ++frame) {
    if (frame >= firstOfTone && frame < firstOfTone + toneFrames) continue;
    if (levelAt(frame) != 0) ++streamFrames, lastOfStream = frame;
  }
  EXPECT_GT(streamFrames, 44100 * 95 / 100);
  EXPECT_EQ(toneFrames, 22050);
  EXPECT_GT(firstOfTone, lastOfStream);
}

TEST_F(StreamingAudioMovie, ItsSpriteStartsItAndAnswersFromTheChannel) {
  author(bundle_ / "cues.qla", "", R"(on cuePassed channel, number, name
  put [channel, number, name]
end
on half
  s = sprite(1)
  put s.mediaBusy, s.mostRecentCuePoint, s.isPastCuePoint(1), s.isPastCuePoint(2), s.isPastCuePoint("first")
  -- A name is asked of the channel as it stands, never made into a script.
  put s.isPastCuePoint(QUOTE & "), put(" & QUOTE & "injected" & QUOTE & "), (" & QUOTE)
end
on finale
  s = sprite(1)
  put s.mediaBusy, s.mostRecentCuePoint, s.isPastCuePoint(1), member("stream").state
end)",
         "sprite(1).member = m");
  HeadlessPlayer player(bundle_);
  player.tick(60 * 4);
  EXPECT_EQ(player.output(), "[1, 1, \"first\"]\n1 1 1 0 1\n0\n[1, 2, \"second\"]\n0 0 0 5");
}

// A file that arrives from a server answers its sprite's questions about cue points from the channel as it plays.
TEST_F(StreamingAudioMovie, ItsSpriteAnswersTheCuePointsOfAStreamFromTheChannel) {
  ScriptedServer server(ScriptedServer::Reply{ScriptedServer::ok(bundle_.read("cues.qla"))});
  author(server.url("/cues.qla"), "", R"(on cuePassed channel, number, name
  s = sprite(1)
  put [number, name], s.mostRecentCuePoint, s.isPastCuePoint(number), s.isPastCuePoint(name)
  put s.isPastCuePoint(number + 1), s.isPastCuePoint("second"), s.mediaBusy
end
on half
end
on finale
end)",
         "sprite(1).member = m");
  HeadlessPlayer player(bundle_);
  EXPECT_EQ(ticksUntil(player, "second"), "[1, \"first\"] 1 1 1\n0 0 1\n[2, \"second\"] 2 1 1\n0 1 1");
}

TEST_F(StreamingAudioMovie, PlaysOnOverDamageAndRefusesAStreamTooShortForAHeader) {
  std::string damaged = bundle_.read("cues.qla");
  for (size_t at = damaged.size() / 3; at < damaged.size() / 3 + 700; ++at) damaged[at] = static_cast<char>(at * 7);
  bundle_.write("damaged.qla", damaged);
  bundle_.write("short.qla", qlaFile({}, {}).substr(0, 200));
  author(bundle_ / "damaged.qla", "", std::string(kCuePrinter) + R"(on finale
  m = member("stream")
  put m.state
  m.URL = ")" + bundle_ / "short.qla" + R"("
  m.Play()
  repeat with i = 1 to 5
    m.Idle()
  end repeat
  put m.state, m.GetError(), m.GetErrorString()
end)");
  HeadlessPlayer player(bundle_);
  player.tick(60 * 4);
  EXPECT_EQ(player.output(), "[#sound3, 1, \"first\"] 3 3\n[#sound3, 2, \"second\"] 3 3\n5\n9 3 \". 80040bbe.\"");
}

TEST(StreamingAudio, TakesTheDurationOfAVariableRateFileFromItsXingHeader) {
  TempFolder folder;
  ASSERT_TRUE(folder.run("sox -n -r 22050 -c 1 -b 16 a.wav synth 1 sine 440 && lame --quiet -V 5 a.wav v.mp3"));
  // 41 frames of 576 samples, as the Xing header that lame writes says. It has no tag, so no tags.
  EXPECT_EQ(authored(fmt::format(R"(m = new(#QLA)
m.URL = "{}"
put m.duration
m.ForcePreloadCuepoints()
put m.state, m.duration, m.mpegLayer, m.percentStreamed, m.id3Tags)",
                                 folder / "v.mp3")),
            "0.0000\n1 1.0710 3 100.0000 VOID");
}

// Without a Xing header, a plain file that is all there is as long as its frames, whatever rate each frame has.
TEST(StreamingAudio, CountsTheFramesOfAVariableRateFileWithoutAXingHeader) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 44100 -c 1 -b 16 a.wav synth 1 sine 440 && lame -t --quiet -V 2 a.wav v.mp3 && "
                 "mpg123 -q -s v.mp3 > v.raw"));
  const double seconds = static_cast<double>(folder.read("v.raw").size()) / 2 / 44100;
  const std::string duration = authored(fmt::format(R"(m = new(#QLA)
m.URL = "{}"
m.ForcePreloadCuepoints()
put m.duration)",
                                                    folder / "v.mp3"));
  EXPECT_NEAR(std::stod(duration), seconds, 0.0001);
}

TEST(StreamingAudio, DescribesOtherSoundsThatItCannotStream) {
  TempFolder folder;
  ASSERT_TRUE(folder.run("sox -n -r 22050 -c 1 -b 16 a.wav synth 1 sine 440"));
  // The readers know the file; no stream decompressor takes its samples.
  EXPECT_EQ(authored(fmt::format(R"(m = new(#QLA)
m.URL = "{}"
m.ForcePreloadCuepoints()
put m.state, m.samplerate, m.numChannels, m.bitsPerSample, m.duration, m.GetError(), m.GetErrorString())",
                                 folder / "a.wav")),
            "9 22050 1 16 1.0000 2 \". 80040001.\"");
}

TEST(StreamingAudio, AnnouncesItsStreamsToTheNetworkScripts) {
  TempFolder folder;
  folder.write("a.qla", qlaFile({}, {}));
  EXPECT_EQ(authored(fmt::format(R"(m = new(#QLA)
m.URL = "{}"
put getLatestNetID()
m.Play()
id = getLatestNetID()
put id, netDone(id)
m.Stop()
put netDone(id), netError(id))",
                                 folder / "a.qla")),
            "0\n1 0\n1 \"OK\"");
}

// The member type as registered; the registry makes a member's sprite actors, and one that no member has introduced
// itself to answers nothing.
TEST(StreamingAudio, RegistersItsMemberTypeAndActor) {
  AuthoringSession session;
  RegistryDict* type = reg_GetRegCache()->find(ZunID("AC404223-000A-10EF-0000-0800072C6327"), IZunMmXAsset::kId);
  ASSERT_TRUE(type);
  EXPECT_EQ(type->getOr(key::kSymbolString, std::string()), "QLA");
  EXPECT_EQ(type->getOr(key::kDisplayNameString, std::string()), "** String Not Available! **");
  EXPECT_EQ(type->getOr(key::kDisplayCategoryString, std::string()), "Media");
  EXPECT_EQ(type->getOr(key::kActorType, int64_t{0}), 1);
  EXPECT_EQ(type->getOr(key::kAssetCaps, int64_t{0}), 3);
  EXPECT_TRUE(reg_IsSafeForQuellarin(ZunID("AC404223-000A-10EF-0000-0800072C6327")));

  Ref<IZunMmXSpriteActor> actor;
  ASSERT_EQ(reg_CreateInstance(qla::kActorClassId, actor), kOk);
  ActorCaps caps;
  ASSERT_EQ(actor->GetCaps(caps), kOk);
  EXPECT_EQ(caps.events, 98u);
  EXPECT_EQ(caps.spriteFlags, 1u);
  ScriptValue value;
  EXPECT_EQ(actor->GetProp(sym_NameStoreFind("mediaBusy"), value), ZunResult{0x80040004});
  ZunMmCallInfo call{.method = sym_NameStoreFind("isPastCuePoint")};
  EXPECT_EQ(actor->CallFunction(call), ZunResult{0x80040004});
}

// What the member and sound objects read of a change of the player's play state: the state, as a 16-bit number.
TEST(StreamingAudio, HearsThePlayStateAsANumber) {
  struct Listener final : Component<IZunNotificationClient> {
    ZunResult Notify(const ZunID& id, void* data, void*) override {
      if (id == NotifyPlayState && data) heard.push_back(*static_cast<const int16_t*>(data));
      return kOk;
    }
    std::vector<int16_t> heard;
  };
  AuthoringSession session;
  PlayerInstance& player = session.engine().player();
  const auto listener = makeRef<Listener>();
  ASSERT_EQ(reg_RegisterNotificationClient(*player.context->player, *listener, NotifyPlayState, {}, nullptr), kOk);
  shell_PlayerPlay(player);
  EXPECT_EQ(listener->heard, std::vector<int16_t>{1});
  reg_UnregisterNotificationClient(*player.context->player, *listener, nullptr, {});
}

TEST(StreamingAudio, ReportsItsErrorsThroughItsState) {
  EXPECT_EQ(authored(R"(m = new(#QLA)
put m.volume, m.preLoadTime, m.soundChannel, m.state, m.URL, m.copyrightInfo, m.cuepointNames
m.volume = -5
put m.volume
m.Pause()
m.Idle()
put m.state, m.GetError(), m.GetErrorString()
m.URL = "/nowhere/at/all.qla"
m.Play()
put m.state, m.GetError(), m.GetErrorString()
m.Stop()
put m.state
m.URL = 3)"),
            "255 5 0 0 \"http://localhost/samples/noURL.qla\" VOID []\n0\n0 0 \"\"\n"
            "9 2 \". 80040006.\"\n0\nerror 10");
}

// A sound object that takes the stream's channel ends the stream there: the member finishes at its next step, as at
// the end of its sound, and no longer holds the channel, so that stopping it leaves the object playing.
TEST_F(StreamingAudioMovie, FinishesWhenASoundObjectTakesItsChannel) {
  author(bundle_ / "raw.mp3",
         fmt::format("t = new(#sound)\nt.importFileInto(\"{}\")\nt.name = \"tone\"", bundle_ / "a.wav"),
         R"(on startMovie
  member("stream").Play()
end
on half
  put member("stream").state
  sound(3).play([#member: member("tone"), #loopCount: 0])
end
on finale
  m = member("stream")
  put m.state, m.currentChannel, m.currentTime, m.percentPlayed
  m.Stop()
  put m.state, sound(3).status, sound(3).member.name, soundBusy(3)
end)");
  HeadlessPlayer player(bundle_);
  player.tick(60 * 2);
  EXPECT_EQ(player.output(), "3\n5 0 0 100.0000\n0 3 \"tone\" 1");
}

// Stopped before it has seen that a sound object took its channel, the member stops the channel as the player stops
// it: the object is idle then, and a sound queued on it later plays.
TEST_F(StreamingAudioMovie, StoppedOnAChannelASoundObjectTookStopsThatObject) {
  author(bundle_ / "raw.mp3",
         fmt::format("t = new(#sound)\nt.importFileInto(\"{0}\")\nt.name = \"tone\"\n"
                     "t = new(#sound)\nt.importFileInto(\"{0}\")\nt.name = \"later\"",
                     bundle_ / "a.wav"),
         R"(on startMovie
  member("stream").Play()
end
on half
  sound(3).play([#member: member("tone"), #loopCount: 0])
  put sound(3).status, sound(3).member.name
  member("stream").Stop()
  put member("stream").state, sound(3).status, soundBusy(3)
end
on finale
  sound(3).queue(member("later"))
  sound(3).play()
  put sound(3).status, sound(3).member.name
end)");
  HeadlessPlayer player(bundle_);
  player.tick(60 * 2);
  EXPECT_EQ(player.output(), "3 \"tone\"\n0 0 0\n3 \"later\"");
}

// A compressed file that comes from its server in pieces, each cut inside a frame, plays by playFile as the same file
// does when it comes whole, and that as mpg123 decodes it: plain MPEG audio as lame writes it, and the same frames
// behind a QLA header. Before, a file still arriving was heard not at all, and a plain one would have ended where its
// frames had come when it was started.
TEST(PlayedFiles, ACompressedFileComingInPiecesCutInsideFramesPlaysAsItDoesWhole) {
  TestBundle bundle;
  // At the output's rate, so that what is heard at each wait is not a resampling of the silence there.
  ASSERT_TRUE(
      bundle.run("sox -n -r 44100 -c 1 -b 16 a.wav synth 1 sine 440 gain -3 && lame -t --quiet -b 64 a.wav a.mp3 && "
                 "mpg123 -q -s a.mp3 > a.raw"));
  const std::string mp3 = bundle.read("a.mp3");
  // What plays when the file arrives in pieces cut at these places, each frame's sides as 16-bit values.
  const auto heard = [&](const std::string& file, const std::vector<size_t>& cuts) {
    ScriptedServer server(replyInPieces(file, cuts));
    authorPlayingWhenCome(bundle, server.url("/a.snd"), cuts.empty() ? file.size() : cuts[0]);
    std::string output;
    const std::vector<float> samples = hearArrivingFile(bundle, server, cuts.size(), output);
    EXPECT_EQ(output, "1#come");
    std::vector<std::pair<long, long>> frames;
    for (size_t at = 0; at + 1 < samples.size(); at += 2)
      frames.emplace_back(std::lround(samples[at] * 32768), std::lround(samples[at + 1] * 32768));
    return frames;
  };
  // Those frames but the silent ones, as at the waits.
  const auto sounding = [](std::vector<std::pair<long, long>> frames) {
    std::erase(frames, std::pair<long, long>{0, 0});
    return frames;
  };
  const std::string raw = bundle.read("a.raw");
  std::vector<long> decoded(raw.size() / 2);
  for (size_t at = 0; at < decoded.size(); ++at) {
    int16_t value;
    std::memcpy(&value, raw.data() + 2 * at, 2);
    decoded[at] = value;
  }
  // The first loud sample, where what is heard and what mpg123 decodes are lined up.
  const auto loud = [](auto begin, auto end, auto level) {
    return std::find_if(begin, end, [&](const auto& value) { return std::abs(level(value)) > 1000; }) - begin;
  };
  // Where each frame begins: at 64 kbit/s and 44.1 kHz a frame is 208 bytes, and one more when its header's padding
  // bit is set.
  std::vector<size_t> frame = {0};
  while (frame.back() + 4 < mp3.size())
    frame.push_back(frame.back() + 208 + (static_cast<uint8_t>(mp3[frame.back() + 2]) >> 1 & 1));
  ASSERT_GT(frame.size(), 30u);
  // The QLA header gives the length, a second.
  const std::string qla = qlaFile({.later = false, .rate = 44100}, {}, mp3);
  struct Case {
    std::string name;
    const std::string& file;
    size_t header;
    size_t frames;
  };
  for (const Case& row : {Case{"plain", mp3, 0, std::string::npos}, Case{"QLA", qla, qla.size() - mp3.size(), 44100}}) {
    SCOPED_TRACE(row.name);
    // Heard whole, it is mpg123's samples, the length that the file gives, then silence.
    const auto whole = heard(row.file, {});
    const size_t length = std::min(row.frames, decoded.size());
    const ptrdiff_t first = loud(decoded.begin(), decoded.end(), [](long value) { return value; });
    const ptrdiff_t start = loud(whole.begin(), whole.end(), [](const auto& frame) { return frame.first; }) - first;
    ASSERT_GE(start, 0);
    ASSERT_GE(whole.size(), start + length + 1000);
    for (size_t at = 0; at < whole.size() - start; ++at) {
      const auto [left, right] = whole[start + at];
      ASSERT_LE(std::abs(left - (at < length ? decoded[at] : 0)), 1) << at;
      ASSERT_EQ(left, right) << at;
    }
    // Cut inside the second frame, so that only the first has come whole; then 2 bytes into a frame's header, 50
    // bytes into a frame and a byte before the next.
    for (const std::vector<size_t>& cuts :
         {std::vector<size_t>{frame[1] + 30}, {frame[7] + 2, frame[16] + 50, frame[26] - 1}}) {
      SCOPED_TRACE(cuts.front());
      std::vector<size_t> at;
      for (const size_t cut : cuts) at.push_back(row.header + cut);
      const auto pieces = sounding(heard(row.file, at));
      EXPECT_EQ(pieces.size(), sounding(whole).size());
      EXPECT_TRUE(pieces == sounding(whole));
    }
  }
}

}  // namespace
}  // namespace ruvi
