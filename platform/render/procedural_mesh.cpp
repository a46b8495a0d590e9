#include "vexa/platform/render/procedural_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexa/platform/math/mathf.h"

namespace platform {

namespace {

// Collects vertices and triangles, then hands them to a mesh.
struct Builder {
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<int> triangles;

  int Add(Vector3 position, Vector3 normal, Vector2 texture) {
    vertices.push_back(position);
    normals.push_back(normal);
    uv.push_back(texture);
    return static_cast<int>(vertices.size()) - 1;
  }
  // a, b, c, d go clockwise seen from the front: two triangles.
  void Quad(int a, int b, int c, int d) { triangles.insert(triangles.end(), {a, b, c, a, c, d}); }

  std::unique_ptr<Mesh> Finish(const char* name) {
    auto mesh = std::make_unique<Mesh>(name);
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUV(std::move(uv));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateBounds();
    return mesh;
  }
};

}  // namespace

std::unique_ptr<Mesh> ProceduralMesh::Box(Vector3 size) { return Box(size, 1); }

std::unique_ptr<Mesh> ProceduralMesh::Box(Vector3 size, int subdivisions) {
  const int n = std::max(subdivisions, 1);
  const Vector3 h = size * 0.5f;
  Builder b;
  // Each face: its outward normal and its up direction seen from outside;
  // right = Cross(normal, up) makes bottom-left, top-left, top-right,
  // bottom-right go clockwise.
  const Vector3 faces[6][2] = {
      {Vector3::forward(), Vector3::up()}, {Vector3::back(), Vector3::up()},      {Vector3::right(), Vector3::up()},
      {Vector3::left(), Vector3::up()},    {Vector3::up(), Vector3::forward()},   {Vector3::down(), Vector3::back()},
  };
  for (const auto& face : faces) {
    const Vector3 normal = face[0];
    const Vector3 up = face[1];
    const Vector3 right = Vector3::Cross(normal, up);
    // The face's (n + 1) x (n + 1) grid, row by row from the bottom.
    const int first = static_cast<int>(b.vertices.size());
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(n);
        const float t = static_cast<float>(j) / static_cast<float>(n);
        b.Add(Vector3::Scale(normal + right * (s * 2.0f - 1.0f) + up * (t * 2.0f - 1.0f), h), normal, {s, t});
      }
    auto at = [first, n](int i, int j) { return first + j * (n + 1) + i; };
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) b.Quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
  }
  return b.Finish("Cube");
}

std::unique_ptr<Mesh> ProceduralMesh::Plane(Vector2 size, int subdivisions) {
  const int n = std::max(subdivisions, 1);
  Builder b;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float s = static_cast<float>(i) / static_cast<float>(n);
      const float t = static_cast<float>(j) / static_cast<float>(n);
      b.Add({(s - 0.5f) * size.x, 0.0f, (t - 0.5f) * size.y}, Vector3::up(), {s, t});
    }
  auto at = [n](int i, int j) { return j * (n + 1) + i; };
  // Seen from above with +x to the right, +z is up the view.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) b.Quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
  return b.Finish("Plane");
}

std::unique_ptr<Mesh> ProceduralMesh::Cylinder(float radius, float height, int segments) {
  const int n = std::max(segments, 3);
  const float half = height * 0.5f;
  Builder b;
  auto ring = [&](int k) {
    const float angle = 2.0f * Mathf::PI * static_cast<float>(k % n) / static_cast<float>(n);
    return Vector3(std::cos(angle), 0.0f, std::sin(angle));
  };
  // The side: a column per segment edge (the seam is doubled for its texture
  // coordinates); the angle grows to the right seen from outside.
  for (int k = 0; k <= n; ++k) {
    const Vector3 d = ring(k);
    const float s = static_cast<float>(k) / static_cast<float>(n);
    b.Add(d * radius + Vector3(0, -half, 0), d, {s, 0});
    b.Add(d * radius + Vector3(0, half, 0), d, {s, 1});
  }
  for (int k = 0; k < n; ++k) b.Quad(2 * k, 2 * k + 1, 2 * k + 3, 2 * k + 2);
  // The caps: a fan around each centre.
  for (const float y : {half, -half}) {
    const Vector3 normal = y > 0.0f ? Vector3::up() : Vector3::down();
    const int centre = b.Add({0, y, 0}, normal, {0.5f, 0.5f});
    for (int k = 0; k < n; ++k) {
      const Vector3 d = ring(k);
      b.Add(d * radius + Vector3(0, y, 0), normal, {0.5f + 0.5f * d.x, 0.5f + 0.5f * d.z});
    }
    for (int k = 0; k < n; ++k) {
      const int here = centre + 1 + k;
      const int next = centre + 1 + (k + 1) % n;
      if (y > 0.0f)
        b.triangles.insert(b.triangles.end(), {centre, next, here});
      else
        b.triangles.insert(b.triangles.end(), {centre, here, next});
    }
  }
  return b.Finish("Cylinder");
}

std::unique_ptr<Mesh> ProceduralMesh::Sphere(float radius, int segments, int rings) {
  const int n = std::max(segments, 3);
  const int m = std::max(rings, 2);
  Builder b;
  for (int i = 0; i <= m; ++i) {
    const float latitude = Mathf::PI * (static_cast<float>(i) / static_cast<float>(m) - 0.5f);
    for (int j = 0; j <= n; ++j) {
      const float longitude = 2.0f * Mathf::PI * static_cast<float>(j % n) / static_cast<float>(n);
      const Vector3 d(std::cos(latitude) * std::cos(longitude), std::sin(latitude),
                      std::cos(latitude) * std::sin(longitude));
      const float s = static_cast<float>(j) / static_cast<float>(n);
      const float t = static_cast<float>(i) / static_cast<float>(m);
      b.Add(d * radius, d, {s, t});
    }
  }
  auto at = [n](int i, int j) { return i * (n + 1) + j; };
  // Up the view is toward the north pole, right is the growing longitude.
  // The triangles that would shrink to a point at a pole are left out.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const int a = at(i, j), up = at(i + 1, j), upRight = at(i + 1, j + 1), right = at(i, j + 1);
      if (i < m - 1) b.triangles.insert(b.triangles.end(), {a, up, upRight});
      if (i > 0) b.triangles.insert(b.triangles.end(), {a, upRight, right});
    }
  return b.Finish("Sphere");
}

}  // namespace platform
