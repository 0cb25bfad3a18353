/*
 * Gives scripts a file object made of a path and at most one open stream. Messages and properties
 * arrive through two tables, whose functions either work on the path through the platform's file
 * calls or obtain the stream from sfile_StreamOf. That function opens a stream on first need and
 * afterwards returns the same one whatever mode is asked for, so changing the mode takes a close
 * first. Most operations that can fail answer 0 for success and 1 for failure instead of raising a
 * script error.
 */
#include "script/builtins/script_file.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/files/file_kind.h"
#include "platform/files/files.h"
#include "script/collections/prop_list.h"
#include "script/core/vocabulary.h"
#include "script/streams/value_reader.h"
#include "script/streams/value_writer.h"

namespace ruvi {
namespace {

enum class FileAccessMode : uint8_t { Read, Write, ReadWrite, Create };

// The path never changes after construction, not even when the file is renamed. The stream is null
// until something needs it and again after a close, and the object owns it.
class ScriptFileObject final : public ValueObject {
 public:
  explicit ScriptFileObject(ScriptValue pathText) : path(std::move(pathText)) {}

  Symbol ilk(VmContext&) const override { return sym::file; }
  void writeText(VmContext&, std::string& out) const override {
    out += fmt::format("<file {} {:x}>", refCount(), serial());
  }
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;

  const ScriptValue path;  // a string, or VOID
  std::unique_ptr<BufStream> stream;
};

// The answer of a failed message. Where success returns data, as in readText, a script tells
// failure by getting this integer.
constexpr int kFailure = 1;

ScriptValue outcome(bool succeeded) { return succeeded ? 0 : kFailure; }

// Empty for text that path_Set refuses and for text that yields an empty path, so callers test one
// condition before they touch the file system.
std::optional<PathRef> parsePath(std::string_view text) {
  PathRef path;
  if (!path_Set(path, text) || path.empty()) return std::nullopt;
  return path;
}

std::optional<PathRef> sfile_PathOf(const ScriptFileObject& file) { return parsePath(file.path.text()); }

// The stream that is open, whatever its access; otherwise a new one. Null when there can be none.
BufStream* sfile_StreamOf(ScriptFileObject& file, FileAccessMode mode) {
  // With a stream open the path is left out, which turns off all four branches below and returns
  // the stream as it is. A failed open leaves the pointer null, so the next call tries again.
  const auto path = file.stream ? std::nullopt : sfile_PathOf(file);
  if (path && mode == FileAccessMode::Create) file.stream = strm_CreateFile(*path);
  if (path && mode == FileAccessMode::Read) file.stream = strm_OpenFile(*path, StreamAccess::Read);
  if (path && mode == FileAccessMode::Write) file.stream = strm_OpenFile(*path, StreamAccess::Write);
  if (path && mode == FileAccessMode::ReadWrite) file.stream = strm_OpenFile(*path, StreamAccess::ReadWrite);
  return file.stream.get();
}

// With no stream nothing is pending, which counts as success.
bool flushStream(ScriptFileObject& file) { return !file.stream || file.stream->flush(); }

bool sfile_CloseStream(ScriptFileObject& file) {
  // Flushed before the stream is dropped, so that a write error can still be reported; the stream
  // goes either way.
  const bool flushed = flushStream(file);
  file.stream.reset();
  return flushed;
}

// A negative count reads all that is left. VOID on failure.
ScriptValue sfile_Read(ScriptFileObject& file, int64_t count) {
  BufStream* stream = sfile_StreamOf(file, FileAccessMode::Read);
  if (!stream) return kVoid;
  // With 20 bytes remaining, a count of 50 or of -1 gives 20 and a count of 5 gives 5.
  const auto size = static_cast<size_t>(count < 0 ? stream->remaining() : std::min(count, stream->remaining()));
  // More than a string can hold is refused before any byte is read, not cut short.
  const auto bytes = size <= kMaxStringLength ? stream->readBytes(size) : std::nullopt;
  return bytes ? ScriptValue(asText(*bytes)) : kVoid;
}

// ---- Messages

// The optional property list that is a message's one argument.
class Options {
 public:
  // Argument 1 of a message is the file object itself, so the list is argument 2. Without one,
  // each option takes its default.
  explicit Options(ScriptCall& call) : call_(call), list_(call.has(2) ? call.objectAs<PropListObject>(2) : nullptr) {}

  // The default stands in for a missing key and also for a value that is not an integer; the
  // latter raises a script error as well, so callers check call.failed() after reading their
  // options.
  int64_t integer(Symbol key, int64_t absent = 0) const {
    const ScriptValue* value = find(key);
    return value ? val_ToIntegerOrError(call_.vm, *value).value_or(absent) : absent;
  }
  std::string_view text(Symbol key) const {
    const ScriptValue* value = find(key);
    return value && val_CheckString(call_.vm, *value) ? value->text() : std::string_view();
  }

 private:
  // Once the call has failed nothing more is looked up, so several options can be read in a row
  // and checked once at the end.
  const ScriptValue* find(Symbol key) const {
    return list_ && !call_.failed() ? val_PropListFind(call_.vm, *list_, key) : nullptr;
  }

  ScriptCall& call_;
  PropListObject* list_;
};

// Works on the path alone: an open stream is neither flushed nor closed first.
template <bool (*operation)(const PathRef&)>
ScriptValue onPath(ScriptFileObject& file, ScriptCall&) {
  const auto path = sfile_PathOf(file);
  return outcome(path && operation(*path));
}

// What has been written must be in the file before that is copied or moved.
template <bool (*operation)(const PathRef&, const PathRef&)>
ScriptValue onTwoPaths(ScriptFileObject& file, ScriptCall& call) {
  const auto path = sfile_PathOf(file);
  const auto other = parsePath(call.text(2));
  // The operands run from left to right, so a failed flush stops the operation before it touches
  // either file.
  return outcome(path && other && flushStream(file) && operation(*path, *other));
}

// The platform does not list folders, so no entry exists.
ScriptValue folderEntry(ScriptFileObject&, ScriptCall& call) {
  // Read only so that the argument is still checked.
  call.integer(2);
  return kVoid;
}

ScriptValue readText(ScriptFileObject& file, ScriptCall& call) {
  const int64_t count = call.integerOr(2, -1);
  const ScriptValue text = call.failed() ? kVoid : sfile_Read(file, count);
  // An empty string is a success, for instance at the end of the file; only VOID becomes the
  // failure code.
  return text.isString() ? text : kFailure;
}

ScriptValue writeText(ScriptFileObject& file, ScriptCall& call) {
  const std::string_view text = call.text(2);
  // Without an open stream, writing creates the file. With one open, the text goes to that stream
  // at its current place, under the access it was opened with.
  BufStream* stream = call.failed() ? nullptr : sfile_StreamOf(file, FileAccessMode::Create);
  return outcome(stream && stream->write(asBytes(text)));
}

ScriptValue temporaryPath(ScriptFileObject& file, ScriptCall& call) {
  const Options options(call);
  const std::string_view extension = options.text(sym::extension);
  // The file is created unless the script passes create as 0.
  const bool create = options.integer(sym::create, 1) != 0;
  auto path = sfile_PathOf(file);
  // The name is made in the local path, so the object goes on referring to its own file.
  if (call.failed() || !path || !file_MakeTempName(*path, extension, create)) return kFailure;
  return path_ToString(*path);
}

ScriptValue openFile(ScriptFileObject& file, ScriptCall& call) {
  const Options options(call);
  // Neither option, or read alone, gives Read; write alone gives Write; both give ReadWrite;
  // create overrides them all.
  FileAccessMode mode = options.integer(sym::write) ? FileAccessMode::Write : FileAccessMode::Read;
  if (options.integer(sym::read) && mode == FileAccessMode::Write) mode = FileAccessMode::ReadWrite;
  if (options.integer(sym::create)) mode = FileAccessMode::Create;
  if (call.failed()) return {};
  // Needed before sfile_StreamOf, which would otherwise return the old stream and ignore the new
  // mode. Bad options have already returned above, leaving the old stream open.
  sfile_CloseStream(file);
  return outcome(sfile_StreamOf(file, mode) != nullptr);
}

// The two sizes of lookup tables that may follow are checked, but the tables grow by themselves.
bool acceptTableSizes(ScriptCall& call, int position) {
  call.integerOr(position, 0);
  call.integerOr(position + 1, 0);
  return !call.failed();
}

ScriptValue readValue(ScriptFileObject& file, ScriptCall& call) {
  // The stream is requested only after the arguments pass, so a bad call does not open the file.
  BufStream* stream = acceptTableSizes(call, 2) ? sfile_StreamOf(file, FileAccessMode::Read) : nullptr;
  if (!stream) return kFailure;
  ValueReader reader(call.vm, *stream);
  return vs_ReadValue(reader).value_or(kFailure);
}

ScriptValue writeValue(ScriptFileObject& file, ScriptCall& call) {
  const ScriptValue& value = call.value(2);
  // The table sizes start at argument 3 here, since the value to write takes argument 2.
  BufStream* stream = acceptTableSizes(call, 3) ? sfile_StreamOf(file, FileAccessMode::Create) : nullptr;
  if (!stream) return kFailure;
  ValueStreamContext writer(call.vm, *stream);
  return outcome(val_WriteToStream(writer, value));
}

constexpr MethodRow<ScriptFileObject> kMethods[] = {
    {sym::open, &openFile},
    {sym::read, &readText},
    {sym::write, &writeText},
    {sym::readValue, &readValue},
    {sym::writeValue, &writeValue},
    {sym::flush, [](ScriptFileObject& file, ScriptCall&) { return outcome(flushStream(file)); }},
    {sym::close, [](ScriptFileObject& file, ScriptCall&) { return outcome(sfile_CloseStream(file)); }},
    {sym::delete_, &onPath<file_Delete>},
    {sym::createFolder, &onPath<file_CreateFolders>},
    {sym::deleteFolder, &onPath<file_DeleteFolder>},
    {sym::rename, &onTwoPaths<file_Rename>},
    {sym::exchange, &onTwoPaths<file_Exchange>},
    {sym::copyTo, &onTwoPaths<file_Copy>},
    {sym::getTempPath, &temporaryPath},
    {sym::getAt, &folderEntry},
    {sym::ilk, &ilkMethod<ScriptFileObject>},
};

// ---- Properties

// The characters of a code, up to the first that is zero.
ScriptValue sfile_FourCCToValue(FourCC code) {
  const std::string text = fourCCText(code);
  // Without a zero, find returns npos and substr keeps all the characters.
  return text.substr(0, text.find('\0'));
}

ScriptValue getType(VmContext&, ScriptFileObject& file) {
  const auto path = sfile_PathOf(file);
  return sfile_FourCCToValue(path ? file_GetTypeCode(*path) : FourCC{});
}

// The file system has no place for a type or creator code.
void setCode(VmContext& vm, ScriptFileObject&, const ScriptValue& value) { val_CheckString(vm, value); }

ScriptValue getExists(VmContext&, ScriptFileObject& file) {
  const auto path = sfile_PathOf(file);
  // A path that cannot be used reads as a file that does not exist.
  return path && file_Exists(*path);
}

ScriptValue getVolumeInfo(VmContext& vm, ScriptFileObject& file) {
  const auto path = sfile_PathOf(file);
  const auto volume = path ? file_GetVolumeInfo(*path) : std::nullopt;
  if (!volume) return kVoid;
  return val_NewPropList(vm, {{sym::blockSize, volume->blockSize}, {sym::freeBlocks, volume->freeBlocks}});
}

ScriptValue getLocked(VmContext&, ScriptFileObject& file) {
  const auto path = sfile_PathOf(file);
  // VOID tells a missing file from one that exists and is not locked.
  return path && file_Exists(*path) ? ScriptValue(file_IsLocked(*path)) : kVoid;
}

void setLocked(VmContext& vm, ScriptFileObject& file, const ScriptValue& value) {
  // Converted before the path is looked at, so a bad value raises its error even when there is no
  // usable path; a good value without a path is ignored.
  const auto locked = val_ToIntegerOrError(vm, value);
  const auto path = sfile_PathOf(file);
  if (locked && path) file_SetLocked(*path, *locked != 0);
}

ScriptValue getPosition(VmContext&, ScriptFileObject& file) {
  // Asking for the position opens the file for reading if no stream is open, and that stream then
  // stays and serves later messages, writes included. The same holds for size and read.
  const BufStream* stream = sfile_StreamOf(file, FileAccessMode::Read);
  return stream ? ScriptValue(stream->position()) : kVoid;
}

void setPosition(VmContext& vm, ScriptFileObject& file, const ScriptValue& value) {
  const auto position = val_ToIntegerOrError(vm, value);
  // A value that fails to convert skips sfile_StreamOf altogether, so it neither opens the file
  // nor moves the position.
  if (BufStream* stream = position ? sfile_StreamOf(file, FileAccessMode::Read) : nullptr) stream->seek(*position);
}

ScriptValue getSize(VmContext&, ScriptFileObject& file) {
  BufStream* stream = sfile_StreamOf(file, FileAccessMode::Read);
  return stream ? ScriptValue(stream->length()) : kVoid;
}

// Rows without a second function have no setter. The read row takes everything from the current
// position on, so it matches the read message without a count, except that failure is VOID and not
// 1.
constexpr PropertyRow<ScriptFileObject> kProperties[] = {
    {sym::type, &getType, &setCode},
    {sym::creator, [](VmContext&, ScriptFileObject&) { return sfile_FourCCToValue({}); }, &setCode},
    {sym::folderChar,
     [](VmContext&, ScriptFileObject&) -> ScriptValue { return std::string(1, path_Separator(PathStyle::Slash)); }},
    {sym::exists, &getExists},
    {sym::volumeInfo, &getVolumeInfo},
    {sym::locked, &getLocked, &setLocked},
    {sym::position, &getPosition, &setPosition},
    {sym::size, &getSize},
    {sym::read, [](VmContext&, ScriptFileObject& file) { return sfile_Read(file, -1); }},
};

// Defined after the tables, since these refer to functions that need the complete class.
bool ScriptFileObject::handleMessage(ScriptCall& call) { return callMethod(kMethods, *this, call); }

bool ScriptFileObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  return readProperty(kProperties, *this, vm, name, out);
}

bool ScriptFileObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  return writeProperty(kProperties, *this, vm, name, value);
}

}  // namespace

// A first argument that is not a string ends the call without an object. The path is not parsed or
// looked up here, so an object can be made for a file that does not exist yet.
ScriptValue sfile_New(ScriptCall& call) {
  if (call.has(1) && !val_CheckString(call.vm, call[1])) return {};
  return makeRef<ScriptFileObject>(call[1]);
}

}  // namespace ruvi
