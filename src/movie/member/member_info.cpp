/*
 * Reads and writes the info items that a member keeps whatever its type. The name setter also
 * maintains the cast's name index, which is keyed by the name and so has to be updated around the
 * write. Time stamps are stored as four big-endian bytes, and a modification stamp records the
 * user as well when the host supplies a name.
 */
#include "movie/member/member_info.h"

#include <ctime>

#include "movie/member/media_data.h"
#include "movie/member/name_index.h"
#include "movie/records/player_record.h"
#include "platform/engine/host_callbacks.h"
#include "platform/text/normalize.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr size_t kLongestName = 255;
constexpr size_t kMostNameBytes = 1022;
constexpr FourCC kThumbnailChunk = fourCC("Thum");

void stamp(MemberRecord& member, MemberInfoItem item) {
  uint8_t time[sizeof(uint32_t)];
  be_WriteU32(time, mbr_CurrentTime());
  member.info.setItem(item, time);
}

bool isReadOnlyScript(MemberRecord& member) {
  MemberPropertyValue value;
  return member.type == MemberType::Script && getMediaProperty(nullptr, member, MemberPropertyCode::ReadOnly, value) &&
         value.integer != 0;
}

}  // namespace

// Two limits apply in turn, 255 characters and then 1022 bytes. A name of 300 one-byte characters
// is cut to 255 bytes.
std::string_view cutToNameLength(std::string_view name) {
  return txt_Truncate(name.substr(0, txt_CharsToBytes(name, kLongestName)), kMostNameBytes);
}

void mbr_SetName(MemberRecord& member, std::string_view name) {
  // The index entry is found by the name the member still has; once the name is replaced, the old
  // entry could no longer be found.
  removeFromNameIndex(member);
  member.info.setCountedText(MemberInfoItem::Name, cutToNameLength(name), false);
  addToNameIndex(member);
}

void mbr_SetScriptText(MemberRecord& member, std::string_view text) {
  if (text.ends_with('\0')) text.remove_suffix(1);
  if (isReadOnlyScript(member)) return;
  // The compiler ends lines only at carriage returns, so a text written with line feeds alone, as one read from a
  // file of this system, is brought to them as a linked script's text is; a text with any carriage return stays.
  if (text.find('\r') == text.npos && text.find('\n') != text.npos) {
    member.info.setText(MemberInfoItem::ScriptText, txt_ConvertLineEnds(text, LineEnd::Lf, LineEnd::Cr));
    return;
  }
  member.info.setText(MemberInfoItem::ScriptText, text);
}

void mbr_SetScriptStyles(MemberRecord& member, ByteSpan styles) {
  if (member.type != MemberType::Script || !mbr_IsLinked(member))
    member.info.setItem(MemberInfoItem::ScriptStyles, styles);
}

// A stored item of another length is ignored, and a default id counts as none. Either leads to a
// new id with `create` and to nullopt without it.
std::optional<ZunID> mbr_GetUniqueId(MemberRecord& member, bool create) {
  ZunID id;
  const ByteSpan stored = member.info.item(MemberInfoItem::UniqueId);
  if (stored.size() == id.bytes.size()) std::ranges::copy(stored, id.bytes.begin());
  if (id != ZunID{}) return id;
  if (!create) return std::nullopt;
  id = uid_New();
  member.info.setItem(MemberInfoItem::UniqueId, id.bytes);
  return id;
}

// An empty item fails the length test in mbr_GetUniqueId, so the member then counts as having no
// id.
void mbr_ClearUniqueId(MemberRecord& member) { member.info.setItem(MemberInfoItem::UniqueId, {}); }

uint32_t mbr_CurrentTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // One hour east of UTC, 1000 becomes 4600.
  return static_cast<uint32_t>(now + local.tm_gmtoff);
}

uint32_t memberTime(const MemberRecord& member, MemberInfoItem item) {
  return ByteReader(member.info.item(item)).u32();
}

void stampCreation(MemberRecord& member) {
  stamp(member, MemberInfoItem::CreationTime);
  mbr_StampModification(member);
}

void mbr_StampModification(MemberRecord& member) {
  stamp(member, MemberInfoItem::ModificationTime);
  const auto& userName = hostCallbacksOf(*member.player).userName;
  // Without the callback, or when it gives no name, the previous ModifiedBy stays.
  if (const auto name = userName ? userName() : std::nullopt) member.info.setText(MemberInfoItem::ModifiedBy, *name);
}

bool mbr_RemoveThumbnail(MemberRecord& member) { return removeMemberChunk(member, kThumbnailChunk); }

}  // namespace ruvi
