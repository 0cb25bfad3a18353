// Sound members, whose type data is a SoundMedia. So are their initial media and the SoundData property; CuePoints is a
// std::vector<CueItem>. An uncompressed sound is stored as header, samples and cue points; a compressed one as the
// shared media data, in the format that it was imported from.
#include <utility>

#include "movie/media/handler_kit.h"
#include "movie/media/sound_chunks.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/member/type_services.h"
#include "movie/records/movie_record.h"
#include "movie/records/movie_versions.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

constexpr FourCC kCueChunk = fourCC("cupt");
constexpr FourCC kResourceChunk = fourCC("snd ");
constexpr FourCC kHeaderChunk = fourCC("sndH");
constexpr FourCC kSamplesChunk = fourCC("sndS");
// The codes that this handler answers for when chunks are written, counted or listed. No sound
// fills all of them: writeChunk gives an empty chunk for those that do not apply.
constexpr FourCC kChunks[] = {kSharedMediaChunk, kCueChunk, kResourceChunk, kHeaderChunk, kSamplesChunk};
constexpr std::string_view kResourceFormatName = "kZunCfFormat_snd";

// In movies with a file version below this, load turns looping off for linked sounds.
constexpr int32_t kFirstVersionLoopingLinks = 1410;
constexpr int64_t kMillisecondsPerSecond = 1000;
// What a list of cue points counts for in a member's size.
constexpr size_t kCueListSize = 36;
constexpr size_t kCueItemSize = 40;

size_t dataSize(const SoundMedia& sound) { return sound.data ? sound.data->size() : 0; }

// Replaces the held sound and keeps member.mediaHandle in step: it refers to the data of a
// compressed sound and is cleared when an uncompressed one takes its place. If neither is
// compressed, the handle is left alone. Both states are compared before the move, which overwrites
// the old one. The sound is passed by value, so a caller may pass the held sound itself.
void mbr_SetSoundData(MemberRecord& member, SoundMedia sound) {
  SoundMedia& held = member.data<SoundMedia>();
  if (sound.isCompressed() || held.isCompressed()) member.mediaHandle = sound.isCompressed() ? sound.data : nullptr;
  held = std::move(sound);
}

void takeNewSound(MemberRecord& member, const SoundMedia& sound) {
  mbr_SetSoundData(member, sound);
  // The format is recorded only for compressed sounds, whose shared data is later read back by the
  // member's format id.
  if (sound.isCompressed() && sound.format) mbr_SetMediaFormatById(member, sound.format);
}

// Loop points that are both zero mean no loop, as does a sound without a description.
bool loops(const SoundMedia& sound) {
  return sound.description && (sound.description->iLoopStart || sound.description->iLoopEnd);
}

bool create(MediaMessage& message) {
  const SoundMedia sound = sourceMedia<SoundMedia>(message);
  takeNewSound(*message.member, sound);
  message.member->info.setFlag(MemberInfoFlag::NoLoop, !loops(sound));
  return mbr_HandleCommonMessage(message);
}

void takeFileLoop(MovieRecord& movie, MemberRecord& member, const SoundMedia& file) {
  // The exchange clears takesFileLoop, so the file decides the loop flag only once and a later
  // setting of Loop is not undone when the header is read again. The description is tested first,
  // so a header without one does not use up that chance.
  if (!file.description || !std::exchange(member.data<SoundMedia>().takesFileLoop, false)) return;
  member.info.setFlag(MemberInfoFlag::NoLoop, !loops(file));
  if (file.cutShort) mbr_ReportCutShortLinkedFile(movie, member);
}

// Reads a sound that is kept in a complete file format, and replaces the held one only if it has
// data.
bool readExchangeData(MemberRecord& member, Bytes chunk, FourCC format) {
  std::optional<SoundMedia> read = snd_ReadSound(*strm_NewMemory(std::move(chunk)), format);
  if (!read || !read->data) return false;
  // Cue points within the sound's own data win; otherwise those already read from the cue chunk
  // are carried over, since the held sound is about to be replaced.
  if (read->cuePoints.empty()) read->cuePoints = member.data<SoundMedia>().cuePoints;
  mbr_SetSoundData(member, std::move(*read));
  return true;
}

// Returns true only if the chunk gave something usable, so an empty or malformed cue list gives
// false although the member may still be valid.
bool mbr_ReadSoundChunk(MemberRecord& member, FourCC code, Bytes chunk) {
  SoundMedia& sound = member.data<SoundMedia>();
  switch (code) {
    case kCueChunk: return !(sound.cuePoints = readCuePoints(chunk)).empty();
    case kHeaderChunk: return (sound.description = readSoundHeader(chunk)).has_value();
    case kSamplesChunk:
      // The samples cannot be interpreted without the header, so a samples chunk that arrives
      // first is refused.
      return sound.description && (sound.data = snd_ReadSamples(std::move(chunk), *sound.description));
    case kResourceChunk:
      mbr_SetMediaFormatName(member, kResourceFormatName);
      return readExchangeData(member, std::move(chunk), kResourceChunk);
    case kSharedMediaChunk: return readExchangeData(member, std::move(chunk), mbr_GetMediaFormatId(member));
    default: return false;
  }
}

// Tries the forms in which a sound can be stored: header with samples first, then the shared media
// data, then the sound resource. Once a read has failed, readable stays false and nothing more is
// accepted.
bool loadStored(MemberRecord& member) {
  bool readable = true;
  const auto take = [&](FourCC code) {
    const MemberChunk chunk = mbr_ReadChildChunk(member, code);
    readable = readable && chunk.status == ChunkReadStatus::ReadOrAbsent;
    return readable && chunk.handle && chunk.length > 0 && mbr_ReadSoundChunk(member, code, chunk.handle->bytes());
  };
  // Cue points come first, so that readExchangeData can carry them over, and the result is ignored
  // because a sound need not have any.
  take(kCueChunk);
  if (take(kHeaderChunk) && take(kSamplesChunk)) return true;
  // A header whose samples could not be taken must not stay behind as if it described a sound.
  member.data<SoundMedia>().description.reset();
  for (const FourCC code : {kSharedMediaChunk, kResourceChunk}) {
    // The first of the two that has any length decides the result; if it cannot be read, the other
    // is not tried.
    if (memberChunkLength(member, code) > 0) return take(code);
  }
  // A member that was saved before it had a sound.
  return readable && memberChunkLength(member, kHeaderChunk) == 0;
}

// A linked sound is played from its file, but its header is read when it is first loaded, once its file is there:
// a file whose header cannot be read is damaged, as stored media that cannot be read is.
bool linkedHeaderReads(StageContext& stage, MemberRecord& member) {
  MovieRecord& movie = *stage.movie;
  PathRef path;
  // A file that cannot be found, is still being fetched or does not open is not damaged, so these
  // cases return true and the member still loads.
  if (!mbr_ResolveLinkedFile(movie, member, path, LinkSearch::Quietly)) return true;
  if (path.isUrl() && !mbr_PollLinkedStream(movie, member)) return true;
  const std::unique_ptr<BufStream> file = openLinkedFile(movie, member);
  if (!file) return true;
  const std::optional<SoundMedia> info = snd_ReadSoundInfo(*file, file_GetTypeCode(path));
  // Comes before the test of the description because takeFileLoop checks for it by itself.
  if (info) takeFileLoop(movie, member, *info);
  if (info && info->description) return true;
  mbr_SetError(member, PlayerError::DamagedData);
  return false;
}

bool load(StageContext* stage, MemberRecord& member) {
  if (mbr_IsLinked(member)) {
    if (stage && mov_GetFileVersion(stage->movie->config) < kFirstVersionLoopingLinks) {
      mbr_SetInfoFlag(member, MemberInfoFlag::NoLoop);
    }
    // Without a stage the file cannot be looked for, so a linked sound is marked as loaded with
    // its header unread.
    if (stage && !linkedHeaderReads(*stage, member)) return false;
    return markLoaded(member);
  }
  // Data that is already in memory is kept, not read again.
  if (member.data<SoundMedia>().data || loadStored(member)) return markLoaded(member);
  // Clears whatever a failed load picked up, such as cue points without samples.
  member.data<SoundMedia>() = {};
  return false;
}

// Known chunks are always answered, with no bytes when they do not apply. A compressed sound fills
// only the shared media chunk; an uncompressed one fills the header, samples and cue chunks.
bool writeChunk(MediaMessage& message, const SoundMedia& sound) {
  const FourCC code = message.chunkKind;
  if (!std::ranges::count(kChunks, code)) return mbr_HandleCommonMessage(message);
  if (!sound.data || !sound.description) return writeChunkBytes(message, {});
  if (sound.isCompressed())
    return writeChunkBytes(message, code == kSharedMediaChunk ? sound.data->bytes() : ByteSpan());
  switch (code) {
    case kCueChunk: return writeChunkBytes(message, writeCuePoints(sound.cuePoints));
    case kHeaderChunk: return writeChunkBytes(message, writeSoundHeader(*sound.description));
    case kSamplesChunk: return writeChunkBytes(message, snd_WriteSamples(sound.data->bytes(), *sound.description));
    default: return writeChunkBytes(message, {});
  }
}

// Two cue points, for example, add 36 + 2 * 40 = 116 bytes to the samples and the description.
size_t memorySize(const SoundMedia& sound) {
  return dataSize(sound) + (sound.description ? sizeof(SoundDescription) : 0) +
         (sound.cuePoints.empty() ? 0 : kCueListSize + kCueItemSize * sound.cuePoints.size());
}

size_t storedSize(StageContext* stage, MemberRecord& member) {
  if (mbr_IsLinked(member)) return stage ? mbr_GetLinkedFileSize(*stage, member) : 0;
  const auto length = [&](FourCC code) { return size_t{memberChunkLength(member, code)}; };
  // The first size above zero wins: the data in memory, then the sound resource, then the shared
  // media data. The separate chunks of an uncompressed sound are added up only when none of these
  // has any bytes.
  for (const size_t size : {dataSize(member.data<SoundMedia>()), length(kResourceChunk), length(kSharedMediaChunk)}) {
    if (size > 0) return size;
  }
  return length(kHeaderChunk) + length(kSamplesChunk) + length(kCueChunk);
}

// What is known of the sound: for a link, from the header of its file.
SoundMedia describe(StageContext* stage, MemberRecord& member) {
  const SoundMedia& sound = member.data<SoundMedia>();
  PathRef path;
  if (sound.description || !stage || !mbr_IsLinked(member)) return sound;
  if (!mbr_ResolveLinkedFile(*stage->movie, member, path, LinkSearch::Quietly)) return sound;
  const std::unique_ptr<BufStream> file = openLinkedFile(*stage->movie, member);
  const std::optional<SoundMedia> info = file ? snd_ReadSoundInfo(*file, file_GetTypeCode(path)) : std::nullopt;
  if (!info) return sound;
  takeFileLoop(*stage->movie, member, *info);
  return *info;
}

// Compressed sounds are described as they are once decompressed, falling back to the stored
// description if that format cannot be worked out.
SoundDescription asPlayed(const SoundMedia& sound) {
  const SoundDescription stored = sound.description.value_or(SoundDescription{});
  return sound.isCompressed() ? snd_GetDecompressedFormat(stored).value_or(stored) : stored;
}

int32_t formatProperty(const SoundMedia& sound, MemberPropertyCode code) {
  if (!sound.description) return 0;
  const int64_t rate = sound.description->iFrameRate;
  switch (code) {
    // Milliseconds, multiplied before dividing so that fractions of a second are kept: 66150
    // frames at 44100 a second give 1500. A rate of zero gives 0 and avoids the division.
    case MemberPropertyCode::Duration: return rate > 0 ? asPlayed(sound).iNumFrames * kMillisecondsPerSecond / rate : 0;
    case MemberPropertyCode::ChannelCount: return sound.description->iNumChannels;
    case MemberPropertyCode::SampleSize: return asPlayed(sound).iBitsPerSample;
    default: return rate;
  }
}

bool getProperty(MediaMessage& message) {
  using enum MemberPropertyCode;
  constexpr MemberPropertyCode kOfMedia[] = {Duration, SoundData, ChannelCount, SampleRate, SampleSize, CuePoints};
  MemberRecord& member = *message.member;
  MemberPropertyValue& value = *message.value;
  // Other properties are passed on before the lock, so asking for them does not touch the media.
  if (message.property != Loop && !std::ranges::count(kOfMedia, message.property)) return passOnProperty(message);
  // Even Loop waits for the lock, because loading a linked sound can change NoLoop, either for an
  // old movie or from the loop points of its file.
  const MediaLock lock(message.stage, member);
  if (!lock) return passOnProperty(message);
  switch (message.property) {
    case Loop: value.integer = !mbr_TestInfoFlag(member, MemberInfoFlag::NoLoop); break;
    case CuePoints: value.other = describe(message.stage, member).cuePoints; break;
    case SoundData:
      value.integer = static_cast<int32_t>(mbr_GetMediaFormatId(member));
      value.other = member.data<SoundMedia>();
      break;
    // Duration, ChannelCount, SampleRate and SampleSize arrive here, and for a linked sound they
    // come from the header of its file.
    default: value.integer = formatProperty(describe(message.stage, member), message.property);
  }
  return true;
}

// SoundData is set from the bytes of a file in `handle`, whose format is in `integer`.
bool setProperty(MediaMessage& message) {
  MemberRecord& member = *message.member;
  const MemberPropertyValue& value = *message.value;
  if (message.property == MemberPropertyCode::Loop) {
    member.info.setFlag(MemberInfoFlag::NoLoop, !value.integer);
    mbr_NoteChange(message.stage, member, kChangedProperties);
    return true;
  }
  if (message.property != MemberPropertyCode::SoundData || !value.handle) return passOnProperty(message);
  // The new sound is read completely before the member is touched, so bytes that cannot be read
  // leave the old sound in place.
  std::optional<SoundMedia> sound = snd_ReadSound(*readerOver(value.handle), value.integer);
  if (!sound) return false;
  // Has to be set before takeNewSound, which passes the format on to the member if the sound is
  // compressed.
  sound->format = value.integer;
  takeNewSound(member, *sound);
  markLoaded(member);
  mbr_NoteMediaChange(message.stage, member);
  return true;
}

// The formats are those of sound objects, which this platform does not have.
bool exchange(MediaMessage& message) {
  // Refuses labels and formats other than these. A set request that passes is answered with a
  // failed conversion, and the result is still true because the message has been dealt with.
  if (!servesRequest(message, MediaLabel::Sound, {MediaFormat::MacSnd, MediaFormat::WinWave})) return false;
  if (message.code == MediaMessageCode::mmSetMedia) message.status = MediaStatus::ConversionFailed;
  return true;
}

}  // namespace

// Prepares the media for a new member from a file. For a link only the header information is read,
// as the sound itself stays in the file; otherwise the whole sound is read.
bool mbr_ReadSoundSource(BufStream& file, FourCC typeCode, MemberSource& source) {
  std::optional<SoundMedia> sound = source.link ? snd_ReadSoundInfo(file, typeCode) : snd_ReadSound(file, typeCode);
  if (!sound) return false;
  // The file's type code stands in when the reader names no format, so the source is left without
  // one only if the code is zero too.
  if (!sound->format) sound->format = typeCode;
  // Copied out before the sound is moved into the source.
  source.cutShort = sound->cutShort;
  source.media = std::move(*sound);
  return true;
}

bool mbr_SoundMedia(MediaMessage& message) {
  using enum MediaMessageCode;
  MemberRecord& member = *message.member;
  SoundMedia& sound = member.data<SoundMedia>();
  switch (message.code) {
    case mmCreate: return create(message);
    case mmDuplicate:
      // The copy gets samples of its own. Storing the sound again through mbr_SetSoundData then
      // points the copy's mediaHandle at the new data if it is compressed, where it would
      // otherwise still refer to the data of the original.
      sound.data = hdl_Duplicate(sound.data);
      mbr_SetSoundData(member, sound);
      // A sound linked to an address is read through the stream that fetched its file, which stays with the
      // original: the copy fetches the file again when it is next wanted.
      if (member.linkStream) markLoaded(member, false);
      return true;
    case mmLoad: return load(message.stage, member);
    case mmReadChunk: {
      std::optional<Bytes> chunk = readChunkBytes(message);
      return chunk && mbr_ReadSoundChunk(member, message.chunkKind, std::move(*chunk));
    }
    case mmWriteChunk: return writeChunk(message, sound);
    case mmUnload: sound = {}; return markLoaded(member, false);
    case mmMemorySize: return answerAndPassOn(message, memorySize(sound));
    case mmStoredSize: return answerWith(message, storedSize(message.stage, member));
    // The clipboard holds no sounds.
    case mmCopyToClipboard: return mbr_IsLinked(member);
    case mmPasteFromClipboard: return true;
    case mmLinkedFileKind: return answerWith(message, static_cast<int>(FileKind::Sound));
    case mmCountChunkKinds:
    case mmListChunkKinds: return answerChunkKinds(message, kChunks);
    case mmGetMedia:
    case mmSetMedia: return exchange(message);
    case mmGetProperty: return getProperty(message);
    case mmSetProperty: return setProperty(message);
    default: return mbr_HandleCommonMessage(message);
  }
}

}  // namespace ruvi
