// Mesh builders.
#include "tools/generate/Meshes.h"

#include <map>

namespace vt::gen {
namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Normalise(const Vec3& a) {
  double l = std::sqrt(Dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

}  // namespace

void OrientOutward(Mesh& m, const std::function<Vec3(const Vec3&)>& ref) {
  for (auto& p : m.polys) {
    // A negative third index marks a two-point edge, as WireTube makes, which has no side to turn.
    if (p[2] < 0) continue;
    const Vec3 &a = m.points[size_t(p[0])], &b = m.points[size_t(p[1])], &c = m.points[size_t(p[2])];
    Vec3 centroid{(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
    Vec3 n = Cross(Sub(b, a), Sub(c, a));
    // A negative product means the normal points towards the reference. Exchanging the last two
    // corners reverses it; a triangle without area gives 0 and stays as it is.
    if (Dot(n, Sub(centroid, ref(centroid))) < 0) std::swap(p[1], p[2]);
  }
}

void Displace(Mesh& m, const std::function<Vec3(const Vec3&)>& f) {
  // Indices and winding stay as they were, so a mapping that mirrors the shape leaves its
  // triangles facing inwards until OrientOutward runs again.
  for (auto& p : m.points) p = f(p);
}

int TriangleCount(const Mesh& m) {
  int n = 0;
  for (const auto& p : m.polys) n += p[2] >= 0;
  return n;
}

Mesh UvSphere(double r, int seg, int rings) {
  Mesh m;
  m.points.push_back({0, r, 0});
  for (int i = 1; i < rings; ++i) {
    double lat = kPi * i / rings;
    for (int j = 0; j < seg; ++j) {
      double lon = 2 * kPi * j / seg;
      m.points.push_back({r * std::sin(lat) * std::cos(lon), r * std::cos(lat), r * std::sin(lat) * std::sin(lon)});
    }
  }
  m.points.push_back({0, -r, 0});
  // Both poles are single points with rings - 1 circles between them: seg 8 and rings 4 give 1 + 3
  // * 8 + 1 = 26 points, so south is 25.
  int south = int(m.points.size()) - 1;
  // Rings count from 1 because index 0 is the north pole. The modulo joins the last segment to the
  // first without a second column of points: with seg 8, at(1, 8) is at(1, 0), which is 1.
  auto at = [&](int ring, int j) { return 1 + (ring - 1) * seg + (j % seg); };
  for (int j = 0; j < seg; ++j) m.polys.push_back({0, at(1, j), at(1, j + 1)});
  for (int i = 1; i < rings - 1; ++i)
    for (int j = 0; j < seg; ++j) {
      m.polys.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      m.polys.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  for (int j = 0; j < seg; ++j) m.polys.push_back({south, at(rings - 1, j + 1), at(rings - 1, j)});
  OrientOutward(m, [](const Vec3&) { return Vec3{0, 0, 0}; });
  return m;
}

Mesh Torus(double R, double r, int seg, int sides) {
  Mesh m;
  for (int i = 0; i < seg; ++i) {
    double u = 2 * kPi * i / seg;
    for (int j = 0; j < sides; ++j) {
      double v = 2 * kPi * j / sides;
      double d = R + r * std::cos(v);
      m.points.push_back({d * std::cos(u), r * std::sin(v), d * std::sin(u)});
    }
  }
  auto at = [&](int i, int j) { return (i % seg) * sides + (j % sides); };
  for (int i = 0; i < seg; ++i)
    for (int j = 0; j < sides; ++j) {
      m.polys.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      m.polys.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  // The reference is the point of the tube's centre circle nearest to the centroid. With R = 2, a
  // centroid at (1.5, 0, 0) gets (2, 0, 0), so the inner wall faces the hole; the origin as
  // reference would turn that wall round.
  OrientOutward(m, [R](const Vec3& c) {
    double l = std::sqrt(c[0] * c[0] + c[2] * c[2]);
    return Vec3{c[0] / l * R, 0, c[2] / l * R};
  });
  return m;
}

Mesh Icosphere(double r, int subdivisions) {
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  Mesh m;
  m.points = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
              {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  // The midpoints added below lie on the unit sphere, so the first twelve points must too; the
  // radius is applied once, after the last subdivision.
  for (auto& p : m.points) p = Normalise(p);
  m.polys = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
             {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
             {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (int s = 0; s < subdivisions; ++s) {
    // Keyed by edge with the smaller index first, so two triangles that walk an edge in opposite
    // directions still share one midpoint and the surface stays closed. It starts empty at every
    // level because the edges are new ones.
    std::map<std::pair<int, int>, int> mid;
    auto middle = [&](int a, int b) {
      auto key = std::minmax(a, b);
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      const Vec3 &pa = m.points[size_t(a)], &pb = m.points[size_t(b)];
      // The sum is normalised into a temporary before the vector can grow, so pa and pb are still
      // valid when read.
      m.points.push_back(Normalise({pa[0] + pb[0], pa[1] + pb[1], pa[2] + pb[2]}));
      int idx = int(m.points.size()) - 1;
      mid[key] = idx;
      return idx;
    };
    std::vector<std::array<int, 3>> next;
    for (const auto& f : m.polys) {
      int a = middle(f[0], f[1]), b = middle(f[1], f[2]), c = middle(f[2], f[0]);
      // Three corner triangles and the middle one replace each face in the parent's winding: 20
      // faces become 80, then 320, while the points grow from 12 to 42 and 162.
      next.push_back({f[0], a, c});
      next.push_back({f[1], b, a});
      next.push_back({f[2], c, b});
      next.push_back({a, b, c});
    }
    m.polys = next;
  }
  for (auto& p : m.points) p = {p[0] * r, p[1] * r, p[2] * r};
  OrientOutward(m, [](const Vec3&) { return Vec3{0, 0, 0}; });
  return m;
}

Mesh Box(Vec3 size, int n) {
  Mesh m;
  // Finds points by grid position so that faces meeting at an edge or corner share them: n = 2
  // gives 26 points, not 6 * 9 = 54.
  std::map<std::array<int, 3>, int> index;
  auto point = [&](int i, int j, int k) {
    std::array<int, 3> key{i, j, k};
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    m.points.push_back(
        {size[0] * (double(i) / n - 0.5), size[1] * (double(j) / n - 0.5), size[2] * (double(k) / n - 0.5)});
    index[key] = int(m.points.size()) - 1;
    return int(m.points.size()) - 1;
  };
  // The side loop steps by n to visit 0 and n, so n must be at least 1 or it would not end.
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side <= n; side += n)
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
          auto P = [&](int u, int v) {
            std::array<int, 3> c{};
            c[size_t(axis)] = side;
            // u and v go to the two axes after the fixed one, cyclically: for axis 1, u is z and v
            // is x. Both sides get the same winding, so OrientOutward has to turn one of them.
            c[size_t((axis + 1) % 3)] = u;
            c[size_t((axis + 2) % 3)] = v;
            return point(c[0], c[1], c[2]);
          };
          int p00 = P(a, b), p10 = P(a + 1, b), p11 = P(a + 1, b + 1), p01 = P(a, b + 1);
          m.polys.push_back({p00, p10, p11});
          m.polys.push_back({p00, p11, p01});
        }
  OrientOutward(m, [](const Vec3&) { return Vec3{0, 0, 0}; });
  return m;
}

Mesh HeightField(double sx, double sz, int cx, int cz, const std::function<double(double, double)>& h) {
  Mesh m;
  for (int k = 0; k <= cz; ++k)
    for (int i = 0; i <= cx; ++i) {
      double x = sx * (double(i) / cx - 0.5), z = sz * (double(k) / cz - 0.5);
      m.points.push_back({x, h(x, z), z});
    }
  auto at = [&](int i, int k) { return k * (cx + 1) + i; };
  for (int k = 0; k < cz; ++k)
    for (int i = 0; i < cx; ++i) {
      // Alternate the diagonal so the facets do not all lean one way.
      if ((i + k) & 1) {
        m.polys.push_back({at(i, k), at(i + 1, k), at(i + 1, k + 1)});
        m.polys.push_back({at(i, k), at(i + 1, k + 1), at(i, k + 1)});
      } else {
        m.polys.push_back({at(i, k), at(i + 1, k), at(i, k + 1)});
        m.polys.push_back({at(i + 1, k), at(i + 1, k + 1), at(i, k + 1)});
      }
    }
  // The centroid minus this reference is (0, 1, 0), so only the sign of the normal's y decides,
  // whatever the heights are.
  OrientOutward(m, [](const Vec3& c) { return Vec3{c[0], c[1] - 1.0, c[2]}; });
  return m;
}

Mesh RippleDisc(double radius, int rings, int seg, double amp, double waves) {
  Mesh m;
  m.points.push_back({0, 0, -amp});
  for (int i = 1; i <= rings; ++i) {
    double rr = radius * i / rings;
    for (int j = 0; j < seg; ++j) {
      double a = 2 * kPi * j / seg;
      // The ripple fades to 0.4 of amp at the rim. With amp 1 and waves 2, the cosine is 1 again
      // half way out and z is -0.7. At rr = 0 the formula gives the centre point's -amp.
      double z = -amp * std::cos(waves * 2 * kPi * rr / radius) * (1.0 - 0.6 * rr / radius);
      m.points.push_back({rr * std::cos(a), rr * std::sin(a), z});
    }
  }
  auto at = [&](int ring, int j) { return 1 + (ring - 1) * seg + ((j % seg) + seg) % seg; };
  for (int j = 0; j < seg; ++j) m.polys.push_back({0, at(1, j), at(1, j + 1)});
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < seg; ++j) {
      m.polys.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      m.polys.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  // The front side faces -z, where the camera looks from.
  OrientOutward(m, [](const Vec3& c) { return Vec3{c[0], c[1], c[2] + 1.0}; });
  return m;
}

Mesh Star(double r, double spike) {
  Mesh base;
  base.points = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
  base.polys = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  Mesh m;
  // The octahedron's corners keep indices 0 to 5, so the face indices hold in m as well. base is
  // left alone, which keeps a, b and c valid while m.points grows.
  m.points = base.points;
  for (const auto& f : base.polys) {
    const Vec3 &a = base.points[size_t(f[0])], &b = base.points[size_t(f[1])], &c = base.points[size_t(f[2])];
    Vec3 n = Normalise({a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]});
    m.points.push_back({n[0] * spike, n[1] * spike, n[2] * spike});
    int tip = int(m.points.size()) - 1;
    m.polys.push_back({f[0], f[1], tip});
    m.polys.push_back({f[1], f[2], tip});
    m.polys.push_back({f[2], f[0], tip});
  }
  OrientOutward(m, [](const Vec3&) { return Vec3{0, 0, 0}; });
  return m;
}

Mesh WireTube(double radius, double length, int seg, int rings) {
  Mesh m;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < seg; ++j) {
      double a = 2 * kPi * j / seg;
      // The last ring lands on z = length; rings must be at least 2 because of the divisor.
      m.points.push_back({radius * std::cos(a), radius * std::sin(a), length * i / (rings - 1)});
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < seg; ++j) {
      m.polys.push_back({i * seg + j, i * seg + (j + 1) % seg, -1});
      if (i + 1 < rings) m.polys.push_back({i * seg + j, (i + 1) * seg + j, -1});
    }
  return m;
}

}  // namespace vt::gen
