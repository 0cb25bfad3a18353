// The drawing commands of a glyph string as small recorded objects, so that a string can be replayed later with
// another curve resolution. Coordinates are the caller's, relative to the glyph's origin.
#pragma once

#include <cstdint>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

enum QLXGlyphCommand : uint32_t {
  kStartGlyphString = 0,
  kStartGlyph = 1,
  kStartPath = 2,
  kMoveTo = 3,
  kLineTo = 4,
  kCurveTo = 5,
  kEndPath = 6,
  kEndGlyph = 7,  // a line-to record holding the glyph's advance
  kEndGlyphString = 8,
};

class QLX3DGlyphCommands : public virtual QLXUnknown {
 public:
  QLXRESULT GetType(uint32_t* out) const {
    if (!out) return qlx::kNullPointer;
    *out = type_;
    return qlx::kOk;
  }
  // Any code is taken: an end of glyph is a line-to record whose type is set to kEndGlyph.
  QLXRESULT SetType(uint32_t type) {
    type_ = type;
    return qlx::kOk;
  }

 protected:
  explicit QLX3DGlyphCommands(uint32_t type) : type_(type) {}

 private:
  uint32_t type_;
};

class CQLXGlyphTagBlock final : public QLX3DGlyphCommands {
 public:
  CQLXGlyphTagBlock() : QLX3DGlyphCommands(kStartGlyphString) {}
};

class CQLXGlyphMoveToBlock final : public QLX3DGlyphCommands {
 public:
  CQLXGlyphMoveToBlock() : QLX3DGlyphCommands(kMoveTo) {}
  QLXRESULT GetData(double* x, double* y, bool* flag) const {
    if (!x || !y || !flag) return qlx::kNullPointer;
    *x = x_, *y = y_, *flag = flag_;
    return qlx::kOk;
  }
  QLXRESULT SetData(double x, double y, bool flag) {
    x_ = x, y_ = y, flag_ = flag;
    return qlx::kOk;
  }

 private:
  double x_ = 0, y_ = 0;
  bool flag_ = true;
};

class CQLXGlyphLineToBlock final : public QLX3DGlyphCommands {
 public:
  CQLXGlyphLineToBlock() : QLX3DGlyphCommands(kLineTo) {}
  QLXRESULT GetData(double* x, double* y) const {
    if (!x || !y) return qlx::kNullPointer;
    *x = x_, *y = y_;
    return qlx::kOk;
  }
  QLXRESULT SetData(double x, double y) {
    x_ = x, y_ = y;
    return qlx::kOk;
  }

 private:
  double x_ = 0, y_ = 0;
};

// A cubic curve from the pen through two control points to its end, flattened into `steps` segments.
struct QLXCurve {
  double control1X = 0, control1Y = 0, control2X = 0, control2Y = 0, endX = 0, endY = 0;
  uint32_t steps = 0;
};

class CQLXGlyphCurveToBlock final : public QLX3DGlyphCommands {
 public:
  CQLXGlyphCurveToBlock() : QLX3DGlyphCommands(kCurveTo) {}
  QLXRESULT GetData(QLXCurve* out) const {
    if (!out) return qlx::kNullPointer;
    *out = curve_;
    return qlx::kOk;
  }
  QLXRESULT SetData(const QLXCurve& curve) {
    curve_ = curve;
    return qlx::kOk;
  }

 private:
  QLXCurve curve_;
};

}  // namespace ruvi
