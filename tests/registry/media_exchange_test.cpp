/*
 * Registers two made-up agents, Alpha and Beta, and checks how the media services choose a format
 * and a reader for data. The agents reach the registry through kTable, so a RegistryScope over it
 * must be alive before service() is called. FindReader gets a DataObject holding two bytes, and
 * the reader it returns passes the second byte on to a ByteReceptor, where the test can see it.
 */
#include <gtest/gtest.h>

#include "registry/media/agents.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"

namespace ruvi {
namespace {

class IReceptorByte : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("00000011-1111-2222-3333-444444444444");

  uint8_t received = 0;
};

class ByteReceptor final : public Component<IReceptorByte> {};

// Reads a format of two bytes: its mark, then the payload.
template <char kMark>
class MarkedReader final : public Component<IZunStreamReader> {
 public:
  // Connecting succeeds even when the receptor lacks IReceptorByte: receptor_ is then null and
  // ReadStream checks the mark without delivering anything.
  ZunResult ConnectReceptor(Ref<IZunUnknown> receptor, const ZunID&) override {
    receptor_ = query<IReceptorByte>(*receptor);
    return kOk;
  }
  size_t GetItemCount() override { return 1; }
  ZunResult SelectItem(size_t) override { return kOk; }
  ZunResult ReadStream(IZunStream& stream) override {
    uint8_t bytes[2] = {};
    if (failed(stream.Read(bytes, nullptr)) || bytes[0] != kMark) return kErrBadParam;
    if (receptor_) receptor_->received = bytes[1];
    return kOk;
  }

 private:
  Ref<IReceptorByte> receptor_;
};

constexpr ZunID kAlphaId = ZunID("00000012-1111-2222-3333-444444444444");
constexpr ZunID kBetaId = ZunID("00000013-1111-2222-3333-444444444444");
// Each code is four ASCII letters, first letter in the highest byte: 0x414C5048 is "ALPH". Alpha
// registers "ALPHALP2", two codes in a row, so its alias is the second half.
constexpr FormatCode kAlpha = 0x414C5048, kAlphaAlias = 0x414C5032, kBeta = 0x42455441;

ZunResult registerAgents(RegCache& cache, IZunCallback&) {
  // The last two lists are the receptors an agent can read into and write from. Alpha's second
  // list is empty, which is why the search for writers below finds Beta alone.
  registerAgent(cache, kAlphaId, {"Alpha", "alpha", "ALPHALP2", "*.al;*.alpha"}, {IReceptorByte::kId}, {});
  registerAgent(cache, kBetaId, {"Beta", "beta", "BETA", "*.be"}, {IReceptorByte::kId}, {IReceptorByte::kId});
  for (const ZunID& id : {kAlphaId, kBetaId}) cache.AddEntry(id, IZunStreamReader::kId);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<MarkedReader<'a'>>(kAlphaId), classRow<MarkedReader<'b'>>(kBetaId)};
constexpr ModuleRow kModule = {"Agents", kClasses, &registerAgents};
constexpr const ModuleRow* kTable[] = {&kModule};

template <class Interface>
Ref<Interface> service() {
  Ref<Interface> found;
  EXPECT_EQ(reg_CreateInstance(kMediaServicesClassId, found), kOk);
  return found;
}

TEST(MediaExchange, KnowsFormatsByNameTypeAndExtension) {
  const RegistryScope scope(kTable);
  EXPECT_EQ(formatCodeOf("alpha"), kAlpha);
  EXPECT_EQ(formatNameOf(kAlphaAlias), "alpha");
  EXPECT_EQ(formatNameOf(formatCodeOf(format::kSoundSamples)), format::kSoundSamples);
  EXPECT_EQ(formatCodeOf("gamma"), kUnknownFormat);

  // Case is ignored, the last extension wins, and a URL's query does not count. An extension must
  // match whole, so "x.alp" is not "*.al". A dot in a folder name gives the file no extension.
  const struct {
    const char* name;
    bool isUrl;
    FormatCode code;
  } cases[] = {
      {"x.ALPHA", false, kAlpha}, {"x.al.be", false, kBeta},           {"http://h/x.al?y.be", true, kAlpha},
      {"x.alp", false, 0},        {"dir.al/x", false, kUnknownFormat}, {"al", false, kUnknownFormat},
  };
  for (const auto& each : cases) {
    FormatCode code = 1;
    EXPECT_EQ(failed(service<IZunFormatServices>()->GetFormatOfFile(each.name, each.isUrl, code)), each.code == 0);
    EXPECT_EQ(code, each.code) << each.name;
  }
}

TEST(MediaExchange, FindsTheReaderByFormatOrByTrying) {
  const RegistryScope scope(kTable);
  // An alias is reported as the main code. Declared format 0 means trying the readers, so mark 'b'
  // finds Beta and 'c' finds none. A declared format that no agent has is not tried: 0x58585858
  // fails although Alpha would accept the mark 'a'.
  const struct {
    FormatCode declared;
    uint8_t mark;
    FormatCode found;
  } cases[] = {{kAlpha, 'a', kAlpha}, {kAlphaAlias, 'a', kAlpha}, {0, 'b', kBeta}, {0, 'c', 0}, {0x58585858, 'a', 0}};
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << each.declared << " " << each.mark);
    const auto data = makeRef<DataObject>();
    data->SetBytes(each.declared, Bytes{each.mark, 99});
    Ref<IZunReader> reader;
    FormatCode found = kUnknownFormat;
    const ZunResult result = service<IZunAgentServices>()->FindReader(data, IReceptorByte::kId, reader, &found);
    EXPECT_EQ(found, each.found);
    ASSERT_EQ(uint32_t(result), each.found ? 0 : 0x80045208u);
    if (!reader) continue;
    const auto receptor = makeRef<ByteReceptor>();
    EXPECT_EQ(reader->ReadInto(*receptor, IReceptorByte::kId), kOk);
    EXPECT_EQ(receptor->received, 99);
  }

  const auto writers = service<IZunAgentServices>()->EnumerateWriters(std::span(&IReceptorByte::kId, 1));
  ASSERT_EQ(writers.size(), 1u);
  EXPECT_EQ(writers[0].format, kBeta);
}

}  // namespace
}  // namespace ruvi
