// The aircraft's flight model: its airflow, control, landing gear, engine and
// visuals, and the engine and propeller sound.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vexa/demo/aircraft/QVG_AircraftAudio.h"
#include "vexa/demo/aircraft/QVG_AircraftPhysics.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames::Aircraft;
using platform::GameObject;
using platform::Quaternion;
using platform::Ref;
using platform::Vector3;

constexpr float kDeg = platform::Mathf::Deg2Rad;

// Air at `speed` m/s meeting the wing at `alpha` degrees (from below for a positive angle).
Vector3 AirAt(float speed, float alpha) {
  // The vector is the aircraft's own motion through the air, so a positive angle has it sinking:
  // 40 m/s at 10 degrees gives about (0, -6.9, 39.4), and atan2(-y, z) recovers the 10 degrees.
  return {0.0f, -speed * std::sin(alpha * kDeg), speed * std::cos(alpha * kDeg)};
}

GameObject* AircraftPart(GameObject& root, const char* name, Vector3 at) {
  GameObject* part = GameObject::Create(name);
  part->transform().SetParent(&root.transform(), false);
  part->transform().SetLocalPosition(at);
  return part;
}

// Fixture with a flat ground and a builder for complete aircraft. Several can share a test if
// their heights keep them apart, since they start at x = z = 0.
class AircraftPhysicsTest : public platform_test::RuntimeTest {
 protected:
  AircraftPhysicsTest() {
    // With the physics step and the frame both at 0.02 s, frame counts convert straight into
    // simulated time: 50 frames are one second.
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    GameObject* ground = GameObject::Create("Ground");
    auto* floor = ground->AddComponent<platform::BoxCollider>();
    floor->SetSize({400.0f, 1.0f, 400.0f});
    floor->SetCenter({0.0f, -0.5f, 0.0f});
  }

  // A 900 kg aircraft on three wheel colliders with all its moving parts;
  // `height` is its body's start height (it rests on its wheels at 1 m).
  QVG_AircraftPhysics* Aircraft(float height = 1.0f, Vector3 inertia = {1200.0f, 1500.0f, 600.0f}) {
    GameObject* root = GameObject::Create("Aircraft");
    // The object stays inactive until its wheels and surfaces are attached, so that the aircraft
    // does not start with half its parts.
    root->SetActive(false);
    root->transform().SetPosition({0.0f, height, 0.0f});
    auto* body = root->AddComponent<platform::Rigidbody>();
    body->SetMass(900.0f);
    body->SetInertiaTensor(inertia);
    auto* physics = root->AddComponent<QVG_AircraftPhysics>();
    // The order matters: the main wheels come first and the nose wheel last, and the tests address
    // them by index. With the body at 1 m a mount sits at 0.45 m; less the 0.3 m radius that
    // leaves 0.15 m, within the 0.2 m of suspension travel.
    const Vector3 gear[] = {{-1.2f, -0.55f, -0.3f}, {1.2f, -0.55f, -0.3f}, {0.0f, -0.55f, 2.0f}};
    for (const Vector3& at : gear) {
      auto* wheel = AircraftPart(*root, "Wheel", at)->AddComponent<platform::WheelCollider>();
      wheel->SetRadius(0.3f);
      wheel->SetSuspensionDistance(0.2f);
      wheel->SetMass(15.0f);
      physics->wheels.emplace_back(wheel);
      physics->wheelVisuals.emplace_back(&AircraftPart(*root, "WheelVisual", at)->transform());
    }
    physics->propeller = Ref<platform::Transform>(&AircraftPart(*root, "Propeller", {0, 0, 3})->transform());
    // The left side goes first, which makes index 0 the part at negative x; the aileron signs are
    // checked on that basis.
    for (float side : {-1.0f, 1.0f}) {
      physics->ailerons.emplace_back(&AircraftPart(*root, "Aileron", {side * 4, 0, 0})->transform());
      physics->elevators.emplace_back(&AircraftPart(*root, "Elevator", {side, 0, -4})->transform());
      physics->flapSurfaces.emplace_back(&AircraftPart(*root, "Flap", {side * 2, 0, 0})->transform());
    }
    physics->rudder = Ref<platform::Transform>(&AircraftPart(*root, "Rudder", {0, 1, -4})->transform());
    root->SetActive(true);
    return physics;
  }
};

TEST_F(AircraftPhysicsTest, AtRestOnTheGroundWithoutWind) {
  QVG_AircraftPhysics* physics = Aircraft();
  physics->throttle = 0.5f;
  rt().RunFrames(100);
  EXPECT_EQ(physics->GroundedWheels(), 3);
  EXPECT_TRUE(physics->Grounded());
  EXPECT_LT(physics->Airspeed(), 0.05f);

  const QVG_Airflow rest = physics->Aerodynamics(Vector3::zero(), physics->transform().rotation());
  EXPECT_EQ(rest.liftForce, Vector3::zero());
  EXPECT_EQ(rest.dragForce, Vector3::zero());
  EXPECT_EQ(rest.sideForce, Vector3::zero());
  EXPECT_NEAR(rest.thrust.magnitude(), 1800.0f, 1e-3f);
  EXPECT_NEAR(Vector3::Dot(rest.thrust.normalized(), physics->transform().forward()), 1.0f, 1e-5f);

  // The brakes start fully on, so these are the full torques, with the nose wheel last in the
  // list.
  const float torques[] = {1150.0f, 1150.0f, 150.0f};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(physics->wheels[static_cast<std::size_t>(i)]->brakeTorque(), torques[i]);

  // The wheels get a creeping motor torque only when released with the throttle open.
  struct Creep { float brakes, throttle, motor; };
  // Two rows sit exactly on the limits: brakes of 0.1 or a throttle of 0.1 still give no torque,
  // while brakes of 0 with a throttle of 0.11 give 0.01.
  for (const Creep& c : {Creep{1.0f, 0.5f, 0.0f}, Creep{0.05f, 0.5f, 0.01f}, Creep{0.05f, 0.1f, 0.0f},
                         Creep{0.1f, 0.5f, 0.0f}, Creep{0.0f, 0.11f, 0.01f}}) {
    SCOPED_TRACE(testing::Message() << "brakes " << c.brakes << " throttle " << c.throttle);
    physics->brakes = c.brakes;
    physics->throttle = c.throttle;
    physics->FixedUpdate();
    for (const auto& wheel : physics->wheels) EXPECT_EQ(wheel->motorTorque(), c.motor);
    EXPECT_EQ(physics->wheels[0]->brakeTorque(), 1150.0f * c.brakes);
  }
}

TEST_F(AircraftPhysicsTest, AirflowTable) {
  QVG_AircraftPhysics physics;
  const float qS = 0.5f * physics.airDensity * physics.wingArea;  // × airspeed²
  struct Flow {
    const char* name;
    Vector3 air;
    float flaps;
    float cutFactor;  // of the linear lift coefficient
    float fade;       // the lift's fade-in with forward air speed
  };
  // The 0.672 at 25 degrees fits a straight fall over the 20 degrees past the stall angle: 1 -
  // 0.82 × 8 / 20. The fade is separate and acts at low forward speed.
  const Flow flows[] = {
      {"from behind (stalled, no lift)", {0, -1, -20}, 0, 0.18f, 0},
      {"forward 4 m/s", AirAt(4, 0), 0, 1, 0.5f},
      {"forward 8 m/s", AirAt(8, 0), 0, 1, 1},
      {"10 degrees", AirAt(40, 10), 0, 1, 1},
      {"25 degrees, stalling", AirAt(40, 25), 0, 0.672f, 1},
      {"40 degrees, stalled", AirAt(40, 40), 0, 0.18f, 1},
      {"25 degrees with flaps", AirAt(40, 25), 1, 0.672f, 1},
      {"negative 5 degrees", AirAt(40, -5), 0.5f, 1, 1},
  };
  for (const Flow& f : flows) {
    SCOPED_TRACE(f.name);
    physics.flaps = f.flaps;
    const QVG_Airflow out = physics.Aerodynamics(f.air, Quaternion::identity());
    // The forward part is held at 0.1 or more, so air from behind reads as a steep angle below 90
    // degrees: (0, -1, -20) gives atan2(1, 0.1), about 84.
    const float alpha = std::atan2(-f.air.y, std::fmax(f.air.z, 0.1f)) / kDeg;
    EXPECT_NEAR(out.angleOfAttack, alpha, 1e-3f);
    const float linear = 0.32f + 5.0f * alpha * kDeg + 0.65f * f.flaps;
    // The stall cut applies to the flaps' share too, and the clamp comes last. At 25 degrees with
    // full flaps the sum is 3.15, cut to 2.12 and clamped to 1.9.
    const float cl = platform::Mathf::Clamp(linear * f.cutFactor, -1.5f, 1.9f);
    EXPECT_NEAR(out.liftCoefficient, cl, 1e-4f);
    const float q = qS * out.airspeed * out.airspeed;
    // The fade acts on the force and not on the coefficient, so air from behind still yields a
    // coefficient but no lift. The tolerance grows with q because the forces do.
    EXPECT_NEAR(out.lift, f.fade * cl * q, 1e-3f * q + 1e-4f);
    EXPECT_NEAR(out.liftForce.magnitude(), std::fabs(out.lift), 1e-3f * q + 1e-4f);
    if (f.fade > 0) {
      EXPECT_NEAR(Vector3::Dot(out.liftForce, f.air), 0.0f, 1e-2f * q);  // across the flow
    }
    // Drag: 0.005 per degree of stall excess and 0.065 × flaps besides the wing's own.
    const float excess = std::fmax(std::fabs(alpha) - 17.0f, 0.0f);
    // Taking away the fixed 0.035 and the share that grows with the squared lift coefficient
    // leaves stall and flaps: 25 degrees with full flaps gives 0.005 × 8 + 0.065 = 0.105.
    EXPECT_NEAR(out.dragCoefficient - 0.055f * cl * cl - 0.035f, 0.005f * excess + 0.065f * f.flaps, 1e-4f);
    EXPECT_NEAR(out.dragForce.magnitude(), out.dragCoefficient * q, 1e-3f * q);
    EXPECT_LT(Vector3::Dot(out.dragForce, f.air), 0.0f);
  }
  // With a 17° stall angle the cut factors are 1 at 10°, 0.672 at 25°, 0.18 at 40°.
  const float cl25 = physics.Aerodynamics(AirAt(40, 25), Quaternion::identity()).liftCoefficient;
  physics.flaps = 0;
  EXPECT_NEAR(physics.Aerodynamics(AirAt(40, 25), Quaternion::identity()).liftCoefficient,
              (0.32f + 5.0f * 25.0f * kDeg) * 0.672f, 1e-4f);
  EXPECT_NEAR(physics.Aerodynamics(AirAt(40, 40), Quaternion::identity()).liftCoefficient,
              (0.32f + 5.0f * 40.0f * kDeg) * 0.18f, 1e-4f);
  EXPECT_GT(cl25, 0.0f);
  // The clamp: flaps fully out at 17° reach past 1.9.
  physics.flaps = 1;
  // The sum here is 0.32 + 1.48 + 0.65 = 2.45, so the result is the limit itself and can be
  // compared exactly.
  EXPECT_EQ(physics.Aerodynamics(AirAt(40, 17), Quaternion::identity()).liftCoefficient, 1.9f);
  physics.flaps = 0;

  // The side force opposes sideways air, on a turned aircraft too.
  const Quaternion turned = Quaternion::Euler(0, 90, 0);
  // Air and aircraft are turned together, so in its own axes the aircraft still moves 5 m/s to the
  // right and 20 ahead. Its airspeed is 20.6 m/s and the side force 5 × 20.6 × -2.8, about -289 N.
  const QVG_Airflow side = physics.Aerodynamics(turned * Vector3(5, 0, 20), turned);
  EXPECT_NEAR(Vector3::Dot(side.sideForce, turned * Vector3::right()), 5.0f * side.airspeed * -2.8f, 1e-2f);

  // Thrust falls linearly to nothing at 105 m/s.
  physics.throttle = 1;
  struct Pull { float airspeed, thrust; };
  // At 140 m/s the straight line would be below zero; the last row checks that thrust does not
  // turn into a brake.
  for (const Pull& p : {Pull{0, 3600}, Pull{52.5f, 1800}, Pull{105, 0}, Pull{140, 0}}) {
    SCOPED_TRACE(p.airspeed);
    EXPECT_NEAR(physics.Aerodynamics({0, 0, p.airspeed}, Quaternion::identity()).thrust.z, p.thrust, 1e-2f);
  }
}

TEST_F(AircraftPhysicsTest, WindOfTheAircraftsOwnSpeedLeavesNoAirflow) {
  QVG_AircraftPhysics* physics = Aircraft(50.0f);
  // Gravity alone would add about 0.2 m/s of sink in one step, and the airspeed would no longer be
  // zero.
  physics->Body()->SetUseGravity(false);
  physics->Body()->SetVelocity({0, 0, 30});
  physics->wind = {0, 0, 30};
  rt().RunFrames(1);
  EXPECT_NEAR(physics->Airspeed(), 0.0f, 1e-4f);
  EXPECT_NEAR(physics->LiftNewtons(), 0.0f, 1e-4f);
  EXPECT_FALSE(physics->Grounded());
}

// Both aircraft get equal commands, but one has ten times the inertia; equal turn rates show that
// inertia is left out of the control response.
TEST_F(AircraftPhysicsTest, ControlTorquesAreAngularAccelerations) {
  QVG_AircraftPhysics* light = Aircraft(50.0f, {300, 400, 200});
  QVG_AircraftPhysics* heavy = Aircraft(80.0f, {3000, 4000, 2000});
  for (QVG_AircraftPhysics* p : {light, heavy}) {
    p->Body()->SetUseGravity(false);
    p->Body()->SetVelocity({0, 0, 25});
    p->pitch = 0.5f;
    p->roll = -0.3f;
    p->yaw = 0.4f;
  }
  rt().RunFrames(5);
  const Vector3 a = light->Body()->angularVelocity();
  const Vector3 b = heavy->Body()->angularVelocity();
  // Two aircraft that did not turn at all would also agree, so a real turn is required first.
  EXPECT_GT(a.magnitude(), 0.05f);
  EXPECT_NEAR((a - b).magnitude(), 0.0f, 1e-3f * a.magnitude());

  // The authority: min(airspeed² / 625, 2.2), 1 at 25 m/s.
  QVG_AircraftPhysics physics;
  physics.pitch = 1;
  physics.yaw = 1;
  physics.roll = 1;
  struct Authority { float airspeed, factor; };
  for (const Authority& c : {Authority{0, 0}, Authority{12.5f, 0.25f}, Authority{25, 1}, Authority{35, 1.96f},
                             Authority{50, 2.2f}}) {
    SCOPED_TRACE(c.airspeed);
    // The rates passed in are damped by 2.5, 2 and 3 times their value: about x, full pitch gives
    // -1.8 and the rate of 0.1 another -0.25. The authority scales command and damping alike, so
    // without airspeed neither acts.
    const Vector3 got = physics.ControlAcceleration(c.airspeed, {0.1f, -0.2f, 0.3f});
    EXPECT_NEAR(got.x, c.factor * (-1.8f - 0.25f), 1e-5f);
    EXPECT_NEAR(got.y, c.factor * (0.85f + 0.4f), 1e-5f);
    EXPECT_NEAR(got.z, c.factor * (-2.2f - 0.9f), 1e-5f);
  }

  // Nose-wheel steering narrows with speed.
  struct Steer { float airspeed, degrees; };
  // The angle falls in a straight line from 28 to 7 degrees at 25 m/s and stays there; half way it
  // is 28 - 21 / 2 = 17.5.
  for (const Steer& s : {Steer{0, 28}, Steer{12.5f, 17.5f}, Steer{25, 7}, Steer{60, 7}}) {
    SCOPED_TRACE(s.airspeed);
    physics.yaw = 1;
    EXPECT_NEAR(physics.NoseWheelSteer(s.airspeed), s.degrees, 1e-4f);
    physics.yaw = -1;
    EXPECT_NEAR(physics.NoseWheelSteer(s.airspeed), -s.degrees, 1e-4f);
  }
}

TEST_F(AircraftPhysicsTest, EngineWindsUpAndTheBodyTurnsNoFasterThanItsCap) {
  QVG_AircraftPhysics* physics = Aircraft();
  EXPECT_EQ(physics->EngineRpm(), 0.0f);
  EXPECT_EQ(physics->brakes, 1.0f);
  EXPECT_EQ(physics->Body()->maxAngularVelocity(), 3.0f);
  rt().RunFrames(35);  // 0.7 s at 900 RPM per second
  EXPECT_NEAR(physics->EngineRpm(), 630.0f, 0.1f);
  // Another 0.04 s would reach 666 RPM, so the engine has stopped rising at its idle speed, which
  // it meets exactly.
  rt().RunFrames(2);
  EXPECT_EQ(physics->EngineRpm(), 650.0f);
  physics->throttle = 1;
  rt().RunFrames(50);
  EXPECT_NEAR(physics->EngineRpm(), 1550.0f, 0.5f);
  // Another 1.2 s would give 2630 RPM; the rise ends at the full-throttle 2400.
  rt().RunFrames(60);
  EXPECT_EQ(physics->EngineRpm(), 2400.0f);

  QVG_AircraftPhysics* spun = Aircraft(60.0f, {10, 10, 10});
  spun->Body()->SetUseGravity(false);
  spun->Body()->SetVelocity({0, 0, 60});
  spun->roll = 1;
  spun->pitch = 1;
  for (int i = 0; i < 50; ++i) {
    // 500 rad/s² over a 0.02 s step adds 10 rad/s about each of two axes, far beyond the cap of 3.
    spun->Body()->AddTorque({500, 0, 500}, platform::ForceMode::Acceleration);
    rt().RunFrames(1);
    EXPECT_LE(spun->Body()->angularVelocity().magnitude(), 3.0f + 1e-4f);
  }
}

TEST_F(AircraftPhysicsTest, PropellerWheelsAndSurfacesFollowTheCommands) {
  QVG_AircraftPhysics* physics = Aircraft();
  // By now the engine holds its idle speed, so the speed read after the next frame is also the one
  // that turned the propeller during it.
  rt().RunFrames(60);
  physics->roll = 1;
  physics->pitch = 1;
  physics->yaw = 1;
  physics->flaps = 1;
  const float before = physics->propellerAngle();
  rt().RunFrames(1);
  const float dt = platform::Time::deltaTime();
  // Revolutions per minute times 6 are degrees per second: 650 RPM is 3900, or 78 degrees in a
  // 0.02 s frame, wrapped at 360.
  EXPECT_NEAR(physics->propellerAngle(),
              platform::Mathf::Repeat(before + physics->EngineRpm() * 6.0f * dt, 360.0f), 1e-3f);
  const auto expectTurn = [](platform::Transform* part, float degrees, Vector3 axis) {
    EXPECT_LT(Quaternion::Angle(part->localRotation(), Quaternion::AngleAxis(degrees, axis)), 0.01f);
  };
  expectTurn(physics->propeller.get(), physics->propellerAngle(), Vector3::forward());
  // Full roll moves the two ailerons opposite ways, whereas full pitch moves the elevators
  // together.
  expectTurn(physics->ailerons[0].get(), -18, Vector3::right());
  expectTurn(physics->ailerons[1].get(), 18, Vector3::right());
  for (const auto& e : physics->elevators) expectTurn(e.get(), 22, Vector3::right());
  expectTurn(physics->rudder.get(), -23, Vector3::up());
  for (const auto& f : physics->flapSurfaces) expectTurn(f.get(), -30, Vector3::right());

  // The nose wheel's visual sits at its collider's pose, turned by its steering.
  platform::WheelCollider* nose = physics->wheels[2].get();
  EXPECT_NEAR(nose->steerAngle(), 28.0f, 0.1f);
  Vector3 at;
  Quaternion pose;
  nose->GetWorldPose(at, pose);
  EXPECT_NEAR((physics->wheelVisuals[2]->position() - at).magnitude(), 0.0f, 1e-4f);
}

TEST_F(AircraftPhysicsTest, StepsAndFramesAllocateNothing) {
  QVG_AircraftPhysics* physics = Aircraft();
  GameObject* sound = GameObject::Create("Sound");
  sound->SetActive(false);
  auto* audio = physics->gameObject().AddComponent<QVG_AircraftAudio>();
  audio->engineSource = Ref<platform::AudioSource>(sound->AddComponent<platform::AudioSource>());
  rt().RunFrames(10);
  physics->throttle = 0.7f;
  platform::AllocationScope scope;
  // Ten frames have already run, so first-use setup is not counted, and calling the methods
  // directly keeps the platform's frame loop out of the count.
  for (int i = 0; i < 20; ++i) {
    physics->FixedUpdate();
    physics->LateUpdate();
    audio->Update();
  }
  EXPECT_EQ(scope.count(), 0u);
}

class AircraftAudioTest : public AircraftPhysicsTest {
 protected:
  // A one-second loop of silence.
  platform::AudioClip* Loop() {
    // clips_ owns the clips and the sources get plain pointers; growing the list does not move a
    // clip already handed out.
    clips_.push_back(std::make_unique<platform::AudioClip>());
    clips_.back()->samples.assign(44100, 0.0f);
    return clips_.back().get();
  }
  std::vector<std::unique_ptr<platform::AudioClip>> clips_;
};

TEST_F(AircraftAudioTest, LayersFollowTheEngineAndStopWhenDisabled) {
  QVG_AircraftAudio sums;
  struct Layer { float rpm, throttle, pitch, engine, propeller; };
  // Pitch is rpm / 1200 held between 0.1 and 3, so 4000 gives 3 and not 3.33. The gains depend on
  // throttle (0.25 to 0.7 and 0.06 to 0.71), share a factor of 0.85 and fade in from standstill,
  // with half at 250 RPM.
  for (const Layer& l : {Layer{0, 1, 0.1f, 0, 0}, Layer{1200, 0, 1, 0.25f * 0.85f, 0.06f * 0.85f},
                         Layer{600, 0, 0.5f, 0.25f * 0.85f, 0.06f * 0.85f},
                         Layer{250, 1, 250.0f / 1200, 0.7f * 0.5f * 0.85f, 0.71f * 0.5f * 0.85f},
                         Layer{4000, 1, 3, 0.7f * 0.85f, 0.71f * 0.85f}}) {
    SCOPED_TRACE(l.rpm);
    const QVG_AircraftAudio::Targets t = sums.TargetsFor(l.rpm, l.throttle);
    EXPECT_NEAR(t.pitch, l.pitch, 1e-5f);
    EXPECT_NEAR(t.engineGain, l.engine, 1e-5f);
    EXPECT_NEAR(t.propellerGain, l.propeller, 1e-5f);
  }

  QVG_AircraftPhysics* physics = Aircraft();
  GameObject& plane = physics->gameObject();
  plane.SetActive(false);
  auto* engine = AircraftPart(plane, "Engine", {0, 0, 2})->AddComponent<platform::AudioSource>();
  auto* propeller = AircraftPart(plane, "PropellerSound", {0, 0, 3})->AddComponent<platform::AudioSource>();
  for (platform::AudioSource* s : {engine, propeller}) {
    // With automatic play off, a source found playing below was started by the audio component.
    s->playOnAwake = false;
    s->clip = Loop();
  }
  auto* audio = plane.AddComponent<QVG_AircraftAudio>();
  audio->engineSource = Ref<platform::AudioSource>(engine);
  audio->propellerSource = Ref<platform::AudioSource>(propeller);
  plane.SetActive(true);
  EXPECT_TRUE(engine->isPlaying());
  EXPECT_TRUE(propeller->isPlaying());
  EXPECT_TRUE(engine->loop);
  EXPECT_EQ(engine->volume, 0.0f);

  // One frame eases each layer by 1 - e^(-5 × frame time) towards its target.
  rt().RunFrames(1);
  // A 0.02 s frame gives 1 - e^-0.1, about 0.095. The volumes rise from 0, but the pitch starts at
  // 1 and moves towards its target of 0.1, reaching about 0.914.
  const float k = 1.0f - std::exp(-5.0f * platform::Time::deltaTime());
  const QVG_AircraftAudio::Targets t = audio->TargetsFor(physics->EngineRpm(), physics->throttle);
  EXPECT_NEAR(engine->volume, t.engineGain * k, 1e-6f);
  EXPECT_NEAR(propeller->volume, t.propellerGain * k, 1e-6f);
  EXPECT_NEAR(engine->pitch, 1.0f + (t.pitch - 1.0f) * k, 1e-6f);

  audio->SetEnabled(false);
  EXPECT_FALSE(engine->isPlaying());
  EXPECT_FALSE(propeller->isPlaying());
}

}  // namespace
