// The rotation and matrix helpers shared by objects, lights and the texture projections.
// Points are row vectors: p' = p · M.
#pragma once

namespace vt {

constexpr double kDegreesToRadians = 0.017453292519943295;

// R(pitch, heading, bank), angles in degrees: a point times R is turned by bank about z, then
// pitch about x, then heading about y. Row i is the image of the i-th axis.
void RotationMatrix(double pitch, double heading, double bank, double r[3][3]);

// c = a · b for row-major a (rows × inner) and b (inner × columns); each element of c starts
// at 0 and accumulates over k in increasing order.
void MultiplyMatrices(const double* a, const double* b, double* c, int rows, int inner, int columns);

}  // namespace vt
