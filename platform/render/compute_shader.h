#pragma once
// Compute programs on the GPU, as the renderer's context runs them (OpenGL
// 4.3 compute shaders; SystemInfo::supportsComputeShaders() says whether the
// context has them, false without a renderer).
//
//   ComputeShader: named kernels, each a GLSL compute program, found by name
//     (FindKernel) with int, float, vector, matrix and buffer parameters set
//     by name and applied at Dispatch. Our own programs are found by name
//     (ComputeShader::Find); a program can also be made from GLSL text.
//   GraphicsBuffer: a GPU buffer (structured records or raw bytes), made by
//     count and stride, or the GPU copy of a mesh's vertex buffer
//     (Mesh::GetVertexBuffer) with the mesh's stride and attribute offsets.
//     A kernel binds a buffer as the shader storage block of the parameter's name.
//   CommandBuffer: a list of compute commands run in order by
//     Graphics::ExecuteCommandBuffer.
// Every call needs the renderer's context; without it a call logs a warning
// once and does nothing (reads give false).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/math/vector4.h"

namespace platform {

class SystemInfo {
 public:
  static bool supportsComputeShaders();
};

class GraphicsBuffer {
 public:
  enum class Target : std::uint8_t {
    Structured = 1,  // records of `stride` bytes
    Raw = 2,         // bytes addressed in 4-byte words
    Vertex = 4,      // a mesh's vertex buffer
  };

  GraphicsBuffer() = default;  // invalid
  // count records of stride bytes (each >= 1; stride a multiple of 4), zeros.
  GraphicsBuffer(Target target, int count, int stride);
  ~GraphicsBuffer();
  GraphicsBuffer(const GraphicsBuffer&) = delete;
  GraphicsBuffer& operator=(const GraphicsBuffer&) = delete;
  GraphicsBuffer(GraphicsBuffer&& other) noexcept;
  GraphicsBuffer& operator=(GraphicsBuffer&& other) noexcept;

  bool IsValid() const { return count_ > 0 && (meshId_ != 0 || handle_ != 0); }
  int count() const { return count_; }
  int stride() const { return stride_; }
  Target target() const { return target_; }

  // Copies bytes in or out at a byte offset; false when out of range or the
  // buffer has no GPU storage.
  bool SetData(std::span<const std::uint8_t> bytes, std::size_t offset = 0);
  bool GetData(std::span<std::uint8_t> bytes, std::size_t offset = 0) const;
  // Fills the buffer from the start with an array of plain records.
  template <class T>
    requires std::is_trivially_copyable_v<T>
  bool SetData(const std::vector<T>& values) {
    return SetData(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(values.data()),
                                                 values.size() * sizeof(T)));
  }
  // Frees the GPU storage; safe to call again (and on an invalid buffer).
  void Release();

  // For the renderer: the GL name of the buffer (0 when none).
  unsigned glName() const;

 private:
  friend class Mesh;
  unsigned Storage(std::size_t offset, std::size_t length, const char* operation) const;
  Target target_ = Target::Structured;
  int count_ = 0;
  int stride_ = 0;
  unsigned handle_ = 0;       // a buffer of our own
  std::uint64_t meshId_ = 0;  // or the vertex buffer of this mesh
};

class ComputeShader {
 public:
  struct Kernel {
    std::string name;
    std::string source;  // a whole GLSL compute shader ("#version 430" and all)
  };

  // One of our own compute programs by name ("VEXA_TireDeformation"), read
  // from the resources folder on first use; nullptr for another name.
  static ComputeShader* Find(std::string_view name);
  // The same program read from the resources folder (the current store's
  // root, else the built-in one) each time, not kept: nullptr for another
  // name or a missing file, and (logged) for a file that is refused: a link
  // leading outside the folder, no text, or a kernel's section missing.
  static std::unique_ptr<ComputeShader> Load(std::string_view name);

  ComputeShader(std::string name, std::vector<Kernel> kernels);
  ~ComputeShader();
  ComputeShader(const ComputeShader&) = delete;
  ComputeShader& operator=(const ComputeShader&) = delete;

  const std::string& name() const { return name_; }
  // The kernel's index, or -1 (logged) for a name no kernel has.
  int FindKernel(std::string_view name) const;
  bool HasKernel(std::string_view name) const;
  // The work group size of a kernel (as its source declares it); false when
  // the kernel does not build or there is no context.
  bool GetKernelThreadGroupSizes(int kernel, unsigned& x, unsigned& y, unsigned& z);

  // Parameters of every kernel, by uniform name.
  void SetInt(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  void SetVector(std::string_view name, Vector4 value);
  void SetMatrix(std::string_view name, const Matrix4x4& value);
  // The buffer bound to the kernel's shader storage block of that name; it
  // must outlive the dispatches that use it.
  void SetBuffer(int kernel, std::string_view name, const GraphicsBuffer& buffer);

  // Runs x * y * z work groups of a kernel and waits until their writes are
  // visible to later GPU reads. False (logged) without compute, for a bad
  // kernel index or a program that does not build.
  bool Dispatch(int kernel, int groupsX, int groupsY, int groupsZ);

 private:
  struct Parameter {
    std::string name;
    enum class Kind { Int, Float, Vector, Matrix } kind;
    float values[16];
    int intValue;
  };
  struct Binding {
    int kernel;
    std::string name;
    const GraphicsBuffer* buffer;
  };
  struct Programs;
  Parameter& Slot(std::string_view name);
  std::string name_;
  std::vector<Kernel> kernels_;
  std::vector<Parameter> parameters_;
  std::vector<Binding> bindings_;
  std::unique_ptr<Programs> programs_;
};

class CommandBuffer {
 public:
  std::string name;

  void SetComputeIntParam(ComputeShader& shader, std::string_view parameter, int value);
  void SetComputeFloatParam(ComputeShader& shader, std::string_view parameter, float value);
  void SetComputeVectorParam(ComputeShader& shader, std::string_view parameter, Vector4 value);
  void SetComputeMatrixParam(ComputeShader& shader, std::string_view parameter, const Matrix4x4& value);
  void SetComputeBufferParam(ComputeShader& shader, int kernel, std::string_view parameter,
                             const GraphicsBuffer& buffer);
  void DispatchCompute(ComputeShader& shader, int kernel, int groupsX, int groupsY, int groupsZ);
  void Clear() { commands_.clear(); }
  int commandCount() const { return static_cast<int>(commands_.size()); }
  // The dispatches recorded, in order: the kernel and its groups along x
  // (for callers checking what they recorded).
  int dispatchCount() const;
  bool GetDispatch(int index, const ComputeShader*& shader, int& kernel, int& groupsX) const;

 private:
  friend class Graphics;
  struct Command {
    enum class Kind { Int, Float, Vector, Matrix, Buffer, Dispatch } kind;
    ComputeShader* shader;
    std::string parameter;
    int kernel;
    int ints[3];
    float values[16];
    const GraphicsBuffer* buffer;
  };
  std::vector<Command> commands_;
};

class Graphics {
 public:
  // Runs the buffer's commands in order; false when a dispatch failed.
  static bool ExecuteCommandBuffer(const CommandBuffer& buffer);
};

}  // namespace platform
