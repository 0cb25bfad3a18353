// Post-processing effects as scripts make them with newppeffect: their kind, their typed properties by name, their
// texture and op lists, and the camera's list that hands them to its view.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

TEST(PostEffectValue, AnswersItsKindAndKeepsItsProperties) {
  expectAuthored({
      {"e = newppeffect(#ppbloom);put [e, e.type, e.ilk, ilk(e), string(e)]",
       "[ppbloom, #ppbloom, #ppeffect, #ppbloom, \"ppbloom\"]"},
      // An integer for a float property is taken as a float; a vector is refused.
      {"e = newppeffect(#ppbloom);e.bloomthreshold = 1;put e.bloomthreshold;e.bloomthreshold = vector(1, 2, 3)",
       "1.0000 | error 121"},
      {"e = newppeffect(#ppbloom);put e.nothingOfTheKind", "error 121"},
      {"put newppeffect(#ppnothing)", "error 11"},
      {"put newppeffect(#ppconvolution).dbgPropList()", "[#type, #ilk, #textureList, #oplist, #convolutionmatrix]"},
      {"e = newppeffect(#ppadjustcolor);put e.adjustcolormatrix", "error 121"},
  });
}

TEST(PostEffectValue, KeepsListsOnlyForTheKindsThatReadThem) {
  expectAuthored({
      {"e = newppeffect(#ppblendtextures);e.oplist = [\"add\", \"multiply\", \"blend\"];l = e.oplist;"
       "put [l, e.oplist[2]]",
       "[[\"add\", \"multiply\", \"blend\"], \"multiply\"]"},
      {"e = newppeffect(#ppbloom);e.texturelist = []", "error 121"},
      {"e = newppeffect(#ppbloom);put e.texturelist", "error 55"},
      // The camera's list is the camera's own; its effects reach the camera's view before each frame.
      {"m = new(#quellarin3d);c = m.camera(1);l = c.ppEffectList;l.add(newppeffect(#ppbloom));put c.ppEffectList",
       "[ppbloom]"},
  });
}

}  // namespace
}  // namespace ruvi
