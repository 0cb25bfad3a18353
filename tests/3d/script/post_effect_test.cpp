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

// A script matrix is padded to the four by four rows the effect keeps: a convolution's nine values get a column and a
// row of ones, a colour adjustment's twelve the row (0, 0, 0, 1).
TEST(PostEffectValue, MatricesAreTakenFromScriptMatrices) {
  expectAuthored({
      {"e = newppeffect(#ppconvolution);e.convolutionmatrix = newMatrix(3, 3, [1, 2, 3, 4, 5, 6, 7, 8, 9]);"
       "x = e.convolutionmatrix;put [x.numRows, x.numColumns];"
       "put [x.getVal(1, 1), x.getVal(1, 3), x.getVal(1, 4), x.getVal(3, 3), x.getVal(4, 1), x.getVal(4, 4)]",
       "[4, 4] | [1.0000, 3.0000, 1.0000, 9.0000, 1.0000, 1.0000]"},
      {"e = newppeffect(#ppadjustcolor);e.adjustcolormatrix = newMatrix(3, 4, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);"
       "x = e.adjustcolormatrix;put [x.getVal(1, 4), x.getVal(3, 4), x.getVal(4, 1), x.getVal(4, 4)]",
       "[4.0000, 12.0000, 0.0000, 1.0000]"},
      {"e = newppeffect(#ppconvolution);e.convolutionmatrix = 5", "error 121"},
  });
}

TEST(PostEffectValue, KeepsListsOnlyForTheKindsThatReadThem) {
  expectAuthored({
      {"e = newppeffect(#ppblendtextures);e.oplist = [\"add\", \"multiply\", \"blend\"];l = e.oplist;"
       "put [l, e.oplist[2]]",
       "[[\"add\", \"multiply\", \"blend\"], \"multiply\"]"},
      {"e = newppeffect(#ppbloom);e.texturelist = []", "error 121"},
      // A kind that keeps no list says so, read whole or by item.
      {"e = newppeffect(#ppbloom);put e.texturelist", "error 55"},
      {"e = newppeffect(#ppbloom);put e.texturelist[1]", "error 55"},
      // The camera's list is the camera's own; its effects reach the camera's view before each frame.
      {"m = new(#quellarin3d);c = m.camera(1);l = c.ppEffectList;l.add(newppeffect(#ppbloom));put c.ppEffectList",
       "[ppbloom]"},
  });
}

}  // namespace
}  // namespace ruvi
