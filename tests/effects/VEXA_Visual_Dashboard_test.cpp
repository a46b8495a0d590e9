// The in-car dashboard on the shared test car: the steering-wheel model
// following the steering angle (smoothed on scaled time, recaptured when
// another model is assigned), the needles and their labels, the interior
// lights dimmed with the low beams, and the authoring check.
#include <gtest/gtest.h>

#include <string>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/effects/VEXA_Visual_Dashboard.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/graphics.h"
#include "tests/core/vehicle_test_support.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using Dashboard = VEXA_Visual_Dashboard;

// Drives a dashboard built into a test car and compares needle and wheel rotations, label texts
// and light settings with values worked out by hand. Spawn registers the template, spawns the car
// and runs one step, so the start-up captures exist before a test looks at them; car_ and dash_
// then point at the spawned pair. Tests of exact values disable the dashboard and call
// SteeringWheel, Dials or Lights directly, while the frozen-clock and no-lamp tests leave it
// enabled and go through Steps. Expected poses have the form start rotation times local turn.
const Quaternion kWheelStart = Quaternion::Euler(20.0f, 0.0f, 0.0f);
// Not identity, so a needle turned from zero instead of from its captured rotation fails. The tilt
// is about z like the dials' usual turn, so the two angles simply add.
const Quaternion kNeedleStart = Quaternion::Euler(0.0f, 0.0f, 30.0f);

class DashboardTest : public core_test::VehicleTest {
 protected:
  // The test car with a dashboard: a tilted steering wheel, two needles with
  // labels, and two interior lights (the second authored disabled).
  Dashboard* Spawn(bool lamps = true) {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    // With false the car's Lights() is null, which the last car test relies on.
    options.lamps = lamps;
    vehicle_test::RegisterTestVehicle("DashCar", options, [](GameObject& root) {
      GameObject* addOns = &root.GetComponentInChildren<VEXA_OtherAddons>(true)->gameObject();
      GameObject* dashObject = GameObject::Create("Dashboard", &addOns->transform());
      auto* dash = dashObject->AddComponent<Dashboard>();
      auto child = [&](const char* name) { return GameObject::Create(name, &dashObject->transform()); };
      GameObject* wheel = child("SteeringWheel");
      wheel->transform().SetLocalRotation(kWheelStart);
      dash->steeringWheel = &wheel->transform();
      // Both dials get the same start pose and a label. The RPM dial keeps its own multiplier,
      // which the expectations take as 0.05 degrees per rpm.
      for (auto [dial, name] : {std::pair{&dash->rPMDial, "RPM"}, std::pair{&dash->speedDial, "Speed"}}) {
        GameObject* needle = child(name);
        needle->transform().SetLocalRotation(kNeedleStart);
        dial->dial = &needle->transform();
        dial->text = child((std::string(name) + "Label").c_str())->AddComponent<platform::Text>();
      }
      // One degree per km/h, so the expected speed turn is the speed itself.
      dash->speedDial.multiplier = 1.0f;
      for (float intensity : {0.4f, 2.5f}) {
        auto* light = child("CabinLight")->AddComponent<platform::Light>();
        // Differs from 0, 0.4 and 2.5, so an untouched light can be told from a dimmed or a lit
        // one.
        light->SetIntensity(0.7f);
        dash->interiorLights.push_back({light, intensity, platform::LightRenderMode::ForceVertex});
      }
      dash->interiorLights[1].lightSource->SetEnabled(false);
    });
    car_ = vehicle_test::SpawnTestVehicle("DashCar");
    platform_test::ViewingCamera();  // the gauges are posed while a camera draws the car
    // Looked up on the spawned car, because the builder above does not hand its pointer out.
    dash_ = car_->gameObject().GetComponentInChildren<Dashboard>(true);
    // One step lets the dashboard start: needle rotations are captured and the render modes
    // applied.
    Steps(1);
    return dash_;
  }
  // Repeats the steering step with the car's steering angle held at `steer`.
  void SteerFor(float steer, int calls) {
    // Each call closes part of the gap to the target angle, so the call count decides how far the
    // wheel has settled.
    for (int i = 0; i < calls; ++i) {
      car_->steerAngle = steer;
      dash_->SteeringWheel();
    }
  }

  VEXA_CarController* car_ = nullptr;
  Dashboard* dash_ = nullptr;
};

// The target is the captured rotation turned by minus steer times multiplier: -10 at 3 gives +30
// degrees, 30 at 3 gives -90.
TEST_F(DashboardTest, TheSteeringWheelSettlesAtTheSteeringAngleTimesTheMultiplier) {
  Dashboard* dash = Spawn();
  dash->SetEnabled(false);  // the test runs the steps itself
  platform::Transform& wheel = *dash->steeringWheel;
  struct Case {
    float steer, multiplier;
    Dashboard::SteeringWheelRotateAround axis;
    Quaternion turn;  // relative to the captured rotation, in the model's local frame
  };
  using Axis = Dashboard::SteeringWheelRotateAround;
  // The cases run on without a reset, so each starts from the previous settled pose and fails if
  // the turn were added to the current rotation. Multiplier 0 leads back to the captured pose. The
  // axis value 7 is outside the enum and the wheel settles at identity: kWheelStart times identity
  // times its inverse cancels out.
  const Case cases[] = {
      {-10.0f, 3.0f, Axis::ZAxis, Quaternion::AngleAxis(30.0f, Vector3::forward())},
      {30.0f, 3.0f, Axis::ZAxis, Quaternion::AngleAxis(-90.0f, Vector3::forward())},
      {10.0f, 2.0f, Axis::YAxis, Quaternion::AngleAxis(-20.0f, Vector3::up())},
      {10.0f, 0.0f, Axis::XAxis, Quaternion::identity()},
      {10.0f, 3.0f, static_cast<Axis>(7), Quaternion::identity() * Quaternion::Inverse(kWheelStart)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steer);
    dash->steeringAngleMultiplier = c.multiplier;
    dash->steeringWheelRotateAround = c.axis;
    SteerFor(c.steer, 80);
    // The 0.05 degree tolerance takes up what smoothing leaves after 80 calls.
    EXPECT_NEAR(Quaternion::Angle(wheel.localRotation(), kWheelStart * c.turn), 0.0f, 0.05f);
  }
  // Still the first capture after all the turning: the same model is not captured again in its
  // turned pose.
  EXPECT_EQ(dash->orgSteeringWheelOwner.get(), &wheel);
  EXPECT_EQ(dash->orgSteeringWheelRot, kWheelStart);
}

TEST_F(DashboardTest, ANewSteeringWheelIsCapturedAndTurnedFromItsOwnPose) {
  Dashboard* dash = Spawn();
  dash->SetEnabled(false);
  // Settles the first model, so a capture belonging to another owner is in place when the model is
  // swapped.
  SteerFor(-10.0f, 80);
  GameObject* other = GameObject::Create("OtherWheel", &dash->transform());
  const Quaternion otherStart = Quaternion::Euler(0.0f, 45.0f, 0.0f);
  other->transform().SetLocalRotation(otherStart);
  dash->steeringWheel = &other->transform();
  // A single call must notice the new owner and store its rotation before turning it; a capture
  // taken after the turn would differ from otherStart.
  SteerFor(-10.0f, 1);
  EXPECT_EQ(dash->orgSteeringWheelOwner.get(), &other->transform());
  EXPECT_EQ(dash->orgSteeringWheelRot, otherStart);
  SteerFor(-10.0f, 80);
  EXPECT_NEAR(Quaternion::Angle(other->transform().localRotation(),
                                otherStart * Quaternion::AngleAxis(30.0f, Vector3::forward())),
              0.0f, 0.05f);
}

TEST_F(DashboardTest, NeedlesAndLabelsFollowRpmAndSpeed) {
  Dashboard* dash = Spawn();
  dash->SetEnabled(false);
  EXPECT_EQ(dash->rPMDial.dialOrgRotation, kNeedleStart) << "captured at start";
  struct Case {
    float rpm, speed;  // RPM, signed km/h
    const char* rpmText;
    const char* speedText;
  };
  // Labels round to whole numbers: 87.6 shows 88, 799.5 shows 800 and 0.4 shows 0. Reversing at
  // -87.6 shows the same 88 without a sign.
  for (const Case& c : {Case{4200.0f, 87.6f, "4200", "88"}, Case{6000.0f, -87.6f, "6000", "88"},
                        Case{799.5f, 0.4f, "800", "0"}}) {
    SCOPED_TRACE(c.rpm);
    car_->engineRPM = c.rpm;
    car_->speed = c.speed;
    dash->Dials();
    // 4200 rpm gives -210 degrees, which from the 30 degree start ends at -180.
    const Quaternion rpmTurn = Quaternion::AngleAxis(-0.05f * c.rpm, Vector3::forward());
    EXPECT_NEAR(Quaternion::Angle(dash->rPMDial.dial->localRotation(), kNeedleStart * rpmTurn), 0.0f, 0.05f);
    const Quaternion speedTurn = Quaternion::AngleAxis(-std::abs(c.speed), Vector3::forward());
    EXPECT_NEAR(Quaternion::Angle(dash->speedDial.dial->localRotation(), kNeedleStart * speedTurn), 0.0f, 0.05f);
    EXPECT_EQ(dash->rPMDial.text->text, c.rpmText);
    EXPECT_EQ(dash->speedDial.text->text, c.speedText);
  }
  // Other axes: x and y.
  dash->rPMDial.rotateAround = Dashboard::RotateAround::X;
  // 1000 rpm times -0.05 is -50 degrees, taken from the captured start and not from where the last
  // case left the needle.
  dash->rPMDial.Update(1000.0f);
  EXPECT_NEAR(Quaternion::Angle(dash->rPMDial.dial->localRotation(),
                                kNeedleStart * Quaternion::AngleAxis(-50.0f, Vector3::right())),
              0.0f, 0.05f);
  // Without a needle nothing is written, the label included.
  dash->speedDial.dial = {};
  dash->speedDial.text->text = "kept";
  // The speed is still 0.4, so a label that was written would read 0 instead of the marker.
  dash->Dials();
  EXPECT_EQ(dash->speedDial.text->text, "kept");
}

TEST_F(DashboardTest, AFrozenClockHoldsTheSteeringWheelWhileTheNeedlesFollow) {
  Dashboard* dash = Spawn();
  platform::Time::SetTimeScale(0.0f);  // no physics steps: the car's readings stay as written
  const Quaternion before = dash->steeringWheel->localRotation();
  // A target 30 degrees or so away from rest, so a wheel that moved at all would show up below.
  car_->steerAngle = -10.0f;
  car_->engineRPM = 4200.0f;
  Steps(3);
  EXPECT_EQ(dash->steeringWheel->localRotation(), before);
  EXPECT_EQ(dash->rPMDial.text->text, "4200");
  // The time scale is shared by the whole runtime, so it is put back before the test ends.
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(DashboardTest, InteriorLightsAreDimmedToZeroUnlessTheLowBeamsAreOn) {
  Dashboard* dash = Spawn();
  dash->SetEnabled(false);
  platform::Light* first = dash->interiorLights[0].lightSource.get();
  platform::Light* second = dash->interiorLights[1].lightSource.get();
  EXPECT_EQ(first->renderMode(), platform::LightRenderMode::ForceVertex) << "applied at start";
  struct Case {
    bool lowBeams;
    float first, second;
  };
  // Off, on, off shows that dimming also works from the lit state. The second light, authored
  // disabled, is switched on in the first case even though its intensity is 0.
  for (const Case& c : {Case{false, 0.0f, 0.0f}, Case{true, 0.4f, 2.5f}, Case{false, 0.0f, 0.0f}}) {
    car_->Lights()->lowBeamHeadlights = c.lowBeams;
    dash->Lights();
    EXPECT_TRUE(first->enabled());
    EXPECT_TRUE(second->enabled()) << "a disabled light is enabled";
    // Compared exactly: one call writes the full value, with no smoothing.
    EXPECT_EQ(first->intensity(), c.first);
    EXPECT_EQ(second->intensity(), c.second);
  }
}

TEST_F(DashboardTest, WithoutALampSetTheInteriorLightsAreLeftAlone) {
  Dashboard* dash = Spawn(false);
  // The rest of the test means nothing if the car has a lamp set, so it stops here.
  ASSERT_EQ(car_->Lights().get(), nullptr);
  Steps(3);
  EXPECT_EQ(dash->interiorLights[0].lightSource->intensity(), 0.7f);
  EXPECT_FALSE(dash->interiorLights[1].lightSource->enabled());
}

TEST(DashboardValidation, RaisesTooSmallIntensitiesToOne) {
  Dashboard dash;
  // The entries have no light source, so the check must work on the number alone. 0.005 and -1 are
  // raised to 1 while 0.01 is kept, so the limit itself still counts as large enough.
  for (float value : {0.005f, -1.0f, 0.01f, 3.0f}) dash.interiorLights.push_back({{}, value});
  dash.OnValidate();
  const float expected[] = {1.0f, 1.0f, 0.01f, 3.0f};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(dash.interiorLights[i].intensity, expected[i]) << i;
}

}  // namespace
