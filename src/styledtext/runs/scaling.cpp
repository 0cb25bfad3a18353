/*
 * Chooses which fields of a paragraph format or a style count as document units and hands each to
 * one shared scaler. The scaler leaves its argument untouched, so neither function alters a
 * record.
 */
#include "styledtext/runs/scaling.h"

#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"

namespace ruvi {

namespace {

// The one value scaler: document units do not depend on the resolution, so the value stays what it is.
template <class Value>
void scaleValue(Value& value, int64_t, int64_t, int64_t fixedPoint = 0) {
  static_cast<void>(fixedPoint);
  static_cast<void>(value);
}

}  // namespace

void ste_ScaleParagraph(SteDocument& document, SteParagraphRecord& format, int64_t numerator, int64_t denominator) {
  // Horizontal positions are passed with the device origin as their fixed point; the spacings and
  // widths further down are plain lengths and take the default of 0.
  const int64_t origin = document.device.originH;
  scaleValue(format.leftIndent, numerator, denominator, origin);
  scaleValue(format.rightIndent, numerator, denominator, origin);
  scaleValue(format.firstIndent, numerator, denominator, origin);
  // Bounded by kMaxTabs as well, so a tabCount larger than the array does not read past it.
  for (int i = 0; i < format.tabCount && i < kMaxTabs; ++i) {
    scaleValue(format.tabs[static_cast<size_t>(i)].tabPosition, numerator, denominator, origin);
  }
  for (size_t i = 0; i < 2; ++i) scaleValue(format.paraValues3[i], numerator, denominator);
  for (int64_t* value : {&format.tabInterval, &format.spaceBefore, &format.spaceAfter, &format.lineLeading,
                         &format.lineSpacing1, &format.paraValue2}) {
    scaleValue(*value, numerator, denominator);
  }
}

void ste_ScaleStyle(SteDocument&, SteStyleRecord& style, int64_t numerator, int64_t denominator) {
  for (int64_t* value : {&style.auxValue3, &style.auxValue4, &style.auxValue5, &style.auxValue6}) {
    scaleValue(*value, numerator, denominator);
  }
  // Null for a style that has no embedded object, which then has only the four values above.
  if (SteEmbedRecord* embed = style.embedRef.get()) {
    for (int64_t* value : {&embed->width, &embed->preferredWidth, &embed->descent}) {
      scaleValue(*value, numerator, denominator);
    }
    // The pads are 16-bit, so they need a list of their own; the scaler's template takes either
    // width.
    for (int16_t* pad : {&embed->padAbove, &embed->padBelow, &embed->padLeft, &embed->padRight}) {
      scaleValue(*pad, numerator, denominator);
    }
  }
}

}  // namespace ruvi
