// A 3D member's cameras as scripts reach them: projection and clipping, the rectangle, what is cleared before
// drawing, fog, overlays and backdrops, picking under a point and conversion between world and sprite space.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

constexpr const char* kCamera = "m = new(#quellarin3d);c = m.camera(1);";

std::string withCamera(const std::string& statements) { return kCamera + statements; }

TEST(Camera, ProjectionAndClippingKeepTheirLimits) {
  expectAuthored({
      {withCamera("put [c.fieldOfView, c.projection, c.orthoHeight, c.hither, ilk(c), c.targetModel]"),
       "[34.5160, #perspective, 200.0000, 1.0000, #camera, VOID]"},
      // A reset makes the same default camera again.
      {withCamera("c.fieldOfView = 60;m.resetWorld();c = m.camera(1);put [c.fieldOfView, c.transform.position]"),
       "[34.5160, vector(0.0000, 0.0000, 250.0000)]"},
      // Hither stays below yon, both at 1 or more; the angle within 0 to 180; the height above 0.
      {withCamera("c.yon = 100;put c.yon;c.hither = c.yon + 1"), "100.0000 | error 61"},
      {withCamera("c.yon = 100;c.hither = 0.5"), "error 61"},
      {withCamera("c.hither = 10;c.yon = 5"), "error 61"},
      {withCamera("c.fieldOfView = 180;put c.projectionAngle;c.fieldOfView = 181"), "180.0000 | error 61"},
      {withCamera("c.orthoHeight = 0"), "error 61"},
      // Any symbol but #perspective chooses the orthographic projection.
      {withCamera("c.projection = #orthographic;put c.projection;c.projection = #perspective;put c.projection;"
                  "c.projection = #other;put c.projection;c.projection = 3"),
       "#orthographic | #perspective | #orthographic | error 11"},
      {withCamera("put c.nothing"), "error 55"},
      {withCamera("put c.hither[1]"), "error 108"},
  });
}

TEST(Camera, RectangleReadsBackAsSetAndRefusesReversedCorners) {
  expectAuthored({
      {withCamera("c.rect = rect(10, 20, 110, 70);put c.rect;put [c.rect.left, c.rect.bottom]"),
       "rect(10, 20, 110, 70) | [10, 70]"},
      {withCamera("c.rect = rect(10, 20, 110, 70);c.rect = rect(10, 10, 5, 20);put c.rect"), "error 61"},
      {withCamera("c.rect = rect(10, 20, 110, 70);c.rect.right = 200;put c.rect;c.rect.left = 300;put c.rect"),
       "rect(10, 20, 200, 70) | error 61"},
      {withCamera("c.rect = 5"), "error 14"},
      // A rectangle without area is refused and the old one stays.
      {withCamera("c.rect = rect(10, 20, 110, 70);c.rect = rect(30, 30, 30, 90);put c.rect"), "error 61"},
      {withCamera("c.rect = rect(10, 20, 110, 70);c.rect = rect(30, 30, 30, 90)"), "error 61"},
      // Methods run on the rectangle as on any rect; one that changes it in place changes the camera's.
      {withCamera("c.rect = rect(0, 0, 200, 100);put c.rect.offset(10, 5), c.rect.getAt(4);c.rect.setAt(3, 150);"
                  "put c.rect"),
       "rect(10, 5, 210, 105) 100 | rect(0, 0, 150, 100)"},
      {withCamera("c.rect = rect(0, 0, 200, 100);c.rect.setAt(3, -5);put c.rect"), "error 61"},
      // A side beyond the integer's range reads as its limit, as a number made an integer does, whether the
      // rounding of the stored size or the script's own number put it there.
      {withCamera("c.rect = rect(0, 0, 2147483600, 100);put c.rect;put c.rect.getAt(3)"),
       "rect(0, 0, 2147483647, 100) | 2147483647"},
      {withCamera("c.rect = rect(-2147483647, -10, 2147483647, 10);put c.rect"),
       "rect(-2147483648, -10, 2147483647, 10)"},
      {withCamera("c.rect = rect(0, 0, 100, 1024);c.rect.right = 5000000000;c.rect.top = -3000000000;put c.rect;"
                  "put [c.rect.right, c.rect.top]"),
       "rect(0, -2147483648, 2147483647, 1024) | [5000000000, -3000000000]"},
  });
}

TEST(Camera, BuffersAndFogThroughTheirReferences) {
  expectAuthored({
      {withCamera("put [c.colorBuffer.clearAtRender, c.depthBuffer.clearAtRender, c.depthBuffer.clearValue]"),
       "[1, 1, 1.0000]"},
      {withCamera("c.depthBuffer.clearAtRender = 256;put c.depthBuffer.clearAtRender;"
                  "c.depthBuffer.clearAtRender = 1;put c.depthBuffer.clearAtRender"),
       "0 | 1"},
      {withCamera("c.colorBuffer.clearValue = rgb(10, 20, 30);c.colorBuffer.clearValue.red = 255;"
                  "put c.colorBuffer.clearValue"),
       "rgb(255, 20, 30)"},
      // Depths outside 0 to 1 are not kept, and the setting still succeeds.
      {withCamera("c.depthBuffer.clearValue = 0.5;c.depthBuffer.clearValue = 2;put c.depthBuffer.clearValue"),
       "0.5000"},
      {withCamera("c.fog.decayMode = #linear;put c.fog.decayMode;c.fog.decayMode = #exponential2;"
                  "put c.fog.decayMode;c.fog.decayMode = #foo"),
       "#linear | #exponential2 | error 55"},
      {withCamera("c.fog.enabled = 1;c.fog.near = 5;c.fog.far = 50;c.fog.color = rgb(0, 128, 255);"
                  "c.fog.color.green = 300;put [c.fog.enabled, c.fog.near, c.fog.far, c.fog.color]"),
       "[1, 5.0000, 50.0000, rgb(0, 255, 255)]"},
      {withCamera("put c.colorBuffer"), "error 108"},
      {withCamera("put c.fog"), "error 55"},
      {withCamera("put c.depthBuffer"), "error 55"},
      {withCamera("put c.colorBuffer.nothing"), "error 55"},
      // A step of a chain that fails reaches the script as a property that is not there.
      {withCamera("put c.fog.nothing"), "error 55"},
  });
}

TEST(Camera, OverlaysAndBackdropsAreEditedByPlace) {
  const std::string texture = "t = m.newTexture(\"wood\");";
  expectAuthored({
      {withCamera("put [c.overlay.count, c.backdrop.count, c.count(#overlay)]"), "[0, 0, 0]"},
      // An entry past a layer's end is an index out of range, read or written.
      {withCamera("put c.overlay[1].scale"), "error 60"},
      {withCamera(texture + "c.addOverlay(t, point(0, 0), 0);put c.overlay[2].source"), "error 60"},
      {withCamera(texture + "c.addBackdrop(t, point(0, 0), 0);put c.backdrop[0].loc"), "error 60"},
      {withCamera("c.backdrop[1].blend = 50"), "error 60"},
      // Read whole, a layer is the list of its entries, counted as the layer counts them.
      {withCamera(texture + "c.addBackdrop(t, point(5, 6), 0);c.addBackdrop(t, point(7, 8), 0);"
                            "put count(c.overlay), count(c.backdrop), c.backdrop;put c.overlay[1]"),
       "0 2 [backdrop[1], backdrop[2]] | error 60"},
      {withCamera(texture + "c.addOverlay(t, point(5, 6), 0);c.addOverlay(t, point(7, 8), 90);"
                            "put [c.overlay.count, c.overlay[2].loc, c.overlay[2].rotation, c.overlay[1].source];"
                            "c.removeOverlay(1);put [c.overlay.count, c.overlay[1].loc]"),
       "[2, point(7, 8), 90.0000, texture(\"wood\")] | [1, point(7, 8)]"},
      {withCamera(texture + "c.addBackdrop(t, point(0, 0), 0);c.insertBackdrop(1, t, point(3, 4), 0);"
                            "c.backdrop[2].scale = 2;c.backdrop[1].regpoint = point(1, 2);c.backdrop[1].blend = 50;"
                            "put [c.backdrop.count, c.backdrop[1].loc, c.backdrop[2].scale, c.backdrop[1].regpoint, "
                            "c.backdrop[1].blend]"),
       "[2, point(3, 4), 2.0000, point(1, 2), 50.0000]"},
      {withCamera(texture + "c.insertBackdrop(1, t, point(0, 0))"), "error 113"},
      // An entry inserted past the end goes after the last, as one inserted at 0 into an empty layer does; 0 before
      // the first, or a negative place, is refused and the layer stays as it was.
      {withCamera(texture + "c.insertOverlay(0, t, point(1, 1), 0);c.insertOverlay(5, t, point(2, 2), 0);"
                            "c.insertOverlay(3, t, point(3, 3), 0);c.insertOverlay(1, t, point(4, 4), 0);"
                            "put [c.overlay[1].loc, c.overlay[2].loc, c.overlay[3].loc, c.overlay[4].loc]"),
       "[point(4, 4), point(1, 1), point(2, 2), point(3, 3)]"},
      {withCamera(texture + "c.addBackdrop(t, point(0, 0), 0);c.insertBackdrop(0, t, point(1, 1), 0)"), "error 60"},
      {withCamera(texture + "c.insertBackdrop(-1, t, point(1, 1), 0)"), "error 60"},
      {withCamera(texture + "c.addOverlay(5, point(0, 0), 0)"), "error 19"},
      {withCamera(texture + "c.addOverlay(t, point(0, 0), 0);c.overlay[1].source = 3"), "error 19"},
      {withCamera(texture + "c.addOverlay(t, point(0, 0), 0);put c.overlay[1].nothing"), "error 55"},
      {withCamera("c.removeOverlay(1)"), "error 60"},
      {withCamera("c.removeBackdrop()"), "error 21"},
      // A removed entry's shader goes with it, unless a script gave it to a model too: then it stays the model's.
      {withCamera(texture + "c.addOverlay(t, point(0, 0), 0);c.addOverlay(t, point(9, 9), 0);"
                            "b = m.newModel(\"b\", m.newModelResource(\"r\", #box));b.shader = m.shader(2);"
                            "c.removeOverlay(1);c.removeOverlay(1);m.newShader(\"x\", #standard);"
                            "put [b.shader, m.shaderCount(), m.shader(3)]"),
       "[shader(\"OverlayShader-copy1\"), 3, shader(\"x\")]"},
      // A shader a script made in the place of the entry's deleted one, of its name, is the script's.
      {withCamera(texture + "c.addOverlay(t, point(0, 0), 0);m.deleteShader(2);s = m.newShader(\"OverlayShader-copy1\","
                            "#standard);c.removeOverlay(1);put [m.shaderCount(), s]"),
       "[2, shader(\"OverlayShader-copy1\")]"},
      // A deleted camera's entries go with it, each as its removal takes it.
      {withCamera(texture + "c = m.newCamera(\"c\");c.addOverlay(t, point(0, 0), 0);c.addBackdrop(t, point(0, 0), 0);"
                            "c.addBackdrop(t, point(0, 0), 0);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));"
                            "b.shader = m.shader(3);put m.shaderCount();m.deleteCamera(\"c\");"
                            "put [m.shaderCount(), m.shader(2), b.shader, m.model(\"Backdrop-copy3\")]"),
       "4 | [2, shader(\"BackdropShader-copy2\"), shader(\"BackdropShader-copy2\"), VOID]"},
  });
}

TEST(Camera, RootNodeAndNextCamera) {
  expectAuthored({
      {withCamera("put [c.rootNode, c.nextCamera]"), "[group(\"World\"), 0]"},
      {withCamera("g = m.newGroup(\"g\");c.rootNode = g;put c.rootNode;c.rootNode = 0;put c.rootNode"),
       "group(\"g\") | 0"},
      {withCamera("c.rootNode = 5"), "error 19"},
      // A node that is no camera cannot follow in the chain, and the chain stays as it was.
      {withCamera("d = m.newCamera(\"d\");c.nextCamera = d;put c.nextCamera;c.nextCamera = m.group(1);"
                  "put c.nextCamera;c.nextCamera = VOID;put c.nextCamera"),
       "camera(\"d\") | error 19"},
      // A camera cannot follow itself. A chain that would lead back is taken, and the link that closed the loop is
      // cut: c, d, e and then e to c leave e, c, d, with d at the end.
      {withCamera("c.nextCamera = c"), "error 121"},
      {withCamera("d = m.newCamera(\"d\");e = m.newCamera(\"e\");c.nextCamera = d;d.nextCamera = e;"
                  "e.nextCamera = c;put [c.nextCamera, d.nextCamera, e.nextCamera]"),
       "[camera(\"d\"), 0, camera(\"DefaultView\")]"},
      {withCamera("d = m.newCamera(\"d\");c.nextCamera = d;d.nextCamera = c;put [c.nextCamera, d.nextCamera]"),
       "[0, camera(\"DefaultView\")]"},
      // The world goes with its cameras, here the one that another follows first, and none is left naming it.
      {withCamera("e = m.newCamera(\"e\");d = m.newCamera(\"d\");d.nextCamera = e;m.erase();put [d, e]"),
       "[VOID, VOID]"},
  });
}

TEST(Camera, PicksAndConvertsPoints) {
  expectAuthored({
      {withCamera("put c.modelUnderLoc(point(-10, -10));put c.modelsUnderLoc(point(-10, -10))"), "VOID | []"},
      {withCamera("put c.modelUnderLoc()"), "error 21"},
      {withCamera("put c.modelUnderLoc(5)"), "error 19"},
      {withCamera("put c.worldSpaceToSpriteSpace(vector(0, 0, 1000))"), "VOID"},
      {withCamera("put c.worldSpaceToSpriteSpace()"), "error 21"},
      {withCamera("put ilk(c.spriteSpaceToWorldSpace(point(10, 10)))"), "#vector"},
      {withCamera("put c.spriteSpaceToWorldSpace(3)"), "error 19"},
  });
}

// Pixels are taken at their centres: the ray through point(100, 50) passes half a pixel right of and below the
// axis. A box at the origin and a sphere behind it, both on the axis of the default camera at z = 250, which looks down
// -z with a vertical angle of 34.516 degrees into a rectangle 200 by 100: half a pixel off the axis, the box's face
// at z = 25 is hit 225 * tan(17.258 degrees) / 100 = 0.6990 units from it.
constexpr const char* kScene =
    "m = new(#quellarin3d);c = m.camera(1);c.rect = rect(0, 0, 200, 100);p = point(100, 50);"
    "b = m.newModel(\"b\", m.newModelResource(\"r\", #box));"
    "d = m.newModel(\"d\", m.newModelResource(\"s\", #sphere));d.transform.position = vector(0, 0, -100);";

std::string inScene(const std::string& statements) { return kScene + statements; }

TEST(Camera, PicksModelsUnderAPointNearestFirst) {
  expectAuthored({
      {inScene("put c.modelUnderLoc(p);put c.modelsUnderLoc(p);put c.modelsUnderLoc(p, 1);"
               "put c.modelsUnderLoc(p, 5, #simple);put c.modelsUnderLoc(p, [#maxNumberOfModels: 1])"),
       "model(\"b\") | [model(\"b\"), model(\"d\")] | [model(\"b\")] | [model(\"b\"), model(\"d\")] | "
       "[model(\"b\")]"},
      {inScene("put c.modelsUnderLoc(p, [#modelList: [d]]);put c.modelsUnderLoc(p, 1, #simple, [d, 5])"),
       "[model(\"d\")] | [model(\"d\")]"},
      {inScene("h = c.modelsUnderLoc(p, [#levelOfDetail: #detailed]);put h.count;"
               "put [h[1].model, h[1].distance, h[1].isectPosition, h[2].model]"),
       "2 | [model(\"b\"), 225.0022, vector(0.6990, -0.6990, 25.0000), model(\"d\")]"},
      {inScene("put c.modelsUnderLoc(p, [:])"), "error 7"},
      {inScene("put c.modelsUnderLoc(p, #foo)"), "error 121"},
      {inScene("put c.modelsUnderLoc(p, 1, #foo)"), "error 121"},
      {inScene("put c.modelsUnderLoc()"), "error 25"},
  });
}

TEST(Camera, ConvertsBetweenWorldAndSpriteSpace) {
  expectAuthored({
      // The origin lies on the camera's axis, at the middle of its rectangle; a point behind the camera has none.
      {inScene("put c.worldSpaceToSpriteSpace(vector(0, 0, 0));put c.worldSpaceToSpriteSpace(vector(0, 0, 300))"),
       "point(100, 50) | VOID"},
      // A pixel is taken at its centre, on the projection plane 50 / tan(17.258 degrees) = 160.947 in front of the
      // camera.
      {inScene("put c.spriteSpaceToWorldSpace(p)"), "vector(0.5000, -0.5000, 89.0530)"},
  });
}

TEST(Camera, DeadCameraAnswersThatItIsGone) {
  expectAuthored({
      {"m = new(#quellarin3d);c = m.newCamera(\"c\");m.deleteCamera(\"c\");put [voidP(c), c = VOID];put c;"
       "put c.hither",
       "[1, 1] | VOID | error 116"},
      {"m = new(#quellarin3d);c = m.newCamera(\"c\");put c;put string(c)", "camera(\"c\") | \"camera(\"c\")\""},
      // A transform taken from the camera before stays, as a free transform of its own.
      {"m = new(#quellarin3d);c = m.newCamera(\"c\");t = c.transform;t.position = vector(1, 2, 3);"
       "m.deleteCamera(\"c\");put t.position",
       "vector(0.0000, 0.0000, 0.0000)"},
      {"m = new(#quellarin3d);c = m.newCamera(\"c\");m.deleteCamera(\"c\");put c.overlay.count", "error 116"},
  });
}

TEST(Camera, SharesTheNodePropertiesAndListsItsOwn) {
  expectAuthored({
      {withCamera("put [c.name, c.transform.position, c.parent]"),
       "[\"DefaultView\", vector(0.0000, 0.0000, 250.0000), group(\"World\")]"},
      {withCamera("l = c.ppEffectList;put l;put c.ppEffectList = l"), "[] | 1"},
      {withCamera("c.ppEffectList = []"), "error 55"},
      {withCamera("put c.dbgPropList()"),
       "[#name, #transform, #parent, #userData, #child, #worldPosition, #pointAtOrientation, #boundingSphere, "
       "#blurmotion, #rootNode, #nextCamera, #rect, [#clearAtRender, #clearValue], [#clearAtRender, #clearValue], "
       "#hither, #yon, #projectionAngle, #fieldOfView, #targetModel, #projection, #orthoHeight, "
       "[#enabled, #color, #decayMode, #near, #far], [#overlay, #count], [#backdrop, #count], #ppEffectList]"},
  });
}

}  // namespace
}  // namespace ruvi
