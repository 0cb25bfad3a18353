// An undo record of the text engine object: it holds one engine undo record, which performing it consumes into
// the record of the opposite direction.
#pragma once

#include "interfaces/kit/module_object.h"
#include "styledtext/undo/undo_record.h"
#include "text/engine/text_interfaces.h"

namespace ruvi {

class CZunTextUndo final : public ModuleObject<IZunTextUndo> {
 public:
  static constexpr ZunID kClassId = kZunTextUndoClassId;

  explicit CZunTextUndo(IZunCallback& callback, SteUndoPtr record = nullptr)
      : ModuleObject(callback), record_(std::move(record)) {}

  ZunResult GetVerb(int16_t& verb) override {
    verb = ste_GetUndoVerb(record_.get());
    return kOk;
  }
  ZunResult GetRefCon(int64_t& value) override {
    value = ste_GetUndoData(record_.get());
    return kOk;
  }
  ZunResult SetRefCon(int64_t value) override {
    if (record_) ste_SetUndoData(*record_, value);
    return kOk;
  }

  const SteUndoRecord* record() const { return record_.get(); }
  SteUndoRecord* mutableRecord() { return record_.get(); }
  // A typing record continues into the next keystroke's record.
  SteUndoPtr TakeRecord() { return std::move(record_); }

 private:
  SteUndoPtr record_;
};

}  // namespace ruvi
