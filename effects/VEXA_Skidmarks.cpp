/*
 * Keeps skid sections in a ring and turns linked pairs into quads of a mesh. Adding, cleaning,
 * enabling and disabling raise updated_; LateUpdate first collects a finished fill, then rebuilds
 * through DrawRaw or StartFill, which share the static FillMeshBuffers. From StartFill to
 * FinishFill, buffersBusy_ reserves the buffers and the snapshot for the job. A raised drawVersion
 * makes FinishFill drop a result that began before a clean, disable or destroy.
 */
#include "vexa/effects/VEXA_Skidmarks.h"

#include <algorithm>
#include <exception>
#include <string>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

using platform::Color;
using platform::Vector2;
using platform::Vector3;
using platform::Vector4;

void (*VEXA_Skidmarks::fillFaultHook)() = nullptr;

namespace {

// A squared length: vectors shorter than about 1e-5 count as zero.
constexpr float kZeroSqr = 9.9999994e-11f;
constexpr const char* kMaterialName = "VEXA_Skidmarks/Material";

}  // namespace

platform::Mesh* VEXA_Skidmarks::mesh() const { return mesh_->get(); }

bool VEXA_Skidmarks::IsZero(const Vector3& v) { return v.sqrMagnitude() < kZeroSqr; }

void VEXA_Skidmarks::EnsureDefaultTemplate() {
  platform::Runtime& runtime = platform::Runtime::Current();
  if (runtime.HasTemplate(DefaultTemplateName)) return;
  runtime.RegisterTemplate(std::string(DefaultTemplateName), [](platform::GameObject& root) {
    root.AddComponent<VEXA_Skidmarks>();
    auto mesh = std::make_unique<platform::Mesh>("Skidmarks");
    auto* shared = static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(std::move(mesh)));
    root.AddComponent<platform::MeshFilter>()->SetSharedMesh(shared);
    auto* renderer = root.AddComponent<platform::MeshRenderer>();
    if (platform::ResourceStore* store = platform::ResourceStore::Current()) {
      // Black, the vertex alpha (the section's intensity) as the opacity.
      store->RegisterBuilder<platform::Material>(kMaterialName, [](platform::Material& m) {
        m.SetShader(platform::Shader::Find("Unlit Vertex Color"));
        m.color = Color(0.0f, 0.0f, 0.0f, 1.0f);
      });
      renderer->SetSharedMaterial(store->Load<platform::Material>(kMaterialName));
    }
  });
}

VEXA_Skidmarks::VEXA_Skidmarks() = default;

// Copies this class's settings only: ring, mesh, buffers and job state start fresh, so a copy does
// not share buffers that the other's fill is using.
VEXA_Skidmarks::VEXA_Skidmarks(const VEXA_Skidmarks& other)
    : VEXA_GenericComponent(other),
      maxMarks(other.maxMarks),
      groundOffset(other.groundOffset),
      minDistance(other.minDistance) {}

// A fill still in flight reads and writes this object's buffers: it ends first.
VEXA_Skidmarks::~VEXA_Skidmarks() { fillJob_->Complete(); }

// ---- Lifecycle ----

void VEXA_Skidmarks::Awake() {
  VEXA_GenericComponent::Awake();
  // Sections and vertices hold world positions, which fit the mesh only with its object at the
  // origin.
  transform().SetPosition(Vector3::zero());
  // Two slots at least, since with one the link check in AddSkidMark could accept no index.
  skidmarks->assign(static_cast<std::size_t>(std::max(maxMarks, 2)), MarkSection{});
  *meshFilter_ = platform::Ref<platform::MeshFilter>(gameObject().GetComponent<platform::MeshFilter>());
  platform::MeshFilter* filter = meshFilter_->get();
  *mesh_ = platform::Ref<platform::Mesh>(filter != nullptr ? filter->mesh() : nullptr);
  updated_ = false;
}

void VEXA_Skidmarks::OnEnable() {
  VEXA_GenericComponent::OnEnable();
  updated_ = true;
}

void VEXA_Skidmarks::OnDisable() {
  VEXA_GenericComponent::OnDisable();
  updated_ = true;
  // Raised before the wait, so FinishFill finds the versions differ and applies nothing.
  ++drawVersion;
  FinishFill(true);  // its result is dropped
}

void VEXA_Skidmarks::OnDestroy() {
  if (!destroyed) {
    destroyed = true;
    ++drawVersion;
    FinishFill(true);  // its result is dropped
  }
  VEXA_GenericComponent::OnDestroy();
}

// ---- Sections ----

int VEXA_Skidmarks::AddSkidMark(Vector3 pos, Vector3 normal, float intensity, float width, int lastIndex) {
  if (intensity > 1.0f) intensity = 1.0f;
  // Written as a negation so that NaN is refused along with negative values.
  if (!(intensity >= 0.0f)) return -1;
  if (IsZero(pos) || IsZero(normal)) return -1;
  std::vector<MarkSection>& ring = *skidmarks;
  const int length = static_cast<int>(ring.size());
  if (length == 0) return -1;
  if (lastIndex <= -2) lastIndex = -1;
  // The previous section must still be in the ring and outside the slot about to be overwritten.
  // With length 4 and numMarks_ 10, the new section goes to slot 2 over section 6, so links 7 to 9
  // pass and others start a new strip.
  if (lastIndex != -1 && !(lastIndex < numMarks_ && lastIndex > numMarks_ - length)) lastIndex = -1;

  MarkSection* last = lastIndex != -1 ? &ring[static_cast<std::size_t>(lastIndex % length)] : nullptr;
  // Squared metres: the default 0.04 merges points closer than 0.2 m. A merge changes nothing, not
  // even the intensity.
  if (last != nullptr && (pos - last->pos).sqrMagnitude() < minDistance) return lastIndex;

  MarkSection& current = ring[static_cast<std::size_t>(numMarks_ % length)];
  current.normal = normal;
  current.intensity = intensity;
  current.lastIndex = lastIndex;
  current.pos = pos + normal * groundOffset;
  // A strip's first section has no direction yet, so its edges and tangent keep the slot's old
  // values; nothing is drawn from them, because the second section overwrites them below.
  if (last != nullptr) {
    const Vector3 dir = current.pos - last->pos;
    // Moving along +z over a surface facing +y gives (-1, 0, 0) once normalised, so with width 0.2
    // the left edge lies 0.1 m towards -x. Movement along the normal gives no direction and the
    // edges fall together.
    Vector3 across = Vector3::Cross(dir, normal);
    const float size = across.magnitude();
    across = size > 1e-5f ? across / size : Vector3::zero();
    current.tangent = Vector4(across.x, across.y, across.z, 1.0f);
    current.posl = current.pos + across * width * 0.5f;
    current.posr = current.pos - across * width * 0.5f;
    if (last->lastIndex == -1) {
      // A strip's first section takes its edges from the second one, so the
      // first segment has no area and the strip shows from its second section.
      last->tangent = current.tangent;
      last->posl = current.pos + across * width * 0.5f;
      last->posr = current.pos - across * width * 0.5f;
    }
  }
  updated_ = true;
  return numMarks_++;
}

void VEXA_Skidmarks::Clean() {
  numMarks_ = 0;
  updated_ = true;
  ++drawVersion;
  if (platform::Mesh* m = mesh_->get()) m->Clear();
}

// ---- Rebuild ----

void VEXA_Skidmarks::LateUpdate() {
  // Comes first so that a finished job frees the buffers for a rebuild in this same pass; while
  // one still runs, updated_ stays set and the change waits.
  FinishFill(false);
  if (!updated_ || buffersBusy_) return;
  updated_ = false;
  if (!VEXA_SceneManager::CanUseMultithreading() || threadingFailed_)
    DrawRaw();
  else
    StartFill();
}

void VEXA_Skidmarks::DrawRaw() {
  if (destroyed) return;
  if (buffersBusy_) {
    updated_ = true;
    return;
  }
  EnsureMeshBuffers();
  ApplyMeshBuffers(FillMeshBuffers(numMarks_, ringLength(), *skidmarks));
}

// The default ring of 1024 needs 4096 vertices and 6144 indices. A new size replaces the buffers,
// which would leave a running job's raw pointer dangling, so call it only while buffersBusy_ is
// false.
void VEXA_Skidmarks::EnsureMeshBuffers() {
  const std::size_t vertices = 4 * skidmarks->size();
  std::shared_ptr<MeshBuffers>& b = *buffers_;
  if (b && b->vertices.size() == vertices) return;
  b = std::make_shared<MeshBuffers>();
  b->vertices.assign(vertices, Vector3::zero());
  b->normals.assign(vertices, Vector3::zero());
  b->tangents.assign(vertices, Vector4());
  b->colors.assign(vertices, Color(0.0f, 0.0f, 0.0f, 0.0f));
  b->uvs.assign(vertices, Vector2::zero());
  b->triangles.assign(6 * skidmarks->size(), 0);
  if (platform::Mesh* m = mesh_->get()) m->MarkDynamic();
}

int VEXA_Skidmarks::FillMeshBuffers(int marks, int limit, const std::vector<MarkSection>& sections) {
  EnsureMeshBuffers();
  return FillMeshBuffers(**buffers_, marks, limit, sections);
}

int VEXA_Skidmarks::FillMeshBuffers(MeshBuffers& into, int marks, int limit, const std::vector<MarkSection>& sections) {
  int a = 0;
  const int count = std::min({marks, limit, static_cast<int>(sections.size())});
  const std::size_t capacity = into.vertices.size() / 4;
  for (int i = 0; i < count && static_cast<std::size_t>(a) < capacity; ++i) {
    const MarkSection& current = sections[static_cast<std::size_t>(i)];
    // A link older than the ring is cut. With marks 10 and limit 4, section 6 linking to 5 is
    // skipped, because slot 1 now holds section 9.
    if (current.lastIndex == -1 || current.lastIndex < marks - limit || current.lastIndex < 0) continue;
    const MarkSection& previous = sections[static_cast<std::size_t>(current.lastIndex % limit)];
    const std::size_t v = 4 * static_cast<std::size_t>(a);
    const std::size_t t = 6 * static_cast<std::size_t>(a);
    // An unusable or too distant pair is written as zeros and still counted, so its six zero
    // indices form triangles without area.
    if (IsZero(previous.pos) || IsZero(previous.normal) || Vector3::Distance(current.pos, previous.pos) >= 10.0f) {
      for (std::size_t k = v; k < v + 4; ++k) {
        into.vertices[k] = Vector3::zero();
        into.normals[k] = Vector3::zero();
        into.tangents[k] = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        into.colors[k] = Color(0.0f, 0.0f, 0.0f, 0.0f);
        into.uvs[k] = Vector2::zero();
      }
      std::fill(into.triangles.begin() + static_cast<std::ptrdiff_t>(t),
                into.triangles.begin() + static_cast<std::ptrdiff_t>(t + 6), 0);
      ++a;
      continue;
    }
    const MarkSection* ends[2] = {&previous, &current};
    for (std::size_t e = 0; e < 2; ++e) {
      const MarkSection& s = *ends[e];
      const Color colour(0.0f, 0.0f, 0.0f, s.intensity);
      const float along = static_cast<float>(e);
      into.vertices[v + 2 * e] = s.posl;
      into.vertices[v + 2 * e + 1] = s.posr;
      into.normals[v + 2 * e] = into.normals[v + 2 * e + 1] = s.normal;
      into.tangents[v + 2 * e] = into.tangents[v + 2 * e + 1] = s.tangent;
      into.colors[v + 2 * e] = into.colors[v + 2 * e + 1] = colour;
      into.uvs[v + 2 * e] = Vector2(0.0f, along);
      into.uvs[v + 2 * e + 1] = Vector2(1.0f, along);
    }
    const int base = 4 * a;
    // Vertices run previous left, previous right, current left, current right; segment 1 has base
    // 4 and indices 4, 6, 5 and 6, 7, 5.
    const int indices[6] = {base, base + 2, base + 1, base + 2, base + 3, base + 1};
    std::copy(std::begin(indices), std::end(indices), into.triangles.begin() + static_cast<std::ptrdiff_t>(t));
    ++a;
  }
  return a;
}

// The buffers keep their full size with old data at the end, so counts limit the upload: 3
// segments send 12 vertices and 18 indices.
void VEXA_Skidmarks::ApplyMeshBuffers(int segmentCount) {
  platform::Mesh* m = mesh_->get();
  const MeshBuffers* b = buffers_->get();
  if (m == nullptr || b == nullptr) return;
  const int vertices = 4 * segmentCount;
  const int indices = 6 * segmentCount;
  m->Clear();
  m->SetVertices(std::span<const Vector3>(b->vertices), vertices);
  m->SetNormals(std::span<const Vector3>(b->normals), vertices);
  m->SetTangents(std::span<const Vector4>(b->tangents), vertices);
  m->SetTriangles(std::span<const int>(b->triangles), indices, 0, true, 0);
  m->SetColors(std::span<const Color>(b->colors), vertices);
  m->SetUVs(0, std::span<const Vector2>(b->uvs), vertices);
}

// The copy lets AddSkidMark change the ring while the job reads.
const std::shared_ptr<std::vector<VEXA_Skidmarks::MarkSection>>& VEXA_Skidmarks::SnapshotMarks() {
  std::shared_ptr<std::vector<MarkSection>>& snapshot = *drawSnapshot;
  if (!snapshot || snapshot->size() != skidmarks->size())
    snapshot = std::make_shared<std::vector<MarkSection>>(skidmarks->size());
  std::copy(skidmarks->begin(), skidmarks->end(), snapshot->begin());
  return snapshot;
}

void VEXA_Skidmarks::StartFill() {
  if (destroyed) return;
  if (buffersBusy_) {
    updated_ = true;
    return;
  }
  FillWork& work = *fillWork_;
  try {
    EnsureMeshBuffers();
    work.buffers = buffers_->get();
    work.sections = SnapshotMarks().get();
  } catch (const std::exception& e) {
    threadingFailed_ = true;
    platform::Debug::LogWarning(std::string("VEXA skidmark background rebuild failed; using the main thread. ") +
                                    e.what(),
                                this);
    // EnsureMeshBuffers compares the vertex count only, so a set whose allocation stopped halfway
    // could pass as complete; dropping it forces a full new one.
    buffers_->reset();
    DrawRaw();
    return;
  }
  // The job reads these fields without a lock, so they are all written before Schedule.
  work.marks = numMarks_;
  work.limit = ringLength();
  work.version = drawVersion;
  work.segments = 0;
  work.faulted = false;
  buffersBusy_ = true;
  *fillJob_ = platform::Jobs::Schedule(&VEXA_Skidmarks::RunFill, &work);
}

// No exception may leave the job; a failure is stored in work for FinishFill to log.
void VEXA_Skidmarks::RunFill(void* context) {
  FillWork& work = *static_cast<FillWork*>(context);
  try {
    if (fillFaultHook != nullptr) fillFaultHook();
    work.segments = FillMeshBuffers(*work.buffers, work.marks, work.limit, *work.sections);
  } catch (const std::exception& e) {
    work.faulted = true;
    work.fault = e.what();
  } catch (...) {
    work.faulted = true;
    work.fault = "unknown exception";
  }
}

void VEXA_Skidmarks::FinishFill(bool wait) {
  if (!buffersBusy_ || (!wait && !fillJob_->IsCompleted())) return;
  // Once this returns the job is over, so work can be read without a lock.
  fillJob_->Complete();
  // Must be cleared before DrawRaw, which otherwise only sets updated_ and returns.
  buffersBusy_ = false;
  const FillWork& work = *fillWork_;
  if (work.faulted) {
    threadingFailed_ = true;
    platform::Debug::LogWarning("VEXA skidmark background rebuild failed; using the main thread. " + work.fault, this);
    if (!destroyed && isActiveAndEnabled()) {
      buffers_->reset();
      DrawRaw();
    }
    return;
  }
  if (!destroyed && work.version == drawVersion && isActiveAndEnabled()) ApplyMeshBuffers(work.segments);
}

}  // namespace QuorvaneGames
