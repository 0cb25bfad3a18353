/*
 * Runs the life of the asset that a module supplies for a member: creating, connecting,
 * duplicating and closing it, and streaming its properties and media. An asset is created first,
 * then given a callback that knows the member's slot, and only then fed its stored data. When no
 * asset can be made, the stored bytes wait in the member's type data and are written back from
 * there. Calls into the module go out with the stage they belong to, and callers keep their own
 * reference to the asset where the call may change the member's data.
 */
#include "movie/media/plix_asset.h"

#include <algorithm>

#include <fmt/format.h>

#include "interfaces/host/object_refs.h"
#include "movie/cast/cast_table.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/type_services.h"
#include "movie/modules/call_context.h"
#include "movie/modules/hosting.h"
#include "movie/modules/upcalls.h"
#include "movie/records/movie_record.h"
#include "movie/upcalls.h"
#include "platform/base/log.h"
#include "platform/engine/engine_record.h"
#include "platform/files/path_ref.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

constexpr uint32_t kLongestClassName = 32;
// Four sides of eight bytes each.
constexpr size_t kStoredRectSize = 32;
// Used when neither the asset nor the member's info gives a rectangle: 32 by 32, with the
// registration point in the middle.
constexpr GfxRect kFallbackRect = {-16, -16, 16, 16};
// Files of these versions stored wrong class ids.
constexpr uint16_t kFirstVersionWithBadIds = 1224;
// Both ends belong to the range, so 1224 and 1403 count as bad and 1404 does not.
constexpr uint16_t kLastVersionWithBadIds = 1403;

// Shared by all members. It is raised before use, so the first asset gets 1 and 0 stays the mark
// of a member that never had one.
int32_t lastAssetId = 0;

const PlixClassTable& classesOf(const MemberRecord& member) { return reg_GetPlixClassTable(*member.player); }

// An id of the wrong size, a missing one included, is bad in any version. The version test needs a
// cast; without one the size alone decides.
bool hasBadClassId(const MemberRecord& member) {
  const CastLibRecord* cast = mbr_GetCastLib(member);
  return member.info.item(MemberInfoItem::ClassId).size() != sizeof(ZunID) ||
         (cast && cast->config.fileVersion >= kFirstVersionWithBadIds &&
          cast->config.fileVersion <= kLastVersionWithBadIds);
}

void noteMissingClass(MovieRecord& movie, MemberRecord& member) {
  const Symbol key = member.data<PlixData>().classKey;
  // The list is kept sorted and without duplicates, which the binary search relies on. It also
  // limits the alert to one for each class and movie, however many members use that class.
  const auto place = std::ranges::lower_bound(movie.missingClasses, symbolNumber(key));
  if (place != movie.missingClasses.end() && *place == symbolNumber(key)) return;
  movie.missingClasses.insert(place, symbolNumber(key));
  std::string_view name = member.info.text(MemberInfoItem::ClassDisplayName);
  // The display name is stored with a closing NUL, which must not reach the alert. A name without
  // one is kept whole.
  name = name.substr(0, name.find('\0'));
  host_AlertPlixError(PlixError::MissingClass, name.empty() ? sym_GetName(key) : name);
}

// Lets the asset write into a memory stream through the given method and moves the result into
// bytes. Whatever bytes held before is replaced even when the call fails, so look at the result
// first.
ZunResult streamOut(StageContext* stage, const PlixData& data, ZunResult (IZunMmXAsset::*write)(IZunStream&),
                    Bytes& bytes) {
  const auto stream = makeRef<CMemStream>();
  const ZunResult result = reg_CallOut(stage, data.asset, write, *stream);
  bytes = std::move(stream->handle()->bytes());
  return result;
}

Ref<CMemStream> streamOver(Bytes bytes) { return makeRef<CMemStream>(makeRef<MemHandle>(std::move(bytes))); }

bool writeCounted(BufStream& out, ByteSpan bytes) { return out.writeU32(bytes.size()) && out.write(bytes); }

void reportUnreadClass(const StageContext* stage, const MemberRecord& member) {
  const CastLibRecord* cast = mbr_GetCastLib(member);
  // A cast that belongs to a movie is shown by the movie's path, any other by its own.
  const PathRef file = !cast ? PathRef{} : cast->movie ? cast->movie->path : cast->path;
  const int castLib = stage ? plr_CastLibIdToPos(*stage->movie, member.ref).castLib : member.ref.castLib;
  const std::string_view name = mbr_GetName(member);
  logLine("{}: member {} of castLib {}{} is damaged: the name of its module cannot be read, and it plays as empty",
          path_ToShownText(file), member.ref.member, castLib, name.empty() ? "" : fmt::format(" \"{}\"", name));
}

// Each side is the first half of eight bytes.
void storeRect(MemberRecord& member, const GfxRect& rect) {
  ByteWriter out;
  for (const int32_t side : {rect.top, rect.left, rect.bottom, rect.right}) {
    out.i32(side);
    out.i32(0);
  }
  member.info.setItem(MemberInfoItem::DefaultRect, out.data());
}

std::optional<GfxRect> storedRect(const MemberRecord& member) {
  ByteReader in(member.info.item(MemberInfoItem::DefaultRect));
  // Anything but exactly 32 bytes counts as no rectangle, which also covers an item that was never
  // stored.
  if (in.size() != kStoredRectSize) return std::nullopt;
  GfxRect rect;
  for (int32_t* side : {&rect.top, &rect.left, &rect.bottom, &rect.right}) {
    *side = in.i32();
    in.skip(sizeof(int32_t));
  }
  return rect;
}

}  // namespace

// Fills in the class id and display name from the registered class. Without replace, a usable id
// and an existing name are kept. With replace both are emptied first, so a class that is not
// registered leaves them empty.
void plx_StoreClassInfo(MemberRecord& member, bool replace) {
  const PlixClass* found = classesOf(member).find(member.data<PlixData>().classKey);
  if (replace) {
    member.info.setItem(MemberInfoItem::ClassId, {});
    member.info.setItem(MemberInfoItem::ClassDisplayName, {});
  }
  if (!found) return;
  if (hasBadClassId(member)) member.info.setItem(MemberInfoItem::ClassId, found->registration.classId.bytes);
  if (member.info.item(MemberInfoItem::ClassDisplayName).empty()) {
    // The closing NUL is part of the stored item; noteMissingClass cuts it off again.
    member.info.setText(MemberInfoItem::ClassDisplayName, found->displayName() + '\0');
  }
}

ZunResult plx_CreateAsset(StageContext* stage, MemberRecord& member) {
  PlixData& data = member.data<PlixData>();
  const EngineData* engine = member.player->engineData;
  // The old callback belongs to the asset that is about to be replaced. The new asset has none
  // until plx_ConnectAsset runs.
  data.callback = nullptr;
  data.assetId = ++lastAssetId;
  return inStageContext(stage, [&] {
    return reg_CreatePlixAsset(classesOf(member), data.classKey, engine && engine->restricted, data.asset, data.caps);
  });
}

void plx_ConnectAsset(StageContext* stage, MemberRecord& member) {
  PlixData& data = member.data<PlixData>();
  reg_CreateInstance(kAssetCallbackClassId, data.callback);
  // The slot is filled in before the asset receives the callback, so the asset can ask for its
  // member from the first moment.
  plx_RefreshMemberRef(member);
  reg_CallOut(stage, data.asset, &IZunMmXAsset::SetCallback, data.callback.get());
}

// The callback holds a copy of the cast and member numbers, not a link to the record. It must be
// refreshed whenever the member moves, or the asset would go on naming the old slot.
void plx_RefreshMemberRef(MemberRecord& member) {
  if (const auto ref = query<IZunMmAssetCallbackRef>(member.data<PlixData>().callback)) {
    ref->SetKey({{.player = member.player, .absolute = true, .castLib = member.ref.castLib}, member.ref.member});
  }
}

ZunResult plx_DuplicateAsset(StageContext* stage, MemberRecord& member) {
  // Holds on to the original, because plx_CreateAsset overwrites the member's reference and the
  // copy is still to be made from it.
  const Ref<IZunMmXAsset> original = member.data<PlixData>().asset;
  if (!original) return kOk;
  if (const ZunResult result = plx_CreateAsset(stage, member); failed(result)) return result;
  plx_ConnectAsset(stage, member);
  const Ref<IZunMmXAsset> copy = member.data<PlixData>().asset;
  const bool linked = mbr_IsLinked(member);
  // A linked copy takes its media from the file, so it has to pass through load again.
  if (linked) member.clear(kMemberLoaded);
  return inStageContext(stage, [&] { return reg_AssetDuplicateFrom(*copy, *original, linked); });
}

ZunResult plx_CloseAsset(StageContext* stage, MemberRecord& member) {
  // Actors go before their asset does.
  if (stage && mbr_FindMember(*member.player, member.ref) == &member) {
    spr_RedrawMemberSprites(*stage, member.ref, kRedrawMemberGone);
  }
  // This reference keeps the asset alive past the reset of the type data and lets it be released
  // last. The type data must not be used after this, and the teardown runs to its end even when
  // Close fails.
  Ref<IZunMmXAsset> asset = member.data<PlixData>().asset;
  const ZunResult result = asset ? reg_CallOut(stage, asset, &IZunMmXAsset::Close) : kOk;
  member.typeData.reset();
  reg_ReleaseMediaInterface(stage, asset);
  return result;
}

// Reads a counted class name, then counted properties. In blob form an unreadable name or refused
// properties fail the call; in a file they do not, so the cast can still open.
bool plx_ReadTypeData(StageContext* stage, MemberRecord& member, BufStream& in, bool blobForm) {
  const int64_t start = in.position();
  const uint32_t nameLength = in.readU32();
  // A length above 32 is taken as damage and not read at all; 32 itself is still accepted.
  const std::optional<Bytes> name = nameLength <= kLongestClassName ? in.readBytes(nameLength) : std::nullopt;
  // The member stays, without a class, so that one bad record does not keep its cast from opening; a damaged one keeps
  // what it stored, for a save to write as it was, and the log names it.
  if ((!name || name->empty()) && nameLength != 0 && !blobForm && in.seek(start)) {
    // Reading starts again at the name's length, so the kept bytes are the whole record and can be
    // written back unchanged.
    member.data<PlixData>().unreadTypeData = in.readRest();
    reportUnreadClass(stage, member);
  }
  if (!name || name->empty()) return !blobForm;
  PlixData& data = member.data<PlixData>();
  data.classKey = sym_NameStoreFind(asText(*name));
  plx_StoreClassInfo(member, blobForm);
  if (succeeded(plx_CreateAsset(stage, member))) plx_ConnectAsset(stage, member);

  const uint32_t length = in.readU32();
  // A stored length that exceeds the stream is cut to what is left: 100 with 40 bytes remaining
  // reads 40.
  Bytes properties = in.readBytes(std::min<int64_t>(length, in.remaining())).value_or(Bytes());
  if (data.asset) {
    const ZunResult result =
        reg_CallOut(stage, data.asset, &IZunMmXAsset::StreamInProps, *streamOver(std::move(properties)));
    return succeeded(result) || !blobForm;
  }
  // No asset could be made, so the properties are kept for plx_WriteTypeData to write back.
  data.rawProperties = std::move(properties);
  if (stage) noteMissingClass(*stage->movie, member);
  return true;
}

bool plx_WriteTypeData(StageContext* stage, MemberRecord& member, BufStream& out) {
  const PlixData& data = member.data<PlixData>();
  if (data.unreadTypeData) return out.write(*data.unreadTypeData);
  Bytes properties = data.rawProperties;
  if (data.asset && failed(streamOut(stage, data, &IZunMmXAsset::StreamOutProps, properties))) return false;
  // The name is cut to the longest that plx_ReadTypeData accepts; a longer one would be taken for
  // damage on the next read.
  return writeCounted(out, asBytes(sym_GetName(data.classKey).substr(0, kLongestClassName))) &&
         writeCounted(out, properties);
}

ZunResult plx_ReadMediaChunk(StageContext* stage, MemberRecord& member, BufStream& in, uint32_t length) {
  std::optional<Bytes> media = in.readBytes(length);
  if (!media) return kErrInternal;
  PlixData& data = member.data<PlixData>();
  // New media may have another size, so the rectangle has to be asked for again.
  data.defaultRect.reset();
  if (data.asset) {
    return reg_CallOut(stage, data.asset, &IZunMmXAsset::StreamInMedia, streamOver(std::move(*media)).get());
  }
  data.rawMedia = std::move(*media);
  return kOk;
}

// With a stream it writes the media, without one it only finds the length. An asset that cannot
// tell its size is made to write into memory, and the bytes are counted.
ZunResult plx_WriteMediaChunk(StageContext* stage, MemberRecord& member, BufStream* out, uint32_t& length) {
  const PlixData& data = member.data<PlixData>();
  Bytes produced;
  if (data.asset) {
    int64_t size = kUnknownMediaSize;
    ZunResult result = out ? kOk : reg_CallOut(stage, data.asset, &IZunMmXAsset::GetStreamOutMediaSize, size);
    length = static_cast<uint32_t>(size);
    // When writing, size was never asked for and still has the unknown value, so control goes on
    // to produce the media. A known size ends a measuring call here.
    if (failed(result) || size != kUnknownMediaSize) return result;
    if (result = streamOut(stage, data, &IZunMmXAsset::StreamOutMedia, produced); failed(result)) return result;
  }
  const Bytes& media = data.asset ? produced : data.rawMedia;
  length = static_cast<uint32_t>(media.size());
  return !out || out->write(media) ? kOk : kErrStreamFull;
}

GfxRect plx_GetDefaultRect(StageContext* stage, MemberRecord& member) {
  if (const auto& cached = member.data<PlixData>().defaultRect) return *cached;
  if (GfxRect rect; succeeded(reg_CallOut(stage, member.data<PlixData>().asset, &IZunMmXAsset::GetDefaultRect, rect))) {
    // Kept in the member's info as well, so that the rectangle is still known when the asset
    // cannot answer.
    storeRect(member, rect);
  }
  // The fallback is returned but not cached, so the asset is asked again next time.
  return (member.data<PlixData>().defaultRect = storedRect(member)).value_or(kFallbackRect);
}

ZunResult plx_ScriptProperty(StageContext* stage, MemberRecord& member, bool set, Symbol name, ScriptValue& value) {
  plx_RefreshMemberRef(member);
  const Ref<IZunMmXAsset> asset = member.data<PlixData>().asset;
  if (!asset) return kErrNoSuchProperty;
  // Copied before the call, as is the reference to the asset, so that nothing is read from the
  // type data once the module has run.
  const int32_t assetId = member.data<PlixData>().assetId;
  const bool guarded = set && stage && name == sym::directToStage;
  // Changing directToStage is bracketed by marking the member's sprites and unmarking them
  // afterwards, whatever the result.
  if (guarded) mbr_MarkPlixSprites(*stage, member, true);
  const ZunResult result = set ? reg_CallOut(stage, asset, &IZunMmXAsset::SetProp, name, value)
                               : reg_CallOut(stage, asset, &IZunMmXAsset::GetProp, name, value);
  if (guarded) mbr_MarkPlixSprites(*stage, member, false);
  // An asset with no interface property of its own answers with its id, so this get succeeds for
  // any member that has an asset.
  if (!set && name == sym::interface && failed(result)) {
    value = assetId;
    return kOk;
  }
  return result == kErrNotSupported ? kErrNoSuchProperty : result;
}

// Only an integer 0 means not ready. A failed get or a value of another type counts as ready, so
// assets without the property are not waited for.
bool plx_GetMediaReady(StageContext* stage, MemberRecord& member) {
  ScriptValue ready;
  const ZunResult result = plx_ScriptProperty(stage, member, false, sym::mediaReady, ready);
  return failed(result) || !ready.isInteger() || ready.integer() != 0;
}

}  // namespace ruvi
