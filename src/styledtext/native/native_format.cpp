/*
 * Writes a document as a run of key records and reads such a run back, with a table of handlers
 * that says how each key is treated. ste_WriteNative puts the signature record first, then asks
 * the writer of each listed key for payloads, then adds the embedded objects; ste_WriteNativeEnd
 * closes the file. ste_ReadNative checks the signature and hands each later payload to the reader
 * of its key, in the document or in a nested one. Errors pass through filterError in most places,
 * and what is left of them is raised to the frame around the walk, which returns the code.
 */
#include "styledtext/native/native_format.h"

#include <algorithm>
#include <deque>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_native.h"
#include "styledtext/engine/globals.h"
#include "styledtext/memory/error_frame.h"
#include "styledtext/native/system_text.h"

namespace ruvi {
namespace {

constexpr uint64_t kDocNoLineRecords = 0x8000;
constexpr uint64_t kDocReading = 0x20000000;
constexpr int16_t kLineKey = 3;
constexpr int16_t kTextKey = 2;
constexpr int16_t kHeaderKey = 0;

// Stands in for an entry without handlers of its own. The null procedures mean that the caller's
// procedure is used.
const SteKeyHandlers kDefaultHandlers{&ste_DefaultKeyReader, &ste_DefaultKeyWriter, nullptr, nullptr};

bool hasKey(const std::vector<SteKeyEntry>& list, int16_t key) {
  return std::any_of(list.begin(), list.end(), [&](const SteKeyEntry& e) { return e.key == key; });
}

// The error filter: the code that counts after the key-22 entry has seen it (0 to go on).
int16_t filterError(SteDocument& document, const std::vector<SteKeyEntry>& list, int16_t code, bool reading) {
  if (code == kSteOk) return code;
  const SteKeyEntry* entry = ste_FindNativeKeyHandler(list, kKeyErrorFilter, nullptr);
  // Without a key-22 entry the code stands, and the caller treats it as final.
  if (!entry) return code;
  const SteKeyHandlers handlers = ste_KeyHandlers(*entry);
  if (reading && handlers.reader) {
    SteKeyRead read;
    // The code travels in count both ways: the handler finds it there and leaves its verdict
    // there.
    read.count = code;
    SteNativeReader none({});
    // The handler is called until it answers true, with a limit of 64 so that one which keeps
    // answering false cannot hang the walk.
    for (int calls = 0; calls < 64 && !handlers.reader(document, kKeyErrorFilter, none, read); ++calls) {
    }
    return static_cast<int16_t>(read.count);
  }
  if (!reading && handlers.writer) {
    int64_t count = code;
    SteNativeWriter none;
    for (int calls = 0; calls < 64 && !handlers.writer(document, kKeyErrorFilter, none, count, 0); ++calls) {
    }
    return static_cast<int16_t>(count);
  }
  return code;
}

void progress(SteDocument& document, int operation, int64_t done, int64_t total) {
  if (document.hooks.ProgressHook) document.hooks.ProgressHook(document, operation, done, total);
}

}  // namespace

SteKeyHandlers ste_KeyHandlers(const SteKeyEntry& entry) { return entry.handlers ? *entry.handlers : kDefaultHandlers; }

// The returned pointer leads into the table and is void once the table grows. insertAt is
// meaningful only for a sorted table: with keys 0, 2, 5 a search for 3 gives null and 2, the place
// where 3 belongs.
const SteKeyEntry* ste_FindNativeKeyHandler(const std::vector<SteKeyEntry>& table, int16_t key, size_t* insertAt) {
  const auto at =
      std::lower_bound(table.begin(), table.end(), key, [](const SteKeyEntry& e, int16_t k) { return e.key < k; });
  if (insertAt) *insertAt = static_cast<size_t>(at - table.begin());
  if (at != table.end() && at->key == key) return &*at;
  // A list made for one write keeps the order it was given, which need not be sorted.
  for (const SteKeyEntry& entry : table) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

void ste_SetNativeKeyHandler(SteGlobals& globals, int16_t key, SteKeyReader reader, SteKeyWriter writer,
                             SteFileProc* readProc, SteFileProc* writeProc) {
  if (globals.keyTable.empty()) ste_ResetKeyTable(globals);
  // Negative keys are kept for the signature and end records, which have no handlers.
  if (key < 0) return;
  size_t at = 0;
  // The place found is used for both cases, as the index of the existing entry or of the new one,
  // so keyTable must stay sorted by key.
  if (!ste_FindNativeKeyHandler(globals.keyTable, key, &at)) {
    SteKeyEntry entry;
    ste_InitKeyEntry(entry, key);
    globals.keyTable.insert(globals.keyTable.begin() + static_cast<std::ptrdiff_t>(at), entry);
  }
  SteKeyEntry& entry = globals.keyTable[at];
  // Entries point at handler sets that last as long as the process; one is kept for each change.
  static std::deque<SteKeyHandlers> installed;
  // Starts from the current set, so a null argument keeps what was there. Adding to the end of a
  // deque does not move its elements, so entries copied into key lists earlier still point at
  // valid, unchanged sets.
  SteKeyHandlers* handlers = &installed.emplace_back(ste_KeyHandlers(entry));
  if (reader) {
    handlers->reader = reader;
    // With the flag gone the entry no longer counts as default; for writers, ste_WriteKey then
    // answers kSteForeignWriter even after a successful transfer.
    entry.flags &= ~kKeyDefaultReader;
  }
  if (writer) {
    handlers->writer = writer;
    entry.flags &= ~kKeyDefaultWriter;
  }
  if (readProc) handlers->readProc = readProc;
  if (writeProc) handlers->writeProc = writeProc;
  entry.handlers = handlers;
}

std::vector<SteKeyEntry> ste_NewKeyList(SteGlobals& globals, std::optional<std::span<const int16_t>> keys) {
  if (globals.keyTable.empty()) ste_ResetKeyTable(globals);
  // No list means the whole table, while an empty list means no keys. The result is a copy, so
  // handlers that change the table during a walk do not disturb it.
  if (!keys) return globals.keyTable;
  std::vector<SteKeyEntry> list;
  for (const int16_t key : *keys) {
    // Keys that the table lacks are dropped silently; a key given twice is listed twice.
    if (const SteKeyEntry* entry = ste_FindNativeKeyHandler(globals.keyTable, key, nullptr)) list.push_back(*entry);
  }
  return list;
}

int16_t ste_PutKeyRecord(SteDocument&, int16_t key, std::string_view payload, int64_t count, SteFileProc& proc,
                         int64_t& position) {
  if (payload.empty()) return kSteOk;
  // The length field counts the payload alone, end mark included, and count keeps its low 32 bits,
  // so -1 is written as FFFFFFFF. Header and payload go out in one transfer.
  std::string record = ste_FormatKeyHeader(key, static_cast<uint32_t>(payload.size()), static_cast<uint32_t>(count));
  record += payload;
  int64_t length = static_cast<int64_t>(record.size());
  return proc(record.data(), SteFileVerb::Transfer, position, length);
}

int16_t ste_WriteKey(SteDocument& document, const std::vector<SteKeyEntry>& list, const SteKeyEntry& entry,
                     int64_t countValue, SteFileProc& proc, int64_t& position, int64_t item) {
  const SteKeyHandlers handlers = ste_KeyHandlers(entry);
  if (!handlers.writer) return kSteOk;
  SteFileProc& writeProc = handlers.writeProc ? *handlers.writeProc : proc;
  SteNativeWriter payload;
  // Each call of the writer makes one key record; it says when the key is complete.
  for (bool done = false; !done;) {
    // Also forgets the previous number, so that a record can be decoded without the one before it.
    payload.clear();
    // Set afresh for each record, since the writer may change it.
    int64_t count = countValue;
    done = handlers.writer(document, entry.key, payload, count, item);
    // Must be tested before finishing, because ste_FinishPayload adds an end mark even to an empty
    // payload and would turn it into a record.
    if (payload.bytes.empty()) continue;
    ste_FinishPayload(payload);
    int16_t answer = ste_PutKeyRecord(document, entry.key, payload.bytes, count, writeProc, position);
    // A record from a replaced writer is reported although it was written. The key-22 filter can
    // turn the code into 0; otherwise the writing of the document stops here.
    if (answer == kSteOk && (entry.flags & kKeyDefaultWriter) == 0) answer = kSteForeignWriter;
    answer = filterError(document, list, answer, false);
    if (answer != kSteOk) return answer;
  }
  return kSteOk;
}

int16_t ste_WriteNative(SteDocument& document, int64_t& position, std::optional<std::span<const int16_t>> keys,
                        SteFileProc& proc, int64_t headerValue) {
  SteGlobals& globals = *document.globals;
  document.formatVersion = kSteNativeVersion;
  const std::vector<SteKeyEntry> list = ste_NewKeyList(globals, keys);
  const bool noLines = !hasKey(list, kLineKey);
  // Tells the rest of the write that no line records will follow; cleared again below, after a
  // failure too.
  if (noLines) document.attributes |= kDocNoLineRecords;
  // An estimate for progress only. The position can run past it, hence the std::min in the calls
  // below.
  const int64_t total = document.textLength + 2408;
  progress(document, kProgressExport, 0, total);
  // An error raised inside ends the walk and comes back as code, so the clean-up below the frame
  // runs either way.
  const int16_t code = ste_WithFrame(ste_DocMemGlobals(document), [&] {
    auto put = [&](int16_t key, std::string_view payload, int64_t count, const SteKeyEntry* entry) {
      int16_t answer = ste_PutKeyRecord(document, key, payload, count, proc, position);
      if (answer == kSteOk && entry && (entry->flags & kKeyDefaultWriter) == 0) answer = kSteForeignWriter;
      answer = filterError(document, list, answer, false);
      if (answer != kSteOk) ste_RaiseError(ste_DocMemGlobals(document), answer, nullptr);
    };
    SteNativeWriter payload;
    ste_PutShort(payload, kSteSignatureNumber);
    ste_FinishPayload(payload);
    // The record reads FFFF 00000006 00040003 and then 01 "77AA" 03, which is what
    // ste_HasNativeSignature looks for. The version sits in count.
    put(kSteSignatureKey, payload.bytes, kSteNativeVersion, nullptr);
    for (const SteKeyEntry& entry : list) {
      const SteKeyHandlers handlers = ste_KeyHandlers(entry);
      if (!handlers.writer) continue;
      if (entry.key == kKeyCustom) {
        // One record for each element a handler keeps in the custom list; empty ones are not written.
        for (size_t item = 0; item < document.customList.size(); ++item) {
          // Skipped elements keep their numbers: with elements 0 and 2 filled, the records carry
          // the counts 0 and 2.
          if (document.customList[item].empty()) continue;
          const int16_t answer = ste_WriteKey(document, list, entry, static_cast<int64_t>(item), proc, position,
                                              static_cast<int64_t>(item));
          if (answer != kSteOk) ste_RaiseError(ste_DocMemGlobals(document), answer, nullptr);
        }
        progress(document, kProgressExport, std::min(position, total), total);
        continue;
      }
      // Text and line records come one set for each text block, with the block's start as count,
      // so a document without blocks gets none. Other keys are asked for once.
      const int64_t items =
          entry.key == kTextKey || entry.key == kLineKey ? static_cast<int64_t>(document.textBlocks.size()) : 1;
      for (int64_t item = 0; item < items; ++item) {
        int64_t count = 0;
        if (entry.key == kTextKey || entry.key == kLineKey) count = document.textBlocks[item].start();
        // A count other than 0 on this key makes ste_ReadNative start a nested document at the
        // record.
        if (entry.key == kHeaderKey) count = headerValue;
        const int16_t answer = ste_WriteKey(document, list, entry, count, proc, position, item);
        if (answer != kSteOk) ste_RaiseError(ste_DocMemGlobals(document), answer, nullptr);
      }
      progress(document, kProgressExport, std::min(position, total), total);
    }
    // The embedded objects that styles name, and the images they share.
    const int16_t embeds = ste_WriteEmbeds(document, [&](int16_t key, SteNativeWriter& objects) -> int16_t {
      return ste_PutKeyRecord(document, key, objects.bytes, 0, proc, position);
    });
    // Errors of these records are raised as they are, without passing the key-22 filter.
    if (embeds != kSteOk) ste_RaiseError(ste_DocMemGlobals(document), embeds, nullptr);
  });
  if (noLines) document.attributes &= ~kDocNoLineRecords;
  progress(document, kProgressExport, code == kSteOk ? total : 0, code == kSteOk ? total : 0);
  return code;
}

// ste_ReadNative stops at the first end record, so this belongs after the last document written to
// the source, and only once.
int16_t ste_WriteNativeEnd(SteDocument& document, int64_t& position, SteFileProc& proc) {
  SteNativeWriter payload;
  ste_PutShort(payload, kSteSignatureNumber);
  ste_FinishPayload(payload);
  return ste_PutKeyRecord(document, kSteEndKey, payload.bytes, kSteNativeVersion, proc, position);
}

int16_t ste_IsNativeFile(SteFileProc& proc, int64_t position) {
  std::string head(kSteKeyHeaderSize + kSteSignaturePayload.size(), '\0');
  int64_t at = position;
  int64_t length = static_cast<int64_t>(head.size());
  const int16_t result = proc(head.data(), SteFileVerb::Transfer, at, length);
  // Puts the source back where it was, whatever the result, so that reading can start with the
  // signature record again.
  proc.setPosition(position);
  // A source too short for the 26 bytes is no error here: with 10 bytes held, head shrinks to 10
  // and the answer is kSteNotThisFormat.
  if (result != kSteOk && result != kSteEndOfSource) return result;
  head.resize(static_cast<size_t>(std::max<int64_t>(length, 0)));
  return ste_HasNativeSignature(head) ? kSteOk : kSteNotThisFormat;
}

int16_t ste_ReadNative(SteDocument& document, int64_t& position, std::optional<std::span<const int16_t>> keys,
                       SteFileProc& proc) {
  SteGlobals& globals = *document.globals;
  const std::vector<SteKeyEntry> list = ste_NewKeyList(globals, keys);
  // Points into list, which is not changed again before the last use below.
  const SteKeyEntry* notices = ste_FindNativeKeyHandler(list, kKeyNotices, nullptr);
  int64_t size = 0;
  if (const int16_t result = proc.endPosition(size); result != kSteOk) {
    if (const int16_t kept = filterError(document, list, result, true); kept != kSteOk) return kept;
  }
  // Returns before anything is read or finished, so the document is left as it was.
  if (size <= position) return kSteEndOfSource;
  progress(document, kProgressImport, 0, size);
  bool endedEarly = false;
  const int16_t code = ste_WithFrame(ste_DocMemGlobals(document), [&] {
    auto fail = [&](int16_t error) {
      const int16_t kept = filterError(document, list, error, true);
      if (kept != kSteOk) ste_RaiseError(ste_DocMemGlobals(document), kept, nullptr);
    };
    bool first = true;
    bool skippingNested = false;
    // A nested document that the key-18 reader gave, which the records read now go into.
    SteDocument* nested = nullptr;
    // Closes the nested document that is open, if there is one. It runs when the next one starts
    // and when the records end.
    const auto finishNested = [&] {
      if (nested) ste_FinishNativeRead(*nested, hasKey(list, kTextKey) && hasKey(list, kLineKey), notices);
      nested = nullptr;
    };
    SteEmbedReadState embeds;
    std::string payload;
    while (position < size) {
      std::string header(kSteKeyHeaderSize, '\0');
      int64_t length = static_cast<int64_t>(header.size());
      int64_t at = position;
      if (proc(header.data(), SteFileVerb::Transfer, at, length) != kSteOk ||
          length < static_cast<int64_t>(kSteKeyHeaderSize)) {
        // Only the first record has to be there. Later on, a header that is short or unreadable
        // ends the reading without an error, and what was read so far is kept.
        if (first) fail(kSteNotThisFormat);
        endedEarly = true;
        break;
      }
      const auto parsed = ste_ParseKeyHeader(header);
      if (!parsed || (first && parsed->key != kSteSignatureKey)) {
        if (first) fail(kSteNotThisFormat);
        endedEarly = true;
        break;
      }
      // A payload is never longer than what the source still holds.
      const int64_t payloadLength = std::min<int64_t>(parsed->length, size - at);
      if (parsed->key == kSteEndKey) {
        // The caller gets the position just after the end record; whatever the source holds beyond
        // it stays unread.
        position = at + payloadLength;
        proc.setPosition(position);
        break;
      }
      // A record whose payload runs past the end of the source is cut short, as a file is whose copying or writing
      // stopped: its transfer fails at the end of the source, so that what the record lost is not read as zeros and
      // the file taken for whole.
      if (!first && parsed->length > size - at) fail(kSteEndOfSource);
      payload.assign(static_cast<size_t>(payloadLength), '\0');
      int64_t got = payloadLength;
      if (payloadLength > 0) proc(payload.data(), SteFileVerb::Transfer, at, got);
      // The answer of the transfer is not looked at; the bytes it really gave decide how long the
      // payload is.
      payload.resize(static_cast<size_t>(std::clamp<int64_t>(got, 0, payloadLength)));
      // The next header is read from here, so the procedure must have moved at past the payload.
      position = at;
      if (first) {
        first = false;
        SteNativeReader reader(payload);
        if (reader.number() != kSteSignatureNumber) fail(kSteNotThisFormat);
        if (document.optionFlags != 0) document.formatVersion = parsed->count;
        continue;
      }
      if (parsed->key == kHeaderKey && parsed->count != 0) {
        // A nested document starts: the key-18 reader may give one to read it into; without one it is skipped.
        finishNested();
        // What was gathered about embedded objects belongs to the document before and must not
        // carry over.
        embeds = {};
        SteKeyRead ask;
        ask.count = parsed->count;
        ask.version = document.readVersion;
        // The place of the payload in the source, not of its header.
        ask.position = position - payloadLength;
        ask.length = payloadLength;
        if (const SteKeyEntry* asked = ste_FindNativeKeyHandler(list, kKeyNested, nullptr)) {
          if (const SteKeyReader reader = ste_KeyHandlers(*asked).reader) {
            SteNativeReader none({});
            reader(document, kKeyNested, none, ask);
          }
        }
        // A handler that offers the outer document itself counts as giving none.
        nested = ask.nested != &document ? ask.nested : nullptr;
        skippingNested = nested == nullptr;
      }
      // Lasts until another key-0 record with a count other than 0 asks again. Records after a
      // nested document do not return to the outer one. When a document was given, the key-0
      // record itself goes on and is read into it.
      if (skippingNested) continue;
      SteDocument& into = nested ? *nested : document;
      // Handled ahead of the lookup, so these two keys need no entry in the list and are not
      // reported as unknown.
      if (parsed->key == kSteEmbedKey || parsed->key == kSteSharedImageKey) {
        SteNativeReader reader(payload);
        ste_ReadEmbedKey(into, parsed->key, reader, embeds);
        continue;
      }
      const SteKeyEntry* entry = ste_FindNativeKeyHandler(list, parsed->key, nullptr);
      if (!entry) {
        // Ends the reading unless the key-22 filter lets it pass; then just this record is
        // skipped.
        fail(kSteUnknownKey);
        continue;
      }
      const SteKeyHandlers handlers = ste_KeyHandlers(*entry);
      if (!handlers.reader) continue;
      SteKeyRead read;
      read.count = parsed->count;
      read.version = into.readVersion;
      read.position = position - payloadLength;
      read.length = payloadLength;
      read.sourceSize = size;
      for (int calls = 0; calls < 64; ++calls) {
        // Each call starts at the first item again, while read lasts through all the calls and can
        // carry what the handler needs from one to the next.
        SteNativeReader reader(payload);
        if (handlers.reader(into, parsed->key, reader, read)) break;
      }
      if (read.error != kSteOk) fail(read.error);
      progress(document, kProgressImport, position, size);
    }
    finishNested();
  });
  // A handler can end the reading with this code. It is returned as success, but the finishing
  // step and the text conversion are left out.
  const bool quiet = code == kSteStopReading;
  // Runs after an error as well, so that a partly read document is finished too. The second
  // argument is true only if the list held both the text and the line key.
  if (!quiet) ste_FinishNativeRead(document, hasKey(list, kTextKey) && hasKey(list, kLineKey), notices);
  if (endedEarly || code != kSteOk) progress(document, kProgressImport, size, size);
  document.attributes &= ~kDocReading;
  if (quiet) return kSteOk;
  if (code == kSteOk && document.readVersion < kSteFirstUtf8Version) ste_ConvertSystemText(document, 0);
  return code;
}

namespace {

int64_t readFromSource(void* source, int64_t position, int64_t length, std::string& into) {
  into.assign(static_cast<size_t>(std::max<int64_t>(length, 0)), '\0');
  int64_t got = length;
  (*static_cast<SteFileProc*>(source))(into.data(), SteFileVerb::Transfer, position, got);
  // Asked for 100 bytes at a place where 60 are left, a source that reports 60 leaves 60 bytes
  // here, without zeros behind them.
  into.resize(static_cast<size_t>(std::clamp<int64_t>(got, 0, length)));
  return got;
}

}  // namespace

int16_t ste_ReadNativeDeferred(SteDocument& document, int64_t& position, std::optional<std::span<const int16_t>> keys,
                               SteFileProc& proc) {
  // Set before the read, so that the source is known while the records come in. After a success
  // both fields stay, and proc must then live as long as the document may fetch text through it.
  document.streamSource = &proc;
  document.streamRead = &readFromSource;
  const int16_t result = ste_ReadNative(document, position, keys, proc);
  if (result != kSteOk) {
    // Blocks that could not be placed in the source are read now, while it is at hand.
    for (SteTextBlock& block : document.textBlocks) ste_LoadBlockText(document, block);
    // Cleared after the loop above, because loading the blocks still needs the source.
    document.streamSource = nullptr;
    document.streamRead = nullptr;
  }
  return result;
}

// After a failure the bytes written up to then are returned all the same, so a caller that must
// tell the difference has to pass result.
std::string ste_NativeBytes(SteDocument& document, int16_t* result) {
  std::string bytes;
  SteMemoryWriter writer(bytes);
  int64_t position = 0;
  int16_t answer = ste_WriteNative(document, position, std::nullopt, writer, 0);
  if (answer == kSteOk) answer = ste_WriteNativeEnd(document, position, writer);
  if (result) *result = answer;
  return bytes;
}

int16_t ste_ReadNativeBytes(SteDocument& document, std::string_view bytes) {
  // This reader is gone on return, so the text is read at once; the deferred way would leave the
  // document pointing at it.
  SteMemoryReader reader(bytes);
  int64_t position = 0;
  return ste_ReadNative(document, position, std::nullopt, reader);
}

}  // namespace ruvi
