#pragma once
// VEXA_TireGpuMesh: one deformed tire mesh (a private copy made by
// VEXA_TireDeformation) bound to the four compute kernels of the tire
// program, so that the per-vertex work runs on the GPU and writes straight
// into the mesh's own vertex buffer (stream 0, raw access). It owns the
// buffers the kernels need: 56-byte rest records, and for a mesh with rubber
// the triangle indices, per-vertex ranges into a triangle adjacency list and
// per-triangle frames. The mesh's CPU data is never changed by this path.
//
// Kernels, 128 threads along one dimension:
//   "DeformVertices"  positions from the rest records and the contact (the
//                     CPU path's formula); rest normals and tangents
//   "TriangleFrames"  per triangle its area-weighted normal and UV directions
//   "VertexFrames"    per vertex the normal and tangent of its triangles
//   "RestoreVertices" the rest position, normal and tangent back

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/compute_shader.h"

namespace platform {
class Mesh;
}

namespace QuorvaneGames {

class VEXA_TireGpuMesh {
 public:
  // One rest record as the kernels read it (little-endian 32-bit floats).
  struct RestVertex {
    float position[3];  // the source's vertex position, holder-local, m
    float normal[3];
    float tangent[4];   // x, y, z, w
    float uv[2];        // first texture coordinate
    float shape[2];     // rubber weight (1 or 0), the tire's axial centre ratio
  };
  static_assert(sizeof(RestVertex) == 56);

  // A binding of `mesh` (the copy that is shown and written) made from
  // `source`; nullptr with the reason in `error` (whatever was made is
  // released again).
  static std::shared_ptr<VEXA_TireGpuMesh> Create(platform::Mesh& mesh, const platform::Mesh& source,
                                                  platform::ComputeShader& shader, bool deform,
                                                  std::span<const float> weights, std::span<const float> centers,
                                                  std::string& error);
  ~VEXA_TireGpuMesh();
  VEXA_TireGpuMesh(const VEXA_TireGpuMesh&) = delete;
  VEXA_TireGpuMesh& operator=(const VEXA_TireGpuMesh&) = delete;

  // Records one deformation of the mesh: holder matrices, unit contact
  // normal and axle, contact point, sunk wheel centre and offset (world), m.
  void Enqueue(platform::CommandBuffer& commands, const platform::Matrix4x4& toWorld,
               const platform::Matrix4x4& toLocal, platform::Vector3 normal, platform::Vector3 axle,
               platform::Vector3 contact, platform::Vector3 center, platform::Vector3 offset, float radius,
               float compression, float bulge, float beadRatio);
  // The rest shape back into the vertex buffer at once; false when the
  // dispatch failed.
  bool Restore();
  // Releases the buffers that exist; safe to call again.
  void Dispose();

  // Groups of 128 threads for n items.
  static int Groups(int n) { return (n + 127) / 128; }

  platform::ComputeShader* shader = nullptr;
  bool deform = false;
  int count = 0;           // vertices
  int stride = 0;          // bytes per vertex of stream 0
  int positionOffset = 0;  // bytes
  int normalOffset = 0;
  int tangentOffset = 0;
  int deformKernel = -1, frameKernel = -1, normalKernel = -1, restoreKernel = -1;
  int triangleCount = 0;
  platform::GraphicsBuffer vertexBuffer;    // the mesh's stream 0, raw
  platform::GraphicsBuffer restBuffer;      // count × 56 bytes
  platform::GraphicsBuffer indexBuffer;     // triangle indices (rubber meshes only)
  platform::GraphicsBuffer rangeBuffer;     // per vertex (first, count)
  platform::GraphicsBuffer adjacencyBuffer; // triangle numbers, one per triangle index
  platform::GraphicsBuffer frameBuffer;     // triangleCount × 36 bytes, kernels only

  // The per-vertex ranges and triangle lists of a triangle index list (for
  // tests: the vertex's corners in index-list order).
  static void BuildAdjacency(std::span<const int> triangles, int vertexCount, std::vector<int>& ranges,
                             std::vector<int>& adjacency);

 private:
  VEXA_TireGpuMesh() = default;
  void Bind(platform::CommandBuffer& commands, int kernel);
};

}  // namespace QuorvaneGames
