// The transform value of 3D scripts: its elements and string form, its properties, its algebra against values
// worked out apart (rotations in single precision, where the cosine of 90 degrees is a tiny negative number that
// prints as -0.0000), and the errors of each method.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

TEST(TransformValue, ElementsStringFormAndIlk) {
  expectAuthored({
      {"t = transform();put t",
       "transform(1.00000,0.00000,0.00000,0.00000, 0.00000,1.00000,0.00000,0.00000, "
       "0.00000,0.00000,1.00000,0.00000, 0.00000,0.00000,0.00000,1.00000)"},
      {"t = transform();t.position = vector(1, 2, 3);put [t.getAt(13), t.getAt(14), t.getAt(15), t.getAt(16)]",
       "[1.0000, 2.0000, 3.0000, 1.0000]"},
      {"t = transform();put t.getAt(0)", "error 61"},
      {"t = transform();put t.getAt(17)", "error 61"},
      {"t = transform();put t.getAt()", "error 21"},
      {"t = transform();t.setAt(2, 5);put t.getAt(2)", "5.0000"},
      {"t = transform();put t.ilk(#transform);put t.ilk(#vector);put t.ilk();put ilk(t)",
       "1 | 0 | #transform | #transform"},
      {"t = transform();put t.square()", "VOID"},
      {"t = transform();put t.reset()", "error 5"},
      {"t = transform();u = t.duplicate();u.translate(1, 0, 0);put [t.position.x, u.position.x]", "[0.0000, 1.0000]"},
  });
}

TEST(TransformValue, PropertiesAndTheirComponents) {
  expectAuthored({
      {"t = transform();t.rotate(0, 0, 90);put t * vector(1, 0, 0);put t.rotation;put t.axisAngle",
       "vector(-0.0000, 1.0000, 0.0000) | vector(0.0000, -0.0000, 90.0000) | [vector(0.0000, 0.0000, -1.0000), "
       "-90.0000]"},
      {"t = transform();t.position = vector(1, 2, 3);t.position.x = 3;put t.position",
       "vector(3.0000, 2.0000, 3.0000)"},
      {"t = transform();t.position[2] = 7;put [t.position[2], t.position.y]", "[7.0000, 7.0000]"},
      {"t = transform();put t.position[4]", "error 60"},
      {"t = transform();t.xaxis = vector(1, 0, 0)", "error 108"},
      {"t = transform();t.determinant = 1", "error 108"},
      {"t = transform();put t.nothing", "error 55"},
      {"t = transform();t.rotation.z = 90;put t.rotation", "vector(0.0000, -0.0000, 90.0000)"},
      // At y = -90 and +90 degrees only x + z or x - z is known: x takes it and the rotation stays the same one.
      {"t = transform();t.rotation = vector(30, -90, 20);put t * vector(1, 2, 3);put t.rotation",
       "vector(-3.4605, -1.0126, 1.0000) | vector(50.0000, -90.0000, 0.0000)"},
      {"t = transform();t.rotation = vector(30, 90, 20);put t * vector(1, 2, 3);put t.rotation",
       "vector(3.3017, 1.4487, -1.0000) | vector(10.0000, 90.0000, 0.0000)"},
      {"t = transform();t.scale = vector(2, 3, 4);put [t.scale, t.determinant, t.xaxis]",
       "[vector(2.0000, 3.0000, 4.0000), 24.0000, vector(1.0000, 0.0000, 0.0000)]"},
      {"t = transform();t.axisAngle = [vector(0, 1, 0), 90];put t.rotation", "vector(-0.0000, 90.0000, 0.0000)"},
      {"t = transform();t.axisAngle = 5", "error 19"},
      {"t = transform();t.axisAngle[3] = 5", "error 60"},
      {"t = transform();put t.axisAngle[3].x", "error 60"},
      {"t = transform();t.position = 5", "error 119"},
  });
}

// Vector methods on a part of a transform read the part, and what changes the vector in place changes the
// transform, of a node or free; an axis only reads.
TEST(TransformValue, VectorMethodsOnItsParts) {
  const std::string group = "m = new(#quellarin3d);g = m.newGroup(\"g\");g.translate(3, 4, 0);";
  expectAuthored({
      {group + "g.transform.position.normalize();put g.transform.position;put g.worldPosition",
       "vector(0.6000, 0.8000, 0.0000) | vector(0.6000, 0.8000, 0.0000)"},
      {group + "put g.transform.position.dot(vector(1, 0, 0)), g.transform.position.getNormalized()",
       "3.0000 vector(0.6000, 0.8000, 0.0000)"},
      {group + "g.transform.xAxis.normalize();put g.transform.xAxis.cross(vector(0, 1, 0))",
       "vector(0.0000, 0.0000, 1.0000)"},
      {"t = transform();t.translate(0, 0, 2);t.position.normalize();put t.position, transform().position.x",
       "vector(0.0000, 0.0000, 1.0000) 0.0000"},
      {group + "t = g.transform;m.deleteGroup(\"g\");put t.position.x, t.position.length", "0.0000 0.0000"},
      {group + "g.transform.position.nothing()", "error 5"},
  });
}

// Expected values: Rz(60) Ry(45) Rx(30) and its products with a translation by (1, 2, 3), in single precision.
TEST(TransformValue, RotationsTranslationsAndScales) {
  expectAuthored({
      {"t = transform();t.rotate(30, 45, 60);e = [0.35355, 0.61237, -0.70711, -0.57322, 0.7392, 0.35355, 0.7392, "
       "0.28033, 0.61237];ok = 1;repeat with i = 1 to 9\nif abs(t.getAt(i + (i - 1) / 3) - e[i]) > 0.0001 then ok = 0\n"
       "end repeat;put ok",
       "1"},
      {"t = transform();t.position = vector(1, 2, 3);t.rotate(30, 45, 60);p = t.position;"
       "put [abs(p.x - 1.4247) < 0.0001, abs(p.y - 2.93176) < 0.0001, abs(p.z - 1.83712) < 0.0001]",
       "[1, 1, 1]"},
      // prerotate turns about the transform's own origin: the position stays.
      {"t = transform();t.position = vector(1, 2, 3);t.prerotate(30, 45, 60);put t.position;"
       "put abs(t.getAt(1) - 0.35355) < 0.0001",
       "vector(1.0000, 2.0000, 3.0000) | 1"},
      {"t = transform();t.position = vector(1, 2, 3);t.rotate(30, 45, 60);t.invert();p = t.position;"
       "put [abs(p.x + 1) < 0.0001, abs(p.y + 2) < 0.0001, abs(p.z + 3) < 0.0001]",
       "[1, 1, 1]"},
      {"t = transform();t.rotate(0, 0, 90);t.pretranslate(1, 0, 0);put t.position", "vector(-0.0000, 1.0000, 0.0000)"},
      {"t = transform();t.rotate(0, 0, 90);t.translate(vector(1, 0, 0));put t.position",
       "vector(1.0000, 0.0000, 0.0000)"},
      {"t = transform();t.rotate(vector(0, 0, 0), vector(0, 0, 1), 90);put t * vector(1, 0, 0)",
       "vector(-0.0000, 1.0000, 0.0000)"},
      // A turn about an axis of no length turns nothing, where it scaled by the angle's cosine.
      {"t = transform();t.rotate(0, 0, 30);t.rotate(vector(0, 0, 0), vector(0, 0, 0), 30);"
       "put [t.scale, t.rotation.z];t.preRotate(vector(1, 0, 0), vector(0, 0, 0), 90);put t.position;"
       "t.axisAngle = [vector(0, 0, 0), 60];put t.scale, t.rotation",
       "[vector(1.0000, 1.0000, 1.0000), 30.0000] | vector(0.0000, 0.0000, 0.0000) | "
       "vector(1.0000, 1.0000, 1.0000) vector(0.0000, -0.0000, 0.0000)"},
      {"t = transform();t.position = vector(1, 0, 0);t.scale(2, 2, 2);put [t.position, t.getAt(1)]",
       "[vector(2.0000, 0.0000, 0.0000), 2.0000]"},
      {"t = transform();t.position = vector(1, 0, 0);t.prescale(2, 2, 2);put [t.position, t.getAt(1)]",
       "[vector(1.0000, 0.0000, 0.0000), 2.0000]"},
      {"t = transform();t.scale(0.00001, 1, 1)", "error 61"},
      {"t = transform();t.scale(0.5, 0.5, 0.5);put t.scale", "vector(0.5000, 0.5000, 0.5000)"},
      {"t = transform();t.translate(1, 2)", "error 25"},
      {"t = transform();t.scale = vector(0, 1, 1)", "error 61"},
  });
}

TEST(TransformValue, ProductsInterpolationAndEquality) {
  expectAuthored({
      // t1 * t2 applies t2 first; t1.multiply(t2) makes t1 the old t2 * t1.
      {"a = transform();a.rotate(0, 0, 90);b = transform();b.translate(1, 0, 0);put (a * b) * vector(0, 0, 0);"
       "put a * (b * vector(0, 0, 0));a.multiply(b);put a * vector(0, 0, 0)",
       "vector(-0.0000, 1.0000, 0.0000) | vector(-0.0000, 1.0000, 0.0000) | vector(1.0000, 0.0000, 0.0000)"},
      {"a = transform();a.rotate(0, 0, 90);b = transform();b.translate(1, 0, 0);a.preMultiply(b);"
       "put a * vector(0, 0, 0)",
       "vector(-0.0000, 1.0000, 0.0000)"},
      {"a = transform();put a * 5", "error 121"},
      {"a = transform();b = transform();b.translate(2, 4, 6);c = a.interpolate(b, 50);put [c.position, a.position]",
       "[vector(1.0000, 2.0000, 3.0000), vector(0.0000, 0.0000, 0.0000)]"},
      {"a = transform();b = transform();b.rotate(0, 0, 90);a.interpolateTo(b, 50);put a.rotation",
       "vector(0.0000, -0.0000, 45.0000)"},
      // Scale comes off before the turn is taken, and the result is unscaled.
      {"a = transform();a.scale = vector(3, 3, 3);b = a.duplicate();b.rotate(0, 0, 90);"
       "put a.interpolate(b, 100).rotation, a.interpolate(b, 50).rotation, a.interpolate(b, 50).scale",
       "vector(0.0000, -0.0000, 90.0000) vector(0.0000, -0.0000, 45.0000) vector(1.0000, 1.0000, 1.0000)"},
      {"a = transform();put a.interpolate(transform(), 150)", "error 61"},
      {"a = transform();put a.interpolate(5, 50)", "error 121"},
      {"a = transform();b = transform();b.translate(0.00001, 0, 0);c = transform();c.translate(1, 0, 0);"
       "put [a = b, a = c, a = 5]",
       "[1, 0, 0]"},
      {"a = transform();a.translate(1, 2, 3);a.rotate(10, 20, 30);b = a.inverse();c = a * b;put c = transform()", "1"},
  });
}

}  // namespace
}  // namespace ruvi
