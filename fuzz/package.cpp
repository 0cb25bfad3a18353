// Arbitrary bytes read as a signed package: every chunk is tried as every kind.
#include "movie/security/package.h"

#include "registry/files/file_object.h"
#include "registry/streams/mem_stream.h"
#include "support/test_player.h"

namespace ruvi {
namespace {

// Supplies the unpacking code with a file that lives in memory: each NewStream hands out a fresh,
// empty stream, so nothing written is kept here. readPackage reads the outer RIFF chunk, then goes
// through the stream, trying the chunk codes and an unpack in each round.
class FileInMemory final : public Component<IZunFile2> {
  ZunResult SetPathFromString(std::string_view) override { return kOk; }
  ZunResult SetPath(IZunPathName&) override { return kOk; }
  Ref<IZunPathName> GetPath() override { return nullptr; }
  Ref<IZunFile2> Clone() override { return this; }
  bool Exists() override { return true; }
  ZunResult NewStream(int64_t, Ref<IZunStream2>& stream) override {
    stream = makeRef<CMemStream>();
    return kOk;
  }
};

void readPackage(ByteSpan bytes) {
  // Allocated once and never deleted, so it stays registered for later inputs.
  static auto& player [[maybe_unused]] = *new TestPlayer;  // registers the decompressor
  const auto stream = makeRef<CMemStream>(bytes);
  stream->Open(StreamMode::Read, StreamSettings::Random);
  PackageReader reader{*stream};
  PackageSection section;
  if (pkg_ReadChunk(reader, fourCC("RIFF"), section) != kOk) return;
  // Starting before at -1 lets the first round run at position 0. A round that leaves the position
  // where it was, say 40 after 40, ends the loop.
  for (int64_t before = -1, position = 0; position > before; stream->GetPos(position)) {
    before = position;
    for (const FourCC code : {fourCC("INFO"), fourCC("SIGN"), fourCC("CERT"), fourCC("FLST")}) {
      pkg_ReadChunk(reader, code, section);
    }
    pkg_UnpackFile(*stream, reader.end, *makeRef<FileInMemory>());
  }
}

}  // namespace
}  // namespace ruvi

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ruvi::readPackage({data, size});
  return 0;
}
