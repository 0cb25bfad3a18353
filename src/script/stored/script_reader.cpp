/*
 * Parses one script chunk into a script block. The header yields the extents of the lists, and
 * names, handler bodies, literals and events are then fetched through a common range check that
 * also charges a byte budget. A range that fails there clears a flag and reads as empty; the flag
 * becomes the result at the end, so after a failure the block may be half filled. The version
 * decides field widths and event numbering, and whether code is upgraded and text converted.
 */
#include <algorithm>
#include <array>
#include <limits>

#include "platform/base/byte_reader.h"
#include "platform/text/encoding.h"
#include "script/core/opcodes.h"
#include "script/stored/code_upgrade.h"
#include "script/stored/script_chunks.h"
#include "script/stored/script_layout.h"
#include "script/stored/stored_versions.h"
#include "script/stored/upcalls.h"
#include "script/trace/format_out.h"

namespace ruvi {
namespace {

// A chunk of 74 to 91 bytes passes this first test but ends before the last header field, and is
// reported as damaged.
constexpr size_t kShortestScriptChunk = 74;
constexpr size_t kScriptNumberOffset = 18;
// Lacks the four-byte stack depth that closes the current entry.
constexpr size_t kOldHandlerEntrySize = 42;
constexpr size_t kExtendedFloatSize = 10;

// Five events were inserted after the first five.
constexpr int kFirstInsertedEvent = 5;
constexpr int kInsertedEvents = 5;

// The parts of a sound chunk do not overlap; a chunk that yields many times its size is built to exhaust memory.
constexpr size_t kMaxExpansion = 4;

// A list or table somewhere in the chunk.
struct Extent {
  int64_t count = 0;
  uint32_t offset = 0;
};

// The braces matter: they fix the order of the two reads, count before offset, as the arguments of
// a call would not.
Extent readExtent(ByteReader& in) { return {in.i16(), in.u32()}; }

class ScriptReader {
 public:
  ScriptReader(VmContext& vm, ByteSpan chunk, ScriptBlock& script, int version)
      : vm_(vm), chunk_(chunk), script_(script), version_(version), budget_(kMaxExpansion * chunk.size()) {}

  bool read() {
    ByteReader in(chunk_);
    readIdentity(in);
    const Extent events = readExtent(in);
    const uint32_t eventMask = in.u32();
    const Extent properties{in.u16(), in.u32()};
    const Extent globals = readExtent(in);
    const Extent handlers = readExtent(in);
    const Extent literals = readExtent(in);
    const Extent literalData{in.i32(), in.u32()};
    if (!in.ok() || handlers.count < 0 || literalData.count < 0) return false;
    // Entries that cannot be read still take a place in the table, so its length is bounded first.
    // A chunk of 1000 bytes has a budget of 4000 and may count 95 handlers, 95 * 42 being 3990.
    if (handlers.count * kOldHandlerEntrySize > budget_) return false;

    script_.properties = readNameList(properties);
    script_.globals = readNameList(globals);
    for (int index = 0; index < handlers.count; ++index)
      script_.handlers.push_back(readHandler(handlers.offset, index));
    readLiterals(literals, literalData.offset);
    // Comes after the handlers, whose number limits the handler indexes accepted here.
    readEvents(events, eventMask);
    return sound_;
  }

 private:
  bool oldest() const { return version_ < kScriptVersionCastLibs; }
  // In the oldest versions stored event 4 stays 4 and 5 becomes 10; a stored -1 stays -1.
  int currentEventSlot(int stored) const {
    return oldest() && stored >= kFirstInsertedEvent ? stored + kInsertedEvents : stored;
  }

  bool holds(uint64_t offset, uint64_t size) const { return offset + size <= chunk_.size(); }

  // The bytes of `count` items. A range that is not in the chunk is empty, and fails the script.
  ByteSpan take(uint64_t offset, int64_t count, size_t itemSize) {
    // An empty range passes whatever its offset, and costs nothing.
    if (count == 0) return {};
    const uint64_t size = static_cast<uint64_t>(count) * itemSize;
    if (count < 0 || !holds(offset, size) || size > budget_) {
      sound_ = false;
      return {};
    }
    // A range is paid for each time it is read. In a chunk of 1000 bytes, a text of 900 bytes that
    // five literals point at fails by the fifth.
    budget_ -= size;
    return chunk_.subspan(offset, size);
  }

  void readIdentity(ByteReader& in) {
    in.seek(kScriptNumberOffset);
    script_.number = in.i16();
    in.skip(2);  // the context slot it had
    script_.dependsOn = in.i16();
    script_.valueD = in.i16();
    in.skip(kScriptRunTimeWordsSize);
    script_.flags = in.u32() & ~kScriptOwnsReceiver;
    script_.valueE = in.i16();
    script_.precedence = in.i32();
    script_.valueF = in.i16();
  }

  std::vector<int32_t> readNameList(Extent list) {
    std::vector<int32_t> names;
    for (ByteReader in(take(list.offset, list.count, sizeof(int16_t))); in.remaining() > 0;) {
      const uint16_t name = in.u16();
      // Read unsigned, so index 40000 stays positive; 65535 is the -1 that the writer stored.
      names.push_back(name == std::numeric_limits<uint16_t>::max() ? -1 : name);
    }
    return names;
  }

  // A handler that cannot be read stays in the table, so that the others keep their indexes, and does nothing.
  HandlerRecord readHandler(uint64_t table, int index) {
    HandlerRecord handler;
    handler.code = {static_cast<uint8_t>(Opcode::Ret)};
    const size_t entrySize = version_ < kScriptVersionStackDepth ? kOldHandlerEntrySize : kHandlerEntrySize;
    if (!holds(table + index * entrySize, entrySize)) {
      zvq_TraceOut(&vm_, "fileOffset + i *fileMethTabEntSize %d\n", 1);
      return handler;
    }
    ByteReader in(chunk_.subspan(table + index * entrySize, entrySize));
    const uint16_t name = in.u16();
    const int eventSlot = currentEventSlot(in.i16());
    const Extent code{in.u32(), in.u32()};
    // Tested before the name and the event slot are filled in, so a handler whose code lies
    // outside the chunk keeps the defaults for both.
    if (!holds(code.offset, code.count)) return handler;
    handler.name = name == std::numeric_limits<uint16_t>::max() ? -1 : name;
    handler.eventSlot = eventSlot >= 0 && eventSlot < kEventSlotCount ? eventSlot : -1;
    readHandlerBody(in, code, handler);
    return handler;
  }

  void readHandlerBody(ByteReader& in, Extent code, HandlerRecord& handler) {
    const Extent arguments = readExtent(in);
    const Extent locals = readExtent(in);
    const Extent globals = readExtent(in);
    handler.sourcePosition = in.i32();
    handler.firstLine = in.u16();
    const Extent lines = readExtent(in);
    // A negative count leaves the single Ret in place and the script still loads, whereas a range
    // outside the chunk, met in the calls below, fails it.
    if (std::min({arguments.count, locals.count, globals.count, lines.count}) < 0) return;

    const ByteSpan codeBytes = take(code.offset, code.count, 1);
    const ByteSpan lineBytes = take(lines.offset, lines.count, 1);
    handler.code.assign(codeBytes.begin(), codeBytes.end());
    handler.lineTable.assign(lineBytes.begin(), lineBytes.end());
    handler.arguments = readNameList(arguments);
    handler.locals = readNameList(locals);
    handler.globals = readNameList(globals);
    // The upgrade works on the handler's own copy of the code, which must be filled by now, and
    // finds the depth that old entries lack. Code that yields no depth fails the script.
    const auto depth = version_ < kScriptVersionStackDepth ? upgradeHandlerCode(handler.code, version_) : in.i32();
    handler.maxStackDepth = depth.value_or(0);
    if (!depth) sound_ = false;
  }

  void readLiterals(Extent records, uint64_t dataOffset) {
    const size_t recordSize = (oldest() ? sizeof(int16_t) : sizeof(int32_t)) + sizeof(int32_t);
    for (ByteReader in(take(records.offset, records.count, recordSize)); in.remaining() > 0 && sound_;) {
      const auto type = static_cast<LiteralType>(oldest() ? in.i16() : in.i32());
      const int32_t value = in.i32();
      LiteralRecord& literal = script_.literals.emplace_back(LiteralRecord{type, ScriptValue(value)});
      // For these types the value is an offset into the literal data, widened as unsigned so that
      // a large one does not turn negative.
      if (hasLiteralData(type)) literal.value = readLiteralData(literal, dataOffset + static_cast<uint32_t>(value));
    }
  }

  ScriptValue readLiteralData(LiteralRecord& literal, uint64_t offset) {
    ByteReader length(take(offset, 1, sizeof(int32_t)));
    const ByteSpan data = take(offset + sizeof(int32_t), length.i32(), 1);
    if (literal.type == LiteralType::Float) return readFloat(data);
    std::string text(data.begin(), data.end());
    if (literal.type != LiteralType::String) return text;
    if (!text.empty()) {  // the terminator, kept so that a save writes it again
      // For "abc" and a NUL, stored as four bytes, the text becomes "abc" and the terminator 0.
      literal.terminator = static_cast<uint8_t>(text.back());
      text.pop_back();
    }
    return storedTextToUtf8(vm_, std::move(text), version_);
  }

  double readFloat(ByteSpan data) {
    std::array<uint8_t, kExtendedFloatSize> padded{};
    if (data.size() > (oldest() ? kExtendedFloatSize : sizeof(double))) {
      sound_ = false;
      return 0;
    }
    // Data shorter than the number's full width is filled up with zeros at its end.
    std::ranges::copy(data, padded.begin());
    return oldest() ? imFloatFromFloat80(padded) : ByteReader(padded).f64();
  }

  // Only events that have a handler keep their bit of the mask.
  void readEvents(Extent table, uint32_t storedMask) {
    ByteReader in(take(table.offset, std::max<int64_t>(table.count, 0), sizeof(int16_t)));
    for (int stored = 0; in.remaining() > 0 && currentEventSlot(stored) < kEventSlotCount; ++stored) {
      const int handler = in.i16();
      const int slot = currentEventSlot(stored);
      // Also fills gaps: in the oldest versions slot 10 follows slot 4, and slots 5 to 9 get -1.
      script_.eventHandlers.resize(slot + 1, -1);
      if (handler < 0 || handler >= std::ssize(script_.handlers)) continue;
      script_.eventHandlers[slot] = handler;
      // The bit moves with its event: stored bit 5 of the oldest versions lands in bit 10.
      script_.eventMask |= (storedMask >> stored & 1) << slot;
    }
  }

  VmContext& vm_;
  ByteSpan chunk_;
  ScriptBlock& script_;
  int version_;
  size_t budget_;
  bool sound_ = true;
};

}  // namespace

std::string storedTextToUtf8(VmContext& vm, std::string text, int version) {
  if (version >= kScriptVersionUtf8) return text;
  plr_ConvertLegacyText(vm, text);
  return txt_SystemToUtf8(text);
}

int lcontext_ReadScript(VmContext& vm, ByteSpan chunk, ScriptBlock& script, int version) {
  if (chunk.size() < kShortestScriptChunk) return kErrScriptTooShort;
  return ScriptReader(vm, chunk, script, version).read() ? 0 : kErrScriptDamaged;
}

}  // namespace ruvi
