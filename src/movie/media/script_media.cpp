// Script members. Their text is in the member's info and their code in the cast's script context, so the handler keeps
// only the script's type and, for a host that holds script sources, its link to a text file.
#include "movie/media/script_media.h"

#include "interfaces/module/script_object.h"
#include "movie/media/handler_kit.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_info.h"
#include "movie/member/residency.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/engine/host_callbacks.h"
#include "platform/files/files.h"
#include "platform/files/path_search.h"
#include "platform/resources/resources.h"
#include "platform/window/display.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

// Resource ids of the text and the title of the alert that is shown when a linked script file
// cannot be written.
constexpr int32_t kCannotWriteString = 5407;
constexpr int32_t kCannotWriteTitleString = 5408;

// True only with a stage and a host that says it holds the source of this member. Callers rely on
// the stage test: they dereference the stage once this has returned true.
bool mbr_ScriptSourceReady(StageContext* stage, const MemberRecord& member) {
  const auto& holdsSource = hostCallbacksOf(*member.player).holdsScriptSource;
  return stage && holdsSource && holdsSource(*stage, member.ref.packed());
}

// Brings the member's text up to date with its file: it finds the file, reads it whole, turns its
// line ends into CR and compares the result with the text held in the member's info. A file that
// cannot be located leaves the held text in use and the member loaded, whereas one that is located
// but cannot be read fails the load.
bool mbr_ReadLinkedScript(StageContext& stage, MemberRecord& member) {
  MovieRecord& movie = *stage.movie;
  ScriptMemberData& script = member.data<ScriptMemberData>();
  PathRef path;
  if (!mbr_EnsureMediaAvailable(movie, member)) return false;
  if (!mbr_ResolveLinkedFile(movie, member, path, LinkSearch::WithPrompt)) return markLoaded(member);

  const std::unique_ptr<BufStream> file = openLinkedFile(movie, member);
  const std::optional<Bytes> bytes = file ? file->readRest() : std::nullopt;
  if (!bytes) return false;
  std::string text(asText(*bytes));
  // Drops the line end left by an earlier read or set by a script, so that the bytes just read are
  // judged by themselves.
  script.lineEnd = LineEnd::Detect;
  if (!txt_NormalizeText(text, LineEnd::Cr, script.lineEnd)) return false;
  // Only a real difference marks the member as changed. An unchanged file therefore causes no
  // rewrite at the next save, as writeSettings looks at kChangedScript, and leaves the script
  // environment undisturbed.
  if (text != mbr_GetScriptText(member)) {
    mbr_NoteChange(&stage, member, kChangedProperties | kChangedScript);
    member.info.setText(MemberInfoItem::ScriptText, text);
    scr_MemberRemoved(movie.scriptEnv, member.ref);
  }
  // Worked out again at each read, because a file can be locked or unlocked between loads.
  // writeSettings skips the file while this is set.
  script.readOnly = path.isUrl() || file_IsLocked(path);
  return markLoaded(member);
}

// Saves the held text to the linked file as UTF-8. The link is resolved without any search, and
// its result is not tested here: whether the path can be used is left to path_IsAllowed and
// file_Save.
bool mbr_WriteLinkedScript(StageContext& stage, MemberRecord& member) {
  const ScriptMemberData& script = member.data<ScriptMemberData>();
  PathRef path;
  mbr_ResolveLinkedFile(*stage.movie, member, path, LinkSearch::None);
  std::string text(mbr_GetScriptText(member));
  LineEnd own = LineEnd::Cr;
  // With Detect there is no known line end to restore, so CR is used, the form to which
  // mbr_ReadLinkedScript brings the text.
  txt_NormalizeText(text, script.lineEnd == LineEnd::Detect ? own : script.lineEnd, own, TextEncoding::Utf8, true);
  if (path_IsAllowed(path) && file_Save(path, asBytes(text))) return true;

  // A path that is not allowed and a failed save end alike: an alert naming the member and its
  // cast, an error on the player and a false result.
  const std::string which = std::to_string(member.ref.member) + " of castLib " + std::to_string(member.ref.castLib);
  ui_ShowAlert(res_FormatString(kCannotWriteString, which), res_GetString(kCannotWriteTitleString));
  err_SetPlayerError(*member.player, PlayerError::CannotWriteScriptFile);
  return false;
}

// The order of the tests matters: an unlinked script, or one whose source the host does not hold,
// has nothing to read and succeeds, and the stage is dereferenced only after mbr_ScriptSourceReady
// has found that there is one.
bool load(StageContext* stage, MemberRecord& member) {
  return !mbr_IsLinked(member) || !mbr_ScriptSourceReady(stage, member) || mbr_ReadLinkedScript(*stage, member);
}

// The type is stored before the load is tried, so it stays set even when the linked file cannot be
// read and the result is false.
bool readSettings(MediaMessage& message, ScriptMemberData& script) {
  const std::optional<Bytes> bytes = message.stream->readBytes(sizeof(int16_t));
  if (!bytes) return false;
  script.type = ByteReader(*bytes).i16();
  // A script is in memory once it is read, as a load would leave it, and so counts as loaded.
  MemberRecord& member = *message.member;
  const bool loaded = load(message.stage, member);
  if (loaded) {
    member.set(kMemberLoaded);
    mbr_LinkPurgeList(member);
  }
  return loaded;
}

bool writeSettings(MediaMessage& message, const ScriptMemberData& script) {
  MemberRecord& member = *message.member;
  // The linked file is written as part of saving the type data, and only if the script changed or
  // the change is flagged for the host.
  const bool fileIsStale = mbr_IsLinked(member) && (member.changes & (kChangedScript | kChangedForHost));
  // The type goes out as an unsigned word and comes back signed with the same bits: -1 is written
  // as 65535 and read as -1. The file is written only after the stream has taken the type; a
  // read-only script or a missing stage skips the file and still succeeds.
  return message.stream->writeU16(script.type) &&
         (!fileIsStale || script.readOnly || !message.stage || mbr_WriteLinkedScript(*message.stage, member));
}

// Linking clears the stored script styles; unlinking clears readOnly, which described the file.
// The script text stays in the member either way, so an unlinked script keeps what was last read.
// The path of the link is set separately, by linkAs.
void setLinked(MemberRecord& member, bool linked) {
  if (linked) member.info.setItem(MemberInfoItem::ScriptStyles, {});
  if (!linked) member.data<ScriptMemberData>().readOnly = false;
  member.info.setFlag(MemberInfoFlag::Linked, linked);
}

// Offers the host the path to which the member's link resolves and returns the one that it leaves
// after the choice. Gives nothing if the host has no file chooser or the choice is cancelled.
std::optional<PathRef> askForFile(StageContext& stage, MemberRecord& member) {
  const auto& choose = hostCallbacksOf(*member.player).chooseFile;
  PathRef path;
  // The member is flagged as linked only while the suggested path is resolved. The flag is cleared
  // before the host is asked, so a cancelled choice leaves the member unlinked.
  mbr_SetInfoFlag(member, MemberInfoFlag::Linked);
  mbr_ResolveLinkedFile(*stage.movie, member, path, LinkSearch::None);
  mbr_ClearInfoFlag(member, MemberInfoFlag::Linked);
  return choose && choose(path) ? std::optional(path) : std::nullopt;
}

void linkAs(StageContext& stage, MemberRecord& member, ValueSpan args) {
  // The path is the second value in args; with fewer than two values the host is asked for a file.
  const std::optional<PathRef> path = args.size() > 1 ? path_FromText(args[1].text()) : askForFile(stage, member);
  if (!path) return;
  // The flag, the path and the line end all have to be in place before the write, which resolves
  // the link and converts the text by them. The result of the write is not used, so a failed save
  // raises its alert but leaves the member linked.
  setLinked(member, true);
  mbr_SetLinkedPath(member, *path);
  member.data<ScriptMemberData>().lineEnd = txt_NativeLineEnding();
  mbr_WriteLinkedScript(stage, member);
  mbr_NoteChange(&stage, member, kChangedProperties);
}

bool call(MediaMessage& message) {
  MemberRecord& member = *message.member;
  if (message.call->method != sym::linkAs) return mbr_HandleCommonMessage(message);
  // A script that is already linked keeps its file: calling linkAs on it again changes nothing.
  if (mbr_ScriptSourceReady(message.stage, member) && !mbr_IsLinked(member)) {
    linkAs(*message.stage, member, message.call->args);
  }
  // The call is answered 1 whether or not the host let the member take a file.
  message.call->result = 1;
  message.result = kOk;
  return true;
}

bool getProperty(MediaMessage& message, const ScriptMemberData& script) {
  int32_t& value = message.value->integer;
  switch (message.property) {
    case MemberPropertyCode::ScriptType: value = script.type; return true;
    case MemberPropertyCode::LineEndStyle: value = static_cast<int32_t>(script.lineEnd); return true;
    case MemberPropertyCode::ReadOnly: value = script.readOnly; return true;
    case MemberPropertyCode::ScriptLinked: value = mbr_IsLinked(*message.member); return true;
    default: return passOnProperty(message);
  }
}

// Properties that are stored leave the switch by break and reach the change note at the end; those
// that are passed on return directly and note nothing here.
bool setProperty(MediaMessage& message, ScriptMemberData& script) {
  MemberRecord& member = *message.member;
  const int32_t value = message.value->integer;
  switch (message.property) {
    case MemberPropertyCode::ScriptType:
      script.type = value;
      // The script environment is told after the new type has been stored, so that it finds that
      // type if it looks at the member.
      if (message.stage) scr_MemberAdded(message.stage->movie->scriptEnv, member.ref);
      break;
    case MemberPropertyCode::LineEndStyle: script.lineEnd = LineEnd{value}; break;
    case MemberPropertyCode::ReadOnly: script.readOnly = value; break;
    case MemberPropertyCode::ScriptLinked:
      // Only 0 and 1 are accepted, and only when the host holds the source; a value of 2 is passed
      // on like an unknown property.
      if ((value != 0 && value != 1) || !mbr_ScriptSourceReady(message.stage, member)) return passOnProperty(message);
      setLinked(member, value);
      break;
    default: return passOnProperty(message);
  }
  mbr_NoteChange(message.stage, member, kChangedProperties);
  return true;
}

}  // namespace

// Entry point for messages to script members. Unloading and the clipboard messages succeed without
// doing anything, and the sizes and the chunk count are answered with 0, because the text is in
// the member's info and there are no chunks to release or copy.
bool mbr_ScriptMedia(MediaMessage& message) {
  using enum MediaMessageCode;
  MemberRecord& member = *message.member;
  ScriptMemberData& script = member.data<ScriptMemberData>();
  switch (message.code) {
    case mmCreate: member.info.setText(MemberInfoItem::ScriptText, {}); return mbr_HandleCommonMessage(message);
    // A copy starts out unlinked, so that editing it cannot overwrite the file of the original. It
    // keeps the text that it was copied with.
    case mmDuplicate: setLinked(member, false); return true;
    case mmLoad: return load(message.stage, member);
    case mmUnload:
    case mmCopyToClipboard:
    case mmPasteFromClipboard:
    case mmListChunkKinds: return true;
    case mmMemorySize:
    case mmStoredSize:
    case mmCountChunkKinds: return answerAndPassOn(message, 0);
    case mmLinkedFileKind: return answerWith(message, static_cast<int>(FileKind::Script));
    case mmReadTypeData: return readSettings(message, script);
    case mmWriteTypeData: return writeSettings(message, script);
    case mmCallMethod: return call(message);
    case mmGetProperty: return getProperty(message, script);
    case mmSetProperty: return setProperty(message, script);
    default: return mbr_HandleCommonMessage(message);
  }
}

}  // namespace ruvi
