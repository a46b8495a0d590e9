#pragma once
// MVT_Core, the common base of the traffic package's scene components that
// need the scene registry, and MVT_CarController, one ambient traffic car.
// The car follows the lane graph towards a look-ahead point, turns its target
// speed into throttle, brake and steering requests, drives the host's wheel
// colliders through a small drivetrain of its own (engine, automatic clutch
// and gearbox, torque curve) and senses the road ahead with one ray per
// physics step, fanned over three steps. It waits at waypoints, backs out of
// a jam, crashes on hard contacts and rights itself when it lies on its side.
// Requests are written per physics step and turned into applied inputs per
// frame. The car raises OnTrafficSpawned when it is enabled and
// OnTrafficDeSpawned when it is disabled; the registry lists the enabled
// cars through them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vexa/demo/traffic/MVT_Assets.h"
#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/render/drawn_shape.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class AudioClip;
class AudioSource;
class BoxCollider;
class Collision;
class LensFlare;
class LensFlareComponent;
class Light;
class Material;
class Renderer;
class Rigidbody;
class Transform;
class WheelCollider;
}  // namespace platform

namespace QuorvaneGames {

class MVT_CarController;
class MVT_Lane;
class MVT_SceneManager;
class MVT_Waypoint;

class MVT_Core : public platform::Behaviour {
  PLATFORM_TYPE(MVT_Core, platform::Behaviour, "QuorvaneGames.MVT_Core", 0)

 public:
  MVT_Core() = default;
  MVT_Core(const MVT_Core&) = default;

  // The car controller on this object, looked up once.
  MVT_CarController* carController();
  // The scene registry (found or made on first use), kept.
  MVT_SceneManager* MVTSceneManager();

  // Puts the car back to a standing start (see MVT_CarController).
  void ResetVehicle();
  void ResetVehicleOnEnable() { ResetVehicle(); }
  void ResetVehicleOnDisable() { ResetVehicle(); }
  // The top speed of each gear, km/h: maximumSpeed / n * (i + 1) *
  // gearShiftThreshold for gear i of n. Written into `out`, which keeps its
  // storage; empty without a car.
  void FindTargetSpeed(std::vector<float>& out);
  std::vector<float> FindTargetSpeed();
  // The first gear whose top speed exceeds the car's speed; 0 when none does.
  int FindEligibleGear();
  // Which side of `fwd` `targetDir` lies on: dot(cross(fwd, targetDir), up).
  static float AngleDir(const platform::Vector3& fwd, const platform::Vector3& targetDir,
                        const platform::Vector3& up);
  // Destroys the engine sound sources' objects and clears them; the horn stays.
  void DestroyAllAudioSources();
  void DisableAllAudioSources() { DestroyAllAudioSources(); }

 protected:
  // The car the steps reach through carController(), as kept (a prefetch
  // hook asks for its lookup ahead).
  const platform::Ref<MVT_CarController>& carControllerRef() const { return carController_; }

 private:
  platform::Ref<MVT_CarController> carController_;
  platform::Ref<MVT_SceneManager> sceneManager_;
};

class MVT_CarController : public MVT_Core {
  PLATFORM_TYPE(MVT_CarController, MVT_Core, "QuorvaneGames.MVT_CarController", 0)

 public:
  // Body extents along the car's local axes from its origin, m.
  struct Bound {
    float front = 2.5f;
    float rear = -2.5f;
    float left = -1.0f;
    float right = 1.0f;
    float up = 0.5f;
    float down = -0.5f;
  };
  enum class LightType : int { Brake = 0, Indicator_L = 1, Indicator_R = 2, Headlight = 3 };
  // One lamp: its light, fading towards its target, and optionally its glass,
  // lit through an emission colour on the glass's own material copy.
  struct Lights {
    platform::Ref<platform::Light> light;
    LightType lightType = LightType::Brake;
    float intensity = 1.0f;   // when lit
    float smoothness = 20.0f;  // fade rate, fraction per second
    platform::Ref<platform::LensFlareComponent> flare;  // found on the light's object at run time
    float flareIntensity = 0.85f;
    platform::Ref<platform::Renderer> meshRenderer;  // the glass
    std::string shaderKeyword = "_EmissionColor";    // the colour property set on it
    int materialIndex = 0;
  };
  // One painted surface: each enabling gives it the car's new random colour.
  struct Paint {
    platform::Ref<platform::Renderer> meshRenderer;
    int materialIndex = 0;
    std::string colorString = "_Color";
  };

  struct Wheel {
    platform::Ref<platform::Transform> wheelModel;  // the visible wheel
    platform::Ref<platform::WheelCollider> wheelCollider;
    bool isTraction = false;
    bool isSteering = false;
    bool isBraking = false;
  };

  MVT_CarController() = default;
  MVT_CarController(const MVT_CarController&) = default;

  platform::Ref<platform::Transform> COM;  // centre-of-mass marker, required
  std::vector<Wheel> wheels;
  MVT_VehicleTypes::VehicleType vehicleType = MVT_VehicleTypes::VehicleType::Light;
  Bound bounds;

  // Applied inputs (per frame) and the requests they follow (per physics step).
  float throttleInput = 0.0f;
  float brakeInput = 0.0f;
  float steerInput = 0.0f;  // positive to the right
  float throttleInputRaw = 0.0f;
  float brakeInputRaw = 0.0f;
  float steerInputRaw = 0.0f;
  bool smoothInputs = true;
  bool ignoreInputs = false;  // set while backing out
  float maximumSpeed = 160.0f;  // km/h, far from waypoints; also sets the gear speeds
  float desiredSpeed = 0.0f;    // km/h
  float steerAngle = 40.0f;     // degrees at full lock
  int direction = 1;            // 1 forward, -1 backing out
  float currentSpeed = 0.0f;    // km/h, unsigned

  platform::Ref<MVT_Waypoint> currentWaypoint;  // the waypoint being driven to
  platform::Ref<MVT_Waypoint> nextWaypoint;     // the one after it
  platform::Ref<MVT_Waypoint> pastWaypoint;     // the one last passed
  bool interconnecting = false;  // leaving the lane through currentWaypoint's interconnection
  float waitingAtWaypoint = 0.0f;  // s of wait left
  bool stopNow = false;            // waiting: full brake
  float lookAhead = 0.125f;
  bool willTurnLeft = false;
  bool willTurnRight = false;
  bool isNight = false;

  bool checkUpsideDown = false;
  float m_checkUpsideDown = 0.0f;  // s on the side or roof
  bool canCrash = false;
  float crashImpact = 3.0f;          // m/s of relative contact speed
  float disableAfterCrash = 0.0f;    // s; 0 keeps a crashed car in place
  float m_disableAfterCrash = 0.0f;  // that countdown
  bool crashed = false;
  bool canTakeover = false;
  bool stoppedForReason = false;
  float stoppedTime = 0.0f;
  float timeNeededToTakeover = 3.0f;
  bool passingObstacle = false;
  bool useSideRaycasts = false;
  float overtakingTimer = 0.0f;
  platform::Vector3 spawnPositionOffset{0.0f, 0.5f, 0.0f};

  MVT_Event_Output outputEvent_OnEnable;
  MVT_Event_Output outputEvent_OnDisable;
  MVT_Event_Output outputEvent_OnCollision;
  MVT_Output outputOnEnable;
  MVT_Output outputOnDisable;
  MVT_Output outputOnCollision;

  // Drivetrain.
  bool engineRunning = true;
  float fuelInput = 0.0f;
  float idleInput = 0.0f;
  float clutchInput = 1.0f;  // 1 fully disengaged, 0 fully engaged
  float clutchInputRaw = 1.0f;
  platform::AnimationCurve engineTorqueCurve;  // N·m over RPM
  bool autoGenerateEngineRPMCurve = true;
  float maxEngineTorqueAtRPM = 4000.0f;
  float engineTorque = 200.0f;
  float minEngineRPM = 800.0f;
  float maxEngineRPM = 7000.0f;
  float engageClutchRPM = 600.0f;
  float wantedEngineRPMRaw = 0.0f;
  float currentEngineRPM = 0.0f;
  float tractionWheelRPM2EngineRPM = 0.0f;
  float wheelRPM2Speed = 0.0f;                  // km/h
  float targetWheelSpeedForCurrentGear = 0.0f;  // km/h
  std::vector<float> gearRatios{4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f};
  int currentGear = 0;
  float gearShiftThreshold = 0.8f;
  float gearShiftUpRPM = 5000.0f;
  float gearShiftDownRPM = 3250.0f;
  float gearShiftingTime = 0.2f;  // s
  bool gearShiftingNow = false;
  bool dontGearShiftTimer = true;
  float lastTimeShifted = 0.0f;  // s of cool-down left
  float differentialRatio = 3.6f;
  float brakeTorque = 1000.0f;  // N·m per braking wheel

  // Probes.
  bool useRaycasts = true;
  int raycastOrder = -1;  // -1 left edge, 0 centre, 1 right edge
  int raycastLayermask = -1;
  float raycastDistance = 3.0f;  // m, grows with speed
  float raycastDistanceRate = 20.0f;
  float raycastHitDistance = 0.0f;  // m, 0 when nothing is braked for
  platform::Vector3 raycastOrigin;
  platform::Ref<MVT_CarController> raycastedVehicle;  // the car being followed
  // Hits pooled over the running three-ray cycle; `hitCount` of them are live.
  // Sized once, so a probe allocates nothing.
  static constexpr int kMaxPooledHits = 48;
  std::array<platform::RaycastHit, kMaxPooledHits> hit{};
  int hitCount = 0;
  std::vector<MVT_CarController*> closerVehicles;  // active cars close ahead, per frame
  float waitForHorn = 0.0f;

  // Looks: lamps, detail level, sound and paint.
  std::vector<Lights> lights;
  std::vector<Paint> paints;
  float indicatorTimer = 0.0f;  // s into the 1 s blink
  bool optimization = true;     // use the detail level by distance
  float distanceForLOD = 100.0f;  // m from the main camera
  bool wheelAligning = true;
  bool lighting = true;
  bool sounding = true;
  platform::Ref<platform::AudioClip> engineSoundOn;   // engine pulling
  platform::Ref<platform::AudioClip> engineSoundOff;  // engine coasting
  platform::Ref<platform::AudioClip> horn;
  float minAudioRadius = 5.0f;  // m
  float maxAudioRadius = 50.0f;  // m
  float minAudioVolume = 0.1f;
  float maxAudioVolume = 0.5f;
  float minAudioPitch = 0.6f;
  float maxAudioPitch = 1.2f;
  platform::Ref<platform::AudioSource> engineSoundOnSource;
  platform::Ref<platform::AudioSource> engineSoundOffSource;
  platform::Ref<platform::AudioSource> hornSource;

  // The rigid body on this object, looked up once.
  platform::Rigidbody* Rigid();
  // The children made at wake: the steering target, the look-ahead point
  // and the trigger box stretched ahead with speed.
  platform::Transform* navigatorTransform() const;
  platform::Transform* navigatorPointTransform() const;
  platform::BoxCollider* projection() const;

  // The lane of the current (next) waypoint; nullptr when the waypoint or its lane is missing.
  MVT_Lane* CurrentLane() const;
  MVT_Lane* NextLane() const;

  // Puts the car on the nearest waypoint the registry knows (the first of
  // equally near ones); with none, all three references become none.
  void FindClosest();
  // Drives to `waypoint` next; the past waypoint stays.
  void SetWaypoint(MVT_Waypoint* waypoint);
  // Advances past the current waypoint: its wait, the one-in-three choice to
  // take an interconnection (drawn from the shared seeded random source), and
  // the next waypoint after the new current one.
  void PassWaypoint();

  // Starts a shift to `gear` (kept inside the gearbox when it lands).
  void ShiftToGear(int gear);
  // Shifts one gear up; nothing in the top gear.
  void ShiftUp();
  // Three keys: (minEngineRPM, engineTorque / 2), (maxEngineTorqueAtRPM,
  // engineTorque), (maxEngineRPM, engineTorque / 1.5), smoothed, ends held.
  void CreateEngineTorqueCurve();
  // Symmetric body extents from the renderers' box, measured upright.
  void CalculateBounds();
  // Moves the lamp's light towards `targetIntensity` by clamp01(frame time x
  // smoothness) of the way (below 0.05 it goes out) and, with a glass and a
  // colour property, sets that property of the glass's own material copy to
  // the light's colour x intensity with "_EMISSION" enabled. Called on its
  // own, it always writes the glass; the frame's lamps (Lamps) leave the
  // write of a glass no camera draws to the frame's catch-up.
  void Lighting(Lights& lightSource, float targetIntensity, float smoothness);
  // The flare's strength for the main camera: flareIntensity seen along the
  // light's axis, else falling with the distance (at least 0.01 m) and the
  // angle off the axis; never below 0. Its attenuation by the light's shape is
  // off. Nothing without a main camera.
  void LensFlare(const platform::Light& lightSource, platform::LensFlareComponent& flare, float flareIntensity);
  // True when a camera drawing this frame shows the car: the box of its
  // renderers in its own frame, grown by 0.5 m and measured again every 64
  // frames (platform::DrawnShape). Answered once a frame, at the first ask.
  bool Drawn();
  // Places the wheel models if their placement was skipped since they were
  // last placed, for whoever measures the car's renderers for more than a
  // picture (the demo camera frames the car by them).
  void EnsureWheelModelsPlaced();
  // One random colour, uniform in hue, saturation and value (alpha 1), drawn
  // from the shared seeded source, on every painted surface's own material copy.
  void PaintBody();
  // The authoring edit of the looks: an empty or "_Color" paint property
  // becomes "_BaseColor"; a lamp's zero intensity, flare intensity and
  // smoothness and empty keyword become 1, 0.85, 20 and "_EmissionColor".
  void OnLooksAuthoringEdit();
  // The authoring set-up: a fresh "COM" child at the origin, the rigid-body
  // defaults, the bounds and the torque curve.
  void SetUpForAuthoring();
  // The authoring edit hook: a COM left at the origin moves between the
  // front-most and rear-most wheel colliders, on the centre line.
  void OnAuthoringEdit();
  // The horn step (run by the sound step): honks after 10 s behind a slow car
  // that has no reason to be slow.
  void Horn();

  static inline platform::Event<MVT_CarController*> OnTrafficSpawned;
  static inline platform::Event<MVT_CarController*> OnTrafficDeSpawned;

  // The per-frame work, in order, and the per-physics-step work, in order;
  // public so a bench or test can run a car's own work apart from the loop.
  void Update() override;
  void FixedUpdate() override;
  // Both ask the memory ahead of their turn for the car's own members and
  // the parts they read through the pointers the car keeps (see PrefetchAhead).
  static constexpr std::uint8_t kPrefetchHooks = platform::TypeInfo::kFixedUpdateHook | platform::TypeInfo::kUpdateHook;
  void PrefetchAhead(std::uint8_t phaseHook, int stage) const noexcept override;
  // The looks' steps of the per-frame work: the wheel models follow the
  // wheel colliders' poses; the lamps and their flares; the detail level by
  // the main camera's distance; the engine layers and the horn. Placing the
  // wheel models, writing the lamps' glasses and setting the flares only
  // feed pictures: they run for a car a camera draws this frame (Drawn), and
  // when a camera turns onto a skipped car later in the frame they catch up
  // before it is drawn, as if nothing had been skipped. The lamps' lights
  // and fades, the sounds and the detail level run whether or not the car
  // is drawn.
  void WheelAlign();
  void Lamps();
  void Optimization();
  void Sounds();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnCollisionEnter(const platform::Collision& collision) override;

 private:
  friend class MVT_Core;
  // Per frame.
  void Inputs();
  void ClampInputs();
  void Navigation();
  void Projector();
  void CheckCloserVehicles();
  void Takeover();
  void Others();
  // Per physics step.
  void Throttle();
  void Brake();
  void Engine();
  void Clutch();
  void Gearbox();
  void Steering();
  void Raycasts();
  void SideRaycasts();
  void ApplyWheels();
  float ProbeShare() const;  // clamp01(raycastHitDistance / raycastDistance)
  platform::Coroutine Reverse();
  void LandShift();  // ends a running shift once its time is up

  // Looks skipped because no camera drew the car.
  static constexpr unsigned kSkippedWheelModels = 1u;
  static constexpr unsigned kSkippedFlares = 2u;
  static constexpr unsigned kSkippedGlasses = 4u;
  // The parts that wait for a camera to draw the car: one catch-up a frame serves both.
  static constexpr unsigned kSkippedInView = kSkippedWheelModels | kSkippedGlasses;
  struct SkippedLooks {
    std::uint64_t frame = 0;  // the frame a catch-up was kept for (frame count + 1); 0: none
    unsigned parts = 0;       // kSkipped* of that frame, not yet caught up
    bool wheelModelsStale = false;  // the wheel models were not placed since a skip
    platform::Vector3 eye;    // the main camera's position the flares were skipped for, m
  };
  // The record of this frame's skips, cleared when a new frame begins.
  SkippedLooks& SkippedThisFrame();
  // True when no camera draws the car this frame; `part` (the wheel models
  // or the glasses) is then kept for the frame's catch-up (one per car and
  // frame for both).
  bool SkipsInView(unsigned part);
  // True when the frame is not drawn at all: flares are drawn over every
  // view, whatever a camera's layers and depth range, so they wait only for
  // a frame nothing draws; they are then kept for a catch-up in a frame
  // drawn after all.
  bool SkipsFlares(const platform::Vector3& eye);
  static void CatchUpLooks(platform::Component& owner, int part);
  // Does now what the frame's catch-up would, for a car whose looks stop
  // being updated (its detail gate closing) or whose pose is about to jump
  // (the upside-down reset), so they hold what a never-skipped car shows.
  void CatchUpSkippedLooks();
  void PlaceWheelModels();
  // A lamp's light moved towards its target (see Lighting).
  static void FadeLight(platform::Light& light, float targetIntensity, float smoothness);
  // Does every glass write skipped and not yet caught up, in the order they
  // fell due, so the glasses hold what the skipped frames would have left.
  void WriteSkippedGlasses();
  // Sets every lamp's flare for a camera at `eye`.
  void SetFlares(const platform::Vector3& eye);
  static void SetFlare(const platform::Light& lightSource, platform::LensFlareComponent& flare, float flareIntensity,
                       const platform::Vector3& eye);

  // The parts the physics step reads (the rigid body, the navigator and the
  // wheel colliders, by their index in `wheels`), as raw pointers taken from
  // their Refs. They are trusted while the car's object keeps its structure
  // version and the Refs their targets: each of them lives in the car's tree,
  // whose version moves when a component or object in it is added or freed.
  // A part outside the tree is left null here and read through its Ref.
  struct StepParts {
    std::uint64_t version = ~std::uint64_t{0};  // the car object's structure version when taken
    platform::ObjectId rigidId, navigatorId;
    platform::Rigidbody* rigid = nullptr;
    platform::Transform* navigator = nullptr;
    std::vector<platform::ObjectId> wheelIds;
    std::vector<platform::WheelCollider*> wheelColliders;
    // Every collider in the car's tree that has a shape (what its probes can
    // meet of the car itself), so a probe tells its own hits by id.
    std::vector<platform::ObjectId> ownColliderIds;
  };
  // The step's parts, taken again when they may have changed; the physics
  // step takes them once and its stages read `parts_`.
  const StepParts& Parts();
  // The wheel collider of wheels[i] (i within Parts().wheelColliders).
  platform::WheelCollider* StepWheel(const StepParts& parts, std::size_t i) const;
  // Whether the hit's collider is in the car's tree (its own body, projector
  // and the rest); false for a collider no longer there.
  bool OwnHit(const platform::RaycastHit& h) const;

  platform::Transient<StepParts> parts_;
  platform::Ref<platform::Rigidbody> rigid_;
  platform::Ref<platform::Transform> navigator_;
  platform::Ref<platform::Transform> navigatorPoint_;
  platform::Ref<platform::BoxCollider> projection_;
  float raycastDistanceOrg_ = 3.0f;
  int shiftTarget_ = 0;         // the gear a running shift lands in
  float shiftTimeLeft_ = 0.0f;  // s of game time
  float clutchVelocity_ = 0.0f;
  float engineVelocity_ = 0.0f;
  bool woke_ = false;  // woke with its required parts
  std::vector<float> gearSpeeds_;  // scratch of FindTargetSpeed, sized once
  static constexpr int kProbeRayHits = 16;
  std::array<platform::RaycastHit, kProbeRayHits> rayHits_{};  // one ray's answers
  // One lamp's glass: where its last write went and, while the write is
  // skipped, the colour due. The target is trusted for a skip while the lamp
  // names the same glass, slot and colour property and the car's structure
  // version stays: the glass is then a mesh renderer below the car, inside
  // the shape whose drawing the car asks about. Another traffic car's lamp
  // writing that glass writes what is due first; any other code writing it
  // between the lamps and the frame's draw sees the due write land after its
  // own, as a wheel model placed by such code does.
  struct GlassWrite {
    bool skippable = false;  // the last write went to a mesh renderer below the car
    platform::Ref<platform::Renderer> glass;
    int slot = 0;
    // The renderer's own copy the last write went to: a skipped write still
    // asks the renderer for its copies, so they are made when the write would
    // have made them, and writes now to a copy made since.
    platform::Ref<platform::Material> copy;
    // Both as they were at that write, for the check of a skipped one: the
    // renderer is below the car and so stays while `version` holds, and the
    // copy, owned by the resource store, is only compared.
    const platform::Renderer* renderer = nullptr;
    const platform::Material* copyObject = nullptr;
    // The shader property id of the lamp's colour property. The lamp still
    // names it while its name is the one the car last looked up
    // (glassProperty_) and that lookup gave this id: ids and names match one
    // to one, and the car's lamps mostly share one name.
    int property = -1;
    std::uint64_t version = 0;
    platform::Color value;  // the colour due while skipped
    std::uint64_t due = 0;  // the order in which it fell due among the car's glass writes; 0: none due
  };
  // What a lamp's light object holds besides the light, found in one walk
  // over its components and kept for that light while the structure version
  // of the car (for a light below it) or of the light's object stays: a
  // component added or freed below raises it, and a destroyed one stays
  // present until it is freed, so the pointers stay valid while kept. The
  // lamp's glass write sits beside them, so a lamp's kept state is one read.
  struct LampParts {
    bool walked = false;
    bool inCar = false;        // the light's object is the car's or below it
    platform::ObjectId light;  // the light walked for
    std::uint64_t version = 0;
    platform::Light* lightObject = nullptr;         // that light
    platform::LensFlare* legacy = nullptr;          // the first older flare, removed
    platform::LensFlareComponent* flare = nullptr;  // the first flare component
    platform::ObjectId flareId;                     // its id
    GlassWrite glass;
  };
  const LampParts& FindLampParts(platform::ObjectId lightId, const platform::Light& light, LampParts& parts,
                                 std::uint64_t carVersion);
  // The lamp's light, with its parts found: for a light below the car, the
  // one kept while the car's version stays, without a lookup of its Ref.
  platform::Light* KeptLight(const Lights& lamp, LampParts& parts, std::uint64_t carVersion);
  platform::Transient<std::vector<LampParts>> lampParts_;  // one per lamp, sized with `lights`
  struct GlassWrites {
    std::uint64_t writes = 0;  // glass writes so far, for their order
    int skipped = 0;           // lamps with a write due
  };
  // The lamp's glass write for `value`, done now. With `kept` (the lamp's
  // record) not yet `trusted`, the record takes up where the write went.
  void WriteLampGlass(const Lights& lamp, const platform::Color& value, GlassWrite* kept, bool trusted,
                      std::uint64_t carVersion);
  platform::Transient<GlassWrites> glassWrites_;
  // The engine layers' and the horn's sources, taken from their Refs while
  // the car's structure version and the Refs stay (all made below the car
  // at wake); one elsewhere is looked up through its Ref each time.
  struct SoundParts {
    std::uint64_t version = ~std::uint64_t{0};
    platform::ObjectId onId, offId, hornId;
    platform::AudioSource* on = nullptr;
    platform::AudioSource* off = nullptr;
    platform::AudioSource* horn = nullptr;
  };
  const SoundParts& Sources();
  platform::Transient<SoundParts> soundParts_;
  struct PropertyName {
    std::string name;
    int id = -1;  // its shader property id; -1: none looked up yet
  };
  platform::Transient<PropertyName> glassProperty_;  // the glass colour property last looked up
  platform::Transient<platform::DrawnShape> drawnShape_;
  platform::Transient<SkippedLooks> skippedLooks_;
};

}  // namespace QuorvaneGames
