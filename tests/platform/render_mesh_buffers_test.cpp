// Mesh: setting positions, normals, tangents, colours, UVs and a sub-mesh's
// triangles from the first elements of caller buffers.

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/render/mesh.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Color;
using platform::Mesh;
using platform::Vector2;
using platform::Vector3;
using platform::Vector4;

class MeshBuffersTest : public platform_test::RuntimeTest {
 protected:
  // Fixed buffers of 8 vertices and 12 indices (two quads).
  std::vector<Vector3> positions{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1},
                                 {5, 2, 5}, {6, 2, 5}, {5, 2, 6}, {6, 2, 6}};
  std::vector<Vector3> normals = std::vector<Vector3>(8, Vector3::up());
  std::vector<Vector4> tangents = std::vector<Vector4>(8, Vector4(1, 0, 0, 1));
  std::vector<Color> colors = std::vector<Color>(8, Color(0, 0, 0, 0.5f));
  std::vector<Vector2> uvs = std::vector<Vector2>(8, Vector2(0.5f, 0.5f));
  std::vector<int> indices{0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5};

  void Apply(Mesh& mesh, int quads) {
    mesh.Clear();
    mesh.SetVertices(std::span<const Vector3>(positions), 4 * quads);
    mesh.SetNormals(std::span<const Vector3>(normals), 4 * quads);
    mesh.SetTangents(std::span<const Vector4>(tangents), 4 * quads);
    mesh.SetTriangles(std::span<const int>(indices), 6 * quads, 0);
    mesh.SetColors(std::span<const Color>(colors), 4 * quads);
    mesh.SetUVs(0, std::span<const Vector2>(uvs), 4 * quads);
  }
};

TEST_F(MeshBuffersTest, ThePrefixIsCopiedAndTheBoundsFollowIt) {
  Mesh mesh;
  Apply(mesh, 1);
  EXPECT_EQ(mesh.vertexCount(), 4);
  EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 2, 1, 2, 3, 1}));
  EXPECT_EQ(mesh.bounds().max(), Vector3(1, 0, 1));
  EXPECT_EQ(mesh.colors().size(), 4u);
  EXPECT_EQ(mesh.uv().size(), 4u);
  Apply(mesh, 2);
  EXPECT_EQ(mesh.vertexCount(), 8);
  EXPECT_EQ(mesh.bounds().max(), Vector3(6, 2, 6));
  Apply(mesh, 0);
  EXPECT_EQ(mesh.vertexCount(), 0);
  EXPECT_TRUE(mesh.triangles().empty());
}

TEST_F(MeshBuffersTest, BadCountsAreRefusedAndLogged) {
  platform_test::LogCapture log;
  Mesh mesh;
  Apply(mesh, 1);
  mesh.SetNormals(std::span<const Vector3>(normals), 3);        // not the vertex count
  mesh.SetVertices(std::span<const Vector3>(positions), 9);     // beyond the buffer
  EXPECT_FALSE(mesh.SetTriangles(std::span<const int>(indices), 12, 0));  // names vertex 4..7
  EXPECT_FALSE(mesh.SetTriangles(std::span<const int>(indices), 4, 0));   // not whole triangles
  EXPECT_FALSE(mesh.SetTriangles(std::span<const int>(indices), 6, 3));   // no sub-mesh 3
  mesh.SetUVs(1, std::span<const Vector2>(uvs), 4);
  EXPECT_EQ(log.Count(platform::LogKind::Error), 6u);
  EXPECT_EQ(mesh.vertexCount(), 4);
  EXPECT_EQ(mesh.normals().size(), 4u);
  EXPECT_EQ(mesh.triangles().size(), 6u);
}

// The first rebuild sizes the mesh's storage for the whole buffers, so later
// ones allocate nothing, also when the live prefix grows (marks being laid).
TEST_F(MeshBuffersTest, RebuildsUpToTheBuffersSizeAllocateNothingAfterTheFirst) {
  Mesh mesh;
  Apply(mesh, 1);
  platform::AllocationScope scope;
  Apply(mesh, 2);
  Apply(mesh, 1);
  Apply(mesh, 2);
  EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
