/*
 * Wraps a reference-held memory handle as a script value, so that a script can hold media or a
 * picture and pass it on. The make functions move the handle into a wrapper; the To functions
 * check for the matching wrapper and hand back the raw handle. Media values also answer a length,
 * compare with one another and write themselves to a value stream, none of which the picture class
 * adds.
 */
#include "script/values/media.h"

#include <algorithm>

#include "script/collections/compare.h"
#include "script/streams/value_writer.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

constexpr int kMediaFormat = 2248;
constexpr int kPictureFormat = 2251;

constexpr size_t kMediaHeaderSize = 40;
constexpr int64_t kLengthOverhead = 16;  // scripts see a length that counts the value's own header

// By size, then by the signed bytes that follow the media header.
int compareMedia(ByteSpan a, ByteSpan b) {
  // Equal sizes of 40 or less count as equal whatever their bytes. Past this line both spans have
  // the same length, above 40, which std::mismatch relies on: it is given no end for b.
  if (a.size() != b.size() || a.size() <= kMediaHeaderSize) return threeWay(a.size(), b.size());
  const auto [first, second] = std::mismatch(a.begin() + kMediaHeaderSize, a.end(), b.begin() + kMediaHeaderSize);
  // The bytes 0x80 and 0x7F compare as -128 and 127, so the value with 0x80 is the lesser.
  return first == a.end() ? 0 : threeWay(static_cast<int8_t>(*first), static_cast<int8_t>(*second));
}

class HandleObject : public ValueObject {
 public:
  explicit HandleObject(Ref<MemHandle> contents) : handle(std::move(contents)) {}

  bool handleMessage(ScriptCall& call) override { return call.message == sym::ilk && call.answer(bi_Ilk(call)); }

  Ref<MemHandle> handle;
};

class PictureObject final : public HandleObject {
 public:
  using HandleObject::HandleObject;

  Symbol ilk(VmContext&) const override { return sym::picture; }

  void writeText(VmContext& vm, std::string& out) const override {
    appendResourceText(vm, out, kPictureFormat, serial());
  }
};

class MediaObject final : public HandleObject {
 public:
  using HandleObject::HandleObject;

  Symbol ilk(VmContext&) const override { return sym::media; }

  bool getProperty(VmContext&, Symbol name, ScriptValue& out) override {
    // A handle of 100 bytes reads as 116.
    if (name == sym::length) out = handle->size() + kLengthOverhead;
    return name == sym::length;
  }

  bool setProperty(VmContext& vm, Symbol name, const ScriptValue&) override {
    // The result is true although nothing was set: the name is known, and the error already tells
    // the script why.
    if (name == sym::length) zvq_SetError(vm, ScriptError::CannotSetProperty, name);
    return name == sym::length;
  }

  OperatorResult applyOperator(VmContext&, Opcode op, const ScriptValue& left, const ScriptValue& right) override {
    const MemHandle* a = val_ToMediaObject(left);
    const MemHandle* b = val_ToMediaObject(right);
    // Both operands must be media and the operator one of these three; otherwise the empty result
    // says that no answer was worked out here.
    if (!a || !b || (op != Opcode::Eq && op != Opcode::Compare && op != Opcode::Compare2)) return std::nullopt;
    return comparisonResult(op, compareMedia(a->bytes(), b->bytes()));
  }

  void writeText(VmContext& vm, std::string& out) const override {
    appendResourceText(vm, out, kMediaFormat, serial());
  }

  StreamOutcome writeToStream(ValueStreamContext& writer) override {
    return outcomeOf(writer.writeRawObject(*this, StreamRawType::Media, handle->bytes()));
  }
};

}  // namespace

ScriptValue val_MakeMediaObject(Ref<MemHandle> data) { return makeRef<MediaObject>(std::move(data)); }

ScriptValue val_NewPictureObject(Ref<MemHandle> picture) { return makeRef<PictureObject>(std::move(picture)); }

MemHandle* val_ToMediaObject(const ScriptValue& value) {
  const auto* media = value.as<MediaObject>();
  // The pointer is borrowed: it adds no reference, so the caller must keep the value or the handle
  // alive while using it.
  return media ? media->handle.get() : nullptr;
}

MemHandle* val_ToPictureHandle(const ScriptValue& value) {
  const auto* picture = value.as<PictureObject>();
  return picture ? picture->handle.get() : nullptr;
}

}  // namespace ruvi
