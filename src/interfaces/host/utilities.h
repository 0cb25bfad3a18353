// A mixed toolbox for modules that work on movie files, packages and script text.
#pragma once

#include <any>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/records.h"
#include "interfaces/script_value.h"
#include "interfaces/sound_description.h"
#include "platform/base/geometry.h"
#include "platform/base/mem_handle.h"
#include "platform/files/path_ref.h"
#include "platform/streams/zun_stream.h"
#include "registry/plix_list.h"

namespace ruvi {

struct ChunkFile;
class IZunFile2;
class IZunVtCastLib;
class IZunVtMovie;
struct StageContext;

enum class MovieDataSelector : int32_t {
  ByteSwapped = 23,
  MemberOwnerId = 24,
  MemberChunkTypes = 25,
  MemberChunkIndexes = 26,  // -1 for a chunk that is absent.
  File = 27,
  MainScoreData = 28,
  Stage = 29,
};

// The selector says which field is filled.
struct MovieData {
  std::vector<int64_t> numbers;
  ChunkFile* file = nullptr;
  Ref<MemHandle> scoreData;
  StageContext* stage = nullptr;
};

struct MmChunkInfo {
  uint32_t type = 0;
  int64_t length = 0;
  int32_t next = -1;  // The next chunk in use.
};

struct MmMovieFileInfo {
  int32_t productVersion = 0;
  GfxRect stageRect;
  bool zoomingAllowed = false;
  std::string copyrightInfo;
  std::string aboutInfo;
};

struct MmNetworkState {
  bool connected = false;
  bool reachable = false;
};

class IZunVtUtils : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("879CDB42-EBE0-11D1-B886-000502183E13");

  // About the cast if one is given, else about the movie.
  virtual ZunResult QueryMovieData(MovieDataSelector selector, IZunVtMovie* movie, IZunVtCastLib* cast,
                                   const MovieMemberRef* member, MovieData& data) = 0;
  // Index -1 only finds the first chunk in use.
  virtual ZunResult GetChunkInfo(ChunkFile& file, int32_t index, MmChunkInfo& info) = 0;
  virtual ZunResult GetChunkInfo2(ChunkFile& file, MmChunkInfo& info) = 0;
  virtual ZunResult WriteMemberRecord(IZunVtMovie& movie, MovieMemberRef member, IZunStream& stream) = 0;
  virtual ZunResult GetMovieFileInfo(std::string_view path, MmMovieFileInfo& info) = 0;
  virtual ZunResult UnpackPackageFile(IZunStream& package, int64_t endOfData, IZunFile2& destination) = 0;

  // Null for a file without a key table.
  virtual ZunResult CopyKeyTable(ChunkFile& file, Ref<MemHandle>& table) = 0;
  virtual ZunResult ReplaceKeyTableEntry(MemHandle& table, int32_t ownerId, int32_t chunkIndex, uint32_t oldType,
                                         uint32_t newType) = 0;
  virtual ZunResult ReadKeyTable(MemHandle& table, bool littleEndian, Bytes& stored) = 0;

  // As an `snd ` resource.
  virtual ZunResult ExportSoundMember(IZunVtMovie& movie, MovieMemberRef member, Ref<IZunStream>& stream,
                                      uint32_t& format, int64_t& size) = 0;
  // The member's samples, decoded when it is compressed; the description is of what the stream reads.
  virtual ZunResult OpenSoundMemberStream(IZunVtMovie& movie, MovieMemberRef member, SoundDescription& description,
                                          Ref<IZunStream>& stream, std::vector<CueItem>* cues) = 0;

  virtual ZunResult ResolveFileName(int32_t fileKind, std::string_view name, std::string& path) = 0;
  virtual ZunResult SetPath(PathRef& path, std::string_view text, PathStyle style) = 0;
  // kErrDataNotAvailable while the stream's real URL is unknown.
  virtual ZunResult IsStreamUrlAllowed(IZunStream& stream, std::string* realUrl, uint32_t flags, bool& allowed) = 0;
  virtual MmNetworkState GetNetworkState() = 0;

  virtual ZunResult SetEventSetupFlag(IZunVtMovie& movie, bool flag) = 0;
  virtual ZunResult SetHandlerCallFlag(IZunVtMovie& movie, bool flag) = 0;
  virtual int32_t ShowAlert(std::string_view message, std::string_view title) = 0;
  virtual bool LaunchApplication(std::string_view application, std::string_view document) = 0;
  virtual int CompareNoCase(std::string_view a, std::string_view b) = 0;
  static int64_t PassThrough(int64_t value) { return value; }
};

enum class PlixListMode : int32_t { Discard = 0, ReplaceAndModify = 1, Replace = 2 };

struct PackageSection {
  Bytes header;
  Bytes body;
};

// The entries are read and changed on the list itself.
class IZunVtPlixList : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("7EADB796-3CDE-11D2-BBF1-00050275FF0B");

  // A copy.
  virtual ZunResult GetPlixList(IZunVtMovie& movie, PlixList& list) = 0;
  virtual ZunResult SetPlixList(IZunVtMovie& movie, PlixList list, PlixListMode mode) = 0;
  virtual ZunResult ReadPackageSection(IZunStream& package, uint32_t sectionCode, PackageSection& section) = 0;
};

// The state of a reader of script text; what it holds is the player's.
struct MmTextReader {
  std::any state;
  std::string token;  // The last one read.
};

// The application's optional callbacks that a module may call, by their numbers.
enum class ForwardedCallback : int32_t { First = 75, Last = 83 };

class IZunVtHostCallbacks : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("E2C3C376-FECB-11D0-817E-00050244307F");

  virtual ZunResult ReaderFromHandle(MmTextReader& reader, Ref<MemHandle> text) = 0;
  virtual ZunResult ReaderFromBuffer(MmTextReader& reader, std::string_view text) = 0;
  virtual ZunResult ReaderSkipLine(IZunVtMovie& movie, MmTextReader& reader) = 0;
  virtual ZunResult ReaderReadValue(IZunVtMovie& movie, MmTextReader& reader, int32_t kind, ScriptValue& value) = 0;
  virtual ZunResult ReaderReadToken(IZunVtMovie& movie, MmTextReader& reader) = 0;
  virtual bool ReaderAtEnd(IZunVtMovie& movie, MmTextReader& reader) = 0;
  // The offset of the next line; the reader stays.
  virtual size_t ReaderNextLine(IZunVtMovie& movie, MmTextReader& reader) = 0;

  // kErrNotImplemented when the application does not supply it.
  virtual ZunResult ForwardCallback(ForwardedCallback callback, std::span<const int64_t> args) = 0;
};

}  // namespace ruvi
