// Filter values: a script's handle on one instance of a bitmap filter. One that is in a sprite's filter list has
// that sprite redrawn when it changes.
#pragma once

#include "interfaces/module/bitmap_filter.h"
#include "script/values/upcalls.h"

namespace ruvi {

class ListObject;
class Pixmap;

class FilterObject final : public ValueObject {
 public:
  FilterObject(Symbol filterType, Ref<IZunBitmapFilter> filter);

  Symbol ilk(VmContext& vm) const override;
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  void writeText(VmContext& vm, std::string& out) const override;

  const Symbol type;
  const Ref<IZunBitmapFilter> instance;
  int32_t enabled = 1;
  int spriteKey = kNoSpriteKey;

 private:
  bool set(VmContext& vm, Symbol name, const ScriptValue& value);
  void noteChanged(VmContext& vm) const;
};

// The `filter` built-in.
ScriptValue bi_Filter(ScriptCall& call);

// These three raise a script error when the filter's module fails; the first two then give no object.
ScriptValue flt_New(VmContext& vm, Symbol type, int32_t enabled, int spriteKey);
ScriptValue flt_Duplicate(VmContext& vm, const FilterObject& filter);
ZunResult flt_Apply(VmContext& vm, const FilterObject& filter, Pixmap& pixmap, const GfxRect& rect);

inline bool flt_IsFilter(const ScriptValue& value) { return value.as<FilterObject>() != nullptr; }
// Ignores a value that is no filter.
void flt_SetChannel(const ScriptValue& value, int spriteKey);
// Null when there is no filter at that index.
FilterObject* img_GetFilterListItem(const ListObject& list, int64_t index);

}  // namespace ruvi
