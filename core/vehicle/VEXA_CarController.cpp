/*
 * Runs a vehicle from its root object: applies handling presets, gathers driver input, publishes
 * the figures other code reads and passes collisions on to damage, particles and sound. In each
 * physics step one sample of engine, clutch, gearbox, differentials and powered axles is taken,
 * and both the vehicle inputs and the telemetry are derived from it, so they describe the same
 * moment. Enabling announces the vehicle on the event bus and listens for preset changes;
 * disabling announces its departure and stops listening. Query methods called at other times fill
 * a second sample and leave the step's one untouched. Parts are optional throughout: a missing one
 * is skipped.
 */
#include "vexa/core/vehicle/VEXA_CarController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/detail/guarded_raise.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/VEXA_WheelSolver.h"

namespace QuorvaneGames {

namespace {

// The registration happens as a side effect of initialising this constant; its value carries no
// meaning.
const bool g_carControllerResets = platform::StaticResets::Register(&VEXA_CarController::ResetPendingNeverAutoRegister);

// The smallest positive float: a divisor must exceed it to count.
constexpr float kFloatEpsilon = std::numeric_limits<float>::denorm_min();

// Clamps into [min, max] testing the lower bound first, so with min above
// max a value below min gives min and any other value gives max.
float ClampLowFirst(float value, float min, float max) {
  // Presets may carry a range whose minimum lies above its maximum, for which std::clamp is
  // undefined. With min 0.8 and max 0.2, an input of 0.5 gives 0.8 and an input of 0.9 gives 0.2.
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

using platform::Mathf;

using Mean = VEXA_Mean;

// One accumulator runs across the whole list, so the result is not a mean of per-axle means.
// References to axles that no longer exist are skipped.
float MeanOverAxles(const std::vector<platform::Ref<VEXA_Axle>>& axles, float (*value)(const VEXA_WheelCollider&)) {
  Mean mean;
  for (const platform::Ref<VEXA_Axle>& axle : axles)
    if (const VEXA_Axle* a = axle.get()) VEXA_AddLiveWheels(*a, mean, value);
  return mean.Get();
}

}  // namespace

// The resolver prefers a solver on this very object and falls back to the general module search.
// It can still come back empty, which is why Start adds a solver when the game is playing.
platform::Ref<VEXA_WheelSolver> VEXA_CarController::WheelSolver() {
  return modules_->wheelSolver.Get(gameObject(), [this] {
    VEXA_WheelSolver* solver = GetComponent<VEXA_WheelSolver>();
    return solver != nullptr ? solver : ResolveModule<VEXA_WheelSolver>();
  });
}

void VEXA_CarController::SetWheelSolver(platform::Ref<VEXA_WheelSolver> value) { modules_->wheelSolver.Set(value); }

// The flag is shared by all vehicles, not kept per vehicle: the next one to run OnEnable takes it
// and clears it. Set it right before enabling or creating the vehicle it is meant for, or another
// one picks it up.
void VEXA_CarController::SetPendingNeverAutoRegister(bool value) { pendingNeverAutoRegister = value; }

// Drops a request that no vehicle has picked up yet. Naming the registration constant in the body
// marks it as used.
void VEXA_CarController::ResetPendingNeverAutoRegister() {
  (void)g_carControllerResets;
  pendingNeverAutoRegister = false;
}

// A single grounded axle is enough, so a vehicle on two wheels of one axle can still count as
// grounded. Without an axle manager the answer is false.
bool VEXA_CarController::IsGrounded() {
  platform::Ref<VEXA_Axles> manager = AxleManager();
  if (!manager) return false;
  for (const platform::Ref<VEXA_Axle>& axle : manager->Axles)
    if (axle && axle->isGrounded) return true;
  return false;
}

// The attacher's reference alone does not prove a hitched trailer; the trailer must also report
// itself attached, otherwise the result is null.
VEXA_TrailerController* VEXA_CarController::ConnectedTrailer() {
  platform::Ref<VEXA_OtherAddons> addOns = OtherAddonsManager();
  if (!addOns) return nullptr;
  platform::Ref<VEXA_TrailerAttacher> attacher = addOns->TrailAttacher();
  if (!attacher) return nullptr;
  VEXA_TrailerController* trailer = attacher->attachedTrailer.get();
  return trailer != nullptr && trailer->attached ? trailer : nullptr;
}

// Sets the running flag directly, without touching engineStarting. When the engine refuses through
// CanStartEngine the call has no effect and reports nothing.
void VEXA_CarController::StartEngine() {
  platform::Ref<VEXA_Engine> engine = Engine();
  if (engine && engine->CanStartEngine()) engine->engineRunning = true;
}

void VEXA_CarController::KillEngine() {
  if (platform::Ref<VEXA_Engine> engine = Engine()) engine->StopEngine();
}

// The two directions are not symmetric: switching on goes through the CanStartEngine check and may
// leave the engine off, while switching off is passed straight to the engine.
void VEXA_CarController::SetEngine(bool state) {
  platform::Ref<VEXA_Engine> engine = Engine();
  if (!engine) return;
  if (state)
    StartEngine();
  else
    engine->StopEngine();
}

// Whether the player's input may reach this vehicle. While no player vehicle is registered, each
// vehicle that passes the first test qualifies. The play check has to come before Instance(),
// which creates a manager object when it finds none and would otherwise do so outside play.
bool VEXA_CarController::IsControllableByPlayer() {
  if (!canControl || externalControl) return false;
  if (!platform::Application::isPlaying()) return true;
  VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
  const VEXA_CarController* player = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  return player == nullptr || player == this;
}

// The vehicle's own preset wins when its index is in range; otherwise the globally selected one is
// returned, which may be null. With three presets, index 2 is used and index 3 falls back to the
// global choice. The pointer can lead into the settings' list, so do not keep it across a change
// of that list.
const VEXA_Settings::BehaviorType* VEXA_CarController::GetVehicleBehaviorType() {
  const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  if (settings == nullptr) return nullptr;
  if (useCustomBehavior && customBehaviorIndex >= 0 &&
      customBehaviorIndex < static_cast<int>(settings->behaviorTypes.size()))
    return &settings->behaviorTypes[static_cast<std::size_t>(customBehaviorIndex)];
  return settings->SelectedBehaviorType();
}

// The overrideBehavior setting gates the global preset but not a vehicle's custom one. Nothing is
// applied here: a coroutine is started, and calling this twice applies the preset twice, which
// works because ApplyBehavior gives the same result when repeated with the same preset.
void VEXA_CarController::CheckBehavior() {
  if (ineffectiveBehavior) return;
  const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  const bool custom = useCustomBehavior && customBehaviorIndex >= 0 && GetVehicleBehaviorType() != nullptr;
  const bool global = settings != nullptr && settings->overrideBehavior && settings->SelectedBehaviorType() != nullptr;
  if (custom || global) StartCoroutine(ApplyBehaviorAfterStep());
}

platform::Coroutine VEXA_CarController::ApplyBehaviorAfterStep() {
  // When OnEnable starts this, the rest of OnEnable, ResetVehicle included, finishes before the
  // preset is applied.
  co_await platform::WaitForFixedUpdate{};
  // The preset is looked up again: the list or the selection may have changed.
  if (const VEXA_Settings::BehaviorType* preset = GetVehicleBehaviorType()) ApplyBehavior(*preset);
}

// Writes a preset into the parts in three ways: plain settings are overwritten, tunable strengths
// are clamped into the preset's range so that a vehicle's own tuning survives where it fits, and
// suspension is scaled from stored base values.
void VEXA_CarController::ApplyBehavior(const VEXA_Settings::BehaviorType& preset) {
  if (platform::Ref<platform::Rigidbody> body = Rigid()) body->SetAngularDrag(preset.angularDrag);

  if (platform::Ref<VEXA_AeroDynamics> aero = AeroDynamics(); aero && preset.applyInertiaScale) {
    // A scale of practically zero length, below about 0.00001, is taken as not filled in and
    // replaced by one on each axis, since multiplying by it would wipe out the inertia.
    const platform::Vector3 scale =
        preset.inertiaScale.sqrMagnitude() < 1e-10f ? platform::Vector3::one() : preset.inertiaScale;
    aero->overrideInertiaTensor = true;
    aero->inertiaTensorMode = VEXA_AeroDynamics::InertiaTensorMode::Multiplier;
    aero->inertiaTensorScale = scale;
    // Has to follow the three assignments, as they are the inputs of the computation.
    aero->RecomputeInertia();
  }

  if (platform::Ref<VEXA_Stability> stability = Stability()) {
    VEXA_Stability& s = *stability;
    s.ABS = preset.ABS;
    s.ESP = preset.ESP;
    s.TCS = preset.TCS;
    s.steeringHelper = preset.steeringHelper;
    s.tractionHelper = preset.tractionHelper;
    s.angularDragHelper = preset.angularDragHelper;
    // Clamped, not overwritten: with a range of 0.5 to 1, a strength of 0.3 rises to 0.5 while 0.7
    // stays as tuned.
    s.steerHelperStrength =
        ClampLowFirst(s.steerHelperStrength, preset.steeringHelperStrengthMinimum, preset.steeringHelperStrengthMaximum);
    s.tractionHelperStrength = ClampLowFirst(s.tractionHelperStrength, preset.tractionHelperStrengthMinimum,
                                             preset.tractionHelperStrengthMaximum);
    s.angularDragHelperStrength =
        ClampLowFirst(s.angularDragHelperStrength, preset.angularDragHelperMinimum, preset.angularDragHelperMaximum);
    s.driftAngleLimiter = preset.driftAngleLimiter;
    s.maxDriftAngle = preset.driftAngleLimit;
    s.driftAngleCorrectionFactor = preset.driftAngleCorrectionFactor;
    s.driftYawTorqueMultiplier = preset.driftYawTorqueMultiplier;
    s.driftForwardForceMultiplier = preset.driftForwardForceMultiplier;
    s.driftSidewaysForceMultiplier = preset.driftSidewaysForceMultiplier;
    s.driftMinSpeed = preset.driftMinSpeed;
    s.driftFullForceSpeed = preset.driftFullForceSpeed;
    s.driftThrottleYawFactor = preset.driftThrottleYawFactor;
    s.driftRearSidewaysStiffnessMin = preset.driftRearSidewaysStiffnessMin;
    s.driftRearForwardStiffnessMin = preset.driftRearForwardStiffnessMin;
    s.driftFrontSidewaysStiffnessMin = preset.driftFrontSidewaysStiffnessMin;
    s.driftFrictionResponseSpeed = preset.driftFrictionResponseSpeed;
    s.driftFrictionRecoverySpeed = preset.driftFrictionRecoverySpeed;
    s.driftMaxAngularVelocity = preset.driftMaxAngularVelocity;
    s.driftCounterSteerRecoveryBoost = preset.driftCounterSteerRecoveryBoost;
    s.driftMomentumMaintenanceForce = preset.driftMomentumMaintenanceForce;
    s.driftForceSmoothing = preset.driftForceSmoothing;
  }

  // Remembers whether an AI driver is at work, because the steering settings below must then be
  // left as they are. The preset goes into the AI's saved defaults instead. A disabled AI
  // component does not count.
  bool aiActive = false;
  if (platform::Ref<VEXA_OtherAddons> addOns = OtherAddonsManager()) {
    VEXA_AI* ai = addOns->AI().get();
    if (ai != nullptr && ai->isActiveAndEnabled()) {
      ai->ApplyBehaviorToSavedDefaults(preset);
      aiActive = true;
    }
  }

  if (VEXA_Input* input = Inputs().get()) {
    input->steeringCurve = preset.steeringCurve;
    input->steeringLimiterMultiplier = Mathf::Clamp01(preset.steeringLimiterMultiplier);
    // Limiter and counter steering stay untouched under an active AI; the curve, the limiter
    // multiplier and the counter-steer factor are set in both cases.
    if (!aiActive) {
      input->steeringLimiter = preset.limitSteering;
      input->counterSteering = preset.counterSteering;
    }
    input->counterSteerFactor =
        ClampLowFirst(input->counterSteerFactor, preset.counterSteeringMinimum, preset.counterSteeringMaximum);
    input->ResetInputs();
  }

  platform::Ref<VEXA_Axles> manager = AxleManager();
  // Anti-roll, steering speed, drift mode and friction curves need at least two axles. A vehicle
  // with fewer skips them but still gets the suspension, gearbox and differential settings further
  // down.
  if (manager && manager->Axles.size() >= 2) {
    for (const platform::Ref<VEXA_Axle>& ref : manager->Axles) {
      VEXA_Axle* axle = ref.get();
      if (axle == nullptr) continue;
      // The preset acts as a lower limit: a stiffer value already on the axle is kept, a softer
      // one is raised.
      axle->antirollForce = std::max(axle->antirollForce, preset.antiRollMinimum);
      if (!aiActive) axle->steerSpeed = ClampLowFirst(axle->steerSpeed, preset.steeringSpeedMinimum, preset.steeringSpeedMaximum);
      for (const auto* side : {&axle->leftWheelCollider, &axle->rightWheelCollider}) {
        VEXA_WheelCollider* wheel = side->get();
        if (wheel == nullptr) continue;
        wheel->driftMode = preset.driftMode;
        // Front or rear is decided by the wheel's own position along its parent's z axis, not by
        // its axle's role or place in the list. A wheel at exactly zero gets the rear curves.
        if (wheel->transform().localPosition().z > 0.0f) {
          wheel->SetFrictionCurvesForward(preset.forwardExtremumSlip_F, preset.forwardExtremumValue_F,
                                          preset.forwardAsymptoteSlip_F, preset.forwardAsymptoteValue_F);
          wheel->SetFrictionCurvesSideways(preset.sidewaysExtremumSlip_F, preset.sidewaysExtremumValue_F,
                                           preset.sidewaysAsymptoteSlip_F, preset.sidewaysAsymptoteValue_F);
        } else {
          wheel->SetFrictionCurvesForward(preset.forwardExtremumSlip_R, preset.forwardExtremumValue_R,
                                          preset.forwardAsymptoteSlip_R, preset.forwardAsymptoteValue_R);
          wheel->SetFrictionCurvesSideways(preset.sidewaysExtremumSlip_R, preset.sidewaysExtremumValue_R,
                                           preset.sidewaysAsymptoteSlip_R, preset.sidewaysAsymptoteValue_R);
        }
      }
    }
  }

  if (manager) {
    for (const platform::Ref<VEXA_Axle>& ref : manager->Axles) {
      const VEXA_Axle* axle = ref.get();
      if (axle == nullptr) continue;
      // Scales the stored base values, not the current ones, so applying a preset again does not
      // compound. A base spring of 40000 with a multiplier of 1.2 gives 48000 every time.
      for (const auto* side : {&axle->leftWheelCollider, &axle->rightWheelCollider})
        if (VEXA_WheelCollider* wheel = side->get())
          wheel->SetSuspensionForces(preset.suspensionSpringMultiplier * wheel->BaseSuspensionSpring,
                                     preset.suspensionDamperMultiplier * wheel->BaseSuspensionDamper);
    }
  }

  if (platform::Ref<VEXA_Gearbox> gearbox = Gearbox()) {
    gearbox->shiftThreshold = preset.gearShiftingThreshold;
    gearbox->shiftingTime =
        ClampLowFirst(gearbox->shiftingTime, preset.gearShiftingDelayMinimum, preset.gearShiftingDelayMaximum);
  }

  for (const platform::Ref<VEXA_Differential>& differential : Differentials())
    if (differential) differential->differentialType = preset.differentialType;
}

// Feeds an impact from stored figures to the effects that OnCollisionEnter serves from a live
// contact, but raises no bus events and leaves the impact cooldown alone. In filterFlags, value 1
// lets damage through and value 2 is handed to the particles as a yes or no; audio gets the impact
// whatever the flags are. Flags of 3 therefore set both.
void VEXA_CarController::ApplyRecordedImpact(platform::Vector3 worldPoint, platform::Vector3 worldNormal,
                                             platform::Vector3 worldImpulse, float relativeVelocity,
                                             int filterFlags) {
  const float impulse = worldImpulse.magnitude();
  if ((filterFlags & 1) != 0)
    if (VEXA_Damage* damage = Damage().get()) damage->ApplyImpact(worldPoint, worldNormal, impulse, true, 0);
  if (VEXA_Particles* particles = Particles().get())
    particles->OnCollisionRaw(worldPoint, impulse, relativeVelocity, (filterFlags & 2) != 0);
  if (VEXA_Audio* audio = Audio().get()) audio->OnCollisionRaw(worldPoint, impulse);

  VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
  if (manager == nullptr) return;
  VEXA_Camera* camera = manager->activePlayerCamera.get();
  // The camera shakes just for the vehicle it follows. Strength grows linearly with the impulse
  // from the threshold on and is capped at 1: 500 gives 0.025, 5000 gives 0.25, and 20000 or more
  // gives 1.
  if (camera != nullptr && camera->TargetVehicle() == this && impulse >= 500.0f)
    camera->TriggerCollisionShake(std::min(1.0f, impulse / 20000.0f));
}

void VEXA_CarController::OnWheelDeflated() {
  if (VEXA_Audio* audio = Audio().get()) audio->DeflateWheel();
}

void VEXA_CarController::OnWheelInflated() {
  if (VEXA_Audio* audio = Audio().get()) audio->InflateWheel();
}

// Looks through the persistent entries of the event, so a listener added by code at run time is
// not seen. An entry that is switched off does not count, and a null receiver gives false.
bool VEXA_CarController::HasTorqueReceiver(const VEXA_Event_Output* output, const VEXA_Component* expectedReceiver) {
  if (output == nullptr || expectedReceiver == nullptr) return false;
  for (int i = 0; i < output->GetPersistentEventCount(); ++i) {
    const auto& entry = output->GetPersistentEntry(i);
    if (entry.target.get() == expectedReceiver && entry.operation == "ReceiveOutput" &&
        entry.callState != platform::ListenerCallState::Off)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Wheel averages

void VEXA_CarController::FillDriveSample(VEXA_DriveSample& sample, bool forStages) {
  // Without forStages these pointers are null and the powered axle list stays empty, so such a
  // sample serves differential and driven-wheel questions but not figures taken from the stages or
  // powered axles.
  sample.engine = forStages ? Engine().get() : nullptr;
  sample.clutch = forStages ? Clutch().get() : nullptr;
  sample.gearbox = forStages ? Gearbox().get() : nullptr;
  const std::vector<platform::Ref<VEXA_Differential>>& differentials = Differentials();
  // Counts the list as it stands, disabled differentials included. It can thus be true while the
  // driven list below ends up empty.
  sample.anyDifferential = !differentials.empty();
  sample.driven.clear();
  for (const platform::Ref<VEXA_Differential>& ref : differentials) {
    const VEXA_Differential* differential = ref.get();
    // A disabled differential, or one without an axle, contributes neither ratio, torque nor
    // wheels to the averages.
    if (differential == nullptr || !differential->isActiveAndEnabled()) continue;
    const VEXA_Axle* axle = differential->connectedAxle.get();
    if (axle == nullptr) continue;
    VEXA_DriveSample::Driven& entry = sample.driven.emplace_back();
    entry.differential = differential;
    entry.finalDrive = differential->finalDriveRatio;
    entry.producedTorque = differential->producedTorqueAsNM;
    // The wheel counter doubles as the write index, so live wheels fill the slots from the front
    // without gaps. If just the right wheel is live, it lands in slot 0 and the count is 1.
    for (const auto* side : {&axle->leftWheelCollider, &axle->rightWheelCollider})
      if (const VEXA_WheelCollider* wheel = VEXA_LiveWheel(side->get())) {
        entry.rpm[entry.wheels] = wheel->Rpm();
        entry.radius[entry.wheels] = wheel->Radius();
        ++entry.wheels;
      }
  }
  sample.poweredAxles.clear();
  if (!forStages) return;
  // Stores plain pointers to the axles, so the sample is meant for use within the step and should
  // not be kept beyond it.
  if (platform::Ref<VEXA_Axles> manager = AxleManager())
    for (const platform::Ref<VEXA_Axle>& ref : manager->Axles)
      if (VEXA_Axle* axle = ref.get(); axle != nullptr && axle->isPower) sample.poweredAxles.push_back(axle);
}

// Returns a reference to one reused object; the next call overwrites what an earlier caller still
// holds.
const VEXA_DriveSample& VEXA_CarController::SampleDrivetrain() {
  FillDriveSample(*driveSample_, true);
  return *driveSample_;
}

// Refilled on every call and kept apart from the step's sample, so a query made while FixedUpdate
// is working cannot change the figures it is reading. A held reference changes with the next
// query.
const VEXA_DriveSample& VEXA_CarController::QuerySample() {
  FillDriveSample(*querySample_, false);
  return *querySample_;
}

float VEXA_CarController::GetFinalDriveRatio() { return QuerySample().FinalDriveRatio(); }

// Considers the active differentials connected to this axle and averages their ratios; a null axle
// gives 0.
float VEXA_CarController::GetFinalDriveRatio(const VEXA_Axle* axle) {
  if (axle == nullptr) return 0.0f;
  Mean mean;
  for (const VEXA_DriveSample::Driven& entry : QuerySample().driven)
    if (entry.differential->connectedAxle.get() == axle) mean.Add(entry.finalDrive);
  return mean.Get();
}

float VEXA_CarController::GetAverageDrivenWheelRPMSigned() { return QuerySample().DrivenWheelRPMSigned(); }

float VEXA_CarController::GetAverageDrivenWheelEngineRPM(float gearRatioMagnitude) {
  return QuerySample().DrivenWheelEngineRPM(gearRatioMagnitude);
}

float VEXA_CarController::GetAverageDrivenWheelSpeed() { return QuerySample().DrivenWheelSpeed(); }

float VEXA_CarController::GetAverageDrivenWheelTargetSpeed(float targetEngineRPM, float gearRatioMagnitude) {
  return QuerySample().DrivenWheelTargetSpeed(targetEngineRPM, gearRatioMagnitude);
}

float VEXA_CarController::GetAverageWheelRadius(const std::vector<platform::Ref<VEXA_Axle>>& axles) {
  return MeanOverAxles(axles, [](const VEXA_WheelCollider& w) { return w.Radius(); });
}

float VEXA_CarController::GetAverageWheelRadius(const VEXA_Axle* axle) {
  if (axle == nullptr) return 0.0f;
  Mean mean;
  VEXA_AddLiveWheels(*axle, mean, [](const VEXA_WheelCollider& w) { return w.Radius(); });
  return mean.Get();
}

// Takes magnitudes before averaging, so wheels turning in opposite directions do not cancel: 300
// and -300 give 300, where a signed mean would give 0.
float VEXA_CarController::GetAverageWheelRPM(const std::vector<platform::Ref<VEXA_Axle>>& axles) {
  return MeanOverAxles(axles, [](const VEXA_WheelCollider& w) { return std::fabs(w.Rpm()); });
}

// Slip keeps its sign while averaging, unlike the wheel speed above, so 0.2 and -0.2 cancel out
// before SlipReading sees the mean.
float VEXA_CarController::GetAverageWheelSlip(const std::vector<platform::Ref<VEXA_Axle>>& axles) {
  return VEXA_DriveSample::SlipReading(
      MeanOverAxles(axles, [](const VEXA_WheelCollider& w) { return w.ForwardSlip(); }));
}

// ---------------------------------------------------------------------------
// Lifecycle

void VEXA_CarController::Start() {
  // A solver is added when the lookup finds none, and just during play, so the object is not
  // altered outside it. The new one is stored at once for later calls to WheelSolver.
  if (platform::Application::isPlaying() && !WheelSolver())
    modules_->wheelSolver.Set(platform::Ref<VEXA_WheelSolver>(gameObject().AddComponent<VEXA_WheelSolver>()));

  const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  if (settings != nullptr && settings->applyMaxAngularVelocity)
    if (platform::Ref<platform::Rigidbody> body = Rigid()) body->SetMaxAngularVelocity(settings->maxAngularVelocity);

  CheckTorqueLinks();
}

// Checks the torque chain from engine to clutch to gearbox to differentials and logs a warning for
// each link not wired; it repairs nothing. An absent engine skips its own check, but an engine
// without a clutch is still warned about, because a null receiver counts as not wired.
void VEXA_CarController::CheckTorqueLinks() {
  const std::string name = gameObject().name();
  platform::Ref<VEXA_Engine> engine = Engine();
  platform::Ref<VEXA_Clutch> clutch = Clutch();
  platform::Ref<VEXA_Gearbox> gearbox = Gearbox();
  if (engine && !HasTorqueReceiver(&engine->outputEvent, clutch.get()))
    platform::Debug::LogWarning(
        "VEXA: Engine→Clutch torque link is not wired on '" + name +
            "'. The drivetrain will deliver no torque to the wheels. Re-run the Setup Wizard or wire "
            "Engine.outputEvent → Clutch.ReceiveOutput.",
        this);
  if (clutch && !HasTorqueReceiver(&clutch->outputEvent, gearbox.get()))
    platform::Debug::LogWarning(
        "VEXA: Clutch→Gearbox torque link is not wired on '" + name +
            "'. The drivetrain will deliver no torque to the wheels. Re-run the Setup Wizard or wire "
            "Clutch.outputEvent → Gearbox.ReceiveOutput.",
        this);
  if (!gearbox) return;
  const std::vector<platform::Ref<VEXA_Differential>>& differentials = Differentials();
  if (differentials.empty()) {
    platform::Debug::LogWarning("VEXA: Gearbox→Differential torque link is not wired on '" + name +
                                    "'. Add a differential and wire Gearbox.outputEvent → Differential.ReceiveOutput.",
                                this);
    return;
  }
  for (const platform::Ref<VEXA_Differential>& ref : differentials) {
    const VEXA_Differential* differential = ref.get();
    // Disabled differentials get no warning, in line with the drive sample, which leaves them out
    // too.
    if (differential == nullptr || !differential->isActiveAndEnabled()) continue;
    if (!HasTorqueReceiver(&gearbox->outputEvent, differential))
      platform::Debug::LogWarning("VEXA: Gearbox→Differential torque link is not wired on '" + name + "' for '" +
                                      differential->gameObject().name() +
                                      "'. Re-run the Setup Wizard or wire Gearbox.outputEvent → "
                                      "Differential.ReceiveOutput.",
                                  this);
  }
}

void VEXA_CarController::OnEnable() {
  // Taken before the spawn is announced, so that handlers of the event already see
  // neverAutoRegister set. Clearing the shared flag keeps it from reaching the next vehicle as
  // well.
  if (pendingNeverAutoRegister) {
    neverAutoRegister = true;
    pendingNeverAutoRegister = false;
  }
  if (VEXA_Damage* damage = Damage().get()) damage->ResetSpawnProtection();

  platform::Ref<VEXA_OtherAddons> addOns = OtherAddonsManager();
  // The mere presence of an AI component decides which event is raised, even if it is disabled;
  // ApplyBehavior, by contrast, asks for an active one.
  const bool ai = addOns && addOns->AI();
  detail::GuardedRaise(*this, [&] {
    if (ai)
      VEXA_Events::Event_OnVEXAAISpawned(this);
    else
      VEXA_Events::Event_OnVEXASpawned(this);
  });

  VEXA_Events::OnBehaviorChanged.Subscribe(this, &VEXA_CarController::CheckBehavior);
  // Called directly because a change of preset announced before the subscription would have been
  // missed.
  CheckBehavior();
  ResetVehicle();
  if (VEXA_WheelSolver* solver = WheelSolver().get()) solver->ResetAllWheels();
}

void VEXA_CarController::OnDisable() {
  platform::Ref<VEXA_OtherAddons> addOns = OtherAddonsManager();
  // Evaluated afresh here, not remembered from OnEnable, so the event follows the components
  // present at this moment.
  const bool ai = addOns && addOns->AI();
  detail::GuardedRaise(*this, [&] {
    if (ai)
      VEXA_Events::Event_OnVEXAAIDestroyed(this);
    else
      VEXA_Events::Event_OnVEXADestroyed(this);
  });
  VEXA_Events::OnBehaviorChanged.Unsubscribe(this, &VEXA_CarController::CheckBehavior);
}

// ---------------------------------------------------------------------------
// Per physics step

void VEXA_CarController::FixedUpdate() {
  // Order matters: VehicleInputs reads the handbrake value copied here, and DrivetrainTelemetry
  // needs the gear and clutch values that VehicleInputs derives.
  PlayerInputs();
  const VEXA_DriveSample& drive = SampleDrivetrain();
  VehicleInputs(drive);
  DrivetrainTelemetry(drive);
}

// Without an input component the last values stay in place, which lets them be set from elsewhere.
void VEXA_CarController::PlayerInputs() {
  const VEXA_Input* input = Inputs().get();
  if (input == nullptr) return;
  if (canControl) {
    throttleInput_P = input->throttleInput;
    brakeInput_P = input->brakeInput;
    steerInput_P = input->steerInput;
    handbrakeInput_P = input->handbrakeInput;
    clutchInput_P = input->clutchInput;
    nosInput_P = input->nosInput;
    return;
  }
  clutchInput_P = 0.0f;
  nosInput_P = 0.0f;
  throttleInput_P = 0.0f;
  steerInput_P = 0.0f;
  // With control taken away, the input component's options decide whether the vehicle is held by
  // its brakes or left to roll.
  brakeInput_P = input->applyBrakeOnDisable ? 1.0f : 0.0f;
  handbrakeInput_P = input->applyHandBrakeOnDisable ? 1.0f : 0.0f;
}

void VEXA_CarController::VehicleInputs(const VEXA_DriveSample& drive) {
  // Everything starts at zero, so a part that is missing or has gone away reads as zero and not as
  // its last value.
  fuelInput_V = 0.0f;
  throttleInput_V = 0.0f;
  brakeInput_V = 0.0f;
  steerInput_V = 0.0f;
  handbrakeInput_V = 0.0f;
  clutchInput_V = 0.0f;
  gearInput_V = 0.0f;
  nosInput_V = 0.0f;

  if (const VEXA_Engine* engine = drive.engine) fuelInput_V = engine->fuelInput;

  const VEXA_Gearbox* gearbox = drive.gearbox;
  // In the P position of the DNRP selector the handbrake counts as fully pulled, whatever the
  // player does.
  const bool parked = gearbox != nullptr && gearbox->transmissionType == VEXA_Gearbox::TransmissionType::Automatic_DNRP &&
                      gearbox->automaticGearSelector == VEXA_Gearbox::SemiAutomaticDNRPGear::P;
  // One walk over the axle manager's axles feeds the four axle groups, each
  // summed in the list's order as its own walk would.
  float throttleSum = 0.0f;
  int powered = 0;
  Mean brake, steer, handbrake;
  if (platform::Ref<VEXA_Axles> manager = AxleManager())
    for (const platform::Ref<VEXA_Axle>& ref : manager->Axles) {
      const VEXA_Axle* axle = ref.get();
      if (axle == nullptr) continue;
      // Throttle is the plain mean over powered axles: inputs of 1 and 0.5 give 0.75.
      if (axle->isPower) {
        throttleSum += axle->throttleInput;
        ++powered;
      }
      // Braking is reported as a share of what the axle can deliver, so 1500 Nm out of 3000 adds
      // 0.5 to the mean. The test against the smallest positive float keeps a zero maximum from
      // being divided by; steering below works the same way.
      if (axle->isBrake && axle->maxBrakeTorque > kFloatEpsilon)
        brake.Add(axle->producedBrakeTorqueNM / axle->maxBrakeTorque);
      if (axle->isSteer && axle->maxSteerAngle > kFloatEpsilon) steer.Add(axle->steerAngle / axle->maxSteerAngle);
      if (axle->isHandbrake && axle->maxBrakeTorque > kFloatEpsilon) {
        float h = 1.0f;
        if (!parked) {
          h = Mathf::Clamp01(handbrakeInput_P);
          // Pulls below 0.2 are dropped as a dead zone, before the axle's multiplier is applied.
          // An input of 0.15 gives 0, while 0.6 on an axle with multiplier 0.5 gives 0.3.
          if (h < 0.2f) h = 0.0f;
        }
        handbrake.Add(Mathf::Clamp01(h * std::max(0.0f, axle->handbrakeMultiplier)));
      }
    }
  if (powered > 0) throttleInput_V = throttleSum / static_cast<float>(std::clamp(powered, 1, 20));
  brakeInput_V = brake.Get();
  steerInput_V = steer.Get();
  handbrakeInput_V = Mathf::Clamp01(handbrake.Get());

  if (const VEXA_Clutch* clutch = drive.clutch) clutchInput_V = clutch->clutchInput;
  if (gearbox != nullptr) gearInput_V = gearbox->gearInput;

  if (platform::Ref<VEXA_OtherAddons> addOns = OtherAddonsManager()) {
    platform::Ref<VEXA_Nos> nos = addOns->Nos();
    nosInput_V = nos && nos->nosInUse ? 1.0f : 0.0f;
  }

  // Unlike the inputs, the light states and the steering angle keep their previous values when
  // their source is missing.
  if (const VEXA_Lights* lights = Lights().get()) {
    lowBeamLights = lights->lowBeamHeadlights;
    highBeamLights = lights->highBeamHeadlights;
    indicatorsLeftLights = lights->indicatorsLeft;
    indicatorsRightLights = lights->indicatorsRight;
    indicatorsAllLights = lights->indicatorsAll;
  }

  if (platform::Ref<VEXA_Axle> front = FrontAxle()) steerAngle = front->steerAngle;
}

// Copies the stages' state first and then computes speeds from it. Fields fed by an absent engine
// or gearbox keep their last values, and the formulas below go on using those.
void VEXA_CarController::DrivetrainTelemetry(const VEXA_DriveSample& drive) {
  const VEXA_Engine* engine = drive.engine;
  if (engine != nullptr) {
    engineStarting = engine->engineStarting;
    engineRunning = engine->engineRunning;
    engineRPM = engine->engineRPM;
    minEngineRPM = engine->minEngineRPM;
    maxEngineRPM = engine->maxEngineRPM;
  }
  const VEXA_Gearbox* gearbox = drive.gearbox;
  if (gearbox != nullptr) {
    currentGear = gearbox->currentGear;
    currentGearRatio = gearbox->CurrentGearRatio();
    lastGearRatio = gearbox->LastForwardGearRatio();
    // Neutral counts as forward here: anything but reverse gives 1. Use NGearNow to tell neutral
    // apart.
    direction = gearbox->IsInReverseGear() ? -1 : 1;
    shiftingNow = gearbox->shiftingNow;
    reversingNow = gearbox->IsInReverseGear();
    NGearNow = gearbox->currentGearState.gearState == VEXA_Gearbox::CurrentGearState::GearState::Neutral;
  }
  differentialRatio = drive.FinalDriveRatio();

  const float slip = drive.PoweredWheelSlip();
  const float gear = std::fabs(currentGearRatio);
  if (platform::Ref<platform::Rigidbody> body = Rigid())
    speed = transform().InverseTransformDirection(body->velocity()).z * 3.6f;

  // Engine speed implied by the driven wheels, reduced by clutch and gear engagement. With 4000
  // from the wheels, a clutch input of 0.25 and a gear input of 1 the result is 3000; a fully
  // pressed clutch gives 0.
  tractionWheelRPM2EngineRPM = gearInput_V * (drive.DrivenWheelEngineRPM(gear) * (1.0f - clutchInput_V));
  const float wheelSpeed = drive.DrivenWheelSpeed();
  wheelRPM2Speed = wheelSpeed;
  // At small slip the wheel-derived speed is drawn towards the body's speed, fully so from 0.1 on.
  // With 60 from the wheels, a speed of 50 and slip of 0.05, the weight is 0.5 and the result 55.
  // Slip of exactly 0, or of 0.15 and more, leaves the wheel speed as it is.
  if (slip != 0.0f && std::fabs(slip) < 0.15f)
    wheelRPM2Speed = wheelSpeed - (wheelSpeed - speed) * Mathf::Clamp01(std::fabs(slip) * 10.0f);
  targetWheelSpeedForCurrentGear = drive.DrivenWheelTargetSpeed(engineRPM, gear);
  // The same formula as the line above, but with the engine's top speed and the last forward gear,
  // which makes it the theoretical top speed and not the one for the present gear.
  maximumSpeed = drive.DrivenWheelTargetSpeed(maxEngineRPM, lastGearRatio);

  if (engine != nullptr) producedEngineTorque = engine->producedTorqueAsNM;
  if (gearbox != nullptr) producedGearboxTorque = gearbox->producedTorqueAsNM;
  producedDifferentialTorque = drive.DifferentialTorque();
}

// ---------------------------------------------------------------------------
// Collisions

void VEXA_CarController::OnCollisionEnter(const platform::Collision& collision) {
  // While a replay holds back live contacts they are merely counted; no event is raised and no
  // effect runs.
  if (replaySuppressLiveContacts) {
    ++replaySuppressedContacts;
    return;
  }
  // A new contact raises both the enter event and the general collision event; OnCollisionStay
  // raises the general one alone.
  detail::GuardedRaise(*this, [&] { VEXA_Events::Event_OnVEXACollisionEnter(this, collision); });
  detail::GuardedRaise(*this, [&] { VEXA_Events::Event_OnVEXACollision(this, collision); });
  const float impulse = collision.impulse().magnitude();
  const float now = platform::Time::time();
  // An impact has to be strong enough and far enough in time from the last reported one. Weak or
  // too early hits do not restart the cooldown, so a long scrape cannot postpone the next report.
  if (impulse >= impactMinImpulse && now - _lastImpactTime >= impactCooldown) {
    _lastImpactTime = now;
    detail::GuardedRaise(*this, [&] { VEXA_Events::Event_OnVEXAImpact(this, impulse); });
  }
  // The effects run after the bus events, so listeners are called before this contact has caused
  // damage.
  if (VEXA_Damage* damage = Damage().get()) damage->OnCollision(collision);
  if (VEXA_Particles* particles = Particles().get()) particles->OnCollision(collision);
  if (VEXA_Audio* audio = Audio().get()) audio->OnCollision(collision);
}

// A lasting contact feeds the particles but not damage or audio, which act on the first touch.
void VEXA_CarController::OnCollisionStay(const platform::Collision& collision) {
  if (replaySuppressLiveContacts) {
    ++replaySuppressedContacts;
    return;
  }
  detail::GuardedRaise(*this, [&] { VEXA_Events::Event_OnVEXACollision(this, collision); });
  if (VEXA_Particles* particles = Particles().get()) particles->OnCollisionStay(collision);
}

// Not held back during a replay, so particles still learn of the end of a contact that began
// before the suppression.
void VEXA_CarController::OnCollisionExit(const platform::Collision& collision) {
  if (VEXA_Particles* particles = Particles().get()) particles->OnCollisionExit(collision);
}

}  // namespace QuorvaneGames
