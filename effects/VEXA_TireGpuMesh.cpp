/*
 * Binds one mesh to a compute program that reshapes its vertices on the GPU. Create checks the
 * vertex layout, the source data and the kernels, fills the rest and adjacency buffers from the
 * source mesh, and takes a handle to the mesh's own vertex buffer. Enqueue then records the
 * deformation into a command buffer that the caller runs, while Restore builds and executes its
 * own at once. Both go through Bind, which hands the same layout numbers and the two common
 * buffers to the kernel about to be dispatched. Vertex count, stride and offsets are read once in
 * Create, so a mesh whose layout changes later needs a new binding.
 */
#include "vexa/effects/VEXA_TireGpuMesh.h"

#include <cmath>

#include "vexa/platform/render/mesh.h"

namespace QuorvaneGames {

using platform::GraphicsBuffer;
using platform::Vector4;
using platform::VertexAttribute;
using platform::VertexAttributeFormat;

namespace {

// Position, normal and tangent present in stream 0 as 32-bit floats of 3, 3 and 4 components.
bool StreamZeroFloats(const platform::Mesh& mesh) {
  // The kernels get a stride and three byte offsets for one buffer, so each attribute must sit in
  // stream 0 with exactly this component count. A half-precision normal or a tangent of 3
  // components is refused here, because nothing later converts it.
  const struct {
    VertexAttribute attribute;
    int dimension;
  } needed[] = {{VertexAttribute::Position, 3}, {VertexAttribute::Normal, 3}, {VertexAttribute::Tangent, 4}};
  for (const auto& n : needed)
    if (!mesh.HasVertexAttribute(n.attribute) || mesh.GetVertexAttributeStream(n.attribute) != 0 ||
        mesh.GetVertexAttributeFormat(n.attribute) != VertexAttributeFormat::Float32 ||
        mesh.GetVertexAttributeDimension(n.attribute) != n.dimension)
      return false;
  return true;
}

// Compute vector parameters have four components, so w is filled with 0.
Vector4 Of(platform::Vector3 v) { return Vector4(v.x, v.y, v.z, 0.0f); }

}  // namespace

VEXA_TireGpuMesh::~VEXA_TireGpuMesh() { Dispose(); }

// A counting sort of triangle corners by vertex. The first pass counts the corners of each vertex,
// the second turns the counts into start positions, the third drops each corner's triangle number
// into its slot. Triangles {0,1,2, 2,1,3} with 4 vertices give ranges (0,1) (1,2) (3,2) (5,1) and
// adjacency {0,0,1,0,1,1}. Every index must lie in 0 to vertexCount - 1, since it is used directly
// as a subscript.
void VEXA_TireGpuMesh::BuildAdjacency(std::span<const int> triangles, int vertexCount, std::vector<int>& ranges,
                                      std::vector<int>& adjacency) {
  const auto n = static_cast<std::size_t>(vertexCount);
  std::vector<int> counts(n, 0);
  for (int v : triangles) ++counts[static_cast<std::size_t>(v)];
  ranges.assign(2 * n, 0);
  int first = 0;
  // A vertex that no triangle uses gets a count of 0, and its start equals that of the next
  // vertex.
  for (std::size_t v = 0; v < n; ++v) {
    ranges[2 * v] = first;
    ranges[2 * v + 1] = counts[v];
    first += counts[v];
  }
  adjacency.assign(triangles.size(), 0);
  // Slots already filled per vertex, so that a second corner of the same vertex lands behind the
  // first.
  std::vector<int> next(n, 0);
  for (std::size_t k = 0; k < triangles.size(); ++k) {
    const auto v = static_cast<std::size_t>(triangles[k]);
    // Three consecutive corners form one triangle, so corner 4 belongs to triangle 4 / 3 = 1.
    adjacency[static_cast<std::size_t>(ranges[2 * v] + next[v]++)] = static_cast<int>(k / 3);
  }
}

// Up to the target switch near the end the mesh is only queried, so a refusal before that point
// leaves it as it was. Buffers already made by then are released when the shared pointer goes out
// of scope.
std::shared_ptr<VEXA_TireGpuMesh> VEXA_TireGpuMesh::Create(platform::Mesh& mesh, const platform::Mesh& source,
                                                           platform::ComputeShader& program, bool deformMesh,
                                                           std::span<const float> weights,
                                                           std::span<const float> centers, std::string& error) {
  // The constructor is private, which std::make_shared could not reach, hence the plain new.
  std::shared_ptr<VEXA_TireGpuMesh> made(new VEXA_TireGpuMesh());
  VEXA_TireGpuMesh& g = *made;
  // Only the address is kept, so the program must outlive this binding.
  g.shader = &program;
  g.deform = deformMesh;
  g.count = mesh.vertexCount();
  if (!StreamZeroFloats(mesh)) {
    error = "Tire compute requires float position, normal and tangent data in stream zero: " + mesh.name();
    return nullptr;
  }
  g.stride = mesh.GetVertexBufferStride(0);
  g.positionOffset = mesh.GetVertexAttributeOffset(VertexAttribute::Position);
  g.normalOffset = mesh.GetVertexAttributeOffset(VertexAttribute::Normal);
  g.tangentOffset = mesh.GetVertexAttributeOffset(VertexAttribute::Tangent);
  g.deformKernel = program.FindKernel("DeformVertices");
  g.frameKernel = program.FindKernel("TriangleFrames");
  g.normalKernel = program.FindKernel("VertexFrames");
  g.restoreKernel = program.FindKernel("RestoreVertices");

  const std::vector<platform::Vector3>& positions = source.vertices();
  const std::vector<platform::Vector3>& normals = source.normals();
  const std::vector<Vector4>& tangents = source.tangents();
  const std::vector<platform::Vector2>& uv = source.uv();
  const auto n = static_cast<std::size_t>(g.count);
  // The count comes from the written mesh but the arrays from the source, so this also proves that
  // the two have the same number of vertices. The loop below reads all four arrays with one index.
  if (normals.size() != n || tangents.size() != n || uv.size() != n || positions.size() != n) {
    error = "Tire compute requires normals, tangents and UV0: " + mesh.name();
    return nullptr;
  }
  if (g.deformKernel < 0 || g.frameKernel < 0 || g.normalKernel < 0 || g.restoreKernel < 0) {
    error = "Tire compute program '" + program.name() + "' lacks a kernel: " + mesh.name();
    return nullptr;
  }
  std::vector<RestVertex> rest(n);
  for (std::size_t i = 0; i < n; ++i) {
    RestVertex& r = rest[i];
    // Weights and centers may be shorter than the vertex list, or empty. The vertices past their
    // end get 0 for both.
    r = {{positions[i].x, positions[i].y, positions[i].z},
         {normals[i].x, normals[i].y, normals[i].z},
         {tangents[i].x, tangents[i].y, tangents[i].z, tangents[i].w},
         {uv[i].x, uv[i].y},
         {i < weights.size() ? weights[i] : 0.0f, i < centers.size() ? centers[i] : 0.0f}};
  }
  g.restBuffer = GraphicsBuffer(GraphicsBuffer::Target::Structured, g.count, static_cast<int>(sizeof(RestVertex)));
  if (!g.restBuffer.IsValid() || !g.restBuffer.SetData(rest)) {
    error = "Tire compute could not make its rest buffer: " + mesh.name();
    return nullptr;  // the binding's destructor releases what exists
  }
  if (deformMesh) {
    const std::vector<int>& triangles = source.triangles();
    g.triangleCount = static_cast<int>(triangles.size() / 3);
    std::vector<int> ranges;
    std::vector<int> adjacency;
    BuildAdjacency(triangles, g.count, ranges, adjacency);
    const int indexCount = static_cast<int>(triangles.size());
    // Without triangles these three buffers stay unmade. Enqueue relies on triangleCount being 0
    // in that case and returns before it would bind them.
    if (indexCount > 0) {
      g.indexBuffer = GraphicsBuffer(GraphicsBuffer::Target::Structured, indexCount, 4);
      g.adjacencyBuffer = GraphicsBuffer(GraphicsBuffer::Target::Structured, indexCount, 4);
      g.frameBuffer = GraphicsBuffer(GraphicsBuffer::Target::Structured, g.triangleCount, 36);
    }
    g.rangeBuffer = GraphicsBuffer(GraphicsBuffer::Target::Structured, g.count, 8);
    // The frame buffer gets no data from the CPU, because the triangle kernel fills it, so only
    // its validity is tested. The range buffer exists even without triangles, with one pair of
    // ints (8 bytes) per vertex.
    if ((indexCount > 0 && (!g.indexBuffer.SetData(triangles) || !g.adjacencyBuffer.SetData(adjacency) ||
                            !g.frameBuffer.IsValid())) ||
        !g.rangeBuffer.SetData(ranges)) {
      error = "Tire compute could not make its adjacency buffers: " + mesh.name();
      return nullptr;
    }
  }
  // Raw access is added to the targets the mesh already has. This comes before the buffer is
  // fetched, so that the handle refers to a buffer made with the new target.
  mesh.SetVertexBufferTarget(mesh.vertexBufferTarget() | static_cast<unsigned>(GraphicsBuffer::Target::Raw));
  mesh.UploadMeshData(false);
  g.vertexBuffer = mesh.GetVertexBuffer(0);
  if (!g.vertexBuffer.IsValid()) {
    error = "Tire compute could not open the vertex buffer of " + mesh.name();
    return nullptr;
  }
  // Room for the deformed vertices inside the culling box: the box grows by
  // its own diagonal on every axis, once.
  platform::Bounds bounds = mesh.bounds();
  // A box of 0.3 × 0.4 × 1.2 has a diagonal of 1.3 and becomes 1.6 × 1.7 × 2.5. The growth starts
  // from the mesh's present bounds, so a second Create on the same mesh would enlarge them again.
  const float diagonal = bounds.size().magnitude();
  bounds.SetSize(bounds.size() + platform::Vector3(diagonal, diagonal, diagonal));
  mesh.SetBounds(bounds);
  return made;
}

// Buffer parameters belong to a single kernel, so this must run for every kernel before its
// dispatch. Binding them for one kernel does not serve the next.
void VEXA_TireGpuMesh::Bind(platform::CommandBuffer& commands, int kernel) {
  commands.SetComputeIntParam(*shader, "_VertexCount", count);
  commands.SetComputeIntParam(*shader, "_Stride", stride);
  commands.SetComputeIntParam(*shader, "_PositionOffset", positionOffset);
  commands.SetComputeIntParam(*shader, "_NormalOffset", normalOffset);
  commands.SetComputeIntParam(*shader, "_TangentOffset", tangentOffset);
  commands.SetComputeBufferParam(*shader, kernel, "_Vertices", vertexBuffer);
  commands.SetComputeBufferParam(*shader, kernel, "_Rest", restBuffer);
}

// Records up to three dispatches whose order matters: the triangle frames are computed from the
// moved positions, and the vertex frames are gathered from the triangle frames. Nothing runs until
// the caller executes the command buffer.
void VEXA_TireGpuMesh::Enqueue(platform::CommandBuffer& commands, const platform::Matrix4x4& toWorld,
                               const platform::Matrix4x4& toLocal, platform::Vector3 normal, platform::Vector3 axle,
                               platform::Vector3 contact, platform::Vector3 center, platform::Vector3 offset,
                               float radius, float compression, float bulge, float beadRatio) {
  if (shader == nullptr) return;
  Bind(commands, deformKernel);
  commands.SetComputeMatrixParam(*shader, "_ToWorld", toWorld);
  commands.SetComputeMatrixParam(*shader, "_ToLocal", toLocal);
  commands.SetComputeVectorParam(*shader, "_ContactNormal", Of(normal));
  commands.SetComputeVectorParam(*shader, "_Axle", Of(axle));
  commands.SetComputeVectorParam(*shader, "_Contact", Of(contact));
  commands.SetComputeVectorParam(*shader, "_Center", Of(center));
  commands.SetComputeVectorParam(*shader, "_Offset", Of(offset));
  // The fourth component tells the kernel whether this mesh has rubber to deform, as 1 or 0.
  commands.SetComputeVectorParam(*shader, "_Shape", Vector4(radius, compression, bulge, deform ? 1.0f : 0.0f));
  commands.SetComputeFloatParam(*shader, "_BeadRatio", beadRatio);
  // Group counts round up: 300 vertices need 3 groups, which start 384 threads, and _VertexCount
  // carries the real number.
  commands.DispatchCompute(*shader, deformKernel, Groups(count), 1, 1);
  // Without compression the rest normals and tangents written by the first kernel still fit, so
  // the two frame passes are skipped. The negated comparison also stops here for a NaN
  // compression.
  if (!(compression > 0.0f) || !deform || triangleCount == 0) return;
  Bind(commands, frameKernel);
  commands.SetComputeIntParam(*shader, "_TriangleCount", triangleCount);
  commands.SetComputeBufferParam(*shader, frameKernel, "_Indices", indexBuffer);
  commands.SetComputeBufferParam(*shader, frameKernel, "_Frames", frameBuffer);
  commands.DispatchCompute(*shader, frameKernel, Groups(triangleCount), 1, 1);
  Bind(commands, normalKernel);
  commands.SetComputeBufferParam(*shader, normalKernel, "_Ranges", rangeBuffer);
  commands.SetComputeBufferParam(*shader, normalKernel, "_Adjacency", adjacencyBuffer);
  commands.SetComputeBufferParam(*shader, normalKernel, "_Frames", frameBuffer);
  commands.DispatchCompute(*shader, normalKernel, Groups(count), 1, 1);
}

// Needs no frame passes, since the rest records hold the normals and tangents as well as the
// positions.
bool VEXA_TireGpuMesh::Restore() {
  if (shader == nullptr) return false;
  platform::CommandBuffer commands;
  commands.name = "Restore Tire GPU";
  Bind(commands, restoreKernel);
  commands.DispatchCompute(*shader, restoreKernel, Groups(count), 1, 1);
  // The command buffer is released when it leaves scope, also on failure.
  return platform::Graphics::ExecuteCommandBuffer(commands);
}

// Buffers that were never made, such as the index and adjacency buffers of a mesh without rubber,
// fail IsValid and are passed over. That lets the destructor clean up after a Create that stopped
// halfway.
void VEXA_TireGpuMesh::Dispose() {
  for (GraphicsBuffer* buffer :
       {&vertexBuffer, &restBuffer, &indexBuffer, &rangeBuffer, &adjacencyBuffer, &frameBuffer})
    if (buffer->IsValid()) buffer->Release();
}

}  // namespace QuorvaneGames
