#pragma once
// VEXA_TireDeformation: makes each wheel's tire look loaded. The tread
// flattens against the ground under the contact patch, the rim sinks towards
// the ground by the tire's compression and the lower sidewall bulges
// outwards. The compression follows a spring model of the tire (load,
// pressure, stiffness) smoothed over time. Purely visual: nothing here feeds
// back into grip, suspension or any physics result.
//
// One per vehicle, below its root; it runs its late pass after the wheels
// have posed their models. At start it finds the rubber on every wheel model
// (VEXA_TireMeshSetup), puts a private copy of each wheel mesh on its holder
// and then rewrites those copies once per frame, either on the CPU or through
// compute kernels (VEXA_TireGpuMesh), chosen once at start: the compute path
// when `useGpu` is on and the renderer's context runs compute shaders.
// A mesh is rewritten only when its contact inputs changed, and only in a
// frame in which a camera draws the vehicle (VEXA_VehicleView); the
// compression follows the load in every frame.

#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class CommandBuffer;
class ComputeShader;
class GameObject;
class Mesh;
class MeshFilter;
struct WheelHit;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_TireGpuMesh;
class VEXA_WheelCollider;

class VEXA_TireDeformation : public VEXA_Component {
  PLATFORM_TYPE(VEXA_TireDeformation, VEXA_Component, "QuorvaneGames.VEXA_TireDeformation", 100)

 public:
  // One deformed mesh of a wheel model.
  struct TireMesh {
    platform::Ref<platform::MeshFilter> filter;  // the holder showing the mesh
    platform::Ref<platform::Mesh> source;        // the authored shared mesh
    platform::Ref<platform::Mesh> clone;         // the private copy that is deformed (ours)
    std::vector<platform::Vector3> rest;         // rest positions, holder-local, m
    std::vector<platform::Vector3> vertices;     // CPU work buffer (empty on the compute path)
    std::vector<float> weights;                  // 1 rubber, 0 otherwise
    std::vector<float> centers;                  // per rubber vertex its tire's axial centre, radii
    bool deform = false;                         // the mesh holds rubber
    bool cached = false;                         // the last-written inputs below are valid
    platform::Vector3 lastNormal;                // local contact normal of the last write
    platform::Vector3 lastOffset;                // local offset of the last write, m
    float lastPlane = 0.0f;                      // contact-plane distance of the last write, m
    float lastRadius = 0.0f;                     // m
    float lastBulge = 0.0f;
    std::shared_ptr<VEXA_TireGpuMesh> gpu;       // compute-path binding, or none
  };

  // One deformed wheel.
  struct WheelVisual {
    platform::Ref<VEXA_WheelCollider> wheel;
    std::vector<TireMesh> meshes;
    float compression = 0.0f;  // m, smoothed; 0 undeformed
    float beadRatio = 0.05f;   // radii where the rubber starts
    int tireCount = 1;         // separate tires on the model (twin tires 2)
  };

  VEXA_TireDeformation() = default;
  VEXA_TireDeformation(const VEXA_TireDeformation&) = default;
  ~VEXA_TireDeformation() override;

  // Authored.
  bool useGpu = true;                             // the compute path where supported; read at start only
  platform::ComputeShader* deformationShader = nullptr;  // the four kernels; required on the compute path
  float pressureBar = 2.2f;                       // bar, 0.4..4: visual tire pressure
  float nominalPressureBar = 2.2f;                // bar, >= 0.4: where tireStiffness applies
  float tireStiffness = 200000.0f;                // N/m, >= 1
  float maximumCompression = 0.12f;               // 0.01..0.15 of the radius
  float sidewallBulge = 1.0f;                     // 0..2, relative to the compression
  float response = 15.0f;                         // 1/s, >= 1

  // Run-time.
  platform::Transient<std::vector<WheelVisual>> wheels;
  platform::Transient<bool> gpuActive;
  platform::Transient<std::shared_ptr<platform::CommandBuffer>> gpuCommands;  // "VEXA Tire GPU"
  platform::Transient<bool> rebuildPending;

  // Releases the copies and rebuilds from the wheel models present at the
  // next late pass (called just before wheel models are exchanged).
  void RefreshWheelModels();
  // Puts the authored mesh back on every holder under the object (inactive
  // ones included) that shows one of this component's copies; nothing for none.
  virtual void PrepareDetachedWheel(platform::GameObject* detachedWheel);
  // Logs "Tire prototype | <wheel> | <p> bar | <load> N | <compression> mm" per wheel.
  void LogMeasurements();

  void BuildWheelMeshes();
  void ReleaseWheelMeshes();
  // Back to rest (no smoothing); nothing when the compression is already 0.
  static void ResetVisual(WheelVisual& visual);

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Logs the failure, releases every copy and disables the component.
  void Fail(const std::string& message);
  // The wheel's contact when it deforms: live, posed, inflated, grounded and finite.
  static bool Contact(const WheelVisual& visual, platform::WheelHit& hit);
  // Rewrites every copy whose contact changed since its last write.
  void WriteMeshes();
  static void CatchUpMeshes(platform::Component& owner, int part);
};

}  // namespace QuorvaneGames
