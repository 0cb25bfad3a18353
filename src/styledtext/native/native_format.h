// The engine's own file form of a whole document: a signature record, one key record for each part of the document
// (text blocks, text, runs, the style, paragraph-format and font tables, named styles, shapes, selection, page
// information, hyperlinks), and an end record. The key table of the globals decides which keys are written and
// how each is read and written; the payloads themselves are in native_keys.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "styledtext/formats/file_proc.h"
#include "styledtext/native/native_codec.h"

namespace ruvi {

struct SteDocument;
struct SteGlobals;
struct SteKeyEntry;

// What the reader of a key is handed besides the payload. The reader of key 18 may answer with a document for a
// nested document to be read into; the reader of key 24 is told of each record after a read (kind in `count`).
struct SteKeyRead {
  int64_t count = 0;     // the header's count
  int16_t error = 0;     // what the reader found wrong, for the error filter
  int64_t version = 0;   // the file's version
  int64_t position = 0;  // in the source, of the payload
  int64_t length = 0;
  int64_t sourceSize = 0;         // of the whole source, which bounds the text it can hold; 0 when not known
  SteDocument* nested = nullptr;  // key 18's answer
  int64_t index = 0;              // key 24: the record's index in its table
  void* record = nullptr;         // key 24: the SteStyleRecord or SteParagraphRecord
};

inline constexpr int16_t kKeyCustom = 13;
inline constexpr int16_t kKeyNested = 18;
inline constexpr int16_t kKeyNotices = 24;
// Kinds of the post-read notices of key 24, in the order they come.
enum SteReadNotice : int64_t { kNoticeBegin = 0, kNoticeStyle = 1, kNoticeParagraph = 3, kNoticeEnd = 4 };

// Readers answer true when done, false to be called again; writers answer true when the key is complete.
using SteKeyReader = bool (*)(SteDocument& document, int16_t key, SteNativeReader& payload, SteKeyRead& read);
using SteKeyWriter = bool (*)(SteDocument& document, int16_t key, SteNativeWriter& payload, int64_t& count,
                              int64_t item);

struct SteKeyHandlers {
  SteKeyReader reader = nullptr;
  SteKeyWriter writer = nullptr;
  SteFileProc* readProc = nullptr;
  SteFileProc* writeProc = nullptr;
};

inline constexpr uint16_t kKeyDefaultWriter = 0x0001;
inline constexpr uint16_t kKeyDefaultReader = 0x0002;
inline constexpr int16_t kKeyErrorFilter = 22;

bool ste_DefaultKeyReader(SteDocument& document, int16_t key, SteNativeReader& payload, SteKeyRead& read);
bool ste_DefaultKeyWriter(SteDocument& document, int16_t key, SteNativeWriter& payload, int64_t& count, int64_t item);

// The handlers in force for an entry: its own, or the default set.
SteKeyHandlers ste_KeyHandlers(const SteKeyEntry& entry);
void ste_SetNativeKeyHandler(SteGlobals& globals, int16_t key, SteKeyReader reader, SteKeyWriter writer,
                             SteFileProc* readProc, SteFileProc* writeProc);
const SteKeyEntry* ste_FindNativeKeyHandler(const std::vector<SteKeyEntry>& table, int16_t key, size_t* insertAt);
// Copies of the entries of the given keys in that order (unknown keys skipped); none: the whole table.
std::vector<SteKeyEntry> ste_NewKeyList(SteGlobals& globals, std::optional<std::span<const int16_t>> keys);

// Writes the signature record and every key of the list (none: the globals' table). The end record is apart.
int16_t ste_WriteNative(SteDocument& document, int64_t& position, std::optional<std::span<const int16_t>> keys,
                        SteFileProc& proc, int64_t headerValue);
// Calls the entry's writer until the key is complete, one key record a call.
int16_t ste_WriteKey(SteDocument& document, const std::vector<SteKeyEntry>& list, const SteKeyEntry& entry,
                     int64_t countValue, SteFileProc& proc, int64_t& position, int64_t item);
int16_t ste_WriteNativeEnd(SteDocument& document, int64_t& position, SteFileProc& proc);
int16_t ste_PutKeyRecord(SteDocument& document, int16_t key, std::string_view payload, int64_t count, SteFileProc& proc,
                         int64_t& position);
// Reads a whole file into the document.
int16_t ste_ReadNative(SteDocument& document, int64_t& position, std::optional<std::span<const int16_t>> keys,
                       SteFileProc& proc);
// As ste_ReadNative, but the text of the blocks stays in the source, which must outlive the document, and is read
// when a block is first needed.
int16_t ste_ReadNativeDeferred(SteDocument& document, int64_t& position, std::optional<std::span<const int16_t>> keys,
                               SteFileProc& proc);
// 0 for a native file, else 769; the position is left where it was.
int16_t ste_IsNativeFile(SteFileProc& proc, int64_t position);
// Puts a document just read right; `notices` is the key-24 entry of the read's list, if it has one.
void ste_FinishNativeRead(SteDocument& document, bool withBlocksAndLines, const SteKeyEntry* notices = nullptr);

// A whole document to and from bytes, for callers that hold them in memory.
std::string ste_NativeBytes(SteDocument& document, int16_t* result = nullptr);
int16_t ste_ReadNativeBytes(SteDocument& document, std::string_view bytes);

}  // namespace ruvi
