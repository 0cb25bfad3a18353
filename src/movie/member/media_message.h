// Media messages: the one way in which the player works with the media of a member, whatever its type.
//
// A type's handler answers the codes it knows and passes the others to mbr_HandleCommonMessage. One that fails
// records why with mbr_SetError.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "movie/member/member_property.h"
#include "movie/records/member_record.h"
#include "platform/base/four_cc.h"
#include "platform/base/result.h"
#include "platform/files/path_ref.h"
#include "platform/streams/buf_stream.h"

namespace ruvi {

struct CastRefList;
struct MovieRecord;
class ScriptValue;
struct StageContext;
struct ZunMmCallInfo;

// Beside each code, the fields of MediaMessage that it uses; "->" marks answers.
enum class MediaMessageCode : uint32_t {
  mmCreate = 0,               // source, classKey
  mmImport = 1,               // source
  mmDispose = 2,              //
  mmDuplicate = 3,            // sent to the copy
  mmInstalled = 4,            // scratch
  mmLoad = 5,                 // the handler sets kMemberLoaded
  mmReadChunk = 6,            // stream, chunkKind, length, blobForm
  mmWriteChunk = 7,           // stream (null: only measure), chunkKind, blobForm -> length
  mmUnload = 8,               // the handler clears kMemberLoaded
  mmMemorySize = 9,           // -> answer
  mmStoredSize = 10,          // -> answer
  mmCopyToClipboard = 11,     //
  mmPasteFromClipboard = 12,  //
  mmLinkedFileKind = 14,      // -> answer
  mmSpriteKind = 15,          // -> answer
  mmReadTypeData = 16,        // stream, productVersion, blobForm
  mmWriteTypeData = 17,       // stream, blobForm
  mmCountChunkKinds = 18,     // -> answer
  mmListChunkKinds = 19,      // appends to chunkKinds
  mmScriptProperty = 20,      // isSet, symbol, scriptValue -> result
  mmCallMethod = 21,          // call -> result
  mmRebind = 22,              // sourceCasts
  mmGetMedia = 23,            // request -> status
  mmSetMedia = 24,            // request -> status
  mmGetProperty = 25,         // property -> value
  mmSetProperty = 26,         // property, value
  mmScroll = 27,              // scrollKind, scrollUp, scrollAmount
  mmDependentsReady = 28,     // -> answer
  mmAfterCreate = 30,         // creationFlags
  mmCastAttached = 31,        //
  mmSaveDependents = 32,      // movie -> answer, which starts as 1
};

enum class MediaLabel : int32_t {
  Composite,
  EditableMedia,
  Image,
  Palette,
  Sound,
  Score,
  Text,
  TextStyles,
  ScriptStyles
};
enum class MediaFormat : int32_t {
  ZunHandle,
  ZunTEStyles,
  MacPict,
  MacColorTable,
  MacSnd,
  MacTEStyles,
  WinDib,
  WinPalette,
  WinWave,
};
enum class MediaStatus : int32_t {
  Done = 0,
  Failed = 1,
  LabelNotServed = 2,
  FormatNotServed = 3,
  ConversionFailed = 5,
  NoData = 6,
  NoMember = 8,
};

struct MediaRequest {
  MediaLabel label = MediaLabel::Composite;
  MediaFormat format = MediaFormat::ZunHandle;
  Ref<MemHandle> data;
  std::any platformData;  // of the formats that are no handle
  int32_t options[2] = {};
};

// What a new member is made from.
struct MemberSource {
  // By type: Ref<MemHandle> of text, SoundMedia, Ref<ColorTable>, Ref<Pixmap>; or nothing.
  std::any media;
  // Bitmaps: the mask.
  std::any valueA;
  std::any valueB;
  const PathRef* path = nullptr;  // of the file that the media comes from
  bool link = false;              // a module's class may overrule it
  Ref<IZunStream> sourceStream;
  std::string sourceExtension;  // of the name the stream's bytes are taken for, without its dot
  uint32_t creationFlags = 0;   // for mmAfterCreate
  bool cutShort = false;        // the file ended inside its media, which is what the file held
  int imageQuality = -1;        // bitmaps: the quality a JPEG was saved at, which the member remembers
};

struct MediaMessage {
  MemberRecord* member = nullptr;
  StageContext* stage = nullptr;  // null for some messages that need no movie
  MediaMessageCode code{};

  MemberSource* source = nullptr;
  int32_t classKey = 0;
  uint32_t creationFlags = 0;
  MemberRecord* scratch = nullptr;
  const CastRefList* sourceCasts = nullptr;
  MovieRecord* movie = nullptr;

  BufStream* stream = nullptr;
  FourCC chunkKind{};
  uint32_t length = 0;
  bool blobForm = false;
  int32_t productVersion = 0;
  std::vector<FourCC>* chunkKinds = nullptr;

  MemberPropertyCode property{};
  MemberPropertyValue* value = nullptr;
  bool isSet = false;
  int32_t symbol = 0;
  ScriptValue* scriptValue = nullptr;
  ZunMmCallInfo* call = nullptr;
  MediaRequest* request = nullptr;

  int32_t scrollKind = 0;
  bool scrollUp = false;
  int32_t scrollAmount = 0;

  int32_t answer = 0;
  ZunResult result = kOk;
  MediaStatus status = MediaStatus::Failed;
};

// What the record of a member counts for in its size.
constexpr int32_t kMemberRecordSize = 232;

// False for an empty slot, and when no one answers.
bool mbr_SendMediaMessage(MediaMessage& message);
// For the codes that have no arguments.
bool mbr_SendMediaMessage(StageContext* stage, MemberRecord& member, MediaMessageCode code);
// For the codes whose whole result is `answer`; 0 when no one answers.
int32_t askMember(StageContext* stage, MemberRecord& member, MediaMessageCode code);
bool getMediaProperty(StageContext* stage, MemberRecord& member, MemberPropertyCode code, MemberPropertyValue& value);
bool setMediaProperty(StageContext* stage, MemberRecord& member, MemberPropertyCode code, MemberPropertyValue& value);

// The default answers.
bool mbr_HandleCommonMessage(MediaMessage& message);

// The handlers of the member types.
bool mbr_BitmapMedia(MediaMessage& message);
bool mbr_FilmLoopMedia(MediaMessage& message);
bool mbr_TextMedia(MediaMessage& message);
bool mbr_PaletteMedia(MediaMessage& message);
bool mbr_PictureMedia(MediaMessage& message);
bool mbr_SoundMedia(MediaMessage& message);
bool mbr_ShapeMedia(MediaMessage& message);
bool mbr_MovieMedia(MediaMessage& message);
bool mbr_DigitalVideoMedia(MediaMessage& message);
bool mbr_ScriptMedia(MediaMessage& message);
bool mbr_RichTextMedia(MediaMessage& message);
bool mbr_OleMedia(MediaMessage& message);
bool mbr_TransitionMedia(MediaMessage& message);
bool mbr_PlixMedia(MediaMessage& message);

}  // namespace ruvi
