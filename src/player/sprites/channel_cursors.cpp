/*
 * Turns the cursor that a script asks for into one that can be shown, and keeps track of the movie
 * whose module cursor is running. plr_SetChannelCursor builds the cursor from a member or a
 * number, stores it with the channel and has the cursor chosen again. plr_SetCursor puts a chosen
 * cursor on the platform or starts the module that draws it. The runtime has one owner slot for
 * all its movies, so a running module cursor is given back before another movie's is started.
 */
#include "player/sprites/channel_cursors.h"

#include <any>
#include <optional>

#include "graphics/pixmap/pixmap.h"
#include "interfaces/module/asset.h"
#include "movie/records/entry_scope.h"
#include "platform/input/cursor.h"
#include "player/core/player_core.h"
#include "player/events/delivery.h"
#include "player/events/input_events.h"
#include "player/members/member_lookup.h"
#include "player/members/member_props.h"
#include "player/sprites/script_stage.h"

namespace ruvi {
namespace {

// ChannelCursor keeps its kind as a plain integer, which platformCursor casts back to the enum.
constexpr int32_t kBuiltInCursor = static_cast<int32_t>(CursorKind::BuiltIn);
constexpr int32_t kBitmapCursor = static_cast<int32_t>(CursorKind::Bitmap);
constexpr int32_t kResourceCursor = static_cast<int32_t>(CursorKind::Resource);
constexpr int32_t kModuleCursor = static_cast<int32_t>(CursorKind::Module);

constexpr int32_t kArrowCursor = -1;
// A hot spot further in than this is taken for a registration point that was never set.
constexpr int32_t kMaxHotSpot = 16;
// Used for both axes at once; it is the centre of a 16 by 16 cursor.
constexpr GfxPoint kMiddleHotSpot = {8, 8};

// The cursor numbers of scripts, and the platform's codes for them.
constexpr std::pair<int32_t, int32_t> kBuiltInCursors[] = {{0, 1}, {-1, 1}, {1, 3}, {2, 2}, {3, 7}, {4, 4}, {200, 6}};

// A number in the table becomes a built-in cursor with the platform's code, so 200 gets id 6.
// Another number, such as 5, becomes a resource cursor with itself as id. The number is kept
// either way, which lets 0 and -1 share a code and still be told apart.
ChannelCursor numberedCursor(int32_t number) {
  for (const auto& [known, code] : kBuiltInCursors) {
    if (known == number) return {.number = number, .kind = kBuiltInCursor, .id = code};
  }
  return {.number = number, .kind = kResourceCursor, .id = number};
}

// A null member gives false, so a mask that was not found can be passed in as it is.
bool isBitmapOfOneBit(VmContext& vm, const MemberRecord* member) {
  return member && (member->type == MemberType::Bitmap || member->type == MemberType::Ole) &&
         getMemberProp(vm, member->ref, MemberPropertyCode::Depth).integer == 1;
}

std::optional<CursorBits> cursorBits(VmContext& vm, const MemberRecord& member) {
  const MemberPropertyValue image = getMemberProp(vm, member.ref, MemberPropertyCode::Image);
  // The pointer form of any_cast gives null instead of throwing when the value holds something
  // else, so a member without an image ends here as no cursor.
  const auto* pixmap = std::any_cast<Ref<Pixmap>>(&image.other);
  if (!pixmap || !*pixmap || (*pixmap)->depth != 1) return std::nullopt;
  const Pixmap& pixels = **pixmap;
  // Rows are rounded up to whole bytes: 17 pixels take (17 + 7) / 8 = 3. Only those bytes are
  // copied, so padding at the end of a pixmap row is left out.
  CursorBits bits{pixels.width, pixels.height, (pixels.width + 7) / 8, {}};
  for (int y = 0; y < pixels.height; ++y)
    bits.bits.insert(bits.bits.end(), pixels.row(y), pixels.row(y) + bits.rowBytes);
  return bits;
}

// A 1-bit bitmap, with a 1-bit mask if one is given, and its registration point as the hot spot.
Ref<BitmapCursor> bitmapCursor(VmContext& vm, const MemberRecord* member, const MemberRecord* mask) {
  if (!isBitmapOfOneBit(vm, member)) return nullptr;
  const std::optional<CursorBits> image = cursorBits(vm, *member);
  if (!image) return nullptr;
  // A mask that is missing or not 1-bit does not stop the cursor; it is made without one.
  const std::optional<CursorBits> maskBits = isBitmapOfOneBit(vm, mask) ? cursorBits(vm, *mask) : std::nullopt;
  const GfxPoint reg = getMemberProp(vm, member->ref, MemberPropertyCode::RegPoint).point;
  const GfxRect rect = getMemberProp(vm, member->ref, MemberPropertyCode::Rect).rect;
  // The point is made relative to the member's top left: a registration point of (12, 5) in a rect
  // from (4, 2) gives (8, 3). One axis beyond the limit replaces both, so (20, 3) becomes (8, 8),
  // while 16 itself is kept.
  GfxPoint hotSpot = {reg.x - rect.left, reg.y - rect.top};
  if (hotSpot.x > kMaxHotSpot || hotSpot.y > kMaxHotSpot) hotSpot = kMiddleHotSpot;
  return ui_MakeBitmapCursor(*image, maskBits ? &*maskBits : nullptr, hotSpot);
}

// A 1-bit bitmap member, or a module's member that has a cursor.
ChannelCursor memberCursor(VmContext& vm, const ChannelCursor& request) {
  const MemberRecord* member = findMember(vm, request.member);
  const MemberRecord* mask = request.mask.member > 0 ? findMember(vm, request.mask) : nullptr;
  if (Ref<BitmapCursor> bitmap = bitmapCursor(vm, member, mask)) {
    return {.number = kMemberCursor,
            .member = request.member,
            .mask = request.mask,
            .kind = kBitmapCursor,
            .object = std::move(bitmap)};
  }
  // The bitmap has been tried first. What is neither a 1-bit bitmap nor a module with a cursor
  // ends as the arrow, so the caller always gets a usable kind.
  if (!member || member->type != MemberType::Plix) return numberedCursor(kArrowCursor);
  const auto cursor = query<IZunMmXCursor>(getMemberProp(vm, member->ref, MemberPropertyCode::Asset).object);
  if (!cursor) return numberedCursor(kArrowCursor);
  return {
      .number = kMemberCursor, .member = request.member, .mask = request.mask, .kind = kModuleCursor, .object = cursor};
}

// The desktop shows built-in and bitmap cursors; the others, which it has no picture for, are the arrow. A module
// cursor draws itself.
CursorChoice platformCursor(const ChannelCursor& cursor) {
  switch (static_cast<CursorKind>(cursor.kind)) {
    case CursorKind::BuiltIn: return {.id = cursor.id};
    case CursorKind::Bitmap:
      return {.kind = CursorKind::Bitmap, .bitmap = dynamic_cast<BitmapCursor*>(cursor.object.get())};
    default: return {};
  }
}

}  // namespace

void plr_SetCursor(MovieContext& movie, const ChannelCursor& cursor, ChannelCursor* saved, CursorMode mode) {
  const EntryScope scope(movie);
  MovieScriptEnv* env = movie.movie ? plr_GetScriptEnv(movie) : nullptr;
  if (!env) return;
  // A reference to the runtime's slot, not a copy: when the release below clears the slot, the
  // test after it already sees that.
  MovieContext*& owner = env->runtime->cursorOwner;
  if (owner && (mode == CursorMode::Release || owner != &movie)) plr_ReleaseCursorOwner(*owner);
  // A movie that owns the cursor already does not start it a second time. Ownership is taken only
  // if Start succeeds.
  if (mode == CursorMode::Show && cursor.kind == kModuleCursor && owner != &movie) {
    if (const auto module = query<IZunMmXCursor>(cursor.object); module && succeeded(module->Start())) owner = &movie;
  }
  // The environment's cursor is only read here; the new one is not stored in it.
  // plr_ReleaseCursorOwner stops the module it finds there, so that field has to match the cursor
  // being shown.
  if (saved) *saved = env->cursor;
  if (cursor.kind != kModuleCursor) ui_SetCursor(platformCursor(cursor));
}

bool plr_ReleaseCursorOwner(MovieContext& movie) {
  const EntryScope scope(movie);
  MovieScriptEnv* env = movie.movie ? plr_GetScriptEnv(movie) : nullptr;
  if (!env) return true;
  bool stopped = true;
  if (env->cursor.kind == kModuleCursor) {
    if (const auto module = query<IZunMmXCursor>(env->cursor.object)) stopped = succeeded(module->Stop());
  }
  // Ownership ends even if Stop failed; the result alone tells of the failure.
  if (env->runtime->cursorOwner == &movie) env->runtime->cursorOwner = nullptr;
  return stopped;
}

void plr_SetChannelCursor(VmContext& vm, int channel, const ChannelCursor& request) {
  const Ref<StageContext> stage(scriptStage(vm));
  ChannelScripts* entry = stage ? channelScriptsOf(*stage, channel) : nullptr;
  if (!entry) return;
  const EntryScope scope(*stage);
  MovieScriptEnv& env = *envOf(vm);
  // The object is taken out of the environment before it is stopped, so a later release does not
  // find the same module there and stop it again.
  if (const auto shown = query<IZunMmXCursor>(std::exchange(env.cursor.object, {}))) shown->Stop();
  entry->cursor = request.member.member > 0 ? memberCursor(vm, request) : numberedCursor(request.number);
  if (channel > 0) {
    // Number 0 takes the channel's own cursor away. Cursors from members have the number -100, or
    // -1 for the arrow, so they count as its own.
    entry->ownCursor = entry->cursor.number != 0;
    // Setting a cursor makes the flag true at once; after one is taken away, the other channels
    // have to be looked through.
    env.channelCursors = entry->ownCursor || std::ranges::any_of(stage->channelScripts, &ChannelScripts::ownCursor);
  }
  // Comes last, since the choice depends on the entry and the flag set above.
  evt_ChooseCursor(env);
}

}  // namespace ruvi
