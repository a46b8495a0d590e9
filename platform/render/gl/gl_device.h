#pragma once
// GlDevice: the GPU copies of meshes and textures for one OpenGL context, and
// the context they belong to. The renderer owns one; while its context is
// usable it is the current device, through which compute programs and
// graphics buffers reach the same GPU meshes the renderer draws. Internal to
// platform/render/gl.

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "vexa/platform/render/mesh.h"
#include "vexa/platform/scene/ref.h"

namespace platform {

class Texture2D;
class Window;

// A mesh's copy on the GPU: one interleaved vertex buffer in the layout the
// mesh describes (GetVertexBufferStride, GetVertexAttributeOffset), the bone
// weights in a second buffer, the triangle list in a third.
struct GpuMesh {
  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  GLuint skinBuffer = 0;
  GLuint indexBuffer = 0;
  GLuint streamBuffers[3] = {0, 0, 0};  // vertex streams 1..3, when the layout uses them
  std::uint64_t version = 0;
  std::uint64_t lastUsed = 0;  // frame number
  int vertexCount = 0;
  int stride = 0;
  int positionOffset = 0;
  bool hasNormals = false;
  bool hasColors = false;
  bool hasSkin = false;
  bool raw = false;  // compute programs write the vertex buffer
  Ref<const Mesh> owner;  // the mesh, read absent once it is gone
  std::vector<SubMeshDescriptor> subMeshes;

  void Upload(const Mesh& mesh, std::vector<float>& staging);
  // Replaces the positions (and normals) only, for blend-shaped meshes.
  void UpdatePositions(const Mesh& mesh, std::span<const Vector3> positions, std::span<const Vector3> normals,
                       std::vector<float>& staging);
  void Release();
};

struct GpuTexture {
  GLuint texture = 0;
  std::uint64_t version = 0;
  std::uint64_t lastUsed = 0;
};

class GlDevice {
 public:
  explicit GlDevice(Window& window) : window_(window), serial_(NextSerial()) {}
  // Unique per device made in this process (a later device may reuse an
  // earlier one's address, never its serial).
  std::uint64_t serial() const { return serial_; }

  // The device whose context is usable now (made current), or nullptr.
  static GlDevice* Current();
  static void SetCurrent(GlDevice* device);

  Window& window() { return window_; }
  bool MakeCurrent();
  bool supportsCompute() const { return supportsCompute_; }
  void SetSupportsCompute(bool on) { supportsCompute_ = on; }

  std::uint64_t frameNumber = 0;
  // The mesh's GPU copy, uploaded when missing or stale; nullptr for a mesh
  // with no vertices or triangles.
  GpuMesh* MeshOnGpu(const Mesh& mesh);
  GpuMesh* FindMesh(std::uint64_t meshId);
  // The texture's GPU copy (a white pixel for nullptr).
  GLuint TextureOnGpu(const Texture2D* texture);
  GLuint whiteTexture();
  // Frees copies unused for a while.
  void DropUnused();
  // Frees every copy (with the context current) or forgets them (context gone).
  void Release();
  void Forget();

  std::vector<float> staging;  // upload scratch, kept

 private:
  static std::uint64_t NextSerial() {
    static std::uint64_t next = 0;
    return ++next;
  }
  Window& window_;
  std::uint64_t serial_ = 0;
  bool supportsCompute_ = false;
  std::unordered_map<std::uint64_t, GpuMesh> meshes_;  // by mesh instance id
  std::unordered_map<std::uint64_t, GpuTexture> textures_;  // by texture instance id
  GLuint white_ = 0;
};

}  // namespace platform
