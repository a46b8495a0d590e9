#pragma once
// VEXA_Damage: the vehicle's damage module. The vehicle root hands it every
// collision start of the body, replay and scripts hand it impacts directly.
// Each accepted impact is scaled into a damage amount m (impulse / 7500,
// 0 below `minimumCollisionImpulse`, at most 10), lowers the health of one of
// four zones and is dispatched, in this order, to skinned dents, body-mesh
// dents, wheels, detachable parts and lamps. The dented vertices live in
// plain arrays and are written to the meshes once, in the next frame, when
// the vehicle-damaged event is raised however many impacts arrived.
//
// The component owns per-vehicle copies of its body meshes (destroyed with
// it) and the undamaged and damaged vertex arrays. While the vehicle's
// deformation solver owns the meshes, impacts go to the solver and the
// per-frame push leaves the meshes alone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/damage/VEXA_DamageZone.h"
#include "vexa/damage/VEXA_SharedArray.h"
#include "vexa/platform/jobs/task.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Collision;
class Mesh;
class MeshFilter;
class SkinnedMeshRenderer;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_DetachablePart;
class VEXA_Light;
class VEXA_Octree;
class VEXA_SkinnedVertexDamage;
class VEXA_WheelCollider;

class VEXA_Damage : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Damage, VEXA_Component, "QuorvaneGames.VEXA_Damage", 0)

 public:
  enum class DeformationDirectionMode : std::int32_t {
    Legacy = 0,     // toward the vehicle root's origin, in root axes used as mesh axes
    Corrected = 1,  // along the contact normal, turned into the mesh's frame
  };
  enum class WheelDamageMode : std::int32_t {
    Mechanical = 0,  // wheels move physically and can come off
    VisualOnly = 1,  // only the wheel model is bent
  };
  enum class RepairRoute : std::int32_t {
    None = 0,
    LegacySameFrame = 1,
    InstantSnap = 2,
    SettledClean = 3,
    SettledShortSnap = 4,
    BackstopSnap = 5,
    Preempted = 6,
  };

  // Vertex positions of one mesh, mesh-local metres.
  struct OriginalMeshVerts {
    std::vector<platform::Vector3> meshVerts;
  };
  // A wheel object's local pose.
  struct OriginalWheelPos {
    platform::Vector3 wheelPosition;                                   // m, parent frame
    platform::Quaternion wheelRotation = platform::Quaternion::identity();  // parent frame
  };
  using MeshDataArray = VEXA_SharedArray<OriginalMeshVerts>;
  using WheelDataArray = VEXA_SharedArray<OriginalWheelPos>;

  // The stored and snapshotted damage of a vehicle.
  struct DamageData {
    struct PartState {
      float strength = 0.0f;  // the part's remaining strength
      bool broken = false;    // the part has come off
    };
    std::shared_ptr<std::vector<OriginalMeshVerts>> originalMeshData;  // one per body mesh
    std::shared_ptr<std::vector<OriginalMeshVerts>> damagedMeshData;   // same shape
    std::shared_ptr<std::vector<OriginalWheelPos>> originalWheelData;  // one per wheel, wheel index order
    std::shared_ptr<std::vector<OriginalWheelPos>> damagedWheelData;   // same shape
    std::vector<bool> lightData;      // `broken` of each lamp in `lights`
    int dataVersion = 0;              // 1 when written; 0 marks older data
    std::vector<float> zoneHealth;    // Front, Rear, Left, Right, 0..100
    std::vector<PartState> partData;  // one per entry of `parts`
    std::vector<bool> wheelDeflated;  // wheel index order
    std::vector<bool> wheelDetached;  // wheel index order

    // Fills the record from a component: the four vertex and wheel arrays are
    // shared with it, the rest copied.
    void Initialize(VEXA_Damage& damageComponent);
  };

  static constexpr std::int32_t ImpactFlagDamageFilter = 1;    // a recorded impact passed the damage filter
  static constexpr std::int32_t ImpactFlagParticleFilter = 2;  // ... and the particle filter
  static constexpr float SEAM_NORMAL_AGREEMENT = 0.999f;       // dot product of authored normals on a smooth seam

  VEXA_Damage();
  VEXA_Damage(const VEXA_Damage&);
  ~VEXA_Damage() override;

  // --- fields, authored and run time ---
  platform::Transient<std::vector<std::unique_ptr<VEXA_SkinnedVertexDamage>>> skinnedVertexDamage;
  bool initialized = false;  // set-up done
  // The per-vehicle mesh copies this component made; destroyed with it.
  platform::Transient<std::vector<platform::Ref<platform::Mesh>>> instancedMeshes;
  // Cancels the asynchronous nearest-vertex queries; absent after Reload.
  platform::Transient<std::optional<platform::CancellationTokenSource>> cancellationTokenSource;
  std::string saveName;  // prefix of the stored-damage key

  std::vector<platform::Ref<platform::MeshFilter>> meshFilters;                    // body meshes that can dent
  std::vector<platform::Ref<platform::SkinnedMeshRenderer>> skinnedMeshRenderers;  // renderers that get skinned dents
  std::vector<platform::Ref<VEXA_Light>> lights;                                   // lamps that can break
  std::vector<platform::Ref<VEXA_DetachablePart>> parts;                           // panels that can come off
  std::vector<platform::Ref<VEXA_WheelCollider>> wheels;                           // wheels impacts can bend

  bool automaticInstallation = true;   // collect the five lists at set-up
  std::int32_t damageFilter = -1;      // layer mask: only hits from these layers damage (all)
  float spawnProtectionDuration = 1.0f;  // s, >= 0: no collision damage this long after spawn or enable
  float maximumDamage = 0.75f;         // m, >= 0: farthest a vertex moves from its origin; 0 = no limit
  bool processInactiveGameobjects = false;  // the collection also takes inactive children
  bool meshDeformation = true;         // main switch of body and skinned dents
  bool skinnedMeshDeformation = false;  // set up skinned dents at start
  bool softBodyDeformation = false;    // make sure a deformation solver exists
  float deformationRadius = 0.75f;     // m, >= 0: dent radius
  float deformationMultiplier = 1.0f;  // >= 0: dent depth factor
  DeformationDirectionMode deformationDirectionMode = DeformationDirectionMode::Legacy;
  float minimumCollisionImpulse = 0.5f;             // smallest scaled impulse that damages
  float minimumVertDistanceForDamagedMesh = 0.002f;  // m: closer than this a vertex counts as restored

  MeshDataArray originalMeshData;    // undamaged vertices, one per `meshFilters` entry
  MeshDataArray damagedMeshData;     // current dented vertices, same shape
  WheelDataArray originalWheelData;  // undamaged wheel poses, one per wheel of the vehicle
  WheelDataArray damagedWheelData;   // damaged wheel poses, same shape
  DamageData damageData;             // the record saving reuses

  bool repairNow = false;       // a repair is requested
  bool repaired = true;         // no damage outstanding
  bool repairPending = false;   // a solver repair is settling
  std::int32_t damageStamp = 0;  // counts damage events
  std::int32_t repairStamp = 0;  // `damageStamp` when the pending repair began
  RepairRoute lastRepairRoute = RepairRoute::None;
  float lastRepairSeconds = 0.0f;  // s
  float repairElapsed = 0.0f;      // s, in the pending repair
  bool deformingNow = false;       // a deformation waits for the push
  bool deformed = false;           // the last deformation was pushed

  bool recalculateNormals = true;       // recompute the normals of pushed meshes
  bool preserveAuthoredNormals = true;  // keep authored normals where vertices did not move
  float normalDeformBlendRange = 0.1f;  // m, >= 0.0001: displacement over which normals blend to recomputed
  bool weldSeamNormals = true;          // average recomputed normals across smooth seams
  std::vector<std::vector<platform::Vector3>> authoredNormals;  // per mesh; an empty entry is unusable
  // Per mesh, groups of vertex indices (two or more) at one position with
  // agreeing authored normals; an empty entry has none. Empty = not built.
  std::vector<std::vector<std::vector<int>>> seamNormalGroups;
  std::vector<platform::Vector3> normalBuffer;  // reused by the normal recomputation
  bool recalculateBounds = true;                // recompute mesh bounds after a push

  bool wheelDamage = true;  // impacts bend wheels
  WheelDamageMode wheelDamageMode = WheelDamageMode::VisualOnly;
  float wheelDamageRadius = 2.0f;      // m: reach of a hit to a wheel
  float wheelDamageMultiplier = 1.0f;  // wheel push factor
  bool wheelDetachment = true;         // a wheel pushed beyond `maximumDamage` comes off
  float spawnDetachGrace = 1.0f;       // s: no wheel comes off this long after spawn
  bool lightDamage = true;             // hits break nearby lamps
  float lightDamageRadius = 0.75f;     // m
  float lightDamageMultiplier = 1.0f;
  bool partDamage = true;              // hits weaken nearby detachable parts
  float partDamageRadius = 1.0f;       // m
  float partDamageMultiplier = 1.0f;
  bool trackZoneHealth = true;         // keep the four zone healths
  bool mechanicalDamage = false;       // make sure a damage-mechanics module exists
  float zoneDamageMultiplier = 3.0f;   // health lost per unit of scaled impulse
  std::vector<float> zoneHealth{100.0f, 100.0f, 100.0f, 100.0f};  // 0..100, VEXA_DamageZone order

  platform::Vector3 contactPointWorld;   // world point of the impact being processed
  platform::Vector3 contactNormalWorld;  // its world normal
  platform::Transient<std::vector<std::unique_ptr<VEXA_Octree>>> octrees;  // per mesh, built at its first impact
  std::vector<bool> meshDirty;           // mesh touched since the last push
  bool pushDirtyOnly = false;            // the next push may skip untouched meshes
  std::shared_ptr<std::vector<OriginalMeshVerts>> dirtyMeshData;  // the `damagedMeshData` the flags describe
  float _spawnTime = -999.0f;            // s of scaled game time: start of spawn protection

  // --- intake and zones ---
  // A new live contact of the vehicle body (from the vehicle root).
  virtual void OnCollision(const platform::Collision& collision);
  // Damage for an impact: world point and normal, impulse magnitude (N·s),
  // whether the layer filter is skipped, the other object's layer.
  virtual void ApplyImpact(platform::Vector3 worldPoint, platform::Vector3 worldNormal, float rawImpulseMagnitude,
                           bool bypassFilter, int otherLayer);
  // Counts one more damage event and marks the vehicle as not repaired.
  void MarkDamaged();
  // Spawn protection starts again now.
  void ResetSpawnProtection();
  bool IsSpawnProtected() const;
  float MinimumCollisionImpulse() const { return minimumCollisionImpulse; }
  bool RepairPending() const { return repairPending; }
  std::int32_t DamageStamp() const { return damageStamp; }
  RepairRoute LastRepairRoute() const { return lastRepairRoute; }
  float LastRepairSeconds() const { return lastRepairSeconds; }
  // Health of a zone, 0..1 (1 without zone data or for a value outside the four zones).
  float GetZoneHealth(VEXA_DamageZone zone) const;
  // 0 undamaged .. 1 every zone at 0.
  float GetOverallDamageRatio() const;

  // --- set-up ---
  using VEXA_Component::Initialize;
  // The component's own set-up, run once before its first frame.
  void Initialize();
  // Rebuild the mesh data (mesh copies, vertex arrays, authored normals, seam
  // groups) and the wheel data (each wheel's local pose).
  void CheckMeshData();
  void CheckWheelData();
  // Cancels pending work (on enable and disable).
  void Reload();
  // Authoring check (called by editing tools, never by the loop): an empty
  // `saveName` takes the name of the vehicle root above (inactive ones too).
  void OnValidate();

  // --- direct mesh deformation ---
  // Dents the body meshes with the scaled impulse m (0..10) at the current
  // contact, or hands the impact to the solver while it owns the meshes.
  void DamageMesh(float impulse);
  // The nearest undamaged vertex of mesh `meshIndex` to a mesh-local point.
  platform::Vector3 NearestVertexWithOctree(int meshIndex, platform::MeshFilter* meshFilter,
                                            platform::Vector3 contactPoint);
  void BuildAllSeamNormalGroups();
  // Groups of vertex indices at one exact position whose authored normals
  // agree (dot >= SEAM_NORMAL_AGREEMENT with the group's first member); empty
  // when there is none or the inputs do not match.
  static std::vector<std::vector<int>> BuildSeamNormalGroups(const std::vector<platform::Vector3>& verts,
                                                             const std::vector<platform::Vector3>& normals);
  // Normals from the triangles, welded across seams and blended back to the
  // authored ones where the vertices moved little.
  void RecalculateMeshNormals(platform::Mesh& mesh, int meshIndex);
  // The current vertex of `mf`'s own mesh nearest to a world point taken in
  // the frame of `trans` (the zero vector without vertices).
  platform::Vector3 NearestVertexRaw(platform::Transform& trans, platform::MeshFilter& mf, platform::Vector3 point);
  // The same search on a worker thread, over a copy of the vertices; Reload
  // and destruction cancel searches not yet finished.
  platform::Task<platform::Vector3> NearestVertex(platform::Transform& trans, platform::MeshFilter& mf,
                                                  platform::Vector3 point);

  // --- wheel, part and lamp damage, skinned dents ---
  // Bends and pushes the wheels within `wheelDamageRadius` of the contact
  // (scaled impulse m, 0..10); a wheel pushed beyond `maximumDamage` comes
  // off in `Mechanical` mode once the spawn grace is over.
  void DamageWheel(float impulse);
  // Weakens the panels within `partDamageRadius` of the contact.
  void DamagePart(float impulse);
  // Hits the lamps within `lightDamageRadius` of the contact.
  void DamageLight(float impulse);
  // Tears a wheel off (debris, hidden model, wheel-detached event); nothing
  // in `VisualOnly` mode or for an absent or disabled wheel.
  void DetachWheel(VEXA_WheelCollider* wheelCollider);
  // Puts the stored damaged pose of wheel `index` (wheel index order) on the
  // wheel, or in `VisualOnly` mode on its visible model only.
  void ApplyWheelPose(int index);
  // Metres wheel `index` has been pushed from its original position; 0
  // without data for it.
  float GetWheelDamageOffset(int index) const;
  // The stored original local rotation of wheel `index`, or the wheel's
  // current one when the stored rotation is unusable (all zeros).
  platform::Quaternion GetOriginalWheelRotation(int index);
  // A renderer skinned dents can serve: a readable mesh, no bones, no bind poses.
  static bool SupportsSkinnedVertexDamage(const platform::SkinnedMeshRenderer* renderer);
  // The supported skinned renderers below the vehicle root, leaving out
  // those at or below a wheel model.
  std::vector<platform::Ref<platform::SkinnedMeshRenderer>> CollectSkinnedMeshRenderers();
  // Replaces the skinned dent objects with one per supported renderer.
  // Throws std::logic_error outside a running application; a failed
  // creation keeps none and passes the error on.
  void ConfigureSkinnedVertexDamage(const std::vector<platform::Ref<platform::SkinnedMeshRenderer>>& renderers);

  // --- repair ---
  // Runs the repair a set `repairNow` asks for: wheels, panels and lamps at
  // once; body meshes directly, snapped by the solver, or settling through
  // the solver (polled each frame).
  void CheckRepair();
  void CheckRepairRaw();
  void PollSolverRepair();
  // True when a settling solver repair began.
  bool BeginSolverRepair();
  // The end of every repair: route, skinned dents, zones at 100, repaired event.
  void FinishRepair(RepairRoute route);
  // The vehicle's deformation solver exists, is active and enabled and owns the meshes.
  bool SolverOwnsMeshes();
  // Drops a settling solver repair before damage is loaded: the current shape
  // stays and the islands sleep.
  void AbandonPendingRepair();

  // --- stored damage ---
  // Store, load and remove this vehicle's damage under `saveName` +
  // "_DamageData"; with an empty `saveName` they warn and touch nothing.
  void Save();
  void Load();
  void Delete();
  // The key stored damage of `name` lives under, empty for an empty name.
  static std::string StoreKey(const std::string& name);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  friend class VEXA_DamageData;  // applies stored damage and pushes it at once
  // The per-frame push of pending deformation.
  void CheckDamage();
  // The vehicle root's transform, else this object's.
  platform::Transform& RootTransform();
  void CollectBodyMeshes(platform::GameObject& from);
  template <class T>
  void EnsureChildModule(const char* name);
};

}  // namespace QuorvaneGames
