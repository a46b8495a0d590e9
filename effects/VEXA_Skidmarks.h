#pragma once
// VEXA_Skidmarks: one surface's skid marks, a strip mesh on the object of a
// skid-mark template (with a mesh holder and a renderer whose material takes
// the vertex alpha as opacity). Sections live in a fixed ring that overwrites
// its oldest; each section links to the previous one of its strip. The mesh is
// rebuilt in the late pass of a frame after a change: on a host job over a
// snapshot of the ring when worker threads are allowed, its result applied in
// the late pass of a later frame, else (and for good after any failure of the
// worker path) on the main thread. The buffers are sized once per ring
// length and a fill needs no routine or task of its own, so steady rebuilds
// allocate nothing.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include <string>

#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/math/vector4.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Mesh;
class MeshFilter;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Skidmarks : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_Skidmarks, VEXA_GenericComponent, "QuorvaneGames.VEXA_Skidmarks", 0)

 public:
  // One section of a strip (all zero when made).
  struct MarkSection {
    platform::Vector3 pos;      // world centre, lifted by groundOffset along the normal
    platform::Vector3 normal;   // surface normal
    platform::Vector4 tangent;  // unit vector across the mark towards its left edge; w = 1 once set
    platform::Vector3 posl;     // world left edge
    platform::Vector3 posr;     // world right edge
    float intensity = 0.0f;     // 0..1, the vertex alpha
    int lastIndex = 0;          // previous section of the strip; -1 starts a strip
  };

  // The name of the default skid-mark template the ground-materials table names.
  static constexpr std::string_view DefaultTemplateName = "VEXA_SkidmarksDefault";
  // Registers the default template (this component, a mesh holder and an
  // unlit vertex-colour renderer, black) with the current runtime once.
  static void EnsureDefaultTemplate();

  VEXA_Skidmarks();
  VEXA_Skidmarks(const VEXA_Skidmarks& other);
  ~VEXA_Skidmarks() override;

  int maxMarks = 1024;         // ring length wanted; the ring holds max(maxMarks, 2)
  float groundOffset = 0.02f;  // m above the ground along the normal, >= 0
  float minDistance = 0.04f;   // m², least squared spacing of a strip's sections, >= 0

  // Adds or merges one section at the world position with the surface
  // normal, intensity (clamped to 1) and width (m), linked to section
  // lastIndex (-1: a new strip). The index to link the next section to; the
  // unchanged lastIndex when merged; -1 when nothing was taken.
  int AddSkidMark(platform::Vector3 pos, platform::Vector3 normal, float intensity, float width, int lastIndex);
  // Drops every section; the mesh is emptied at once.
  void Clean();

  int numMarks() const { return numMarks_; }
  int ringLength() const { return static_cast<int>(skidmarks->size()); }
  bool updated() const { return updated_; }
  bool buffersBusy() const { return buffersBusy_; }
  bool threadingFailed() const { return threadingFailed_; }
  const std::vector<MarkSection>& sections() const { return *skidmarks; }
  platform::Mesh* mesh() const;

  // ---- Rebuild steps ----
  // Starts a background fill of the buffers over a snapshot of the ring.
  void StartFill();
  // Ends the fill in flight once it has run (or, with `wait`, waits for it):
  // its result goes to the mesh unless a clean, disable or destroy came
  // since; a failed fill logs, and the main thread rebuilds from then on.
  void FinishFill(bool wait);
  void DrawRaw();
  void EnsureMeshBuffers();
  // Writes one segment per live linked section of `sections` (a ring of
  // `limit` holding `marks` sections so far) into the six buffers; the
  // number of segments written. Reads only its arguments.
  int FillMeshBuffers(int marks, int limit, const std::vector<MarkSection>& sections);
  void ApplyMeshBuffers(int segmentCount);
  const std::shared_ptr<std::vector<MarkSection>>& SnapshotMarks();

  // The buffers the fill writes (4 vertices and 6 indices per ring slot).
  struct MeshBuffers {
    std::vector<platform::Vector3> vertices, normals;
    std::vector<platform::Vector4> tangents;
    std::vector<platform::Color> colors;
    std::vector<platform::Vector2> uvs;
    std::vector<int> triangles;
  };
  const MeshBuffers* buffers() const { return buffers_->get(); }
  // The fill over explicit buffers (sized for `limit`).
  static int FillMeshBuffers(MeshBuffers& into, int marks, int limit, const std::vector<MarkSection>& sections);

  // A test hook: called by the background fill before it writes; throwing
  // from it stands for a failure of the worker path.
  static void (*fillFaultHook)();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // What a background fill reads and writes; the job touches nothing else.
  struct FillWork {
    MeshBuffers* buffers = nullptr;
    const std::vector<MarkSection>* sections = nullptr;  // the snapshot
    int marks = 0;
    int limit = 0;
    int version = 0;      // drawVersion when the fill started
    int segments = 0;     // written by the fill
    bool faulted = false;
    std::string fault;    // the failure's message
  };
  static void RunFill(void* work);
  static bool IsZero(const platform::Vector3& v);

  platform::Transient<std::vector<MarkSection>> skidmarks;
  int numMarks_ = 0;
  bool updated_ = false;
  platform::Transient<platform::Ref<platform::Mesh>> mesh_;
  platform::Transient<platform::Ref<platform::MeshFilter>> meshFilter_;
  platform::Transient<std::shared_ptr<MeshBuffers>> buffers_;
  platform::Transient<std::shared_ptr<std::vector<MarkSection>>> drawSnapshot;
  bool buffersBusy_ = false;
  int drawVersion = 0;
  bool threadingFailed_ = false;
  bool destroyed = false;
  platform::Transient<FillWork> fillWork_;
  platform::Transient<platform::JobHandle> fillJob_;
};

}  // namespace QuorvaneGames
