// A cast member: one slot of a cast library. A slot keeps its address for as long as its cast library lives.
#pragma once

#include <any>
#include <cstdint>

#include "interfaces/member_refs.h"
#include "movie/records/info_list.h"
#include "platform/base/mem_handle.h"
#include "platform/base/ref.h"
#include "platform/streams/zun_stream.h"
#include "registry/dictionary.h"

namespace ruvi {

struct PlayerRecord;

// Where a type is asked for, a value of kFirstPlixClassKey or more is the key of a module's member class.
enum class MemberType : int32_t {
  Any = -1,
  Empty = 0,
  Bitmap = 1,
  FilmLoop = 2,
  Field = 3,
  Palette = 4,
  Picture = 5,
  Sound = 6,
  Button = 7,
  Shape = 8,
  Movie = 9,
  DigitalVideo = 10,
  Script = 11,
  RichText = 12,
  Ole = 13,
  Transition = 14,
  Plix = 15,
};
constexpr int32_t kFirstPlixClassKey = 17;

enum class MemberInfoItem : int32_t {
  ScriptText = 0,
  Name = 1,            // counted
  LinkedFolder = 2,    // counted
  LinkedFileName = 3,  // counted
  AuthoringData1 = 4,
  AuthoringData2 = 5,
  ScriptStyles = 6,
  AuthoringData3 = 7,
  ClassId = 9,
  ClassDisplayName = 10,
  AuthoringData4 = 11,
  DefaultRect = 12,
  UniqueId = 15,
  MediaFormatName = 16,
  CreationTime = 17,
  ModificationTime = 18,
  ModifiedBy = 19,
  Comments = 20,
  ImageSettings = 21,
};

// Bit numbers.
enum class MemberInfoFlag : int32_t {
  Linked = 0,
  AutoHilite = 1,
  NoLoop = 4,
  Authoring1 = 5,
  CompileFailed = 6,
  Thumbnail = 7,
  Authoring2 = 8,
  JavaScript = 9,
  Authoring3 = 10,
};

struct MemberInfo : InfoList<MemberInfoItem, MemberInfoFlag> {
  Ref<MemHandle> scriptHandle;
  int32_t scriptIndex = 0;  // in the cast's script context; 0 for none
};

// Bits of MemberRecord::state.
enum MemberState : uint16_t {
  kMemberHilited = 0x0100,
  kMemberLoaded = 0x0200,
  kMemberNotReady = 0x0400,  // set by a type handler whose load finds the media still arriving
  kMemberQueued = 0x0800,    // for reading ahead
  kMemberLinkMissing = 0x1000,
  kMemberLinkFound = 0x2000,
  kMemberLeaving = 0x4000,  // being erased or moved
};

// Bits of MemberRecord::changes, and the flags of mbr_NoteChange.
enum MemberChangeFlags : uint8_t {
  kChangedProperties = 0x01,
  kChangedMedia = 0x02,
  kChangedScript = 0x04,
  kChangedForHost = 0x08,
  kChangedDisplay = 0x10,  // only redraws; never kept
  kChangedUnseen = 0x20,   // what no sprite shows, as a name: kept, and nothing is drawn again; never kept itself
};

// Bits of MemberRecord::walkMarks.
enum MemberWalkMark : uint8_t {
  kMarkListed = 0x04,   // in the movie's load list
  kMarkCounted = 0x08,  // by the current size walk
  kMarkVisited = 0x10,  // by the current frame walk
};

// Priorities are purged in rising order; the last one never.
constexpr int kPurgePriorityCount = 4;

struct MemberRecord {
  PlayerRecord* player = nullptr;
  PlayerMemberRef ref;
  MemberType type = MemberType::Empty;
  // The index of the member's own chunk, and the owner id of its media chunks; 0 when it is not in the file.
  int32_t chunkId = 0;

  int32_t purgePriority = 0;
  PlayerMemberRef nextInPurgeList;  // used less recently
  PlayerMemberRef previousInPurgeList;
  int64_t listedBytes = 0;  // the media's size when last counted in its purge list

  int32_t linkPathStyle = 0;
  Ref<IZunStream2> linkStream;
  Ref<IZunMIOProperties> linkCache;
  Ref<MemHandle> mediaHandle;  // the shared media data, while resident

  uint16_t state = 0;
  uint8_t walkMarks = 0;
  uint8_t changes = 0;
  uint32_t mediaRevision = 0;
  uint32_t scriptRevision = 0;
  uint32_t hostValue = 0;
  int32_t lockCount = 0;
  bool damageReported = false;  // the log has said once that its media cannot be read
  MemberInfo info;

  // The state of the type's handler, in a copyable record of its own. Copying a member copies that record as it is;
  // mmDuplicate then gives the copy media of its own.
  std::any typeData;

  // The type data, made afresh when the member has none of that kind.
  template <class T>
  T& data() {
    T* present = std::any_cast<T>(&typeData);
    return present ? *present : typeData.emplace<T>();
  }
  template <class T>
  const T* findData() const {
    return std::any_cast<T>(&typeData);
  }

  bool has(uint16_t stateBits) const { return (state & stateBits) != 0; }
  void set(uint16_t stateBits, bool on = true) { state = on ? state | stateBits : state & ~stateBits; }
  void clear(uint16_t stateBits) { set(stateBits, false); }
};

}  // namespace ruvi
