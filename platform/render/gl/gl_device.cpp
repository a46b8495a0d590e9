// epoxy's GL header must come before any Khronos header.
#include "vexa/platform/render/gl/gl_device.h"

#include <algorithm>
#include <cstring>

#include "vexa/platform/render/gl/window.h"
#include "vexa/platform/render/texture.h"

namespace platform {

namespace {
// Not owned: whoever calls SetCurrent keeps the device alive and sets nullptr before it goes away.
GlDevice* g_current = nullptr;
constexpr std::uint64_t kKeepUnusedFrames = 120;

// While a buffer is bound to GL_ARRAY_BUFFER, GL reads the pointer argument of the attribute calls
// as a byte offset into it; this makes such a value.
const void* Offset(int bytes) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes)); }

// IEEE half float of a float, rounded to nearest even.
std::uint16_t ToHalf(float value) {
  std::uint32_t f = 0;
  std::memcpy(&f, &value, sizeof f);
  // Moves the sign from bit 31 to bit 15. It is carried through every path, so -0 stays -0.
  const std::uint32_t sign = (f >> 16) & 0x8000u;
  const std::uint32_t exponent = (f >> 23) & 0xffu;
  std::uint32_t mantissa = f & 0x7fffffu;
  // Infinity stays infinity, and a NaN stays a NaN: its mantissa is reduced to one set bit, so it
  // cannot turn into infinity.
  if (exponent == 0xffu) return static_cast<std::uint16_t>(sign | 0x7c00u | (mantissa != 0 ? 0x200u : 0u));
  // Changes the exponent bias from 127 to 15. For 1.0f the exponent field is 127, so e is 15 and
  // the result is 0x3c00.
  const int e = static_cast<int>(exponent) - 127 + 15;
  // Too large for a half: 65536 gives e = 31 and becomes infinity.
  if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7c00u);
  // Below the smallest normal half, the result is a subnormal with the leading 1 written out. For
  // 2^-24 the exponent field is 103, so e is -9 and the shift 23, and 0x800000 >> 23 gives 1, the
  // smallest half there is.
  if (e <= 0) {
    // Less than half of that smallest value, so it rounds to zero. This also keeps the shift at 24
    // or below.
    if (e < -10) return static_cast<std::uint16_t>(sign);
    mantissa |= 0x800000u;
    const int shift = 14 - e;
    std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
    const std::uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1u) != 0)) ++half;
    return static_cast<std::uint16_t>(sign | half);
  }
  std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
  const std::uint32_t rest = mantissa & 0x1fffu;
  // A carry out of the mantissa runs into the exponent, which is the right result: 65520 gives
  // 0x7bff with a rest of exactly 0x1000, and as 0x7bff is odd it rounds up to 0x7c00, infinity.
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0)) ++half;
  return static_cast<std::uint16_t>(sign | half);
}

// The components of one attribute of vertex i.
int Components(const Mesh::DrawData& d, std::span<const Vector3> positions, std::span<const Vector3> normals,
               VertexAttribute a, std::size_t i, float out[4]) {
  // Returns how many floats of out were written. The array behind the attribute must hold an
  // element i; there is no check, so only attributes the mesh really has may be asked for.
  switch (a) {
    case VertexAttribute::Position:
      out[0] = positions[i].x, out[1] = positions[i].y, out[2] = positions[i].z;
      return 3;
    case VertexAttribute::Normal:
      out[0] = normals[i].x, out[1] = normals[i].y, out[2] = normals[i].z;
      return 3;
    case VertexAttribute::Tangent:
      out[0] = d.tangents[i].x, out[1] = d.tangents[i].y, out[2] = d.tangents[i].z, out[3] = d.tangents[i].w;
      return 4;
    case VertexAttribute::Color:
      out[0] = d.colors[i].r, out[1] = d.colors[i].g, out[2] = d.colors[i].b, out[3] = d.colors[i].a;
      return 4;
    case VertexAttribute::TexCoord0:
      out[0] = d.uv[i].x, out[1] = d.uv[i].y;
      return 2;
  }
  return 0;
}

// Writes the vertex records of one stream, laid out as the mesh describes
// (formats converted), into `out` (bytes, in floats' storage); its byte size.
std::size_t Interleave(const Mesh& mesh, const Mesh::DrawData& d, std::span<const Vector3> positions,
                       std::span<const Vector3> normals, int stream, std::vector<float>& out) {
  const std::size_t n = d.vertices.size();
  const auto stride = static_cast<std::size_t>(mesh.GetVertexBufferStride(stream));
  const std::size_t bytes = n * stride;
  // Rounds up to whole floats, so 10 bytes take 3 floats. The zeros also fill any gaps between
  // attributes, and reusing the vector keeps its capacity from one mesh to the next.
  out.assign((bytes + 3) / 4, 0.0f);
  auto* base = reinterpret_cast<std::uint8_t*>(out.data());
  for (const VertexAttributeDescriptor& a : mesh.GetVertexAttributes()) {
    if (a.stream != stream) continue;
    const auto offset = static_cast<std::size_t>(mesh.GetVertexAttributeOffset(a.attribute));
    for (std::size_t i = 0; i < n; ++i) {
      float c[4] = {};
      const int count = Components(d, positions, normals, a.attribute, i, c);
      // With a stride of 20 and an offset of 12, vertex 2 is written at byte 52.
      std::uint8_t* at = base + i * stride + offset;
      // Halves take 2 bytes per component, so a normal fills 6. Every other format is written as
      // 32-bit floats.
      if (a.format == VertexAttributeFormat::Float16) {
        for (int k = 0; k < count; ++k) {
          const std::uint16_t h = ToHalf(c[k]);
          std::memcpy(at + 2 * k, &h, sizeof h);
        }
      } else {
        std::memcpy(at, c, sizeof(float) * static_cast<std::size_t>(count));
      }
    }
  }
  return bytes;
}

// Stream 0 has its own member because compute programs reach it through GraphicsBuffer::glName;
// streams 1 to 3 are streamBuffers[0] to [2].
GLuint& StreamBuffer(GpuMesh& gpu, int stream) { return stream == 0 ? gpu.vertexBuffer : gpu.streamBuffers[stream - 1]; }
}  // namespace

void GpuMesh::Upload(const Mesh& mesh, std::vector<float>& staging) {
  const Mesh::DrawData d = mesh.drawData();
  // Names are made once and kept, so uploading a changed mesh refills the same buffers.
  if (vertexArray == 0) {
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
  }
  vertexCount = static_cast<int>(d.vertices.size());
  stride = mesh.GetVertexBufferStride(0);
  hasNormals = !d.normals.empty();
  hasColors = !d.colors.empty();
  hasSkin = !d.boneWeights.empty();
  raw = (mesh.vertexBufferTarget() & 2u) != 0;  // GraphicsBuffer::Target::Raw
  owner = Ref<const Mesh>(&mesh);
  const GLenum usage = mesh.isDynamic() || raw ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  glBindVertexArray(vertexArray);
  for (int stream = 0; stream < 4; ++stream) {
    // A stride of 0 means the mesh has nothing in this stream.
    if (mesh.GetVertexBufferStride(stream) == 0) continue;
    GLuint& buffer = StreamBuffer(*this, stream);
    if (buffer == 0) glGenBuffers(1, &buffer);
    const std::size_t bytes = Interleave(mesh, d, d.vertices, d.normals, stream, staging);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Replaces the whole storage, so the vertex count or layout may differ from the last upload.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), staging.data(), usage);
  }
  auto attribute = [&](GLuint location, GLint size, VertexAttribute a) {
    const int offset = mesh.GetVertexAttributeOffset(a);
    // The vertex array remembers attributes from an earlier upload, so one the mesh no longer has
    // must be switched off explicitly.
    if (offset < 0) {
      glDisableVertexAttribArray(location);
      return;
    }
    const int stream = mesh.GetVertexAttributeStream(a);
    // glVertexAttribPointer records the buffer bound at this moment, so the stream's buffer has to
    // be bound before it.
    glBindBuffer(GL_ARRAY_BUFFER, StreamBuffer(*this, stream));
    const GLenum type = mesh.GetVertexAttributeFormat(a) == VertexAttributeFormat::Float16 ? GL_HALF_FLOAT : GL_FLOAT;
    glVertexAttribPointer(location, size, type, GL_FALSE, mesh.GetVertexBufferStride(stream), Offset(offset));
    glEnableVertexAttribArray(location);
  };
  // These location numbers, with 4 and 5 for the skin below, are a contract with the vertex
  // shaders and can only be changed together with them.
  attribute(0, 3, VertexAttribute::Position);
  attribute(1, 3, VertexAttribute::Normal);
  attribute(2, 4, VertexAttribute::Color);
  attribute(3, 2, VertexAttribute::TexCoord0);
  attribute(6, 4, VertexAttribute::Tangent);
  if (hasSkin) {
    if (skinBuffer == 0) glGenBuffers(1, &skinBuffer);
    static_assert(sizeof(BoneWeight) == 32);
    glBindBuffer(GL_ARRAY_BUFFER, skinBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.boneWeights.size_bytes()), d.boneWeights.data(), usage);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(BoneWeight), Offset(16));
    glEnableVertexAttribArray(4);
    glVertexAttribIPointer(5, 4, GL_INT, sizeof(BoneWeight), Offset(0));
    glEnableVertexAttribArray(5);
  } else {
    glDisableVertexAttribArray(4);
    glDisableVertexAttribArray(5);
  }
  // Indices are checked to name vertices, so they are never negative.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.triangles.size_bytes()), d.triangles.data(), usage);
  // The vertex array goes first: the index buffer binding is part of its state, and unbinding that
  // buffer while the array is bound would take it away from the mesh.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  subMeshes.assign(d.subMeshes.begin(), d.subMeshes.end());
  // MeshOnGpu compares this with the mesh's version to decide on the next upload.
  version = mesh.version();
}

// Overwrites the vertex streams inside their existing storage, so the mesh must have the vertex
// count and layout of its last Upload, and positions one element per vertex. Records are
// interleaved, so the other attributes are written again from the mesh. The version stays, so
// MeshOnGpu sees no reason to upload.
void GpuMesh::UpdatePositions(const Mesh& mesh, std::span<const Vector3> positions, std::span<const Vector3> normals,
                              std::vector<float>& staging) {
  const Mesh::DrawData d = mesh.drawData();
  for (int stream = 0; stream < 4; ++stream) {
    if (mesh.GetVertexBufferStride(stream) == 0 || StreamBuffer(*this, stream) == 0) continue;
    // Without new normals the mesh's own are used.
    const std::size_t bytes = Interleave(mesh, d, positions, normals.empty() ? d.normals : normals, stream, staging);
    glBindBuffer(GL_ARRAY_BUFFER, StreamBuffer(*this, stream));
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), staging.data());
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The context that made the objects must be current. Setting the names to 0 lets Release be called
// twice and makes a later Upload start with new ones.
void GpuMesh::Release() {
  if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
  if (vertexBuffer != 0) glDeleteBuffers(1, &vertexBuffer);
  if (skinBuffer != 0) glDeleteBuffers(1, &skinBuffer);
  if (indexBuffer != 0) glDeleteBuffers(1, &indexBuffer);
  for (GLuint& buffer : streamBuffers)
    if (buffer != 0) glDeleteBuffers(1, &buffer);
  vertexArray = vertexBuffer = skinBuffer = indexBuffer = 0;
  streamBuffers[0] = streamBuffers[1] = streamBuffers[2] = 0;
}

GlDevice* GlDevice::Current() { return g_current; }
void GlDevice::SetCurrent(GlDevice* device) { g_current = device; }

bool GlDevice::MakeCurrent() { return window_.isOpen() && window_.MakeCurrent(); }

GpuMesh* GlDevice::MeshOnGpu(const Mesh& mesh) {
  const Mesh::DrawData d = mesh.drawData();
  // Tested before the map is touched, so a mesh with nothing to draw gets no entry.
  if (d.vertices.empty() || d.triangles.empty()) return nullptr;
  GpuMesh& gpu = meshes_[mesh.GetInstanceID()];
  // Covers a new entry, which has no vertex array yet, and a mesh changed since its upload. For a
  // compute-written copy such an upload puts the mesh's own vertices back.
  if (gpu.vertexArray == 0 || gpu.version != mesh.version()) gpu.Upload(mesh, staging);
  gpu.lastUsed = frameNumber;
  return &gpu;
}

// Only looks: it neither uploads nor refreshes lastUsed, so it does not keep a copy from being
// dropped.
GpuMesh* GlDevice::FindMesh(std::uint64_t meshId) {
  auto it = meshes_.find(meshId);
  return it != meshes_.end() ? &it->second : nullptr;
}

// Stands in where a material has no texture: multiplying by white leaves a colour unchanged. It is
// made on first use and needs a current context then.
GLuint GlDevice::whiteTexture() {
  if (white_ == 0) {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return white_;
}

GLuint GlDevice::TextureOnGpu(const Texture2D* texture) {
  if (texture == nullptr) return whiteTexture();
  GpuTexture& gpu = textures_[texture->GetInstanceID()];
  gpu.lastUsed = frameNumber;
  // A copy that is up to date is returned without being bound, so callers bind the name
  // themselves.
  if (gpu.texture != 0 && gpu.version == texture->version()) return gpu.texture;
  if (gpu.texture == 0) glGenTextures(1, &gpu.texture);
  glBindTexture(GL_TEXTURE_2D, gpu.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture->pixelData().data());
  const bool mips = texture->hasMipmaps();
  // Has to follow glTexImage2D, as the smaller levels are computed from level 0.
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  const GLint wrap = texture->wrapMode() == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // A mipmap filter is chosen only when the levels exist; without them GL treats the texture as
  // incomplete and does not sample its image.
  GLint minFilter = GL_LINEAR;
  GLint magFilter = GL_LINEAR;
  switch (texture->filterMode()) {
    case FilterMode::Point:
      minFilter = mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
      magFilter = GL_NEAREST;
      break;
    case FilterMode::Bilinear:
      minFilter = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
      break;
    case FilterMode::Trilinear:
      minFilter = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
      break;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  gpu.version = texture->version();
  return gpu.texture;
}

void GlDevice::DropUnused() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    // A copy compute programs write into is kept while its mesh lives.
    const bool keep = it->second.raw && it->second.owner;
    // With a limit of 120, an entry last used in frame 10 survives frame 130 and goes in frame
    // 131.
    if (!keep && frameNumber - it->second.lastUsed > kKeepUnusedFrames) {
      it->second.Release();
      // erase returns the next entry, so the iterator is advanced here or in the else branch,
      // never in both.
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frameNumber - it->second.lastUsed > kKeepUnusedFrames) {
      glDeleteTextures(1, &it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Needs the device's context to be current, since it deletes the GL objects before forgetting
// their names.
void GlDevice::Release() {
  for (auto& entry : meshes_) entry.second.Release();
  for (auto& entry : textures_) glDeleteTextures(1, &entry.second.texture);
  if (white_ != 0) glDeleteTextures(1, &white_);
  Forget();
}

// Makes no GL call itself, which suits a context that is already gone along with its objects.
// Everything is uploaded again when next asked for.
void GlDevice::Forget() {
  meshes_.clear();
  textures_.clear();
  white_ = 0;
}

}  // namespace platform
