// epoxy's GL header must come before any Khronos header.
#include "vexa/platform/render/gl/gl_device.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/compute_shader.h"
#include "vexa/platform/render/gl/gl_driver_scope.h"
#include "vexa/platform/render/gl/gl_shaders.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/storage/resources.h"

namespace platform {

namespace {

// The device with its context current and compute available, or nullptr
// (logged once per reason).
GlDevice* ComputeDevice(const char* operation) {
  // The device is looked up again on each call and never cached, so a window that has closed or
  // been replaced is noticed. A non-null result means its context is current, and the caller may
  // go straight on to GL calls.
  GlDevice* device = GlDevice::Current();
  if (device == nullptr || !device->MakeCurrent()) {
    // This flag and the one below are separate, so each reason is logged once per process. They
    // are shared by all operations: only the first one to fail is named in the log, and later
    // failures show up in return values alone.
    static bool told = false;
    if (!told) Debug::LogWarning(fmt::format("{}: no renderer context, nothing done", operation));
    told = true;
    return nullptr;
  }
  if (!device->supportsCompute()) {
    static bool told = false;
    if (!told) Debug::LogWarning(fmt::format("{}: the context has no compute shaders, nothing done", operation));
    told = true;
    return nullptr;
  }
  return device;
}

}  // namespace

// Neither makes the context current nor logs, unlike ComputeDevice, so it can be asked at any
// time, also before a device exists (false).
bool SystemInfo::supportsComputeShaders() {
  GlDevice* device = GlDevice::Current();
  return device != nullptr && device->supportsCompute();
}

// GraphicsBuffer

GraphicsBuffer::GraphicsBuffer(Target target, int count, int stride) : target_(target) {
  // Records are made of 32-bit words, which the zero fill below relies on: 3 records of 12 bytes
  // are 36 bytes, or 9 words. A stride of 6 is refused. After a refusal the object has no GL
  // buffer, so SetData and GetData return false.
  if (count < 1 || stride < 4 || stride % 4 != 0) {
    Debug::LogError(fmt::format("GraphicsBuffer: {} records of {} bytes are no buffer (stride a multiple of 4)", count,
                                stride));
    return;
  }
  DriverScope scope;
  GlDevice* device = ComputeDevice("GraphicsBuffer");
  if (device == nullptr) return;
  count_ = count;
  stride_ = stride;
  // Both factors are widened before the product, as an int would overflow: 100000 records of 32768
  // bytes are 3276800000 bytes, above the int limit of 2147483647.
  const auto bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(stride);
  glGenBuffers(1, &handle_);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, handle_);
  // A null data pointer reserves storage with undefined contents, so the clear that follows is
  // what makes a new buffer read as zeros.
  glBufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
  const std::uint32_t zero = 0;
  // The one 32-bit zero is repeated over the whole buffer, so no zeroed block of that size has to
  // be built on the CPU.
  glClearBufferData(GL_SHADER_STORAGE_BUFFER, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

GraphicsBuffer::~GraphicsBuffer() { Release(); }

// The GL name changes hands and the source is left with no handle, so its destructor deletes
// nothing. The source keeps its stride, but with a count of 0 its size is 0 bytes.
GraphicsBuffer::GraphicsBuffer(GraphicsBuffer&& other) noexcept
    : target_(other.target_), count_(other.count_), stride_(other.stride_), handle_(other.handle_),
      meshId_(other.meshId_) {
  other.handle_ = 0;
  other.count_ = 0;
  other.meshId_ = 0;
}

GraphicsBuffer& GraphicsBuffer::operator=(GraphicsBuffer&& other) noexcept {
  // Without this test a self-move would delete the buffer in Release and then copy the cleared
  // members back.
  if (this != &other) {
    // The old GL buffer has to go before handle_ is overwritten, since nothing else remembers its
    // name.
    Release();
    target_ = other.target_;
    count_ = other.count_;
    stride_ = other.stride_;
    handle_ = other.handle_;
    meshId_ = other.meshId_;
    other.handle_ = 0;
    other.count_ = 0;
    other.meshId_ = 0;
  }
  return *this;
}

void GraphicsBuffer::Release() {
  // A buffer from Mesh::GetVertexBuffer has no handle of its own, so nothing is deleted here: the
  // storage belongs to the device's copy of the mesh. When no context can be made current the name
  // is just dropped.
  if (handle_ != 0) {
    DriverScope scope;
    GlDevice* device = GlDevice::Current();
    if (device != nullptr && device->MakeCurrent()) glDeleteBuffers(1, &handle_);
  }
  // Clearing the members makes a second Release, or the destructor after it, do nothing.
  handle_ = 0;
  count_ = 0;
  meshId_ = 0;
}

unsigned GraphicsBuffer::glName() const {
  // A mesh's buffer is looked up by id at each use instead of keeping its GL name, because
  // DropUnused may have deleted the copy in the meantime. The result is then 0, which callers
  // treat as no storage.
  if (meshId_ != 0) {
    GlDevice* device = GlDevice::Current();
    GpuMesh* gpu = device != nullptr ? device->FindMesh(meshId_) : nullptr;
    return gpu != nullptr ? gpu->vertexBuffer : 0;
  }
  return handle_;
}

// The GL buffer for a copy of `length` bytes at `offset`, or 0 when out of
// range or there is no storage.
GLuint GraphicsBuffer::Storage(std::size_t offset, std::size_t length, const char* operation) const {
  const auto size = static_cast<std::size_t>(count_) * static_cast<std::size_t>(stride_);
  // Testing the offset first keeps the subtraction from wrapping, and subtracting avoids an
  // overflow in offset + length. In a buffer of 36 bytes, 8 bytes at offset 32 are refused because
  // only 4 are left; 4 bytes there fit exactly.
  if (offset > size || length > size - offset) return 0;
  if (ComputeDevice(operation) == nullptr) return 0;
  return glName();
}

bool GraphicsBuffer::SetData(std::span<const std::uint8_t> bytes, std::size_t offset) {
  DriverScope scope;
  const GLuint name = Storage(offset, bytes.size(), "GraphicsBuffer.SetData");
  if (name == 0) return false;
  // The copy targets exist for transfers like this: no draw or dispatch reads from them, so vertex
  // array and storage block bindings stay as they are.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name);
  glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes.size()),
                  bytes.data());
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  return true;
}

// The driver has to finish earlier GPU work on the buffer before it can copy, so reading straight
// after a dispatch can stall the caller. The barrier at the end of Dispatch is what makes shader
// writes visible to this copy.
bool GraphicsBuffer::GetData(std::span<std::uint8_t> bytes, std::size_t offset) const {
  DriverScope scope;
  const GLuint name = Storage(offset, bytes.size(), "GraphicsBuffer.GetData");
  if (name == 0) return false;
  glBindBuffer(GL_COPY_READ_BUFFER, name);
  glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes.size()),
                     bytes.data());
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
  return true;
}

GraphicsBuffer Mesh::GetVertexBuffer(int stream) const {
  GraphicsBuffer buffer;
  // Only stream 0 can be had this way, as glName resolves a mesh id to the vertexBuffer of its
  // copy. Any other stream gives an empty buffer.
  if (stream != 0) return buffer;
  DriverScope scope;
  GlDevice* device = ComputeDevice("Mesh.GetVertexBuffer");
  // This uploads the mesh first when it has no copy or an outdated one. A mesh without vertices or
  // triangles has none, and the result is an empty buffer.
  GpuMesh* gpu = device != nullptr ? device->MeshOnGpu(*this) : nullptr;
  if (gpu == nullptr) return buffer;
  // The result is a view: count and stride are those of this moment, and handle_ is not set, so
  // destroying the view leaves the mesh's storage alone.
  buffer.target_ = GraphicsBuffer::Target::Vertex;
  buffer.count_ = gpu->vertexCount;
  buffer.stride_ = gpu->stride;
  buffer.meshId_ = GetInstanceID();
  return buffer;
}

// ComputeShader

struct ComputeShader::Programs {
  GlDevice* device = nullptr;  // the device the programs were built on
  // Tells two devices apart that happen to sit at the same address one after the other, which the
  // pointer alone cannot.
  std::uint64_t deviceSerial = 0;
  // One entry per kernel, by kernel index; 0 when it is not built yet or its build failed.
  std::vector<GLuint> programs;
  // Separates those two cases, so a kernel that fails to build is compiled and logged once, not at
  // every dispatch.
  std::vector<bool> tried;
};

namespace {

// Our own compute programs: one GLSL file below the resources folder holds
// every kernel of a program, each between "#ifdef KERNEL_<name>" and its
// "#endif"; a kernel's source is the file after "#version 430" and its define.
struct OwnProgram {
  const char* name;
  const char* file;
  // The order here becomes the kernel index that FindKernel returns: in the table below
  // DeformVertices is 0 and RestoreVertices is 3.
  std::vector<const char*> kernels;
};
const OwnProgram kOwnPrograms[] = {
    {"VEXA_TireDeformation",
     "Shaders/VEXA_TireDeformation.compute",
     {"DeformVertices", "TriangleFrames", "VertexFrames", "RestoreVertices"}},
};

// Why the text cannot be the program (empty when it can): it must hold text
// (a NUL byte would end the source early) and every kernel's section.
std::string ProgramProblem(std::string_view text, const OwnProgram& own) {
  if (text.empty()) return "it is empty";
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return fmt::format("it holds a NUL byte at offset {}", nul);
  // A plain text search for the name. Whether the section compiles is only known once ProgramFor
  // builds it.
  for (const char* kernel : own.kernels)
    if (text.find(fmt::format("KERNEL_{}", kernel)) == std::string_view::npos)
      return fmt::format("it has no section for the kernel '{}' (KERNEL_{})", kernel, kernel);
  return {};
}

}  // namespace

// Gives nullptr without a log entry for a name that is not in the table and for a missing file. A
// file that cannot be read or that ProgramProblem refuses is logged. No GL call is made here, so
// loading needs no context; kernels are compiled on first use.
std::unique_ptr<ComputeShader> ComputeShader::Load(std::string_view name) {
  for (const OwnProgram& own : kOwnPrograms) {
    if (name != own.name) continue;
    const ResourceStore* store = ResourceStore::Current();
    const std::filesystem::path root =
        store != nullptr ? store->root() : std::filesystem::path(VEXA_DEFAULT_RESOURCES_DIR);
    const FileResult<std::vector<std::uint8_t>> file = ReadResourceFile(root, own.file);
    // A resources folder without the program: none (its user says what it misses).
    if (file.status.error == FileError::NotFound) return nullptr;
    if (!file) {
      Debug::LogWarning(fmt::format("ComputeShader '{}': {}", own.name, file.message()));
      return nullptr;
    }
    const std::string text(file.value.begin(), file.value.end());
    if (const std::string problem = ProgramProblem(text, own); !problem.empty()) {
      Debug::LogWarning(fmt::format("ComputeShader '{}': {} is refused: {}", own.name, (root / own.file).string(), problem));
      return nullptr;
    }
    std::vector<Kernel> kernels;
    for (const char* kernel : own.kernels)
      kernels.push_back({kernel, fmt::format("#version 430\n#define KERNEL_{}\n#line 1\n{}", kernel, text)});
    return std::make_unique<ComputeShader>(own.name, std::move(kernels));
  }
  return nullptr;
}

ComputeShader* ComputeShader::Find(std::string_view name) {
  // Holds the shaders until the process ends and owns them; callers must not delete the result.
  // Unique pointers keep each shader's address the same while the vector grows. Everyone asking
  // for a name shares one object, and with it the parameters and buffers set on it.
  static std::vector<std::unique_ptr<ComputeShader>> loaded;
  for (const auto& shader : loaded)
    if (shader->name() == name) return shader.get();
  std::unique_ptr<ComputeShader> shader = Load(name);
  // Failures are not remembered, so asking again reads the file again and finds a program that has
  // since appeared.
  if (shader == nullptr) return nullptr;
  loaded.push_back(std::move(shader));
  return loaded.back().get();
}

ComputeShader::ComputeShader(std::string name, std::vector<Kernel> kernels)
    : name_(std::move(name)), kernels_(std::move(kernels)), programs_(std::make_unique<Programs>()) {}

ComputeShader::~ComputeShader() {
  // The order matters: the stored pointer may refer to a device that is gone, so it is compared
  // with the current one before serial() is called through it. Programs of any other device are
  // left alone, since their names could belong to something else in this context.
  if (programs_->device != nullptr && programs_->device == GlDevice::Current() &&
      programs_->deviceSerial == programs_->device->serial()) {
    DriverScope scope;
    if (programs_->device->MakeCurrent())
      for (GLuint p : programs_->programs)
        if (p != 0) glDeleteProgram(p);
  }
}

// The -1 for an unknown name may be passed on: Dispatch and GetKernelThreadGroupSizes refuse it.
// HasKernel asks the same without logging an error.
int ComputeShader::FindKernel(std::string_view name) const {
  for (std::size_t i = 0; i < kernels_.size(); ++i)
    if (kernels_[i].name == name) return static_cast<int>(i);
  Debug::LogError(fmt::format("ComputeShader '{}': no kernel named '{}'", name_, name));
  return -1;
}

bool ComputeShader::HasKernel(std::string_view name) const {
  return std::any_of(kernels_.begin(), kernels_.end(), [&](const Kernel& k) { return k.name == name; });
}

// Finds the parameter or adds it as an int of 0. The setters fill the reference in at once, since
// a later addition may move the entries. They also set the kind each time, so a name can change
// its type.
ComputeShader::Parameter& ComputeShader::Slot(std::string_view name) {
  auto it = std::find_if(parameters_.begin(), parameters_.end(), [&](const Parameter& p) { return p.name == name; });
  if (it != parameters_.end()) return *it;
  parameters_.push_back({std::string(name), Parameter::Kind::Int, {}, 0});
  return parameters_.back();
}

// Like the other setters this only stores the value; Dispatch sends it. A value stays set for
// later dispatches and is offered to every kernel of the shader.
void ComputeShader::SetInt(std::string_view name, int value) {
  Parameter& p = Slot(name);
  p.kind = Parameter::Kind::Int;
  p.intValue = value;
}

void ComputeShader::SetFloat(std::string_view name, float value) {
  Parameter& p = Slot(name);
  p.kind = Parameter::Kind::Float;
  p.values[0] = value;
}

void ComputeShader::SetVector(std::string_view name, Vector4 value) {
  Parameter& p = Slot(name);
  p.kind = Parameter::Kind::Vector;
  p.values[0] = value.x;
  p.values[1] = value.y;
  p.values[2] = value.z;
  p.values[3] = value.w;
}

void ComputeShader::SetMatrix(std::string_view name, const Matrix4x4& value) {
  Parameter& p = Slot(name);
  p.kind = Parameter::Kind::Matrix;
  // Dispatch sends these 16 floats untransposed, so index order has to be the column by column
  // order GL expects.
  for (int i = 0; i < 16; ++i) p.values[i] = value[i];
}

// Keeps the buffer's address, not a copy: the object must stay alive and in place until the last
// Dispatch of this kernel, or until another buffer is set under the same name. Bindings belong to
// one kernel, so a buffer used by two kernels is set twice.
void ComputeShader::SetBuffer(int kernel, std::string_view name, const GraphicsBuffer& buffer) {
  auto it = std::find_if(bindings_.begin(), bindings_.end(),
                         [&](const Binding& b) { return b.kernel == kernel && b.name == name; });
  if (it != bindings_.end())
    it->buffer = &buffer;
  else
    bindings_.push_back({kernel, std::string(name), &buffer});
}

namespace {
GLuint ProgramFor(ComputeShader::Kernel const& kernel, const std::string& shaderName, GlDevice* device,
                  std::vector<GLuint>& programs, std::vector<bool>& tried, GlDevice*& builtOn,
                  std::uint64_t& builtOnSerial, std::size_t index, std::size_t kernelCount) {
  // On a new device everything is built afresh. The old names are overwritten without
  // glDeleteProgram, which would act on the current context and could hit an unrelated program
  // there. The callers have already checked index against the kernel count, as it is used
  // unchecked below.
  if (builtOn != device || builtOnSerial != device->serial()) {
    // Programs of another context are gone with it.
    programs.assign(kernelCount, 0);
    tried.assign(kernelCount, false);
    builtOn = device;
    builtOnSerial = device->serial();
  }
  if (!tried[index]) {
    tried[index] = true;
    std::string log;
    programs[index] = BuildComputeProgram(kernel.source, log);
    if (programs[index] == 0)
      Debug::LogError(fmt::format("ComputeShader '{}': kernel '{}' does not build: {}", shaderName, kernel.name, log));
  }
  return programs[index];
}
}  // namespace

// Builds the kernel if this is its first use. On false x, y and z are left as they were. Callers
// divide their item count by the size and round up: 1000 items at a size of 64 take 16 groups.
bool ComputeShader::GetKernelThreadGroupSizes(int kernel, unsigned& x, unsigned& y, unsigned& z) {
  if (kernel < 0 || static_cast<std::size_t>(kernel) >= kernels_.size()) return false;
  DriverScope scope;
  GlDevice* device = ComputeDevice("ComputeShader.GetKernelThreadGroupSizes");
  if (device == nullptr) return false;
  const GLuint program = ProgramFor(kernels_[static_cast<std::size_t>(kernel)], name_, device, programs_->programs,
                                    programs_->tried, programs_->device, programs_->deviceSerial, static_cast<std::size_t>(kernel),
                                    kernels_.size());
  if (program == 0) return false;
  GLint size[3] = {};
  glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, size);
  x = static_cast<unsigned>(size[0]);
  y = static_cast<unsigned>(size[1]);
  z = static_cast<unsigned>(size[2]);
  return true;
}

bool ComputeShader::Dispatch(int kernel, int groupsX, int groupsY, int groupsZ) {
  if (kernel < 0 || static_cast<std::size_t>(kernel) >= kernels_.size()) {
    Debug::LogError(fmt::format("ComputeShader '{}': no kernel {}", name_, kernel));
    return false;
  }
  // Counts as success and comes before the device is looked up, so an empty job succeeds without a
  // renderer too.
  if (groupsX < 1 || groupsY < 1 || groupsZ < 1) return true;  // no work
  DriverScope scope;
  GlDevice* device = ComputeDevice("ComputeShader.Dispatch");
  if (device == nullptr) return false;
  const GLuint program = ProgramFor(kernels_[static_cast<std::size_t>(kernel)], name_, device, programs_->programs,
                                    programs_->tried, programs_->device, programs_->deviceSerial, static_cast<std::size_t>(kernel),
                                    kernels_.size());
  if (program == 0) return false;
  // The glUniform calls below write to the program in use, so this must come first.
  glUseProgram(program);
  for (const Parameter& p : parameters_) {
    const GLint at = glGetUniformLocation(program, p.name.c_str());
    // Parameters are shared by all kernels, and a kernel that does not use one has no location for
    // it. That is normal and not logged.
    if (at < 0) continue;
    switch (p.kind) {
      case Parameter::Kind::Int:
        glUniform1i(at, p.intValue);
        break;
      case Parameter::Kind::Float:
        glUniform1f(at, p.values[0]);
        break;
      case Parameter::Kind::Vector:
        glUniform4fv(at, 1, p.values);
        break;
      case Parameter::Kind::Matrix:
        glUniformMatrix4fv(at, 1, GL_FALSE, p.values);
        break;
    }
  }
  // Binding points are handed out from 0 in the order the buffers were set, replacing any numbers
  // in the shader source. A skipped buffer takes none: if the second of three is missing, the
  // first gets 0 and the third gets 1.
  GLuint binding = 0;
  for (const Binding& b : bindings_) {
    if (b.kernel != kernel) continue;
    const GLuint block = glGetProgramResourceIndex(program, GL_SHADER_STORAGE_BLOCK, b.name.c_str());
    // Resolved at dispatch time, so a mesh buffer leads to the copy the device holds now.
    const GLuint name = b.buffer->glName();
    if (block == GL_INVALID_INDEX || name == 0) {
      Debug::LogWarning(fmt::format("ComputeShader '{}': kernel '{}' has no buffer '{}' to bind, or it is empty", name_,
                                    kernels_[static_cast<std::size_t>(kernel)].name, b.name));
      continue;
    }
    glShaderStorageBlockBinding(program, block, binding);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, name);
    ++binding;
  }
  // The counts are work groups, not items. The barrier after it also lets a following dispatch
  // read what this one wrote, so kernels can be chained without further calls.
  glDispatchCompute(static_cast<GLuint>(groupsX), static_cast<GLuint>(groupsY), static_cast<GLuint>(groupsZ));
  // Later draws read vertex buffers, later reads copy buffers out.
  glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
  glUseProgram(0);
  return true;
}

// CommandBuffer

void CommandBuffer::SetComputeIntParam(ComputeShader& shader, std::string_view parameter, int value) {
  commands_.push_back({Command::Kind::Int, &shader, std::string(parameter), -1, {value, 0, 0}, {}, nullptr});
}

void CommandBuffer::SetComputeFloatParam(ComputeShader& shader, std::string_view parameter, float value) {
  commands_.push_back({Command::Kind::Float, &shader, std::string(parameter), -1, {}, {value}, nullptr});
}

void CommandBuffer::SetComputeVectorParam(ComputeShader& shader, std::string_view parameter, Vector4 value) {
  commands_.push_back(
      {Command::Kind::Vector, &shader, std::string(parameter), -1, {}, {value.x, value.y, value.z, value.w}, nullptr});
}

void CommandBuffer::SetComputeMatrixParam(ComputeShader& shader, std::string_view parameter, const Matrix4x4& value) {
  Command c{Command::Kind::Matrix, &shader, std::string(parameter), -1, {}, {}, nullptr};
  for (int i = 0; i < 16; ++i) c.values[i] = value[i];
  commands_.push_back(std::move(c));
}

// The buffer is kept by address as well, so both it and the shader must still exist when the
// commands run.
void CommandBuffer::SetComputeBufferParam(ComputeShader& shader, int kernel, std::string_view parameter,
                                          const GraphicsBuffer& buffer) {
  commands_.push_back({Command::Kind::Buffer, &shader, std::string(parameter), kernel, {}, {}, &buffer});
}

// Kernel and group counts are stored unchecked; Dispatch judges them when the command runs.
void CommandBuffer::DispatchCompute(ComputeShader& shader, int kernel, int groupsX, int groupsY, int groupsZ) {
  commands_.push_back({Command::Kind::Dispatch, &shader, {}, kernel, {groupsX, groupsY, groupsZ}, {}, nullptr});
}

int CommandBuffer::dispatchCount() const {
  return static_cast<int>(std::count_if(commands_.begin(), commands_.end(),
                                        [](const Command& c) { return c.kind == Command::Kind::Dispatch; }));
}

// The index counts dispatches only, from 0: with Int, Dispatch A, Buffer, Dispatch B recorded,
// index 1 gives B. When there is no such dispatch the result is false and the outputs are
// untouched.
bool CommandBuffer::GetDispatch(int index, const ComputeShader*& shader, int& kernel, int& groupsX) const {
  int seen = 0;
  for (const Command& c : commands_) {
    if (c.kind != Command::Kind::Dispatch) continue;
    if (seen++ != index) continue;
    shader = c.shader;
    kernel = c.kernel;
    groupsX = c.ints[0];
    return true;
  }
  return false;
}

// Replays the commands in recorded order, so a dispatch sees the parameters set before it and none
// set after it. The values stay on the shaders afterwards. The command buffer is not changed and
// can be run again.
bool Graphics::ExecuteCommandBuffer(const CommandBuffer& buffer) {
  bool ok = true;
  for (const CommandBuffer::Command& c : buffer.commands_) {
    switch (c.kind) {
      case CommandBuffer::Command::Kind::Int:
        c.shader->SetInt(c.parameter, c.ints[0]);
        break;
      case CommandBuffer::Command::Kind::Float:
        c.shader->SetFloat(c.parameter, c.values[0]);
        break;
      case CommandBuffer::Command::Kind::Vector:
        c.shader->SetVector(c.parameter, Vector4(c.values[0], c.values[1], c.values[2], c.values[3]));
        break;
      case CommandBuffer::Command::Kind::Matrix: {
        Matrix4x4 m;
        for (int i = 0; i < 16; ++i) m[i] = c.values[i];
        c.shader->SetMatrix(c.parameter, m);
        break;
      }
      case CommandBuffer::Command::Kind::Buffer:
        c.shader->SetBuffer(c.kernel, c.parameter, *c.buffer);
        break;
      case CommandBuffer::Command::Kind::Dispatch:
        // Dispatch stands left of the && so that it still runs after an earlier one failed; the
        // other way round, the first failure would skip all later dispatches.
        ok = c.shader->Dispatch(c.kernel, c.ints[0], c.ints[1], c.ints[2]) && ok;
        break;
    }
  }
  return ok;
}

}  // namespace platform
