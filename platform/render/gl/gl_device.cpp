// epoxy's GL header must come before any Khronos header.
#include "platform/render/gl/gl_device.h"

#include <algorithm>

#include "platform/render/gl/window.h"
#include "platform/render/texture.h"

namespace platform {

namespace {
GlDevice* g_current = nullptr;
constexpr std::uint64_t kKeepUnusedFrames = 120;

const void* Offset(int bytes) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes)); }

// Writes the interleaved vertex records of the mesh into `out`.
void Interleave(const Mesh::DrawData& d, std::span<const Vector3> positions, std::span<const Vector3> normals,
                std::vector<float>& out) {
  const std::size_t n = d.vertices.size();
  out.clear();
  for (std::size_t i = 0; i < n; ++i) {
    out.insert(out.end(), {positions[i].x, positions[i].y, positions[i].z});
    if (!d.normals.empty()) out.insert(out.end(), {normals[i].x, normals[i].y, normals[i].z});
    if (!d.tangents.empty()) out.insert(out.end(), {d.tangents[i].x, d.tangents[i].y, d.tangents[i].z, d.tangents[i].w});
    if (!d.colors.empty()) out.insert(out.end(), {d.colors[i].r, d.colors[i].g, d.colors[i].b, d.colors[i].a});
    if (!d.uv.empty()) out.insert(out.end(), {d.uv[i].x, d.uv[i].y});
  }
}
}  // namespace

void GpuMesh::Upload(const Mesh& mesh, std::vector<float>& staging) {
  const Mesh::DrawData d = mesh.drawData();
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
  Interleave(d, d.vertices, d.normals, staging);
  const GLenum usage = mesh.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging.size() * sizeof(float)), staging.data(), usage);
  const GLsizei s = stride;
  auto attribute = [&](GLuint location, GLint size, VertexAttribute a) {
    const int offset = mesh.GetVertexAttributeOffset(a);
    if (offset < 0) {
      glDisableVertexAttribArray(location);
      return;
    }
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, s, Offset(offset));
    glEnableVertexAttribArray(location);
  };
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
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  subMeshes.assign(d.subMeshes.begin(), d.subMeshes.end());
  version = mesh.version();
}

void GpuMesh::UpdatePositions(const Mesh& mesh, std::span<const Vector3> positions, std::span<const Vector3> normals,
                              std::vector<float>& staging) {
  const Mesh::DrawData d = mesh.drawData();
  Interleave(d, positions, normals.empty() ? d.normals : normals, staging);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(staging.size() * sizeof(float)), staging.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GpuMesh::Release() {
  if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
  if (vertexBuffer != 0) glDeleteBuffers(1, &vertexBuffer);
  if (skinBuffer != 0) glDeleteBuffers(1, &skinBuffer);
  if (indexBuffer != 0) glDeleteBuffers(1, &indexBuffer);
  vertexArray = vertexBuffer = skinBuffer = indexBuffer = 0;
}

GlDevice* GlDevice::Current() { return g_current; }
void GlDevice::SetCurrent(GlDevice* device) { g_current = device; }

bool GlDevice::MakeCurrent() { return window_.isOpen() && window_.MakeCurrent(); }

GpuMesh* GlDevice::MeshOnGpu(const Mesh& mesh) {
  const Mesh::DrawData d = mesh.drawData();
  if (d.vertices.empty() || d.triangles.empty()) return nullptr;
  GpuMesh& gpu = meshes_[mesh.GetInstanceID()];
  if (gpu.vertexArray == 0 || gpu.version != mesh.version()) gpu.Upload(mesh, staging);
  gpu.lastUsed = frameNumber;
  return &gpu;
}

GpuMesh* GlDevice::FindMesh(std::uint64_t meshId) {
  auto it = meshes_.find(meshId);
  return it != meshes_.end() ? &it->second : nullptr;
}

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
  if (gpu.texture != 0 && gpu.version == texture->version()) return gpu.texture;
  if (gpu.texture == 0) glGenTextures(1, &gpu.texture);
  glBindTexture(GL_TEXTURE_2D, gpu.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture->pixelData().data());
  const bool mips = texture->hasMipmaps();
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  const GLint wrap = texture->wrapMode() == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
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
    if (frameNumber - it->second.lastUsed > kKeepUnusedFrames) {
      it->second.Release();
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

void GlDevice::Release() {
  for (auto& entry : meshes_) entry.second.Release();
  for (auto& entry : textures_) glDeleteTextures(1, &entry.second.texture);
  if (white_ != 0) glDeleteTextures(1, &white_);
  Forget();
}

void GlDevice::Forget() {
  meshes_.clear();
  textures_.clear();
  white_ = 0;
}

}  // namespace platform
