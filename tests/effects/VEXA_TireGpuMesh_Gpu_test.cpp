// The tire deformation's compute path through the headless renderer: the
// binding's layout checks, buffers and dispatches, and the kernels' results
// read back from the vertex buffer against the CPU path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCarTires.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "vexa/effects/VEXA_TireDeformationMath.h"
#include "vexa/effects/VEXA_TireGpuMesh.h"
#include "vexa/effects/VEXA_TireMeshSetup.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/compute_shader.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/platform/render_gpu_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using platform::GameObject;
using platform::Mesh;
using platform::Vector3;
using platform::Vector4;
using QuorvaneGames::VEXA_DemoCarTires;
using QuorvaneGames::VEXA_TireDeformation;
using QuorvaneGames::VEXA_TireGpuMesh;
using Math = QuorvaneGames::VEXA_TireDeformationMath;

// A plain TEST without the GPU fixture, so no renderer exists and compute support must read as
// false. Groups() is plain arithmetic and can be checked here all the same.
TEST(TireGpuMeshPlain, ComputeNeedsARendererAndGroupsAre128Threads) {
  EXPECT_FALSE(platform::SystemInfo::supportsComputeShaders());
  const struct {
    // Vertex counts on either side of a multiple of 128: two groups cover 256 vertices, so a 257th
    // needs a third group, and a single vertex still needs one.
    int n, groups;
  } cases[] = {{257, 3}, {256, 2}, {129, 2}, {128, 1}, {1, 1}};
  for (const auto& c : cases) EXPECT_EQ(VEXA_TireGpuMesh::Groups(c.n), c.groups) << c.n;
}

// Pins the two flat tables built from an index list. ranges holds a pair per vertex, the start and
// the count, and adjacency holds the triangle numbers those pairs point into.
TEST(TireGpuMeshPlain, AVertexUsedBySixCornersListsItsTrianglesInIndexOrder) {
  // A fan of six triangles around vertex 0, with a stray triangle in between.
  const std::vector<int> triangles{0, 1, 2, 0, 2, 3, 4, 5, 6, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 1};
  std::vector<int> ranges, adjacency;
  // The 7 is the vertex count, for vertices 0 to 6.
  VEXA_TireGpuMesh::BuildAdjacency(triangles, 7, ranges, adjacency);
  EXPECT_EQ(ranges[0], 0);
  EXPECT_EQ(ranges[1], 6);
  // Triangle 2 (4, 5, 6) does not touch vertex 0, so its list jumps from 1 to 3. The entries are
  // triangle numbers, not offsets into the index list.
  EXPECT_EQ(std::vector<int>(adjacency.begin(), adjacency.begin() + 6), (std::vector<int>{0, 1, 3, 4, 5, 6}));
  EXPECT_EQ(ranges[2], 6);  // vertex 1 starts after vertex 0's six
  EXPECT_EQ(ranges[3], 2);
  // Vertex 1 is a corner of the first and the last triangle, so its two entries are 0 and 6,
  // stored right behind vertex 0's six.
  EXPECT_EQ(adjacency[6], 0);
  EXPECT_EQ(adjacency[7], 6);
}

// Fixture for the tests that need a live renderer. SetUp finds the compute program, Bind makes a
// GPU mesh with it, and Read fetches the results back from the vertex buffer.
class TireGpuTest : public platform_test::GpuRenderTest {
 protected:
  void SetUp() override {
    GpuRenderTest::SetUp();
    // A skip inside the base SetUp only returns from that function, so it has to be checked here
    // before the renderer is used.
    if (IsSkipped()) return;
    MakeCamera(platform::Color(0, 0, 0));
    rt().Frame();
    if (!platform::SystemInfo::supportsComputeShaders()) GTEST_SKIP() << "no compute shaders in this context";
    program_ = platform::ComputeShader::Find("VEXA_TireDeformation");
    ASSERT_NE(program_, nullptr);
  }
  std::unique_ptr<Mesh> Wheel() {
    VEXA_DemoCarTires::Shape shape;
    shape.segments = 24;
    return VEXA_DemoCarTires::MakeWheelMesh(shape);
  }
  // Binds `mesh` for compute with `source` as its rest shape. Returns null and fills `error` when
  // the mesh is refused, so callers check the pointer before using it.
  std::shared_ptr<VEXA_TireGpuMesh> Bind(Mesh& mesh, const Mesh& source, bool deform, std::string& error,
                                         std::vector<float> weights = {}, std::vector<float> centers = {}) {
    // resize only fills missing entries: weights taken from a built profile pass through
    // unchanged, while the empty default becomes all 1 for a deforming mesh or all 0 for a rigid
    // one.
    weights.resize(static_cast<std::size_t>(source.vertexCount()), deform ? 1.0f : 0.0f);
    centers.resize(weights.size(), 0.0f);
    return VEXA_TireGpuMesh::Create(mesh, source, *program_, deform, weights, centers, error);
  }
  // Stream 0 of the mesh's GPU copy: the three floats at a byte offset per vertex.
  std::vector<Vector3> Read(VEXA_TireGpuMesh& g, int offset) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(g.count * g.stride));
    EXPECT_TRUE(g.vertexBuffer.GetData(bytes));
    std::vector<Vector3> out(static_cast<std::size_t>(g.count));
    // Vertices are interleaved, so vertex i's attribute begins at i * stride + offset. The 12
    // bytes are three floats, copied with memcpy because the source is a raw byte array.
    for (int i = 0; i < g.count; ++i) std::memcpy(&out[static_cast<std::size_t>(i)], &bytes[static_cast<std::size_t>(i * g.stride + offset)], 12);
    return out;
  }
  platform::ComputeShader* program_ = nullptr;
};

// Each refused mesh differs from a valid wheel in one respect, so the error can be traced to that
// change alone.
TEST_P(TireGpuTest, LayoutsOutsideStreamZeroFloatsOrWithoutUvAreRefused) {
  std::unique_ptr<Mesh> source = Wheel();
  // The first layout keeps the tangent in stream 0 but stores it as half floats; the second keeps
  // full floats but moves the normal to stream 1.
  const struct {
    platform::VertexAttributeDescriptor change;
  } layouts[] = {{{platform::VertexAttribute::Tangent, platform::VertexAttributeFormat::Float16, 4, 0}},
                 {{platform::VertexAttribute::Normal, platform::VertexAttributeFormat::Float32, 3, 1}}};
  for (const auto& l : layouts) {
    Mesh copy(*source);
    copy.SetName("Odd");
    // The mesh itself has to accept the layout; otherwise the refusal below would not come from
    // the tire binding.
    ASSERT_TRUE(copy.SetVertexAttributes({l.change}));
    std::string error;
    EXPECT_EQ(Bind(copy, *source, true, error), nullptr);
    EXPECT_EQ(error, "Tire compute requires float position, normal and tangent data in stream zero: Odd");
  }
  Mesh bare(*source);
  bare.SetName("Bare");
  // Normals and tangents stay in place, so the missing UV set alone triggers the message that
  // names all three.
  bare.SetUV({});
  std::string error;
  EXPECT_EQ(Bind(bare, bare, true, error), nullptr);
  EXPECT_EQ(error, "Tire compute requires normals, tangents and UV0: Bare");
}

// With deform false only the vertex and rest buffers are created; the index, range, adjacency and
// frame buffers stay invalid.
TEST_P(TireGpuTest, AMeshWithoutRubberGetsOnlyTheDeformKernelAndItsBoundsGrowOnce) {
  std::unique_ptr<Mesh> source = Wheel();
  Mesh copy(*source);
  std::string error;
  std::shared_ptr<VEXA_TireGpuMesh> g = Bind(copy, *source, false, error);
  ASSERT_NE(g, nullptr) << error;
  EXPECT_TRUE(g->vertexBuffer.IsValid());
  EXPECT_TRUE(g->restBuffer.IsValid());
  EXPECT_EQ(g->restBuffer.stride(), 56);
  EXPECT_FALSE(g->indexBuffer.IsValid());
  EXPECT_FALSE(g->rangeBuffer.IsValid());
  EXPECT_FALSE(g->adjacencyBuffer.IsValid());
  EXPECT_FALSE(g->frameBuffer.IsValid());
  const float diagonal = source->bounds().size().magnitude();
  // Each axis grows by the full diagonal around an unchanged centre, half of it on either side. A
  // box of 3 x 4 x 0 has diagonal 5 and would become 8 x 9 x 5.
  const Vector3 grown = source->bounds().size() + Vector3(diagonal, diagonal, diagonal);
  EXPECT_NEAR((copy.bounds().size() - grown).magnitude(), 0.0f, 1e-5f);
  EXPECT_EQ(copy.bounds().center(), source->bounds().center());
  platform::CommandBuffer commands;
  // Enqueue only records into the command buffer. This test never executes it, so the dispatch can
  // be inspected without running a kernel.
  g->Enqueue(commands, platform::Matrix4x4::identity(), platform::Matrix4x4::identity(), Vector3::up(),
             Vector3::right(), {0, -0.3f, 0}, {0, -0.01f, 0}, {0, -0.01f, 0}, 0.33f, 0.01f, 1.0f, 0.68f);
  ASSERT_EQ(commands.dispatchCount(), 1);
  const platform::ComputeShader* shader = nullptr;
  int kernel = -1, groups = 0;
  ASSERT_TRUE(commands.GetDispatch(0, shader, kernel, groups));
  EXPECT_EQ(kernel, g->deformKernel);
  // Adding 127 before the division rounds up, the same rule the Groups() cases check.
  EXPECT_EQ(groups, (source->vertexCount() + 127) / 128);
  g->Dispose();
  g->Dispose();  // twice is safe
  EXPECT_FALSE(g->restBuffer.IsValid());
}

// Runs one wheel through the kernels and through the CPU formulas with identical inputs, compares
// positions and normals, then checks that Restore undoes the change in the GPU buffer.
TEST_P(TireGpuTest, DeformedVerticesMatchTheCpuPathAndRestoreGivesTheRestBack) {
  std::unique_ptr<Mesh> source = Wheel();
  // The wheel as a holder placed and turned in the world, its contact 2 cm up into the tread.
  GameObject* holder = GameObject::Create("Holder");
  holder->transform().SetPosition({1.0f, 0.31f, 2.0f});
  // A rotation about all three axes makes the local and world frames differ, so a mixed-up matrix
  // or axis shows in the comparison.
  holder->transform().SetRotation(platform::Quaternion::Euler(10.0f, 25.0f, 3.0f));
  holder->AddComponent<platform::MeshFilter>()->SetSharedMesh(source.get());
  platform::Material tire, rim;
  tire.SetName("Tire");
  rim.SetName("Rim");
  holder->AddComponent<platform::MeshRenderer>()->sharedMaterials = {&tire, &rim};
  QuorvaneGames::VEXA_TireMeshSetup::WheelProfile profile;
  std::string error;
  // Build supplies the rest positions, weights, centres and bead ratio that both paths share.
  ASSERT_TRUE(QuorvaneGames::VEXA_TireMeshSetup::Build(&holder->transform(),
                                                       {holder->GetComponent<platform::MeshFilter>()}, 0.33f, profile,
                                                       error))
      << error;
  const auto& mp = profile.meshes[0];
  Mesh copy(*source);
  std::shared_ptr<VEXA_TireGpuMesh> g = Bind(copy, *source, true, error, mp.weights, mp.centers);
  ASSERT_NE(g, nullptr) << error;
  EXPECT_EQ(g->triangleCount, source->triangleCount());

  const platform::Matrix4x4 W = holder->transform().localToWorldMatrix();
  const platform::Matrix4x4 L = holder->transform().worldToLocalMatrix();
  const Vector3 n = Vector3(0.05f, 1.0f, -0.02f).normalized();
  const Vector3 axle = holder->transform().right();
  const float compression = 0.02f, radius = 0.33f, bulge = 1.0f;
  const Vector3 offset = -n * compression;
  const Vector3 center = holder->transform().position() + offset;
  // The contact lies 0.31 m from the holder along the normal. The centre has itself moved 0.02 m
  // that way, which leaves 0.29 m between them against a radius of 0.33 m.
  const Vector3 contact = holder->transform().position() - n * (radius - 0.02f);
  platform::CommandBuffer commands;
  g->Enqueue(commands, W, L, n, axle, contact, center, offset, radius, compression, bulge, profile.beadRatio);
  // A mesh with rubber records three dispatches, where the rigid mesh recorded one.
  EXPECT_EQ(commands.dispatchCount(), 3);
  ASSERT_TRUE(platform::Graphics::ExecuteCommandBuffer(commands));

  // The CPU path on the same inputs.
  Mesh cpu(*source);
  // Dot(n, W * r) equals Dot(transpose(W) * n, r) plus a constant, so with this vector a vertex's
  // height can be taken straight from its local position.
  const Vector3 localNormal = W.transpose().MultiplyVector(n);
  const Vector3 localOffset = L.MultiplyVector(offset);
  // That constant: the height of the local origin above the contact plane after the offset, here
  // 0.31 - 0.02 = 0.29 m.
  const float plane = Vector3::Dot(n, W.MultiplyPoint3x4(Vector3::zero()) + offset - contact);
  const float band = Math::ContactBand(radius, compression);
  std::vector<Vector3> expected(mp.rest.size());
  for (std::size_t i = 0; i < mp.rest.size(); ++i) {
    const Vector3& r = mp.rest[i];
    // Only rubber below the contact band is deformed, in world space and then brought back to
    // local. Other vertices, rim included, just follow the wheel's offset.
    expected[i] = mp.weights[i] > 0.0f && Vector3::Dot(localNormal, r) + plane < band
                      ? L.MultiplyPoint3x4(Math::Deform(W.MultiplyPoint3x4(r) + offset, center, n, axle, contact,
                                                        radius, compression, bulge, profile.beadRatio, mp.centers[i]))
                      : r + localOffset;
  }
  cpu.WriteVertices(expected);
  cpu.RecalculateNormals();

  const std::vector<Vector3> positions = Read(*g, g->positionOffset);
  const std::vector<Vector3> normals = Read(*g, g->normalOffset);
  int moved = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR((positions[i] - expected[i]).magnitude(), 0.0f, 1e-5f) << i;
    const float cosine = Vector3::Dot(normals[i], cpu.normals()[i]);
    // Normals may differ by up to one degree, a looser bound than for positions.
    EXPECT_GT(cosine, std::cos(1.0f * 3.14159265f / 180.0f)) << i;
    // The shared offset is taken out first; otherwise every vertex would count as moved merely
    // because the wheel shifted.
    if ((expected[i] - (mp.rest[i] + localOffset)).magnitude() > 1e-4f) ++moved;
  }
  EXPECT_GT(moved, 10);  // the contact really flattened some tread
  EXPECT_EQ(copy.vertices(), source->vertices());  // the CPU copy never changes

  ASSERT_TRUE(g->Restore());
  const std::vector<Vector3> restored = Read(*g, g->positionOffset);
  const std::vector<Vector3> restNormals = Read(*g, g->normalOffset);
  for (std::size_t i = 0; i < restored.size(); ++i) {
    // Restored data is compared exactly, not within a tolerance: Restore has to bring back the
    // rest values themselves.
    EXPECT_EQ(restored[i], source->vertices()[i]) << i;
    EXPECT_EQ(restNormals[i], source->normals()[i]) << i;
  }
  EXPECT_EQ(copy.vertices(), source->vertices());
}

// Spawns two cars that differ only in the compute program, to show that the component switches
// itself off without one and takes the GPU path with it.
TEST_P(TireGpuTest, TheComponentTakesTheComputePathAndNeedsItsProgram) {
  platform_test::LogCapture log;
  vehicle_test::TestVehicleOptions options;
  options.tires = true;
  options.audio = false;
  options.lamps = false;
  vehicle_test::RegisterTestVehicle("GpuTires", options, [](GameObject& root) {
    root.GetComponentInChildren<VEXA_TireDeformation>(true)->deformationShader = nullptr;
  });
  vehicle_test::RegisterTestVehicle("GpuTiresProgram", options);
  QuorvaneGames::VEXA_CarController* bare = vehicle_test::SpawnTestVehicle("GpuTires", {-5, 0.4f, 0});
  QuorvaneGames::VEXA_CarController* car = vehicle_test::SpawnTestVehicle("GpuTiresProgram", {5, 0.4f, 0});
  // The components are inspected only after a frame has run.
  rt().Frame();
  auto* without = bare->GetComponentInChildren<VEXA_TireDeformation>(true);
  EXPECT_FALSE(without->enabled());
  EXPECT_EQ(log.Count(platform::LogKind::Error, "Tire GPU deformation needs an assigned compute shader."), 1u);
  auto* with = car->GetComponentInChildren<VEXA_TireDeformation>(true);
  EXPECT_TRUE(with->enabled());
  EXPECT_TRUE(*with->gpuActive);
  ASSERT_EQ(with->wheels->size(), 4u);
  const auto& mesh = (*with->wheels)[0].meshes[0];
  EXPECT_NE(mesh.gpu, nullptr);
  // On the compute path the component keeps no CPU vertex array for the mesh, and its clone is not
  // marked dynamic.
  EXPECT_TRUE(mesh.vertices.empty());
  EXPECT_FALSE(mesh.clone->isDynamic());
  // `mesh` refers into the component's own wheel list, so the filter and source pointers are
  // copied out before the component is destroyed.
  platform::MeshFilter* filter = mesh.filter.get();
  const Mesh* source = mesh.source.get();
  rt().RunFrames(30);  // the car settles on its deformed tyres
  platform::DestroyImmediate(with);
  // Destroying the component has to give the filter its original mesh back in place of the clone.
  EXPECT_EQ(filter->sharedMesh(), source);
}

INSTANTIATE_TEST_SUITE_P(Backends, TireGpuTest, platform_test::kBothBackends, platform_test::BackendName);

}  // namespace
