// The toolbox for modules that work on movie files.

#include <algorithm>

#include "host/movie/movie_object.h"
#include "host/services/file_search.h"
#include "host/support/host_classes.h"
#include "host/support/module_call.h"
#include "interfaces/host/cast.h"
#include "interfaces/host/object_refs.h"
#include "interfaces/host/utilities.h"
#include "movie/cast/cast_table.h"
#include "movie/file/net_wait.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/residency.h"
#include "movie/security/package.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/files/path_search.h"
#include "platform/system/launcher.h"
#include "platform/text/text.h"
#include "platform/window/display.h"
#include "player/facade/movie_info.h"
#include "player/members/member_props.h"
#include "player/sound/sound_commands.h"
#include "registry/keys.h"
#include "registry/streams/mem_stream.h"
#include "sound/sound_reading.h"
#include "stage/score/score_chunk.h"

namespace ruvi {
namespace {

constexpr FourCC kSndFormat = fourCC("snd ");
// Three fields of four bytes each: owner, code and chunk. packKeys and unpackKeys have to agree on
// this layout, so a change to one needs a change to the other and to this size.
constexpr size_t kKeyEntrySize = 12;

// The copy of a key table that a module holds: for each entry its owner, code and chunk.
Bytes packKeys(const KeyTable& table) {
  ByteWriter out;
  for (const KeyEntry& entry : table) {
    out.i32(entry.owner);
    out.u32(entry.code);
    out.i32(entry.chunk);
  }
  return out.take();
}

// The reverse of packKeys. Bytes short of a whole entry at the end are dropped: 30 bytes give two
// entries, and the last 6 are ignored.
KeyTable unpackKeys(ByteSpan bytes) {
  KeyTable table;
  // The braces matter: they fix the order of the three reads from left to right, which the
  // arguments of an ordinary call would not.
  for (ByteReader in(bytes); in.holds(1, kKeyEntrySize);) table.push_back({in.i32(), in.u32(), in.i32()});
  return table;
}

// A record of type Empty counts as no member, so callers have just null to test for.
MemberRecord* existingMember(const MovieRecord& movie, MovieMemberRef ref) {
  MemberRecord* member = mov_GetMember(movie, ref);
  return member && member->type != MemberType::Empty ? member : nullptr;
}

// Fills `numbers` for the three member selectors. The owner id is a single number. The other two
// give one number for each chunk type in the same order, so that a module can match types to
// indexes by position.
ZunResult describeMember(MovieDataSelector selector, MemberRecord& member, const ChunkFile* file,
                         std::vector<int64_t>& numbers) {
  if (selector == MovieDataSelector::MemberOwnerId) return numbers = {member.chunkId}, kOk;
  numbers.clear();
  for (const FourCC type : mbr_ListChunkTypes(member, false)) {
    // An index is looked up only with a file and a chunk id other than 0. A member with chunk id 0
    // and two chunk types therefore gives {kNoChunk, kNoChunk}, which keeps the list as long as
    // the list of types.
    const ChunkIndex index = file && member.chunkId != 0 ? rif_FindChildChunk(*file, type, member.chunkId) : kNoChunk;
    numbers.push_back(selector == MovieDataSelector::MemberChunkTypes ? int64_t{type} : index);
  }
  return kOk;
}

// The score is that of the player's first movie, whichever movie the module asked about. It is
// encoded anew for each query, and `scoreData` is left alone when there is no score.
ZunResult readMainScore(const PlayerRecord& player, Ref<MemHandle>& scoreData) {
  const StageContext* main = player.contexts.front()->movie->stage;
  if (!main || !main->score || !main->score->data) return kErrNoScore;
  scoreData = makeRef<MemHandle>(encodeScore(*main->score->data));
  return kOk;
}

// Runs `work` on a sound member, with its media resident.
template <class Work>
ZunResult withSound(IZunVtMovie& movie, MovieMemberRef ref, Work work) {
  return inMovie(host_MovieFromInterface(movie), kErrBadParam, [&](StageContext& stage) -> ZunResult {
    MemberRecord* member = existingMember(*stage.movie, ref);
    if (!member || member->type != MemberType::Sound) return kErrBadParam;
    // The lock comes before the search for the media and lives until `work` has returned, because
    // `own` points into the member.
    const MediaLock lock(&stage, *member);
    const auto* own = member->findData<SoundMedia>();
    if (!lock || !own) return kErrInternal;
    // A linked member's samples are read from its file, and its own media serves only to tell
    // snd_ReadSound the format. What is read lives just as long as this call, so `work` must not
    // keep a reference to it.
    if (!mbr_IsLinked(*member)) return work(*own, stage, *member);
    const std::unique_ptr<BufStream> file = openLinkedFile(*stage.movie, *member);
    const std::optional<SoundMedia> read = file ? snd_ReadSound(*file, own->format) : std::nullopt;
    return read ? work(*read, stage, *member) : kErrInternal;
  });
}

// Holds no state of its own. Methods that concern a movie go through inMovie or inScriptEnv, which
// enter its stage first and answer with a fixed code once the movie has closed.
class UtilityServices final : public Service<IZunVtUtils> {
 public:
  ZunResult QueryMovieData(MovieDataSelector selector, IZunVtMovie* movie, IZunVtCastLib* cast,
                           const MovieMemberRef* ref, MovieData& data) override {
    const auto keyed = query<IZunVtCastLibRef>(cast);
    // A cast library names its own stage, and that wins over `movie`. With neither, the owner is
    // null and inMovie answers kErrBadParam.
    StageContext* owner = keyed ? keyed->GetKey().stage : movie ? host_MovieFromInterface(*movie) : nullptr;
    return inMovie(owner, kErrBadParam, [&](StageContext& stage) {
      const CastLibRecord* record = keyed ? mov_GetCastLib(*stage.movie, keyed->GetKey().castLib) : nullptr;
      // Without a cast library the file is the movie's. An external library has its own. A library
      // that is internal or not found gives null, so ByteSwapped then answers 0 and File hands out
      // null, both with kOk.
      ChunkFile* file = !keyed                        ? stage.movie->file.file.get()
                        : record && !record->internal ? record->file.file.get()
                                                      : nullptr;
      MemberRecord* member = ref ? existingMember(*stage.movie, *ref) : nullptr;
      using enum MovieDataSelector;
      switch (selector) {
        case ByteSwapped: return data.numbers = {file && rif_IsByteSwapped(*file)}, kOk;
        case MemberOwnerId:
        case MemberChunkTypes:
        case MemberChunkIndexes: return member ? describeMember(selector, *member, file, data.numbers) : kErrBadParam;
        case File: return data.file = file, kOk;
        case MainScoreData: return readMainScore(*stage.player, data.scoreData);
        case Stage: return data.stage = &stage, kOk;
      }
      // Reached by a selector that matches no case, since the number comes from the module.
      return kErrBadParam;
    });
  }

  // A step in a walk over the chunks. The module starts with kNoChunk, which describes no chunk
  // and just gives the first one in `next`, and then passes each `next` back in until it gets
  // kNoChunk.
  ZunResult GetChunkInfo(ChunkFile& file, int32_t index, MmChunkInfo& info) override {
    info = {};
    if (index == kNoChunk) return info.next = rif_FindChunk(file, FourCC{}), kOk;
    FourCC type = 0;
    uint32_t length = 0;
    // By now `info` has been reset, so a bad index leaves none of the previous chunk's values
    // behind.
    if (rif_GetChunkInfo(file, index, type, length) != ChunkError::None) return kErrBadChunkIndex;
    const ChunkIndex next = rif_NextChunk(file, FourCC{}, index);
    // A next index of 0 or below becomes kNoChunk, so the walk has one end mark to test for.
    info = {type, length, next > 0 ? next : kNoChunk};
    return kOk;
  }
  ZunResult GetChunkInfo2(ChunkFile&, MmChunkInfo& info) override { return info = {0, 0, 0}, kErrInternal; }

  ZunResult WriteMemberRecord(IZunVtMovie& movie, MovieMemberRef ref, IZunStream& stream) override {
    return inMovie(host_MovieFromInterface(movie), kErrBadParam, [&](StageContext& stage) {
      MemberRecord* member = existingMember(*stage.movie, ref);
      // The whole chunk is built in memory before anything is written, so a missing member or a
      // failed build leaves the stream untouched.
      const Ref<MemHandle> chunk = member ? mbr_BuildMemberChunk(*stage.movie, *member) : nullptr;
      return chunk ? stream.Write(chunk->bytes(), nullptr) : kErrBadParam;
    });
  }
  ZunResult GetMovieFileInfo(std::string_view path, MmMovieFileInfo& info) override {
    // The path comes from the module, but reading needs a movie's context, so the calling movie
    // lends its own. Without a calling movie the answer is kErrInternal, and any failure to read
    // is kErrFileNotFound.
    return inMovie(callingStage(), kErrInternal, [&](StageContext& stage) {
      const std::optional<MovieInfo> read = plr_ReadMovieFileInfo(*stage.movie->context, path_FromText(path));
      if (!read) return kErrFileNotFound;
      info = {read->productVersion, read->stageRect, read->zoomingAllowed, read->copyrightInfo, read->aboutInfo};
      return kOk;
    });
  }
  ZunResult UnpackPackageFile(IZunStream& package, int64_t endOfData, IZunFile2& destination) override {
    return pkg_UnpackFile(package, endOfData, destination);
  }

  ZunResult CopyKeyTable(ChunkFile& file, Ref<MemHandle>& table) override {
    // An empty table gives a null handle and still kOk, so the module has to test the handle.
    // Otherwise it gets a packed copy, and changes to that do not reach the file.
    table = file.keys.empty() ? nullptr : makeRef<MemHandle>(packKeys(file.keys));
    return kOk;
  }
  // Works on the module's packed copy. Given (5, A, 9), (5, B, 10) and (6, A, 11), replacing A by
  // B for owner 5 with chunk 12 leaves (5, B, 12) and (6, A, 11).
  ZunResult ReplaceKeyTableEntry(MemHandle& table, int32_t ownerId, int32_t chunkIndex, uint32_t oldType,
                                 uint32_t newType) override {
    KeyTable keys = unpackKeys(table.bytes());
    std::erase_if(keys, [&](const KeyEntry& key) {
      // Entries of the new type go as well as those of the old, so the owner ends up with exactly
      // one entry of the new type. When neither is there, the call simply adds one.
      return key.owner == ownerId && (key.code == oldType || key.code == newType);
    });
    keys.push_back({ownerId, newType, chunkIndex});
    // The new entry was put at the end, so the order has to be restored before packing.
    sortKeyTable(keys);
    // The handle stays the same and its contents are replaced. Their size may change, as from 36
    // to 24 bytes in the example above, so pointers into the old bytes must not be kept.
    table.bytes() = packKeys(keys);
    return kOk;
  }
  ZunResult ReadKeyTable(MemHandle& table, bool littleEndian, Bytes& stored) override {
    stored = rif_ReadKeyTable(unpackKeys(table.bytes()), littleEndian);
    return kOk;
  }

  ZunResult ExportSoundMember(IZunVtMovie& movie, MovieMemberRef member, Ref<IZunStream>& stream, uint32_t& format,
                              int64_t& size) override {
    return withSound(movie, member, [&](const SoundMedia& sound, StageContext&, MemberRecord&) {
      const Ref<MemHandle> encoded = snd_ExportSound(sound, kSndFormat);
      // The three outputs are set only after this test, so a failure leaves them as they were.
      if (!encoded) return kErrOutOfMemory;
      stream = makeRef<CMemStream>(encoded);
      format = kSndFormat;
      size = static_cast<int64_t>(encoded->size());
      return kOk;
    });
  }
  ZunResult OpenSoundMemberStream(IZunVtMovie& movie, MovieMemberRef member, SoundDescription& description,
                                  Ref<IZunStream>& stream, std::vector<CueItem>* cues) override {
    return withSound(movie, member, [&](const SoundMedia& sound, StageContext& stage, MemberRecord& record) {
      std::optional<DecodedSound> decoded = snd_DecodeSound(sound);
      // A sound can decode to a description without samples, and that counts as a failure too. No
      // output has been touched yet.
      if (!decoded || !decoded->samples) {
        // Samples that the member holds and no reader can decode are named, as when the player itself plays them.
        // A linked file may still be arriving, and one that is there and damaged is named as it is read.
        if (!mbr_IsLinked(record)) plr_ReportUnplayableSound(stage, record);
        return kErrInternal;
      }
      description = decoded->description;
      // The cue points are optional: a caller that passes null does without them.
      if (cues) *cues = std::move(decoded->cuePoints);
      stream = std::move(decoded->samples);
      return kOk;
    });
  }

  ZunResult ResolveFileName(int32_t fileKind, std::string_view name, std::string& path) override {
    return resolveFileName(FileKind{fileKind}, name, path);
  }
  ZunResult SetPath(PathRef& path, std::string_view text, PathStyle style) override {
    return path_Set(path, text, style) ? kOk : kErrBadParam;
  }
  ZunResult IsStreamUrlAllowed(IZunStream& stream, std::string* realUrl, uint32_t, bool& allowed) override {
    const auto arriving = query<IZunStream2>(stream);
    Ref<IZunMIOProperties> properties;
    std::string url;
    // Set before anything can fail, so each failing path leaves `allowed` false.
    allowed = false;
    // The order counts: each step uses what the one before it produced. A stream that does not
    // answer to IZunStream2, or whose real URL cannot be read, gets no verdict.
    if (!arriving || failed(arriving->GetProperties(properties)) || failed(properties->Get(key::kMioRealUrl, url)))
      return kErrDataNotAvailable;
    // The verdict is taken from the stream itself. The URL read above is just handed back to a
    // caller that wants it.
    allowed = path_IsStreamUrlAllowed(*arriving);
    if (realUrl) *realUrl = url;
    return kOk;
  }
  MmNetworkState GetNetworkState() override { return {}; }

  // A plain flag, unlike the count in SetHandlerCallFlag: a single clear ends it, however many
  // sets came before.
  ZunResult SetEventSetupFlag(IZunVtMovie& movie, bool flag) override {
    return inScriptEnv(host_MovieFromInterface(movie),
                       [&](MovieScriptEnv& env) { return env.inSystemEvent = flag, kOk; });
  }
  ZunResult SetHandlerCallFlag(IZunVtMovie& movie, bool flag) override {
    // Each set is undone by its clear, so that the handler that called a module is still one after it returns.
    return inScriptEnv(host_MovieFromInterface(movie), [&](MovieScriptEnv& env) {
      // Two sets and one clear leave 1. A clear without a set stays at 0, so it cannot swallow a
      // later set.
      env.moduleHandlerCalls = flag ? env.moduleHandlerCalls + 1 : std::max(env.moduleHandlerCalls - 1, 0);
      return kOk;
    });
  }
  int32_t ShowAlert(std::string_view message, std::string_view title) override {
    return ui_ShowAlert(message, title), 0;
  }
  bool LaunchApplication(std::string_view application, std::string_view document) override {
    return ui_LaunchApplication(std::string(application), std::string(document));
  }
  int CompareNoCase(std::string_view a, std::string_view b) override { return txt_CompareNoCaseAscii(a, b); }
};

}  // namespace

void* queryUtilityServices(const ZunID& id, Ref<IZunUnknown>& holder) {
  return queryAmong<UtilityServices>(id, holder);
}

}  // namespace ruvi
