// The stored properties of a text member: twenty 32-bit big-endian fields, in the order below, followed by the
// 3D companion's own record.
#pragma once

#include <cstdint>

#include "platform/base/bytes.h"

namespace ruvi {

enum class TextBoxType : int64_t { Adjust = 0, Scroll = 1, Fixed = 2 };

// The member box is never narrower or wider than this, nor taller.
inline constexpr int64_t kTextMinWidth = 16;
inline constexpr int64_t kTextMaxWidth = 8000;
inline constexpr int64_t kTextMaxHeight = 32767;

struct TextMemberProps {
  int64_t editable = 0;
  int64_t boxType = 0;
  int64_t scrollTop = 0;
  int64_t autoTab = 0;
  int64_t directToStage = 0;
  int64_t antiAliasMode = 2;
  int64_t antiAliasThreshold = 0;
  int64_t rectTop = 0;
  int64_t rectLeft = 0;
  int64_t rectBottom = 200;
  int64_t rectRight = 500;
  int64_t kerning = 1;
  int64_t kerningThreshold = 14;
  int64_t useHypertextStyles = 1;
  int64_t regPointV = 0;
  int64_t regPointH = 0;
  int64_t centerRegPoint = 0;
  int64_t preRender = 0;
  int64_t saveBitmap = 0;
  int64_t hinting = 1;

  bool operator==(const TextMemberProps&) const = default;
};

inline constexpr size_t kTextPropsFieldCount = 20;
inline constexpr size_t kTextPropsSize = kTextPropsFieldCount * 4;
// A whole property stream shorter than this was written before the hinting field existed.
inline constexpr size_t kTextPropsWithHintingStream = 436;

// The low 32 bits of each field.
Bytes txt_WriteProps(const TextMemberProps& props);
// Reads the fields that `bytes` holds whole into `props`, which keeps the others; `streamLength` is the length of
// the whole stream, the companion's record included. Fields are signed, and the box is bounded as the Width
// property bounds it. Answers the bytes that were read.
size_t txt_ReadProps(ByteSpan bytes, size_t streamLength, TextMemberProps& props);

}  // namespace ruvi
