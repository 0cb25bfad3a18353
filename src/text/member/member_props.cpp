/*
 * One table of field pointers sets the stored order for both the writer and the reader, so the two
 * cannot drift apart. The reader also moves the box to the origin and bounds its size, so a box
 * may read back different from what was written.
 */
#include "text/member/member_props.h"

#include <algorithm>
#include <array>

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

namespace ruvi {

namespace {

using Field = int64_t TextMemberProps::*;

// Reordering entries changes the stored format. Hinting must stay last, since the reader leaves
// out the last entry for short streams.
constexpr std::array<Field, kTextPropsFieldCount> kFields = {
    &TextMemberProps::editable,           &TextMemberProps::boxType,
    &TextMemberProps::scrollTop,          &TextMemberProps::autoTab,
    &TextMemberProps::directToStage,      &TextMemberProps::antiAliasMode,
    &TextMemberProps::antiAliasThreshold, &TextMemberProps::rectTop,
    &TextMemberProps::rectLeft,           &TextMemberProps::rectBottom,
    &TextMemberProps::rectRight,          &TextMemberProps::kerning,
    &TextMemberProps::kerningThreshold,   &TextMemberProps::useHypertextStyles,
    &TextMemberProps::regPointV,          &TextMemberProps::regPointH,
    &TextMemberProps::centerRegPoint,     &TextMemberProps::preRender,
    &TextMemberProps::saveBitmap,         &TextMemberProps::hinting,
};

}  // namespace

Bytes txt_WriteProps(const TextMemberProps& props) {
  ByteWriter out;
  for (const Field field : kFields) out.u32(static_cast<uint32_t>(props.*field));
  return out.take();
}

size_t txt_ReadProps(ByteSpan bytes, size_t streamLength, TextMemberProps& props) {
  // In a shorter stream the bytes after field 19 are the companion's, so hinting keeps its value
  // and the answer is at most 76, where the caller reads on.
  const size_t wanted = streamLength >= kTextPropsWithHintingStream ? kTextPropsFieldCount : kTextPropsFieldCount - 1;
  ByteReader in(bytes);
  size_t count = 0;
  for (; count < wanted && in.remaining() >= 4; ++count) props.*kFields[count] = in.i32();
  // A stored box lies at the origin, and is as wide and as tall as the properties allow.
  const int64_t width = std::clamp(props.rectRight - props.rectLeft, kTextMinWidth, kTextMaxWidth);
  const int64_t height = std::clamp(props.rectBottom - props.rectTop, int64_t{0}, kTextMaxHeight);
  // Cleared only after both sizes are taken from the old edges: left 100 and right 110 give a
  // width of 10, raised to 16.
  props.rectTop = props.rectLeft = 0;
  props.rectRight = width;
  props.rectBottom = height;
  return count * 4;
}

}  // namespace ruvi
