// Loads any bytes as a movie with all its media, and checks that a container that can be saved opens again.

#include <cstdlib>

#include "container/chunk_file_writer.h"
#include "movie/preloading.h"
#include "support/arriving_file.h"
#include "support/test_player.h"

using namespace ruvi;

namespace {

constexpr size_t kLargestSave = 1 << 24;

// Puts the movie in the state of waiting for its container at this path, with the input as its
// download, so that loading goes on from there. Members are preloaded only if loading is done, but
// the movie is closed either way.
void loadAsMovie(TestPlayer& player, const Bytes& bytes) {
  const PathRef url = path_FromText("http://localhost/fuzz.vmov");
  MovieRecord& movie = player.movie();
  movie.loadStep = LoadStep::Container;
  movie.awaitedPath = url;
  movie.download = makeRef<ArrivingFile>(bytes);
  if (mov_LoadMovie(player.stage(), url, 0, 0) == LoadResult::Done) mov_PreloadMembers(movie, {}, {}, false);
  mov_CloseMovie(movie);
}

// Input that doesn't open, or doesn't save, is no failure and returns quietly; only a saved file
// that won't open again aborts.
void saveAndReopen(const Bytes& bytes) {
  Ref<ChunkFile> file;
  if (rif_OpenChunkFile(makeRef<ArrivingFile>(bytes), file) != ChunkError::None) return;
  Bytes saved;
  const auto sink = [&](ByteSpan piece) {
    saved.insert(saved.end(), piece.begin(), piece.end());
    // Tested after the piece is appended, so the buffer can pass 16 MiB by one piece before the
    // sink reports an error.
    return saved.size() > kLargestSave ? ChunkError::DiskFull : ChunkError::None;
  };
  std::vector<uint64_t> offsets;
  if (writeChunkFile(*file, sink, offsets) != ChunkError::None) return;
  if (rif_OpenChunkFile(makeRef<ArrivingFile>(saved), file) != ChunkError::None) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestPlayer player;
  const Bytes bytes(data, data + size);
  loadAsMovie(player, bytes);
  saveAndReopen(bytes);
  return 0;
}
