// Making a member from a file or a stream, and giving one a new image.

#include <fmt/format.h>

#include "graphics/codecs/image_io.h"
#include "graphics/port/port_copy.h"
#include "interfaces/module/transfers.h"
#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/file/net_wait.h"
#include "movie/media/bitmap_data.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/member/type_services.h"
#include "movie/modules/hosting.h"
#include "movie/movie_settings.h"
#include "movie/palettes.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/base/log.h"
#include "platform/engine/host_callbacks.h"
#include "platform/files/files.h"
#include "platform/text/encoding.h"
#include "platform/text/normalize.h"
#include "platform/text/text.h"
#include "registry/keys.h"
#include "sound/sound_reading.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

// Stands for the setting of the movie.
constexpr int32_t kDefaultImageCompression = 251;

struct ImportRow {
  FileKind kind;
  MemberType type;
};

constexpr ImportRow kImports[] = {
    {FileKind::Picture, MemberType::Bitmap}, {FileKind::Bitmap, MemberType::Bitmap},
    {FileKind::Png, MemberType::Bitmap},     {FileKind::Gif, MemberType::Bitmap},
    {FileKind::Jpeg, MemberType::Bitmap},    {FileKind::Palette, MemberType::Palette},
    {FileKind::Sound, MemberType::Sound},    {FileKind::Video, MemberType::DigitalVideo},
    {FileKind::Movie, MemberType::Movie},    {FileKind::CompressedMovie, MemberType::Movie},
    {FileKind::Text, MemberType::Field},
};

MemberType file_GetMemberTypeOfKind(FileKind kind) {
  const auto* row = std::ranges::find(kImports, kind, &ImportRow::kind);
  return row == std::end(kImports) ? MemberType::Empty : row->type;
}

// A mask would no longer fit a trimmed image. Trimming finds white among a file's own colours wherever they put it.
bool canBeTrimmed(const DecodedImage& image) { return !image.mask; }

bool mbr_ReadImage(StageContext& stage, BufStream& in, FourCC typeCode, uint32_t flags, MemberSource& source) {
  DecodedImage image = img_ReadImage(in, typeCode);
  if (!image.pixmap) return false;
  if (!image.pixmap->colorTable) image.pixmap->colorTable = image.colorTable;
  if (!mbr_FitImageToMovieColors(stage, image)) return false;
  if ((flags & kImportTrimWhiteSpace) && canBeTrimmed(image) && !pix_TrimWhiteSpace(image.pixmap)) return false;
  source.media = image.pixmap;
  if (image.mask) source.valueA = image.mask;
  source.cutShort = image.cutShort;
  source.imageQuality = image.quality;
  return true;
}

bool readPalette(BufStream& in, FourCC typeCode, MemberSource& source) {
  const Ref<ColorTable> table = clr_ReadColorTable(in, typeCode);
  source.media = table;
  // A palette keeps its colours in the movie and never reads them from a file, so a linked import takes them in.
  source.link = false;
  return static_cast<bool>(table);
}

bool readText(BufStream& in, MemberSource& source) {
  const std::optional<Bytes> file = in.readRest();
  if (!file) return false;
  std::string text(asText(*file));
  // UTF-16 without a byte-order mark has zero bytes in every Latin character, which are no ends of the text.
  if (const std::optional<CodePage> page = txt_UnmarkedUtf16(text)) {
    if (auto converted = txt_ToUtf8(text, *page)) text = std::move(*converted);
  }
  LineEnd found = LineEnd::Detect;
  if (!txt_NormalizeText(text, LineEnd::Cr, found)) return false;
  source.media = makeRef<MemHandle>(asBytes(text));
  source.link = false;
  return true;
}

bool readMedia(StageContext& stage, BufStream& in, MemberType type, FourCC typeCode, uint32_t flags,
               MemberSource& source) {
  // A module's member reads its file itself, and its class says whether it links to it.
  if (static_cast<int32_t>(type) >= kFirstPlixClassKey) return true;
  switch (type) {
    case MemberType::Bitmap: return mbr_ReadImage(stage, in, typeCode, flags, source);
    case MemberType::Palette: return readPalette(in, typeCode, source);
    case MemberType::Sound: return mbr_ReadSoundSource(in, typeCode, source);
    case MemberType::Field: return readText(in, source);
    default: return source.link = source.path != nullptr;  // videos and movies stay in their files
  }
}

// A module's member, which reads the file itself, is erased again when it cannot: a failed import leaves the slot
// empty, as one whose file the player could not read, and no member of that type without its media.
MemberRecord* createImported(StageContext& stage, PlayerMemberRef ref, MemberType type, MemberSource& source) {
  PlayerRecord& player = playerOf(*stage.movie);
  if (!mbr_CreateMember(&stage, player, ref, type, source)) return nullptr;
  MediaMessage message{
      .member = mbr_FindMember(player, ref), .stage = &stage, .code = MediaMessageCode::mmImport, .source = &source};
  if (mbr_SendMediaMessage(message)) return message.member;
  if (static_cast<int32_t>(type) >= kFirstPlixClassKey) mbr_EraseMember(stage, ref);
  return nullptr;
}

// `patterns` is like "*.txt;*.rtf".
bool listsExtension(std::string_view patterns, std::string_view dottedExtension) {
  while (!patterns.empty()) {
    const size_t end = std::min(patterns.find(';'), patterns.size());
    const std::string_view pattern = patterns.substr(0, end);
    if (pattern.starts_with('*') && txt_EqualNoCaseAscii(pattern.substr(1), dottedExtension)) return true;
    patterns.remove_prefix(std::min(end + 1, patterns.size()));
  }
  return false;
}

// The member type of a module whose class names the file's extension among its own, ahead of the player's types.
MemberType moduleTypeOfFile(const PlayerRecord& player, const PathRef& path) {
  const std::string extension = path_GetExtension(path);
  if (extension.empty()) return MemberType::Empty;
  for (const PlixClass& plix : reg_GetPlixClassTable(player).classes()) {
    RegistryDict* dict = plix.registration.dict.get();
    if (dict && listsExtension(dict->getOr(key::kFileExts, std::string()), extension)) {
      return static_cast<MemberType>(plix.key);
    }
  }
  return MemberType::Empty;
}

// Waits for the member's file to arrive from its server and reads it; a transfer that fails and a file that is
// damaged are each named in the log.
bool loadsFromServer(StageContext& stage, MemberRecord& member) {
  mbr_OpenLinkedStream(*stage.movie, member, true);
  if (!mbr_EnsureMediaAvailable(*stage.movie, member)) return false;
  const MediaLock lock(&stage, member);
  return static_cast<bool>(lock);
}

bool isImage(const MemberRecord& member) { return member.type == MemberType::Bitmap || member.type == MemberType::Ole; }

// The media that the player reads itself, by the word that the log gives a member of the type.
struct MediaWordRow {
  MemberType type;
  std::string_view word;
};

constexpr MediaWordRow kMediaWords[] = {{MemberType::Bitmap, "bitmap"},
                                        {MemberType::Palette, "palette"},
                                        {MemberType::Sound, "sound"},
                                        {MemberType::Field, "field"}};

std::string_view mediaWordOf(MemberType type) {
  const auto* row = std::ranges::find(kMediaWords, type, &MediaWordRow::type);
  return row == std::end(kMediaWords) ? std::string_view() : row->word;
}

// A file of the player's own kinds that did not import, or imported only in part, would otherwise leave no word of
// it: the log names the file, the member and what happened, as it names a damaged member's file.
enum class ImportNote { NotFound, NotOpened, NotRead, NotKnown, CutShort, NotLinked, NotArrived };

// Why a file on a server did not come.
std::string arrivalFailureText(ZunResult why) {
  if (const std::string_view transfer = transferFailureText(why); !transfer.empty()) return std::string(transfer);
  if (why == kErrWaitCancelled) return fmt::format("it did not come within {} seconds", kLongestLinkWait / 1000);
  return "its transfer failed";
}

void logImport(const StageContext& stage, PlayerMemberRef ref, const PathRef& path, ImportNote note,
               std::string_view word = {}) {
  const MovieMemberRef place = plr_CastLibIdToPos(*stage.movie, ref);
  const std::string member = fmt::format("member {} of castLib {}", place.member, place.castLib);
  const std::string file = path_ToShownText(path);
  switch (note) {
    case ImportNote::NotFound:
      return logLine("{}: the file for {} was not found, and the member is as it was", file, member);
    case ImportNote::NotOpened:
      return logLine("{}: the file for {} could not be opened, and the member is as it was", file, member);
    case ImportNote::NotRead:
      return logLine("{}: the file did not import into {}: it is damaged or of a kind that a {} member does not read",
                     file, member, word);
    case ImportNote::NotKnown:
      return logLine("{}: the file did not import into {}: it is damaged or of a kind that no member reads", file,
                     member);
    case ImportNote::CutShort:
      return logLine("{}: the media of {} is cut short: the member holds what the file held", file, member);
    case ImportNote::NotArrived:
      return logLine("{}: the file for {} did not come from its server: {}, and the member is as it was", file, member,
                     word);
    case ImportNote::NotLinked:
      return logLine("{}: a file on a server imports into {} only linked, with #linked: 1, and the member is as it was",
                     file, member);
  }
}

// Bytes that did not import leave a word of it, as a file does: the log names the kind that they were given as, the
// member and, by the member that the kind makes, why.
void logBytesNotImported(const StageContext& stage, PlayerMemberRef ref, const PathRef& named, MemberType type) {
  const MovieMemberRef place = plr_CastLibIdToPos(*stage.movie, ref);
  std::string kind = path_GetExtension(named);
  if (kind.starts_with('.')) kind.erase(0, 1);
  const std::string_view word = mediaWordOf(type);
  const std::string why = type == MemberType::Empty ? "no member reads bytes of that kind"
                          : word.empty()
                              ? "they are damaged, cut short or of another kind than its member reads"
                              : fmt::format("they are damaged or of a kind that a {} member does not read", word);
  logLine("The bytes given as \"{}\" did not import into member {} of castLib {}: {}, and the member is as it was",
          kind, place.member, place.castLib, why);
}

// The type of the member that a slot holds, which a file that gives no kind of its own was meant for.
MemberType heldType(MovieRecord& movie, PlayerMemberRef ref) {
  const MemberRecord* held = mbr_FindMember(playerOf(movie), ref);
  return held ? held->type : MemberType::Empty;
}

}  // namespace

bool mbr_FitImageToMovieColors(StageContext& stage, DecodedImage& image) {
  const int depth = mov_GetColorDepth(*stage.movie);
  if (depth > kMaxIndexedDepth || image.mask) return true;
  const Ref<ColorTable> table = clr_GetPaletteTable(stage, plr_GetFramePalette(*stage.movie), depth);
  if (!table) return false;
  const GfxPort from(image.pixmap, image.pixmap->colorTable);
  const GfxRect bounds = image.pixmap->bounds();
  // The blitter finds the nearest of 256 colours; fewer are looked for here, over the pixels in RGB.
  const bool full = depth == kMaxIndexedDepth;
  const Ref<Pixmap> drawn = pix_NewPixmap(full ? PixelFormat{kMaxIndexedDepth} : kFormatRgb32, full ? table : nullptr,
                                          bounds.width(), bounds.height());
  if (!drawn) return false;
  GfxPort to(drawn, full ? table : nullptr);
  if (!gfx_CopyBits(to, bounds, from, bounds)) return false;
  image.pixmap = drawn;
  image.colorTable = table;
  if (full) return true;
  image.pixmap = pix_NewPixmap({static_cast<uint8_t>(depth)}, table, bounds.width(), bounds.height());
  if (!image.pixmap) return false;
  constexpr int kToWide = 257;
  for (int y = 0; y < bounds.height(); ++y) {
    for (int x = 0; x < bounds.width(); ++x) {
      const ColorRecord color = *pix_GetPixel(*drawn, x, y);
      const int nearest = clr_NearestIndex(*table, color.red * kToWide, color.green * kToWide, color.blue * kToWide);
      pix_SetRawPixel(*image.pixmap, x, y, static_cast<uint32_t>(nearest));
    }
  }
  return true;
}

bool mbr_ImportFromFile(StageContext& stage, PlayerMemberRef ref, std::string_view pathText, bool link,
                        uint32_t flags) {
  MovieRecord& movie = *stage.movie;
  PathRef path;
  if (!path_Set(path, pathText)) return false;
  if (!mov_LocateFile(movie, nullptr, path, file_GetKind(path), {})) {
    // A file that is not there imports nothing, whoever would have read it: the member stays as it was, the script
    // is answered 0 and goes on, and the log names the file, also where its name gives no kind of file and the slot
    // is empty.
    logImport(stage, ref, path, ImportNote::NotFound);
    return false;
  }
  const auto& hostImport = hostCallbacksOf(playerOf(movie)).importFile;
  if (hostImport && hostImport(*movie.context, ref.packed(), path, link, flags)) return true;

  // Media from a server arrives as the member plays, so it can only be linked there, never copied in: whatever
  // member would have read it, a module's or one of the player's own, and whatever kind it turns out to be.
  if (path.isUrl() && !link) {
    logImport(stage, ref, path, ImportNote::NotLinked);
    return false;
  }
  FileKind kind = file_GetKind(path);
  FourCC typeCode = file_GetTypeCode(path);
  const MemberType moduleType = moduleTypeOfFile(playerOf(movie), path);
  MemberType type = moduleType != MemberType::Empty ? moduleType : file_GetMemberTypeOfKind(kind);
  Ref<IZunStream2> fetched;
  if (type == MemberType::Empty && path.isUrl()) {
    // An address that names no kind leaves the kind to the bytes that come from it, as a bare file name does; the
    // member then takes the file that came, not fetching it again.
    if (const ZunResult why = mbr_FetchFromServer(playerOf(movie), path, fetched); failed(why)) {
      logImport(stage, ref, path, ImportNote::NotArrived, arrivalFailureText(why));
      return false;
    }
    const auto in = strm_OpenComponentStream(fetched, StreamAccess::Read);
    Bytes head(kFileKindSignatureBytes);
    head.resize(in ? in->readSome(head) : 0);
    const FileKindRow arrived = file_KindOfBytes(head);
    kind = arrived.kind;
    typeCode = arrived.typeCode;
    type = file_GetMemberTypeOfKind(kind);
  }
  if (type == MemberType::Empty) {
    // A file whose name gives no kind that the player or a module reads: into one of the player's own members, it is
    // named as one that the member does not read, and into an empty slot or another member as one that none reads.
    const std::string_view word = mediaWordOf(heldType(movie, ref));
    logImport(stage, ref, path, word.empty() ? ImportNote::NotKnown : ImportNote::NotRead, word);
    return false;
  }
  MemberSource source{.path = &path, .link = link};
  if (!path.isUrl()) {
    const auto file = strm_OpenFile(path, StreamAccess::Read);
    const bool read = file && readMedia(stage, *file, type, typeCode, flags, source);
    if (const std::string_view word = mediaWordOf(type); !read && !word.empty()) {
      logImport(stage, ref, path, file ? ImportNote::NotRead : ImportNote::NotOpened, word);
    }
    if (!read) return false;
  } else if (type == MemberType::Palette) {
    // A palette never reads its colours from a file again, so it takes them in from a server too, once they have come.
    if (const ZunResult why = fetched ? kOk : mbr_FetchFromServer(playerOf(movie), path, fetched); failed(why)) {
      logImport(stage, ref, path, ImportNote::NotArrived, arrivalFailureText(why));
      return false;
    }
    const Ref<IZunStream2> arrived = std::exchange(fetched, nullptr);
    const auto in = succeeded(arrived->SetPos(0)) ? strm_OpenComponentStream(arrived, StreamAccess::Read) : nullptr;
    const bool read = in && readMedia(stage, *in, type, typeCode, flags, source);
    if (!read) logImport(stage, ref, path, ImportNote::NotRead, mediaWordOf(type));
    if (!read) return false;
  }
  // A module's member reads its file only once it is made, and media from a server only once it has arrived: the
  // member that the slot held waits aside until the file has loaded, and takes its place again when it does not.
  MemberRecord* held = mbr_FindMember(playerOf(movie), ref);
  const bool module = static_cast<int32_t>(type) >= kFirstPlixClassKey;
  const bool arrives = path.isUrl() && (type == MemberType::Bitmap || type == MemberType::Sound);
  const bool holdsMedia = held && held->type != MemberType::Empty && (module || mbr_GetMediaSize(*held) > 0);
  ScratchPtr previous = (module || arrives) && holdsMedia ? mbr_DetachMember(stage, ref, true) : nullptr;
  MemberRecord* member = createImported(stage, ref, type, source);
  if (member && arrives && member->type == MemberType::Bitmap) {
    BitmapData& arriving = member->data<BitmapData>();
    arriving.takesFileQuality = true;
    arriving.trimsFileWhiteSpace = (flags & kImportTrimWhiteSpace) != 0;
  }
  if (member && arrives && member->type == MemberType::Sound) member->data<SoundMedia>().takesFileLoop = true;
  if (member && fetched) mbr_SetLinkedStream(movie, *member, fetched);
  // What the log says of the file as it comes names the member as the author knows it: the member that waits aside,
  // which stays when the file does not come.
  if (member && previous) mbr_SetName(*member, mbr_GetName(previous->member));
  if (member && previous && arrives && !loadsFromServer(stage, *member)) member = nullptr;
  if (previous && !member) mbr_InstallMember(&stage, ref, previous, true, true);
  mbr_FreeScratchMember(&stage, previous);
  if (!member) return false;
  // A file that a module claimed by its extension loses that extension, as a file of the player's own kinds does.
  std::string name = path_GetBaseName(kind, path);
  if (moduleType != MemberType::Empty) {
    name = path_GetLeafName(path);
    name.resize(name.size() - path_GetExtension(path).size());
  }
  mbr_SetName(*member, name);
  mbr_SetMediaFormatById(*member, typeCode);
  if (source.cutShort) logImport(stage, ref, path, ImportNote::CutShort);
  if (path.isUrl()) mbr_OpenLinkedStream(movie, *member, true);
  return true;
}

bool mbr_ImportFromStream(StageContext& stage, PlayerMemberRef ref, Ref<IZunStream> stream, const PathRef& named) {
  // The bytes are taken for a file of that name: a module that claims its extension makes the member, as it would of
  // the file, and reads the stream itself; the player reads its own kinds from it here.
  const MemberType moduleType = moduleTypeOfFile(playerOf(*stage.movie), named);
  const MemberType type = moduleType != MemberType::Empty ? moduleType : file_GetMemberTypeOfKind(file_GetKind(named));
  if (type == MemberType::Empty) {
    logBytesNotImported(stage, ref, named, type);
    return false;
  }
  MemberSource source{.sourceStream = stream};
  source.sourceExtension = path_GetExtension(named);
  if (source.sourceExtension.starts_with('.')) source.sourceExtension.erase(0, 1);
  if (moduleType == MemberType::Empty) {
    const auto in = strm_OpenComponentStream(stream, StreamAccess::Read, true);
    const bool read = in && readMedia(stage, *in, type, file_GetTypeCode(named), kImportTrimWhiteSpace, source);
    if (!read) logBytesNotImported(stage, ref, named, type);
    return read && createImported(stage, ref, type, source);
  }
  // A module's member that cannot read the bytes is erased, so the member that the slot held waits aside meanwhile.
  const MemberRecord* held = mbr_FindMember(playerOf(*stage.movie), ref);
  ScratchPtr previous = held && held->type != MemberType::Empty ? mbr_DetachMember(stage, ref, true) : nullptr;
  const bool imported = createImported(stage, ref, type, source) != nullptr;
  if (previous && !imported) mbr_InstallMember(&stage, ref, previous, true, true);
  mbr_FreeScratchMember(&stage, previous);
  if (!imported) logBytesNotImported(stage, ref, named, type);
  return imported;
}

bool mbr_ReplaceWithPicture(StageContext& stage, MemberRecord& member, const Ref<MemHandle>& picture,
                            GfxRect* trimmed) {
  DecodedImage image = picture ? img_ReadImage(*readerOver(picture), kImageKindPicture) : DecodedImage{};
  if (!image.pixmap) return false;
  // A picture's pixels index its own colours, as a file's do.
  if (!image.pixmap->colorTable) image.pixmap->colorTable = image.colorTable;
  // A bitmap that keeps its white space keeps it in a new picture too, so that its own picture gives it back whole.
  const bool keepsWhiteSpace =
      member.type == MemberType::Bitmap && (member.data<BitmapData>().flags & kBitmapKeepsWhiteSpace);
  if (!keepsWhiteSpace && canBeTrimmed(image)) {
    if (!pix_TrimWhiteSpace(image.pixmap, nullptr, trimmed)) return false;
  } else if (trimmed) {
    *trimmed = image.pixmap->bounds();
  }
  return mbr_ReplaceImage(stage, member, image.pixmap);
}

bool mbr_ReplaceImage(StageContext& stage, MemberRecord& member, Ref<Pixmap> image) {
  if (!image) return false;
  constexpr MemberPropertyCode kKept[] = {MemberPropertyCode::ImageCompression, MemberPropertyCode::ImageQuality};
  MemberPropertyValue kept[] = {{.integer = kDefaultImageCompression}, {.integer = MovieConfig{}.imageQuality}};
  for (size_t i = 0; isImage(member) && i < std::size(kKept); ++i) {
    if (MemberPropertyValue value; getMediaProperty(&stage, member, kKept[i], value)) kept[i] = value;
  }
  const std::any previous = isImage(member) ? member.typeData : std::any();
  PathRef link;
  const bool linked = mbr_ResolveLinkedFile(*stage.movie, member, link, LinkSearch::WithPrompt);

  mbr_ReleaseTypeData(&stage, member, false);
  member.type = MemberType::Bitmap;
  member.chunkId = 0;  // what the file has for it is the old media
  const bool replaced = mbr_SetBitmapMedia(stage, member, std::move(image), linked ? &link : nullptr, previous);
  for (size_t i = 0; replaced && i < std::size(kKept); ++i) setMediaProperty(&stage, member, kKept[i], kept[i]);
  member.set(kMemberLoaded, replaced);
  mbr_LinkPurgeList(member);
  mbr_NoteMediaChange(&stage, member);
  return replaced;
}

}  // namespace ruvi
