// Mesh vertex layouts (formats and streams), tangents from UV0, and the GPU
// copy following the layout, read back through the raw vertex buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "vexa/platform/render/compute_shader.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "tests/platform/render_gpu_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using platform::Mesh;
using platform::Vector2;
using platform::Vector3;
using platform::Vector4;
using platform::VertexAttribute;
using platform::VertexAttributeDescriptor;
using platform::VertexAttributeFormat;

// Builds a unit square in the XZ plane facing +y, with u growing along x and v along z. It has no
// tangents, so a test that wants them calls RecalculateTangents first.
std::unique_ptr<Mesh> Quad() {
  auto mesh = std::make_unique<Mesh>("Quad");
  mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
  mesh->SetTriangles({0, 2, 1, 0, 3, 2});
  mesh->SetNormals(std::vector<Vector3>(4, Vector3::up()));
  mesh->SetUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  return mesh;
}

TEST(MeshLayout, DefaultIsFloatsInStreamZeroAndAttributesCanMove) {
  std::unique_ptr<Mesh> mesh = Quad();
  mesh->RecalculateTangents();
  // Position 12, normal 12, tangent 16 and UV 8 bytes make 48, so the tangent starts at 24, behind
  // position and normal.
  EXPECT_EQ(mesh->GetVertexBufferStride(0), 12 + 12 + 16 + 8);
  EXPECT_EQ(mesh->GetVertexAttributeOffset(VertexAttribute::Tangent), 24);
  EXPECT_EQ(mesh->GetVertexAttributeStream(VertexAttribute::Normal), 0);
  EXPECT_EQ(mesh->GetVertexAttributeDimension(VertexAttribute::Tangent), 4);
  EXPECT_EQ(mesh->GetVertexAttributeStream(VertexAttribute::Color), -1);  // none
  // Only the normal and tangent are named; position and UV0 stay in stream 0 as floats. With the
  // normal gone to stream 1, stream 0 holds position 12, half-float tangent 4 x 2 = 8 and UV 8,
  // which is 28 bytes, and the tangent moves up to offset 12.
  ASSERT_TRUE(mesh->SetVertexAttributes({{VertexAttribute::Normal, VertexAttributeFormat::Float32, 3, 1},
                                         {VertexAttribute::Tangent, VertexAttributeFormat::Float16, 4, 0}}));
  EXPECT_EQ(mesh->GetVertexBufferStride(0), 12 + 8 + 8);
  EXPECT_EQ(mesh->GetVertexBufferStride(1), 12);
  EXPECT_EQ(mesh->GetVertexAttributeOffset(VertexAttribute::Normal), 0);
  EXPECT_EQ(mesh->GetVertexAttributeOffset(VertexAttribute::Tangent), 12);
  EXPECT_EQ(mesh->GetVertexAttributeFormat(VertexAttribute::Tangent), VertexAttributeFormat::Float16);
  // Position and UV0 are still reported although the call above did not list them.
  EXPECT_EQ(mesh->GetVertexAttributes().size(), 4u);
  EXPECT_EQ(mesh->tangents().size(), 4u);  // the CPU data is as it was
}

TEST(MeshLayout, BadLayoutsAreRefused) {
  platform_test::LogCapture log;
  std::unique_ptr<Mesh> mesh = Quad();
  // Three ways to be refused: a normal with four components, a stream index of 4, and the same
  // attribute listed twice.
  const std::vector<std::vector<VertexAttributeDescriptor>> bad = {
      {{VertexAttribute::Normal, VertexAttributeFormat::Float32, 4, 0}},
      {{VertexAttribute::Normal, VertexAttributeFormat::Float32, 3, 4}},
      {{VertexAttribute::Normal, VertexAttributeFormat::Float32, 3, 1},
       {VertexAttribute::Normal, VertexAttributeFormat::Float16, 3, 0}}};
  for (const auto& layout : bad) EXPECT_FALSE(mesh->SetVertexAttributes(layout));
  // Each refused layout logs exactly one error.
  EXPECT_EQ(log.Count(platform::LogKind::Error), bad.size());
  // Two of the layouts name another stream for the normal, so stream 0 here shows that a refusal
  // leaves the old layout whole.
  EXPECT_EQ(mesh->GetVertexAttributeStream(VertexAttribute::Normal), 0);
}

TEST(MeshLayout, TangentsFollowTheTextureUAcrossTheNormal) {
  std::unique_ptr<Mesh> mesh = Quad();
  mesh->RecalculateTangents();
  for (const Vector4& t : mesh->tangents()) {
    EXPECT_NEAR(t.x, 1.0f, 1e-6f);
    EXPECT_NEAR(t.y, 0.0f, 1e-6f);
    EXPECT_NEAR(t.z, 0.0f, 1e-6f);
    // w holds only the side of the bitangent, so it is +1 or -1; which one is left open, and the
    // mirrored quad below is compared with it.
    EXPECT_EQ(std::abs(t.w), 1.0f);
  }
  // v running the other way flips the bitangent's side.
  std::unique_ptr<Mesh> mirrored = Quad();
  // Swaps v between the z = 0 and z = 1 edges and keeps u, so only the handedness changes.
  mirrored->SetUV({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  mirrored->RecalculateTangents();
  EXPECT_EQ(mirrored->tangents()[0].w, -mesh->tangents()[0].w);
  // Without texture coordinates nothing is made.
  std::unique_ptr<Mesh> bare = Quad();
  bare->SetUV({});
  bare->RecalculateTangents();
  EXPECT_TRUE(bare->tangents().empty());
}

class MeshLayoutGpuTest : public platform_test::GpuRenderTest {};

TEST_P(MeshLayoutGpuTest, TheGpuCopyFollowsTheLayoutAndBuffersFillFromArrays) {
  MakeCamera(platform::Color(0, 0, 0));
  rt().Frame();
  if (!platform::SystemInfo::supportsComputeShaders()) GTEST_SKIP() << "no compute shaders in this context";
  std::unique_ptr<Mesh> mesh = Quad();
  mesh->RecalculateTangents();
  // Stream 0 now holds position 12, normal 12 and half-float tangent 8, a stride of 32; UV0 goes
  // to stream 1 and must not count towards it.
  ASSERT_TRUE(mesh->SetVertexAttributes({{VertexAttribute::Tangent, VertexAttributeFormat::Float16, 4, 0},
                                         {VertexAttribute::TexCoord0, VertexAttributeFormat::Float32, 2, 1}}));
  platform::GraphicsBuffer vertices = mesh->GetVertexBuffer(0);
  ASSERT_TRUE(vertices.IsValid());
  EXPECT_EQ(vertices.stride(), 12 + 12 + 8);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(4 * vertices.stride()));
  ASSERT_TRUE(vertices.GetData(bytes));
  float position[3];
  // Vertex 2 starts at byte 2 x 32 = 64 with its position first, and Quad puts that corner at (1,
  // 0, 1). memcpy reads floats out of raw bytes without alignment or aliasing trouble.
  std::memcpy(position, &bytes[static_cast<std::size_t>(2 * vertices.stride())], sizeof position);
  EXPECT_EQ(position[0], 1.0f);
  EXPECT_EQ(position[2], 1.0f);
  std::uint16_t tangent[4];
  // Byte 24 is the tangent of vertex 0, behind its position and normal.
  std::memcpy(tangent, &bytes[24], sizeof tangent);
  EXPECT_EQ(tangent[0], 0x3c00u);  // 1.0 as a half float
  EXPECT_EQ(tangent[1], 0u);

  // Three elements of 8 bytes give 24 bytes, filled by six 4-byte integers: the array's element
  // size need not equal the stride, only the bytes have to fit.
  platform::GraphicsBuffer records(platform::GraphicsBuffer::Target::Structured, 3, 8);
  const std::vector<std::int32_t> values{1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(records.SetData(values));
  std::vector<std::uint8_t> back(24);
  ASSERT_TRUE(records.GetData(back));
  std::int32_t last = 0;
  // The sixth integer lies at byte 5 x 4 = 20, so reading it shows that the data arrived to its
  // end.
  std::memcpy(&last, &back[20], 4);
  EXPECT_EQ(last, 6);
  records.Release();
  // Releasing twice must be harmless.
  records.Release();
  EXPECT_FALSE(records.IsValid());
}

INSTANTIATE_TEST_SUITE_P(Backends, MeshLayoutGpuTest, platform_test::kBothBackends, platform_test::BackendName);

}  // namespace
