// Turns a glyph string into render meshes: it takes the string as pen commands, lays the glyphs side by side with
// a running pen offset, builds each glyph's contours, and records every command so that the string can be replayed
// with another curve resolution. On request it builds each glyph's caps and walls, merges them into one mesh per
// glyph and maps the string's bounding rectangle onto the texture.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/geometry/text/contour.h"
#include "3d/geometry/text/contour_extruder.h"
#include "3d/geometry/text/contour_tessellator.h"
#include "3d/geometry/text/glyph_commands.h"
#include "3d/mesh/group/mesh_group.h"

namespace ruvi {

class CQLXGlyphCommandList final : public QLXUnknown {
 public:
  std::vector<Ref<QLX3DGlyphCommands>> commands;
};

struct SQLXGlyphGenParams {
  bool tessellatorState = true;
  SQLXCapParams capParams;
  bool extruderState = true;
  SQLXExtrudeParams extrudeParams;
  bool combinerState = true;
  bool frontFaceShowing = true;
  uint32_t frontFaceDirection = 1;
  bool backFaceShowing = true;
  uint32_t backFaceDirection = 1;
  uint32_t smoothness = 5;
  QLXMeshFactory* meshFactory = nullptr;
  std::unique_ptr<QLXMeshGroup> result;
};

inline constexpr uint32_t kQlxMaxGlyphs = 65;

class CQLX3DGlyphGenerator final : public QLXUnknown {
 public:
  struct Advance {
    double x = 0, y = 0;
  };

  QLXRESULT Initialize(const Advance& defaultAdvance);
  // One mesh a finished glyph into params.result.
  QLXRESULT BuildMeshes(SQLXGlyphGenParams& params);

  QLXRESULT StartPath();
  QLXRESULT LineTo(double x, double y);
  QLXRESULT MoveTo(double x, double y, bool flag);
  QLXRESULT CurveTo(const QLXCurve& curve);
  QLXRESULT EndPath();
  QLXRESULT GetBoundingBox(QLXBoundingBox2d* out) const;
  // The glyph that filled a slot of the last build's working group, or -1.
  QLXRESULT GetMeshGlyph(uint32_t slot, int32_t* out) const;

  QLXRESULT StartGlyphString();
  QLXRESULT StartGlyph();
  QLXRESULT EndGlyph(double advanceX, double advanceY);
  QLXRESULT EndGlyphString();
  QLXRESULT GetCommandList(Ref<CQLXGlyphCommandList>* out) const;
  QLXRESULT SetCommandList(CQLXGlyphCommandList* list);
  // Rebuilds the glyphs from the recorded commands, flattening every curve into `steps` segments.
  QLXRESULT ReplayCommands(uint32_t steps);

  size_t glyphCount() const { return glyphs_ ? glyphs_->size() : 0; }

 private:
  void record(Ref<QLX3DGlyphCommands> command);
  void recordTag(uint32_t type);
  QLXRESULT buildGlyph(SQLXGlyphGenParams& params, uint32_t glyph, QLXMeshGroup& working, uint32_t& slot);
  // Makes room for `count` slots in the working group, keeping its meshes.
  QLXRESULT growSlots(QLXMeshGroup& working, uint64_t count);
  QLXRESULT finishGlyph();

  std::unique_ptr<std::vector<QLXContourList>> glyphs_;
  Ref<CQLXGlyphCommandList> commands_;
  Ref<CQLXContourGenerator> contours_;
  std::unique_ptr<Advance> defaultAdvance_;
  std::vector<int32_t> meshGlyphs_;
  bool haveMeshGlyphs_ = false;
  double offsetX_ = 0, offsetY_ = 0;
};

}  // namespace ruvi
