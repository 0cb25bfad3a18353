/*
 * Turns the index of a cast library's scripts, and the list of names that those scripts use, into
 * chunk bytes and back. Each reader walks the fixed positions that its writer lays down, so a
 * change of order or width on one side has to be made on the other. A list with too many names for
 * its count field gives no bytes at all.
 */
#include <algorithm>
#include <utility>

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "script/stored/script_chunks.h"
#include "script/stored/stored_versions.h"

namespace ruvi {
namespace {

constexpr size_t kContextHeaderSize = 96;
constexpr size_t kOldContextHeaderSize = 82;  // seven events fewer
constexpr size_t kContextEntrySize = 12;

constexpr size_t kNameCountOffset = 18;
constexpr size_t kNamesHeaderSize = 20;
constexpr uint8_t kLongName = 255;  // in place of a length: the name runs to a NUL

}  // namespace

int lcontext_ReadContext(ByteSpan chunk, ScriptContext& context, int version) {
  ByteReader in(chunk);
  in.skip(4);
  context.valueA = in.i32();
  const uint32_t entryCount = in.u32();
  in.skip(8);  // the count again, and the sizes of the header and of an entry
  context.valueB = in.i32();
  context.castLibId = in.i32();
  context.contextChunk = in.i32();
  context.namesChunk = in.i32();
  in.skip(2);
  context.flags = in.u16();
  // The rest of the header describes loaded scripts, and is worked out anew.
  in.seek(version < kScriptVersionCastLibs ? kOldContextHeaderSize : kContextHeaderSize);
  // Tested before the resize, so that a count the chunk cannot hold reserves no memory.
  if (!in.holds(entryCount, kContextEntrySize)) return kErrScriptDamaged;

  context.entries.resize(entryCount);
  for (auto& entry : context.entries) {
    in.skip(4);
    entry.chunkIndex = in.i32();
    entry.flags = in.u16();
    // The stored free-list link is passed over: the loader chains the free entries again.
    in.skip(2);
  }
  return 0;
}

Bytes lcontext_WriteContext(const ScriptContext& context) {
  ByteWriter out;
  out.i32(0);
  out.i32(context.valueA);
  out.u32(context.entries.size());
  out.u32(context.entries.size());
  out.u16(kContextHeaderSize);
  out.u16(kContextEntrySize);
  out.i32(context.valueB);
  out.i32(context.castLibId);
  out.i32(context.contextChunk);
  out.i32(context.namesChunk);
  out.i16(context.loadedCount);
  out.u16(context.flags);
  out.i16(context.firstFree);
  out.i16(-1);
  out.i16(context.fallbackSlot);
  // 46 bytes come before this, so 25 names of two bytes each fill the header to the 96 that it
  // states.
  for (const int32_t name : context.eventNames) out.i16(name);
  for (const auto& entry : context.entries) {
    out.u32(0);
    out.i32(entry.chunkIndex);
    out.u16(entry.flags);
    out.i16(entry.nextFree);
  }
  return out.take();
}

std::vector<std::string> lcontext_ReadNames(ByteSpan chunk, bool* whole) {
  std::vector<std::string> names;
  ByteReader in(chunk);
  in.seek(kNameCountOffset);
  const size_t count = in.u16();
  // So far this tells whether the count could be read; the names themselves are judged after the
  // loop.
  if (whole) *whole = in.ok();
  for (size_t left = count; left > 0; --left) {
    const uint8_t length = in.u8();
    std::string name;
    if (length == kLongName) {
      while (const uint8_t byte = in.u8()) name += static_cast<char>(byte);
    } else {
      name = in.text(length);
    }
    if (!in.ok()) break;
    names.push_back(std::move(name));
  }
  if (whole && names.size() < count) *whole = false;
  return names;
}

std::optional<Bytes> lcontext_WriteNames(const std::vector<std::string>& names) {
  if (!std::in_range<uint16_t>(names.size())) return std::nullopt;
  ByteWriter data;
  for (const std::string& name : names) {
    // A name of 254 bytes is stored as 254 and its text; one of 300 bytes as 255, its text and a
    // NUL.
    data.u8(std::min<size_t>(name.size(), kLongName));
    data.text(name);
    if (name.size() >= kLongName) data.u8(0);
  }
  ByteWriter out;
  out.u32(0);
  out.u32(0);
  out.u32(data.size());
  out.u32(data.size());
  out.u16(kNamesHeaderSize);
  out.u16(names.size());
  out.bytes(data.take());
  return out.take();
}

}  // namespace ruvi
