/*
 * Builds box, plane, cylinder and sphere meshes with ProceduralMesh and checks them as plain data,
 * then uses the box to test how a mesh divides its index list into sub-meshes. The shape test runs
 * one table of cases through the same checks on size, centring, triangle count, winding and
 * normals. The sub-mesh tests keep a copy of the box's 36 indices and compare the mesh with it
 * after its sub-meshes are resized, refilled or given another topology. Order matters in them,
 * since later counts build on the indices that earlier calls left behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "vexa/platform/render/procedural_mesh.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Mesh;
using platform::MeshTopology;
using platform::ProceduralMesh;
using platform::Vector3;

using ProceduralMeshTest = platform_test::RuntimeTest;

TEST_F(ProceduralMeshTest, ShapesHaveTheirBoundsAndOutwardClockwiseFaces) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Mesh>()> make;
    Vector3 size;
    int triangles;
    // The true outward direction of the surface at a point on it.
    std::function<Vector3(Vector3)> outward;
  };
  // The counts follow from the grids. A box has 6 faces of 2 triangles, and 5 subdivisions make 25
  // cells of each face, so 300. The plane has 3 x 3 cells, so 18. The sphere's 16 x 8 cells would
  // give 256, but the cells touching a pole have one triangle instead of two, which takes off 2 x
  // 16 and leaves 224.
  const Case cases[] = {
      {"box", [] { return ProceduralMesh::Box({2, 1, 4}); }, {2, 1, 4}, 12, nullptr},
      {"subdivided box", [] { return ProceduralMesh::Box({2, 1, 4}, 5); }, {2, 1, 4}, 12 * 25, nullptr},
      {"plane", [] { return ProceduralMesh::Plane({6, 3}, 3); }, {6, 0, 3}, 18,
       [](Vector3) { return Vector3::up(); }},
      {"cylinder", [] { return ProceduralMesh::Cylinder(0.5f, 2, 12); }, {1, 2, 1}, 12 * 4, nullptr},
      {"sphere", [] { return ProceduralMesh::Sphere(1.5f, 16, 8); }, {3, 3, 3}, 16 * 8 * 2 - 2 * 16,
       [](Vector3 p) { return p.normalized(); }},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Mesh> mesh = c.make();
    EXPECT_NEAR(mesh->bounds().size().x, c.size.x, 1e-5f) << c.name;
    EXPECT_NEAR(mesh->bounds().size().y, c.size.y, 1e-5f) << c.name;
    EXPECT_NEAR(mesh->bounds().size().z, c.size.z, 1e-5f) << c.name;
    // The winding check below relies on this: only with the shape centred on the origin can a
    // triangle's centroid stand in for its outward direction.
    EXPECT_NEAR(mesh->bounds().center().magnitude(), 0.0f, 1e-5f) << c.name;
    EXPECT_EQ(mesh->triangleCount(), c.triangles) << c.name;
    // Fatal, because the loop below indexes the normals with vertex indices and would read past
    // the end of a shorter list.
    ASSERT_EQ(mesh->normals().size(), mesh->vertices().size()) << c.name;
    ASSERT_EQ(mesh->uv().size(), mesh->vertices().size()) << c.name;
    const auto& v = mesh->vertices();
    const auto& n = mesh->normals();
    const auto& t = mesh->triangles();
    for (std::size_t i = 0; i < t.size(); i += 3) {
      const auto a = static_cast<std::size_t>(t[i]), b = static_cast<std::size_t>(t[i + 1]),
                 d = static_cast<std::size_t>(t[i + 2]);
      // Clockwise seen from the front: the face normal Cross(b - a, c - a)
      // agrees with the vertex normals, and both point away from the centre.
      const Vector3 face = Vector3::Cross(v[b] - v[a], v[d] - v[a]);
      // A triangle without area has no face direction, so the sign tests after this would mean
      // nothing for it.
      ASSERT_GT(face.magnitude(), 1e-6f) << c.name << " triangle " << i / 3 << " is degenerate";
      const Vector3 centroid = (v[a] + v[b] + v[d]) / 3.0f;
      // The centroid is enough for the box and cylinder, which are convex around the origin. The
      // plane must give its own direction: its centroids lie at y = 0, so their dot product with
      // an upward face would be 0 and fail the test.
      const Vector3 out = c.outward ? c.outward(centroid) : centroid;
      EXPECT_GT(Vector3::Dot(face, out), 0.0f) << c.name << " triangle " << i / 3;
      for (const std::size_t k : {a, b, d}) {
        EXPECT_NEAR(n[k].magnitude(), 1.0f, 1e-5f) << c.name;
        // A dot product of 0.5 between unit vectors is an angle of 60 degrees, which leaves room
        // for smooth normals that lean away from the flat face.
        EXPECT_GT(Vector3::Dot(face.normalized(), n[k]), 0.5f) << c.name << " triangle " << i / 3;
      }
    }
  }
}

TEST_F(ProceduralMeshTest, SubMeshesSplitTheTriangleList) {
  std::unique_ptr<Mesh> mesh = ProceduralMesh::Box();
  ASSERT_EQ(mesh->subMeshCount(), 1);
  // Taken by value, so it still holds the box's 36 indices after the calls below rewrite the
  // mesh's own list.
  const std::vector<int> all = mesh->triangles();
  // The first two faces in a sub-mesh of their own, the rest in another.
  mesh->SetSubMeshCount(2);
  // Sub-mesh 1 is filled while sub-mesh 0 still holds the full 36 indices. Cutting sub-mesh 0 to
  // 12 afterwards has to move the start of sub-mesh 1 down to 12, or the joined list would no
  // longer equal the original.
  ASSERT_TRUE(mesh->SetTriangles(std::vector<int>(all.begin() + 12, all.end()), 1));
  ASSERT_TRUE(mesh->SetTriangles(std::vector<int>(all.begin(), all.begin() + 12), 0));
  EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 12);
  EXPECT_EQ(mesh->GetSubMesh(1).indexStart, 12);
  EXPECT_EQ(mesh->triangles(), all);
  const auto second = mesh->GetTriangles(1);
  EXPECT_EQ(std::vector<int>(second.begin(), second.end()), std::vector<int>(all.begin() + 12, all.end()));
  // Dropping the last sub-mesh drops its indices too: 12 remain, which is 4 triangles.
  mesh->SetSubMeshCount(1);
  EXPECT_EQ(mesh->triangleCount(), 4);
  // Non-readable meshes refuse scripted access but still give renderers their data.
  mesh->UploadMeshData(true);
  platform_test::LogCapture log;
  EXPECT_TRUE(mesh->vertices().empty());
  // The box has 4 vertices for each of its 6 faces, so 24. The triangles are counted as indices
  // here, hence 12 for the 4 triangles left.
  EXPECT_EQ(mesh->drawData().vertices.size(), 24u);
  EXPECT_EQ(mesh->drawData().triangles.size(), 12u);
}

TEST_F(ProceduralMeshTest, SubMeshesCarryATopologyAndTrianglesHoldOnlyTriangleSubMeshes) {
  std::unique_ptr<Mesh> mesh = ProceduralMesh::Box();
  const std::vector<int> all = mesh->triangles();
  mesh->SetSubMeshCount(3);
  ASSERT_TRUE(mesh->SetIndices({0, 1, 1, 2}, MeshTopology::Lines, 1));
  ASSERT_TRUE(mesh->SetIndices({3, 4, 5}, MeshTopology::Points, 2));
  EXPECT_EQ(mesh->GetTopology(0), MeshTopology::Triangles);
  EXPECT_EQ(mesh->GetTopology(1), MeshTopology::Lines);
  EXPECT_EQ(mesh->GetTopology(2), MeshTopology::Points);
  EXPECT_EQ(mesh->triangles(), all) << "lines and points are not triangles";
  EXPECT_EQ(mesh->triangleCount(), 12);
  // The draw data holds the indices of every topology: 36 for the triangles, 4 for the lines and 3
  // for the points.
  EXPECT_EQ(mesh->drawData().triangles.size(), all.size() + 7u);
  const auto points = mesh->GetIndices(2);
  EXPECT_EQ(std::vector<int>(points.begin(), points.end()), (std::vector<int>{3, 4, 5}));
  // A count that does not fit the topology, or a missing vertex, is refused.
  platform_test::LogCapture log;
  EXPECT_FALSE(mesh->SetIndices({0, 1, 2}, MeshTopology::Lines, 1));
  EXPECT_FALSE(mesh->SetIndices({999}, MeshTopology::Points, 2));
  EXPECT_EQ(log.Count(platform::LogKind::Error), 2u);
  // The refused call left the two earlier lines in place.
  EXPECT_EQ(mesh->GetIndices(1).size(), 4u);
  // Setting triangles turns a sub-mesh back into triangles.
  ASSERT_TRUE(mesh->SetTriangles({0, 1, 2}, 1));
  EXPECT_EQ(mesh->GetTopology(1), MeshTopology::Triangles);
  // The 12 box triangles plus the new one; the three point indices of sub-mesh 2 do not count as a
  // triangle.
  EXPECT_EQ(mesh->triangleCount(), 13);
  // A copy keeps the topologies; the whole-list setter leaves one triangle sub-mesh.
  Mesh copy(*mesh);
  EXPECT_EQ(copy.GetTopology(2), MeshTopology::Points);
  EXPECT_EQ(copy.triangleCount(), 13);
  ASSERT_TRUE(copy.SetTriangles(all));
  EXPECT_EQ(copy.subMeshCount(), 1);
  EXPECT_EQ(copy.GetTopology(0), MeshTopology::Triangles);
}

}  // namespace
