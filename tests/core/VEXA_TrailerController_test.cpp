// The trailer hitch: hitching from the authored joint and through the
// triggers with the re-hitch lockout, the legs, brakes and drive torque, the
// jackknife limit, the self-steering wheels, the lamps following the towing
// vehicle, the authoring set-ups, the rear doors, and the demo car towing the
// demo trailer.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/modules/TrailerRearDoors.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoTrailer.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/input/input.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/scene/layers.h"
#include "tests/core/vehicle_test_support.h"

namespace {

using namespace QuorvaneGames;
using platform::ConfigurableJoint;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using Motion = platform::ConfigurableJointMotion;

constexpr float kCarRestHeight = 0.45f;  // m of the demo car's root above flat ground at rest
constexpr float kCarHitch = 2.15f;       // m from the demo car's root back to its hitch trigger

// Sets what the towing vehicle applied before the trailer reads it in a step.
class AppliedInputs : public platform::Behaviour {
  PLATFORM_TYPE(AppliedInputs, platform::Behaviour, "Tests.TrailerAppliedInputs", -9)
 public:
  platform::Ref<VEXA_CarController> car;
  float throttle = 0.0f, brake = 0.0f;
  void FixedUpdate() override {
    if (VEXA_CarController* c = car.get()) {
      c->throttleInput_V = throttle;
      c->brakeInput_V = brake;
    }
  }
};

// Holds the car at a speed with throttle and brake, straight ahead.
class CruiseDriver : public platform::Behaviour {
  PLATFORM_TYPE(CruiseDriver, platform::Behaviour, "Tests.TrailerCruiseDriver", -100)
 public:
  std::shared_ptr<VEXA_Inputs> record = std::make_shared<VEXA_Inputs>();
  platform::Ref<VEXA_CarController> car;
  float kmh = 30.0f;
  float steer = 0.0f;  // -1 (left) .. 1 (right)
  void FixedUpdate() override {
    const VEXA_CarController* c = car.get();
    if (c == nullptr) return;
    const float error = kmh - c->speed;
    record->throttleInput = platform::Mathf::Clamp01(error * 0.3f);
    record->brakeInput = platform::Mathf::Clamp01(-error * 0.3f);
    record->steerInput = steer;
  }
};

class TrailerTest : public core_test::VehicleTest {
 protected:
  // The demo car at rest on the ground, or floating.
  VEXA_CarController* Car(Vector3 at = {0.0f, kCarRestHeight, 0.0f}, bool gravity = true) {
    if (gravity && ground_ == nullptr) {
      ground_ = GameObject::Create("Ground");
      auto* box = ground_->AddComponent<platform::BoxCollider>();
      box->SetSize({400.0f, 1.0f, 400.0f});
      box->SetCenter({0.0f, -0.5f, 0.0f});
    }
    VEXA_DemoCarOptions options;
    options.useGravity = gravity;
    VEXA_DemoCar::Register(gravity ? "Car" : "FloatingCar", options);
    car_ = VEXA_DemoCar::Spawn(gravity ? "Car" : "FloatingCar", at);
    return car_;
  }

  // The demo trailer with its hitch at the car's hitch (the car facing +z),
  // its joint authored connected to the car when `hitched`. `author` runs on
  // the template's root.
  VEXA_TrailerController* Trailer(bool hitched, bool gravity = true, std::function<void(GameObject&)> author = {},
                                  Quaternion rotation = Quaternion::identity()) {
    platform::Rigidbody* carBody = hitched ? car_->Rigid().get() : nullptr;
    VEXA_DemoTrailer::Register("Trailer", [carBody, gravity, author](GameObject& root) {
      root.GetComponent<ConfigurableJoint>()->SetConnectedBody(carBody);
      root.GetComponent<platform::Rigidbody>()->SetUseGravity(gravity);
      if (author) author(root);
    });
    const Vector3 carAt = car_->transform().position();
    const Vector3 at{carAt.x, VEXA_DemoTrailer::RestHeight, carAt.z - kCarHitch - VEXA_DemoTrailer::HitchReach};
    trailer_ = VEXA_DemoTrailer::Spawn("Trailer", gravity ? at : Vector3(at.x, carAt.y, at.z), rotation);
    return trailer_;
  }

  // A new runtime for the next case of a table.
  void FreshRuntime() {
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    ground_ = nullptr;
  }

  // The car on the ground with the trailer hitched from the start.
  VEXA_TrailerController* HitchedOnTheGround() {
    Car();
    return Trailer(true);
  }
  // A driver holding the car at `kmh` straight ahead (until it is told to steer).
  CruiseDriver* Cruise(float kmh) {
    auto* driver = GameObject::Create("Driver")->AddComponent<CruiseDriver>();
    driver->car = platform::Ref<VEXA_CarController>(car_);
    driver->kmh = kmh;
    car_->Inputs()->OverrideInputs(driver->record);
    return driver;
  }

  VEXA_TrailerAttacher& CarHitch() { return *car_->OtherAddonsManager()->TrailAttacher(); }
  platform::WheelCollider& Wheel(int i) {
    return *trailer_->transform()
                .Find(std::string("Wheel Colliders/") + VEXA_DemoTrailer::WheelNames[i])
                ->gameObject()
                .GetComponent<platform::WheelCollider>();
  }
  // Moves the floating car along z by `dz` and lets one step see it.
  void Shift(float dz) {
    platform::Rigidbody* body = car_->Rigid().get();
    const Vector3 to = body->position() + Vector3(0.0f, 0.0f, dz);
    body->SetPosition(to);
    car_->transform().SetPosition(to);
    Steps(1);
  }
  // The two hitch points in the world from the bodies' poses.
  float HitchGap() {
    const ConfigurableJoint& joint = *trailer_->Joint();
    const platform::Rigidbody& t = *trailer_->Rigid();
    const platform::Rigidbody& c = *car_->Rigid();
    const Vector3 own = t.position() + t.rotation() * joint.anchor();
    const Vector3 other = c.position() + c.rotation() * joint.connectedAnchor();
    return Vector3::Distance(own, other);
  }

  GameObject* ground_ = nullptr;
  VEXA_CarController* car_ = nullptr;
  VEXA_TrailerController* trailer_ = nullptr;
};

TEST_F(TrailerTest, AJointAuthoredToAVehicleHitchesAtStartAndADetachFreesIt) {
  Car();
  VEXA_TrailerController* trailer = Trailer(true);
  Steps(1);
  const ConfigurableJoint& joint = *trailer->Joint();
  EXPECT_TRUE(trailer->attached);
  EXPECT_EQ(trailer->carController.get(), car_);
  EXPECT_EQ(car_->ConnectedTrailer(), trailer);
  EXPECT_EQ(joint.connectedBody(), car_->Rigid().get());
  EXPECT_FALSE(trailer->legs->activeSelf());
  // The authored motions of the trailer's set-up.
  const Motion authored[6] = {Motion::Locked, Motion::Locked, Motion::Locked,
                              Motion::Limited, Motion::Free, Motion::Limited};
  const Motion now[6] = {joint.xMotion(), joint.yMotion(), joint.zMotion(),
                         joint.angularXMotion(), joint.angularYMotion(), joint.angularZMotion()};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(now[i], authored[i]) << i;
  EXPECT_EQ(joint.connectedAnchor(), Vector3(0.0f, 0.0f, -kCarHitch));
  EXPECT_TRUE(joint.configuredInWorldSpace());
  EXPECT_LT(Vector3::Distance(trailer->Rigid()->centerOfMass(), trailer->COM->localPosition()), 1e-5f);
  ASSERT_EQ(trailer->allLights.size(), 2u);
  for (const auto& lamp : trailer->allLights) EXPECT_EQ(lamp->CarController(), car_);

  trailer->DetachTrailer();
  EXPECT_EQ(car_->ConnectedTrailer(), nullptr);
  EXPECT_EQ(CarHitch().attachedTrailer.get(), nullptr);
  Steps(1);
  EXPECT_FALSE(trailer->attached);
  EXPECT_TRUE(trailer->legs->activeSelf());
  EXPECT_EQ(joint.connectedBody(), nullptr);
  EXPECT_EQ(joint.angularXMotion(), Motion::Free);
  EXPECT_EQ(joint.zMotion(), Motion::Free);
  for (const auto& lamp : trailer->allLights) EXPECT_EQ(lamp->CarController(), nullptr);
}

// Entering the trailer's trigger hitches only once the lockout of the last
// attach or detach (or of a free start) has run out.
TEST_F(TrailerTest, TheTriggersHitchOnlyAfterTheOneSecondLockout) {
  struct Case {
    const char* name;
    bool startHitched;
  };
  for (const Case& c : {Case{"after a detach", true}, Case{"after a free start", false}}) {
    SCOPED_TRACE(c.name);
    FreshRuntime();
    Car({0.0f, kCarRestHeight, 0.0f}, false);
    VEXA_TrailerController* trailer = Trailer(c.startHitched, false);
    Steps(1);  // the triggers touch from the start
    if (c.startHitched) {
      ASSERT_TRUE(trailer->attached);
      trailer->DetachTrailer();
    }
    Shift(1.0f);   // out of the trigger
    Shift(-1.0f);  // and back in, within the lockout
    Steps(1);
    EXPECT_FALSE(trailer->attached);
    EXPECT_EQ(trailer->carController.get(), nullptr);
    Shift(1.0f);
    Steps(50);  // the lockout runs out
    EXPECT_EQ(trailer->timer, 0.0f);
    Shift(-1.0f);
    Steps(1);
    EXPECT_TRUE(trailer->attached);
    EXPECT_EQ(car_->ConnectedTrailer(), trailer);
  }
}

// A disabled hitch hitches nothing; one that tows a trailer keeps it when
// another trailer's drawbar touches it.
TEST_F(TrailerTest, OnlyAnEnabledHitchWithoutATrailerHitches) {
  Car({0.0f, kCarRestHeight, 0.0f}, false);
  VEXA_TrailerController* trailer = Trailer(false, false);
  Shift(1.0f);
  Steps(50);  // past the lockout of the free start
  CarHitch().SetEnabled(false);
  Shift(-1.0f);
  Steps(1);
  EXPECT_FALSE(trailer->attached);
  CarHitch().SetEnabled(true);
  Shift(1.0f);
  Shift(-1.0f);
  Steps(1);
  ASSERT_TRUE(trailer->attached);

  // A second trailer comes in from the side, its drawbar into the hitch.
  VEXA_TrailerController* other = VEXA_DemoTrailer::Spawn("Trailer", {0.0f, 30.0f, -60.0f});
  Steps(55);
  const Vector3 side{0.4f + VEXA_DemoTrailer::HitchReach, kCarRestHeight, -kCarHitch};
  const Quaternion facingLeft = Quaternion::Euler(0.0f, -90.0f, 0.0f);
  other->Rigid()->SetPosition(side);
  other->Rigid()->SetRotation(facingLeft);
  other->transform().SetPositionAndRotation(side, facingLeft);
  Steps(2);
  EXPECT_FALSE(other->attached);
  EXPECT_EQ(CarHitch().attachedTrailer.get(), trailer);
  EXPECT_EQ(car_->ConnectedTrailer(), trailer);
}

// Parked on flat ground, a free trailer stands on its wheels with the
// parking brake on and its legs down.
TEST_F(TrailerTest, AFreeTrailerStaysParkedOnFlatGround) {
  Car();
  VEXA_TrailerController* trailer = Trailer(false);
  trailer->transform().SetPosition(trailer->transform().position() - Vector3(0.0f, 0.0f, 3.0f));
  trailer->Rigid()->SetPosition(trailer->transform().position());
  const Vector3 parked = trailer->transform().position();
  Steps(50 * 10);
  EXPECT_FALSE(trailer->attached);
  EXPECT_TRUE(trailer->legs->activeSelf());
  EXPECT_LT(Vector3::Distance(trailer->Rigid()->position(), parked), 0.02f);
  EXPECT_LT(Vector3::Angle(trailer->Rigid()->rotation() * Vector3::up(), Vector3::up()), 1.0f);
}

TEST_F(TrailerTest, DisablingTheVehiclesAttacherDetachesItsTrailer) {
  Car();
  VEXA_TrailerController* trailer = Trailer(true);
  Steps(1);
  ASSERT_EQ(car_->ConnectedTrailer(), trailer);
  CarHitch().SetEnabled(false);
  EXPECT_EQ(CarHitch().attachedTrailer.get(), nullptr);
  EXPECT_EQ(trailer->carController.get(), nullptr);
  Steps(1);
  EXPECT_FALSE(trailer->attached);
  EXPECT_TRUE(trailer->legs->activeSelf());
}

// Free: the parking brake everywhere. Hitched: the vehicle's brake input
// decelerates the trailer's 1000 kg at 6 m/s² over four wheels, and its
// throttle input is the wheels' motor torque.
TEST_F(TrailerTest, BrakesHoldTheFreeTrailerAndFollowTheVehicleWhileHitched) {
  Car();
  VEXA_TrailerController* trailer = Trailer(false);
  auto* inputs = GameObject::Create("Inputs")->AddComponent<AppliedInputs>();
  inputs->car = platform::Ref<VEXA_CarController>(car_);
  inputs->throttle = 0.5f;
  inputs->brake = 1.0f;
  Steps(2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Wheel(i).brakeTorque(), VEXA_TrailerController::ParkingBrakeTorque);
    EXPECT_EQ(Wheel(i).motorTorque(), 0.0f);
  }
  trailer->timer = 0.0f;
  trailer->AttachTrailer(car_);
  Steps(1);
  ASSERT_TRUE(trailer->attached);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(Wheel(i).brakeTorque(), 1.0f * 6.0f * 1000.0f / 4.0f * VEXA_DemoTrailer::WheelRadius, 1e-2f);
    EXPECT_EQ(Wheel(i).motorTorque(), 0.5f);
  }
  inputs->brake = 3.0f;  // clamped to full brake
  Steps(1);
  EXPECT_NEAR(Wheel(0).brakeTorque(), 525.0f, 1e-2f);
}

// With the joint's motions all free the hitch holds nothing, so the step
// shows the limiter alone: past `maxAngle` an angular acceleration of
// 5 per degree of excess about the trailer's up axis, and 0.95 of the spin.
TEST_F(TrailerTest, TheJackknifeLimitTurnsTheTrailerBackPastMaxAngle) {
  struct Row {
    float angle;         // degrees of the trailer's heading from the vehicle's
    float acceleration;  // rad/s² about the up axis
    bool damped;
  };
  const Row rows[] = {{100.0f, -50.0f, true}, {-100.0f, 50.0f, true}, {90.0f, 0.0f, false},
                      {-60.0f, 0.0f, false},  {0.0f, 0.0f, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.angle);
    FreshRuntime();
    Car({0.0f, 10.0f, 0.0f}, false);
    VEXA_TrailerController* trailer = Trailer(
        true, false,
        [](GameObject& root) {
          auto* joint = root.GetComponent<ConfigurableJoint>();
          VEXA_TrailerController::JointRestrictions::Reset(*joint);
          root.GetComponent<platform::Rigidbody>()->SetAngularDrag(0.0f);
        },
        Quaternion::Euler(0.0f, row.angle, 0.0f));
    const float spin = 1.0f;  // rad/s about the up axis
    trailer->Rigid()->SetAngularVelocity({0.0f, spin, 0.0f});
    Steps(1);
    ASSERT_TRUE(trailer->attached);
    const float expected = (row.damped ? spin * 0.95f : spin) + row.acceleration * 0.02f;
    EXPECT_NEAR(trailer->Rigid()->angularVelocity().y, expected, 2e-3f);
  }
}

// A floating trailer's wheels touch nothing, so no slip turns them: the
// angle set on the collider is only held within the limit, and the collider
// shifts with it from its rest position.
TEST_F(TrailerTest, SteeringWheelsStayWithinTheirLimitAndShiftWithTheirAngle) {
  Car({0.0f, 10.0f, 0.0f}, false);
  VEXA_TrailerController* trailer = Trailer(false, false);
  Steps(1);
  struct Row {
    int wheel;       // rear left 2, rear right 3 (the steering pair), front right 1
    float set;       // degrees put on the collider
    float expected;  // degrees after the alignment
    float dx, dz;    // m from the rest position
  };
  const Row rows[] = {{3, 10.0f, 10.0f, -0.1f, -0.15f},  {2, 10.0f, 10.0f, -0.1f, 0.15f},
                      {3, 70.0f, 40.0f, -0.4f, -0.6f},   {3, -55.0f, -40.0f, 0.4f, 0.6f},
                      {1, 10.0f, 10.0f, 0.0f, 0.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wheel * 1000 + static_cast<int>(row.set));
    platform::WheelCollider& wheel = Wheel(row.wheel);
    const Vector3 rest = trailer->trailerWheels[static_cast<std::size_t>(row.wheel)].localPosition;
    const Vector3 authored = row.wheel >= 2 ? rest : wheel.transform().localPosition();
    wheel.SetSteerAngle(row.set);
    Steps(1);
    EXPECT_NEAR(wheel.steerAngle(), row.expected, 1e-4f);
    const Vector3 offset = wheel.transform().localPosition() - authored;
    EXPECT_NEAR(offset.x, row.dx, 1e-5f);
    EXPECT_NEAR(offset.y, 0.0f, 1e-5f);
    EXPECT_NEAR(offset.z, row.dz, 1e-5f);
    wheel.SetSteerAngle(0.0f);
    Steps(1);
  }
  // Each model sits at its collider's pose.
  Vector3 position;
  Quaternion rotation;
  Wheel(0).GetWorldPose(position, rotation);
  EXPECT_LT(Vector3::Distance(trailer->trailerWheels[0].wheelModel->position(), position), 1e-4f);
}

TEST_F(TrailerTest, TheAuthoringSetUpsBuildTheHitch) {
  GameObject* object = GameObject::Create("Trailer");
  auto* trailer = object->AddComponent<VEXA_TrailerController>();
  trailer->Reset();
  const ConfigurableJoint& joint = *object->GetComponent<ConfigurableJoint>();
  EXPECT_EQ(joint.axis(), Vector3::right());
  EXPECT_EQ(joint.secondaryAxis(), Vector3::zero());
  EXPECT_EQ(joint.xMotion(), Motion::Locked);
  EXPECT_EQ(joint.angularXMotion(), Motion::Limited);
  EXPECT_EQ(joint.angularYMotion(), Motion::Free);
  EXPECT_EQ(joint.angularZMotion(), Motion::Limited);
  EXPECT_EQ(joint.lowAngularXLimit().limit, -20.0f);
  EXPECT_EQ(joint.highAngularXLimit().limit, 20.0f);
  EXPECT_EQ(joint.angularZLimit().limit, 10.0f);
  EXPECT_FALSE(joint.autoConfigureConnectedAnchor());
  EXPECT_TRUE(joint.configuredInWorldSpace());
  const platform::Rigidbody& body = *object->GetComponent<platform::Rigidbody>();
  EXPECT_EQ(body.mass(), 1000.0f);
  EXPECT_EQ(body.drag(), 0.025f);
  EXPECT_EQ(body.angularDrag(), 0.5f);
  EXPECT_EQ(body.interpolation(), platform::RigidbodyInterpolation::Interpolate);
  ASSERT_NE(trailer->COM.get(), nullptr);
  EXPECT_EQ(trailer->COM->gameObject().name(), "COM");
  EXPECT_NE(object->transform().Find("Wheel Models"), nullptr);
  EXPECT_NE(object->transform().Find("Wheel Colliders"), nullptr);

  VEXA_TrailerAttacher& hitch = *trailer->attacher;
  EXPECT_EQ(hitch.transform().localPosition(), Vector3(0.0f, 0.0f, 2.5f));
  EXPECT_EQ(hitch.transform().localScale(), Vector3(1.0f, 0.5f, 0.1f));
  EXPECT_EQ(hitch.gameObject().layer(), platform::LayerMask::NameToLayer("Ignore Raycast"));
  ASSERT_NE(hitch.trigger.get(), nullptr);
  EXPECT_TRUE(hitch.trigger->isTrigger());
  EXPECT_EQ(hitch.trigger->size(), Vector3(0.2f, 0.75f, 0.1f));
  EXPECT_EQ(hitch.Trailer(), trailer);
  EXPECT_LT(Vector3::Distance(trailer->TrailerConnectionPoint()->position(), hitch.transform().position()), 1e-5f);
  EXPECT_LT(Vector3::Distance(trailer->HitchPosition(), hitch.transform().position()), 1e-5f);

  // A vehicle's attacher gets the wider box.
  auto* carHitch = GameObject::Create("Hitch")->AddComponent<VEXA_TrailerAttacher>();
  carHitch->Reset();
  EXPECT_EQ(carHitch->trigger->size(), Vector3(1.0f, 0.5f, 0.1f));
  EXPECT_EQ(carHitch->Trailer(), nullptr);
}

// A connection point left at local zero follows the attacher; where neither
// is placed the hitch is drawn at the trailer.
TEST_F(TrailerTest, TheConnectionPointFollowsTheAttacherUntilPlaced) {
  GameObject* object = GameObject::Create("Trailer");
  object->transform().SetPosition({1.0f, 2.0f, 3.0f});
  object->AddComponent<platform::Rigidbody>();
  auto* trailer = object->AddComponent<VEXA_TrailerController>();
  EXPECT_EQ(trailer->HitchPosition(), Vector3(1.0f, 2.0f, 3.0f));
  platform::Transform* point = trailer->TrailerConnectionPoint();
  EXPECT_EQ(point->gameObject().name(), "VEXA_TrailerConnectionPoint");
  EXPECT_EQ(point->localPosition(), Vector3::zero());
  EXPECT_EQ(trailer->HitchPosition(), Vector3(1.0f, 2.0f, 3.0f));

  GameObject* hitch = GameObject::Create("Hitch", &object->transform());
  hitch->transform().SetLocalPosition({0.0f, 0.5f, 2.0f});
  trailer->attacher = platform::Ref<VEXA_TrailerAttacher>(hitch->AddComponent<VEXA_TrailerAttacher>());
  EXPECT_EQ(trailer->HitchPosition(), Vector3(1.0f, 2.5f, 5.0f));
  EXPECT_EQ(trailer->TrailerConnectionPoint()->position(), Vector3(1.0f, 2.5f, 5.0f));
  hitch->transform().SetLocalPosition({0.0f, 0.0f, 4.0f});
  EXPECT_EQ(trailer->HitchPosition(), Vector3(1.0f, 2.5f, 5.0f));  // placed now: it stays
}

// Towing straight at 30 km/h the trailer follows in line, the hitch holds,
// and moving the car takes the trailer along in the same place behind it.
TEST_F(TrailerTest, TheDemoCarTowsTheTrailerInLineAndTransportTakesItAlong) {
  VEXA_TrailerController* trailer = HitchedOnTheGround();
  Cruise(30.0f);
  int steps = 0;
  while (car_->speed < 29.5f && steps < 50 * 20) {
    Steps(1);
    ++steps;
  }
  ASSERT_GE(car_->speed, 29.5f) << "the car got up to speed";
  ASSERT_EQ(car_->ConnectedTrailer(), trailer);
  float worstAngle = 0.0f, worstGap = 0.0f;
  for (int i = 0; i < 50 * 10; ++i) {
    Steps(1);
    const Vector3 carForward = car_->Rigid()->rotation() * Vector3::forward();
    const Vector3 trailerForward = trailer->Rigid()->rotation() * Vector3::forward();
    worstAngle = std::max(worstAngle, Vector3::Angle(Vector3(carForward.x, 0.0f, carForward.z),
                                                     Vector3(trailerForward.x, 0.0f, trailerForward.z)));
    worstGap = std::max(worstGap, HitchGap());
  }
  EXPECT_NEAR(car_->speed, 30.0f, 1.5f);
  EXPECT_LT(worstAngle, 1.0f);
  EXPECT_LT(worstGap, 0.02f);
  EXPECT_TRUE(trailer->attached);

  const platform::Rigidbody& car = *car_->Rigid();
  const platform::Rigidbody& towed = *trailer->Rigid();
  const Quaternion inverse = Quaternion::Inverse(car.rotation());
  const Vector3 offset = inverse * (towed.position() - car.position());
  const Quaternion relative = inverse * towed.rotation();
  const Vector3 to{40.0f, kCarRestHeight, -60.0f};
  const Quaternion heading = Quaternion::Euler(0.0f, -90.0f, 0.0f);
  VEXA_SceneManager::Instance()->Transport(car_, to, heading);
  EXPECT_LT(Vector3::Distance(towed.position(), to + heading * offset), 1e-3f);
  EXPECT_LT(Quaternion::Angle(towed.rotation(), heading * relative), 0.05f);
  Steps(1);
  EXPECT_LT(HitchGap(), 0.02f);
}

// In a steady left turn the contacts of the trailer's rear pair slide to
// their right, so the pair steers right, along the curve, and the trailer
// swings in line again; the fixed pair stays straight.
TEST_F(TrailerTest, TheSelfSteeringPairFollowsTheCurve) {
  VEXA_TrailerController* trailer = HitchedOnTheGround();
  CruiseDriver* driver = Cruise(20.0f);
  Steps(150);
  driver->steer = -0.4f;
  auto trailerAngle = [&] {
    return std::fabs(Vector3::SignedAngle(car_->Rigid()->rotation() * Vector3::forward(),
                                          trailer->Rigid()->rotation() * Vector3::forward(), Vector3::up()));
  };
  float widest = 0.0f;
  for (int i = 0; i < 250; ++i) {
    Steps(1);
    widest = std::max(widest, trailerAngle());
    for (int w : {2, 3}) ASSERT_LE(std::fabs(Wheel(w).steerAngle()), 40.0f);
  }
  EXPECT_GT(Wheel(2).steerAngle(), 2.0f);
  EXPECT_FLOAT_EQ(Wheel(3).steerAngle(), Wheel(2).steerAngle());
  EXPECT_EQ(Wheel(0).steerAngle(), 0.0f);
  EXPECT_EQ(Wheel(1).steerAngle(), 0.0f);
  EXPECT_LT(trailerAngle(), widest - 2.0f);
  EXPECT_TRUE(trailer->attached);
}

class RearDoorsTest : public TrailerTest {
 protected:
  using Doors = VEXOPro::NewCars::TrailerRearDoors;

  // The car as the player's vehicle and a free trailer `distance` m behind
  // its hitch, with two rear doors.
  Doors& Setup(float distance) {
    Car();
    VEXA_SceneManager::Instance()->activePlayerVehicle = platform::Ref<VEXA_CarController>(car_);
    Trailer(false);
    trailer_->transform().SetPosition(trailer_->transform().position() - Vector3(0.0f, 0.0f, distance));
    trailer_->Rigid()->SetPosition(trailer_->transform().position());
    GameObject* left = GameObject::Create("DoorL", &trailer_->transform());
    GameObject* right = GameObject::Create("DoorR", &trailer_->transform());
    right->transform().SetLocalRotation(Quaternion::Euler(0.0f, 180.0f, 0.0f));
    auto* doors = trailer_->gameObject().AddComponent<Doors>();
    doors->doors.resize(2);
    doors->doors[0].pivot = platform::Ref<platform::Transform>(&left->transform());
    doors->doors[1].pivot = platform::Ref<platform::Transform>(&right->transform());
    doors->doors[1].openAngle = -90.0f;
    keys_ = &platform::InputSystem::Current().AddDevice<platform::Keyboard>();
    return *doors;
  }
  void PressO() {
    platform::InputSystem::Current().Press((*keys_)[platform::Key::O]);
    Steps(1);
    platform::InputSystem::Current().Release((*keys_)[platform::Key::O]);
    Steps(1);
  }
  // The door's swing from its closed pose, degrees.
  static float Swing(const Doors::Door& door) {
    return Quaternion::Angle(door.closedRotation, door.pivot->localRotation());
  }

  platform::Keyboard* keys_ = nullptr;
};

TEST_F(RearDoorsTest, TheKeyReachesTheDoorsOnlyFromNearbyOrWhileTowing) {
  Doors& far = Setup(30.0f);  // the car's root is about 35 m from the doors
  PressO();
  EXPECT_FALSE(far.IsOpen());
  EXPECT_EQ(far.amount, 0.0f);

  // Towing reaches them from any distance.
  far.maxPlayerDistance = 1.0f;
  trailer_->carController = platform::Ref<VEXA_CarController>(car_);
  PressO();
  EXPECT_TRUE(far.IsOpen());
}

TEST_F(RearDoorsTest, DoorsSwingEasedOverTheDurationAndNeverWhileTyping) {
  Doors& doors = Setup(0.0f);
  EXPECT_EQ(doors.trailer.get(), trailer_);

  GameObject* events = GameObject::Create("EventSystem");
  auto* system = events->AddComponent<platform::EventSystem>();
  auto* field = GameObject::Create("Field")->AddComponent<platform::TextInputField>();
  system->SetSelectedGameObject(&field->gameObject());
  field->SetFocused(true);
  PressO();
  EXPECT_FALSE(doors.IsOpen());
  field->SetFocused(false);

  platform::InputSystem::Current().Press((*keys_)[platform::Key::O]);
  Steps(1);  // toggled, and the first 0.02 s of the swing
  EXPECT_TRUE(doors.IsOpen());
  Steps(29);  // 0.6 s: half of the 1.2 s duration
  EXPECT_NEAR(doors.amount, 0.5f, 1e-4f);
  EXPECT_NEAR(Swing(doors.doors[0]), 105.0f * 0.5f, 0.05f);
  EXPECT_NEAR(Swing(doors.doors[1]), 90.0f * 0.5f, 0.05f);
  Steps(10);  // a quarter further in time: smoothstep(2/3) of the way
  EXPECT_NEAR(Swing(doors.doors[0]), 105.0f * (20.0f / 27.0f), 0.1f);
  Steps(30);
  EXPECT_NEAR(doors.amount, 1.0f, 1e-5f);  // within the relative tolerance that ends the swing
  EXPECT_NEAR(Swing(doors.doors[0]), 105.0f, 0.05f);

  doors.SetOpenAmount(-1.0f);
  EXPECT_EQ(doors.amount, 0.0f);
  EXPECT_NEAR(Swing(doors.doors[0]), 0.0f, 0.05f);
  doors.SetOpenAmount(2.0f);
  EXPECT_EQ(doors.amount, 1.0f);
  EXPECT_EQ(doors.target, 1.0f);
  EXPECT_NEAR(Swing(doors.doors[0]), 105.0f, 0.05f);
  EXPECT_NEAR(Swing(doors.doors[1]), 90.0f, 0.05f);
}

}  // namespace
