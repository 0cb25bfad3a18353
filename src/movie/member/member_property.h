// The player's numbers for member properties, and the record in which their values travel.
#pragma once

#include <any>
#include <cstdint>
#include <string>

#include "graphics/color/color_record.h"
#include "interfaces/member_refs.h"
#include "platform/base/component.h"
#include "platform/base/geometry.h"
#include "platform/base/mem_handle.h"
#include "platform/base/zun_id.h"

namespace ruvi {

enum class MemberPropertyCode : int32_t {
  None = 0,
  // Of every member.
  Name = 1,
  Type = 2,
  Loaded = 3,
  PurgePriority = 4,
  Rect = 5,
  Linked = 6,
  LinkMissing = 7,
  FileName = 8,
  AutoHilite = 9,
  Modified = 10,
  ChangedForHost = 11,
  CastScriptContext = 12,
  MediaRevision = 13,
  ScriptRevision = 14,
  Picture = 15,
  LinkedNetStream = 16,
  MediaStream = 17,
  MediaHandle = 18,
  MediaFormat = 19,
  LinkedFileKind = 20,
  ChunkOwnerId = 21,
  Chunk = 22,
  HostValue = 23,
  ThumbnailPicture = 24,
  Thumbnail = 25,
  AuthoringFlag2 = 26,
  CreationTime = 27,
  ModificationTime = 28,
  ModifiedBy = 29,
  Comments = 30,
  ImageCompression = 31,
  ImageQuality = 32,
  ScriptType = 33,
  ScriptSyntax = 34,
  AuthoringData4 = 35,
  ScriptIndex = 36,
  ScriptObject = 37,
  ScriptText = 38,
  ScriptStyles = 39,
  CompileFailed = 40,
  AuthoringFlag3 = 41,
  AuthoringFlag1 = 42,
  AuthoringData1 = 43,
  AuthoringData2 = 44,
  AuthoringData3 = 45,
  // Of some types.
  ColorTable = 46,
  Loop = 47,
  Duration = 48,
  Text = 49,
  ScrollTop = 50,
  PageHeight = 51,
  ClassIndex = 52,
  Asset = 53,
  ClassCapabilities = 54,
  AssetSecondInterface = 55,
  LineEndStyle = 56,
  ReadOnly = 57,
  ScriptLinked = 58,
  Image = 59,
  RegPoint = 60,
  CenterRegPoint = 61,
  Registration = 62,  // the point, and as the integer whether it is centred
  Depth = 63,
  Palette = 64,
  AlphaFlags = 65,
  AlphaThreshold = 66,
  SoundData = 68,
  ChannelCount = 69,
  SampleRate = 70,
  SampleSize = 71,
  Center = 72,
  Crop = 73,
  Sound = 74,
  ScriptsEnabled = 76,
  TransitionType = 77,
  ChangeArea = 78,
  ChunkSize = 79,
  BuiltInTransition = 80,
  ShapeType = 81,
  LineDirection = 82,
  LineSize = 83,
  Pattern = 84,
  Filled = 85,
  Flags = 86,  // of film loops, movies and videos
  FrameRate = 88,
  TrackCount = 89,
  VideoType = 90,
  TimeScale = 91,
  TrackType = 92,
  TrackStartTime = 93,
  TrackStopTime = 94,
  // Of fields and buttons.
  Alignment = 96,
  AutoTab = 97,
  BackColor = 98,
  Border = 99,
  BoxDropShadow = 100,
  BoxType = 101,
  ButtonType = 102,
  DropShadow = 103,
  Editable = 104,
  Font = 105,
  FontSize = 106,
  FontStyle = 107,
  ForeColor = 108,
  LineCount = 109,
  LineHeight = 110,
  Margin = 111,
  FieldTexts = 112,
  WordWrap = 113,
  StoredText = 114,
  TextInsets = 115,
  CharAtPoint = 116,
  LineAtPoint = 117,
  PointOfChar = 118,
  PointOfLine = 119,
  Hilite = 120,
  CuePoints = 121,
  MediaReady = 122,
  ClassId = 123,
  RectKeepingPageHeight = 124,
};

// A property uses the fields that suit it.
struct MemberPropertyValue {
  int32_t integer = 0;
  int32_t start = 0;  // the range, offset or index that a text property is about
  int32_t end = 0;
  GfxRect rect{};
  GfxPoint point{};
  ColorRecord color{};
  PlayerMemberRef member;
  ZunID id{};
  std::string text;
  Ref<MemHandle> handle;
  Ref<IZunUnknown> object;
  // Anything else, in the type that the property's handler names: Ref<Pixmap> for Image, Ref<ColorTable> for
  // ColorTable.
  std::any other;
};

}  // namespace ruvi
