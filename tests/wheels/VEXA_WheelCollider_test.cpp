/*
 * Drives the wheel component inside a small scene that WheelComponentTest sets up: AddWheel
 * creates a PassWheel under the car, the test sends requests or sets fields, and then steps it.
 * Requests such as motor or brake torque collect in fields until FixedUpdate turns them into the
 * solver* values, which the tests read back. Ground contact is fed in through the published
 * struct, so no real collision is needed. Tests that depend on Start or on a new frame call
 * rt().RunFrames, while the others call FixedUpdate directly. The cases follow the wheel from
 * waking and settings migration, through torque and steering, to surface lookup and the smoothed
 * slip readouts.
 */
#include "vexa/wheels/VEXA_WheelCollider.h"

#include <cmath>

#include <gtest/gtest.h>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/effects/VEXA_SkidmarksManager.h"
#include "vexa/platform/physics/physic_material.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/terrain/terrain.h"
#include "tests/support/log_capture.h"
#include "tests/wheels/wheel_component_support.h"
#include "tests/wheels/wheel_test_support.h"

namespace wheelcomp_test {
namespace {

using platform::GameObject;
using platform::Vector3;
using QuorvaneGames::VEXA_GroundMaterials;
using QuorvaneGames::VEXA_SceneManager;
using QuorvaneGames::VEXA_WheelCollider;
using QuorvaneGames::VEXA_WheelSettings;

// Used to turn a rolling speed into rpm: km/h = rpm * radius * 2π * 0.06, where 0.06 is 60 minutes
// per hour over 1000 metres per kilometre.
constexpr float kTwoPi = 6.2831853f;

// ---- Lifecycle ----

TEST_F(WheelComponentTest, AWheelWithoutAModelLogsAndDisablesItself) {
  // The capture has to exist before AddWheel, because the error is logged while the wheel is being
  // added.
  platform_test::LogCapture log;
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f}, false);
  EXPECT_TRUE(log.Contains(platform::LogKind::Error,
                           "Wheel model is not selected for Wheel_FL. Disabling this wheelcollider."));
  EXPECT_FALSE(wheel->enabled());
}

TEST_F(WheelComponentTest, StartPutsTheModelUnderAPivotAtItsBoundsCentre) {
  // The layer name is registered before the wheel is added, since the wheel's object is expected
  // on layer 10 straight after AddWheel, before any frame has run.
  platform::LayerMask::SetLayerName(10, "VEXA_WheelCollider");
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, -0.3f, 1.2f});
  EXPECT_EQ(wheel->gameObject().layer(), 10);
  EXPECT_NE(wheel->cachedSkidmarksManager.get(), nullptr);  // the first wheel made the scene's manager
  // Keep the original model now: once the frame has run, wheelModel refers to the new pivot and
  // the model can no longer be reached through it.
  platform::Transform* model = wheel->wheelModel.get();
  const Vector3 modelPosition = model->position();
  rt().RunFrames(1);

  platform::Transform* pivot = wheel->wheelModel.get();
  ASSERT_NE(pivot, nullptr);
  EXPECT_EQ(pivot->gameObject().name(), "Pivot_Wheel_FL_Model");
  // The pivot hangs from the car's root, not from the wheel object, with the model as its child.
  EXPECT_EQ(pivot->parent(), &root_->transform());
  EXPECT_EQ(model->parent(), pivot);
  EXPECT_LT(Vector3::Distance(pivot->position(), modelPosition), 1e-5f);
  EXPECT_LT(Vector3::Distance(model->position(), modelPosition), 1e-5f);  // world pose kept
  EXPECT_EQ(wheel->BaseSuspensionSpring, VEXA_WheelSettings::Default().spring);
  EXPECT_EQ(wheel->BaseSuspensionDamper, VEXA_WheelSettings::Default().damper);
}

// An older wheel keeps its values in the host's wheel collider until the
// first write, which copies every value over before applying itself; waking
// takes the values over and switches the host collider off.
TEST_F(WheelComponentTest, AnOlderWheelReadsTheHostColliderUntilItsFirstWrite) {
  GameObject* object = GameObject::Create("Wheel_RL", &root_->transform());
  // Inactive while the components are added, so the wheel does not wake and the state before any
  // takeover can be observed.
  object->SetActive(false);
  auto* host = object->AddComponent<platform::WheelCollider>();
  host->SetRadius(0.33f);
  host->SetSuspensionSpring({42000.0f, 3100.0f, 0.45f});
  host->SetEnabled(false);
  auto* wheel = object->AddComponent<PassWheel>();

  EXPECT_EQ(wheel->WheelSettingsVersion(), 0);
  EXPECT_FLOAT_EQ(wheel->Radius(), 0.33f);
  EXPECT_FLOAT_EQ(wheel->SuspensionSpring(), 42000.0f);
  EXPECT_FALSE(wheel->IsLive());  // follows the host collider's enabled flag
  host->SetEnabled(true);
  EXPECT_TRUE(wheel->IsLive());

  // Settings writes are expected to raise this counter, so it is sampled just before the write.
  const int revision = wheel->settingsRevision;
  wheel->SetSuspensionDamper(2800.0f);
  EXPECT_EQ(wheel->WheelSettingsVersion(), 1);
  EXPECT_GT(wheel->settingsRevision, revision);
  EXPECT_FLOAT_EQ(wheel->SuspensionDamper(), 2800.0f);
  EXPECT_FLOAT_EQ(wheel->Radius(), 0.33f);  // not written, preserved from the host
  EXPECT_FLOAT_EQ(wheel->SuspensionTargetPosition(), 0.45f);
  host->SetRadius(0.5f);
  EXPECT_FLOAT_EQ(wheel->Radius(), 0.33f);  // the own copy is authoritative now
  // The first write also sets up the solver's own storage, and the live state seen through the
  // host carries over, all before the object has woken.
  EXPECT_TRUE(wheel->storageInitialized);
  EXPECT_TRUE(wheel->solverLive);

  object->SetActive(true);
  EXPECT_FALSE(host->enabled());
}

TEST_F(WheelComponentTest, WakingTakesAnOlderWheelsValuesAndSwitchesTheHostColliderOff) {
  GameObject* object = GameObject::Create("Wheel_RR", &root_->transform());
  object->SetActive(false);
  auto* host = object->AddComponent<platform::WheelCollider>();
  host->SetRadius(0.31f);
  // Steering is not part of wheelSettings, so this checks that waking hands over the host's
  // running state as well as its settings.
  host->SetSteerAngle(3.0f);
  auto* wheel = object->AddComponent<PassWheel>();
  object->SetActive(true);

  EXPECT_EQ(wheel->WheelSettingsVersion(), 1);
  EXPECT_FLOAT_EQ(wheel->wheelSettings.radius, 0.31f);
  EXPECT_FLOAT_EQ(wheel->solverSteerDeg, 3.0f);
  EXPECT_TRUE(wheel->IsLive());
  EXPECT_FALSE(host->enabled());

  // A wheel that already owns its values keeps them, and the host collider
  // is switched off all the same.
  GameObject* owned = GameObject::Create("Wheel_RL", &root_->transform());
  owned->SetActive(false);
  auto* ownedHost = owned->AddComponent<platform::WheelCollider>();
  ownedHost->SetRadius(0.31f);
  auto* ownedWheel = owned->AddComponent<PassWheel>();
  // Version 1 marks the values as the wheel's own. The two radii differ (0.35 own, 0.31 host) so
  // that a wrong takeover would show.
  ownedWheel->wheelSettingsVersion = 1;
  ownedWheel->wheelSettings.radius = 0.35f;
  owned->SetActive(true);
  EXPECT_FLOAT_EQ(ownedWheel->Radius(), 0.35f);
  EXPECT_FALSE(ownedHost->enabled());
}

TEST_F(WheelComponentTest, FittedRadiusOfAHalfDeflatedWheelWritesTheBlendAndRemembersTheValue) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  wheel->deflated = true;
  wheel->deflationT = 0.5f;
  wheel->SetFittedRadius(0.4f);
  // Halfway deflated, the radius in use is 0.9 of the fitted one: 0.4 * 0.9 = 0.36. FittedRadius
  // still returns the full 0.4, so the deflation does not eat into the remembered value.
  EXPECT_FLOAT_EQ(wheel->Radius(), 0.36f);
  EXPECT_FLOAT_EQ(wheel->FittedRadius(), 0.4f);
}

TEST_F(WheelComponentTest, WheelDataMigratesOnlyWhenForcedOrMissing) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  EXPECT_EQ(wheel->WheelDataVersion(), 0);
  // Unforced, but the version is still 0, so the data counts as missing and is derived.
  wheel->MigrateWheelData(false);
  ASSERT_EQ(wheel->WheelDataVersion(), 1);
  EXPECT_EQ(wheel->EffectiveWheelData(), wheel->wheelData);  // curves unchanged

  // With the data present, a second unforced call must be a no-op: it reports no conversion flags
  // and leaves the revision alone.
  const int revision = wheel->settingsRevision;
  EXPECT_EQ(wheel->MigrateWheelData(false), QuorvaneGames::VEXA_ConversionFlags::None);
  EXPECT_EQ(wheel->settingsRevision, revision);

  // A changed forward curve re-derives only the longitudinal tire fields.
  wheel->wheelData.tire.peakGripLateral = 1.3f;
  wheel->SetFrictionCurvesForward(0.6f, 1.2f, 0.9f, 0.6f);
  const QuorvaneGames::VEXA_WheelData effective = wheel->EffectiveWheelData();
  // EffectiveWheelData returns a derived copy. The stored wheelData keeps its old peakSlipRatio,
  // which is why the two differ.
  EXPECT_NE(effective.tire.peakSlipRatio, wheel->wheelData.tire.peakSlipRatio);
  EXPECT_FLOAT_EQ(effective.tire.peakGripLateral, 1.3f);
  EXPECT_EQ(wheel->ForwardFriction().stiffness, 0.0f);

  // Forcing derives everything again from the curves, so the hand-set lateral grip of 1.3 is lost.
  wheel->MigrateWheelData(true);
  EXPECT_NE(wheel->wheelData.tire.peakGripLateral, 1.3f);
}

TEST_F(WheelComponentTest, ResetStartsFromTheDefaultsWithTheVehiclesWheelMass) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  // Any radius other than the default will do; it only shows that Reset overwrites it.
  wheel->SetRadius(0.2f);
  wheel->Reset();
  EXPECT_FLOAT_EQ(wheel->Radius(), VEXA_WheelSettings::Default().radius);
  // The wheel mass comes from the vehicle rather than the defaults: 1500 / 25 = 60.
  EXPECT_FLOAT_EQ(wheel->WheelMass(), 1500.0f / 25.0f);
  EXPECT_EQ(wheel->WheelDataVersion(), 1);
}

// ---- Requests ----

struct DriveCase {
  const char* name;
  float motor;         // N·m requested
  float esp, tcs;      // cuts
  float sidewaysSlip;  // filtered
  bool engineRunning;
  float wheelKmh;      // wheel rolling speed
  int direction;       // the vehicle's travel direction when standing
  float engineBrake;   // N·m
  float expected;      // solverDrive
};

class DriveTest : public WheelComponentTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveTest, DriveTorqueAfterCutsAndChecks) {
  const DriveCase& c = GetParam();
  PassWheel* wheel = AddWheel("Wheel_RL", {-0.8f, 0.0f, -1.2f});
  // The wheel asks the car for the engine state and for the travel direction, so both are set
  // before the step.
  car_->engineRunning = c.engineRunning;
  car_->direction = c.direction;
  // The rpm filter holds its value while the wheel is airborne.
  wheel->_filteredRpm = c.wheelKmh / (wheel->Radius() * kTwoPi * 0.06f);
  // Pins the filtered slips so that the ESP cut, which depends on sideways slip, has an exact
  // expected result.
  wheel->HoldSlips(0.0f, c.sidewaysSlip);
  wheel->AddMotorTorque(c.motor);
  wheel->CutTractionESP(c.esp);
  wheel->CutTractionTCS(c.tcs);
  wheel->AddEngineBrakeTorque(c.engineBrake);
  // The calls above only store requests; this one step combines them into solverDrive.
  wheel->FixedUpdate();
  EXPECT_NEAR(wheel->solverDrive, c.expected, 1e-3f);
  // Requests last for one step. If they were not cleared, a caller that stopped asking would keep
  // driving or braking the wheel.
  EXPECT_EQ(wheel->motorTorque, 0.0f);
  EXPECT_EQ(wheel->cutTractionESP, 0.0f);
  EXPECT_EQ(wheel->engineBrakeTorqueNm, 0.0f);
}

// The cuts multiply. ESP counts in proportion to sideways slip, so 300 * (1 - 0.5 * 0.4) = 240,
// and a TCS cut of 0.25 then leaves 240 * 0.75 = 180. Drive against the travel direction skips the
// cuts and stays at -300, but with direction -1 a reverse request is drive with travel, so -300 *
// 0.75 = -225. Engine braking opposes the rolling direction and is ignored at 0.4 km/h.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriveTest,
    ::testing::Values(DriveCase{"Plain", 300, 0, 0, 0.4f, true, 0, 1, 0, 300},
                      DriveCase{"EspScalesBySidewaysSlip", 300, 0.5f, 0, 0.4f, true, 0, 1, 0, 240},
                      DriveCase{"EspAndTcs", 300, 0.5f, 0.25f, 0.4f, true, 0, 1, 0, 180},
                      DriveCase{"AgainstTravelPassesTheCuts", -300, 0.5f, 0.25f, 0.4f, true, 0, 1, 0, -300},
                      DriveCase{"StandingReverseTakesTheRootsDirection", -300, 0, 0.25f, 0, true, 0, -1, 0, -225},
                      DriveCase{"TinyDriveDropped", 0.9f, 0, 0, 0, true, 0, 1, 0, 0},
                      DriveCase{"EngineStoppedBlocksDriveWithTravel", 300, 0, 0, 0, false, 0, 1, 0, 0},
                      DriveCase{"EngineStoppedLeavesDriveAgainstTravel", -300, 0, 0, 0, false, 0, 1, 0, -300},
                      DriveCase{"EngineBrakingRollingForward", 0, 0, 0, 0, true, 30, 1, 200, -200},
                      DriveCase{"EngineBrakingRollingBackward", 0, 0, 0, 0, true, -30, 1, 200, 200},
                      DriveCase{"EngineBrakingIgnoredWhenSlow", 0, 0, 0, 0, true, 0.4f, 1, 200, 0}),
    QuorvaneGames::wheeltest::CaseName{});

struct BrakeCase {
  const char* name;
  // Both torques are in the same unit and add up; abs is the share of the brake torque released,
  // from 0 for none to 1 for all.
  float brake, handbrake, abs, expected;
};

class BrakeTest : public WheelComponentTest, public ::testing::WithParamInterface<BrakeCase> {};

TEST_P(BrakeTest, BrakeTorqueAfterAbsAndThreshold) {
  const BrakeCase& c = GetParam();
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  // Supplies a one-entry surface table for the friction step that runs inside FixedUpdate.
  Surfaces(*wheel, 1);
  wheel->AddBrakeTorque(c.brake);
  wheel->AddHandbrakeTorque(c.handbrake);
  // The input is the torque over 1000, capped at 1, so 500 gives 0.5. It has to be read before the
  // step, which clears it.
  EXPECT_FLOAT_EQ(wheel->handbrakeInput, std::fmin(1.0f, c.handbrake / 1000.0f));
  wheel->CutBrakeABS(c.abs);
  wheel->FixedUpdate();
  EXPECT_NEAR(wheel->solverBrake, c.expected, 1e-3f);
  EXPECT_EQ(wheel->brakeTorque, 0.0f);
  EXPECT_EQ(wheel->cutBrakeABS, 0.0f);
  EXPECT_EQ(wheel->handbrakeInput, 0.0f);  // cleared by the friction step
}

// The threshold of 5 is inclusive: 4.9 becomes 0 while 5 passes unchanged. ABS scales what is
// left, 1000 * (1 - 0.3) = 700, and the handbrake adds to the foot brake, 200 + 500 = 700.
INSTANTIATE_TEST_SUITE_P(Cases, BrakeTest,
                         ::testing::Values(BrakeCase{"BelowThresholdDropped", 4.9f, 0, 0, 0},
                                           BrakeCase{"AtThresholdPasses", 5, 0, 0, 5},
                                           BrakeCase{"AbsPartial", 1000, 0, 0.3f, 700},
                                           BrakeCase{"AbsFullRelease", 1000, 0, 1, 0},
                                           BrakeCase{"HandbrakeAdds", 200, 500, 0, 700}),
                         QuorvaneGames::wheeltest::CaseName{});

TEST_F(WheelComponentTest, AWheelThatIsNotLiveTakesNoRequests) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  // Must come before the requests: they are refused on arrival, not filtered later in the step.
  wheel->SetIsLive(false);
  wheel->AddMotorTorque(300.0f);
  wheel->AddBrakeTorque(300.0f);
  wheel->AddHandbrakeTorque(300.0f);
  wheel->AddEngineBrakeTorque(300.0f);
  wheel->ApplySteering(20.0f);
  wheel->CutTractionESP(0.5f);
  wheel->CutTractionTCS(0.5f);
  wheel->CutBrakeABS(0.5f);
  EXPECT_EQ(wheel->motorTorque, 0.0f);
  EXPECT_EQ(wheel->brakeTorque, 0.0f);
  EXPECT_EQ(wheel->handbrakeInput, 0.0f);
  EXPECT_EQ(wheel->engineBrakeTorqueNm, 0.0f);
  EXPECT_EQ(wheel->solverSteerDeg, 0.0f);
  // A cut sent to a detached wheel must not act on its first step once repaired.
  EXPECT_EQ(wheel->cutTractionESP, 0.0f);
  EXPECT_EQ(wheel->cutTractionTCS, 0.0f);
  EXPECT_EQ(wheel->cutBrakeABS, 0.0f);
}

TEST_F(WheelComponentTest, AckermannTurnsTheInnerWheelMore) {
  PassWheel* left = AddWheel("Wheel_FL", {-0.75f, 0.0f, 1.2f});
  PassWheel* right = AddWheel("Wheel_FR", {0.75f, 0.0f, 1.2f});
  // A positive angle turns right, so the right wheel is the inner one. The turning centre lies
  // wheelbase / tan(angle) to the side; the inner wheel uses that distance less half the track,
  // the outer one that distance plus half. The cotangents of 18.20 and 22.18 degrees, about 3.04
  // and 2.45, therefore average to the cotangent of 20, about 2.75.
  left->ApplySteering(20.0f);
  right->ApplySteering(20.0f);
  EXPECT_NEAR(left->solverSteerDeg, 18.20f, 0.01f);
  EXPECT_NEAR(right->solverSteerDeg, 22.18f, 0.01f);
  left->ApplySteering(-20.0f);
  right->ApplySteering(-20.0f);
  EXPECT_NEAR(left->solverSteerDeg, -22.18f, 0.01f);
  EXPECT_NEAR(right->solverSteerDeg, -18.20f, 0.01f);
  // A turning centre inside the inner wheel's track stays finite: the inner
  // wheel turns past square.
  left->wheelbase = right->wheelbase = 1.0f;
  left->trackWidth = right->trackWidth = 2.0f;
  // The centre is 1 / tan(45°) = 1 away, exactly half the track, so the inner wheel's distance is
  // 0 and its angle is 90.
  right->ApplySteering(45.0f);
  EXPECT_NEAR(right->solverSteerDeg, 90.0f, 1e-3f);
  // Now the distance is 1 / tan(60°) - 1, about -0.42. The angle must carry on to about 113
  // degrees instead of flipping to a negative one.
  right->ApplySteering(60.0f);
  EXPECT_GT(right->solverSteerDeg, 90.0f);
  // The damage bias reaches the solver even when no steering is asked for.
  left->damageSteerBias = 1.5f;
  left->ApplySteering(0.0f);
  EXPECT_FLOAT_EQ(left->solverSteerDeg, 1.5f);
}

// ---- Surfaces and friction ----

class SurfaceTest : public WheelComponentTest {
 protected:
  SurfaceTest() {
    // The wheel is added in the constructor, which is possible because the base fixture is fully
    // constructed by then. No frame is run here.
    wheel_ = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
    ground_ = GameObject::Create("Ground");
    collider_ = ground_->AddComponent<platform::BoxCollider>();
  }
  // The wheel stands on the ground collider this step.
  void Touch() {
    // Writes the contact straight into the state FixedUpdate reads. Without this call a wheel
    // counts as airborne and gets surface 0, unless an override is set.
    wheel_->published.grounded = true;
    wheel_->published.contactPoint = {1.0f, 0.0f, 1.0f};
    wheel_->published.contactCollider = platform::Ref<platform::Collider>(collider_);
  }

  PassWheel* wheel_ = nullptr;
  GameObject* ground_ = nullptr;
  platform::BoxCollider* collider_ = nullptr;
};

TEST_F(SurfaceTest, TheColliderMaterialPicksTheSurfaceAndItsGrip) {
  VEXA_GroundMaterials& table = Surfaces(*wheel_, 3);
  platform::PhysicMaterial mud;
  // Surfaces are matched by the material's address, so the table and the collider must point at
  // the same object.
  table.frictions[2].groundMaterial = &mud;
  table.frictions[2].forwardStiffness = 0.5f;
  table.frictions[2].sidewaysStiffness = 0.6f;
  collider_->SetSharedMaterial(&mud);
  wheel_->grip = 1.5f;
  Touch();
  wheel_->FixedUpdate();
  EXPECT_TRUE(wheel_->isGrounded);
  EXPECT_EQ(wheel_->groundIndex, 2);
  // Grip multiplies the surface's stiffness in both directions: 0.5 * 1.5 = 0.75 and 0.6 * 1.5 =
  // 0.9.
  EXPECT_FLOAT_EQ(wheel_->solverMuLongitudinal, 0.75f);
  EXPECT_FLOAT_EQ(wheel_->solverMuLateral, 0.9f);

  // Flat and drifting: both scale the stiffness.
  wheel_->deflated = true;
  wheel_->deflationT = 1.0f;
  wheel_->driftMode = true;
  wheel_->driftSidewaysStiffnessMultiplier = 0.5f;
  wheel_->FixedUpdate();
  // Fully flat leaves a quarter of the grip both ways, 0.1875 forward. Drift halves only the
  // sideways part again: 0.9 * 0.25 * 0.5 = 0.1125.
  EXPECT_FLOAT_EQ(wheel_->solverMuLongitudinal, 0.75f * 0.25f);
  EXPECT_FLOAT_EQ(wheel_->solverMuLateral, 0.9f * 0.25f * 0.5f);
}

TEST_F(SurfaceTest, AnOutOfRangeOverrideClampsToTheLastSurface) {
  Surfaces(*wheel_, 5);
  wheel_->groundIndexOverride = 99;
  // There is no Touch() before this step, so the override also wins over the airborne default of
  // 0. With five surfaces, 99 clamps to index 4.
  wheel_->FixedUpdate();
  EXPECT_EQ(wheel_->groundIndex, 4);
}

TEST_F(SurfaceTest, AnUnknownMaterialOutsideEveryTerrainKeepsThePreviousSurface) {
  VEXA_GroundMaterials& table = Surfaces(*wheel_, 4);
  platform::PhysicMaterial terrainMaterial;
  platform::PhysicMaterial unknown;
  // One terrain entry with a different material, so that the unknown one matches neither the
  // surfaces nor the terrain entries.
  table.terrainFrictions.resize(1);
  table.terrainFrictions[0].groundMaterial = &terrainMaterial;
  collider_->SetSharedMaterial(&unknown);
  VEXA_SceneManager::Instance()->terrainsInitialized = true;
  // Starts from a surface other than 0, so that keeping it can be told apart from falling back to
  // the default.
  wheel_->groundIndex = 3;
  Touch();
  wheel_->FixedUpdate();
  EXPECT_EQ(wheel_->groundIndex, 3);

  // Airborne reads the default surface.
  wheel_->published.grounded = false;
  wheel_->FixedUpdate();
  EXPECT_EQ(wheel_->groundIndex, 0);
}

// The dominant paint layer under the wheel maps through the terrain entry;
// a layer the entry does not map is used as the surface index itself while
// the list has one, else the default surface.
TEST_F(SurfaceTest, APaintLayerWithoutAMappingUsesTheLayerOrTheDefault) {
  VEXA_GroundMaterials& table = Surfaces(*wheel_, 3);
  platform::PhysicMaterial terrainMaterial;
  table.terrainFrictions.resize(1);
  table.terrainFrictions[0].groundMaterial = &terrainMaterial;
  table.terrainFrictions[0].splatmapIndexes = {{1}};  // layer 0 -> surface 1
  collider_->SetSharedMaterial(&terrainMaterial);

  platform::TerrainData data;
  data.SetAlphamapResolution(16);
  auto* terrain = ground_->AddComponent<platform::Terrain>();
  terrain->terrainData = &data;
  ground_->transform().SetPosition({-150.0f, 0.0f, -150.0f});  // the wheel stands over cell (2, 2)

  VEXA_SceneManager* scene = VEXA_SceneManager::Instance();
  auto entry = std::make_unique<VEXA_SceneManager::Terrains>();
  entry->terrain = platform::Ref<platform::Terrain>(terrain);
  entry->colliderComponent = platform::Ref<platform::Collider>(collider_);
  entry->alphamapWidth = 16;
  entry->alphamapHeight = 16;
  // The layer count is held as a float, but it is also the stride of the flat weight array below.
  entry->mNumTextures = 5.0f;
  // One weight for each layer of each cell: 16 * 16 * 5 = 1280 floats, stored cell by cell.
  entry->mSplatmapData.assign(16 * 16 * 5, 0.0f);
  // Taken before the move. The list then owns the record, but the record itself stays at the same
  // address, so the loop can keep editing it.
  VEXA_SceneManager::Terrains* record = entry.get();
  scene->terrains->push_back(std::move(entry));
  scene->terrainsInitialized = true;

  struct Case {
    int layer;
    int expected;
  };
  // With three surfaces, layer 0 is mapped to surface 1, layer 2 has no mapping but is a valid
  // index and gives 2, and layer 4 is past the end and gives 0.
  for (const Case c : {Case{0, 1}, Case{2, 2}, Case{4, 0}}) {
    // Clears the weight of the previous case, which would otherwise tie with the new one at 0.8.
    std::fill(record->mSplatmapData.begin(), record->mSplatmapData.end(), 0.0f);
    // Cell (2, 2) starts at (2 * 16 + 2) * 5 = 170, and the layer is added to that. With both
    // coordinates equal, the order of row and column does not affect this test.
    record->mSplatmapData[static_cast<std::size_t>(((2 * 16) + 2) * 5 + c.layer)] = 0.8f;
    Touch();
    wheel_->FixedUpdate();
    EXPECT_EQ(wheel_->groundIndex, c.expected) << "layer " << c.layer;
  }
}

TEST_F(SurfaceTest, AFrictionModifierSeesTheCurvesAndRaisesTheFactor) {
  Surfaces(*wheel_, 1);
  *wheel_->frictionModifier = [](VEXA_WheelCollider&, QuorvaneGames::VEXA_WheelFriction& forward,
                                 QuorvaneGames::VEXA_WheelFriction&) { forward.extremumValue *= 2.0f; };
  wheel_->FixedUpdate();
  // The modifier gets the curves by reference, so doubling the forward peak raises the forward
  // factor from 1 to 2. The sideways curve was left alone and stays at 1.
  EXPECT_FLOAT_EQ(wheel_->solverMuLongitudinal, 2.0f);
  EXPECT_FLOAT_EQ(wheel_->solverMuLateral, 1.0f);
}

// ---- Readouts ----

TEST_F(WheelComponentTest, SlipReadoutsMoveOncePerFrame) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  rt().RunFrames(1);
  // Set after the frame has run, and again after the next one, so that the readout sees these
  // values and not what the frame left behind.
  wheel->isGrounded = true;
  wheel->wheelHit.forwardSlip = 1.0f;
  const float first = wheel->ForwardSlip();
  // The first read in a frame advances the smoothing; further reads in that frame return the same
  // value, so the number of readers does not change the result.
  EXPECT_EQ(wheel->ForwardSlip(), first);
  rt().RunFrames(1);
  wheel->isGrounded = true;
  wheel->wheelHit.forwardSlip = 1.0f;
  // The share of the remaining gap closed in one frame, independent of frame rate: 0.15 for a 0.02
  // s frame and 1 - 0.85² = 0.2775 for 0.04 s, the same as two short frames.
  const float share = 1.0f - std::pow(0.85f, platform::Time::deltaTime() / 0.02f);
  EXPECT_NEAR(wheel->ForwardSlip(), first + (1.0f - first) * share, 1e-5f);
}

}  // namespace
}  // namespace wheelcomp_test
