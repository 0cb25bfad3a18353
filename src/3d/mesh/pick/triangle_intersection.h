// The two triangle tests behind picking and collision, in world space.
#pragma once

#include "3d/base/vector.h"

namespace ruvi {

struct QLXRayHitParameters {
  float u = 0, v = 0;  // weights of the second and third vertex
  float t = 0;         // ray parameter: origin + t * direction
};

// One-sided: only a triangle whose normal (v1 - v0) x (v2 - v0) faces against the direction is hit, and only ahead
// of the origin. Triangles of (almost) no area are missed.
bool IntersectRayTriangle(const QLXVector3& origin, const QLXVector3& direction, const QLXVector3& v0,
                          const QLXVector3& v1, const QLXVector3& v2, QLXRayHitParameters& hit);

// Whether two triangles meet. Triangles in one plane meet when they overlap in it, touching included.
bool IntersectTriangles(const QLXVector3 (&a)[3], const QLXVector3 (&b)[3]);

}  // namespace ruvi
