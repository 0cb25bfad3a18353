// Sample streams, the filter stream's resampler and the conversion filters, read through the sound services.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "registry/streams/mem_stream.h"
#include "sound/filters/conversion_filters.h"
#include "sound/formats/sound_services.h"
#include "support/arriving_stream.h"

namespace ruvi {
namespace {

Ref<IZunStream> openMemory(ByteSpan bytes) {
  auto stream = makeRef<CMemStream>(bytes);
  stream->Open(StreamMode::Read, StreamSettings::Random);
  return stream;
}

// Reads to the end of the stream. A filter's read that runs out of time answers success with nothing, as on a
// loaded machine; like the channel, which asks again at its next buffer, this asks again.
Bytes readAll(IZunStream& stream) {
  Bytes all;
  uint8_t buffer[1000];
  size_t got = 0;
  for (int emptyReads = 0; emptyReads < 100;) {
    const ZunResult result = stream.Read(buffer, &got);
    emptyReads = got == 0 ? emptyReads + 1 : 0;
    all.insert(all.end(), buffer, buffer + got);
    // A source still arriving gives what has come with its answer, which ends the read for now.
    if (failed(result)) break;
  }
  return all;
}

template <class T>
Bytes bytesOf(std::initializer_list<T> values) {
  Bytes bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), std::data(values), bytes.size());
  return bytes;
}

template <class T>
std::vector<T> valuesOf(const Bytes& bytes) {
  std::vector<T> values(bytes.size() / sizeof(T));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

SoundDescription pcm(int64_t bits, int64_t channels, int64_t rate, int64_t size) {
  SoundDescription d;
  d.iBitsPerSample = bits;
  d.iBytesPerSample = bits / 8;
  d.iNumChannels = channels;
  d.iBytesPerFrame = bits / 8 * channels;
  d.iFrameRate = rate;
  d.iByteRate = rate * d.iBytesPerFrame;
  d.iSize = d.iPlaybackEnd = size;
  d.iNumFrames = d.iPlaybackEndFrame = size / d.iBytesPerFrame;
  return d;
}

// A 24-bit sample in our byte order.
void put24(Bytes& into, int32_t value) {
  for (int shift : {0, 8, 16}) into.push_back(static_cast<uint8_t>(value >> shift));
}
int32_t get24(const uint8_t* at) { return static_cast<int32_t>(at[0] << 8 | at[1] << 16 | at[2] << 24) >> 8; }

TEST(SampleStream, ConvertsTheFilesSamplesToOurs) {
  struct Case {
    int64_t bits;
    bool swap;
    bool unsignedSamples;
    Bytes stored;
    Bytes read;
  };
  const Case cases[] = {
      {16, true, false, {0x12, 0x34, 0x56, 0x78}, {0x34, 0x12, 0x78, 0x56}},
      {24, true, false, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
      {8, true, true, {0x00, 0x80, 0xFF}, {0x80, 0x00, 0x7F}},
      {16, false, true, {0x12, 0x34}, {0x12, 0x34}},
  };
  for (const Case& c : cases) {
    Bytes file = {0xEE, 0xEE};  // before the samples
    file.insert(file.end(), c.stored.begin(), c.stored.end());
    SoundDescription d = pcm(c.bits, 1, 8000, std::ssize(c.stored));
    d.iOffset = 2;
    Ref<IZunStream> stream;
    snd_SoundServices()->NewSampleStream(d, openMemory(file), c.swap, c.unsignedSamples, stream);
    ASSERT_EQ(stream->Open(StreamMode::Read, StreamSettings::Random), kOk);
    ASSERT_EQ(stream->SetPos(0), kOk);
    EXPECT_EQ(readAll(*stream), c.read) << c.bits;
    uint8_t more[4];
    size_t got = 0;
    EXPECT_EQ(stream->Read(more, &got), kErrEndOfStream);
  }
}

Bytes resampled(const SoundDescription& source, const Bytes& samples, int64_t rate, SoundDescription& out) {
  Ref<IZunStream> stream;
  EXPECT_EQ(snd_SoundServices()->NewResampleStream(source, openMemory(samples), rate, out, stream), kOk);
  EXPECT_EQ(stream->Open(StreamMode::Read, StreamSettings::Random), kOk);
  return readAll(*stream);
}

TEST(ResampleStream, InterpolatesBetweenFrames) {
  SoundDescription out;
  const Bytes twice = resampled(pcm(16, 1, 11025, 4), bytesOf<int16_t>({100, 200}), 22050, out);
  EXPECT_EQ(valuesOf<int16_t>(twice), (std::vector<int16_t>{0, 50, 100, 150}));
  EXPECT_EQ(out.iFrameRate, 22050);
  EXPECT_EQ(out.iSize, 8);
}

TEST(ResampleStream, KeepsSizesToWholeFrames) {
  SoundDescription out;
  Ref<IZunStream> stream;
  const auto services = snd_SoundServices();
  SoundDescription stereo = pcm(16, 2, 22050, 1001);
  services->NewResampleStream(stereo, openMemory(Bytes(1001)), 44100, out, stream);
  EXPECT_EQ(out.iSize, 2000);
  // Six-byte frames do not round by masking.
  SoundDescription deep = pcm(24, 2, 22050, 600);
  services->NewResampleStream(deep, openMemory(Bytes(600)), 33075, out, stream);
  EXPECT_EQ(out.iSize, 900);
  const Ref<IZunStream> source = openMemory(Bytes(10));
  services->NewResampleStream(stereo, source, 22050, out, stream);
  EXPECT_EQ(stream, source);
}

// Any frame size and any number of channels keep each channel's samples apart, across the blocks of a long read.
TEST(ResampleStream, ResamplesDeepSamplesAndManyChannels) {
  for (const int64_t channels : {1, 2, 8}) {
    constexpr int kFrames = 5000;
    Bytes samples;
    for (int frame = 0; frame < kFrames; ++frame) {
      for (int c = 0; c < channels; ++c) put24(samples, (frame * 100 + c * 7) * (c % 2 ? -1 : 1));
    }
    SoundDescription out;
    const Bytes doubled = resampled(pcm(24, channels, 8000, std::ssize(samples)), samples, 16000, out);
    const size_t frameBytes = 3 * channels;
    ASSERT_GE(doubled.size(), frameBytes * (2 * kFrames - 2)) << channels;
    for (size_t frame = 2; frame < doubled.size() / frameBytes; ++frame) {
      for (int c = 0; c < channels; ++c) {
        // Output frame n lies at input frame n/2 - 1.
        const int32_t expected = (static_cast<int32_t>(frame) * 50 - 100 + c * 7) * (c % 2 ? -1 : 1);
        ASSERT_NEAR(get24(&doubled[frame * frameBytes + c * 3]), expected, 1) << channels << " " << frame;
      }
    }
  }
}

Bytes filtered(Ref<IZunSoundFilter> filter, const SoundDescription& source, const Bytes& samples,
               SoundDescription& out) {
  Ref<IZunStream> stream;
  EXPECT_EQ(snd_SoundServices()->NewFilterStream(source, openMemory(samples), filter, out, stream), kOk);
  if (!stream) return {};
  EXPECT_EQ(stream->Open(StreamMode::Read, StreamSettings::Random), kOk);
  return readAll(*stream);
}

TEST(ConversionFilters, MixSplitAndChangeDepth) {
  SoundDescription out;
  EXPECT_EQ(valuesOf<int16_t>(filtered(snd_NewMixFilter(), pcm(16, 2, 8000, 8),
                                       bytesOf<int16_t>({30000, 10000, -20000, -20000}), out)),
            (std::vector<int16_t>{32767, -32768}));
  EXPECT_EQ(out.iNumChannels, 1);
  EXPECT_EQ(filtered(snd_NewMixFilter(), pcm(8, 2, 8000, 6), Bytes{128, 128, 255, 255, 0, 0}, out),
            (Bytes{129, 255, 0}));
  EXPECT_EQ(filtered(snd_NewDepthFilter(), pcm(16, 1, 8000, 10), bytesOf<int16_t>({0, 256, -256, 32767, -32768}), out),
            (Bytes{127, 128, 126, 254, 0}));
  EXPECT_EQ(out.iBitsPerSample, 8);
  EXPECT_EQ(valuesOf<int16_t>(filtered(snd_NewDepthFilter(), pcm(8, 1, 8000, 3), Bytes{0x80, 0xFF, 0x00}, out)),
            (std::vector<int16_t>{0, 32512, -32768}));
  // Deeper samples become 16 bits, rounded to the nearest.
  Bytes deep;
  for (const int32_t sample : {8388607, -8388608, 384, -129}) put24(deep, sample);
  EXPECT_EQ(valuesOf<int16_t>(filtered(snd_NewDepthFilter(), pcm(24, 1, 8000, 12), deep, out)),
            (std::vector<int16_t>{32767, -32768, 2, -1}));
  EXPECT_EQ(out.iBitsPerSample, 16);
  EXPECT_EQ(valuesOf<int16_t>(filtered(snd_NewDepthFilter(), pcm(32, 1, 8000, 12),
                                       bytesOf<int32_t>({INT32_MAX, INT32_MIN, 98304}), out)),
            (std::vector<int16_t>{32767, -32768, 2}));
  SoundDescription mono = pcm(16, 1, 8000, 1000);
  mono.iOffset = 54;
  EXPECT_EQ(filtered(snd_NewSplitFilter(), mono, bytesOf<int16_t>({1, -2}), out), bytesOf<int16_t>({1, 1, -2, -2}));
  EXPECT_EQ(out.iSize, 2000);
  EXPECT_EQ(out.iPlaybackEnd, 2054);
  EXPECT_EQ(out.iBytesPerFrame, 4);
  Ref<IZunStream> stream;
  EXPECT_EQ(
      snd_SoundServices()->NewFilterStream(pcm(24, 2, 8000, 6), openMemory(Bytes(6)), snd_NewMixFilter(), out, stream),
      kErrNoCompressor);
}

TEST(PreferredStream, ConvertsDepthThenChannels) {
  const auto prefs = makeRef<RegistryDict>();
  prefs->Put(key::kPrefBitsSample, int64_t{16});
  prefs->Put(key::kPrefNumChannels, int64_t{1});
  SoundDescription out;
  Ref<IZunStream> stream;
  const Bytes samples = {0x80, 0x90, 0xFF, 0xFF};
  const auto source = openMemory(samples);
  ASSERT_EQ(
      snd_SoundServices()->NewPreferredStream(pcm(8, 2, 8000, 4), source, kNoCompression, prefs.get(), out, stream),
      kOk);
  EXPECT_EQ(out.iBitsPerSample, 16);
  EXPECT_EQ(out.iNumChannels, 1);
  EXPECT_EQ(valuesOf<int16_t>(readAll(*stream)), (std::vector<int16_t>{4096, 32767}));

  const auto empty = makeRef<RegistryDict>();
  ASSERT_EQ(
      snd_SoundServices()->NewPreferredStream(pcm(8, 1, 8000, 4), source, kNoCompression, empty.get(), out, stream),
      kOk);
  EXPECT_EQ(stream, source);
}

// A chain over a source whose bytes are still arriving, as a sound that streams in: a read finds what has come, and
// the rest once it comes. The inner stream answering "nothing yet" is no end of the sound.
TEST(PreferredStream, WaitsForASourceStillArriving) {
  const auto prefs = makeRef<RegistryDict>();
  prefs->Put(key::kPrefBitsSample, int64_t{16});
  prefs->Put(key::kPrefNumChannels, int64_t{1});
  const auto source = makeRef<ArrivingStream>(Bytes{0x80, 0x80, 0x90, 0x90, 0xFF, 0xFF, 0x70, 0x70});
  source->Open(StreamMode::Read, StreamSettings::Random);
  source->arrived = 4;
  SoundDescription out;
  Ref<IZunStream> stream;
  ASSERT_EQ(
      snd_SoundServices()->NewPreferredStream(pcm(8, 2, 8000, 8), source, kNoCompression, prefs.get(), out, stream),
      kOk);
  EXPECT_EQ(valuesOf<int16_t>(readAll(*stream)), (std::vector<int16_t>{0, 8192}));
  source->arrived = 8;
  EXPECT_EQ(valuesOf<int16_t>(readAll(*stream)), (std::vector<int16_t>{32767, -8192}));
}

// A change of rate over a source still arriving makes the sound that the whole source makes, whether what has come
// ends inside a frame or between frames: bytes that come with "nothing more yet" wait for the rest of their frame.
TEST(PreferredStream, ResamplesASourceStillArrivingAsAWholeOne) {
  const Bytes samples = bytesOf<int16_t>({0, 1000, 2000, 3000, -4000, -5000, 6000, 7000});
  for (const int64_t rate : {4000, 11025, 16000}) {
    const auto prefs = makeRef<RegistryDict>();
    prefs->Put(key::kPrefFrameRate, rate);
    // What the chain gives before and after the rest of the source comes.
    const auto heard = [&](const Ref<IZunStream>& source, const std::function<void()>& arrive) {
      SoundDescription out;
      Ref<IZunStream> stream;
      EXPECT_EQ(snd_SoundServices()->NewPreferredStream(pcm(16, 1, 8000, 16), source, kNoCompression, prefs.get(), out,
                                                        stream),
                kOk);
      if (!stream) return std::vector<int16_t>{};
      Bytes all = readAll(*stream);
      arrive();
      const Bytes rest = readAll(*stream);
      all.insert(all.end(), rest.begin(), rest.end());
      return valuesOf<int16_t>(all);
    };
    const std::vector<int16_t> whole = heard(openMemory(samples), [] {});
    ASSERT_GT(whole.size(), 2u);
    for (const size_t first : {5, 6}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(first) + " bytes first");
      const auto source = makeRef<ArrivingStream>(samples);
      source->Open(StreamMode::Read, StreamSettings::Random);
      source->arrived = first;
      EXPECT_EQ(heard(source, [&] { source->arrived = samples.size(); }), whole);
    }
  }
}

TEST(FormatDict, RoundTripsAndStopsAtAMissingKey) {
  SoundDescription d = pcm(16, 2, 44100, 4000);
  d.uPlatformData[503] = 9;
  d.iBytesPerBlock = 7;
  SoundDescription back;
  ASSERT_EQ(snd_DictToFormat(*snd_NewFormatDict(d), back), kOk);
  EXPECT_EQ(std::memcmp(&back.uPlatformData, &d.uPlatformData, d.uPlatformData.size()), 0);
  EXPECT_EQ(back.iBytesPerBlock, 7);
  const auto partial = snd_NewFormatDict(d);
  partial->Remove(key::kSoundBytesPerBlock);
  SoundDescription some;
  EXPECT_EQ(snd_DictToFormat(*partial, some), kErrKeyNotFound);
  EXPECT_EQ(some.iBytesPerFrame, 4);
  EXPECT_EQ(some.SampleType, ZunID());
}

}  // namespace
}  // namespace ruvi
