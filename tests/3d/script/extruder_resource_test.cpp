// Extruders as scripts draw and shape them: their switches, depths, bevels and faces, outlines drawn path by path
// or given as a vertex list, and the solid that a model of them shows.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

std::string withExtruder(std::string_view statements) {
  return "m = new(#quellarin3d);e = m.newModelResource(\"x\", #extruder);" + std::string(statements);
}

TEST(ExtruderResource, DefaultsAndStringForms) {
  expectAuthored({
      {withExtruder("put [e, e.type, ilk(e)];put [e.frontFaceDirection, e.backFaceDirection, e.tunnelDepth, "
                    "e.bevelType, e.vertexList]"),
       "[extruder(\"x\"), #extruder, #extruder] | [#back, #back, 50.0000, #none, VOID]"},
      // Once gone, an extruder reads its settings as zeros and takes writes without effect, but not its name.
      {withExtruder("m.deleteModelResource(\"x\");put [e.tunnelDepth, e.smoothness, e.bevelType, e.displayFace, "
                    "e.frontFaceDirection];e.tunnelDepth = 3;put e.name"),
       "[0.0000, 0, #none, [], #front] | error 116"},
      {withExtruder("m.deleteModelResource(\"x\");e.bevelType = #round"), "error 116"},
      {withExtruder("put e.dbgPropList()"),
       "[#name, #type, #modifier, #displayFace, #bevelType, #bevelDepth, #tessellatorState, "
       "#tessellatorNormalGeneration, #extruderState, #tunnelDepth, #tunnelSteps, #extruderNormalGeneration, "
       "#combinerState, #smoothness, #frontFaceShowing, #backFaceShowing, #frontFaceDirection, #backFaceDirection]"},
  });
}

TEST(ExtruderResource, SettingsAndFaces) {
  struct Case {
    const char* set;
    const char* expected;
  };
  const Case cases[] = {
      {"e.bevelType = #round;put e.bevelType;e.bevelType = #miter;put e.bevelType;e.bevelType = #none;"
       "put e.bevelType;e.bevelDepth = 2.5;put e.bevelDepth",
       "#round | #miter | #none | 2.5000"},
      {"e.bevelType = #flat", "error 19"},
      {"e.bevelFace = 1", "error 26"},
      {"e.smoothness = 0;put e.smoothness;e.smoothness = 25;put e.smoothness", "1 | 10"},
      {"e.combinerState = 1;e.extruderState = 0;put [e.combinerState, e.extruderState]", "[1, 0]"},
      {"e.frontFaceDirection = #front;put e.frontFaceDirection;e.frontFaceDirection = #sideways;"
       "put e.frontFaceDirection;e.frontFaceDirection = 3",
       "#front | #front | error 11"},
      {"e.tunnelDepth = 20;e.tunnelSteps = 3;put [e.tunnelDepth, e.tunnelSteps];e.tunnelDepth = #deep",
       "[20.0000, 3] | error 19"},
      // A tunnel closes the faces it joins: one face with a tunnel is seen from both sides, the other stays.
      {"e.displayFace = [#front, #tunnel];put [e.displayFace, e.frontFaceDirection, e.backFaceDirection]",
       "[[#front, #tunnel], #both, #back]"},
      {"e.displayFace = [#front, #back];put [e.displayFace, e.frontFaceDirection, e.backFaceDirection]",
       "[[#front, #back], #both, #both]"},
      {"e.displayFace = 5;put [e.displayFace, e.tessellatorState, e.extruderState]", "[[], 0, 0]"},
      {"e.teapot = 1", "error 55"},
  };
  for (const Case& c : cases) {
    const std::string statements = withExtruder(c.set);
    EXPECT_EQ(replacingAll(authored(replacingAll(statements, ";", "\n")), "\n", " | "), c.expected) << statements;
  }
}

TEST(ExtruderResource, OutlinesAndTheirErrors) {
  expectAuthored({
      {withExtruder("e.moveTo(point(0, 0))"), "error 25"},
      {withExtruder("e.startPath(1)"), "error 20"},
      {withExtruder("e.lineTo()"), "error 25"},
      {withExtruder("e.curveTo([0, 0], [1, 1])"), "error 25"},
      // A path needs an open element.
      {withExtruder("e.startPath()"), "error 116"},
      {withExtruder("e.startCompositePath();e.startCompositeElement();put e.startPath();e.moveTo([0, 0], 1);"
                    "e.lineTo([10, 0]);e.curveTo([10, 5], [5, 10], [0, 10]);e.endPath();"
                    "e.endCompositeElement([0, 0]);e.endCompositePath();put e.teapot()"),
       "VOID | error 5"},
  });
}

// An outline left unfinished, its text, letter and path begun and never ended, as a script that stopped half way
// leaves it, is dropped by the next text begun: a vertex list or a text drawn path by path then makes its own solid
// alone, which a ray through its middle meets also once the outline is drawn again at another smoothness. Before, the
// letter left open became the new text's first, a stray line of its own, and the text drawn again stopped at the
// close of that letter, which it held no letter for, and showed nothing.
TEST(ExtruderResource, ATextBegunDropsTheLetterLeftOpen) {
  const std::string open =
      "e.startCompositePath();e.startCompositeElement();e.startPath();e.moveTo([0, 0], 1);"
      "e.lineTo([10, 0]);";
  const std::string ray =
      "x = m.newModel(\"sq\", e);e.smoothness = 3;x.addModifier(#meshDeform);"
      "put [x.meshDeform.mesh.count, m.modelsUnderRay(vector(10, 10, 200), vector(0, 0, -1)).count]";
  expectAuthored({
      {withExtruder(open +
                    "e.vertexList = [[#vertex: [0, 0]], [#vertex: [20, 0]], [#vertex: [20, 20]], "
                    "[#vertex: [0, 20]]];" +
                    ray),
       "[1, 1]"},
      {withExtruder(open +
                    "e.startCompositePath();e.startCompositeElement();e.startPath();e.moveTo([0, 0], 1);"
                    "e.lineTo([20, 0]);e.lineTo([20, 20]);e.lineTo([0, 20]);e.endPath();"
                    "e.endCompositeElement([0, 0]);e.endCompositePath();" +
                    ray),
       "[1, 1]"},
  });
}

// A square outline 20 across, extruded 50 deep, is met by a ray through its front face, and by none beside it; given
// as a vertex list it makes the same solid.
TEST(ExtruderResource, AnExtrudedOutlineMeetsARay) {
  const std::string ray =
      "x = m.newModel(\"sq\", e);d = vector(0, 0, -1);"
      "put [m.modelsUnderRay(vector(10, 10, 200), d).count, "
      "m.modelsUnderRay(vector(40, 40, 200), d).count]";
  expectAuthored({
      {withExtruder("e.startCompositePath();e.startCompositeElement();e.startPath();e.moveTo([0, 0], 1);"
                    "e.lineTo([20, 0]);e.lineTo([20, 20]);e.lineTo([0, 20]);e.endPath();put e.getBounds();"
                    "e.endCompositeElement([0, 0]);e.endCompositePath();" +
                    ray),
       // The open element's outline across, and the tunnel's depth.
       "[vector(0.0000, 0.0000, 0.0000), vector(20.0000, 20.0000, 50.0000)] | [1, 0]"},
      {withExtruder("v = [[#vertex: [0, 0]], [#vertex: [20, 0]], [#vertex: [20, 20], #handle2: [0, 0]], "
                    "[#vertex: [0, 20]]];e.vertexList = v;put e.vertexList = v;" +
                    ray),
       "1 | [1, 0]"},
  });
}

// The vertex list and the faces shown answer an index as the same list in a variable does: one item is read, or
// replaced while the others stay, in Ormel and JavaScript, and the solid follows, also when a chain sets a vertex
// within the item; an index beyond the list is refused.
// Before, the index was not looked at: a read gave the whole list, and a write put the one item, or the one symbol,
// in place of the whole list, so that the outline was lost and every face was hidden.
TEST(ExtruderResource, AnIndexReachesOneItemOfItsLists) {
  const std::string square =
      "v = [[#vertex: [0, 0]], [#vertex: [10, 0]], [#vertex: [10, 10]], [#vertex: [0, 10]]];e.vertexList = v;"
      "x = m.newModel(\"sq\", e);d = vector(0, 0, -1);";
  expectAuthored({
      {withExtruder(square + "put [e.vertexList[2], e.vertexList[2].vertex, e.displayFace[3]];"
                             "put m.modelsUnderRay(vector(25, 5, 200), d).count;"
                             "e.vertexList[2] = [#vertex: [30, 0]];e.vertexList[3] = [#vertex: [30, 10]];"
                             "put [e.vertexList.count, e.vertexList[3], v[2]];"
                             "put m.modelsUnderRay(vector(25, 5, 200), d).count;"
                             "e.displayFace[1] = #back;put e.displayFace;e.vertexList[5] = [#vertex: [1, 1]]"),
       "[[#vertex: [10, 0]], [10, 0], #tunnel] | 0 | [4, [#vertex: [30, 10]], [#vertex: [10, 0]]] | 1 | "
       "[#back, #tunnel] | error 60"},
      {withExtruder(square + "j = new(#script);j.scriptType = #movie;j.scriptSyntax = #javascript;"
                             "j.scriptText = \"function go(e) { return e.vertexList[2] = propList(symbol('vertex'), "
                             "list(30, 0)), list(e.vertexList[2], e.vertexList.getAt(1), e.displayFace[2]) }\";"
                             "put go(e);put e.vertexList.count"),
       "[[#vertex: [30, 0]], [#vertex: [0, 0]], #back] | 4"},
      // A chain on through the item sets it as the item set whole does, and the solid follows; one through an item
      // past the list is refused as its read is (before, "Property not found: #vertexList").
      {withExtruder(square + "e.vertexList[2].vertex = [30, 0];e.vertexList[3].vertex = [30, 10];"
                             "put [e.vertexList[3].vertex, m.modelsUnderRay(vector(25, 5, 200), d).count];"
                             "e.vertexList[9].vertex = [1, 1]"),
       "[[30, 10], 1] | error 60"},
      // And one number of the item's vertex, the other kept. Before, the number took the vertex's place in the item.
      {withExtruder(square +
                    "e.vertexList[2].vertex[1] = 30;e.vertexList[3].vertex[1] = 30;"
                    "put [e.vertexList[3], e.vertexList[3].vertex[2], m.modelsUnderRay(vector(25, 5, 200), d).count];"
                    "e.vertexList[2].zork[1] = 1"),
       "[[#vertex: [30, 10]], 10, 1] | error 121"},
  });
}

// A bevelled square widens all round: each corner of the ring that the side walls stand on lies 5 out along both
// edges, where the two walls that meet there both end; before, every wall's far end stayed on the outline, so the
// chamfer left a gap at each corner. Printed are the ring's points at the front, two for each wall in turn.
TEST(ExtruderResource, ABevelWidensTheOutlineAtEveryCorner) {
  expectAuthored({
      {withExtruder(
           "e.vertexList = [[#vertex: [0, 0]], [#vertex: [10, 0]], [#vertex: [10, 10]], [#vertex: [0, 10]]];"
           "e.bevelType = #miter;e.displayFace = [#tunnel];x = m.newModel(\"sq\", e);x.addModifier(#meshDeform);"
           "w = x.meshDeform.mesh[1];put [w.vertexList.count, w.face.count];s = []\n"
           "repeat with i = 0 to 7\nv = w.vertexList[17 + 2 * i];s.add(point(integer(v.x), integer(v.y)))\nend "
           "repeat\nput s"),
       "[48, 24] | [point(-5, -5), point(15, -5), point(15, -5), point(15, 15), point(15, 15), point(-5, 15), "
       "point(-5, 15), point(-5, -5)]"},
  });
}

// A text member's outlines, extruded into a 3D member's world, make an extruder resource with the text's extrusion
// settings, whose model rays meet where the letter is and nowhere far from it; the 3D display mode shows them.
TEST(ExtruderResource, TextMembersExtrudeTheirOutlines) {
  expectAuthored({
      {"m = new(#quellarin3d);t = new(#text);t.text = \"H\";t.fontSize = 100;t.tunnelDepth = 20;"
       "r = t.extrude3D(m);put [r, r.type, r.tunnelDepth, r.displayFace];put r.vertexList.count > 4;"
       "x = m.newModel(\"h\", r);d = vector(0, 0, -1);hits = 0\n"
       "repeat with i = 0 to 30\nrepeat with j = 0 to 30\n"
       "if m.modelsUnderRay(vector(i * 4, -j * 4, 500), d).count > 0 then hits = hits + 1\n"
       "end repeat\nend repeat\nput hits > 0;put m.modelsUnderRay(vector(500, 500, 500), d)",
       "[extruder(\"Extrusion1\"), #extruder, 20.0000, [#front, #back, #tunnel]] | 1 | 1 | []"},
      // Each extrusion is a resource of its own.
      {"m = new(#quellarin3d);t = new(#text);t.text = \"o\";put [t.extrude3D(m), t.extrude3D(m)]",
       "[extruder(\"Extrusion1\"), extruder(\"Extrusion2\")]"},
      // Every letter of a long line is outlined, not only those near its start: forty letters give twenty times
      // the outlines of two.
      {"m = new(#quellarin3d);t = new(#text);t.text = \"oo\";two = t.extrude3D(m).vertexList.count + 1\n"
       "s = \"\"\nrepeat with i = 1 to 40\ns = s & \"o\"\nend repeat\nt.text = s\n"
       "put [two > 2, t.extrude3D(m).vertexList.count + 1 = 20 * two]",
       "[1, 1]"},
      {"t = new(#text);t.text = \"o\";t.extrude3D(5)", "error 16"},
      // In the 3D display mode the model "Text" shows the extrusion, drawn again in place when the mode is set again.
      {"t = new(#text);t.text = \"H\";t.displayMode = #mode3D;put [t.model(\"Text\"), t.model(\"Text\").resource];"
       "n = t.modelResourceCount();t.displayMode = #mode3D;put t.modelResourceCount() - n",
       "[model(\"Text\"), extruder(\"Extrusion1\")] | 0"},
  });
}

// Extruded words keep their geometry: letters with holes, holes within holes and outlines that overlap fill by
// the non-zero rule, and each word's vertex and face counts and bounds stay what they were in the face measured.
TEST(ExtruderResource, ExtrudedWordsFillTheirLettersAndKeepTheirShape) {
  expectAuthored({
      {"w = new(#quellarin3d)\n"
       "repeat with s in [\"Ruvi\", \"B8@%\", \"gO&Q\"]\n"
       "t = new(#text);t.text = s;t.font = \"DejaVu Serif\";t.fontSize = 36\n"
       "m = w.newModel(s, t.extrude3D(w));m.addModifier(#meshDeform)\n"
       "vs = 0;fs = 0;lo = vector(1e9, 1e9, 1e9);hi = -lo\n"
       "repeat with i = 1 to m.meshDeform.mesh.count\n"
       "k = m.meshDeform.mesh[i];fs = fs + k.face.count\n"
       "repeat with v in k.vertexList\n"
       "vs = vs + 1;lo = vector(min(lo.x, v.x), min(lo.y, v.y), min(lo.z, v.z))\n"
       "hi = vector(max(hi.x, v.x), max(hi.y, v.y), max(hi.z, v.z))\n"
       "end repeat\nend repeat\nput [vs, fs, lo, hi]\nend repeat",
       "[1188, 776, vector(1.9844, -33.9297, -50.0000), vector(81.3164, -6.9297, 0.0000)] | "
       "[3978, 2656, vector(1.9844, -39.6797, -50.0000), vector(117.5781, -6.6953, 0.0000)] | "
       "[3030, 2020, vector(1.7969, -41.4141, -50.0000), vector(112.1172, -6.6953, 0.0000)]"},
  });
}

// Outlines that a script draws fill by the non-zero rule, each letter's closed paths counted with their direction:
// nested squares turning the same way fill the inner one, turning against it leave a hole, a path crossing itself
// fills both lobes, two paths over each other fill where they overlap when they turn alike, and a path drawn twice
// against itself leaves nothing. Rays straight down through chosen points tell filled (1) from empty (0).
TEST(ExtruderResource, DrawnOutlinesFillWhereTheyWindAboutAPoint) {
  using Loop = std::vector<std::pair<int, int>>;
  const auto square = [](int x0, int y0, int x1, int y1, bool counterclockwise) {
    return counterclockwise ? Loop{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}
                            : Loop{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  };
  struct Case {
    std::vector<Loop> loops;
    std::vector<std::pair<int, int>> probes;
    const char* filled;
  };
  const Case cases[] = {
      {{square(0, 0, 30, 30, true), square(10, 10, 20, 20, true)}, {{5, 5}, {15, 15}, {40, 15}}, "110"},
      {{square(0, 0, 30, 30, true), square(10, 10, 20, 20, false)}, {{5, 5}, {15, 15}, {40, 15}}, "100"},
      {{square(0, 0, 30, 30, true), square(5, 5, 25, 25, false), square(10, 10, 20, 20, true)},
       {{2, 2}, {7, 7}, {15, 15}},
       "101"},
      {{square(0, 0, 20, 20, true), square(10, 10, 30, 30, true)}, {{5, 5}, {15, 15}, {25, 25}, {25, 5}}, "1110"},
      {{square(0, 0, 20, 20, true), square(10, 10, 30, 30, false)}, {{5, 5}, {15, 15}, {25, 25}, {25, 5}}, "1010"},
      // A bow tie: its left lobe turns one way, its right lobe the other.
      {{{{0, 0}, {20, 20}, {20, 0}, {0, 20}}}, {{3, 10}, {17, 10}, {10, 17}, {10, 3}}, "1100"},
      {{square(0, 0, 10, 10, true), square(10, 0, 20, 10, true)}, {{5, 5}, {15, 5}, {25, 5}}, "110"},
      {{square(0, 0, 12, 12, true), square(0, 0, 12, 12, false), square(30, 0, 40, 10, true)}, {{6, 6}, {35, 5}}, "01"},
      {{square(0, 0, 12, 12, true), square(0, 0, 12, 12, true)}, {{6, 6}, {20, 6}}, "10"},
      // One path that doubles back over itself: twice about its lower left, not at all inside its inner loop.
      {{{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 10}, {15, 10}, {15, 5}, {5, 5}, {5, 15}, {0, 15}}},
       {{2, 2}, {10, 7}, {2, 12}, {10, 17}, {17, 12}},
       "10111"},
  };
  const auto point = [](std::pair<int, int> p) {
    return "[" + std::to_string(p.first) + ", " + std::to_string(p.second) + "]";
  };
  for (const Case& c : cases) {
    std::string statements = "e.startCompositePath();e.startCompositeElement();";
    for (const Loop& loop : c.loops) {
      statements += "e.startPath();e.moveTo(" + point(loop.front()) + ", 1);";
      for (size_t i = 1; i < loop.size(); ++i) statements += "e.lineTo(" + point(loop[i]) + ");";
      statements += "e.endPath();";
    }
    statements +=
        "e.endCompositeElement([0, 0]);e.endCompositePath();m.newModel(\"x\", e);d = vector(0, 0, -1);s = \"\"";
    for (const auto& [x, y] : c.probes) {
      statements +=
          ";put m.modelsUnderRay(vector(" + std::to_string(x) + ", " + std::to_string(y) + ", 500), d).count after s";
    }
    statements = withExtruder(statements + ";put s");
    EXPECT_EQ(authored(replacingAll(statements, ";", "\n")), '"' + std::string(c.filled) + '"') << statements;
  }
}

}  // namespace
}  // namespace ruvi
