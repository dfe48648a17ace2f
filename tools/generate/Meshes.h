// Mesh builders for the show's objects: closed shapes wound so that the player's flat routines
// see their outside (the cross product of the first two edges points outwards).
#pragma once

#include <functional>

#include "tools/generate/GenCommon.h"
#include "tools/generate/Lightwave.h"

namespace vt::gen {

Mesh UvSphere(double radius, int segments, int rings);
Mesh Torus(double major, double minor, int segments, int sides);
Mesh Icosphere(double radius, int subdivisions);
Mesh Box(Vec3 size, int divisions);
// A height field over x, z (y up), seen from above.
Mesh HeightField(double sizeX, double sizeZ, int cellsX, int cellsZ,
                 const std::function<double(double, double)>& height);
// A flat disc in the x-y plane facing -z (towards a camera looking along +z), rippled in z.
Mesh RippleDisc(double radius, int rings, int segments, double amplitude, double waves);
// A star: an octahedron with every face raised into a spike.
Mesh Star(double radius, double spike);
// Edges only: rings of a tube along z, joined lengthwise.
Mesh WireTube(double radius, double length, int segments, int rings);

// Move every point: p -> f(p).
void Displace(Mesh& mesh, const std::function<Vec3(const Vec3&)>& f);
// Turn every triangle so that its normal points away from ref(centroid).
void OrientOutward(Mesh& mesh, const std::function<Vec3(const Vec3&)>& ref);
// Adds the edges of every triangle once (for wire objects that should draw their outline).
int TriangleCount(const Mesh& mesh);

}  // namespace vt::gen
