/*
 * Writes a script block as one chunk of the current layout. The header and the handler table hold
 * offsets of data that comes later, so each such field goes out as zero, its position is
 * remembered, and it is patched when its data begins. Literal data is collected in a buffer of its
 * own and appended after the records that point into it. A count too large for its field does not
 * stop the writing; it clears a flag, and at the end the whole chunk is given up.
 */
#include <algorithm>
#include <limits>
#include <utility>

#include "platform/base/byte_writer.h"
#include "script/stored/script_chunks.h"
#include "script/stored/script_layout.h"

namespace ruvi {
namespace {

// Stays within what extent() accepts, so a long line table is cut, say from 40000 bytes to 32766,
// and does not fail the script.
constexpr size_t kMaxLineTableSize = std::numeric_limits<int16_t>::max() - 1;

// Where a field lies whose value is known only later.
using Placeholder = size_t;

struct HandlerPlaceholders {
  Placeholder code, arguments, locals, globals, lines;
};

// Lines beyond what the field can count only lose their numbers.
ByteSpan storedLines(const HandlerRecord& handler) {
  return ByteSpan(handler.lineTable).first(std::min(handler.lineTable.size(), kMaxLineTableSize));
}

void writeLiteralData(ByteWriter& data, const LiteralRecord& literal) {
  if (literal.type == LiteralType::Float) {
    data.u32(sizeof(double));
    data.f64(literal.value.floating());
    return;
  }
  const bool terminated = literal.type == LiteralType::String;
  // The length counts the terminator but not the padding: the string "ab" has length 3 and takes 8
  // bytes, four of them the length and one the padding.
  data.u32(literal.value.text().size() + (terminated ? 1 : 0));
  data.text(literal.value.text());
  if (terminated) data.u8(literal.terminator);
  data.alignTo(2);
}

class ScriptWriter {
 public:
  explicit ScriptWriter(const ScriptBlock& script) : script_(script) {}

  std::optional<Bytes> write() {
    out_.u32(0);
    out_.u32(0);
    const Placeholder length = placeholder();
    const Placeholder lengthAgain = placeholder();
    writeIdentity();
    const Placeholder events = extent(script_.eventHandlers.size());
    out_.u32(script_.eventMask);
    const Placeholder properties = extent(script_.properties.size());
    const Placeholder globals = extent(script_.globals.size());
    const Placeholder handlers = extent(script_.handlers.size());
    const Placeholder literals = extent(script_.literals.size());
    const Placeholder dataLength = placeholder();
    const Placeholder data = placeholder();

    writeList(properties, script_.properties);
    writeList(globals, script_.globals);
    writeHandlers(handlers);
    const Bytes literalData = writeLiteralRecords(literals);
    out_.patchU32(dataLength, literalData.size());
    writeBytes(data, literalData);
    writeList(events, script_.eventHandlers);
    // Everything has been written by now, so the current size is the length of the chunk.
    pointHere(length);
    pointHere(lengthAgain);
    return fits_ ? std::optional(out_.take()) : std::nullopt;
  }

 private:
  Placeholder placeholder() {
    const Placeholder position = out_.size();
    out_.u32(0);
    return position;
  }

  void pointHere(Placeholder field) { out_.patchU32(field, out_.size()); }

  // A count, and the place for the offset of what it counts.
  Placeholder extent(size_t count) {
    // 32767 items fit and 32768 do not, for the properties as well, although the reader takes
    // their count as unsigned.
    if (!std::in_range<int16_t>(count)) fits_ = false;
    out_.u16(count);
    return placeholder();
  }

  void writeList(Placeholder field, const std::vector<int32_t>& list) {
    pointHere(field);
    // An index of -1 goes out as 65535, which the reader turns back into -1.
    for (const int32_t index : list) out_.u16(index);
  }

  void writeBytes(Placeholder field, ByteSpan bytes) {
    pointHere(field);
    out_.bytes(bytes);
    // The padding is not part of the stored count; it keeps the two-byte lists that follow at even
    // offsets.
    out_.alignTo(2);
  }

  void writeIdentity() {
    out_.u16(kScriptHeaderSize);
    out_.i16(script_.number);
    out_.i16(script_.slot ? script_.slot->index : -1);
    out_.i16(script_.dependsOn);
    out_.i16(script_.valueD);
    out_.zeros(kScriptRunTimeWordsSize);
    out_.u32(script_.flags);
    out_.i16(script_.valueE);
    out_.i32(script_.precedence);
    out_.i16(script_.valueF);
  }

  HandlerPlaceholders writeHandlerEntry(const HandlerRecord& handler) {
    HandlerPlaceholders fields{};
    out_.u16(handler.name);
    out_.i16(handler.eventSlot);
    out_.u32(handler.code.size());
    fields.code = placeholder();
    fields.arguments = extent(handler.arguments.size());
    fields.locals = extent(handler.locals.size());
    fields.globals = extent(handler.globals.size());
    out_.i32(handler.sourcePosition);
    out_.u16(handler.firstLine);
    fields.lines = extent(storedLines(handler).size());
    out_.i32(handler.maxStackDepth);
    return fields;
  }

  void writeHandlers(Placeholder table) {
    pointHere(table);
    std::vector<HandlerPlaceholders> entries;
    // The entries go out together, ahead of the bodies, because the reader finds them by
    // multiplying: entry 2 lies 2 * 46 = 92 bytes past the start of the table.
    for (const HandlerRecord& handler : script_.handlers) entries.push_back(writeHandlerEntry(handler));
    for (size_t i = 0; i < entries.size(); ++i) {
      const HandlerRecord& handler = script_.handlers[i];
      writeBytes(entries[i].code, handler.code);
      writeList(entries[i].arguments, handler.arguments);
      writeList(entries[i].locals, handler.locals);
      writeList(entries[i].globals, handler.globals);
      writeBytes(entries[i].lines, storedLines(handler));
    }
  }

  // Returns the literal data that the records point into.
  Bytes writeLiteralRecords(Placeholder table) {
    pointHere(table);
    ByteWriter data;
    for (const LiteralRecord& literal : script_.literals) {
      out_.i32(static_cast<int32_t>(literal.type));
      if (hasLiteralData(literal.type)) {
        // The offset counts from the start of the literal data, so it needs no patch. If the first
        // literal is the string "abc", it takes 4 + 3 + 1 bytes, and the next one with data starts
        // at 8.
        out_.u32(data.size());
        writeLiteralData(data, literal);
      } else {
        out_.i32(literal.value.isInteger() ? static_cast<int32_t>(literal.value.integer()) : 0);
      }
    }
    return data.take();
  }

  const ScriptBlock& script_;
  ByteWriter out_;
  bool fits_ = true;
};

}  // namespace

std::optional<Bytes> lcontext_WriteScript(const ScriptBlock& script) { return ScriptWriter(script).write(); }

}  // namespace ruvi
